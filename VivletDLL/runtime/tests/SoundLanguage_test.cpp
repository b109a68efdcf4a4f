#include "runtime/SoundLanguage.h"

#include <gtest/gtest.h>

TEST(SoundSetLanguage, KeepsTheLowByteAsTheLanguageLetter)
{
    EXPECT_EQ(SoundGetLanguage(), 0) << "no letter before one is set";
    EXPECT_EQ(SoundSetLanguage('F'), 'F');
    EXPECT_EQ(SoundGetLanguage(), 'F');
    EXPECT_EQ(SoundSetLanguage(0x100 | 'D'), 'D');
    EXPECT_EQ(SoundGetLanguage(), 'D');
}
