/*
 * Drives a KwCFile over real CFile objects, first with normal traffic on a read-write file, then
 * with calls that must fail. Failures reach the caller as stream exceptions, and Raised turns one
 * into a pair of code and text that can be compared.
 */
#include "core/KwCFile.h"
#include "StreamFixtures.h"
#include "mfc/CFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>


TEST(KwCFile, ReadsWritesAndSeeksThroughTheFile)
{
    CFile file(HomeFile("data.bin").c_str(), CFile::modeReadWrite | CFile::modeCreate);
    KwCFile s(&file);
    EXPECT_EQ(s.stWrite("0123456789", 10), 0);
    EXPECT_EQ(s.stGetLength(), 10u);
    EXPECT_EQ(s.stGetPosition(), 10u);
    EXPECT_EQ(s.stSeek(0, 2), 10);
    // From 10, four back is 6, so a read of 8 finds four bytes and returns 4 instead of failing.
    EXPECT_EQ(s.stSeek(-4, 1), 6);
    char buf[8] = {};
    EXPECT_EQ(s.stRead(buf, 8), 4);
    EXPECT_EQ(std::string(buf, 4), "6789");
    EXPECT_EQ(s.stRead(buf, 8), 0);
    EXPECT_EQ(s.stLock(0, 5, 0), 0);
    s.stUnlock(0, 5);
}

TEST(KwCFile, FailuresRaiseStreamExceptions)
{
    std::string name = HomeFile("short.bin");
    { CFile create(name.c_str(), CFile::modeWrite | CFile::modeCreate); create.Write("abc", 3); }
    CFile readOnly(name.c_str(), CFile::modeRead);
    KwCFile s(&readOnly);
    s.stSeek(1, 0);
    const std::string bounds = "KwCFile::stSeek - out of Bounds";
    // The file holds 3 bytes and the position is 1, so these seeks aim at 4, -1 and -1.
    struct Case { const char* what; std::function<void()> call; int code; std::string text; } cases[] = {
        {"seek past the end", [&] { s.stSeek(1, 2); }, 4, bounds},
        {"seek before the start", [&] { s.stSeek(-1, 0); }, 4, bounds},
        {"seek back too far", [&] { s.stSeek(-2, 1); }, 4, bounds},
        {"write to a read-only file", [&] { s.stWrite("x", 1); }, 2, "KwCFile::stWrite - CFileException caught"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Raised(c.call), std::make_pair(c.code, c.text)) << c.what;
    // The refused calls leave the position where the first seek put it.
    EXPECT_EQ(s.stGetPosition(), 1u);

    CFile closed;
    KwCFile none(&closed);
    char b;
    EXPECT_EQ(Raised([&] { none.stRead(&b, 1); }).first, 1);
    // A failed query must not pass for an empty file.
    EXPECT_EQ(Raised([&] { none.stGetLength(); }).first, 4);
    EXPECT_EQ(Raised([&] { none.stGetPosition(); }).first, 4);
}
