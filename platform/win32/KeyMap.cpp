// Key codes: SDL key codes to virtual keys, virtual keys to scan codes and characters.
#include "win32/InputState.h"

#include <SDL2/SDL_keycode.h>

namespace vivlet {

namespace {

// One row of a table that is searched by SDL key in one direction and by virtual key in the other,
// so a value may repeat in either column and the first row holding it wins.
struct KeyEntry {
    int32_t sdl;
    int vk;
    // The extended mark is kept here and dropped by MapVirtualKey. 0 means the key has no scan
    // code.
    UINT scan; // set 1; 0x100 marks an extended key
};

// Row order matters where a virtual key repeats: VK_RETURN stands for both the main and the keypad
// Enter. The main key's row comes first, so a search by virtual key gives 0x1C and not 0x11C.
const KeyEntry keyTable[] = {
    { SDLK_BACKSPACE, VK_BACK, 0x0E }, { SDLK_TAB, VK_TAB, 0x0F }, { SDLK_RETURN, VK_RETURN, 0x1C },
    { SDLK_ESCAPE, VK_ESCAPE, 0x01 }, { SDLK_SPACE, VK_SPACE, 0x39 }, { SDLK_PAUSE, VK_PAUSE, 0x45 },
    { SDLK_CAPSLOCK, VK_CAPITAL, 0x3A }, { SDLK_PAGEUP, VK_PRIOR, 0x149 }, { SDLK_PAGEDOWN, VK_NEXT, 0x151 },
    { SDLK_END, VK_END, 0x14F }, { SDLK_HOME, VK_HOME, 0x147 }, { SDLK_LEFT, VK_LEFT, 0x14B },
    { SDLK_UP, VK_UP, 0x148 }, { SDLK_RIGHT, VK_RIGHT, 0x14D }, { SDLK_DOWN, VK_DOWN, 0x150 },
    { SDLK_PRINTSCREEN, VK_SNAPSHOT, 0x137 }, { SDLK_INSERT, VK_INSERT, 0x152 }, { SDLK_DELETE, VK_DELETE, 0x153 },
    { SDLK_HELP, VK_HELP, 0 }, { SDLK_LGUI, VK_LWIN, 0x15B }, { SDLK_RGUI, VK_RWIN, 0x15C },
    { SDLK_APPLICATION, VK_APPS, 0x15D }, { SDLK_KP_MULTIPLY, VK_MULTIPLY, 0x37 }, { SDLK_KP_PLUS, VK_ADD, 0x4E },
    { SDLK_KP_MINUS, VK_SUBTRACT, 0x4A }, { SDLK_KP_PERIOD, VK_DECIMAL, 0x53 }, { SDLK_KP_DIVIDE, VK_DIVIDE, 0x135 },
    { SDLK_KP_ENTER, VK_RETURN, 0x11C }, { SDLK_NUMLOCKCLEAR, VK_NUMLOCK, 0x145 }, { SDLK_SCROLLLOCK, VK_SCROLL, 0x46 },
    { SDLK_LSHIFT, VK_LSHIFT, 0x2A }, { SDLK_RSHIFT, VK_RSHIFT, 0x36 }, { SDLK_LCTRL, VK_LCONTROL, 0x1D },
    { SDLK_RCTRL, VK_RCONTROL, 0x11D }, { SDLK_LALT, VK_LMENU, 0x38 }, { SDLK_RALT, VK_RMENU, 0x138 },
    { SDLK_SEMICOLON, VK_OEM_1, 0x27 }, { SDLK_EQUALS, VK_OEM_PLUS, 0x0D }, { SDLK_COMMA, VK_OEM_COMMA, 0x33 },
    { SDLK_MINUS, VK_OEM_MINUS, 0x0C }, { SDLK_PERIOD, VK_OEM_PERIOD, 0x34 }, { SDLK_SLASH, VK_OEM_2, 0x35 },
    { SDLK_BACKQUOTE, VK_OEM_3, 0x29 }, { SDLK_LEFTBRACKET, VK_OEM_4, 0x1A }, { SDLK_BACKSLASH, VK_OEM_5, 0x2B },
    { SDLK_RIGHTBRACKET, VK_OEM_6, 0x1B }, { SDLK_QUOTE, VK_OEM_7, 0x28 }, { SDLK_LESS, VK_OEM_102, 0x56 },
    { SDLK_KP_0, VK_NUMPAD0, 0x52 }, { SDLK_KP_1, VK_NUMPAD0 + 1, 0x4F }, { SDLK_KP_2, VK_NUMPAD0 + 2, 0x50 },
    { SDLK_KP_3, VK_NUMPAD0 + 3, 0x51 }, { SDLK_KP_4, VK_NUMPAD0 + 4, 0x4B }, { SDLK_KP_5, VK_NUMPAD0 + 5, 0x4C },
    { SDLK_KP_6, VK_NUMPAD0 + 6, 0x4D }, { SDLK_KP_7, VK_NUMPAD0 + 7, 0x47 }, { SDLK_KP_8, VK_NUMPAD0 + 8, 0x48 },
    { SDLK_KP_9, VK_NUMPAD0 + 9, 0x49 },
};

// Scan codes of the letters A..Z and the digits 0..9 on the standard layout.
const BYTE letterScan[26] = { 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31,
    0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C };
// Indexed by the digit's value, so 0 leads although its scan code is the highest: '0' gives 0x0B,
// '1' gives 0x02.
const BYTE digitScan[10] = { 0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A };
// F1 to F10 run from 0x3B to 0x44, but F11 and F12 continue at 0x57, so an offset from F1 would
// not do.
const BYTE functionScan[12] = { 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x57, 0x58 };

// Characters of the punctuation keys on the standard layout.
struct OemChar {
    int vk;
    char c;
};
// Unshifted characters only. VK_OEM_5 and VK_OEM_102 both give a backslash.
const OemChar oemChars[] = { { VK_OEM_1, ';' }, { VK_OEM_PLUS, '=' }, { VK_OEM_COMMA, ',' }, { VK_OEM_MINUS, '-' },
    { VK_OEM_PERIOD, '.' }, { VK_OEM_2, '/' }, { VK_OEM_3, '`' }, { VK_OEM_4, '[' }, { VK_OEM_5, '\\' },
    { VK_OEM_6, ']' }, { VK_OEM_7, '\'' }, { VK_OEM_102, '\\' } };

} // namespace

// Letters, digits and F1 to F12 are contiguous in both numberings and are mapped by offset; other
// keys need a table row. A key found in neither gives 0.
int VirtualKeyFromSdl(int32_t sdlKey)
{
    // SDL names letters by their lower-case character, Windows by the upper-case one: 'c' is 2
    // past SDLK_a and becomes 'C'.
    if (sdlKey >= SDLK_a && sdlKey <= SDLK_z)
        return 'A' + (sdlKey - SDLK_a);
    if (sdlKey >= SDLK_0 && sdlKey <= SDLK_9)
        return '0' + (sdlKey - SDLK_0);
    if (sdlKey >= SDLK_F1 && sdlKey <= SDLK_F12)
        return VK_F1 + (sdlKey - SDLK_F1);
    // Letters of other layouts (ä, ß, ...) arrive as their character; they sit on OEM keys.
    for (const auto& e : keyTable)
        if (e.sdl == sdlKey)
            return e.vk;
    return 0;
}

// Returns the full code, including the 0x100 mark, or 0 for a key it doesn't know.
UINT ScanCodeOfVirtualKey(int vk)
{
    if (vk >= 'A' && vk <= 'Z')
        return letterScan[vk - 'A'];
    if (vk >= '0' && vk <= '9')
        return digitScan[vk - '0'];
    if (vk >= VK_F1 && vk <= VK_F12)
        return functionScan[vk - VK_F1];
    // The side-neutral modifiers have no table row, so they take the code of the left key.
    if (vk == VK_SHIFT)
        return 0x2A;
    if (vk == VK_CONTROL)
        return 0x1D;
    if (vk == VK_MENU)
        return 0x38;
    for (const auto& e : keyTable)
        if (e.vk == vk)
            return e.scan;
    return 0;
}

} // namespace vivlet

