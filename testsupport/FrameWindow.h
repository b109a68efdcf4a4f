// A visible frame window of a class of its own with an animation window inside, for tests that
// run pages; both go when the object does.
#pragma once

#include "runtime/AniWindow.h"

#include "win32/Window.h"

#include <string>

class FrameWindow {
public:
    explicit FrameWindow(const char* className) : m_className(className)
    {
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = m_className.c_str();
        RegisterClass(&wc);
        m_frame = CreateWindowEx(0, m_className.c_str(), "frame", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                                 nullptr, nullptr, nullptr);
        m_window = new AniWindow(m_frame, WS_CHILD | WS_VISIBLE, nullptr, nullptr, 0, true);
    }
    ~FrameWindow()
    {
        delete m_window;
        DestroyWindow(m_frame);
        UnregisterClass(m_className.c_str(), nullptr);
    }
    FrameWindow(const FrameWindow&) = delete;
    FrameWindow& operator=(const FrameWindow&) = delete;

    AniWindow* Get() const { return m_window; }

private:
    std::string m_className;
    HWND m_frame = nullptr;
    AniWindow* m_window = nullptr;
};
