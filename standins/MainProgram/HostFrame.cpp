/*
 * Opens the top-level window, puts the animation window inside it and routes its messages.
 * FrameProc finds its HostFrame through the pointer kept in the window's user data, which is null
 * early in creation and again during destruction. Files from the command line and from the
 * launcher both end in TakeStartFile, which reports them.
 */
#include "HostFrame.h"

#include "Launcher.h"
#include "TraceLogStd.h"
#include "runtime/AniWindow.h"

#include "win32/CodePage.h"
#include "win32/Messages.h"
#include "win32/Window.h"

#include <cstdio>

namespace {

constexpr const char kFrameClass[] = "ZOZodozOFrame";

UINT StartFileMessage()
{
    static const UINT message = RegisterWindowMessageA(launcher::kStartFilePrefix);
    return message;
}

} // namespace

HostFrame::HostFrame(const char* title, int width, int height)
{
    WNDCLASS wc{};
    // The class is registered once; a later frame finds it and reuses it.
    if (!GetClassInfo(nullptr, kFrameClass, &wc)) {
        wc.lpfnWndProc = FrameProc;
        wc.lpszClassName = kFrameClass;
        RegisterClass(&wc);
    }
    m_hwnd = CreateWindowEx(0, kFrameClass, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, width, height, nullptr,
        nullptr, nullptr, nullptr);
    SetWindowLongPtr(m_hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
    StartFileMessage();
    RECT rect{0, 0, width, height};
    m_aniWindow = new AniWindow(m_hwnd, WS_CHILD | WS_VISIBLE, &rect, nullptr, 0, true);
}

HostFrame::~HostFrame()
{
    delete m_aniWindow;
    // WM_CLOSE may already have destroyed the window.
    if (IsWindow(m_hwnd)) {
        // Cleared first, so that messages sent while the window is destroyed do not reach the
        // deleted animation window.
        SetWindowLongPtr(m_hwnd, GWL_USERDATA, 0);
        DestroyWindow(m_hwnd);
    }
}

void HostFrame::TakeStartFile(const std::string& path)
{
    std::fprintf(stderr, "received file: %s\n", AnsiToUtf8(path).c_str());
    std::fflush(stderr);
    TraceLog(1).Format(1, "received file: %s", path.c_str());
}

LRESULT HostFrame::TakeHandedOverFile(WPARAM atom1, LPARAM atom2)
{
    // A path that is not whole, or whose launcher no longer waits, is not taken: the launcher,
    // finding its offer standing, starts an instance with the file.
    std::string path;
    if (launcher::TakeStartFile(atom1, atom2, path))
        TakeStartFile(path);
    return TRUE;
}

LRESULT HostFrame::FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* frame = reinterpret_cast<HostFrame*>(GetWindowLongPtr(hwnd, GWL_USERDATA));
    // The number is known only at run time, so it cannot be a case below. A failed registration
    // gives 0, which must not match a message numbered 0.
    if (message == StartFileMessage() && message)
        return TakeHandedOverFile(wParam, lParam);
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
