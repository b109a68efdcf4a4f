/*
 * Checks how a page name is matched to its row, what a lookup writes to its out arguments, and
 * that a lookup fills the table by itself.
 */
#include "pages/WinWinPageTable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(WinWinPageTable, PageNamesFindTheirRowWithoutCaseAndWithoutTheirEnding)
{
    struct Case {
        const char* page;
        bool found;
        int left = 0, top = 0, right = 0, bottom = 0;
        BYTE child = 0;
        int kind = 0;
        BYTE second = 0;
    };
    // The last four characters are dropped whatever they are: "WinMenuXXXX" matches like
    // "WinMenuPage", while "WinMenu" shrinks to "Win" and finds nothing. "Page" leaves an empty
    // name and "abc" is shorter than the ending.
    for (Case c : {Case{"WinMenuPage", true, 0, 10, 2, 10, 0, 1, 0},
                   Case{"wINmENUpAGE", true, 0, 10, 2, 10, 0, 1, 0},
                   Case{"WinMenuXXXX", true, 0, 10, 2, 10, 0, 1, 0},
                   Case{"ImageBankPage", true, 0, 1, 4, 0, 1, 0, 1},
                   Case{"PortfolioTextEditPage", true, 4, 1, 6, 4, 0, 2, 0},
                   Case{"toolbar.arbeitsschrittPage", true, 0, 0, 0, 0, 0, 2, 0},
                   Case{"WinMenu", false},
                   Case{"StartUpScreenPage", false},
                   Case{"AutoUnion", false},
                   Case{"Page", false},
                   Case{"abc", false},
                   Case{"", false}}) {
        SCOPED_TRACE(c.page);
        // No expected row holds -1 or 9, so a value that was not written shows up.
        int left = -1, top = -1, right = -1, bottom = -1, kind = -1;
        BYTE child = 9, second = 9;
        ASSERT_EQ(WinWinPageTable::Lookup(c.page, &left, &top, &right, &bottom, &child, &kind, &second), c.found);
        if (!c.found) {
            EXPECT_EQ(left, -1) << "nothing is written without a row";
            continue;
        }
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(top, c.top);
        EXPECT_EQ(right, c.right);
        EXPECT_EQ(bottom, c.bottom);
        EXPECT_EQ(child, c.child);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(second, c.second);
    }
    EXPECT_FALSE(WinWinPageTable::Lookup(nullptr));
}

TEST(WinWinPageTable, ALookupFillsTheTableAndTakesAnyOutArguments)
{
    int bottom = 0;
    // Null is passed for the values not wanted, and the arguments after bottom are left to their
    // defaults.
    EXPECT_TRUE(WinWinPageTable::Lookup("HyperlinkPage", nullptr, nullptr, nullptr, &bottom));
    EXPECT_EQ(bottom, 241);
    EXPECT_TRUE(WinWinPageTable::IsFilled());
    EXPECT_TRUE(s_bWinWinPagesActive);
    // Filling a table that is already filled must leave its rows findable.
    WinWinPageTable::Fill();
    EXPECT_TRUE(WinWinPageTable::Lookup("AboutPage"));
}

} // namespace
