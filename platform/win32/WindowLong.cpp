// Windows: titles, window longs and coordinate conversion.
#include "win32/Window.h"

#include "win32/LastError.h"
#include "win32/WindowObject.h"

#include <algorithm>
#include <cstring>

using namespace vivlet;

namespace {

// The index advances in steps of four, but each step selects a whole LONG_PTR: 0 is extra[0], 4 is
// extra[1], 8 is extra[2]. An index of 6, or one past the end, gives null and sets the error. The
// pointer leads into the vector, so callers hold WindowLock() while they use it.
LONG_PTR* ExtraSlot(WindowObject& w, int index)
{
    if (index < 0 || index % 4 != 0 || static_cast<size_t>(index / 4) >= w.extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return nullptr;
    }
    return &w.extra[index / 4];
}

} // namespace

BOOL SetWindowText(HWND hwnd, LPCSTR text)
{
    // The title is not written here: the text goes to the window procedure as WM_SETTEXT, and that
    // procedure's answer is the result.
    return LookupWindow(hwnd) ? static_cast<BOOL>(SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text))) : FALSE;
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text)
{
    return SetWindowText(hwnd, text);
}

int GetWindowText(HWND hwnd, LPSTR buffer, int size)
{
    auto w = LookupWindow(hwnd);
    if (!w || !buffer || size <= 0)
        return 0;
    std::lock_guard lock(WindowLock());
    // One byte is kept for the terminator: a title of 7 bytes with size 5 copies 4 bytes and
    // returns 4. With size 1 the buffer gets only the terminator.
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
    auto w = LookupWindow(hwnd);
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
        // The cast to LONG keeps the sign, so a style with the top bit set comes back as a
        // negative number even where LONG_PTR is wider.
        return static_cast<LONG>(w->style);
    case GWL_EXSTYLE:
        return static_cast<LONG>(w->exStyle);
    case GWLP_USERDATA:
        return w->userData;
    }
    // An index that matches no case is taken as an offset into the extra data; ExtraSlot refuses
    // negative ones.
    LONG_PTR* slot = ExtraSlot(*w, index);
    return slot ? *slot : 0;
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value)
{
    auto w = LookupWindow(hwnd);
    if (!w)
        return 0;
    std::lock_guard lock(WindowLock());
    // The old value is read under the same lock as the write, so no other thread that takes the
    // lock can change it in between. This nested call locks again, which works because the mutex
    // is recursive.
    LONG_PTR old = GetWindowLongPtr(hwnd, index);
    switch (index) {
    case GWLP_WNDPROC:
        w->proc = reinterpret_cast<WNDPROC>(value);
        return old;
    case GWLP_HINSTANCE:
        w->instance = reinterpret_cast<HINSTANCE>(value);
        return old;
    case GWLP_HWNDPARENT:
        // Only the owner of a non-child window can be replaced here. For a child the parent stays
        // as it is, and the old value is still returned.
        if (!w->IsChild())
            w->owner = reinterpret_cast<HWND>(value);
        return old;
    case GWLP_ID:
        w->id = value;
        return old;
    case GWL_STYLE:
        // Visibility is tied to the surface and changes through SetVisible, so the caller's
        // WS_VISIBLE bit is ignored. A visible window given plain WS_POPUP ends up with WS_POPUP
        // and WS_VISIBLE.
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
    // Only the low 32 bits survive, so a pointer-sized value needs GetWindowLongPtr.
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
    if (!LookupWindow(hwnd) || !point)
        return FALSE;
    POINT o = ClientOrigin(hwnd);
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point)
{
    if (!LookupWindow(hwnd) || !point)
        return FALSE;
    // With the client origin at (100, 50), the client point (5, 5) becomes (105, 55).
    POINT o = ClientOrigin(hwnd);
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count)
{
    // Null and the desktop both stand for screen coordinates, with origin (0, 0). From a window at
    // (100, 50) to one at (30, 20), each point moves by (70, 30).
    POINT a = from && from != GetDesktopWindow() ? ClientOrigin(from) : POINT {};
    POINT b = to && to != GetDesktopWindow() ? ClientOrigin(to) : POINT {};
    LONG dx = a.x - b.x;
    LONG dy = a.y - b.y;
    for (UINT i = 0; i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // The shift is returned with dx in the low word and dy in the high word; a dx of -1 appears
    // there as 0xFFFF.
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}
