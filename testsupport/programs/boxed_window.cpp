// boxed_window: a program of the window layer on the SDL display with a window and a message box
// over it, which waits for the user for ever; for the tests labelled xvfb that take its display
// away. Built with the tests, installed nowhere.
#include "win32/MessageBox.h"
#include "win32/Windows.h"

#include <cstdlib>

int main()
{
    setenv("VIVLET_DISPLAY", "sdl", 1);
    unsetenv("VIVLET_MESSAGE_BOXES");
    WNDCLASS wc {};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "BoxedWindow";
    RegisterClass(&wc);
    HWND hwnd = CreateWindowEx(0, "BoxedWindow", "boxed", WS_POPUP | WS_VISIBLE, 10, 10, 64, 48, nullptr, nullptr,
        nullptr, nullptr);
    if (!hwnd)
        return 1;
    for (;;) {
        MessageBoxA(hwnd, "Waiting", "Vivlet lost box", MB_OK);
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
    }
}
