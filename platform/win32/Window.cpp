// Windows: creation and destruction and the default procedure.
#include "win32/Window.h"

#include "backends/DisplayBackend.h"
#include "win32/Broadcast.h"
#include "win32/CodePage.h"
#include "win32/Gdi.h"
#include "win32/Input.h"
#include "win32/InputState.h"
#include "win32/LastError.h"
#include "win32/Paint.h"
#include "win32/Thread.h"
#include "win32/ThreadQueue.h"
#include "win32/WindowClassTable.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

using namespace vivlet;

namespace {

constexpr int defaultWidth = 640;
constexpr int defaultHeight = 480;
// Handles are numbers, not addresses: 0x10010, 0x10020 and so on. They stay clear of null and of
// the small special HWND values, and since none is reused before the counter wraps, an old handle
// does not find a newer window.
std::atomic<uintptr_t> nextHandle { 0x10010 };

// Created on first use and not destroyed, so that it works during the static initialization of
// other files and still exists while the process exits. GoneHooks() does the same.
std::mutex& GoneHooksLock()
{
    static std::mutex* lock = new std::mutex;
    return *lock;
}

std::vector<void (*)(HWND)>& GoneHooks()
{
    static auto* hooks = new std::vector<void (*)(HWND)>;
    return *hooks;
}

// Works on a copy so that the hooks run without the lock and may register others; a hook added
// meanwhile is first called for the next window.
void CallWindowGoneHooks(HWND hwnd)
{
    std::vector<void (*)(HWND)> hooks;
    {
        std::lock_guard lock(GoneHooksLock());
        hooks = GoneHooks();
    }
    for (auto hook : hooks)
        hook(hwnd);
}

} // namespace

