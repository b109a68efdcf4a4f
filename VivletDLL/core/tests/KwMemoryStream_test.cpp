/*
 * Tests the memory stream in its two forms: built empty, it grows a block of its own as it is
 * written, and built over a caller's block, it only reads. Positions run from 0 up to and
 * including the length, and a seek beyond either end raises.
 */
#include "core/KwMemoryStream.h"
#include "StreamFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>


TEST(KwMemoryStream, WritesGrowTheBlockAndReadBackThroughTheSameFace)
{
    KwMemoryStream s;
    KwFileStream& face = s;
    EXPECT_EQ(face.stWrite("hello ", 6), 0);
    EXPECT_EQ(face.stWrite("world", 5), 0);
    EXPECT_EQ(face.stGetLength(), 11u);
    // 11 - 5 is 6, the w of world, which the next write replaces without changing the length.
    EXPECT_EQ(face.stSeek(-5, 2), 6);
    EXPECT_EQ(face.stWrite("W", 1), 0);
    EXPECT_EQ(face.stSeek(0, 0), 0);
    char buf[32] = {};
    EXPECT_EQ(face.stRead(buf, sizeof buf), 11);
    EXPECT_EQ(std::string(buf), "hello World");
    EXPECT_EQ(face.stRead(buf, sizeof buf), 0);
    EXPECT_EQ(face.stGetPosition(), 11u);
}

TEST(KwMemoryStream, ReadsACallersBlockInPlaceAndRefusesWrites)
{
    const char text[] = "abcdefgh";
    KwMemoryStream s(text, 8);
    char buf[5] = {};
    EXPECT_EQ(s.stRead(buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "abc");
    EXPECT_EQ(s.stRead(buf, 0), 0);
    EXPECT_EQ(s.stRead(buf, 5), 5);
    EXPECT_EQ(std::string(buf, 5), "defgh");
    EXPECT_EQ(s.stRead(buf, 5), 0);
    EXPECT_EQ(Raised([&] { s.stWrite("x", 1); }).first, 2);
}

TEST(KwMemoryStream, SeeksWithinTheBlockOnly)
{
    const char text[] = "0123456789";
    KwMemoryStream s(text, 10);
    // The first three cases are chained: 4, then 4 + 2 = 6, then 6 - 6 = 0.
    struct Case { long offset; int origin; long expected; } cases[] = {
        {4, 0, 4}, {2, 1, 6}, {-6, 1, 0}, {0, 2, 10}, {-10, 2, 0}, {10, 0, 10},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s.stSeek(c.offset, c.origin), c.expected) << c.offset << "," << c.origin;
    s.stSeek(3, 0);
    // From position 3, going back 4 would give -1, and 3 is no valid origin. The expected field is
    // not used here.
    Case bad[] = {{11, 0, 0}, {-1, 0, 0}, {1, 2, 0}, {-4, 1, 0}, {0, 3, 0}};
    for (const auto& c : bad) {
        EXPECT_EQ(Raised([&] { s.stSeek(c.offset, c.origin); }).first, 4) << c.offset << "," << c.origin;
        // A refused seek must not move the position, and the relative case relies on that too.
        EXPECT_EQ(s.stGetPosition(), 3u);
    }
}
