/*
 * Checks the row operations that BitmapRowOps hands out by index against slow per-pixel
 * references. The blends run over all byte pairs for whole ranges of mask values, split into
 * shards; random rows then cover both directions, many widths and the bytes around each row. The
 * operations write their destination in place, so each check refills or copies it before the call.
 * Masks are transparencies: 0 is opaque and 255 leaves the destination as it was.
 */
#include "imaging/BitmapRowOps.h"
#include "imaging/RowKernels.h"
#include "ReferenceBlend.h"
#include "Sanitizers.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Spare pixels on each side of a destination row, which come to 48 bytes of colour and 16 of mask.
constexpr int kGuard = 16;

// The source-mask values that shard `shard` of `shards` checks: all 256 / shards of them, or under
// a sanitizer, which checks the memory a blend touches and not its arithmetic (the default build
// checks every value), the first and the last of them.
std::vector<unsigned> ShardMasks(int shard, int shards)
{
    // Shard 3 of 16 covers 48 to 63. `shards` has to divide 256, or the highest mask values would
    // belong to no shard.
    const unsigned size = 256 / shards, first = shard * size, last = first + size - 1;
    if (VIVLET_UNDER_SANITIZER)
        return {first, last};
    std::vector<unsigned> masks;
    for (unsigned a = first; a <= last; ++a)
        masks.push_back(a);
    return masks;
}

// Blend 24 with mask, every (source, destination) byte pair in each colour channel for every
// (source mask, destination mask) pair; one shard of 16 source-mask values per test case.
class Blend24MaskExhaustive : public testing::TestWithParam<int> {};

TEST_P(Blend24MaskExhaustive, MatchesReferenceForEveryByte)
{
    // The row holds 65536 byte pairs rounded up to whole pixels, 65538 bytes in all. Byte k has
    // source k >> 8 and destination k & 255, so k = 4660 tests source 18 over destination 52, and
    // the last two bytes repeat source 0.
    constexpr int kPixels = (65536 + 2) / 3;
    std::vector<uint8_t> src(3 * kPixels), srcMask(kPixels), dst(3 * kPixels), dstMask(kPixels);
    for (int k = 0; k < 3 * kPixels; ++k)
        src[k] = static_cast<uint8_t>((k >> 8) & 255);
    BitmapRowOp op = BitmapRowOps::Forward(4);
    for (unsigned a : ShardMasks(GetParam(), 16)) {
        std::memset(srcMask.data(), static_cast<int>(a), kPixels);
        for (unsigned b = 0; b < 256; ++b) {
            // The operation overwrites both destination planes, so they are laid out afresh for
            // each b; the source rows are only read and can stay.
            for (int k = 0; k < 3 * kPixels; ++k)
                dst[k] = static_cast<uint8_t>(k);
            std::memset(dstMask.data(), static_cast<int>(b), kPixels);
            op(dst.data(), dstMask.data(), src.data(), srcMask.data(), kPixels, nullptr);
            // Mismatches are counted and asserted once per mask pair, because a shard compares
            // about 268 million colour bytes.
            int wrong = 0;
            for (int k = 0; k < 3 * kPixels; ++k)
                wrong += dst[k] != ref::Blend24MaskChannel((k >> 8) & 255, k & 255, a, b);
            ASSERT_EQ(wrong, 0) << "a=" << a << " b=" << b;
            // The resulting mask depends on the two mask values alone, so one reference value
            // serves the entire row.
            uint8_t mask = ref::Blend24MaskResultMask(a, b);
            for (int i = 0; i < kPixels; ++i)
                ASSERT_EQ(dstMask[i], mask) << "a=" << a << " b=" << b;
        }
    }
}

// The range ends at 15, and its 16 shards must match the count passed to ShardMasks for all 256
// masks to be covered.
INSTANTIATE_TEST_SUITE_P(SourceMaskShards, Blend24MaskExhaustive, testing::Range(0, 16));

