#include "core/LocString.h"
#include "runtime/SoundLanguage.h"

#include <gtest/gtest.h>

TEST(LocString, LanguagesGiveTheirSoundLetters)
{
    struct Case { int language; char letter; } cases[] = {
        {0, 'E'}, {1, 'F'}, {2, 'G'}, {3, 'I'}, {4, 'S'}, {5, 'P'}, {6, 'D'}, {-1, 'E'}, {7, 'E'}, {-2, 'E'},
    };
    for (const auto& c : cases) {
        SoundSetLanguage('?');
        LocString::SetLanguage(static_cast<LocString::Language>(c.language));
        EXPECT_EQ(LocString::GetLanguage(), c.language);
        EXPECT_EQ(SoundGetLanguage(), c.letter) << c.language;
    }
}

TEST(LocString, FallsBackByLanguageAndAtLastToTheKey)
{
    LocString onlyEnglish("k1", "en", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    LocString onlyItalian("k2", nullptr, nullptr, nullptr, nullptr, "it", nullptr, nullptr);
    LocString onlyFrench("k3", nullptr, "fr", nullptr, nullptr, nullptr, nullptr, nullptr);
    LocString spanishAndItalian("k4", nullptr, nullptr, nullptr, "es", "it", nullptr, nullptr);
    LocString all("k5", "en", "fr", "de", "es", "it", "pt", "nl");
    struct Case { int language; const LocString* s; const char* text; } cases[] = {
        {LocString::Spanish, &onlyEnglish, "en"},
        {LocString::English, &onlyItalian, "it"},
        {LocString::German, &onlyItalian, "it"},
        {LocString::French, &onlyItalian, "k2"},
        {LocString::German, &onlyFrench, "fr"},
        {LocString::Dutch, &onlyFrench, "k3"},
        {LocString::Italian, &spanishAndItalian, "it"},
        {LocString::Spanish, &spanishAndItalian, "es"},
        {LocString::Portuguese, &all, "pt"},
        {LocString::Dutch, &all, "nl"},
        {-1, &all, "k5"},
        {7, &all, "k5"},
    };
    for (const auto& c : cases) {
        LocString::SetLanguage(static_cast<LocString::Language>(c.language));
        EXPECT_STREQ(const_cast<LocString*>(c.s)->Char(nullptr, nullptr), c.text) << c.language;
    }
    EXPECT_STREQ(onlyItalian.GetLanguageText(LocString::English), "k2");
    EXPECT_STREQ(onlyItalian.GetLanguageText(LocString::Italian), "it");
    EXPECT_STREQ(onlyFrench.GetLanguageText(LocString::Portuguese), "k3");
    EXPECT_STREQ(all.GetLanguageText(-1), "");
    EXPECT_STREQ(all.GetLanguageText(9), "");
}

TEST(LocString, IsASharedSourceWithThreeChoices)
{
    LocString::SetLanguage(LocString::German);
    LocString s("Key");
    EXPECT_EQ(s.GetKind(), SimpString::Localised);
    EXPECT_EQ(s.GetChoiceCount(), 3);
    EXPECT_EQ(s.GetChoice(nullptr), LocString::German);
    EXPECT_TRUE(s.IsShared());
    EXPECT_TRUE(s.HasName("Key"));
    EXPECT_FALSE(s.HasName("key"));
    EXPECT_STREQ(s.GetName(), "Key");
}

TEST(ThousandsToCString, GroupsDigitsWithTheLanguagesSeparator)
{
    struct Case { int language; int value; const char* text; } cases[] = {
        {0, 0, "0"}, {0, 100, "100"}, {0, 999, "999"}, {0, 1000, "1,000"}, {0, 1234567, "1,234,567"},
        {0, 2147483647, "2,147,483,647"}, {2, 1234567, "1.234.567"}, {1, 1234567, "1,234,567"},
        {0, -123, "-123"}, {0, -1234, "-1,234"}, {2, -123456, "-123.456"},
        {0, -2147483647 - 1, "-2,147,483,648"},
    };
    for (const auto& c : cases) {
        LocString::SetLanguage(static_cast<LocString::Language>(c.language));
        EXPECT_STREQ(ThousandsToCString(c.value), c.text) << c.value;
    }
}
