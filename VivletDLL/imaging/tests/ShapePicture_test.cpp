/*
 * Checks shape pictures, whose rows hold one value per pixel from 0 (first colour) to 255 (second
 * colour) as run and literal codes. The early tests compare codes, sizes and hot spots with
 * hand-worked numbers for glyph, bitmap and refused input. The last one paints random shapes and
 * compares the destination with a slow per-pixel model. Decode links the two halves: it is proved
 * against literal codes first, then turns a shape's own rows into the values that ReferencePixel
 * composes.
 */
#include "imaging/ColorUnion.h"
#include "imaging/ShapePicture.h"
#include "PictureFixtures.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Encode(const Bytes& values)
{
    // The worst case alternates lone literals (two bytes) with runs of one (one byte), three bytes
    // for two pixels; the extra 2 covers an odd last literal.
    Bytes out(values.size() * 3 / 2 + 2);
    out.resize(ShapePicture::EncodeRow(values.data(), static_cast<int>(values.size()), out.data()));
    return out;
}

// The row's values, read back from its codes by the format's table.
Bytes Decode(const uint8_t* codes, int width)
{
    Bytes v;
    while (static_cast<int>(v.size()) < width) {
        uint8_t c = *codes++;
        // Codes below 0x80 count up to 64 pixels, the others up to 128. A run passing the width is
        // kept whole, so an overlong row fails the comparison.
        int n = (c < 0x80 ? c & 0x3F : c & 0x7F) + 1;
        for (int k = 0; k < n; ++k)
            v.push_back(c < 0x40 ? *codes++ : c < 0x80 ? 0 : 255);
    }
    return v;
}

TEST(ShapePicture, EncodesRunsAndLiterals)
{
    // Seventy equal values of 100 still go out as literals, since only 0 and 255 have run codes:
    // 0x3F with 64 bytes, then 0x05 with the other 6.
    Bytes seventy(70, 100), lit1 = {0x3F}, lit2 = {0x05};
    lit1.insert(lit1.end(), 64, 100);
    lit2.insert(lit2.end(), 6, 100);
    lit1.insert(lit1.end(), lit2.begin(), lit2.end());
    struct Case {
        Bytes values, codes;
    } cases[] = {
        {Bytes(200, 255), {0xFF, 0xC7}},
        {{0, 0, 128, 200, 255}, {0x41, 0x01, 128, 200, 0x80}},
        {seventy, lit1},
        {Bytes(65, 0), {0x7F, 0x40}},
        {{7}, {0x00, 7}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Encode(c.values), c.codes) << c.values.size();
        EXPECT_EQ(Decode(c.codes.data(), static_cast<int>(c.values.size())), c.values);
    }
}

TEST(ShapePicture, GlyphLevelsRowsAndHotSpot)
{
    // 3 x 2 grey glyph, rows top-down padded to 4: top row levels 1, 32, 63; bottom 0, 64, 64.
    char bits[] = {1, 32, 63, 0, 0, 64, 64, 0};
    GLYPHMETRICS gm{3, 2, {-1, 5}, 7, 0};
    // Level 0 becomes 255 and level 64 becomes 0. Level 32 is 127.5 of 255, rounded to 128, which
    // leaves 127. Row 1 is the glyph's top row because shape rows count from the bottom.
    ShapePicture grey(&gm, bits, true);
    EXPECT_EQ(grey.GetXSize() * 10 + grey.GetYSize(), 32);
    EXPECT_EQ(grey.GetHotX(), 1);
    EXPECT_EQ(grey.GetHotY(), 2 - 5 - 1);
    EXPECT_EQ(grey.GetOrigXSize(), 7);
    EXPECT_EQ(Decode(grey.GetRowCodes(1), 3), (Bytes{251, 127, 4}));
    EXPECT_EQ(Decode(grey.GetRowCodes(0), 3), (Bytes{255, 0, 0}));

    char mono[] = {char(0xA0), 0, 0, 0, char(0x40), 0, 0, 0};
    // One bit per pixel, rows padded to four bytes: 0xA0 starts 101, and a set bit gives 0, hence
    // 0, 255, 0.
    ShapePicture bitmap(&gm, mono, false);
    EXPECT_EQ(Decode(bitmap.GetRowCodes(1), 3), (Bytes{0, 255, 0}));
    EXPECT_EQ(Decode(bitmap.GetRowCodes(0), 3), (Bytes{255, 0, 255}));
}

