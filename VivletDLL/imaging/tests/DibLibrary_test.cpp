/*
 * Tests the DIBL functions and the helpers beside them: trailing backslashes, dates, directories,
 * palettes and the file error box. Several tests work through state of the whole process, namely
 * the Intl profile, the current directory, the sound turn callback and the message box hook. The
 * date test counts on Intl being unset when it starts; the directory, callback and hook are put
 * back by the tests that change them.
 */
#include "imaging/DibLibrary.h"
#include "imaging/DibRoutines.h"
#include "win32/MessageBox.h"
#include "win32/PathMapping.h"
#include "win32/Profile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

TEST(DibLibrary, BackslashHelpers)
{
    // Both helpers return the character that was last before the call, or 0 for an empty path. An
    // empty path stays empty, since a lone backslash would turn it into the root.
    struct Case {
        const char* path;
        char need, no;
        const char *afterNeed, *afterNo;
    } cases[] = {
        {"C:\\data", 'a', 'a', "C:\\data\\", "C:\\data"},
        {"C:\\data\\", '\\', '\\', "C:\\data\\", "C:\\data"},
        {"", 0, 0, "", ""},
        {"\\", '\\', '\\', "\\", ""},
    };
    for (const Case& c : cases) {
        char need[32] = {}, no[32] = {};
        std::strcpy(need, c.path);
        std::strcpy(no, c.path);
        EXPECT_EQ(NeedBackSlash(need), c.need) << c.path;
        EXPECT_STREQ(need, c.afterNeed);
        EXPECT_EQ(NoBackSlash(no), c.no) << c.path;
        EXPECT_STREQ(no, c.afterNo);
    }
    // The size counts the whole buffer: "abc" with its terminator fills 4 bytes, so a backslash
    // needs 5. The '#' lies just past the first size given.
    char full[5] = {'a', 'b', 'c', 0, '#'};
    EXPECT_EQ(NeedBackSlashN(full, 4), 0) << "no room for the backslash";
    EXPECT_STREQ(full, "abc");
    EXPECT_EQ(NeedBackSlashN(full, 5), 'c') << "exactly room";
    EXPECT_STREQ(full, "abc\\");
    // With no terminator within the given size the function must give up rather than read on.
    char unterminated[3] = {'a', 'b', 'c'};
    EXPECT_EQ(NeedBackSlashN(unterminated, 3), 0);
    EXPECT_EQ(NeedBackSlash(nullptr) + NoBackSlash(nullptr), 0);
}

TEST(DibLibrary, DateInTheProfilesOrder)
{
    std::tm date{};
    // tm_mon counts from 0 and tm_year from 1900, hence month 12 and year 2026.
    date.tm_mday = 24, date.tm_mon = 11, date.tm_year = 126;
    char out[64];
    EXPECT_EQ(StrDateOf(out, date), 10);
    EXPECT_STREQ(out, "12.24.2026") << "defaults: month first, a dot";
    struct Case {
        // Order 0 puts the month first, 1 the day and 2 the year. A separator is cut to 4
        // characters, so "abcdef" yields "abcd".
        const char *order, *separator, *text;
    } cases[] = {{"0", "/", "12/24/2026"}, {"1", ".", "24.12.2026"}, {"2", "-", "2026-12-24"}, {"1", "abcdef", "24abcd12abcd2026"}};
    for (const Case& c : cases) {
        WriteProfileStringA("Intl", "iDate", c.order);
        WriteProfileStringA("Intl", "sDate", c.separator);
        EXPECT_EQ(StrDateOf(out, date), static_cast<int>(std::strlen(c.text)));
        EXPECT_STREQ(out, c.text);
    }
    EXPECT_GE(StrCurrDate(out), 8);
}

TEST(DibLibrary, ChangeDirIgnoresTheDrive)
{
    char before[4096];
    GetCurrentDirectoryA(sizeof before, before);
    // VIVLET_HOME must be set, as a std::string cannot be built from a null pointer.
    const std::string home = std::getenv("VIVLET_HOME");
    std::filesystem::create_directories(home + "/sub dir");
    EXPECT_EQ(ChangeDir(("C:" + home + "/sub dir").c_str()), 1);
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(home + "/sub dir"));
    EXPECT_EQ(ChangeDir((home + "/missing").c_str()), 0);
    EXPECT_EQ(ChangeDir(nullptr), 0);
    SetCurrentDirectoryA(before);
}

