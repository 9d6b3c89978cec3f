// SPDX-License-Identifier: GPL-3.0-or-later
/*
 * Stand-in for the exercise program the launcher hands over to. It writes the
 * moment it started (CLOCK_MONOTONIC, nanoseconds) to the file named by
 * BENCH_DRILL_STAMP and ends. The file appears whole: it is written beside
 * and renamed into place.
 */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

int main(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const char *path = getenv("BENCH_DRILL_STAMP");
    if (!path || !*path)
        return 0;
    char partial[4096];
    snprintf(partial, sizeof partial, "%s.partial", path);
    FILE *f = fopen(partial, "w");
    if (!f)
        return 1;
    fprintf(f, "%lld\n", (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec);
    if (fclose(f) != 0)
        return 1;
    return rename(partial, path) == 0 ? 0 : 1;
}