TEST(ShapePicture, ValueBitmapsAreTrimmedAndOversampledOnesAveraged)
{
    // 7 x 5, rows padded to 8: the shape sits in columns 2-4 of rows 1-2.
    Bytes values(8 * 5, 255);
    values[1 * 8 + 2] = 0;
    values[2 * 8 + 4] = 9;
    BITMAPINFOHEADER h{40, 7, 5, 1, 8, 0, 0, 0, 0, 0, 0};
    // Trimming drops two columns and one row before the shape, so the hot spot moves from (3, 3)
    // to (1, 2). Buffer order is kept: buffer row 1 becomes shape row 0.
    ShapePicture trimmed(&h, values.data(), 3, 3, 7, 5);
    EXPECT_EQ(trimmed.GetXSize() * 10 + trimmed.GetYSize(), 32);
    EXPECT_EQ(trimmed.GetHotX() * 10 + trimmed.GetHotY(), 12);
    EXPECT_EQ(Decode(trimmed.GetRowCodes(0), 3), (Bytes{0, 255, 255}));
    EXPECT_EQ(Decode(trimmed.GetRowCodes(1), 3), (Bytes{255, 255, 9}));
    Bytes empty(8 * 2, 255);
    BITMAPINFOHEADER h2{40, 7, 2, 1, 8, 0, 0, 0, 0, 0, 0};
    // With nothing but 255 there is no box to trim to; a 1 x 1 shape with hot spot (0, 0) is
    // expected.
    ShapePicture none(&h2, empty.data(), 3, 3, 7, 2);
    EXPECT_EQ(none.GetXSize() * 1000 + none.GetYSize() * 100 + none.GetHotX() * 10 + none.GetHotY(), 1100);

    // 9 x 8 at four times: wideWidth 12 is clamped to 9, giving 2 x 2 shape pixels.
    Bytes wide(9 * 8, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 4; x < 8; ++x)
            wide[y * 9 + x] = static_cast<uint8_t>(y * 4 + x);
    wide[4 * 9 + 0] = 255;
    BITMAPINFOHEADER w{40, 9, 8, 1, 8, 0, 0, 0, 0, 0, 0};
    // Rows are packed at 9 bytes here, without padding. Each shape pixel is the rounded mean of a
    // 4 x 4 block: 4 to 19 sum to 184, giving 12, and a single 255 gives 263 / 16 = 16. The ninth
    // column belongs to no block.
    ShapePicture four(&w, wide.data(), 0, 0, 2, 2, 12);
    EXPECT_EQ(four.GetXSize() * 10 + four.GetYSize(), 22);
    EXPECT_EQ(Decode(four.GetRowCodes(0), 2), (Bytes{0, (184 + 8) / 16}));
    EXPECT_EQ(Decode(four.GetRowCodes(1), 2), (Bytes{16, 0}));
}

TEST(ShapePicture, ClearAndRefusedInput)
{
    Bytes values(132 * 2, 0);
    BITMAPINFOHEADER h{40, 130, 2, 1, 8, 0, 0, 0, 0, 0, 0};
    ShapePicture wide(&h, values.data(), 0, 0, 130, 2);
    wide.Clear();
    // A cleared row is 130 values of 255: 128 from 0xFF and 2 from 0x81.
    EXPECT_EQ(Bytes(wide.GetRowCodes(1), wide.GetRowCodes(1) + 2), (Bytes{0xFF, 0x81}));
    // This compares pointers: after Clear both rows share the same codes.
    EXPECT_EQ(wide.GetRowCodes(0), wide.GetRowCodes(1));

    PDibPicture noMask(24, 4, 4, 1, 0);
    ShapePicture empty(&noMask);
    EXPECT_EQ(empty.GetXSize() + empty.GetYSize(), 0);
    auto dst = fixture::RandomPicture(24, 8, 8, true, true, 1);
    fixture::Snapshot before = fixture::Take(*dst);
    ColorUnion colors[2] = {ColorUnion(1, 2, 3, 0), ColorUnion(4, 5, 6, 0)};
    // An empty shape, missing colours and a destination with neither colour nor mask must all be
    // accepted and leave dst as it was.
    empty.Blit(dst.get(), 0, 0, colors);
    wide.Blit(dst.get(), 0, 0, nullptr);
    PDibPicture none(24, 8, 8, 0, 0);
    wide.Blit(&none, 0, 0, colors);
    EXPECT_EQ(fixture::Take(*dst), before);
}

