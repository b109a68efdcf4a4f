#include "HostFrame.h"

#include "Launcher.h"
#include "TraceLogStd.h"
#include "runtime/AniWindow.h"

#include "win32/CodePage.h"
#include "win32/GlobalAtom.h"
#include "win32/Messages.h"
#include "win32/NoCase.h"
#include "win32/Window.h"

#include <cstdio>

namespace {

constexpr const char kFrameClass[] = "ZOZodozOFrame";

UINT StartFileMessage()
{
    static const UINT message = RegisterWindowMessageA(launcher::kStartFilePrefix);
    return message;
}

// The part of the path an atom carries; false for an atom that is gone, is no hand-over atom, or
// carries nothing (as the one a launcher leaves named with the prefix alone).
bool AtomPath(ATOM atom, std::string& part)
{
    char name[256] = {};
    UINT length = atom ? GlobalGetAtomNameA(atom, name, sizeof name) : 0;
    if (length <= launcher::kPrefixLength
        || !EqualNoCase(std::string_view(name, launcher::kPrefixLength), launcher::kStartFilePrefix))
        return false;
    part.assign(name + launcher::kPrefixLength, length - launcher::kPrefixLength);
    return true;
}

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
    StartFileMessage();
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

void HostFrame::TakeStartFile(const std::string& path)
{
    std::fprintf(stderr, "received file: %s\n", AnsiToUtf8(path).c_str());
    std::fflush(stderr);
    TraceLog(1).Format(1, "received file: %s", path.c_str());
}

LRESULT HostFrame::TakeHandedOverFile(WPARAM atom1, LPARAM atom2)
{
    std::string path, rest;
    if (!AtomPath(static_cast<ATOM>(atom1), path))
        return TRUE;
    // Without its second part the path would name another file: it is not taken, and the
    // launcher, finding atom 1 left, starts an instance with the file.
    if (atom2 && !AtomPath(static_cast<ATOM>(atom2), rest))
        return TRUE;
    path += rest;
    GlobalDeleteAtom(static_cast<ATOM>(atom1));
    if (atom2)
        GlobalDeleteAtom(static_cast<ATOM>(atom2));
    TakeStartFile(path);
    return TRUE;
}

LRESULT HostFrame::FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* frame = reinterpret_cast<HostFrame*>(GetWindowLongPtr(hwnd, GWL_USERDATA));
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
