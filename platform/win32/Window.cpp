// Windows: creation and destruction, the default procedure, placement, state, longs and
// coordinates.
#include "win32/Window.h"

#include "backends/DisplayBackend.h"
#include "win32/CodePage.h"
#include "win32/Gdi.h"
#include "win32/Input.h"
#include "win32/LastError.h"
#include "win32/Paint.h"
#include "win32/Thread.h"
#include "win32/ThreadQueue.h"
#include "win32/WindowClassTable.h"

#include <algorithm>
#include <atomic>
#include <cstring>

using namespace vivlet;

namespace {

constexpr int defaultWidth = 640;
constexpr int defaultHeight = 480;
const HWND desktop = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10000));
std::atomic<uintptr_t> nextHandle { 0x10010 };

std::shared_ptr<WindowObject> Lookup(HWND hwnd)
{
    auto w = FindWindowObject(hwnd);
    if (!w)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

void CollectTree(HWND hwnd, std::vector<HWND>& out)
{
    out.push_back(hwnd);
    std::vector<HWND> children;
    {
        std::lock_guard lock(WindowLock());
        if (auto w = FindWindowObject(hwnd))
            children = w->children;
    }
    for (HWND c : children)
        CollectTree(c, out);
}

void InvalidateTree(HWND hwnd)
{
    std::vector<HWND> tree;
    CollectTree(hwnd, tree);
    for (HWND h : tree)
        InvalidateRect(h, nullptr, TRUE);
}

bool IsWithin(HWND hwnd, HWND ancestor)
{
    std::lock_guard lock(WindowLock());
    for (auto w = FindWindowObject(hwnd); w; w = w->IsChild() ? FindWindowObject(w->parent) : nullptr)
        if (w->hwnd == ancestor)
            return true;
    return false;
}

// Screen position of a window's client origin.
POINT ClientOrigin(HWND hwnd)
{
    std::lock_guard lock(WindowLock());
    POINT origin {};
    HWND top = TopLevelOf(hwnd, &origin);
    if (auto w = FindWindowObject(top)) {
        origin.x += w->rect.left;
        origin.y += w->rect.top;
    }
    return origin;
}

void SetVisible(const std::shared_ptr<WindowObject>& w, bool visible)
{
    std::lock_guard lock(WindowLock());
    if (visible) {
        w->style |= WS_VISIBLE;
        OpenSurface(*w);
    } else {
        w->style &= ~WS_VISIBLE;
        CloseSurface(*w);
    }
}

LONG_PTR* ExtraSlot(WindowObject& w, int index)
{
    if (index < 0 || index % 4 != 0 || static_cast<size_t>(index / 4) >= w.extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return nullptr;
    }
    return &w.extra[index / 4];
}

} // namespace

namespace vivlet {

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

void ForgetThreadWindows(DWORD threadId)
{
    for (const auto& w : AllWindows()) {
        if (w->queue && w->queue->threadId == threadId) {
            std::lock_guard lock(WindowLock());
            CloseSurface(*w);
            w->cls->windows--;
            RemoveWindowObject(w->hwnd);
        }
    }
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
        w->owner = FindWindowObject(parent) ? parent : nullptr;
    }
    bool show = style & WS_VISIBLE;
    w->style = style & ~(WS_VISIBLE | WS_MAXIMIZE);
    if (x == CW_USEDEFAULT) {
        x = 0;
        y = 0;
    }
    if (width == CW_USEDEFAULT) {
        width = defaultWidth;
        height = defaultHeight;
    }
    w->rect = { x, y, x + std::max(0, width), y + std::max(0, height) };
    {
        std::lock_guard lock(WindowLock());
        cls->windows++;
        AddWindowObject(w);
    }
    CREATESTRUCT cs { param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style), windowName,
        className, exStyle };
    LPARAM lp = reinterpret_cast<LPARAM>(&cs);
    if (!SendMessage(w->hwnd, WM_NCCREATE, 0, lp) || SendMessage(w->hwnd, WM_CREATE, 0, lp) == -1) {
        DestroyWindow(w->hwnd);
        return nullptr;
    }
    if (!IsWindow(w->hwnd))
        return nullptr;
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

