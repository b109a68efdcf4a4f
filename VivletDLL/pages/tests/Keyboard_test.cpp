/*
 * Exercises the process-wide key table of Keyboard: default assignments, run-time lookup,
 * recording of new combinations, key names per language and the stored key map. The helpers replay
 * a key message in two steps, first into the thread's key state and then into Keyboard, because
 * Keyboard compares its modifiers with that state. Run-time tests go through Down and Up,
 * recording tests through RecordDown and RecordUp, and both work on the same table and modifier
 * bits. The fixture therefore empties the table, modifiers and any open recording around each
 * test.
 */
#include "pages/Keyboard.h"

#include "core/LocString.h"
#include "mfc/CMemFile.h"
#include "win32/InputState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Windows reports both Shift keys as VK_SHIFT, so only the scan code in bits 16 to 23 of lParam
// tells the sides apart.
constexpr LONG kLeftShift = 42L << 16;
constexpr LONG kRightShift = 0x36L << 16;
// Bit 24 marks an extended key. The right Ctrl and right Alt share their virtual key with the left
// ones and differ by this bit.
constexpr LONG kExtended = 1L << 24;

// A key message as the page retrieves it: the thread's key state follows, then the keyboard.
void Message(UINT vk, LONG lParam, bool down)
{
    MSG msg{};
    msg.message = down ? WM_KEYDOWN : WM_KEYUP;
    msg.wParam = vk;
    msg.lParam = lParam;
    vivlet::ApplyToKeyState(msg);
}

// Gives the id of the assignment that answers the press, or 0 if none does. The key state must be
// updated first, or Keyboard would take a modifier just pressed for one already released.
unsigned char Down(UINT vk, LONG lParam = 0)
{
    Message(vk, lParam, true);
    return Keyboard::KeyDown(vk, lParam);
}

void Up(UINT vk, LONG lParam = 0)
{
    Message(vk, lParam, false);
    Keyboard::KeyUp(vk, lParam);
}

// A recording key message: SetKeyDown or SetKeyUp.
int Record(UINT vk, LONG lParam, unsigned id, bool down, std::string* message)
{
    // Goes through the key state as Down and Up do, so a modifier recorded in one call counts as
    // held in the next.
    Message(vk, lParam, down);
    // Starts empty so that a call that writes no message hands back an empty string and not stack
    // contents.
    char text[Keyboard::kNameSize] = "";
    int r = down ? Keyboard::SetKeyDown(vk, lParam, id, 1, text, sizeof text)
                 : Keyboard::SetKeyUp(vk, lParam, id, 1, text, sizeof text);
    if (message)
        *message = text;
    return r;
}

int RecordDown(UINT vk, LONG lParam, unsigned id, std::string* message = nullptr)
{
    return Record(vk, lParam, id, true, message);
}

int RecordUp(UINT vk, LONG lParam, unsigned id, std::string* message = nullptr)
{
    return Record(vk, lParam, id, false, message);
}

// The buffer is left uninitialised on purpose of the check: GetKeyName has to terminate it even
// for an id without an assignment, which the id 99 case relies on.
std::string Name(unsigned char id, unsigned char set = 1)
{
    char buffer[Keyboard::kNameSize];
    Keyboard::GetKeyName(buffer, sizeof buffer, id, set);
    return buffer;
}

class KeyboardTest : public testing::Test {
protected:
    void SetUp() override
    {
        EmptyKeyboard();
        Keyboard::SetKeySet(1);
    }
    // The key table, modifiers and key set are the process's: the pages of later tests find them
    // as a fresh process has them.
    void TearDown() override
    {
        // Three keys times three lParam values cover the left and right side of each modifier.
        // These go to the thread's key state alone; EmptyKeyboard then clears what Keyboard itself
        // holds.
        for (UINT vk : {VK_SHIFT, VK_CONTROL, VK_MENU})
            for (LONG side : {LONG(0), kRightShift, kExtended})
                Message(vk, side, false);
        EmptyKeyboard();
        Keyboard::SetKeySet(0);
    }
    static void EmptyKeyboard()
    {
        Keyboard::ResetAllKeys();
        Keyboard::ResetShift();
        LocString::SetLanguage(LocString::English);
        // A key released with no modifier held ends any recording left over.
        Keyboard::SetKeyUp('Z', 0, 0, 0, nullptr, 0);
    }
};

