/*
 * Checks which letter the sound side reports after the text language changes, with E for values
 * outside the table, and after a letter is set directly.
 */
#include "runtime/SoundLanguage.h"

#include "core/LocString.h"

#include <gtest/gtest.h>

TEST(SoundSetLanguage, TheTextsLanguageGivesTheSoundLetter)
{
    struct Case { int language; char letter; } cases[] = {
        {0, 'E'}, {1, 'F'}, {2, 'G'}, {3, 'I'}, {4, 'S'}, {5, 'P'}, {6, 'D'}, {-1, 'E'}, {7, 'E'}, {-2, 'E'},
    };
    for (const auto& c : cases) {
        // A letter that no case expects, so a stale one from the previous case cannot pass.
        SoundSetLanguage('?');
        LocString::SetLanguage(static_cast<LocString::Language>(c.language));
        EXPECT_EQ(SoundGetLanguage(), c.letter) << c.language;
    }
    LocString::SetLanguage(LocString::English);
    SoundSetLanguage(0);
}

TEST(SoundSetLanguage, KeepsTheLowByteAsTheLanguageLetter)
{
    EXPECT_EQ(SoundGetLanguage(), 0) << "no letter before one is set";
    EXPECT_EQ(SoundSetLanguage('F'), 'F');
    EXPECT_EQ(SoundGetLanguage(), 'F');
    // 0x144 is cut to 0x44, the letter D.
    EXPECT_EQ(SoundSetLanguage(0x100 | 'D'), 'D');
    EXPECT_EQ(SoundGetLanguage(), 'D');
}
