/*
 * Translates key messages into key ids through a table of combinations, each a virtual key with
 * sided modifier bits inside a key set. In normal use KeyDown and KeyUp track the modifiers, and
 * KeyDown looks up the combination. While keys are being assigned, SetKeyDown and SetKeyUp take
 * their place and store a combination after checking it for conflicts. Both pairs share one global
 * modifier state, so modifier messages must reach them in order, releases included.
 */
#include "pages/Keyboard.h"

#include "core/LocString.h"
#include "pages/KeyNames.h"

#include "TraceLogStd.h"
#include "mfc/CFile.h"
#include "win32/Input.h"

#include <cstring>
#include <string>

namespace {

// Used entries stand at the front without gaps: the searches stop at the first empty one, so a
// hole would hide whatever follows it.
Keyboard::Entry g_keys[Keyboard::kEntries];
// Runs parallel to g_keys: an index means the same key in both, so entries must be moved in both.
WORD g_scans[Keyboard::kEntries];
unsigned char g_modifiers = 0;
unsigned char g_keySet = 0;
// 0 when idle, 1 while only modifiers have been pressed, 2 once another key has been tried.
unsigned char g_recording = 0;

constexpr unsigned char kShiftBits = Keyboard::LeftShift | Keyboard::RightShift;
constexpr unsigned char kCtrlBits = Keyboard::LeftCtrl | Keyboard::RightCtrl;
constexpr unsigned char kAltBits = Keyboard::LeftAlt | Keyboard::RightAlt;

bool IsEmpty(const Keyboard::Entry& e)
{
    return !e.keySet && !e.keyId && !e.virtualKey && !e.modifiers;
}

// The generic key of a modifier key's code, or 0.
UINT ModifierKind(UINT vk)
{
    switch (vk) {
    case VK_SHIFT: case VK_LSHIFT: case VK_RSHIFT: return VK_SHIFT;
    case VK_CONTROL: case VK_LCONTROL: case VK_RCONTROL: return VK_CONTROL;
    case VK_MENU: case VK_LMENU: case VK_RMENU: return VK_MENU;
    }
    return 0;
}

// Left in one and right in the other, for one modifier kind.
bool OtherSide(unsigned char a, unsigned char b)
{
    for (unsigned char left : {Keyboard::LeftShift, Keyboard::LeftCtrl, Keyboard::LeftAlt}) {
        // Relies on each right bit standing directly above its left one.
        unsigned char right = static_cast<unsigned char>(left << 1);
        if (((a & left) && (b & right)) || ((a & right) && (b & left)))
            return true;
    }
    return false;
}

int FindEntry(unsigned char keySet, unsigned char keyId)
{
    for (int i = 0; i < Keyboard::kEntries && !IsEmpty(g_keys[i]); ++i)
        if (g_keys[i].keySet == keySet && g_keys[i].keyId == keyId)
            return i;
    return -1;
}

void CopyOut(const std::string& text, char* buffer, size_t size)
{
    if (!buffer || !size)
        return;
    // One byte is kept for the terminating zero: with size 4, "shift" is cut to "shi".
    size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
}

std::string Name(int index)
{
    const char* entry = KeyNames::Entry(LocString::GetLanguage(), index);
    return entry ? entry : "";
}

// Prefix of the highest held modifier and the key's own name (or its character).
std::string CombinationName(UINT vk, unsigned char modifiers)
{
    std::string name;
    // Each hit replaces the previous one, so the highest bit wins: with left Shift (bit 0) and
    // right Alt (bit 5) held, the prefix is entry 261.
    for (int bit = 0; bit < 6; ++bit)
        if (modifiers & (1 << bit))
            name = Name(KeyNames::kPrefixes + bit);
    const char* own = KeyNames::Entry(LocString::GetLanguage(), static_cast<int>(vk & 0xFF));
    if (own) {
        name += own;
    } else {
        // The mask removes the flag that Windows sets in the high bits for dead keys. Code 223 is
        // the German sharp s, which is spelled out.
        UINT c = MapVirtualKey(vk & 0xFF, MAPVK_VK_TO_CHAR) & 0xFF;
        if (c == 223)
            name += "ss";
        else if (c)
            name += static_cast<char>(c);
    }
    KeyNames::Normalise(name);
    return name;
}

// The name of the held modifier with its side; right before left, Alt before Ctrl before Shift.
std::string HeldModifierName(unsigned char modifiers)
{
    static const struct { unsigned char bit; int entry; } order[] = {
        {Keyboard::RightAlt, 165}, {Keyboard::LeftAlt, 164}, {Keyboard::RightCtrl, 163},
        {Keyboard::LeftCtrl, 162}, {Keyboard::RightShift, 161}, {Keyboard::LeftShift, 160}};
    std::string name;
    for (const auto& o : order)
        if (modifiers & o.bit) {
            name = Name(o.entry);
            break;
        }
    KeyNames::Normalise(name);
    return name;
}

std::string HeldKindName(unsigned char modifiers)
{
    std::string name = Name((modifiers & kAltBits) ? 18 : (modifiers & kCtrlBits) ? 17 : 16);
    KeyNames::Normalise(name);
    return name;
}

} // namespace