TEST_F(KeyboardTest, LeftAndRightShiftAreDifferentCombinations)
{
    Keyboard::SetDefaultKey(10, 1, 'A', Keyboard::LeftShift);
    Keyboard::SetDefaultKey(11, 1, 'A', Keyboard::RightShift);
    Down(VK_SHIFT, kLeftShift);
    EXPECT_EQ(Keyboard::GetModifierState(), Keyboard::LeftShift);
    EXPECT_EQ(Down('A'), 10);
    Up('A');
    Up(VK_SHIFT, kLeftShift);
    // The left Shift has to be up by now, or both side bits would be set and the state would no
    // longer be that of the right Shift alone.
    Down(VK_SHIFT, kRightShift);
    EXPECT_EQ(Down('A'), 11);
    Up(VK_SHIFT, kRightShift);
    EXPECT_EQ(Keyboard::GetModifierState(), 0);
}

TEST_F(KeyboardTest, AltGrDropsTheLeftCtrlWindowsAddsToIt)
{
    // On layouts with AltGr, Windows sends a left Ctrl press ahead of the right Alt. Replaying
    // that pair must leave the Alt bit alone, or AltGr combinations would look like Ctrl+Alt.
    Down(VK_CONTROL, 0);
    Down(VK_MENU, kExtended);
    EXPECT_EQ(Keyboard::GetModifierState(), Keyboard::RightAlt);
}

TEST_F(KeyboardTest, ModifierHeldUpInTheKeyStateIsDropped)
{
    Down(VK_SHIFT, kLeftShift);
    // The release never reached the keyboard, but the key state knows it.
    Message(VK_SHIFT, kLeftShift, false);
    // B has no assignment; its press only gives Keyboard the occasion to compare its modifiers
    // with the key state and drop the stale Shift bit.
    Down('B');
    EXPECT_EQ(Keyboard::GetModifierState(), 0);
}

TEST_F(KeyboardTest, RunTimeLookupFallsBackToUnmodifiedKeyOnlyWhenUnambiguous)
{
    Keyboard::SetDefaultKey(20, 1, 'Q', 0);
    Keyboard::SetDefaultKey(21, 2, 'Q', Keyboard::LeftCtrl);
    // Shift stays down to the end of the test, so each lookup below is for Shift+Q.
    Down(VK_SHIFT, kLeftShift);
    EXPECT_EQ(Down('Q'), 20) << "Shift+Q falls back to Q";
    // An assignment with both side bits answers to either side: only the left Shift is held, yet
    // 22 now wins over the unmodified 20.
    Keyboard::SetDefaultKey(22, 1, 'Q', Keyboard::LeftShift | Keyboard::RightShift);
    EXPECT_EQ(Down('Q'), 22);
    Keyboard::SetKeySet(2);
    // Set 2 holds Q only with Ctrl, so Shift+Q finds neither a match nor an unmodified Q to fall
    // back to.
    EXPECT_EQ(Down('Q'), 0) << "other key sets do not answer";
}

TEST_F(KeyboardTest, DefaultKeysFillEmptyPlacesAndKeepExistingOnes)
{
    Keyboard::SetDefaultKey(5, 1, 'X', 0);
    Keyboard::SetDefaultKey(5, 1, 'Y', 0);
    EXPECT_EQ(Keyboard::GetEntry(0).virtualKey, 'X');
    // GetKeyCode takes the key set before the id, the reverse of SetDefaultKey, and returns the id
    // only if the modifiers match the entry's.
    EXPECT_EQ(Keyboard::GetKeyCode(1, 5, 0), 5);
    EXPECT_EQ(Keyboard::GetKeyCode(1, 5, Keyboard::LeftShift), 0);
    // The table has 64 places and id 5 holds the first. Ids 100 to 162 fill places 1 to 63, and
    // the last seven calls, 163 to 169, find no room.
    for (int i = 0; i < 70; ++i)
        Keyboard::SetDefaultKey(static_cast<unsigned char>(100 + i), 3, 'Z', 0);
    EXPECT_EQ(Keyboard::GetEntry(63).keyId, 100 + 62);
    EXPECT_EQ(Keyboard::GetKeyCode(3, 100 + 63, 0), 0) << "a full table takes no more";
}

