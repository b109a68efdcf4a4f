/*
 * Compares the row operations for a uniform colour, forward and mirrored, with a plain loop over
 * pixels. The operation index is made of bits: 1 for an opaque source, 2 for three bytes per
 * pixel, 4 for no colour row and 8 for no mask row. Indices from 12 up would leave no row at all
 * and must be null.
 */
#include "imaging/UniRowOps.h"
#include "ReferenceBlend.h"

#include <gtest/gtest.h>

namespace {

constexpr int kRowGuard = 8;

// The uniform picture's table, literally: the colour as source value and the picture's
// transparency as source mask for every pixel.
void ReferenceRow(int index, bool mirrored, uint8_t* d, uint8_t* dm, const RowKernels::UniformSource& c,
                  int w, const ref::Tables& t)
{
    // The transparency is handed to the blend functions as a byte, just like a mask value.
    uint8_t a = static_cast<uint8_t>(c.alpha);
    for (int i = 0; i < w; ++i) {
        // d and dm point to the left end in both directions here, unlike the operation, which gets
        // its starting pixel. As no pixel depends on another, mirrored changes the order of the
        // loop and not its result.
        int x = mirrored ? w - 1 - i : i;
        switch (index) {
        case 0: ref::Blend8Mask(c.index, a, d[x], dm[x], t.alphaIndex, t.alphaAlpha); break;
        case 1: d[x] = c.index, dm[x] = 0; break;
        case 2: ref::Blend24Mask(c.color, a, d + 3 * x, dm[x]); break;
        case 3: std::copy(c.color, c.color + 3, d + 3 * x), dm[x] = 0; break;
        // Without a colour row the transparency is stored as it is, not blended with the old mask,
        // and the pixel size makes no difference.
        case 4: case 6: dm[x] = a; break;
        case 5: case 7: dm[x] = 0; break;
        case 8: ref::Blend8(c.index, a, d[x], t.alphaIndex); break;
        case 9: d[x] = c.index; break;
        case 10:
            for (int k = 0; k < 3; ++k)
                d[3 * x + k] = ref::Blend24Channel(c.color[k], d[3 * x + k], a);
            break;
        case 11: std::copy(c.color, c.color + 3, d + 3 * x); break;
        default: break;
        }
    }
}

TEST(UniRowOps, RandomRowsMatchReferenceInBothDirections)
{
    const ref::Tables tables(90);
    std::mt19937 rng(606);
    for (int index = 0; index < 16; ++index) {
        int ps = (index & 2) ? 3 : 1;
        for (bool mirrored : {false, true}) {
            UniRowOp op = mirrored ? UniRowOps::Mirrored(index) : UniRowOps::Forward(index);
            ASSERT_EQ(op != nullptr, index < 12) << index;
            if (!op)
                continue;
            for (int round = 0; round < 40; ++round) {
                int w = static_cast<int>(rng() % 70);
                // Opaque operations get transparency 0, in keeping with the reference, which
                // ignores the value for odd indices.
                RowKernels::UniformSource c{{uint8_t(rng()), uint8_t(rng()), uint8_t(rng())}, uint8_t(rng()),
                                            (index & 1) ? 0u : ref::RandomMask(rng)};
                // The colour buffer is sized for three bytes per pixel even when the operation
                // uses one. The spare bytes must stay unchanged like the guards.
                std::vector<uint8_t> d(3 * (w + 2 * kRowGuard)), dm(w + 2 * kRowGuard);
                ref::Randomize(d, rng);
                ref::RandomizeMask(dm, rng);
                std::vector<uint8_t> rd = d, rdm = dm;
                // Width 0 occurs too. It keeps the offset at 0, since w - 1 would point one pixel
                // before the row.
                int last = mirrored && w > 0 ? w - 1 : 0;
                uint8_t* dRow = (index & 4) ? nullptr : d.data() + 3 * kRowGuard + last * ps;
                uint8_t* dmRow = (index & 8) ? nullptr : dm.data() + kRowGuard + last;
                op(dRow, dmRow, w, c, &tables.tables);
                ReferenceRow(index, mirrored, rd.data() + 3 * kRowGuard, rdm.data() + kRowGuard, c, w, tables);
                ASSERT_EQ(d, rd) << "index " << index << " mirrored " << mirrored << " width " << w;
                ASSERT_EQ(dm, rdm) << "index " << index << " mirrored " << mirrored << " width " << w;
            }
        }
    }
}

TEST(UniRowOps, WorkedCases)
{
    // opaque red fills 24-bit pixels with blue 0, green 0, red 255 and makes them opaque
    RowKernels::UniformSource red{{0, 0, 255}, 0, 0};
    uint8_t d[6] = {1, 2, 3, 4, 5, 6}, dm[2] = {255, 9};
    UniRowOps::Forward(UniRowOps::Index(0, 0x4 | 0x2))(d, dm, 2, red, nullptr);
    const uint8_t wantRed[6] = {0, 0, 255, 0, 0, 255};
    EXPECT_TRUE(std::equal(d, d + 6, wantRed) && dm[0] == 0 && dm[1] == 0);

    // half-transparent black over opaque white and over a fully transparent pixel
    RowKernels::UniformSource shade{{0, 0, 0}, 0, 128};
    uint8_t w[6] = {255, 255, 255, 7, 7, 7}, wm[2] = {0, 255};
    // The first pixel keeps 255 * 128 / 255 = 128 of its white and stays opaque, as 128 * 0 / 255
    // = 0. The second has nothing to keep, so its 7s give way to black and its mask falls from 255
    // to 128.
    UniRowOps::Forward(UniRowOps::Index(0, 0x4))(w, wm, 2, shade, nullptr);
    const uint8_t wantShade[6] = {128, 128, 128, 0, 0, 0};
    EXPECT_TRUE(std::equal(w, w + 6, wantShade)) << int(w[0]) << " " << int(w[3]);
    EXPECT_EQ(wm[0], 0);
    EXPECT_EQ(wm[1], 128);
}

} // namespace