TEST(BitmapRowOps, Blend24WithoutMaskMatchesReferenceForEveryByte)
{
    constexpr int kPixels = (65536 + 2) / 3;
    std::vector<uint8_t> src(3 * kPixels), srcMask(kPixels), dst(3 * kPixels);
    for (int k = 0; k < 3 * kPixels; ++k)
        src[k] = static_cast<uint8_t>((k >> 8) & 255);
    for (unsigned a = 0; a < 256; ++a) {
        std::memset(srcMask.data(), static_cast<int>(a), kPixels);
        for (int k = 0; k < 3 * kPixels; ++k)
            dst[k] = static_cast<uint8_t>(k);
        // Index 20 is the blend onto a destination without a mask, hence the null in place of its
        // mask row.
        BitmapRowOps::Forward(20)(dst.data(), nullptr, src.data(), srcMask.data(), kPixels, nullptr);
        for (int k = 0; k < 3 * kPixels; ++k)
            ASSERT_EQ(dst[k], ref::Blend24Channel((k >> 8) & 255, k & 255, a)) << "a=" << a << " k=" << k;
    }
}

// Blend 8 with mask for every source index, destination index, source code and destination
// code, with tables for 200 codes so that the codes above them are exercised too.
class Blend8MaskExhaustive : public testing::TestWithParam<int> {};

TEST_P(Blend8MaskExhaustive, MatchesReferenceForEveryByte)
{
    // Static, so the tables are built on first use and shared by the shards that run in one
    // process.
    static const ref::Tables tables(200);
    std::vector<uint8_t> src(65536), srcMask(65536), dst(65536), dstMask(65536);
    for (int k = 0; k < 65536; ++k)
        src[k] = static_cast<uint8_t>(k >> 8);
    for (unsigned a : ShardMasks(GetParam(), 8)) {
        std::memset(srcMask.data(), static_cast<int>(a), srcMask.size());
        for (unsigned b = 0; b < 256; ++b) {
            for (int k = 0; k < 65536; ++k)
                dst[k] = static_cast<uint8_t>(k);
            std::memset(dstMask.data(), static_cast<int>(b), dstMask.size());
            BitmapRowOps::Forward(0)(dst.data(), dstMask.data(), src.data(), srcMask.data(), 65536,
                                     &tables.tables);
            for (int k = 0; k < 65536; ++k) {
                // The reference blends in place, so d and m start as the destination's old index
                // and code and hold the expected result after the call.
                uint8_t d = static_cast<uint8_t>(k), m = static_cast<uint8_t>(b);
                ref::Blend8Mask(static_cast<uint8_t>(k >> 8), a, d, m, tables.alphaIndex, tables.alphaAlpha);
                ASSERT_TRUE(dst[k] == d && dstMask[k] == m) << "a=" << a << " b=" << b << " k=" << k;
            }
        }
    }
}

// Eight shards of 32 source codes each, in step with the 8 passed to ShardMasks.
INSTANTIATE_TEST_SUITE_P(SourceMaskShards, Blend8MaskExhaustive, testing::Range(0, 8));

TEST(BitmapRowOps, Blend8WithoutMaskMatchesReferenceForEveryByte)
{
    const ref::Tables tables(200);
    std::vector<uint8_t> src(65536), srcMask(65536), dst(65536);
    for (int k = 0; k < 65536; ++k)
        src[k] = static_cast<uint8_t>(k >> 8);
    for (unsigned a = 0; a < 256; ++a) {
        std::memset(srcMask.data(), static_cast<int>(a), srcMask.size());
        for (int k = 0; k < 65536; ++k)
            dst[k] = static_cast<uint8_t>(k);
        BitmapRowOps::Forward(16)(dst.data(), nullptr, src.data(), srcMask.data(), 65536, &tables.tables);
        for (int k = 0; k < 65536; ++k) {
            uint8_t d = static_cast<uint8_t>(k);
            ref::Blend8(static_cast<uint8_t>(k >> 8), a, d, tables.alphaIndex);
            ASSERT_EQ(dst[k], d) << "a=" << a << " k=" << k;
        }
    }
}

