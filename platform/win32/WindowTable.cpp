// The window table, the window tree and the surfaces of top-level windows.
#include "win32/WindowObject.h"

#include "backends/DisplayBackend.h"
#include "win32/CodePage.h"
#include "win32/LastError.h"
#include "win32/Paint.h"
#include "win32/Thread.h"
#include "win32/ThreadQueue.h"

#include <algorithm>
#include <atomic>

namespace vivlet {

namespace {

// Allocated once and never deleted, so it outlives static destruction. Each user holds
// WindowLock() while reading or changing it.
std::map<HWND, std::shared_ptr<WindowObject>>& Table()
{
    static auto* table = new std::map<HWND, std::shared_ptr<WindowObject>>;
    return *table;
}

// Top-level windows, topmost first.
std::vector<HWND>& TopLevels()
{
    static auto* order = new std::vector<HWND>;
    return *order;
}

// The id of the thread that drives the display, or 0 for none. OpenSurface claims it, CloseSurface
// clears it with the last surface, and HandOverDisplay passes it on. It is atomic because several
// readers do not take the lock.
std::atomic<DWORD> displayThread { 0 };
std::atomic<int> surfaceCount { 0 };

} // namespace

// The mutex has to be recursive because these functions nest: ClientOrigin calls TopLevelOf, which
// calls FindWindowObject, and each of them locks.
std::recursive_mutex& WindowLock()
{
    static auto* lock = new std::recursive_mutex;
    return *lock;
}

// The shared pointer keeps the object alive after its removal from the table, but it does not keep
// the lock. Fields read later need their own locking.
std::shared_ptr<WindowObject> FindWindowObject(HWND hwnd)
{
    std::lock_guard lock(WindowLock());
    auto it = Table().find(hwnd);
    return it == Table().end() ? nullptr : it->second;
}

// A snapshot: callers can walk it without the lock, and a window in it may already have left the
// table.
std::vector<std::shared_ptr<WindowObject>> AllWindows()
{
    std::lock_guard lock(WindowLock());
    std::vector<std::shared_ptr<WindowObject>> all;
    for (const auto& [h, w] : Table())
        all.push_back(w);
    return all;
}

void AddWindowObject(const std::shared_ptr<WindowObject>& w)
{
    std::lock_guard lock(WindowLock());
    Table()[w->hwnd] = w;
    // New windows go to the front, which is the top of the order. Message-only windows enter the
    // table but no order list, so walks over top-level windows do not meet them.
    if (w->IsChild()) {
        if (auto p = FindWindowObject(w->parent))
            p->children.insert(p->children.begin(), w->hwnd);
    } else if (!w->messageOnly) {
        TopLevels().insert(TopLevels().begin(), w->hwnd);
    }
}

void RemoveWindowObject(HWND hwnd)
{
    std::lock_guard lock(WindowLock());
    auto w = FindWindowObject(hwnd);
    if (!w)
        return;
    if (w->IsChild()) {
        if (auto p = FindWindowObject(w->parent))
            std::erase(p->children, hwnd);
    }
    // Erasing a handle that is not in the list does nothing, so children need no separate case.
    std::erase(TopLevels(), hwnd);
    Table().erase(hwnd);
}

void RaiseInZOrder(HWND hwnd, bool bottom)
{
    std::lock_guard lock(WindowLock());
    auto w = FindWindowObject(hwnd);
    if (!w)
        return;
    std::vector<HWND>* list = nullptr;
    if (w->IsChild()) {
        if (auto p = FindWindowObject(w->parent))
            list = &p->children;
    } else if (!w->messageOnly) {
        list = &TopLevels();
    }
    if (!list)
        return;
    // Taken out first, so the window is not listed twice and does not count itself in the search
    // below.
    std::erase(*list, hwnd);
    if (bottom) {
        list->push_back(hwnd);
        return;
    }
    // Topmost windows stay above the others.
    auto pos = list->begin();
    // With T1 and T2 topmost in the order T1, T2, A, B, raising B gives T1, T2, B, A, while
    // raising T2 gives T2, T1, A, B.
    if (!(w->exStyle & WS_EX_TOPMOST)) {
        while (pos != list->end()) {
            auto o = FindWindowObject(*pos);
            if (!o || !(o->exStyle & WS_EX_TOPMOST))
                break;
            ++pos;
        }
    }
    list->insert(pos, hwnd);
}

std::vector<HWND> TopLevelOrder()
{
    std::lock_guard lock(WindowLock());
    std::vector<HWND> out;
    for (HWND h : TopLevels())
        if (auto w = FindWindowObject(h); w && (w->style & WS_VISIBLE) && w->surface)
            out.push_back(h);
    return out;
}

HWND WindowFromSurface(uint32_t surface)
{
    std::lock_guard lock(WindowLock());
    for (HWND h : TopLevels())
        if (auto w = FindWindowObject(h); w && w->surface == surface)
            return h;
    return nullptr;
}

// Adds up the offsets of the child levels only: a button at (10, 20) in a panel at (30, 40) gives
// (40, 60). The top-level window's own position is left out. The result is null when the chain of
// parents breaks.
HWND TopLevelOf(HWND hwnd, POINT* originInTop)
{
    std::lock_guard lock(WindowLock());
    POINT origin {};
    auto w = FindWindowObject(hwnd);
    while (w && w->IsChild()) {
        origin.x += w->rect.left;
        origin.y += w->rect.top;
        w = FindWindowObject(w->parent);
    }
    if (originInTop)
        *originInTop = origin;
    return w ? w->hwnd : nullptr;
}

// Each ancestor up to the top-level window must be visible too, so a visible child of a hidden
// parent gives false. A missing parent also gives false.
bool IsVisibleOnScreen(HWND hwnd)
{
    std::lock_guard lock(WindowLock());
    auto w = FindWindowObject(hwnd);
    while (w) {
        if (!(w->style & WS_VISIBLE) || w->messageOnly)
            return false;
        if (!w->IsChild())
            return true;
        w = FindWindowObject(w->parent);
    }
    return false;
}

HWND ChildFromClientPoint(HWND hwnd, POINT client)
{
    std::lock_guard lock(WindowLock());
    auto w = FindWindowObject(hwnd);
    while (w) {
        HWND found = nullptr;
        for (HWND c : w->children) {
            auto cw = FindWindowObject(c);
            if (cw && (cw->style & WS_VISIBLE) && client.x >= cw->rect.left && client.x < cw->rect.right
                && client.y >= cw->rect.top && client.y < cw->rect.bottom) {
                // The point moves into the child's coordinates before the next level is searched:
                // (45, 30) over a child at (40, 20) becomes (5, 10). The first visible hit is the
                // topmost one; disabled children are found as well.
                client.x -= cw->rect.left;
                client.y -= cw->rect.top;
                found = c;
                break;
            }
        }
        if (!found)
            return w->hwnd;
        w = FindWindowObject(found);
    }
    return nullptr;
}

bool IsDisplayThreadId(DWORD threadId)
{
    // Without the test for 0, thread id 0 would match the state in which no thread drives the
    // display.
    return threadId && displayThread.load() == threadId;
}

bool IsDisplayThread()
{
    return IsDisplayThreadId(GetCurrentThreadId());
}

bool DisplayHasSurfaces()
{
    return surfaceCount.load() > 0;
}

bool RunOnDisplayThread(const std::function<LRESULT()>& call, LRESULT& result)
{
    DWORD display = displayThread.load();
    // The calling thread is excluded because it would wait for an answer that only it could give.
    auto q = display && display != GetCurrentThreadId() ? ThreadQueue::Find(display) : nullptr;
    if (!q)
        return false;
    auto self = ThreadQueue::Current();
    auto sent = std::make_shared<SentMessage>();
    *sent = { nullptr, 0, 0, 0, 0, false, self, call };
    q->Send(sent);
    self->AwaitReply(sent);
    result = sent->result;
    return true;
}

void HandOverDisplay(DWORD endingThread)
{
    std::lock_guard lock(WindowLock());
    DWORD next = 0;
    // Picks the first window in the table that has a surface and belongs to another thread. With
    // none, next stays 0 and a later OpenSurface can claim the role.
    for (const auto& [h, w] : Table())
        if (w->surface && w->queue && w->queue->threadId != endingThread) {
            next = w->queue->threadId;
            break;
        }
    // The exchange succeeds only if the ending thread was driving the display; otherwise nothing
    // changes. It needs a local variable because a failed exchange writes the current value back
    // into it.
    DWORD ending = endingThread;
    displayThread.compare_exchange_strong(ending, next);
}

void OpenSurface(WindowObject& w)
{
    // Showing a window that already has a surface changes nothing. Children draw into their
    // top-level window's frame and so get none.
    if (w.surface || w.IsChild() || w.messageOnly)
        return;
    DWORD none = 0;
    // The first thread to open a surface takes the display; if one already drives it, the exchange
    // fails and that thread stays.
    displayThread.compare_exchange_strong(none, w.queue->threadId);
    w.surface = Display().OpenSurface(AnsiToUtf8(w.title).c_str(), w.rect, w.exStyle & WS_EX_TOPMOST);
    if (w.surface)
        ++surfaceCount;
    // CloseSurface keeps the frame, so a window hidden and shown again at the same size still has
    // its pixels. The dirty area then covers all of it, because the new surface needs a full copy.
    if (w.frameWidth != w.Width() || w.frameHeight != w.Height()) {
        w.frameWidth = std::max(0, w.Width());
        w.frameHeight = std::max(0, w.Height());
        w.frame.assign(static_cast<size_t>(w.frameWidth) * w.frameHeight, 0);
    }
    w.dirty = { 0, 0, w.frameWidth, w.frameHeight };
}

void CloseSurface(WindowObject& w)
{
    if (!w.surface)
        return;
    Display().CloseSurface(w.surface);
    // Cleared so that a second call returns early and surfaceCount is not lowered twice.
    w.surface = 0;
    // With no surface left, the next thread to open one drives the display.
    if (--surfaceCount == 0)
        displayThread = 0;
}

void ResizeFrame(WindowObject& w)
{
    if (w.IsChild() || w.messageOnly || (w.frameWidth == w.Width() && w.frameHeight == w.Height()))
        return;
    std::vector<uint32_t> frame(static_cast<size_t>(std::max(0, w.Width())) * std::max(0, w.Height()), 0);
    // Only the common part is kept, row by row because the row length changes. Going from 100x80
    // to 150x60 copies 60 rows of 100 pixels; the 50 new columns stay 0.
    int rows = std::min(w.frameHeight, w.Height());
    int cols = std::min(w.frameWidth, w.Width());
    for (int y = 0; y < rows; ++y)
        std::copy_n(w.frame.begin() + static_cast<ptrdiff_t>(y) * w.frameWidth, cols,
            frame.begin() + static_cast<ptrdiff_t>(y) * w.Width());
    w.frame.swap(frame);
    w.frameWidth = std::max(0, w.Width());
    w.frameHeight = std::max(0, w.Height());
    w.dirty = { 0, 0, w.frameWidth, w.frameHeight };
}

void MarkFrameDirty(HWND top, const RECT& rect)
{
    {
        std::lock_guard lock(WindowLock());
        auto w = FindWindowObject(top);
        if (!w || !w->surface)
            return;
        w->dirty = UnionRects(w->dirty, rect);
    }
    // The display thread copies the change at once; any other thread only wakes it. The lock block
    // above has already ended by then.
    if (IsDisplayThread())
        PresentPendingFrames();
    else if (auto q = ThreadQueue::Find(displayThread.load()))
        q->Wake();
}

void PresentPendingFrames()
{
    std::lock_guard lock(WindowLock());
    for (const auto& [h, w] : Table()) {
        if (!w->surface || RectIsEmpty(w->dirty))
            continue;
        // Clipped to the frame because the marked area comes from callers and may reach past the
        // pixels that exist.
        RECT r = IntersectRects(w->dirty, { 0, 0, w->frameWidth, w->frameHeight });
        w->dirty = {};
        if (!RectIsEmpty(r))
            Display().Present(w->surface, w->frame.data(), w->frameWidth, w->frameHeight, r);
    }
}

RECT IntersectRects(const RECT& a, const RECT& b)
{
    RECT r { std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom) };
    // Rectangles that do not meet give an inverted result, turned into all zeros here: {0, 0, 10,
    // 10} and {20, 0, 30, 10} would give {20, 0, 10, 10}.
    return RectIsEmpty(r) ? RECT {} : r;
}

