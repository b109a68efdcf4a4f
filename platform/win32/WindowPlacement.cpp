// Windows: showing, placement, z-order, state, relatives and hit testing.
#include "win32/Window.h"

#include "backends/DisplayBackend.h"
#include "win32/Input.h"
#include "win32/Paint.h"
#include "win32/WindowObject.h"

#include <algorithm>

using namespace vivlet;

// Returns whether the window was visible before, not whether the call worked. Size state changes
// first, then visibility, then activation.
BOOL ShowWindow(HWND hwnd, int command)
{
    auto w = LookupWindow(hwnd);
    if (!w || w->messageOnly)
        return FALSE;
    BOOL wasVisible = (w->style & WS_VISIBLE) != 0;
    if (command == SW_HIDE) {
        if (wasVisible) {
            // The message goes out while the window still has its visible bit and surface. The
            // parent's area is marked afterwards, when the child no longer counts as visible.
            SendMessage(hwnd, WM_SHOWWINDOW, FALSE, 0);
            SetVisible(w, false);
            if (w->IsChild())
                InvalidateArea(w->parent, w->rect);
            if (GetActiveWindow() == hwnd)
                SetActiveWindow(nullptr);
        }
        return wasVisible;
    }
    bool maximize = command == SW_SHOWMAXIMIZED;
    bool restore = command == SW_RESTORE || command == SW_SHOWNORMAL;
    // The test for an already maximized window keeps a second maximize from overwriting
    // restoreRect with the full-screen rectangle.
    if (maximize && !w->maximized && !w->IsChild()) {
        SIZE screen = Display().ScreenSize();
        w->restoreRect = w->rect;
        // Set before SetWindowPos, which reads the flag to choose between SIZE_MAXIMIZED and
        // SIZE_RESTORED in WM_SIZE. The restore branch clears it first for the same reason.
        w->maximized = true;
        SetWindowPos(hwnd, nullptr, 0, 0, screen.cx, screen.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (restore && w->maximized) {
        w->maximized = false;
        RECT r = w->restoreRect;
        SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Minimizing is only a flag here: the rectangle stays as it is. Any command other than SW_HIDE
    // that does not minimize clears it.
    w->minimized = command == SW_MINIMIZE || command == SW_SHOWMINIMIZED || command == SW_SHOWMINNOACTIVE;
    if (!wasVisible) {
        SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
        SetVisible(w, true);
        InvalidateTree(hwnd);
    }
    // These commands show the window without taking activation. SW_SHOWMINIMIZED is not among
    // them, so it does activate.
    bool activate = command != SW_SHOWNA && command != SW_SHOWNOACTIVATE && command != SW_SHOWMINNOACTIVE
        && command != SW_MINIMIZE;
    if (activate && !w->IsChild())
        SetActiveWindow(hwnd);
    return wasVisible;
}

BOOL UpdateWindow(HWND hwnd)
{
    if (!LookupWindow(hwnd))
        return FALSE;
    RECT r;
    // WM_PAINT is sent directly, and only when an update area is pending. The result is TRUE for
    // an existing window even if nothing was painted.
    if (IsVisibleOnScreen(hwnd) && GetUpdateRect(hwnd, &r, FALSE))
        SendMessage(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Works in a fixed order: geometry, z-order, WM_MOVE and WM_SIZE, visibility, then repaint. The
// window procedure therefore sees the new rectangle when the messages arrive.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    auto w = LookupWindow(hwnd);
    if (!w)
        return FALSE;
    RECT old = w->rect;
    RECT r = old;
    // Moving keeps the size: {10, 10, 110, 60} moved to (30, 40) becomes {30, 40, 130, 90}. The
    // size step below builds on this new corner, so it has to come second.
    if (!(flags & SWP_NOMOVE))
        r = { x, y, x + (old.right - old.left), y + (old.bottom - old.top) };
    if (!(flags & SWP_NOSIZE)) {
        // Negative sizes become 0, so the rectangle is never inverted by them.
        r.right = r.left + std::max(0, cx);
        r.bottom = r.top + std::max(0, cy);
    }
    bool moved = r.left != old.left || r.top != old.top;
    bool sized = r.right - r.left != old.right - old.left || r.bottom - r.top != old.bottom - old.top;
    {
        // Rectangle, frame and surface change under one lock, so a thread presenting frames does
        // not see a half-done resize. The block ends before any message is sent, because window
        // procedures run without the lock.
        std::lock_guard lock(WindowLock());
        w->rect = r;
        ResizeFrame(*w);
        if (w->surface && (moved || sized))
            Display().PlaceSurface(w->surface, r);
    }
    // The topmost bit has to be updated first, since RaiseInZOrder reads it to decide where the
    // window may go.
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
    // A child's image lives in its top-level window's frame: moved, it is drawn again where it
    // now is, and what it covered before is drawn again beneath it.
    bool redraw = !(flags & SWP_NOREDRAW) && IsVisibleOnScreen(hwnd);
    // A top-level window that only moved takes its finished frame along with its surface, so it
    // needs no repaint.
    if (redraw && (sized || (moved && w->IsChild())))
        InvalidateTree(hwnd);
    if (redraw && (moved || sized) && w->IsChild())
        InvalidateArea(w->parent, old);
    return TRUE;
}

BOOL BringWindowToTop(HWND hwnd)
{
    auto w = LookupWindow(hwnd);
    if (!w)
        return FALSE;
    // This changes the order kept in the window lists; the surface on the display is raised
    // separately. Children have no surface of their own, so for them only the list changes.
    RaiseInZOrder(hwnd, false);
    if (w->surface)
        Display().RaiseSurface(w->surface);
    if (!w->IsChild() && (w->style & WS_VISIBLE))
        SetActiveWindow(hwnd);
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect)
{
    if (hwnd == GetDesktopWindow()) {
        SIZE s = Display().ScreenSize();
        *rect = { 0, 0, s.cx, s.cy };
        return TRUE;
    }
    auto w = LookupWindow(hwnd);
    if (!w || !rect)
        return FALSE;
    POINT o = ClientOrigin(hwnd);
    *rect = { o.x, o.y, o.x + w->Width(), o.y + w->Height() };
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect)
{
    if (hwnd == GetDesktopWindow())
        return GetWindowRect(hwnd, rect);
    // The client area is the whole window rectangle shifted to (0, 0): no border or caption is
    // subtracted.
    auto w = LookupWindow(hwnd);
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
    // FindWindowObject leaves the last error alone, so asking about an unknown handle just gives
    // FALSE.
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
    auto w = LookupWindow(hwnd);
    if (!w)
        return FALSE;
    BOOL wasDisabled = (w->style & WS_DISABLED) != 0;
    // Both sides are 0 or 1, so this is true when the state would not change. In that case neither
    // WM_ENABLE nor a focus change follows.
    if (wasDisabled == !enable)
        return wasDisabled;
    if (enable)
        w->style &= ~WS_DISABLED;
    else
        w->style |= WS_DISABLED;
    // A disabled window must not keep the focus, whether it holds it itself or one of its
    // descendants does.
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
    auto w = LookupWindow(hwnd);
    if (!w)
        return nullptr;
    if (w->IsChild())
        return w->parent;
    // An owner is reported only for popup windows; other top-level windows give null even if they
    // have one.
    return (w->style & WS_POPUP) ? w->owner : nullptr;
}

HWND GetWindow(HWND hwnd, UINT command)
{
    auto w = LookupWindow(hwnd);
    if (!w)
        return nullptr;
    std::lock_guard lock(WindowLock());
    if (command == GW_CHILD)
        return w->children.empty() ? nullptr : w->children.front();
    if (command == GW_OWNER)
        return w->owner;
    auto p = w->IsChild() ? FindWindowObject(w->parent) : nullptr;
    // A copy of the sibling list. For top-level windows it holds only visible ones with a surface,
    // so a hidden window is not found in it and has no next or previous.
    std::vector<HWND> siblings = p ? p->children : TopLevelOrder();
    auto it = std::find(siblings.begin(), siblings.end(), hwnd);
    switch (command) {
    case GW_HWNDFIRST:
        return siblings.empty() ? nullptr : siblings.front();
    case GW_HWNDLAST:
        return siblings.empty() ? nullptr : siblings.back();
    case GW_HWNDNEXT:
        // Lists run topmost first: in A, B, C the next of A is B, and A has no previous.
        return it == siblings.end() || it + 1 == siblings.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV:
        return it == siblings.end() || it == siblings.begin() ? nullptr : *(it - 1);
    }
    return nullptr;
}

HWND GetDesktopWindow()
{
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10000));
}

HWND WindowFromPoint(POINT point)
{
    // The first hit wins because the order is topmost first. Right and bottom edges lie outside: a
    // window at x 100 with width 50 covers 100 to 149.
    for (HWND top : TopLevelOrder()) {
        RECT r;
        if (!GetWindowRect(top, &r) || point.x < r.left || point.x >= r.right || point.y < r.top || point.y >= r.bottom)
            continue;
        return ChildFromClientPoint(top, { point.x - r.left, point.y - r.top });
    }
    return nullptr;
}
