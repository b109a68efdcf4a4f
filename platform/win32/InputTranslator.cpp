// The display's SDL events become the window messages, key state and focus changes the programs
// expect: mouse messages go to the capture or the window under the pointer, keys and characters
// to the focus, and the close button asks the top-level window to close.
#include "backends/DisplayBackend.h"
#include "com/DesktopDrop.h"
#include "win32/Clipboard.h"
#include "win32/CodePage.h"
#include "win32/InputState.h"
#include "win32/ThreadQueue.h"
#include "win32/Paint.h"
#include "win32/WindowObject.h"

#include <cstring>
#include <string>
#include <vector>

using namespace vivlet;

namespace {

// Queues a message on the queue of the window itself, stamped with the time and pointer position
// of this moment. A window that no longer exists drops the message silently.
void PostInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto w = FindWindowObject(hwnd);
    if (!w)
        return;
    POINT pt = Display().MousePosition();
    w->queue->Post({ hwnd, message, wParam, lParam, static_cast<DWORD>(NowMs()), pt });
}

LPARAM PointParam(LONG x, LONG y)
{
    // Going through SHORT keeps the low 16 bits with their sign, so points left of or above the
    // client area survive: (-5, 10) packs as 0x000AFFFB.
    return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(x)), static_cast<WORD>(static_cast<SHORT>(y)));
}

// The target of a mouse event at a point of a surface, and the point in its client area.
HWND MouseTarget(uint32_t surface, int x, int y, POINT& client)
{
    HWND top = WindowFromSurface(surface);
    if (!top)
        return nullptr;
    // The capture goes before the hit test, so a drag keeps its target outside the window and
    // client may turn out negative.
    HWND target = GetCapture();
    if (!target)
        target = ChildFromClientPoint(top, { x, y });
    // A disabled window swallows the event; it is not offered to the parent.
    if (!target || !IsWindowEnabled(target))
        return nullptr;
    POINT origin {};
    HWND targetTop = TopLevelOf(target, &origin);
    // The origin is the target's offset within its top-level window: an event at (50, 40) over a
    // child at (10, 15) becomes (40, 25).
    client = { x - origin.x, y - origin.y };
    if (targetTop != top) {
        // Captured by a window of another surface: go through the screen.
        RECT a {}, b {};
        GetWindowRect(top, &a);
        GetWindowRect(targetTop, &b);
        // The event is relative to top, so the difference of the two window positions is added:
        // with top at x 300 and the capturing window's top at x 100, x grows by 200.
        client.x += a.left - b.left;
        client.y += a.top - b.top;
    }
    return target;
}

void SetCursorFor(HWND target, UINT mouseMessage)
{
    // Sent rather than posted, so the program has chosen its cursor before the mouse message is
    // queued.
    SendMessage(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(HTCLIENT, mouseMessage));
}

void OnMotion(const SDL_MouseMotionEvent& e)
{
    POINT client;
    HWND target = MouseTarget(e.windowID, e.x, e.y, client);
    if (!target)
        return;
    SetCursorFor(target, WM_MOUSEMOVE);
    PostInput(target, WM_MOUSEMOVE, MouseKeyFlags(), PointParam(client.x, client.y));
}

void OnButton(const SDL_MouseButtonEvent& e)
{
    static const struct {
        Uint8 button;
        int vk;
        UINT down;
    } buttons[] = { { SDL_BUTTON_LEFT, VK_LBUTTON, WM_LBUTTONDOWN }, { SDL_BUTTON_RIGHT, VK_RBUTTON, WM_RBUTTONDOWN },
        { SDL_BUTTON_MIDDLE, VK_MBUTTON, WM_MBUTTONDOWN } };
    // Buttons outside the table match nothing and are ignored.
    for (const auto& b : buttons) {
        if (b.button != e.button)
            continue;
        bool down = e.state == SDL_PRESSED;
        // Recorded before the target is looked up, so a release over no window still clears the
        // button. MouseKeyFlags below then also includes the button just pressed.
        SetKeyDown(b.vk, down);
        POINT client;
        HWND target = MouseTarget(e.windowID, e.x, e.y, client);
        if (!target)
            return;
        // For each button the down, up and double-click messages have consecutive numbers, hence +
        // 1 here and + 2 below.
        UINT message = down ? b.down : b.down + 1;
        auto w = FindWindowObject(target);
        // Only even clicks are doubles: four quick clicks give down, double, down, double. A class
        // without CS_DBLCLKS gets plain downs.
        if (down && e.clicks >= 2 && e.clicks % 2 == 0 && w && (w->cls->style & CS_DBLCLKS))
            message = b.down + 2;
        // Activation happens before the click is queued, so the program handles the click in a
        // window that is already active.
        if (down && GetActiveWindow() != TopLevelOf(target))
            SetActiveWindow(target);
        SetCursorFor(target, message);
        PostInput(target, message, MouseKeyFlags(), PointParam(client.x, client.y));
        return;
    }
}