TEST_F(KeyboardTest, ShiftBitsOfPlainKeysOnly)
{
    Keyboard::SetDefaultKey(1, 1, 'A', Keyboard::LeftCtrl);
    Keyboard::SetDefaultKey(2, 1, VK_SHIFT, Keyboard::LeftShift);
    EXPECT_EQ(Keyboard::GetShiftBits(1, 1), Keyboard::LeftCtrl);
    // Entry 2 is a modifier key itself, so its own bit does not count as a shift; id 3 has no
    // entry at all. Both give 0.
    EXPECT_EQ(Keyboard::GetShiftBits(2, 1), 0);
    EXPECT_EQ(Keyboard::GetShiftBits(3, 1), 0);
}

TEST_F(KeyboardTest, NamesInEveryLanguage)
{
    Keyboard::SetDefaultKey(1, 1, VK_BACK, 0);
    Keyboard::SetDefaultKey(2, 1, 'A', Keyboard::LeftShift);
    Keyboard::SetDefaultKey(3, 1, VK_RWIN, 0);
    Keyboard::SetDefaultKey(4, 1, VK_SHIFT, Keyboard::LeftShift | Keyboard::RightShift);
    // The left Ctrl bit is missing from the expected names, since together with the right Alt it
    // is just part of AltGr.
    Keyboard::SetDefaultKey(5, 1, VK_NUMPAD0 + 7, Keyboard::LeftCtrl | Keyboard::RightAlt);
    Keyboard::SetDefaultKey(6, 1, VK_OEM_4, 0);
    // In the names \001 opens the key's own word and \002 returns to plain text, so a name that
    // starts with a side begins with \002. The u-umlaut literal is split because the c after it
    // would be read as another hex digit, while \0017 is \001 followed by the digit 7, as an octal
    // escape ends after three digits.
    struct Case {
        LocString::Language language;
        unsigned char id;
        const char* name;
    } cases[] = {
        {LocString::English, 1, "\001back\002"},
        {LocString::German, 1, "\001r\xFC" "ck\002"},
        {LocString::French, 1, "\001retour\002"},
        {LocString::English, 2, "\002left \001shift\002 + \001A\002"},
        {LocString::French, 2, "\001maj\002 gauche + \001A\002"},
        {LocString::English, 3, "\002right \001Windows\002"},
        {LocString::French, 3, "\001Windows\002 droite"},
        // A modifier key alone: the highest held side wins.
        {LocString::English, 4, "\002Right \001shift\002"},
        {LocString::German, 4, "\002Rechte \001gross\002"},
        {LocString::English, 5, "\002right \001alt\002 + \001\002num \0017\002"},
        {LocString::German, 5, "\001alt gr\002 + \001\002num \0017\002"},
        // Languages without a table of their own use English.
        {LocString::Dutch, 1, "\001back\002"},
        {LocString::English, 99, ""},
    };
    // The assignments are made once, before the language changes, so names have to be built at the
    // call and not kept with the entry.
    for (const Case& c : cases) {
        LocString::SetLanguage(c.language);
        EXPECT_EQ(Name(c.id), c.name) << "language " << c.language << " id " << int(c.id);
    }
}

TEST_F(KeyboardTest, NameOfALetterKeyComesFromItsCharacter)
{
    Keyboard::SetDefaultKey(1, 1, 'K', 0);
    EXPECT_EQ(Name(1), "\001K\002");
}

TEST_F(KeyboardTest, NameBuffersAreCutToTheirSize)
{
    Keyboard::SetDefaultKey(2, 1, 'A', Keyboard::LeftShift);
    char small[6];
    std::memset(small, 'x', sizeof small);
    // A size of 5 leaves room for four characters and the terminator: \002, l, e, f. The sixth
    // byte is a guard that must stay x.
    Keyboard::GetKeyName(small, 5, 2, 1);
    EXPECT_EQ(std::string(small), std::string("\002lef"));
    EXPECT_EQ(small[5], 'x');
    // No buffer with size 0 must simply return.
    Keyboard::GetKeyName(nullptr, 0, 2, 1);
}

