// SPDX-License-Identifier: GPL-3.0-or-later
// A Windows stand-in for an exercise program that starts slowly and then
// fails, built with mingw-w64 and run through Wine: it shows no window and
// ends with exit code 3 after 7 s.
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    (void)instance;
    (void)previous;
    (void)commandLine;
    (void)show;
    Sleep(7000);
    return 3;
}