void Keyboard::ResetAllKeys()
{
    std::memset(g_keys, 0, sizeof g_keys);
    std::memset(g_scans, 0, sizeof g_scans);
}

void Keyboard::ResetShift() { g_modifiers = 0; }
void Keyboard::SetKeySet(unsigned char keySet) { g_keySet = keySet; }
unsigned char Keyboard::GetKeySet() { return g_keySet; }
unsigned char Keyboard::GetModifierState() { return g_modifiers; }

Keyboard::Entry Keyboard::GetEntry(int index)
{
    return index >= 0 && index < kEntries ? g_keys[index] : Entry{};
}

WORD Keyboard::GetScan(int index)
{
    return index >= 0 && index < kEntries ? g_scans[index] : 0;
}

void Keyboard::Read(CFile* file)
{
    // The count is a signed 16-bit number, low byte first. A refused count leaves the table
    // untouched.
    BYTE head[2];
    if (!file || file->Read(head, 2) < 2)
        return;
    int count = static_cast<int16_t>(head[0] | (head[1] << 8));
    if (count < 0 || count > kEntries) {
        TraceLog(0).Format(0, "Keyboard::Read - entry count %d refused", count);
        return;
    }
    BYTE keys[4 * kEntries];
    UINT got = file->Read(keys, 4 * count);
    // Only complete entries are taken: 10 bytes fill entries 0 and 1 and the last two are dropped.
    // Entries beyond those read keep their old content.
    for (UINT i = 0; i + 4 <= got; i += 4)
        g_keys[i / 4] = Entry{keys[i], keys[i + 1], keys[i + 2], keys[i + 3]};
    if (got < static_cast<UINT>(4 * count))
        return;
    BYTE scans[2 * kEntries];
    got = file->Read(scans, 2 * count);
    for (UINT i = 0; i + 2 <= got; i += 2)
        g_scans[i / 2] = static_cast<WORD>(scans[i] | (scans[i + 1] << 8));
}

void Keyboard::Write(CFile* file)
{
    // Writes the whole table, empty entries included: the count, then four bytes per key, then two
    // per scan code. The count's high byte is fixed at 0, so kEntries must stay below 256.
    BYTE out[2 + 6 * kEntries];
    out[0] = kEntries;
    out[1] = 0;
    for (int i = 0; i < kEntries; ++i) {
        const Entry& e = g_keys[i];
        BYTE* p = out + 2 + 4 * i;
        p[0] = e.keySet;
        p[1] = e.keyId;
        p[2] = e.virtualKey;
        p[3] = e.modifiers;
        BYTE* s = out + 2 + 4 * kEntries + 2 * i;
        s[0] = static_cast<BYTE>(g_scans[i]);
        s[1] = static_cast<BYTE>(g_scans[i] >> 8);
    }
    file->Write(out, sizeof out);
}

void Keyboard::SetDefaultKey(unsigned char keyId, unsigned char keySet, unsigned char virtualKey,
                             unsigned char modifiers)
{
    // A key that already has a combination keeps it, so defaults can be set after Read without
    // overwriting the user's choice. When the table is full the default is dropped silently.
    if (FindEntry(keySet, keyId) >= 0)
        return;
    for (Entry& e : g_keys)
        if (IsEmpty(e)) {
            e = Entry{keySet, keyId, virtualKey, modifiers};
            return;
        }
}

