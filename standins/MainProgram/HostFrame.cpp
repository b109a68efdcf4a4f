#include "HostFrame.h"

#include "runtime/AniWindow.h"

#include "win32/Messages.h"
#include "win32/Window.h"

namespace {

constexpr const char kFrameClass[] = "ZOZodozOFrame";

} // namespace

HostFrame::HostFrame(const char* title, int width, int height)
{
    WNDCLASS wc{};
    if (!GetClassInfo(nullptr, kFrameClass, &wc)) {
        wc.lpfnWndProc = FrameProc;
        wc.lpszClassName = kFrameClass;
        RegisterClass(&wc);
    }
    m_hwnd = CreateWindowEx(0, kFrameClass, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, width, height, nullptr,
        nullptr, nullptr, nullptr);
    SetWindowLongPtr(m_hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
    RECT rect{0, 0, width, height};
    m_aniWindow = new AniWindow(m_hwnd, WS_CHILD | WS_VISIBLE, &rect, nullptr, 0, true);
}

HostFrame::~HostFrame()
{
    delete m_aniWindow;
    if (IsWindow(m_hwnd)) {
        SetWindowLongPtr(m_hwnd, GWL_USERDATA, 0);
        DestroyWindow(m_hwnd);
    }
}

LRESULT HostFrame::FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* frame = reinterpret_cast<HostFrame*>(GetWindowLongPtr(hwnd, GWL_USERDATA));
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SIZE:
        if (frame && frame->m_aniWindow)
            frame->m_aniWindow->FrameSizeChanged(LOWORD(lParam), HIWORD(lParam));
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}