BOOL DestroyWindow(HWND hwnd)
{
    auto w = Lookup(hwnd);
    if (!w)
        return FALSE;
    if (w->queue->threadId != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (w->destroying)
        return TRUE;
    std::vector<HWND> tree;
    CollectTree(hwnd, tree);
    for (HWND h : tree)
        if (auto t = FindWindowObject(h))
            t->destroying = true;
    if (w->style & WS_VISIBLE)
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
        auto t = FindWindowObject(*it);
        if (!t)
            continue;
        t->queue->ForgetWindow(*it);
        std::lock_guard lock(WindowLock());
        CloseSurface(*t);
        t->cls->windows--;
        RemoveWindowObject(*it);
    }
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
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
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
        if (wParam == VK_F4 && (lParam & (1L << 29)))
            PostMessage(TopLevelOf(hwnd), WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        auto w = FindWindowObject(hwnd);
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
        if (LOWORD(wParam) != WA_INACTIVE && !(GetFocus() && IsWithin(GetFocus(), hwnd)))
            SetFocus(hwnd);
        return 0;
    case WM_SETTEXT: {
        auto w = FindWindowObject(hwnd);
        if (!w)
            return FALSE;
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
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

BOOL IsWindow(HWND hwnd)
{
    return FindWindowObject(hwnd) != nullptr;
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId)
{
    auto w = Lookup(hwnd);
    if (!w)
        return 0;
    if (processId)
        *processId = static_cast<DWORD>(getpid());
    return w->queue->threadId;
}

BOOL ShowWindow(HWND hwnd, int command)
{
    auto w = Lookup(hwnd);
    if (!w || w->messageOnly)
        return FALSE;
    BOOL wasVisible = (w->style & WS_VISIBLE) != 0;
    if (command == SW_HIDE) {
        if (wasVisible) {
            SendMessage(hwnd, WM_SHOWWINDOW, FALSE, 0);
            SetVisible(w, false);
            if (GetActiveWindow() == hwnd)
                SetActiveWindow(nullptr);
        }
        return wasVisible;
    }
    bool maximize = command == SW_SHOWMAXIMIZED;
    bool restore = command == SW_RESTORE || command == SW_SHOWNORMAL;
    if (maximize && !w->maximized && !w->IsChild()) {
        SIZE screen = Display().ScreenSize();
        w->restoreRect = w->rect;
        w->maximized = true;
        SetWindowPos(hwnd, nullptr, 0, 0, screen.cx, screen.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (restore && w->maximized) {
        w->maximized = false;
        RECT r = w->restoreRect;
        SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    w->minimized = command == SW_MINIMIZE || command == SW_SHOWMINIMIZED || command == SW_SHOWMINNOACTIVE;
    if (!wasVisible) {
        SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
        SetVisible(w, true);
        InvalidateTree(hwnd);
    }
    bool activate = command != SW_SHOWNA && command != SW_SHOWNOACTIVATE && command != SW_SHOWMINNOACTIVE
        && command != SW_MINIMIZE;
    if (activate && !w->IsChild())
        SetActiveWindow(hwnd);
    return wasVisible;
}

BOOL UpdateWindow(HWND hwnd)
{
    if (!Lookup(hwnd))
        return FALSE;
    RECT r;
    if (IsVisibleOnScreen(hwnd) && GetUpdateRect(hwnd, &r, FALSE))
        SendMessage(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    auto w = Lookup(hwnd);
    if (!w)
        return FALSE;
    RECT old = w->rect;
    RECT r = old;
    if (!(flags & SWP_NOMOVE))
        r = { x, y, x + (old.right - old.left), y + (old.bottom - old.top) };
    if (!(flags & SWP_NOSIZE)) {
        r.right = r.left + std::max(0, cx);
        r.bottom = r.top + std::max(0, cy);
    }
    bool moved = r.left != old.left || r.top != old.top;
    bool sized = r.right - r.left != old.right - old.left || r.bottom - r.top != old.bottom - old.top;
    {
        std::lock_guard lock(WindowLock());
        w->rect = r;
        ResizeFrame(*w);
        if (w->surface && (moved || sized))
            Display().PlaceSurface(w->surface, r);
    }
    if (!(flags & SWP_NOZORDER)) {
        if (insertAfter == HWND_TOPMOST)
            w->exStyle |= WS_EX_TOPMOST;
        else if (insertAfter == HWND_NOTOPMOST)
            w->exStyle &= ~WS_EX_TOPMOST;
        if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST
            || insertAfter == HWND_BOTTOM)
            RaiseInZOrder(hwnd, insertAfter == HWND_BOTTOM);
    }
    if (moved)
        SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(r.left, r.top));
    if (sized)
        SendMessage(hwnd, WM_SIZE, w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
            MAKELPARAM(r.right - r.left, r.bottom - r.top));
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    else if (flags & SWP_HIDEWINDOW)
        ShowWindow(hwnd, SW_HIDE);
    if (sized && !(flags & SWP_NOREDRAW) && IsVisibleOnScreen(hwnd))
        InvalidateTree(hwnd);
    return TRUE;
}

BOOL BringWindowToTop(HWND hwnd)
{
    auto w = Lookup(hwnd);
    if (!w)
        return FALSE;
    RaiseInZOrder(hwnd, false);
    if (w->surface)
        Display().RaiseSurface(w->surface);
    if (!w->IsChild() && (w->style & WS_VISIBLE))
        SetActiveWindow(hwnd);
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect)
{
    if (hwnd == desktop) {
        SIZE s = Display().ScreenSize();
        *rect = { 0, 0, s.cx, s.cy };
        return TRUE;
    }
    auto w = Lookup(hwnd);
    if (!w || !rect)
        return FALSE;
    POINT o = ClientOrigin(hwnd);
    *rect = { o.x, o.y, o.x + w->Width(), o.y + w->Height() };
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect)
{
    if (hwnd == desktop)
        return GetWindowRect(hwnd, rect);
    auto w = Lookup(hwnd);
    if (!w || !rect)
        return FALSE;
    *rect = { 0, 0, w->Width(), w->Height() };
    return TRUE;
}

BOOL IsWindowVisible(HWND hwnd)
{
    return IsVisibleOnScreen(hwnd);
}

BOOL IsZoomed(HWND hwnd)
{
    auto w = FindWindowObject(hwnd);
    return w && w->maximized;
}

BOOL IsIconic(HWND hwnd)
{
    auto w = FindWindowObject(hwnd);
    return w && w->minimized;
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    auto w = Lookup(hwnd);
    if (!w)
        return FALSE;
    BOOL wasDisabled = (w->style & WS_DISABLED) != 0;
    if (wasDisabled == !enable)
        return wasDisabled;
    if (enable)
        w->style &= ~WS_DISABLED;
    else
        w->style |= WS_DISABLED;
    if (!enable && GetFocus() && IsWithin(GetFocus(), hwnd))
        SetFocus(nullptr);
    SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    auto w = FindWindowObject(hwnd);
    return w && !(w->style & WS_DISABLED);
}

HWND GetParent(HWND hwnd)
{
    auto w = Lookup(hwnd);
    if (!w)
        return nullptr;
    if (w->IsChild())
        return w->parent;
    return (w->style & WS_POPUP) ? w->owner : nullptr;
}

HWND GetWindow(HWND hwnd, UINT command)
{
    auto w = Lookup(hwnd);
    if (!w)
        return nullptr;
    std::lock_guard lock(WindowLock());
    if (command == GW_CHILD)
        return w->children.empty() ? nullptr : w->children.front();
    if (command == GW_OWNER)
        return w->owner;
    auto p = w->IsChild() ? FindWindowObject(w->parent) : nullptr;
    std::vector<HWND> siblings = p ? p->children : TopLevelOrder();
    auto it = std::find(siblings.begin(), siblings.end(), hwnd);
    switch (command) {
    case GW_HWNDFIRST:
        return siblings.empty() ? nullptr : siblings.front();
    case GW_HWNDLAST:
        return siblings.empty() ? nullptr : siblings.back();
    case GW_HWNDNEXT:
        return it == siblings.end() || it + 1 == siblings.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV:
        return it == siblings.end() || it == siblings.begin() ? nullptr : *(it - 1);
    }
    return nullptr;
}

HWND GetDesktopWindow()
{
    return desktop;
}

HWND WindowFromPoint(POINT point)
{
    for (HWND top : TopLevelOrder()) {
        RECT r;
        if (!GetWindowRect(top, &r) || point.x < r.left || point.x >= r.right || point.y < r.top || point.y >= r.bottom)
            continue;
        return ChildFromClientPoint(top, { point.x - r.left, point.y - r.top });
    }
    return nullptr;
}

BOOL SetWindowText(HWND hwnd, LPCSTR text)
{
    return Lookup(hwnd) ? static_cast<BOOL>(SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text))) : FALSE;
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text)
{
    return SetWindowText(hwnd, text);
}

int GetWindowText(HWND hwnd, LPSTR buffer, int size)
{
    auto w = Lookup(hwnd);
    if (!w || !buffer || size <= 0)
        return 0;
    std::lock_guard lock(WindowLock());
    int n = std::min(static_cast<int>(w->title.size()), size - 1);
    std::memcpy(buffer, w->title.data(), n);
    buffer[n] = 0;
    return n;
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int size)
{
    return GetWindowText(hwnd, buffer, size);
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index)
{
    auto w = Lookup(hwnd);
    if (!w)
        return 0;
    std::lock_guard lock(WindowLock());
    switch (index) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(w->IsChild() ? w->parent : w->owner);
    case GWLP_ID:
        return w->id;
    case GWL_STYLE:
        return static_cast<LONG>(w->style);
    case GWL_EXSTYLE:
        return static_cast<LONG>(w->exStyle);
    case GWLP_USERDATA:
        return w->userData;
    }
    LONG_PTR* slot = ExtraSlot(*w, index);
    return slot ? *slot : 0;
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value)
{
    auto w = Lookup(hwnd);
    if (!w)
        return 0;
    std::lock_guard lock(WindowLock());
    LONG_PTR old = GetWindowLongPtr(hwnd, index);
    switch (index) {
    case GWLP_WNDPROC:
        w->proc = reinterpret_cast<WNDPROC>(value);
        return old;
    case GWLP_HINSTANCE:
        w->instance = reinterpret_cast<HINSTANCE>(value);
        return old;
    case GWLP_HWNDPARENT:
        if (!w->IsChild())
            w->owner = reinterpret_cast<HWND>(value);
        return old;
    case GWLP_ID:
        w->id = value;
        return old;
    case GWL_STYLE:
        w->style = (static_cast<DWORD>(value) & ~WS_VISIBLE) | (w->style & WS_VISIBLE);
        return old;
    case GWL_EXSTYLE:
        w->exStyle = static_cast<DWORD>(value);
        return old;
    case GWLP_USERDATA:
        w->userData = value;
        return old;
    }
    LONG_PTR* slot = ExtraSlot(*w, index);
    if (!slot)
        return 0;
    *slot = value;
    return old;
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index)
{
    return GetWindowLongPtr(hwnd, index);
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value)
{
    return SetWindowLongPtr(hwnd, index, value);
}

LONG GetWindowLong(HWND hwnd, int index)
{
    return static_cast<LONG>(GetWindowLongPtr(hwnd, index));
}

LONG GetWindowLongA(HWND hwnd, int index)
{
    return GetWindowLong(hwnd, index);
}

LONG SetWindowLong(HWND hwnd, int index, LONG value)
{
    return static_cast<LONG>(SetWindowLongPtr(hwnd, index, value));
}

LONG SetWindowLongA(HWND hwnd, int index, LONG value)
{
    return SetWindowLong(hwnd, index, value);
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point)
{
    if (!Lookup(hwnd) || !point)
        return FALSE;
    POINT o = ClientOrigin(hwnd);
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point)
{
    if (!Lookup(hwnd) || !point)
        return FALSE;
    POINT o = ClientOrigin(hwnd);
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count)
{
    POINT a = from && from != desktop ? ClientOrigin(from) : POINT {};
    POINT b = to && to != desktop ? ClientOrigin(to) : POINT {};
    LONG dx = a.x - b.x;
    LONG dy = a.y - b.y;
    for (UINT i = 0; i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}
