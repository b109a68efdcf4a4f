/*
 * Checks scaling that copies one source pixel to each result pixel without blending. Pick works
 * out the source index for each result index along one axis, and the pixels and masks that Scale
 * delivers are expected where those picks point. A null result pointer makes Scale create the
 * picture, which the caller then owns; a picture passed in is written into. Refused calls return
 * -1 and leave that picture as it was.
 */
#include "imaging/PicQuickScale.h"
#include "FilterFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using filters::At;
using filters::MaskAt;
using filters::Rgb;

std::vector<int> Picks(int s, int d)
{
    std::vector<int> v(static_cast<size_t>(d));
    PicQuickScale::Pick(s, d, v.data());
    return v;
}

TEST(PicQuickScale, PicksTheSourcePixelUnderEachResultCentre)
{
    // The centre of result pixel i lies at (2i + 1) * s / (2d), rounded down: for 4 to 2 that is 4
    // / 4 = 1 and 12 / 4 = 3.
    EXPECT_EQ(Picks(4, 2), (std::vector<int>{1, 3}));
    EXPECT_EQ(Picks(2, 4), (std::vector<int>{0, 0, 1, 1}));
    EXPECT_EQ(Picks(3, 1), (std::vector<int>{1}));
    for (int s = 1; s <= 40; ++s)
        for (int d = 1; d <= 40; ++d) {
            std::vector<int> v = Picks(s, d);
            for (int i = 0; i < d; ++i)
                ASSERT_EQ(v[size_t(i)], (2 * i + 1) * s / (2 * d)) << s << " to " << d << " at " << i;
        }
}

TEST(PicQuickScale, SizesFollowTheWidthFirst)
{
    // Width 0 keeps the source width, and height 0 follows the width's ratio: 50 of 100 makes 25
    // of 50. Sides that come out below 1, as 0.4 x 0.2 does for factor 0.004, become 1.
    struct Case {
        int w, h;
        double factor;
        int expectW, expectH;
    } cases[] = {
        {0, 60, 0, 100, 60}, {50, 0, 0, 50, 25}, {0, 0, 0, 100, 50}, {0, 0, 0.004, 1, 1}, {0, 0, 0.5, 50, 25},
    };
    auto source = filters::Uniform(100, 50, {1, 2, 3}, 0);
    for (const Case& c : cases) {
        PicQuickScale f;
        PDibPicture* result = nullptr;
        int code = c.factor > 0 ? f.Scale(source.get(), &result, c.factor) : f.Scale(source.get(), &result, c.w, c.h);
        ASSERT_EQ(code, 0);
        std::unique_ptr<PDibPicture> owned(result);
        EXPECT_EQ(result->GetXSize(), c.expectW) << c.w << " " << c.h << " " << c.factor;
        EXPECT_EQ(result->GetYSize(), c.expectH) << c.w << " " << c.h << " " << c.factor;
    }
}

TEST(PicQuickScale, CopiesPixelsAndMaskWithoutBlendingAndKeepsTheHotSpot)
{
    auto source = filters::Painted(4, 3, [](int x, int y) { return Rgb{uint8_t(x), uint8_t(y), 7}; },
        [](int x, int y) { return x * 10 + y; });
    source->SetHotspot(3, 2);
    PicQuickScale f;
    PDibPicture* result = nullptr;
    // Columns pick 1 and 3, rows 0, 0, 1, 1, 2, 2, so result (1,5) comes from source (3,2). The
    // hot spot is not scaled and may lie outside the result, as here.
    ASSERT_EQ(f.Scale(source.get(), &result, 2, 6), 0);
    std::unique_ptr<PDibPicture> owned(result);
    EXPECT_EQ(At(*result, 1, 5), (Rgb{3, 2, 7}));
    EXPECT_EQ(At(*result, 0, 0), (Rgb{1, 0, 7}));
    EXPECT_EQ(MaskAt(*result, 1, 2), 31);
    EXPECT_EQ(result->GetHotX() * 10 + result->GetHotY(), 32);

    PDibPicture maskOnly(24, 4, 3, 0, 1);
    *maskOnly.GetMaskRow(2, 3) = 9;
    // The result still points at the picture held by owned, so its colour part has to go. Result
    // (7,5) picks column 15 * 4 / 16 = 3 and row 11 * 3 / 12 = 2, where the 9 is.
    ASSERT_EQ(f.Scale(&maskOnly, &result, 2.0), 0);
    EXPECT_EQ(result->GetPic(), nullptr) << "mask only in, mask only out";
    EXPECT_TRUE(result->Is24Bit());
    EXPECT_EQ(MaskAt(*result, 7, 5), 9);
}

TEST(PicQuickScale, RefusesBadFactorsSizesAndDepths)
{
    auto source = filters::Uniform(10, 10, {1, 2, 3}, 0);
    PDibPicture eight(8, 10, 10, 1, 0);
    PicQuickScale f;
    PDibPicture existing(24, 3, 3, 1, 1);
    PDibPicture* result = &existing;
    for (double factor : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity(), 1e9})
        EXPECT_EQ(f.Scale(source.get(), &result, factor), -1) << factor;
    EXPECT_EQ(f.Scale(source.get(), &result, -1, 5), -1);
    EXPECT_EQ(f.Scale(source.get(), &result, 100000, 100000), -1) << "beyond the picture size limits";
    EXPECT_EQ(f.Scale(&eight, &result, 5, 5), -1);
    EXPECT_EQ(result, &existing);
    EXPECT_EQ(existing.GetXSize(), 3);

    PDibPicture empty(24, 0, 0, 1, 1);
    // The result is still resized to 4 x 4, so (3,3) now exists and holds the 255 of a fresh mask.
    ASSERT_EQ(f.Scale(&empty, &result, 4, 4), 0) << "a zero-sized source leaves the result unwritten";
    EXPECT_EQ(MaskAt(existing, 3, 3), 255);
}

} // namespace