// The literal table of row operations, pixel by pixel; `mirrored` lays source pixel i on
// destination column width - 1 - i.
void ReferenceRow(int index, bool mirrored, uint8_t* d, uint8_t* dm, const uint8_t* s,
                  const uint8_t* sm, int w, const ref::Tables& t)
{
    // Source pixels are read left to right in both directions and only the destination column
    // turns round: at width 5, pixel 0 lands on column 4 when mirrored.
    for (int i = 0; i < w; ++i) {
        int c = mirrored ? w - 1 - i : i;
        switch (index) {
        case 0: ref::Blend8Mask(s[i], sm[i], d[c], dm[c], t.alphaIndex, t.alphaAlpha); break;
        case 2: d[c] = s[i], dm[c] = 0; break;
        case 4: ref::Blend24Mask(s + 3 * i, sm[i], d + 3 * c, dm[c]); break;
        case 6: std::memcpy(d + 3 * c, s + 3 * i, 3), dm[c] = 0; break;
        // Destinations that are only a mask take over the source's mask whatever its depth. A
        // source without one counts as opaque and writes 0, as in the next case.
        case 8: case 9: case 12: case 13: dm[c] = sm[i]; break;
        case 10: case 11: case 14: case 15: dm[c] = 0; break;
        case 16: ref::Blend8(s[i], sm[i], d[c], t.alphaIndex); break;
        case 18: d[c] = s[i]; break;
        case 20:
            for (int k = 0; k < 3; ++k)
                d[3 * c + k] = ref::Blend24Channel(s[3 * i + k], d[3 * c + k], sm[i]);
            break;
        case 22: std::memcpy(d + 3 * c, s + 3 * i, 3); break;
        // Reached by no operation under test, as the indices without a case have a null entry in
        // the tables.
        default: break;
        }
    }
}

// Every operation of both tables on seeded random rows of many widths, against the reference,
// with guard bytes on both sides of each destination row.
TEST(BitmapRowOps, RandomRowsMatchReferenceInBothDirections)
{
    const ref::Tables tables(120);
    std::mt19937 rng(20240531);
    const int widths[] = {0, 1, 2, 3, 5, 7, 8, 15, 16, 17, 31, 33, 64, 100, 257, 1023};
    for (int index = 0; index < 32; ++index) {
        // The index packs both formats: bits 8 and 16 say the destination lacks colour or mask,
        // bits 1 and 2 say the same of the source, and bit 4 means 24-bit colour.
        bool dstMaskOnly = index & 8, dstNoAlpha = index & 16;
        bool srcMaskOnly = index & 1, srcNoAlpha = index & 2;
        int ps = (index & 4) ? 3 : 1;
        for (bool mirrored : {false, true}) {
            BitmapRowOp op = mirrored ? BitmapRowOps::Mirrored(index) : BitmapRowOps::Forward(index);
            // Colour destinations need a source with colour, so below 8 and from 16 on only even
            // indices have an operation. With all of 8 to 15 that makes 16, and a destination with
            // neither plane has none.
            bool expectOp = index < 24 && !(index < 8 && srcMaskOnly) && !(index >= 16 && srcMaskOnly);
            ASSERT_EQ(op != nullptr, expectOp) << "index " << index;
            if (!op)
                continue;
            for (int w : widths) {
                // The extra source byte keeps the vectors from being empty at width 0, where
                // data() might be null and the call would no longer test a valid empty row.
                std::vector<uint8_t> s(3 * w + 1), sm(w + 1), d(3 * (w + 2 * kGuard)), dm(w + 2 * kGuard);
                ref::Randomize(s, rng);
                ref::RandomizeMask(sm, rng);
                ref::Randomize(d, rng);
                ref::RandomizeMask(dm, rng);
                // The copies include the guard bytes. The reference writes only inside the row, so
                // comparing entire vectors afterwards also catches writes beyond either end.
                std::vector<uint8_t> rd = d, rdm = dm;
                uint8_t* dRow = dstMaskOnly ? nullptr : d.data() + 3 * kGuard;
                uint8_t* dmRow = dstNoAlpha ? nullptr : dm.data() + kGuard;
                const uint8_t* sRow = srcMaskOnly ? nullptr : s.data();
                const uint8_t* smRow = srcNoAlpha ? nullptr : sm.data();
                // A mirrored operation gets a pointer to the last pixel and works backwards; at
                // width 0 there is none, so the start of the row is passed instead of an address
                // before it.
                int last = mirrored && w > 0 ? w - 1 : 0;
                op(dRow ? dRow + last * ps : nullptr, dmRow ? dmRow + last : nullptr, sRow, smRow, w,
                   &tables.tables);
                // The reference gets real rows even for planes the operation was denied, and must
                // leave those unchanged for the comparison to hold.
                ReferenceRow(index, mirrored, rd.data() + 3 * kGuard, rdm.data() + kGuard, s.data(),
                             sm.data(), w, tables);
                ASSERT_EQ(d, rd) << "index " << index << " mirrored " << mirrored << " width " << w;
                ASSERT_EQ(dm, rdm) << "index " << index << " mirrored " << mirrored << " width " << w;
            }
        }
    }
}