namespace vivlet {

void AddWindowGoneHook(void (*hook)(HWND hwnd))
{
    std::lock_guard lock(GoneHooksLock());
    GoneHooks().push_back(hook);
}

// The procedure is read under the lock but called outside it, since it may run for long and call
// functions that take WindowLock() themselves. An unknown window answers 0; a window without a
// procedure gets the default one.
LRESULT CallWindowProcOf(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto w = FindWindowObject(hwnd);
    if (!w)
        return 0;
    WNDPROC proc;
    {
        std::lock_guard lock(WindowLock());
        proc = w->proc;
    }
    return proc ? proc(hwnd, message, wParam, lParam) : DefWindowProc(hwnd, message, wParam, lParam);
}

// Removes the windows of a thread without sending WM_DESTROY or WM_NCDESTROY, unlike
// DestroyWindow. The hooks are called before the lock is taken, while the handle is still
// registered.
void ForgetThreadWindows(DWORD threadId)
{
    for (const auto& w : AllWindows()) {
        if (w->queue && w->queue->threadId == threadId) {
            CallWindowGoneHooks(w->hwnd);
            std::lock_guard lock(WindowLock());
            CloseSurface(*w);
            w->cls->windows--;
            RemoveWindowObject(w->hwnd);
        }
    }
    HandOverDisplay(threadId);
    ForgetDeadInputWindows();
}

} // namespace vivlet

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
    int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    auto cls = FindWindowClass(className);
    if (!cls) {
        SetLastError(1407L); // ERROR_CANNOT_FIND_WND_CLASS
        return nullptr;
    }
    auto w = std::make_shared<WindowObject>();
    w->hwnd = reinterpret_cast<HWND>(nextHandle.fetch_add(0x10));
    w->cls = cls;
    w->proc = cls->proc;
    w->title = windowName ? windowName : "";
    w->exStyle = exStyle;
    w->instance = instance;
    w->queue = ThreadQueue::Current();
    // One slot for each 4 bytes begun: 6 extra bytes give (6 + 3) / 4 = 2 slots, all zero at
    // first.
    w->extra.assign((cls->wndExtra + 3) / 4, 0);
    if (parent == HWND_MESSAGE) {
        w->messageOnly = true;
        style &= ~WS_VISIBLE;
    } else if (style & WS_CHILD) {
        if (!FindWindowObject(parent)) {
            SetLastError(1406L); // ERROR_TLW_WITH_WSCHILD
            return nullptr;
        }
        w->parent = parent;
        w->id = reinterpret_cast<LONG_PTR>(menu);
    } else if (parent) {
        // An unknown owner is dropped and creation goes on, whereas an unknown parent of a child
        // window makes it fail.
        w->owner = FindWindowObject(parent) ? parent : nullptr;
    }
    bool show = style & WS_VISIBLE;
    // The window starts hidden and unmaximized; ShowWindow at the end applies both, after the
    // procedure has handled WM_CREATE. The CREATESTRUCT still carries the requested bits.
    w->style = style & ~(WS_VISIBLE | WS_MAXIMIZE);
    // A default x also replaces y, and a default width also replaces height, whatever the caller
    // passed for them.
    if (x == CW_USEDEFAULT) {
        x = 0;
        y = 0;
    }
    if (width == CW_USEDEFAULT) {
        width = defaultWidth;
        height = defaultHeight;
    }
    // A negative size counts as 0: x = 10 with width -5 gives left and right both 10.
    w->rect = { x, y, x + std::max(0, width), y + std::max(0, height) };
    {
        // The window must be registered before the creation messages, as its procedure is found by
        // handle. The class count rises with it and falls again when the window is removed.
        std::lock_guard lock(WindowLock());
        cls->windows++;
        AddWindowObject(w);
    }
    if (!w->IsChild() && !w->messageOnly)
        ListenForWindows();
    // Lives on this stack frame, so the procedure must copy what it wants to keep. The
    // initializers follow the struct's order, with height before width and y before x.
    CREATESTRUCT cs { param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style), windowName,
        className, exStyle };
    LPARAM lp = reinterpret_cast<LPARAM>(&cs);
    // The two messages refuse differently: WM_NCCREATE with 0, WM_CREATE with -1. After a refused
    // WM_NCCREATE, WM_CREATE is not sent.
    if (!SendMessage(w->hwnd, WM_NCCREATE, 0, lp) || SendMessage(w->hwnd, WM_CREATE, 0, lp) == -1) {
        DestroyWindow(w->hwnd);
        return nullptr;
    }
    // The procedure may have destroyed the window while handling WM_CREATE without returning -1.
    if (!IsWindow(w->hwnd))
        return nullptr;
    // WS_MAXIMIZE takes precedence and calls ShowWindow even when WS_VISIBLE was not given.
    if (style & WS_MAXIMIZE)
        ShowWindow(w->hwnd, SW_SHOWMAXIMIZED);
    else if (show)
        ShowWindow(w->hwnd, SW_SHOW);
    return w->hwnd;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
    int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    return CreateWindowEx(exStyle, className, windowName, style, x, y, width, height, parent, menu, instance, param);
}

HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height,
    HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    return CreateWindowEx(0, className, windowName, style, x, y, width, height, parent, menu, instance, param);
}