// Works as a test for an exact combination: it gives back keyId itself when the entry has just
// these modifiers, otherwise 0.
unsigned char Keyboard::GetKeyCode(unsigned char keySet, unsigned char keyId, unsigned char modifiers)
{
    for (int i = 0; i < kEntries && !IsEmpty(g_keys[i]); ++i)
        if (g_keys[i].keySet == keySet && g_keys[i].keyId == keyId && g_keys[i].modifiers == modifiers)
            return keyId;
    return 0;
}

unsigned char Keyboard::GetShiftBits(unsigned char keyId, unsigned char keySet)
{
    int i = FindEntry(keySet, keyId);
    // For a modifier that is itself the assigned key, the bits describe that key and not something
    // to hold with it, so the answer is 0.
    if (i < 0 || ModifierKind(g_keys[i].virtualKey))
        return 0;
    return g_keys[i].modifiers;
}

void Keyboard::GetKeyName(char* buffer, size_t size, unsigned char keyId, unsigned char keySet)
{
    std::string name;
    int i = FindEntry(keySet, keyId);
    if (i >= 0) {
        const Entry& e = g_keys[i];
        if (ModifierKind(e.virtualKey)) {
            for (int bit = 0; bit < 6; ++bit)
                if (e.modifiers & (1 << bit))
                    name = Name(160 + bit);
            KeyNames::Normalise(name);
        } else {
            name = CombinationName(e.virtualKey, e.modifiers);
        }
    }
    CopyOut(name, buffer, size);
}

void Keyboard::UpdateModifiers(UINT vk, LONG lParam, bool down)
{
    // Drops sides that Windows no longer reports as held, such as after a release that went to
    // another window.
    if (!(GetKeyState(VK_SHIFT) & 0x8000))
        g_modifiers &= ~kShiftBits;
    if (!(GetKeyState(VK_CONTROL) & 0x8000))
        g_modifiers &= ~kCtrlBits;
    if (!(GetKeyState(VK_MENU) & 0x8000))
        g_modifiers &= ~kAltBits;
    bool extended = lParam & (1L << 24);
    unsigned char bit = 0;
    switch (ModifierKind(vk)) {
    // Shift messages do not mark the right key as extended, so the scan code decides: 42 is left
    // Shift. Ctrl and Alt are told apart by the extended flag.
    case VK_SHIFT: bit = ((lParam >> 16) & 0xFF) == 42 ? LeftShift : RightShift; break;
    case VK_CONTROL: bit = extended ? RightCtrl : LeftCtrl; break;
    case VK_MENU: bit = extended ? RightAlt : LeftAlt; break;
    default: return;
    }
    if (down) {
        g_modifiers |= bit;
        // Windows reports AltGr together with a left Ctrl.
        if (bit == RightAlt)
            g_modifiers &= ~LeftCtrl;
    } else {
        g_modifiers &= ~bit;
    }
}

// Returns an index, or -1 for no match, -2 when a modifier is in use both alone and in a
// combination, and -3 when recording would mix left and right of one kind in a key set.
int Keyboard::Lookup(UINT vk, unsigned char keySet, unsigned char m, bool recording)
{
    const bool vIsModifier = ModifierKind(vk) != 0;
    int used = 0;
    while (used < kEntries && !IsEmpty(g_keys[used]))
        ++used;
    if (recording)
        for (int i = 0; i < used; ++i)
            if (g_keys[i].keySet == keySet && OtherSide(g_keys[i].modifiers, m))
                return -3;
    for (int i = 0; i < used; ++i) {
        const Entry& e = g_keys[i];
        if (e.keySet != keySet)
            continue;
        // A modifier assigned as a key of its own cannot also be part of a combination. With left
        // Shift assigned, Shift+A gives -2; with Shift+A assigned, pressing left Shift alone does
        // too.
        if ((ModifierKind(e.virtualKey) || vIsModifier) && (e.modifiers & m))
            return e.virtualKey == vk ? i : -2;
        if (e.virtualKey == vk && e.modifiers == m)
            return i;
    }
    // Recording needs the exact combination, or Shift+A could not be assigned beside a plain A.
    if (recording)
        return -1;
    for (int i = 0; i < used; ++i) {
        const Entry& e = g_keys[i];
        if (e.keySet != keySet || e.virtualKey != vk || (e.modifiers && !(e.modifiers & m)))
            continue;
        // The looser match accepts extra held modifiers unless another entry for the same key fits
        // them too. With A and left Ctrl+A assigned and left Ctrl and left Shift held, plain A is
        // ambiguous, and left Ctrl+A is found.
        bool ambiguous = false;
        for (int j = 0; j < used && !ambiguous; ++j)
            ambiguous = j != i && g_keys[j].keySet == keySet && g_keys[j].virtualKey == vk &&
                        (g_keys[j].modifiers & m);
        if (!ambiguous)
            return i;
    }
    return -1;
}

