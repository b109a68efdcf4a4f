// A frame window with an animation window inside it, where the pages of a test show; a visible
// frame is large enough that the mouse over a page finds the page's window.
#pragma once

#include "runtime/AniWindow.h"

#include "win32/Window.h"

class PageFrame {
public:
    PageFrame(const char* className, bool visible)
        : m_className(className)
    {
        WNDCLASS wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = className;
        RegisterClass(&wc);
        frame = CreateWindowEx(0, className, "frame", visible ? WS_POPUP | WS_VISIBLE : WS_OVERLAPPEDWINDOW, 0, 0, 800,
                               600, nullptr, nullptr, nullptr, nullptr);
        window = new AniWindow(frame, visible ? WS_CHILD | WS_VISIBLE : WS_CHILD, nullptr, nullptr, 0, true);
    }
    ~PageFrame()
    {
        delete window;
        DestroyWindow(frame);
        UnregisterClass(m_className, nullptr);
    }
    PageFrame(const PageFrame&) = delete;
    PageFrame& operator=(const PageFrame&) = delete;

    HWND frame = nullptr;
    AniWindow* window = nullptr;

private:
    static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    const char* m_className;
};