// Takes down the window and everything below it: marks the tree, hides it, gives up capture, focus
// and activation, sends the notices and only then removes the objects. Until that last step the
// handles can still be looked up, so procedures may use them. `w` keeps the object alive for the
// final repaint.
BOOL DestroyWindow(HWND hwnd)
{
    auto w = LookupWindow(hwnd);
    if (!w)
        return FALSE;
    if (w->queue->threadId != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // A procedure that calls DestroyWindow again from one of these messages ends here. The whole
    // tree is marked before the first message, so this holds for the children too.
    if (w->destroying)
        return TRUE;
    std::vector<HWND> tree;
    CollectTree(hwnd, tree);
    for (HWND h : tree)
        if (auto t = FindWindowObject(h))
            t->destroying = true;
    // Remembered now, because SetVisible changes the state that the repaint of the parent at the
    // end depends on.
    bool wasVisible = (w->style & WS_VISIBLE) != 0;
    if (wasVisible)
        SetVisible(w, false);
    if (GetCapture() && IsWithin(GetCapture(), hwnd))
        ReleaseCapture();
    if (GetFocus() && IsWithin(GetFocus(), hwnd))
        SetFocus(nullptr);
    if (GetActiveWindow() == hwnd)
        SetActiveWindow(nullptr);
    // The window hears of its end before its children do; the final notices go children first.
    for (HWND h : tree)
        SendMessage(h, WM_DESTROY, 0, 0);
    for (auto it = tree.rbegin(); it != tree.rend(); ++it)
        SendMessage(*it, WM_NCDESTROY, 0, 0);
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        // Looked up again, since the handlers that ran in between may have changed the tree.
        auto t = FindWindowObject(*it);
        if (!t)
            continue;
        t->queue->ForgetWindow(*it);
        CallWindowGoneHooks(*it);
        std::lock_guard lock(WindowLock());
        CloseSurface(*t);
        t->cls->windows--;
        RemoveWindowObject(*it);
    }
    // Repaints the part of the parent that the child covered.
    if (wasVisible && w->IsChild())
        InvalidateArea(w->parent, w->rect);
    return TRUE;
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE:
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits are not part of the command: 0xF063 is treated as 0xF060.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            // Sent through the window's procedure, not destroyed directly, so that the program can
            // ask or refuse.
            SendMessage(hwnd, WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE:
            ShowWindow(hwnd, SW_MINIMIZE);
            break;
        case SC_MAXIMIZE:
            ShowWindow(hwnd, SW_MAXIMIZE);
            break;
        case SC_RESTORE:
            ShowWindow(hwnd, SW_RESTORE);
            break;
        }
        return 0;
    case WM_SYSKEYDOWN:
        // Bit 29 says that Alt is down. The close goes to the top-level window, so Alt+F4 works
        // with the focus in a child, and it is posted so that the key message finishes first.
        if (wParam == VK_F4 && (lParam & (1L << 29)))
            PostMessage(TopLevelOf(hwnd), WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    // BeginPaint validates the area. Without it the window would stay invalid and WM_PAINT would
    // keep coming.
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        auto w = FindWindowObject(hwnd);
        // 0 reports that the background was not erased; 1 below reports that it was.
        if (!w || !w->cls->background)
            return 0;
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(reinterpret_cast<HDC>(wParam), &r, w->cls->background);
        return 1;
    }
    case WM_SETCURSOR: {
        auto w = FindWindowObject(hwnd);
        if (!w)
            return FALSE;
        // Ancestors are asked first and may set the cursor themselves; the class cursor is used
        // only when none of them did.
        if (w->IsChild() && SendMessage(w->parent, WM_SETCURSOR, wParam, lParam))
            return TRUE;
        if (LOWORD(lParam) == HTCLIENT && w->cls->cursor) {
            SetCursor(w->cls->cursor);
            return TRUE;
        }
        return FALSE;
    }
    case WM_NCHITTEST:
        return HTCLIENT;
    case WM_MOUSEACTIVATE:
        return 1; // MA_ACTIVATE
    case WM_ACTIVATE:
        // Leaves the focus alone when it is already on this window or one inside it, so activation
        // does not take it from a child control.
        if (LOWORD(wParam) != WA_INACTIVE && !(GetFocus() && IsWithin(GetFocus(), hwnd)))
            SetFocus(hwnd);
        return 0;
    case WM_SETTEXT: {
        auto w = FindWindowObject(hwnd);
        if (!w)
            return FALSE;
        // Title and surface change under one lock. The stored title stays in the ANSI code page
        // and only the display's copy is converted to UTF-8; a null text clears it.
        std::lock_guard lock(WindowLock());
        w->title = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        if (w->surface)
            Display().SetSurfaceTitle(w->surface, AnsiToUtf8(w->title).c_str());
        return TRUE;
    }
    case WM_GETTEXTLENGTH: {
        auto w = FindWindowObject(hwnd);
        return w ? static_cast<LRESULT>(w->title.size()) : 0;
    }
    case WM_GETTEXT:
        return GetWindowText(hwnd, reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
    }
    return 0;
}

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, message, wParam, lParam);
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Without a procedure this answers 0 and does not fall back to DefWindowProc, as
    // CallWindowProcOf does.
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

BOOL IsWindow(HWND hwnd)
{
    // Still true during WM_DESTROY and WM_NCDESTROY, because DestroyWindow removes the object
    // after both.
    return FindWindowObject(hwnd) != nullptr;
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId)
{
    auto w = LookupWindow(hwnd);
    if (!w)
        return 0;
    if (processId)
        *processId = static_cast<DWORD>(getpid());
    return w->queue->threadId;
}
