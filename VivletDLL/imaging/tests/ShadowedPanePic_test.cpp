#include "imaging/ShadowedPanePic.h"
#include "PictureFixtures.h"

#include <gtest/gtest.h>

namespace {

// A grey destination (200) with or without an opaque mask, the pane placed at (0, 4) so that
// picture pixel (c, r) is destination pixel (c, r).
std::unique_ptr<PDibPicture> Grey(bool mask)
{
    auto dst = std::make_unique<PDibPicture>(24, 20, 20, 1, mask ? 1 : 0);
    dst->BitmapPicture::Clear(200, 200, 200, 0);
    return dst;
}

int Blue(PDibPicture& p, int c, int r)
{
    return p.GetDataRow(r, c)[0];
}

TEST(ShadowedPanePic, SoftShadowFadesDownwardsAndRightwards)
{
    ShadowedPanePic pane(10, 10, 0, 0, 250);
    EXPECT_EQ(pane.GetXSize() * 100 + pane.GetYSize(), 1414);
    EXPECT_EQ(pane.GetHotY(), 4);
    auto dst = Grey(false);
    pane.Blit(dst.get(), 0, 4, nullptr);
    // Bottom band: rows 3, 2, 1, 0 at 180, 212, 244, 255; columns left of sx untouched.
    for (auto [row, t] : {std::pair{3, 180}, {2, 212}, {1, 244}, {0, 255}}) {
        EXPECT_EQ(Blue(*dst, 5, row), 200 * t / 255) << row;
        EXPECT_EQ(Blue(*dst, 3, row), 200) << row;
    }
    EXPECT_EQ(Blue(*dst, 5, 8), (250 * 155 + 200 * 100) / 255) << "the pane, transparency 100";
    // Right strip beside the pane: 180 at its first column, then k = 32 more per column.
    EXPECT_EQ(Blue(*dst, 10, 8), 200 * 180 / 255);
    EXPECT_EQ(Blue(*dst, 11, 8), 200 * 212 / 255);
    EXPECT_EQ(Blue(*dst, 10, 11), 200 * 244 / 255) << "above the shadow's height: 2 k more";
    EXPECT_EQ(Blue(*dst, 14, 8), 200) << "outside the picture";
}

TEST(ShadowedPanePic, HardShadowUsesTheSameGeometry)
{
    ShadowedPanePic pane(10, 10, 0, 0, 250);
    auto dst = Grey(true);
    for (int c = 0; c < 20; ++c)
        *dst->GetMaskRow(9, c) = 255;
    pane.Blit(dst.get(), 0, 4, nullptr);
    struct Case {
        int c, r, blue;
    } cases[] = {
        {5, 8, (250 * 155 + 200 * 100) / 255}, // pane over an opaque pixel
        {10, 8, 200 * 192 / 255}, {13, 0, 200 * 192 / 255}, // strip and band: 192
        {3, 2, 200}, {10, 12, 200}, // band left of sx, strip above H: untouched
        {4, 2, 200 * 192 / 255},
    };
    for (const Case& k : cases)
        EXPECT_EQ(Blue(*dst, k.c, k.r), k.blue) << k.c << "," << k.r;
    EXPECT_EQ(Blue(*dst, 5, 9), 250) << "under the pane a transparent pixel takes the colour";
    EXPECT_EQ(*dst->GetMaskRow(9, 5), 100) << "and the pane's transparency";
    EXPECT_EQ(*dst->GetMaskRow(9, 11), 192);
}

TEST(ShadowedPanePic, TransparencyAndSizes)
{
    ShadowedPanePic pane(10, 10, 0, 0, 250);
    pane.SetTrancparency(0);
    auto dst = Grey(false);
    pane.Blit(dst.get(), 0, 4, nullptr);
    EXPECT_EQ(Blue(*dst, 5, 8), 250);
    pane.SetTrancparency(255);
    dst = Grey(false);
    pane.BlitInv(dst.get(), 0, 4, nullptr);
    EXPECT_EQ(Blue(*dst, 8, 8), 200) << "invisible pane";
    EXPECT_EQ(Blue(*dst, 3, 8), 200 * 180 / 255) << "mirrored: the strip lies on the left";

    ShadowedPanePic big(100, 50, 1, 2, 3);
    int v = big.GetCurrentVersion();
    big.SetShadowSize(6, 6);
    EXPECT_EQ(big.GetXSize() * 1000 + big.GetYSize(), 106056);
    EXPECT_EQ(big.GetHotY(), 6);
    EXPECT_NE(big.GetCurrentVersion(), v);
    v = big.GetCurrentVersion();
    EXPECT_TRUE(big.ParametricResize(100, 50));
    EXPECT_EQ(big.GetCurrentVersion(), v) << "same size";
    EXPECT_TRUE(big.ParametricResize(80, 50));
    EXPECT_EQ(big.GetXSize(), 86);
    EXPECT_NE(big.GetCurrentVersion(), v);
    big.SetTrancparency(7);
    big.Clear();
    EXPECT_EQ(big.GetTransparency(), 100);
    EXPECT_EQ(big.GetXSize() * 1000 + big.GetYSize(), 86056);
}

} // namespace
