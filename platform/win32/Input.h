// Keyboard and mouse input: focus, activation, capture, key state, cursor, accelerators and the
// system's metrics.
#pragma once

#include "win32/Messages.h"

#define VK_LBUTTON 0x01
// Mouse buttons share the numbering of the keys, so one 256-entry table holds the state of both.
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
// Shift, Control and Menu here mean either side. Key messages carry these codes, while the sided
// codes from 0xA0 on are used for state.
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_HELP 0x2F
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
#define VK_NUMPAD0 0x60
// The digits between follow without gaps, so digit n is VK_NUMPAD0 + n: 5 is 0x65.
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
// Each left code is even and its right partner is one higher. The key state code finds the partner
// by flipping the lowest bit, so these six values must stay paired.
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE
#define VK_OEM_102 0xE2

#define MAPVK_VK_TO_VSC 0
#define MAPVK_VSC_TO_VK 1
#define MAPVK_VK_TO_CHAR 2

// Also activates the top-level window of hwnd when it is not active yet. Messages are sent during
// the call, so handlers run before it returns.
HWND SetFocus(HWND hwnd);
HWND GetFocus();
// Accepts a child window and activates its top-level window; the result is the window that was
// active before.
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND hwnd);
// While a window holds the capture, mouse messages go to it even when the pointer is over another
// window.
HWND SetCapture(HWND hwnd);
HWND GetCapture();
BOOL ReleaseCapture();

// The result is negative while the key is held, and its lowest bit is the toggle.
SHORT GetKeyState(int virtualKey);
SHORT GetAsyncKeyState(int virtualKey);
BOOL GetKeyboardState(BYTE* state);
UINT MapVirtualKey(UINT code, UINT mapType);
UINT MapVirtualKeyA(UINT code, UINT mapType);

BOOL GetCursorPos(LPPOINT point);
BOOL SetCursorPos(int x, int y);
// A fixed time in milliseconds. Double-click messages follow the display's own click count, not
// this value.
UINT GetDoubleClickTime();
BOOL MessageBeep(UINT type);
// The tone is told to the layer's log at debug level, never played.
BOOL Beep(DWORD frequency, DWORD duration);

// Cursors: the standard shapes only; a program's own cursor resources do not exist here.
#define IDC_ARROW (reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(32512)))
// These ids are small numbers in the guise of pointers and must not be read as strings. Each needs
// an entry in the table LoadCursor searches, or loading it fails.
#define IDC_IBEAM (reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(32513)))
#define IDC_WAIT (reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(32514)))
#define IDC_CROSS (reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(32515)))
#define IDC_UPARROW (reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(32516)))
// The empty cursor: nothing shows where the program draws a cursor of its own.
#define IDC_ICON (reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(32641)))
#define IDC_SIZEALL (reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(32646)))
#define IDC_NO (reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(32648)))
#define IDC_HAND (reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(32649)))
#define IDC_APPSTARTING (reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(32650)))
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// Returns the new count, not the previous one.
int ShowCursor(BOOL show);
BOOL DestroyCursor(HCURSOR cursor);

// Accelerators
#define FVIRTKEY 0x01
// The flags are single bits that combine in fVirt: a virtual key with Shift and Control is 0x01 |
// 0x04 | 0x08, which is 0x0D.
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10
struct ACCEL {
    BYTE fVirt;
    // A virtual-key code when FVIRTKEY is set, otherwise a character code.
    WORD key;
    WORD cmd;
};
HACCEL CreateAcceleratorTable(const ACCEL* entries, int count);
HACCEL CreateAcceleratorTableA(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
int TranslateAccelerator(HWND hwnd, HACCEL table, LPMSG msg);
int TranslateAcceleratorA(HWND hwnd, HACCEL table, LPMSG msg);

// System metrics
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_MOUSEPRESENT 19
#define SM_SWAPBUTTON 23
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXDRAG 68
#define SM_CYDRAG 69
#define SM_CMOUSEBUTTONS 43
// The origin of the virtual screen is answered as 0, 0 and its size as that of the one screen.
#define SM_XVIRTUALSCREEN 76
#define SM_YVIRTUALSCREEN 77
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80
int GetSystemMetrics(int index);
