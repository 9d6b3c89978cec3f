// SPDX-License-Identifier: GPL-3.0-or-later
// A Windows stand-in for an exercise program with a window, built with
// mingw-w64 and run through Wine: appends the bytes of "1.txt" in its
// working folder to "drill.log" there, shows its window (captioned "drill")
// and ends by itself with exit code 3 a second after the window is shown, as
// a program that closes with an error code of its own.
#include <stdio.h>
#include <windows.h>

static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM w, LPARAM l)
{
    if (message == WM_TIMER)
        PostQuitMessage(3);
    return DefWindowProcA(window, message, w, l);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    (void)previous;
    (void)commandLine;
    (void)show;
    FILE *log = fopen("drill.log", "ab");
    FILE *handOff = fopen("1.txt", "rb");
    if (log && handOff) {
        char bytes[256];
        const size_t count = fread(bytes, 1, sizeof bytes, handOff);
        fwrite(bytes, 1, count, log);
    }
    if (handOff)
        fclose(handOff);
    if (log)
        fclose(log);
    WNDCLASSA windowClass = {0};
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = "drill";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowA("drill", "drill", WS_OVERLAPPEDWINDOW, 100, 100, 320, 200, NULL, NULL, instance, NULL);
    ShowWindow(window, SW_SHOW);
    SetTimer(window, 1, 1000, NULL);
    MSG message;
    while (GetMessageA(&message, NULL, 0, 0) > 0)
        DispatchMessageA(&message);
    return (int)message.wParam;
}
