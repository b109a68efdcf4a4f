/*
 * Checks the row operations that draw a scaled row, and the map that tells them which source pixel
 * each destination pixel takes. BuildMap fills the map; an operation, chosen by an index and a
 * direction, walks it and blends. Fixed maps and random sizes test the first. Random rows compared
 * with the literal rules in ref test the second, followed by one pixel worked by hand.
 */
#include "imaging/ScaledRows.h"
#include "ReferenceBlend.h"

#include <gtest/gtest.h>

namespace {

TEST(ScaledRows, MapsSpreadTheSourceEvenly)
{
    struct Case {
        int source, length;
        std::vector<int> want;
    } cases[] = {
        {10, 4, {1, 3, 6, 8}},
        {4, 10, {0, 0, 1, 1, 1, 2, 2, 3, 3, 3}},
        {5, 5, {0, 1, 2, 3, 4}},
        {1, 3, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Filled with -1, which is no valid source index, so an entry left unwritten shows up.
        std::vector<int> map(c.length, -1);
        ScaledRows::BuildMap(c.source, c.length, map.data());
        EXPECT_EQ(map, c.want) << c.source << " over " << c.length;
    }
    std::mt19937 rng(3);
    for (int round = 0; round < 500; ++round) {
        int s = 1 + static_cast<int>(rng() % 3000), l = 1 + static_cast<int>(rng() % 3000);
        std::vector<int> map(l);
        ScaledRows::BuildMap(s, l, map.data());
        // Whatever the sizes, an entry must lie inside the source, and the entries must not step
        // backwards.
        for (int i = 0; i < l; ++i)
            ASSERT_TRUE(map[i] >= 0 && map[i] < s && (i == 0 || map[i] >= map[i - 1])) << s << " over " << l;
    }
}

TEST(ScaledRows, RandomRowsMatchReferenceInBothDirections)
{
    std::mt19937 rng(85);
    for (int index = 0; index < 4; ++index) {
        // Bit 1 of the index means no destination mask and bit 0 no source mask, so index 0 is the
        // operation with both.
        bool dstHasMask = !(index & 2), srcHasMask = !(index & 1);
        for (bool mirrored : {false, true}) {
            ScaledRowOp op = mirrored ? ScaledRows::Mirrored(index) : ScaledRows::Forward(index);
            for (int round = 0; round < 50; ++round) {
                // The width may be 0, and then the operation must write nothing. The columns are
                // random rather than ascending, so it has to follow the map and cannot assume an
                // order.
                int sw = 1 + static_cast<int>(rng() % 40), w = static_cast<int>(rng() % 60);
                std::vector<int> cols(w);
                for (int& c : cols)
                    c = static_cast<int>(rng() % sw);
                // The destination has one spare pixel at either end and drawing starts at pixel 1,
                // so a write past the row shows in the comparison.
                std::vector<uint8_t> s(3 * sw), sm(sw), d(3 * (w + 2)), dm(w + 2);
                ref::Randomize(s, rng);
                ref::RandomizeMask(sm, rng);
                ref::Randomize(d, rng);
                ref::RandomizeMask(dm, rng);
                std::vector<uint8_t> rd = d, rdm = dm;
                for (int i = 0; i < w; ++i) {
                    int x = 1 + (mirrored ? w - 1 - i : i);
                    const uint8_t* sp = &s[3 * cols[i]];
                    // Without a source mask the pixel counts as opaque, which is mask 0.
                    unsigned a = srcHasMask ? sm[cols[i]] : 0;
                    if (dstHasMask) {
                        ref::Blend24Mask(sp, a, &rd[3 * x], rdm[x]);
                    } else {
                        for (int k = 0; k < 3; ++k)
                            rd[3 * x + k] = ref::Blend24Channel(sp[k], rd[3 * x + k], a);
                    }
                }
                // A mirrored operation gets the address of its rightmost pixel and works
                // leftwards: for w = 5 it starts at pixel 5 and ends at pixel 1. With w = 0 the
                // start stays at 1, inside the buffer.
                int first = 1 + (mirrored && w > 0 ? w - 1 : 0);
                op(&d[3 * first], dstHasMask ? &dm[first] : nullptr, s.data(), srcHasMask ? sm.data() : nullptr,
                   cols.data(), w);
                ASSERT_EQ(d, rd) << "index " << index << " mirrored " << mirrored;
                // Compared even when the operation got no destination mask; the bytes must then be
                // as they were.
                ASSERT_EQ(dm, rdm) << "index " << index << " mirrored " << mirrored;
            }
        }
    }
}

TEST(ScaledRows, HalfTransparentOverTransparentAndOverHalf)
{
    int col = 0;
    uint8_t s[3] = {10, 20, 30}, sm = 128;
    uint8_t d[3] = {90, 90, 90}, dm = 255;
    ScaledRows::Forward(0)(d, &dm, s, &sm, &col, 1);
    EXPECT_TRUE(d[0] == 10 && d[1] == 20 && d[2] == 30 && dm == 128);
    // The second pass blends over the half-transparent pixel the first one left, so the mask
    // becomes 128 * 128 / 255 = 64.
    dm = 128;
    ScaledRows::Forward(0)(d, &dm, s, &sm, &col, 1);
    EXPECT_EQ(dm, 64);
}

} // namespace
