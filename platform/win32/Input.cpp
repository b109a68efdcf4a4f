// Focus, activation, capture, key state, the pointer and its cursor, and system metrics.
#include "win32/Input.h"
#include "win32/LogSink.h"

#include "backends/DisplayBackend.h"
#include "win32/InputState.h"
#include "win32/LastError.h"
#include "win32/WindowObject.h"

#include <atomic>
#include <cstring>

using namespace vivlet;

namespace {

// Each of these slots is read and swapped on its own, without a lock. The functions below store
// the new window before sending any message about the change, so a handler that asks already gets
// the new answer.
std::atomic<HWND> focus { nullptr };
std::atomic<HWND> active { nullptr };
std::atomic<HWND> capture { nullptr };
std::atomic<HCURSOR> cursor { nullptr };
std::atomic<int> cursorCount { 0 };
// In both tables bit 0x80 means held and bit 0x01 is the toggle that lock keys use.
std::atomic<BYTE> keys[256];      // as retrieved
std::atomic<BYTE> asyncKeys[256]; // as arrived

// Stores one key, and for a left or right modifier also the generic key that stands for both
// sides.
void Record(std::atomic<BYTE>* table, int vk, bool down)
{
    auto set = [table](int k, bool d) {
        BYTE old = table[k & 0xFF].load();
        // The toggle flips only when the key goes from up to down, so auto-repeat leaves it alone.
        // From 0x00, a press gives 0x81, a repeat keeps 0x81, the release gives 0x01 and the next
        // press gives 0x80.
        BYTE toggled = (d && !(old & 0x80)) ? (old ^ 0x01) & 0x01 : old & 0x01;
        table[k & 0xFF] = static_cast<BYTE>((d ? 0x80 : 0) | toggled);
    };
    set(vk, down);
    int pair = 0;
    switch (vk) {
    case VK_LSHIFT: case VK_RSHIFT: pair = VK_SHIFT; break;
    case VK_LCONTROL: case VK_RCONTROL: pair = VK_CONTROL; break;
    case VK_LMENU: case VK_RMENU: pair = VK_MENU; break;
    }
    // The two sides differ only in the lowest bit (0xA0 and 0xA1), so vk ^ 1 is the other side.
    // Releasing left Shift while right Shift is held therefore keeps VK_SHIFT down.
    if (pair)
        set(pair, down || (table[(vk ^ 1) & 0xFF].load() & 0x80));
}

struct StandardCursor {
    uintptr_t id;
    PointerShape shape;
};
// The addresses of these entries serve as handles, so the table must keep static storage.
const StandardCursor cursors[] = { { 32512, PointerShape::Arrow }, { 32513, PointerShape::IBeam },
    { 32514, PointerShape::Wait }, { 32515, PointerShape::Cross }, { 32516, PointerShape::UpArrow },
    { 32641, PointerShape::Hidden }, { 32646, PointerShape::SizeAll }, { 32648, PointerShape::No },
    { 32649, PointerShape::Hand }, { 32650, PointerShape::AppStarting } };

// A standard cursor's handle is its table entry.
HCURSOR CursorHandle(const StandardCursor& c)
{
    return reinterpret_cast<HCURSOR>(const_cast<StandardCursor*>(&c));
}

// Compares addresses and never reads through h, so an unknown handle yields null.
const StandardCursor* CursorEntry(HCURSOR h)
{
    for (const auto& c : cursors)
        if (CursorHandle(c) == h)
            return &c;
    return nullptr;
}

// The pointer shows the current cursor only while the show count is not negative.
void ShowPointer(HCURSOR c, int count)
{
    // A non-null handle from outside the table shows as the arrow, while a null cursor hides the
    // pointer whatever the count.
    const StandardCursor* entry = CursorEntry(c);
    Display().SetCursor(!c || count < 0 ? PointerShape::Hidden : entry ? entry->shape : PointerShape::Arrow);
}

void ForgetIfGone(std::atomic<HWND>& slot)
{
    HWND h = slot.load();
    // The exchange succeeds only while the slot still holds the dead window, so a window stored
    // since the load is kept.
    if (h && !IsWindow(h))
        slot.compare_exchange_strong(h, nullptr);
}

} // namespace