using namespace vivlet;

// Letters are returned in upper case whatever the shift state. A map type other than the three
// handled here gives 0.
UINT MapVirtualKey(UINT code, UINT mapType)
{
    switch (mapType) {
    case MAPVK_VK_TO_VSC:
        // The mask removes the extended mark, so VK_LEFT (0x14B) and the keypad 4 both give 0x4B.
        return ScanCodeOfVirtualKey(static_cast<int>(code)) & 0xFF;
    case MAPVK_VSC_TO_VK:
        // Tries virtual keys in rising order, so the lowest one wins when several share a low
        // byte: 0x4B gives VK_LEFT, not VK_NUMPAD4, and 0x2A gives VK_SHIFT. Without the test for
        // zero, code 0 would match the first key that has no scan code.
        for (int vk = 1; vk < 256; ++vk)
            if (code && (ScanCodeOfVirtualKey(vk) & 0xFF) == code && vk != VK_LSHIFT && vk != VK_LCONTROL && vk != VK_LMENU)
                return static_cast<UINT>(vk);
        return 0;
    case MAPVK_VK_TO_CHAR:
        if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9') || code == VK_SPACE)
            return code;
        if (code >= VK_NUMPAD0 && code <= VK_NUMPAD9)
            return '0' + (code - VK_NUMPAD0);
        for (const auto& o : oemChars)
            if (static_cast<UINT>(o.vk) == code)
                return static_cast<unsigned char>(o.c);
        return 0;
    }
    return 0;
}

UINT MapVirtualKeyA(UINT code, UINT mapType)
{
    return MapVirtualKey(code, mapType);
}