int g_turns = 0;

TEST(DibLibrary, BitmapFunctionsGiveTheMixerItsTurn)
{
    // Returning the count times ten shows in a result which turn it came from: 20 from
    // DIBLMirror256 means the second turn, passed on. DIBLDraw and DIBLLoadFromResource take a
    // turn but return 0 and null, while DIBLLoad takes none.
    SetDibSoundTurn([] { return ++g_turns * 10; });
    EXPECT_EQ(DIBLDraw(nullptr, nullptr, 0, 0), 0);
    EXPECT_EQ(g_turns, 1);
    EXPECT_EQ(DIBLMirror256(nullptr), 20);
    EXPECT_EQ(DIBLDibMapToPalette(nullptr, nullptr), 30);
    EXPECT_EQ(DIBLDibDrawWithMask(nullptr, nullptr, nullptr, 0, 0, 1, 1, 0, 0), 40);
    EXPECT_EQ(DIBLLoadFromResource("X", nullptr), nullptr);
    EXPECT_EQ(g_turns, 5);
    EXPECT_EQ(DIBLLoad("missing.bmp"), nullptr);
    EXPECT_EQ(g_turns, 5);
    SetDibSoundTurn(nullptr);

    BITMAPINFOHEADER* dib = DibCreate(8, 7, 3);
    EXPECT_EQ(DIBLWidth(dib) * 10 + DIBLHeight(dib), 73);
    EXPECT_EQ(DIBLWidth(nullptr) + DIBLHeight(nullptr), 0);
    DIBLFree(dib);
    DIBLFree(nullptr);
}

TEST(DibLibrary, PalettesFromTheTableOrTheStockColours)
{
    EXPECT_EQ(CreateDIBPalette(nullptr), nullptr);
    BITMAPINFOHEADER* dib = DibCreate(4, 2, 2);
    HPALETTE table = CreateDIBPalette(dib);
    PALETTEENTRY e[256] = {};
    ASSERT_EQ(GetPaletteEntries(table, 0, 256, e), 16u);
    EXPECT_EQ(e[9].peRed * 1000 + e[9].peBlue, 255000);
    DeleteObject(table);
    // With no colour count the palette comes from the stock one, filled up to 256 entries.
    dib->biClrUsed = 0;
    HPALETTE stock = CreateDIBPalette(dib);
    ASSERT_EQ(GetPaletteEntries(stock, 0, 256, e), 256u);
    PALETTEENTRY s[256] = {};
    const UINT stockCount = GetPaletteEntries(static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), 0, 256, s);
    ASSERT_LT(stockCount, 256u);
    EXPECT_EQ(e[stockCount - 1].peRed, s[stockCount - 1].peRed);
    EXPECT_EQ(e[255].peRed + e[255].peGreen + e[255].peBlue, 0) << "the spare entries are black";
    DeleteObject(stock);
    DibFree(dib);
}

TEST(DibLibrary, FileErrorBoxThroughTheHook)
{
    std::string text, caption;
    UINT type = 0;
    SetMessageBoxHook([&](HWND, const char* t, const char* c, UINT f) {
        text = t, caption = c, type = f;
        return IDRETRY;
    });
    EXPECT_EQ(FileIoErrorBox(MB_RETRYCANCEL), IDRETRY);
    // The hook holds references to locals of this test, so it has to go before they do.
    SetMessageBoxHook(nullptr);
    EXPECT_EQ(text, "Unable to access neccecary data");
    EXPECT_EQ(caption, "File IO error");
    EXPECT_EQ(type, static_cast<UINT>(MB_RETRYCANCEL | MB_SYSTEMMODAL));
    DebugStrOut("nothing");
    EXPECT_EQ(GetPysicalMem() + GetMemoryInfo(), 0);
}

} // namespace