// Sprite rows: runs of opaque, clear and translucent mask bytes of every length and alignment,
// which the blend copies, skips and blends by groups, against the reference.
TEST(BitmapRowOps, Blend24OverRunsOfOpaqueAndClearPixelsMatchesReference)
{
    const ref::Tables tables(16);
    std::mt19937 rng(64);
    for (int round = 0; round < 400; ++round) {
        const int w = 1 + static_cast<int>(rng() % 150);
        std::vector<uint8_t> s(3 * w), sm, d(3 * (w + 2 * kGuard)), dm(w + 2 * kGuard);
        // Runs of 1 to 20 equal kinds are strung together until the row is full. The last may
        // overshoot, which is harmless because only w mask bytes belong to the row.
        while (static_cast<int>(sm.size()) < w) {
            const unsigned kind = rng() % 3, length = 1 + rng() % 20;
            for (unsigned k = 0; k < length; ++k)
                sm.push_back(kind == 0 ? 0 : kind == 1 ? 255 : static_cast<uint8_t>(rng()));
        }
        ref::Randomize(s, rng);
        ref::Randomize(d, rng);
        for (bool mirrored : {false, true}) {
            // The mask copy exists only because ReferenceRow takes one; its case 20 does not write
            // to it.
            std::vector<uint8_t> got = d, want = d, mask = dm;
            BitmapRowOp op = mirrored ? BitmapRowOps::Mirrored(20) : BitmapRowOps::Forward(20);
            op(got.data() + 3 * (kGuard + (mirrored ? w - 1 : 0)), nullptr, s.data(), sm.data(), w, &tables.tables);
            ReferenceRow(20, mirrored, want.data() + 3 * kGuard, mask.data() + kGuard, s.data(), sm.data(), w, tables);
            ASSERT_EQ(got, want) << "round " << round << " width " << w << " mirrored " << mirrored;
        }
        // Both ways of blending the groups that are neither clear nor opaque.
        for (bool groups : {false, true}) {
            std::vector<uint8_t> got = d, want = d, mask = dm;
            // Both settings of `groups` are held to the same reference, so the choice between them
            // may affect speed but not a single byte.
            RowKernels::Blend24Forward(got.data() + 3 * kGuard, w, s.data(), sm.data(), groups);
            ReferenceRow(20, false, want.data() + 3 * kGuard, mask.data() + kGuard, s.data(), sm.data(), w, tables);
            ASSERT_EQ(got, want) << "round " << round << " width " << w << " groups " << groups;
        }
    }
}

