#include "core/KwClipboard.h"

#include "win32/Windows.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(KwClipboard, FormatRecordsDescribeGlobalMemory)
{
    FORMATETC a {}, b {}, text {};
    EXPECT_EQ(KwClipboard::RegisterFormatHGlobal(&a, "KwHyperlink"), 0);
    EXPECT_EQ(KwClipboard::RegisterFormatHGlobal(&b, "KwHyperlink"), 0);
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
    ASSERT_EQ(KwClipboard::SetMediumDataHGlobal(&medium, 4, data), 0);
    EXPECT_EQ(medium.tymed, static_cast<DWORD>(TYMED_HGLOBAL));
    EXPECT_EQ(medium.pUnkForRelease, nullptr);
    data[0] = 'X';
    char buffer[8];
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
    other.tymed = TYMED_HGLOBAL;
    EXPECT_EQ(KwClipboard::GetMediumDataHGlobal(&other, sizeof buffer, buffer), -4);
}