RECT UnionRects(const RECT& a, const RECT& b)
{
    // Empty inputs are skipped, or a cleared dirty area would stretch the result to (0, 0): joined
    // with {50, 50, 60, 60} it must stay {50, 50, 60, 60}.
    if (RectIsEmpty(a))
        return b;
    if (RectIsEmpty(b))
        return a;
    return { std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom) };
}

bool RectIsEmpty(const RECT& r)
{
    return r.left >= r.right || r.top >= r.bottom;
}

std::shared_ptr<WindowObject> LookupWindow(HWND hwnd)
{
    auto w = FindWindowObject(hwnd);
    if (!w)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

void CollectTree(HWND hwnd, std::vector<HWND>& out)
{
    // The handle is added even if no such window exists. The lock is held only to copy the
    // children, not across the recursion.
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

void InvalidateArea(HWND hwnd, const RECT& area)
{
    // The overlaps are collected under the lock, and the invalidation runs after it is released.
    std::vector<std::pair<HWND, RECT>> below;
    {
        std::lock_guard lock(WindowLock());
        auto w = FindWindowObject(hwnd);
        if (!w)
            return;
        for (HWND c : w->children) {
            auto cw = FindWindowObject(c);
            // The overlap is then shifted into the child's coordinates: area {0, 0, 100, 100} over
            // a child at {80, 80, 150, 150} gives {0, 0, 20, 20} for the child. Hidden children
            // are left out.
            RECT r = cw && (cw->style & WS_VISIBLE) ? IntersectRects(area, cw->rect) : RECT {};
            if (!RectIsEmpty(r))
                below.push_back({ c, { r.left - cw->rect.left, r.top - cw->rect.top, r.right - cw->rect.left,
                                         r.bottom - cw->rect.top } });
        }
    }
    InvalidateRect(hwnd, &area, TRUE);
    for (const auto& [c, r] : below)
        InvalidateArea(c, r);
}

bool IsWithin(HWND hwnd, HWND ancestor)
{
    std::lock_guard lock(WindowLock());
    // A window counts as within itself. Only parent links are followed, so an owned window is not
    // within its owner.
    for (auto w = FindWindowObject(hwnd); w; w = w->IsChild() ? FindWindowObject(w->parent) : nullptr)
        if (w->hwnd == ancestor)
            return true;
    return false;
}

POINT ClientOrigin(HWND hwnd)
{
    std::lock_guard lock(WindowLock());
    POINT origin {};
    HWND top = TopLevelOf(hwnd, &origin);
    if (auto w = FindWindowObject(top)) {
        // TopLevelOf leaves out the top-level window's position, which is added here: (40, 60)
        // inside a window at (100, 50) gives (140, 110).
        origin.x += w->rect.left;
        origin.y += w->rect.top;
    }
    return origin;
}

void SetVisible(const std::shared_ptr<WindowObject>& w, bool visible)
{
    // The visible bit and the surface change under one lock. For a child only the bit changes,
    // since it has no surface to open or close.
    std::lock_guard lock(WindowLock());
    if (visible) {
        w->style |= WS_VISIBLE;
        OpenSurface(*w);
    } else {
        w->style &= ~WS_VISIBLE;
        CloseSurface(*w);
    }
}

uint32_t DisplaySurfaceOf(HWND hwnd)
{
    // A child gives the surface of its top-level window; the result is 0 while that window is
    // hidden.
    auto w = FindWindowObject(TopLevelOf(hwnd));
    return w ? w->surface : 0;
}

} // namespace vivlet
