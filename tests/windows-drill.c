// SPDX-License-Identifier: GPL-3.0-or-later
// A Windows stand-in for the exercise program, built with mingw-w64 and run
// through Wine: appends the bytes of "1.txt" in its working folder to
// "drill.log" there, then, when its suite keeps a file "drill.dat" beside
// the program's own file, that file's bytes too.
#include <stdio.h>
#include <string.h>
#include <windows.h>

// Appends the bytes of the file at path to log; 0 when it cannot be read.
static int append(FILE *log, const char *path)
{
    char bytes[256];
    FILE *file = fopen(path, "rb");
    if (!file)
        return 0;
    const size_t count = fread(bytes, 1, sizeof bytes, file);
    fclose(file);
    return fwrite(bytes, 1, count, log) == count;
}

int main(void)
{
    FILE *log = fopen("drill.log", "ab");
    if (!log)
        return 2;
    if (!append(log, "1.txt")) {
        fclose(log);
        return 1;
    }
    char beside[MAX_PATH + 16];
    const DWORD length = GetModuleFileNameA(NULL, beside, MAX_PATH);
    char *slash = length > 0 && length < MAX_PATH ? strrchr(beside, '\\') : NULL;
    if (slash) {
        strcpy(slash + 1, "drill.dat");
        append(log, beside);
    }
    return fclose(log) == 0 ? 0 : 3;
}