// Without a focus, keys go to the active window. A disabled target gets nothing, and the input is
// dropped.
HWND KeyTarget()
{
    HWND target = GetFocus();
    if (!target)
        target = GetActiveWindow();
    return target && IsWindowEnabled(target) ? target : nullptr;
}

void OnWheel(const SDL_MouseWheelEvent& e)
{
    HWND target = KeyTarget();
    if (!target || e.y == 0)
        return;
    // One notch is WHEEL_DELTA, 120, and a flipped direction reverses the sign: y of -2 gives
    // -240, or 240 when flipped.
    int delta = e.y * WHEEL_DELTA * (e.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1);
    POINT screen = Display().MousePosition();
    // The wheel follows the keyboard target, not the pointer, and its point stays in screen
    // coordinates, unlike other mouse messages.
    PostInput(target, WM_MOUSEWHEEL, MAKEWPARAM(MouseKeyFlags(), static_cast<WORD>(static_cast<SHORT>(delta))),
        PointParam(screen.x, screen.y));
}

void OnKey(const SDL_KeyboardEvent& e)
{
    int specific = VirtualKeyFromSdl(e.keysym.sym);
    if (!specific)
        return;
    bool down = e.state == SDL_PRESSED;
    // Must be read before SetKeyDown overwrites it.
    bool wasDown = IsKeyDownAsync(specific);
    SetKeyDown(specific, down);
    // The message carries the generic modifier; the scan code and extended bit, taken from the
    // sided key, let ApplyToKeyState recover the side.
    int vk = specific;
    if (vk == VK_LSHIFT || vk == VK_RSHIFT)
        vk = VK_SHIFT;
    else if (vk == VK_LCONTROL || vk == VK_RCONTROL)
        vk = VK_CONTROL;
    else if (vk == VK_LMENU || vk == VK_RMENU)
        vk = VK_MENU;
    HWND target = KeyTarget();
    if (!target)
        return;
    UINT scan = ScanCodeOfVirtualKey(specific);
    bool alt = IsKeyDownAsync(VK_MENU);
    // Repeat count 1, scan code in bits 16 to 23, extended in bit 24, Alt in bit 29. A scan code
    // of 0x11D without Alt gives 0x011D0001.
    LPARAM lp = 1 | ((scan & 0xFF) << 16) | ((scan & 0x100) ? (1L << 24) : 0) | (alt ? (1L << 29) : 0);
    // Bit 30 says that the key was down before, which a release implies.
    if (down ? (e.repeat || wasDown) : true)
        lp |= 1L << 30;
    if (!down)
        lp |= 1L << 31;
    // Control with Alt counts as ordinary input, since AltGr arrives that way. Alt needs its own
    // test because on its release the state already shows it up.
    bool system = (alt && !IsKeyDownAsync(VK_CONTROL)) || vk == VK_F10 || (vk == VK_MENU);
    UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    PostInput(target, message, static_cast<WPARAM>(vk), lp);
}

void OnText(const SDL_TextInputEvent& e)
{
    HWND target = KeyTarget();
    if (!target)
        return;
    // The length is bounded by the array in case the text has no terminator.
    std::string text = Utf8ToAnsi(std::string_view(e.text, strnlen(e.text, sizeof e.text)));
    UINT message = IsKeyDownAsync(VK_MENU) && !IsKeyDownAsync(VK_CONTROL) ? WM_SYSCHAR : WM_CHAR;
    // One message goes out per byte, so a character of several bytes arrives as several messages.
    // The unsigned type keeps 0xE9 from being sign-extended in WPARAM.
    for (unsigned char c : text)
        PostInput(target, message, c, 1);
}

