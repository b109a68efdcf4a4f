// Accelerator tables: key combinations that become WM_COMMAND.
#include "win32/Input.h"

#include "win32/InputState.h"
#include "win32/LastError.h"

#include <vector>

using namespace vivlet;

namespace {

// An HACCEL is the address of one of these on the heap, valid until DestroyAcceleratorTable
// deletes it.
struct AcceleratorTable {
    std::vector<ACCEL> entries;
};

} // namespace

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count)
{
    if (!entries || count <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Copies the entries, so the caller's array need not outlive the call.
    auto* table = new AcceleratorTable { std::vector<ACCEL>(entries, entries + count) };
    return reinterpret_cast<HACCEL>(table);
}

HACCEL CreateAcceleratorTableA(const ACCEL* entries, int count)
{
    return CreateAcceleratorTable(entries, count);
}

BOOL DestroyAcceleratorTable(HACCEL table)
{
    delete reinterpret_cast<AcceleratorTable*>(table);
    return table != nullptr;
}

int TranslateAccelerator(HWND hwnd, HACCEL table, LPMSG msg)
{
    if (!hwnd || !table || !msg)
        return 0;
    bool key = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
    bool chr = msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
    if (!key && !chr)
        return 0;
    BYTE held = (IsKeyDown(VK_SHIFT) ? FSHIFT : 0) | (IsKeyDown(VK_CONTROL) ? FCONTROL : 0)
        | (IsKeyDown(VK_MENU) ? FALT : 0);
    for (const ACCEL& a : reinterpret_cast<AcceleratorTable*>(table)->entries) {
        bool virt = a.fVirt & FVIRTKEY;
        // Key codes and characters share numbers, such as 0x70 for both F1 and 'p', so each kind
        // of entry matches only its own kind of message.
        if (virt != key || a.key != msg->wParam)
            continue;
        // The modifiers must match exactly: a Ctrl+S entry does not fire while Shift is held too.
        if (virt && (a.fVirt & (FSHIFT | FCONTROL | FALT)) != held)
            continue;
        // Shift and Ctrl already shaped the character, so only Alt is compared.
        if (!virt && (a.fVirt & FALT) != (held & FALT))
            continue;
        SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        // The first match ends the search.
        return 1;
    }
    return 0;
}

int TranslateAcceleratorA(HWND hwnd, HACCEL table, LPMSG msg)
{
    return TranslateAccelerator(hwnd, table, msg);
}
