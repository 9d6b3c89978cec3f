// SPDX-License-Identifier: GPL-3.0-or-later
// A Windows stand-in for the exercise program, built with mingw-w64 and run
// through Wine: appends the bytes of "1.txt" in its working folder to
// "drill.log" there.
#include <stdio.h>

int main(void)
{
    char bytes[256];
    FILE *handOff = fopen("1.txt", "rb");
    if (!handOff)
        return 1;
    const size_t count = fread(bytes, 1, sizeof bytes, handOff);
    fclose(handOff);
    FILE *log = fopen("drill.log", "ab");
    if (!log)
        return 2;
    const size_t written = fwrite(bytes, 1, count, log);
    return fclose(log) == 0 && written == count ? 0 : 3;
}