namespace vivlet {

void SetKeyDown(int vk, bool down)
{
    Record(asyncKeys, vk, down);
}

bool IsKeyDownAsync(int vk)
{
    // Masking with 0x80 leaves the toggle out: a lock key that is on but not pressed counts as up.
    return asyncKeys[vk & 0xFF].load() & 0x80;
}

bool IsKeyDown(int vk)
{
    return keys[vk & 0xFF].load() & 0x80;
}

// Key messages carry the generic modifier, so the side is worked out again from lParam before
// Record updates both the side and the generic key.
void ApplyToKeyState(const MSG& msg)
{
    bool extended = msg.lParam & (1L << 24);
    int vk = static_cast<int>(msg.wParam & 0xFF);
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        bool down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
        // The extended bit does not tell the two Shift keys apart, so their scan code in bits 16
        // to 23 does: 0x36 is the right one.
        if (vk == VK_SHIFT)
            vk = ((msg.lParam >> 16) & 0xFF) == 0x36 ? VK_RSHIFT : VK_LSHIFT;
        else if (vk == VK_CONTROL)
            vk = extended ? VK_RCONTROL : VK_LCONTROL;
        else if (vk == VK_MENU)
            vk = extended ? VK_RMENU : VK_LMENU;
        Record(keys, vk, down);
        return;
    }
    // A double-click message takes the place of the second button-down message, so it must count
    // as a press too.
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: Record(keys, VK_LBUTTON, true); return;
    case WM_LBUTTONUP: Record(keys, VK_LBUTTON, false); return;
    case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: Record(keys, VK_RBUTTON, true); return;
    case WM_RBUTTONUP: Record(keys, VK_RBUTTON, false); return;
    case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: Record(keys, VK_MBUTTON, true); return;
    case WM_MBUTTONUP: Record(keys, VK_MBUTTON, false); return;
    }
}

void ReleaseAllKeys()
{
    for (int k = 0; k < 256; ++k) {
        keys[k] = 0;
        asyncKeys[k] = 0;
    }
}

void ForgetDeadInputWindows()
{
    ForgetIfGone(focus);
    ForgetIfGone(active);
    ForgetIfGone(capture);
}

WPARAM MouseKeyFlags()
{
    WPARAM f = 0;
    const struct {
        int vk;
        WPARAM flag;
    } flags[] = { { VK_LBUTTON, MK_LBUTTON }, { VK_RBUTTON, MK_RBUTTON }, { VK_MBUTTON, MK_MBUTTON },
        { VK_SHIFT, MK_SHIFT }, { VK_CONTROL, MK_CONTROL } };
    // The generic Shift and Control entries suffice here because Record keeps them down while
    // either side is held.
    for (const auto& k : flags)
        if (IsKeyDownAsync(k.vk))
            f |= k.flag;
    return f;
}

} // namespace vivlet

