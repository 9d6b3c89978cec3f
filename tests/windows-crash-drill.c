// SPDX-License-Identifier: GPL-3.0-or-later
// A Windows stand-in for an exercise program that crashes at start, built
// with mingw-w64 and run through Wine: it writes through a null pointer
// before it shows any window.
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    (void)instance;
    (void)previous;
    (void)commandLine;
    (void)show;
    volatile int *nowhere = NULL;
    *nowhere = 1;
    return 0;
}
