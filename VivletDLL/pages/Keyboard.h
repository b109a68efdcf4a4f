// The keyboard table of the application: key identifiers, grouped in key sets, assigned to
// physical keys with modifier combinations; the translation of key messages into those
// identifiers; the recording of new assignments while the user presses keys; readable key names
// in English, German and French; and the key-map file that keeps the table.
#pragma once

#include "win32/WinTypes.h"

#include <cstddef>

class CFile;
class DynaPage;

class Keyboard {
public:
    static constexpr int kEntries = 64;
    // Room for the longest name; name buffers of this size never truncate.
    static constexpr size_t kNameSize = 64;

    // Modifier bits, in the state and in the table.
    enum : unsigned char {
        LeftShift = 1, RightShift = 2, LeftCtrl = 4, RightCtrl = 8, LeftAlt = 16, RightAlt = 32
    };
    // Results of the recording calls.
    enum { Accepted = 0, Taken = 1, SideConflict = 2 };

    struct Entry {
        unsigned char keySet, keyId, virtualKey, modifiers;
    };

    static void ResetAllKeys();
    static void ResetShift();
    static void SetKeySet(unsigned char keySet);
    static unsigned char GetKeySet();

    // The key-map file: a signed 16-bit count, then the key table and the scan table. A count
    // outside 0..64 is refused and nothing is read; a short file keeps what was read whole.
    static void Read(CFile* file);
    static void Write(CFile* file);

    static void SetDefaultKey(unsigned char keyId, unsigned char keySet, unsigned char virtualKey,
                              unsigned char modifiers);
    static unsigned char GetKeyCode(unsigned char keySet, unsigned char keyId, unsigned char modifiers);
    static unsigned char GetShiftBits(unsigned char keyId, unsigned char keySet);
    // The name of the assignment in the current language, cut to fit size; empty when none.
    static void GetKeyName(char* buffer, size_t size, unsigned char keyId, unsigned char keySet);

    static unsigned char KeyDown(UINT virtualKey, LONG lParam);
    static unsigned char KeyUp(UINT virtualKey, LONG lParam);
    // Record an assignment of (keySet, keyId) as the user presses it. message (may be null)
    // takes, cut to messageSize, the name of what is in the way.
    static int SetKeyDown(UINT virtualKey, LONG lParam, unsigned keyId, unsigned char keySet,
                          char* message, size_t messageSize);
    static int SetKeyUp(UINT virtualKey, LONG lParam, unsigned keyId, unsigned char keySet,
                        char* message, size_t messageSize);

    // For tests and hosts that show the table.
    static Entry GetEntry(int index);
    static WORD GetScan(int index);
    static unsigned char GetModifierState();

private:
    static int Lookup(UINT virtualKey, unsigned char keySet, unsigned char modifiers, bool recording);
    static void UpdateModifiers(UINT virtualKey, LONG lParam, bool down);
    static int Record(UINT virtualKey, LONG lParam, unsigned keyId, unsigned char keySet,
                      char* message, size_t messageSize);
};