// Returns the window that had the focus before. Null can mean that there was none or that hwnd is
// invalid; only the latter sets the last error here.
HWND SetFocus(HWND hwnd)
{
    if (hwnd && !IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    HWND old = focus.load();
    if (old == hwnd)
        return old;
    if (hwnd) {
        // Activation comes first, because it takes the focus from the window being deactivated and
        // its handlers may move the focus themselves.
        HWND top = TopLevelOf(hwnd);
        if (top && active.load() != top)
            SetActiveWindow(top);
        // A WM_ACTIVATE handler may already have focused hwnd through a nested call, which sent
        // the messages; going on would send them twice.
        if (focus.load() == hwnd)
            return old;
    }
    focus = hwnd;
    if (old && IsWindow(old))
        SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    // The WM_KILLFOCUS handler may have moved the focus elsewhere, and then hwnd must not be told
    // that it has it.
    if (hwnd && focus.load() == hwnd)
        SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus()
{
    return focus.load();
}

// A child window stands for its top-level window, and null deactivates without a successor. This
// function takes the focus from the old window but does not itself give it to the new one.
HWND SetActiveWindow(HWND hwnd)
{
    if (hwnd) {
        hwnd = TopLevelOf(hwnd);
        if (!hwnd)
            return nullptr;
    }
    HWND old = active.exchange(hwnd);
    if (old == hwnd)
        return old;
    if (old && IsWindow(old)) {
        SendMessage(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hwnd));
        // Only a focus inside the deactivated window is dropped. The slot is cleared before
        // WM_KILLFOCUS, so the handler sees no focus.
        HWND f = focus.load();
        if (f && TopLevelOf(f) == old) {
            focus = nullptr;
            SendMessage(f, WM_KILLFOCUS, 0, 0);
        }
    }
    if (hwnd)
        SendMessage(hwnd, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
    return old;
}

HWND GetActiveWindow()
{
    return active.load();
}

HWND GetForegroundWindow()
{
    // One slot serves both questions, so the foreground window is simply the active one.
    return active.load();
}

BOOL SetForegroundWindow(HWND hwnd)
{
    if (!IsWindow(hwnd))
        return FALSE;
    SetActiveWindow(hwnd);
    return TRUE;
}

HWND SetCapture(HWND hwnd)
{
    HWND old = capture.exchange(hwnd);
    // Capturing again for the same window sends nothing, since that window has lost nothing.
    if (old && old != hwnd)
        SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

HWND GetCapture()
{
    return capture.load();
}

// Succeeds even when no window held the capture.
BOOL ReleaseCapture()
{
    HWND old = capture.exchange(nullptr);
    if (old)
        SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

SHORT GetKeyState(int virtualKey)
{
    BYTE k = keys[virtualKey & 0xFF].load();
    // A held key must give a negative SHORT with the toggle in bit 0: 0x81 becomes 0xFF81, which
    // is -127, while a lock key that is on but released gives 1.
    return static_cast<SHORT>(((k & 0x80) ? 0xFF80 : 0) | (k & 0x01));
}

SHORT GetAsyncKeyState(int virtualKey)
{
    // Only the held bit is reported; the low bit stays 0.
    return static_cast<SHORT>(IsKeyDownAsync(virtualKey) ? 0x8000 : 0);
}

BOOL GetKeyboardState(BYTE* state)
{
    if (!state)
        return FALSE;
    // Copies the state as of the last retrieved message, toggles included; the caller's buffer
    // must hold 256 bytes.
    for (int i = 0; i < 256; ++i)
        state[i] = keys[i].load();
    return TRUE;
}

BOOL GetCursorPos(LPPOINT point)
{
    if (!point)
        return FALSE;
    *point = Display().MousePosition();
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    Display().SetMousePosition({ x, y });
    return TRUE;
}

UINT GetDoubleClickTime()
{
    return 500;
}

BOOL MessageBeep(UINT type)
{
    // The system never sounds a beep: nothing here may play sound unasked. The layer's log tells
    // of it, so that what asks for one can be followed.
    LayerLog(LayerLogLevel::Debug, "MessageBeep %u", type);
    return TRUE;
}

BOOL Beep(DWORD frequency, DWORD duration)
{
    LayerLog(LayerLogLevel::Debug, "Beep of %lu Hz for %lu ms", static_cast<unsigned long>(frequency),
        static_cast<unsigned long>(duration));
    return TRUE;
}

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name)
{
    // The name is taken as a number and never read as a string, so a real string pointer simply
    // finds no entry.
    uintptr_t id = reinterpret_cast<uintptr_t>(name);
    if (!instance) {
        for (const auto& c : cursors)
            if (c.id == id)
                return CursorHandle(c);
    }
    SetLastError(1813L); // ERROR_RESOURCE_TYPE_NOT_FOUND
    return nullptr;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    return LoadCursor(instance, name);
}

HCURSOR SetCursor(HCURSOR c)
{
    HCURSOR old = cursor.exchange(c);
    ShowPointer(c, cursorCount.load());
    return old;
}

HCURSOR GetCursor()
{
    return cursor.load();
}

// The count starts at 0 and the pointer shows from 0 upwards. Two hides bring it to -2, and then
// two shows are needed before it appears again.
int ShowCursor(BOOL show)
{
    int count = show ? ++cursorCount : --cursorCount;
    ShowPointer(cursor.load(), count);
    return count;
}

BOOL DestroyCursor(HCURSOR)
{
    // Handles point into the static table, so there is nothing to free.
    return TRUE;
}

int GetSystemMetrics(int index)
{
    SIZE screen = Display().ScreenSize();
    constexpr int caption = 23;
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CXFULLSCREEN:
        return screen.cx;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN:
        return screen.cy;
    // The height left under a caption: a screen 1080 high gives 1057.
    case SM_CYFULLSCREEN:
        return screen.cy - caption;
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN:
    case SM_SWAPBUTTON:
        return 0;
    case SM_CYCAPTION:
        return caption;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
        return 17;
    case SM_CXBORDER:
    case SM_CYBORDER:
    case SM_MOUSEPRESENT:
    case SM_CMONITORS:
        return 1;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG:
        return 4;
    case SM_CMOUSEBUTTONS:
        return 3;
    }
    // An unknown index gives 0 without setting the last error, so it looks the same as a metric
    // that is 0.
    return 0;
}