unsigned char Keyboard::KeyDown(UINT vk, LONG lParam)
{
    UpdateModifiers(vk, lParam, true);
    int i = Lookup(vk, g_keySet, g_modifiers, false);
    // Negative results all become 0, so the caller sees conflicts as no key.
    return i >= 0 ? g_keys[i].keyId : 0;
}

unsigned char Keyboard::KeyUp(UINT vk, LONG lParam)
{
    UpdateModifiers(vk, lParam, false);
    return 0;
}

// Uses the modifier state as it stands, so the caller must have updated it for the press and, at a
// release, must not have cleared it yet.
int Keyboard::Record(UINT vk, LONG lParam, unsigned keyId, unsigned char keySet, char* message, size_t size)
{
    int found = Lookup(vk, keySet, g_modifiers, true);
    if (found == -3) {
        CopyOut(HeldKindName(g_modifiers), message, size);
        return SideConflict;
    }
    if (found == -2) {
        CopyOut(HeldModifierName(g_modifiers), message, size);
        return Taken;
    }
    const unsigned char id = static_cast<unsigned char>(keyId);
    if (found >= 0) {
        if (g_keys[found].keySet == keySet && g_keys[found].keyId == id)
            return Accepted;
        CopyOut(CombinationName(vk, g_modifiers), message, size);
        return Taken;
    }
    // The high word holds the flags as well as the scan code: left Shift gives 0x002A when
    // pressed, but 0xC02A when recorded at its release.
    const WORD scan = static_cast<WORD>(static_cast<DWORD>(lParam) >> 16);
    int own = FindEntry(keySet, id);
    if (own < 0) {
        // A new key goes to the front, which keeps the used entries together; in a full table the
        // last entry falls out. A key that already has an entry is replaced in place.
        std::memmove(g_keys + 1, g_keys, sizeof(Entry) * (kEntries - 1));
        std::memmove(g_scans + 1, g_scans, sizeof(WORD) * (kEntries - 1));
        own = 0;
    }
    g_keys[own] = Entry{keySet, id, static_cast<unsigned char>(vk), g_modifiers};
    g_scans[own] = scan;
    return Accepted;
}

int Keyboard::SetKeyDown(UINT vk, LONG lParam, unsigned keyId, unsigned char keySet, char* message, size_t size)
{
    UpdateModifiers(vk, lParam, true);
    // A pressed modifier is not stored yet, as it may turn out to be the start of a combination.
    if (ModifierKind(vk)) {
        if (g_recording == 0)
            g_recording = 1;
        return Accepted;
    }
    g_recording = 2;
    return Record(vk, lParam, keyId, keySet, message, size);
}

int Keyboard::SetKeyUp(UINT vk, LONG lParam, unsigned keyId, unsigned char keySet, char* message, size_t size)
{
    int result = Accepted;
    UINT kind = ModifierKind(vk);
    // Windows sends a Ctrl release with AltGr, but its bit was cleared at the press, so this test
    // skips it and the Alt release that follows can still record AltGr.
    if (kind == VK_SHIFT || kind == VK_MENU || (kind == VK_CONTROL && (g_modifiers & kCtrlBits))) {
        // State 1 means that no other key came in between, so the modifier itself is the key.
        // After Shift+A the state is 2, and releasing Shift records nothing.
        if (g_recording == 1)
            result = Record(vk, lParam, keyId, keySet, message, size);
        if (result == Accepted)
            g_recording = 0;
    } else if (!kind && !g_modifiers) {
        g_recording = 0;
    }
    // Comes last because Record above still needs the bit of the modifier being released.
    UpdateModifiers(vk, lParam, false);
    return result;
}
