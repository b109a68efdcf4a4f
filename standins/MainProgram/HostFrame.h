// The host's frame window: a top-level window around the animation window the engine draws in.
// Closing it destroys it, and with it the animation window, which ends a running presentation.
#pragma once

#include "win32/WinTypes.h"

class AniWindow;

class HostFrame {
public:
    // A visible frame whose client area is width x height, with an animation window filling it.
    HostFrame(const char* title, int width, int height);
    ~HostFrame();
    HostFrame(const HostFrame&) = delete;
    HostFrame& operator=(const HostFrame&) = delete;

    HWND GetHwnd() const { return m_hwnd; }
    AniWindow* GetAniWindow() const { return m_aniWindow; }

private:
    static LRESULT FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_hwnd = nullptr;
    AniWindow* m_aniWindow = nullptr;
};