void OnWindow(const SDL_WindowEvent& e)
{
    HWND top = WindowFromSurface(e.windowID);
    if (!top)
        return;
    switch (e.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        if (GetActiveWindow() != top)
            SetActiveWindow(top);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // If another window of the program has already become active, a late loss event must not
        // deactivate it.
        if (GetActiveWindow() == top)
            SetActiveWindow(nullptr);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        // Posted as a command, so the window procedure decides whether to close.
        PostInput(top, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case SDL_WINDOWEVENT_EXPOSED: {
        auto w = FindWindowObject(top);
        if (w)
            MarkFrameDirty(top, { 0, 0, w->frameWidth, w->frameHeight });
        break;
    }
    case SDL_WINDOWEVENT_MOVED: {
        RECT r;
        GetWindowRect(top, &r);
        if (auto w = FindWindowObject(top)) {
            // The lock covers only the rectangle and ends before WM_MOVE is sent, so the handler
            // does not run under it.
            std::lock_guard lock(WindowLock());
            w->rect = { e.data1, e.data2, e.data1 + (r.right - r.left), e.data2 + (r.bottom - r.top) };
        }
        SendMessage(top, WM_MOVE, 0, PointParam(e.data1, e.data2));
        break;
    }
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        auto w = FindWindowObject(top);
        // A size the window already has needs no WM_SIZE, so an event that merely echoes it ends
        // here.
        if (!w || (w->Width() == e.data1 && w->Height() == e.data2))
            break;
        {
            // The rectangle and frame change together under the lock, which is released before the
            // handler of WM_SIZE runs.
            std::lock_guard lock(WindowLock());
            w->rect.right = w->rect.left + e.data1;
            w->rect.bottom = w->rect.top + e.data2;
            ResizeFrame(*w);
        }
        SendMessage(top, WM_SIZE, w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED, PointParam(e.data1, e.data2));
        InvalidateRect(top, nullptr, TRUE);
        break;
    }
    }
}

// The names of a drop between its begin and complete events.
struct DropBatch {
    bool open = false;
    uint32_t surface = 0;
    DropNames names;
};
// Outlives a single call of PumpDisplay, since the events of one drop may be polled in different
// calls.
DropBatch g_batch;

// The window under the point of the drop event just taken, and that point on the screen.
HWND DropTarget(uint32_t surface, POINT& screen)
{
    HWND top = WindowFromSurface(surface);
    if (!top)
        return nullptr;
    const POINT at = Display().DropPoint();
    RECT r {};
    GetWindowRect(top, &r);
    // The drop point is relative to the window, so its position is added to reach the screen.
    screen = { r.left + at.x, r.top + at.y };
    return ChildFromClientPoint(top, at);
}

// Every name of the drop arrives, within the bounds of one drop; the user hears of any left out.
void DeliverFiles(uint32_t surface, const DropNames& names)
{
    POINT screen {};
    HWND target = DropTarget(surface, screen);
    if (!target)
        return;
    POINT client = screen;
    ScreenToClient(target, &client);
    DropLeftOut leftOut;
    DeliverDesktopDrop(target, screen, CF_HDROP, MakeDropFiles(names, client, &leftOut));
    // Must follow the delivery above, which fills leftOut. The total counts both the names kept
    // and those beyond the bounds.
    TellDropLeftOut(leftOut, names.names.size() + names.beyond);
}

void OnDrop(const SDL_DropEvent& e)
{
    // Begin and complete events may carry no string.
    std::string text = e.file ? e.file : "";
    switch (e.type) {
    case SDL_DROPBEGIN:
        // A new begin discards whatever an unfinished drop had gathered.
        g_batch = DropBatch { true, e.windowID, {} };
        break;
    case SDL_DROPFILE:
        // While a batch is open, a name for another surface is dropped; a file with no batch open
        // is delivered as a drop of its own.
        if (g_batch.open && g_batch.surface == e.windowID) {
            g_batch.names.Add(std::move(text));
        } else if (!g_batch.open) {
            DropNames one;
            one.Add(std::move(text));
            DeliverFiles(e.windowID, one);
        }
        break;
    case SDL_DROPTEXT: {
        POINT screen {};
        if (text.size() > kMaxDropText)
            TellDropTextRefused(text.size());
        else if (HWND target = DropTarget(e.windowID, screen))
            DeliverDesktopDrop(target, screen, CF_TEXT, MakeDropText(text));
        break;
    }
    case SDL_DROPCOMPLETE:
        // A drop of text alone gathers no names and delivers nothing here. Names beyond the bounds
        // count too, so the user still hears of them.
        if (g_batch.open && (!g_batch.names.names.empty() || g_batch.names.beyond))
            DeliverFiles(g_batch.surface, g_batch.names);
        g_batch = DropBatch {};
        break;
    }
}

} // namespace

namespace vivlet {

void PumpDisplay()
{
    SDL_Event e;
    while (Display().PollEvent(e)) {
        switch (e.type) {
        case SDL_MOUSEMOTION:
            OnMotion(e.motion);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            OnButton(e.button);
            break;
        case SDL_MOUSEWHEEL:
            OnWheel(e.wheel);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            OnKey(e.key);
            break;
        case SDL_TEXTINPUT:
            OnText(e.text);
            break;
        case SDL_WINDOWEVENT:
            OnWindow(e.window);
            break;
        case SDL_DROPBEGIN:
        case SDL_DROPFILE:
        case SDL_DROPTEXT:
        case SDL_DROPCOMPLETE:
            OnDrop(e.drop);
            break;
        }
    }
    // Frames are presented once, after all waiting events are handled, instead of once for each
    // event.
    PresentPendingFrames();
}

} // namespace vivlet
