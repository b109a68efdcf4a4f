/*
 * Checks the character tables and the editing rules directly on strings and numbers, with no field
 * or screen involved. The first test walks all 256 codes to tie the case maps to the letter
 * classes. The others feed small tables of input and expected output to the word, case, number and
 * mask rules.
 */
#include "text/CharTables.h"
#include "text/PlainTextEditRules.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using namespace PlainTextEditRules;

TEST(CharTables, CaseMapsAreInversesOverTheLetters)
{
    int upper = 0, lower = 0;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // not end.
    for (int c = 0; c < 256; ++c) {
        auto u = static_cast<unsigned char>(c);
        if (CharTables::IsUpper(u)) {
            ++upper;
            EXPECT_TRUE(CharTables::IsLower(CharTables::ToLower(u))) << c;
            EXPECT_EQ(CharTables::ToUpper(CharTables::ToLower(u)), u) << c;
        } else if (!CharTables::IsLower(u)) {
            EXPECT_EQ(CharTables::ToLower(u), u) << c;
            EXPECT_EQ(CharTables::ToUpper(u), u) << c;
        }
        lower += CharTables::IsLower(u);
        EXPECT_FALSE(CharTables::IsAlphaNumeric(u) && CharTables::IsPunctuation(u)) << c;
    }
    EXPECT_EQ(upper, 26 + 4 + 23 + 7);
    // Distinct capitals have distinct small forms, since mapping back returns the start. Equal
    // counts therefore mean that no code counts as lower case without a capital that maps to it.
    EXPECT_EQ(lower, upper);
    // Subtracting 32 from 255 would give 223, a letter with no capital here, so this pair needs
    // its own table entry.
    EXPECT_EQ(CharTables::ToUpper(255), 159);
    EXPECT_EQ(CharTables::ToUpper(223), 223);
    EXPECT_TRUE(CharTables::IsLetter(223));
    EXPECT_FALSE(CharTables::IsAlphaNumeric(' '));
    EXPECT_FALSE(CharTables::IsPunctuation(' '));
}

TEST(PlainTextEditRules, WordStarts)
{
    const CString text = "ab, cd..ef";
    //                     0123456789
    EXPECT_FALSE(IsWordStart(text, 0));
    EXPECT_TRUE(IsWordStart(text, 2)) << "punctuation after a letter";
    EXPECT_FALSE(IsWordStart(text, 3)) << "the blank";
    EXPECT_TRUE(IsWordStart(text, 4));
    EXPECT_TRUE(IsWordStart(text, 6));
    // The second dot continues the run of punctuation begun at 6.
    EXPECT_FALSE(IsWordStart(text, 7));
    EXPECT_TRUE(IsWordStart(text, 8));
    EXPECT_EQ(NextWordStart(text, 0), 2);
    // No word starts after 8, so the result is the text's length, 10.
    EXPECT_EQ(NextWordStart(text, 8), 10);
    EXPECT_EQ(WordStartAtOrBefore(text, 5), 4);
    // Position 0 is the fallback although IsWordStart denies it.
    EXPECT_EQ(WordStartAtOrBefore(text, 1), 0);
}

TEST(PlainTextEditRules, ToggleCaseCycles)
{
    // In the last case the literal is split after \xDF because the e that follows would be read as
    // another hex digit.
    struct Case {
        const char* in;
        int start, end;
        const char* out;
    } cases[] = {
        {"hello world", 0, 11, "Hello World"},
        {"Hello World", 0, 11, "HELLO WORLD"},
        {"HELLO WORLD", 0, 11, "hello world"},
        {"hEllo", 0, 5, "hello"},
        {"x-ray", 0, 5, "X-Ray"},
        {"abc", 1, 2, "aBc"},
        {"aBc", 1, 2, "abc"},
        {"\xE9t\xE9", 0, 3, "\xC9t\xE9"},
        {"stra\xDF" "e", 0, 6, "Stra\xDF" "e"},
    };
    for (const Case& c : cases) {
        // ToggleCase changes the string in place, so each case gets its own.
        CString text = c.in;
        EXPECT_TRUE(ToggleCase(text, c.start, c.end)) << c.in;
        EXPECT_STREQ(text, c.out) << c.in;
    }
    CString digits = "123";
    // False means that nothing changed: digits have no case, and 2..2 is empty.
    EXPECT_FALSE(ToggleCase(digits, 0, 3));
    EXPECT_FALSE(ToggleCase(digits, 2, 2));
    EXPECT_FALSE(ToggleCase(digits, 2, 99)) << "ranges are cut to the text";
}