// An operation that lacks a pointer it needs leaves the destination alone.
TEST(BitmapRowOps, MissingRowsDrawNothing)
{
    const ref::Tables tables(16);
    // The source mask is opaque, so an operation that went ahead despite a missing row would
    // visibly replace the 9s or the 77s.
    uint8_t s[6] = {1, 2, 3, 4, 5, 6}, sm[2] = {0, 0};
    for (int index : {0, 2, 4, 6, 8, 16, 18, 20, 22}) {
        for (int missing = 0; missing < 4; ++missing) {
            uint8_t d[6] = {9, 9, 9, 9, 9, 9}, dm[2] = {77, 77};
            uint8_t* dp = missing == 0 ? nullptr : d;
            uint8_t* dmp = missing == 1 ? nullptr : dm;
            const uint8_t* sp = missing == 2 ? nullptr : s;
            const uint8_t* smp = missing == 3 ? nullptr : sm;
            // Colour destinations need their colour row, indices below 16 need the mask row, and
            // all but 8 need source colour or, in its place, nothing else here. The source mask
            // matters only to the blends and to the mask copy. Other combinations are skipped,
            // since the operation may rightly draw without that row.
            bool needed = (missing == 0 && index < 8) || (missing == 0 && index >= 16) ||
                          (missing == 1 && index < 16) || (missing == 2 && index != 8) ||
                          (missing == 3 && (index == 0 || index == 4 || index == 8 || index == 16 || index == 20));
            if (!needed)
                continue;
            BitmapRowOps::Forward(index)(dp, dmp, sp, smp, 2, &tables.tables);
            const uint8_t untouched[6] = {9, 9, 9, 9, 9, 9};
            EXPECT_EQ(std::memcmp(d, untouched, 6), 0) << index << " missing " << missing;
            EXPECT_TRUE(dm[0] == 77 && dm[1] == 77) << index << " missing " << missing;
        }
    }
}

// One pixel before and after a blend: `s` and `a` are the source's colour and mask, `d` and `b`
// the destination's.
struct Golden {
    const char* what;
    uint8_t s[3], a, d[3], b;
    uint8_t wantD[3], wantB;
};

TEST(BitmapRowOps, Blend24WithMaskWorkedCases)
{
    // Over an opaque destination, black at mask 128 leaves 255 * 128 / 255 = 128 and the result
    // stays opaque. A transparent destination adds no colour, so the source's colour survives
    // whole and its mask of 128 carries over.
    const Golden cases[] = {
        {"opaque over transparent", {10, 20, 30}, 0, {200, 200, 200}, 255, {10, 20, 30}, 0},
        {"half over half", {200, 200, 200}, 128, {100, 100, 100}, 128, {166, 166, 166}, 64},
        {"half over opaque", {0, 0, 0}, 128, {255, 255, 255}, 0, {128, 128, 128}, 0},
        {"half over transparent", {40, 50, 60}, 128, {1, 2, 3}, 255, {40, 50, 60}, 128},
        {"transparent over anything", {40, 50, 60}, 255, {1, 2, 3}, 255, {1, 2, 3}, 255},
    };
    for (const Golden& g : cases) {
        // The operation writes through these pointers, so it works on copies and the table stays
        // constant.
        uint8_t d[3] = {g.d[0], g.d[1], g.d[2]}, b = g.b;
        BitmapRowOps::Forward(4)(d, &b, g.s, &g.a, 1, nullptr);
        EXPECT_TRUE(d[0] == g.wantD[0] && d[1] == g.wantD[1] && d[2] == g.wantD[2] && b == g.wantB)
            << g.what << ": got " << int(d[0]) << "," << int(d[1]) << "," << int(d[2]) << " mask " << int(b);
    }
}

TEST(BitmapRowOps, IndexCombinesDestinationAndSourceFormatBits)
{
    // destination mask only (1) and source 24-bit with no alpha (4 | 2)
    EXPECT_EQ(BitmapRowOps::Index(0x1 | 0x800, 0x4 | 0x2 | 0x2000), 14);
    // The destination's bits sit above the source's three: 2 * 8 + 4 = 20. The case above gives 1
    // * 8 + 6 = 14, its higher flags 0x800 and 0x2000 being dropped.
    EXPECT_EQ(BitmapRowOps::Index(0x2, 0x4), 20);
    // Both lookups answer null outside 0 to 31, so a caller has to test the result before calling
    // it.
    EXPECT_EQ(BitmapRowOps::Forward(32), nullptr);
    EXPECT_EQ(BitmapRowOps::Mirrored(-1), nullptr);
}

} // namespace
