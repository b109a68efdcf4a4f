/*
 * Keeps what each window has still to repaint as one rectangle and an erase flag, both under the
 * window lock. InvalidateRect grows the rectangle and wakes the window's queue, NextWindowToPaint
 * picks a visible window with something left, and BeginPaint takes the rectangle and clears it. A
 * window that does neither BeginPaint nor a covering ValidateRect stays due for painting.
 */
#include "win32/Paint.h"

#include "win32/Gdi.h"
#include "win32/ThreadQueue.h"
#include "win32/WindowObject.h"

using namespace vivlet;

namespace {

// Parents paint before their children, so that a parent without WS_CLIPCHILDREN does not paint
// over a child that already painted.
HWND OutermostToPaint(const WindowObject& w)
{
    std::lock_guard lock(WindowLock());
    HWND found = w.hwnd;
    // The walk goes on past parents with nothing to paint, so the last hit is the outermost.
    // Parents on another queue are passed over, since their own thread paints them.
    for (auto p = w.IsChild() ? FindWindowObject(w.parent) : nullptr; p;
         p = p->IsChild() ? FindWindowObject(p->parent) : nullptr)
        if (!RectIsEmpty(p->invalid) && p->queue == w.queue)
            found = p->hwnd;
    return found;
}

} // namespace

namespace vivlet {

HWND NextWindowToPaint(DWORD threadId, HWND filter)
{
    for (const auto& w : AllWindows()) {
        if (w->queue->threadId != threadId || (filter && filter != w->hwnd))
            continue;
        bool invalid;
        {
            std::lock_guard lock(WindowLock());
            invalid = !RectIsEmpty(w->invalid);
        }
        // With a filter only that window may be returned, even when a parent is also due.
        if (invalid && IsVisibleOnScreen(w->hwnd))
            return filter ? w->hwnd : OutermostToPaint(*w);
    }
    return nullptr;
}

} // namespace vivlet

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    if (!hwnd) {
        for (HWND top : TopLevelOrder())
            InvalidateRect(top, nullptr, erase);
        return TRUE;
    }
    auto w = FindWindowObject(hwnd);
    if (!w)
        return FALSE;
    {
        std::lock_guard lock(WindowLock());
        RECT client { 0, 0, w->Width(), w->Height() };
        // Clipped to the client area: in a 100 by 50 window, (80, 40, 200, 200) becomes (80, 40,
        // 100, 50).
        RECT r = rect ? IntersectRects(*rect, client) : client;
        if (RectIsEmpty(r))
            return TRUE;
        w->invalid = UnionRects(w->invalid, r);
        // Once asked for, erasing stays due; a later call without it does not cancel it.
        w->erase = w->erase || erase;
    }
    w->queue->Wake();
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect)
{
    auto w = FindWindowObject(hwnd);
    if (!w)
        return FALSE;
    std::lock_guard lock(WindowLock());
    // The invalid area is kept as one rectangle: it goes when the validated area covers it.
    if (!rect || (rect->left <= w->invalid.left && rect->top <= w->invalid.top && rect->right >= w->invalid.right
            && rect->bottom >= w->invalid.bottom)) {
        // A partial cover changes nothing: validating the left half leaves the whole rectangle
        // due.
        w->invalid = {};
        w->erase = false;
    }
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL)
{
    auto w = FindWindowObject(hwnd);
    if (!w)
        return FALSE;
    std::lock_guard lock(WindowLock());
    if (rect)
        *rect = w->invalid;
    return !RectIsEmpty(w->invalid);
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint)
{
    auto w = FindWindowObject(hwnd);
    if (!w || !paint)
        return nullptr;
    bool erase;
    {
        std::lock_guard lock(WindowLock());
        *paint = {};
        paint->rcPaint = w->invalid;
        erase = w->erase;
        // Cleared before any drawing, so an area invalidated while the window paints stays due for
        // the next paint.
        w->invalid = {};
        w->erase = false;
    }
    paint->hdc = GetDC(hwnd);
    // Sent after the lock is released, because the window procedure may call back into these
    // functions. fErase stays set only if erasing was due and the procedure answered 0, which
    // leaves the erasing to the painter.
    paint->fErase = erase && !SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0);
    return paint->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint)
{
    if (paint)
        ReleaseDC(hwnd, paint->hdc);
    return TRUE;
}
