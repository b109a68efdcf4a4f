/*
 * Draws pictures that invert what lies beneath them onto small bitmaps and checks the resulting
 * bytes. The first two tests cover the plain inverter, the other two mainly the variant that picks
 * an action per pattern cell. Where nothing may change, snapshots from before and after the blit
 * are compared, and a change of the picture itself is watched through its version number.
 */
#include "imaging/InvertPicture.h"
#include "PictureFixtures.h"

#include <gtest/gtest.h>

namespace {

void SetPixel(PDibPicture& p, int x, int y, uint8_t r, uint8_t g, uint8_t b)
{
    // The row comes before the column here, and a 24-bit pixel is stored as blue, green, red.
    uint8_t* d = p.GetDataRow(y, x);
    d[0] = b, d[1] = g, d[2] = r;
}

std::array<int, 3> ColourAt(PDibPicture& p, int x, int y)
{
    const uint8_t* d = p.GetDataRow(y, x);
    return {d[2], d[1], d[0]};
}

TEST(InvertPicture, TwiceRestoresAndMirroredInvertsTheSameArea)
{
    auto dst = fixture::RandomPicture(24, 12, 9, true, true, 7);
    fixture::Snapshot before = fixture::Take(*dst);
    InvertPicture inv(5, 4);
    EXPECT_EQ(inv.GetFlags() & (Picture::k24Bit | Picture::kNoAlpha), Picture::k24Bit);
    inv.Blit(dst.get(), 2, 3, nullptr);
    // A snapshot row is packed, 12 pixels of 3 bytes, so pixel (2, 3) starts at byte 38 * 3 = 114.
    // The area is 5 wide from x = 2, which makes x = 7 the first column outside it.
    EXPECT_EQ(255 - before.data[(3 * 12 + 2) * 3], fixture::Take(*dst).data[(3 * 12 + 2) * 3]);
    EXPECT_EQ(before.data[(3 * 12 + 7) * 3], fixture::Take(*dst).data[(3 * 12 + 7) * 3]) << "right of the area";
    inv.BlitInv(dst.get(), 2, 3, nullptr);
    EXPECT_EQ(fixture::Take(*dst), before);
    // Just 3 by 3 pixels of the area fall on the bitmap here, and the second blit undoes the first
    // because 255 - (255 - v) = v.
    inv.Blit(dst.get(), -2, -1, nullptr);
    inv.Blit(dst.get(), -2, -1, nullptr);
    EXPECT_EQ(fixture::Take(*dst), before) << "clipped at the edges";
}

TEST(InvertPicture, ReinitMarksAChangeOnlyWhenAValueIsGiven)
{
    InvertPicture inv(4, 4);
    int v = inv.GetCurrentVersion();
    inv.Reinit(-1, -1);
    EXPECT_EQ(inv.GetCurrentVersion(), v);
    // -1 keeps a dimension, so the size becomes 6 by 4 and the last check reads 64.
    inv.Reinit(6, -1);
    EXPECT_NE(inv.GetCurrentVersion(), v);
    EXPECT_EQ(inv.GetXSize() * 10 + inv.GetYSize(), 64);
}

TEST(InvertPatternPicture, CellsInvertOrRecolourFromThePicturesOwnOrigin)
{
    // Cell 1 inverts and cell 0 leaves the pixel: red 10 becomes 255 - 10 = 245 at even x.
    const unsigned char stripes[] = {1, 0};
    InvertPatternPicture p(5, 1, 2, 1, stripes);
    PDibPicture dst(24, 5, 1, 1, 1);
    dst.BitmapPicture::Clear(10, 20, 30, 0);
    p.Blit(&dst, 0, 0, nullptr);
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(ColourAt(dst, x, 0)[0], x % 2 ? 10 : 245) << x;
    dst.BitmapPicture::Clear(10, 20, 30, 0);
    p.Blit(&dst, -1, 0, nullptr);
    EXPECT_EQ(ColourAt(dst, 0, 0)[0], 10) << "column 0 shows source column 1: the pattern follows the source";

    // The colours expected for cell 2 fit the test red > green + blue: 200 against 100 + 99 gives
    // (0, 255, 255), while 200 against 100 + 100 is a tie and gives pure red.
    const unsigned char two[] = {2};
    struct Case {
        uint8_t r, g, b;
        std::array<int, 3> painted;
    } cases[] = {
        {255, 0, 0, {0, 255, 255}}, {255, 255, 255, {255, 0, 0}}, {0, 0, 0, {255, 0, 0}}, {0, 255, 0, {255, 0, 0}},
        {200, 100, 99, {0, 255, 255}}, {200, 100, 100, {255, 0, 0}},
    };
    InvertPatternPicture contrast(1, 1, 1, 1, two);
    for (const Case& c : cases) {
        PDibPicture px(24, 1, 1, 1, 0);
        SetPixel(px, 0, 0, c.r, c.g, c.b);
        contrast.Blit(&px, 0, 0, nullptr);
        EXPECT_EQ(ColourAt(px, 0, 0), c.painted) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        SetPixel(px, 0, 0, c.r, c.g, c.b);
        contrast.BlitInv(&px, 0, 0, nullptr);
        EXPECT_EQ(ColourAt(px, 0, 0), (std::array<int, 3>{255 - c.r, 255 - c.g, 255 - c.b})) << "mirrored inverts";
    }
}

TEST(InvertPatternPicture, RefusedDestinationsAndPatternsChangeNothing)
{
    const unsigned char ones[] = {1, 1, 1, 1};
    auto maskOnly = fixture::RandomPicture(24, 6, 6, false, true, 3);
    auto colour = fixture::RandomPicture(24, 6, 6, true, true, 4);
    auto palette = fixture::RandomPicture(8, 6, 6, true, true, 5);
    fixture::Snapshot m = fixture::Take(*maskOnly), c = fixture::Take(*colour), p8 = fixture::Take(*palette);
    InvertPatternPicture p(6, 6, 2, 2, ones);
    InvertPicture inv(6, 6);
    p.Blit(maskOnly.get(), 0, 0, nullptr);
    inv.Blit(maskOnly.get(), 0, 0, nullptr);
    EXPECT_EQ(fixture::Take(*maskOnly), m);
    inv.Blit(palette.get(), 0, 0, nullptr);
    EXPECT_EQ(fixture::Take(*palette), p8);
    EXPECT_TRUE(fixture::LastLogHas("InvertPicture"));
    // A zero width, a negative height and a null pattern each make a picture that draws nothing in
    // either direction.
    for (auto [w, h, pattern] : {std::tuple{0, 2, ones}, {2, -1, ones}, {2, 2, nullptr}}) {
        InvertPatternPicture bad(6, 6, w, h, pattern);
        bad.Blit(colour.get(), 0, 0, nullptr);
        bad.BlitInv(colour.get(), 0, 0, nullptr);
    }
    EXPECT_EQ(fixture::Take(*colour), c);
    InvertPatternPicture kept(6, 6, 2, 2, ones);
    int v = kept.GetCurrentVersion();
    // A pattern width given without a pattern does not count as a change, so the version stays.
    kept.Reinit(-1, -1, 3, -1, nullptr);
    EXPECT_EQ(kept.GetCurrentVersion(), v);
}

} // namespace