// The composition rules, pixel by pixel, of a shape value s painted in a and b.
void ReferencePixel(int layout, unsigned s, ColorUnion a, ColorUnion b, uint8_t* d, uint8_t* m)
{
    unsigned ta = a.c.transparency, tb = b.c.transparency, t;
    uint8_t c[3];
    if (s == 0 || s == 255) {
        const ColorUnion& k = s == 0 ? a : b;
        std::copy(k.bytes, k.bytes + 3, c);
        t = k.c.transparency;
    } else {
        // Colours are weighted by opacity as well as by s, so a fully transparent colour adds no
        // tint. With s = 51, ta = 0 and tb = 255, wb is 0: the result is a's colour at
        // transparency 51.
        unsigned wa = (255 - ta) * (255 - s), wb = (255 - tb) * s;
        // Both colours are fully transparent, so nothing is painted, and the division below would
        // be by zero.
        if (wa + wb == 0)
            return;
        for (int ch = 0; ch < 3; ++ch)
            c[ch] = static_cast<uint8_t>((wa * a.bytes[ch] + wb * b.bytes[ch]) / (wa + wb));
        t = (ta * (255 - s) + tb * s) / 255;
    }
    if (layout == 0) {
        ref::Blend24Mask(c, t, d, *m);
    } else if (layout == 1) {
        *m = static_cast<uint8_t>(ref::Blend24MaskResultMask(t, *m));
    } else {
        for (int ch = 0; ch < 3; ++ch)
            d[ch] = ref::Blend24Channel(c[ch], d[ch], t);
    }
}

TEST(ShapePicture, AllKernelsMatchDecodeAndCompose)
{
    std::mt19937 rng(29);
    for (int round = 0; round < 60; ++round) {
        const int width = 1 + static_cast<int>(rng() % 300), height = 3;
        Bytes values(static_cast<size_t>((width + 3) & ~3) * height);
        for (uint8_t& v : values) {
            unsigned pick = rng() % 8;
            // Mostly 0 and 255, with a quarter of the values copied from their neighbour, so that
            // runs and literals mix.
            v = pick < 3 ? 0 : pick < 6 ? 255 : static_cast<uint8_t>(rng());
            if (rng() % 4 == 0 && &v != values.data())
                v = *(&v - 1);
        }
        BITMAPINFOHEADER h{40, width, height, 1, 8, 0, 0, 0, 0, 0, 0};
        ShapePicture shape(&h, values.data(), 0, 0, width, height);
        // Trimming may have shifted the hot spot; zero makes x and y the shape's corner, as the
        // reference loop assumes.
        shape.SetHotspot(0, 0);
        const int w = shape.GetXSize(), ht = shape.GetYSize();
        std::vector<Bytes> rows;
        // The expected pixels come from the shape's own codes, so this test judges the painting,
        // not the encoding or trimming.
        for (int r = 0; r < ht; ++r)
            rows.push_back(Decode(shape.GetRowCodes(r), w));
        ColorUnion colors[2];
        for (ColorUnion& c : colors) {
            c.value = rng();
            unsigned pick = rng() % 4;
            c.c.transparency = pick == 0 ? 0 : pick == 1 ? 255 : c.c.transparency;
        }
        // Layout, direction and the sign of x repeat every 12 rounds, so 60 rounds meet each
        // combination five times. Negative x cuts the left side, down to -w where nothing shows;
        // otherwise the shape fits within w + 6 columns.
        const int layout = round % 3;
        const bool mirrored = (round / 3) % 2;
        const int x = (round / 6) % 2 ? -static_cast<int>(rng() % (w + 1)) : static_cast<int>(rng() % 5);
        auto dst = fixture::RandomPicture(24, w + 6, ht + 2, layout != 1, layout != 2, round);
        fixture::Snapshot expected = fixture::Take(*dst);
        const int dw = dst->GetXSize();
        for (int r = 0; r < ht; ++r) {
            for (int px = 0; px < w; ++px) {
                // Mirroring stays within the same columns: with w = 3 and x = 2, pixel 0 lands in
                // column 4 and pixel 2 in column 2.
                int c = mirrored ? x + w - 1 - px : x + px;
                if (c < 0 || c >= dw)
                    continue;
                size_t i = static_cast<size_t>(r + 1) * dw + c;
                uint8_t scratch = 0;
                ReferencePixel(layout, rows[r][px], colors[0], colors[1],
                    layout == 1 ? nullptr : expected.data.data() + 3 * i,
                    layout == 2 ? &scratch : expected.mask.data() + i);
            }
        }
        if (mirrored)
            shape.BlitInv(dst.get(), x, 1, colors);
        else
            shape.Blit(dst.get(), x, 1, colors);
        // The whole picture is compared, so a write outside the shape, such as in the spare row
        // above or below, fails too.
        ASSERT_EQ(fixture::Take(*dst), expected) << "round " << round << " layout " << layout << " x " << x;
    }
}

} // namespace
