// boxed_window: a program of the window layer on the SDL display with a window and a message box
// over it, which waits for the user for ever; for the tests labelled xvfb that take its display
// away. `boxed_window --after FILE` shows its window without a box, reads nothing from the
// display until FILE exists, and then makes windows for ever: its first words to a display that
// went meanwhile are a write. Built with the tests, installed nowhere.
#include "win32/MessageBox.h"
#include "win32/Windows.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv)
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
    if (argc == 3 && std::strcmp(argv[1], "--after") == 0) {
        while (access(argv[2], F_OK) != 0)
            usleep(10000);
        for (;;)
            CreateWindowEx(0, "BoxedWindow", "more", WS_POPUP | WS_VISIBLE, 20, 20, 64, 48, nullptr, nullptr, nullptr,
                nullptr);
    }
    for (;;) {
        MessageBoxA(hwnd, "Waiting", "Vivlet lost box", MB_OK);
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
    }
}