TEST_F(KeyboardTest, RecordingANewKeyPutsItInFrontAndKeepsTheScanWord)
{
    Keyboard::SetDefaultKey(1, 1, 'A', 0);
    // The high word of lParam, 0x0030, is what GetScan returns later; the low word is the repeat
    // count and is not kept.
    EXPECT_EQ(RecordDown('B', 0x00300001, 7), Keyboard::Accepted);
    RecordUp('B', 0x00300001, 7);
    EXPECT_EQ(Keyboard::GetEntry(0).keyId, 7);
    EXPECT_EQ(Keyboard::GetEntry(0).virtualKey, 'B');
    EXPECT_EQ(Keyboard::GetScan(0), 0x0030);
    EXPECT_EQ(Keyboard::GetEntry(1).keyId, 1);
    // Recording the same id again changes the entry in place.
    EXPECT_EQ(RecordDown('C', 0, 7), Keyboard::Accepted);
    RecordUp('C', 0, 7);
    EXPECT_EQ(Keyboard::GetEntry(0).virtualKey, 'C');
    EXPECT_EQ(Keyboard::GetEntry(1).keyId, 1);
}

TEST_F(KeyboardTest, RecordingATakenCombinationNamesIt)
{
    Keyboard::SetDefaultKey(1, 1, 'A', Keyboard::LeftShift);
    std::string message;
    RecordDown(VK_SHIFT, kLeftShift, 2);
    EXPECT_EQ(RecordDown('A', 0, 2, &message), Keyboard::Taken);
    EXPECT_EQ(message, "\002left \001shift\002 + \001A\002");
    // Shift is still held, so this is the same combination again. It passes because the entry that
    // has it belongs to the id being recorded.
    EXPECT_EQ(RecordDown('A', 0, 1), Keyboard::Accepted) << "its own combination";
}

TEST_F(KeyboardTest, RecordingTheOtherSideOfAModifierInUseIsAConflict)
{
    Keyboard::SetDefaultKey(1, 1, 'A', Keyboard::LeftShift);
    std::string message;
    RecordDown(VK_SHIFT, kRightShift, 2);
    // Shift+A uses the left side only, so a combination with the right Shift is refused even
    // though B is free. The message names the modifier without a side, and the table stays as it
    // was.
    EXPECT_EQ(RecordDown('B', 0, 2, &message), Keyboard::SideConflict);
    EXPECT_EQ(message, "\001shift\002");
    EXPECT_EQ(Keyboard::GetEntry(0).keyId, 1);
}

TEST_F(KeyboardTest, RecordingAModifierAloneOnItsRelease)
{
    RecordDown(VK_CONTROL, kExtended, 9);
    // A modifier's press may be the start of a combination, so it is recorded alone only when it
    // is released with no other key in between. The entry then holds both the key and its side
    // bit.
    EXPECT_EQ(RecordUp(VK_CONTROL, kExtended, 9), Keyboard::Accepted);
    EXPECT_EQ(Keyboard::GetEntry(0).virtualKey, VK_CONTROL);
    EXPECT_EQ(Keyboard::GetEntry(0).modifiers, Keyboard::RightCtrl);
    EXPECT_EQ(Keyboard::GetModifierState(), 0);
    // Ctrl+X now runs into the Ctrl key's own assignment.
    std::string message;
    RecordDown(VK_CONTROL, kExtended, 4);
    EXPECT_EQ(RecordDown('X', 0, 4, &message), Keyboard::Taken);
    EXPECT_EQ(message, "\002Right \001ctrl\002");
    // After another key, releasing the modifier records nothing.
    EXPECT_EQ(RecordUp(VK_CONTROL, kExtended, 4), Keyboard::Accepted);
    EXPECT_EQ(Keyboard::GetEntry(1).keyId, 0);
}

TEST_F(KeyboardTest, ReleaseOfAltRecordsWithRunTimeKeyDown)
{
    RecordDown(VK_MENU, 0, 3);
    RecordUp(VK_MENU, 0, 3);
    // The press sets the modifier bit before the lookup, so Alt pressed alone matches the entry
    // recorded for it.
    EXPECT_EQ(Down(VK_MENU, 0), 3);
}

