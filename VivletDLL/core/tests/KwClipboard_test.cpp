/*
 * Checks the helpers that fill clipboard format records and move bytes into and out of global
 * memory. The clipboard itself is not opened: records, mediums and blocks are made by the tests,
 * which also free the memory behind them.
 */
#include "core/KwClipboard.h"

#include "win32/Windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(KwClipboard, FormatRecordsDescribeGlobalMemory)
{
    FORMATETC a {}, b {}, text {};
    EXPECT_EQ(KwClipboard::RegisterFormatHGlobal(&a, "KwHyperlink"), 0);
    EXPECT_EQ(KwClipboard::RegisterFormatHGlobal(&b, "KwHyperlink"), 0);
    // Windows gives one id per registered name, taken from 0xC000 upwards, so two registrations of
    // the same name must agree.
    EXPECT_EQ(a.cfFormat, b.cfFormat);
    EXPECT_GE(a.cfFormat, 0xC000);
    EXPECT_EQ(a.ptd, nullptr);
    EXPECT_EQ(a.dwAspect, static_cast<DWORD>(DVASPECT_CONTENT));
    EXPECT_EQ(a.lindex, -1);
    EXPECT_EQ(a.tymed, static_cast<DWORD>(TYMED_HGLOBAL));
    EXPECT_EQ(KwClipboard::SetFormatHGlobal(&text, CF_TEXT), 0);
    EXPECT_EQ(text.cfFormat, CF_TEXT);
    FORMATETC none {};
    EXPECT_EQ(KwClipboard::RegisterFormatHGlobal(&none, ""), -1);
    EXPECT_EQ(none.tymed, static_cast<DWORD>(TYMED_HGLOBAL)) << "filled all the same";
}

TEST(KwClipboard, MediumCarriesACopyAndReadsNoMoreThanItHolds)
{
    STGMEDIUM medium {};
    char data[] = "rtf";
    // The size 4 counts the terminating NUL, which the string comparison below needs.
    ASSERT_EQ(KwClipboard::SetMediumDataHGlobal(&medium, 4, data), 0);
    EXPECT_EQ(medium.tymed, static_cast<DWORD>(TYMED_HGLOBAL));
    EXPECT_EQ(medium.pUnkForRelease, nullptr);
    // Changing the source afterwards shows that the medium holds its own copy.
    data[0] = 'X';
    char buffer[8];
    // The fill makes a write past the four stored bytes visible at index 4.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(KwClipboard::GetMediumDataHGlobal(&medium, sizeof buffer, buffer), 0);
    EXPECT_STREQ(buffer, "rtf");
    EXPECT_EQ(buffer[4], '#') << "the rest of the buffer stays as it was";
    ReleaseStgMedium(&medium);

    ASSERT_EQ(KwClipboard::SetMediumDataHGlobal(&medium, 0, nullptr), 0);
    EXPECT_EQ(KwClipboard::GetMediumDataHGlobal(&medium, 0, buffer), 0);
    ReleaseStgMedium(&medium);

    STGMEDIUM other {};
    other.tymed = TYMED_ISTREAM;
    EXPECT_EQ(KwClipboard::GetMediumDataHGlobal(&other, sizeof buffer, buffer), -4);
    // The type is now right but the handle is still null, which gives the same -4.
    other.tymed = TYMED_HGLOBAL;
    EXPECT_EQ(KwClipboard::GetMediumDataHGlobal(&other, sizeof buffer, buffer), -4);
}

TEST(KwClipboard, TextBlocksReadToTheirFirstNulAndByteBlocksWhole)
{
    const char bytes[] = "ab\0cd\0\0"; // and the literal's own NUL
    // Seven bytes go in: ab, a NUL, cd and two NULs. Reading them whole drops the two at the end
    // and keeps the inner one, which leaves five.
    HGLOBAL block = KwClipboard::TextBlock(bytes, sizeof bytes - 1);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(KwClipboard::BlockText(block)), "ab");
    const KwString whole = KwClipboard::BlockBytes(block);
    EXPECT_EQ(std::string(whole, static_cast<size_t>(whole.GetLength())), std::string("ab\0cd", 5))
        << "without the NULs that end it";
    // The block belongs to the caller, who has to free it.
    GlobalFree(block);
    // A block with no NUL is read no further than its size.
    HGLOBAL full = GlobalAlloc(GMEM_MOVEABLE, 2);
    std::memcpy(GlobalLock(full), "xy", 2);
    GlobalUnlock(full);
    EXPECT_EQ(KwClipboard::BlockText(full).GetLength(), 2);
    EXPECT_EQ(KwClipboard::BlockBytes(full).GetLength(), 2);
    GlobalFree(full);
    EXPECT_EQ(KwClipboard::BlockBytes(nullptr).GetLength(), 0);
}