TEST(PlainTextEditRules, ReadNumber)
{
    EXPECT_EQ(ReadNumber("1900"), 1900);
    EXPECT_EQ(ReadNumber("-12x"), -12);
    // INT_MIN is the answer for text without a readable int, which includes a number too large for
    // one.
    EXPECT_EQ(ReadNumber(""), INT_MIN);
    EXPECT_EQ(ReadNumber("-"), INT_MIN);
    EXPECT_EQ(ReadNumber("99999999999"), INT_MIN);
    EXPECT_EQ(ReadNumber(nullptr), INT_MIN);
}

TEST(PlainTextEditRules, NumbersAreCompletedOrClamped)
{
    // A completion may end in the minimum's digits: 1 in 15..20 becomes 15, as 10 is too small and
    // 100 too large.
    struct Case {
        int value, minimum, maximum;
        bool zeroBelow;
        int result, appended;
    } cases[] = {
        {1, 1900, 2100, false, 1900, 3},   // zeros overshoot: the minimum
        {19, 1900, 2100, false, 1900, 2},  // 19 -> 1900
        {2, 1900, 2100, false, 2000, 3},
        {3, 1900, 2100, false, 1900, 0},   // 3000 is above the maximum: clamped
        {2500, 1900, 2100, false, 2100, 0},
        {0, 1900, 2100, false, 1900, 0},   // only positive values complete
        {-5, -3, 10, true, 0, 0},
        {-5, -3, 10, false, -3, 0},
        {INT_MIN, 5, 10, false, 5, 0},     // unreadable text
        // Large values and steps that a 32-bit product would overflow.
        {21, 2000000000, INT_MAX, false, 2100000000, 8},
        {22, 2000000000, INT_MAX, false, 2000000000, 0},
        {1, INT_MAX, INT_MAX, false, INT_MAX, 0},
        {7, 10, 20, false, 10, 0},
        {1, 15, 20, false, 15, 1},
    };
    for (const Case& c : cases) {
        NumberCheck check = CheckNumber(c.value, c.minimum, c.maximum, c.zeroBelow);
        EXPECT_EQ(check.value, c.result) << c.value << " in " << c.minimum << ".." << c.maximum;
        EXPECT_EQ(check.appended, c.appended) << c.value;
        // The flag tells a completed 1900 from a clamped one.
        EXPECT_EQ(check.completed, c.appended > 0) << c.value;
    }
}

TEST(PlainTextEditRules, PositionalMasks)
{
    // A literal shows once the places before it are filled, so "(" appears even for empty text.
    struct Case {
        const char* mask;
        const char* text;
        const char* shown;
    } cases[] = {
        {"99/99", "1", "1"},
        {"99/99", "12", "12/"},
        {"99/99", "123", "12/3"},
        {"99-99", "1234", "1234"},
        {"(999)", "", "("},
        {"(999)", "123", "(123)"},
        {"HH:XX", "a", "a"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(FormatThroughMask(c.mask, c.text), c.shown) << c.mask << " " << c.text;
    EXPECT_TRUE(IsPositionalMask("99"));
    for (const char* mask : {"", "*", "~abc", "+abc"})
        EXPECT_FALSE(IsPositionalMask(mask)) << mask;
}

} // namespace