// Builds a key map: a little-endian count, four bytes per entry with the key id second, then one
// scan word per entry, 0x8000 + i. Count, entries and scans are separate arguments so that a file
// can claim more than it holds.
std::vector<BYTE> MapFile(int16_t count, int entries, int scans)
{
    std::vector<BYTE> f{static_cast<BYTE>(count), static_cast<BYTE>(count >> 8)};
    for (int i = 0; i < entries; ++i)
        f.insert(f.end(), {BYTE(1), static_cast<BYTE>(i + 1), BYTE('A' + i % 26), BYTE(0)});
    for (int i = 0; i < scans; ++i)
        f.insert(f.end(), {static_cast<BYTE>(i), BYTE(0x80)});
    return f;
}

// Taken by value because the file reads straight from the vector's buffer, which has to outlive
// it.
void ReadMap(std::vector<BYTE> bytes)
{
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    Keyboard::Read(&file);
}

TEST_F(KeyboardTest, KeyMapRoundTrip)
{
    Keyboard::SetDefaultKey(1, 1, VK_F5, Keyboard::LeftCtrl);
    RecordDown('M', 0x00320001, 2);
    RecordUp('M', 0x00320001, 2);
    CMemFile out;
    Keyboard::Write(&out);
    // The whole table is written whatever its use: a two-byte count, then 64 entries of four bytes
    // and 64 scan words of two, 386 bytes in all.
    ASSERT_EQ(out.GetLength(), 2u + 6 * 64);
    Keyboard::ResetAllKeys();
    // Writing left the position at the end, where a read would find nothing.
    out.SeekToBegin();
    Keyboard::Read(&out);
    EXPECT_EQ(Keyboard::GetScan(0), 0x0032);
    for (LocString::Language l : {LocString::English, LocString::German, LocString::French}) {
        LocString::SetLanguage(l);
        EXPECT_EQ(Name(1), l == LocString::English ? "\002left \001ctrl\002 + \001f5\002"
                           : l == LocString::German ? "\002linke \001strg\002 + \001f5\002"
                                                    : "\001ctrl\002 gauche + \001f5\002");
    }
}

TEST_F(KeyboardTest, KeyMapCountsAndShortFiles)
{
    Keyboard::SetDefaultKey(99, 9, 'Z', 0);
    ReadMap(MapFile(2, 2, 2));
    EXPECT_EQ(Keyboard::GetEntry(1).keyId, 2);
    EXPECT_EQ(Keyboard::GetScan(1), 0x8001);
    EXPECT_EQ(Keyboard::GetEntry(2).keyId, 0) << "entries beyond the count keep their contents";

    Keyboard::ResetAllKeys();
    // The count says 5 but only three entries follow; the complete ones are taken and the rest
    // stay empty.
    ReadMap(MapFile(5, 3, 0));
    EXPECT_EQ(Keyboard::GetEntry(2).keyId, 3);
    EXPECT_EQ(Keyboard::GetEntry(3).keyId, 0);
    std::vector<BYTE> cut = MapFile(5, 5, 5);
    // Of 2 + 20 + 10 bytes 29 remain, which leaves seven for the scans: three whole words and half
    // of the fourth.
    cut.resize(cut.size() - 3);
    ReadMap(cut);
    EXPECT_EQ(Keyboard::GetScan(2), 0x8002);
    EXPECT_EQ(Keyboard::GetScan(3), 0) << "a half scan word is not taken";

    // Counts that are negative or larger than the table are refused whole.
    for (int16_t count : {int16_t(-1), int16_t(65), int16_t(70), int16_t(-32768)}) {
        Keyboard::ResetAllKeys();
        // The file really holds 70 entries, so a refusal can only come from the count and not from
        // running out of data.
        ReadMap(MapFile(count, 70, 70));
        EXPECT_EQ(Keyboard::GetEntry(0).keyId, 0) << count;
    }
    // A single byte is not even a whole count.
    ReadMap({7});
    EXPECT_EQ(Keyboard::GetEntry(0).keyId, 0);
}

} // namespace
