/*
 * Exercises two pictures that need no bitmap: one that occupies an area without drawing, and one
 * that fills its area with a single colour and transparency. The first is checked through its
 * placed rectangle, its size and its mouse hit test, the second through destination pixels,
 * version numbers and flags. Mask values are transparencies, 0 for opaque and 255 for fully
 * transparent.
 */
#include "imaging/CRect2.h"
#include "imaging/EmptyPicture.h"
#include "imaging/RGBA.h"
#include "imaging/UniPicture.h"
#include "PictureFixtures.h"
#include "win32/InputState.h"

#include <gtest/gtest.h>

namespace {

TEST(EmptyPicture, ReportsItsAreaButAddsNoUpdateRectangle)
{
    EmptyPicture p(10, 8, 2, 2);
    UpdateRectList list;
    CRect2 placed, clip(-100, 100, 100, -100);
    p.SetRects(&list, nullptr, &placed, CPoint32{5, 5}, 3, &clip, Picture::ChangedWhole);
    EXPECT_TRUE(list.IsEmpty());
    // Two edges are packed into one number. The hotspot 2 moves the position 5 to 3, giving left 3
    // and bottom 3. The edges are inclusive, so right is 3 + 10 - 1 = 12 and top is 3 + 8 - 1 =
    // 10.
    EXPECT_EQ(placed.left * 1000 + placed.bottom, 3003);
    EXPECT_EQ(placed.right * 1000 + placed.top, 12010);
    PDibPicture dst(24, 20, 20, 1, 1);
    fixture::Snapshot before = fixture::Take(dst);
    p.Blit(&dst, 5, 5, nullptr);
    EXPECT_EQ(fixture::Take(dst), before);
    EXPECT_TRUE(p.ParametricResize(4, 5));
    EXPECT_EQ(p.GetOrigXSize() * 10 + p.GetOrigYSize(), 45);
}

TEST(EmptyPicture, KeepInHoldsTheMouseWhileThePrimaryButtonIsDown)
{
    EmptyPicture p(10, 10, 0, 0);
    p.SetKeepIn(true);
    vivlet::SetKeyDown(VK_LBUTTON, true);
    EXPECT_EQ(p.IsPointWithinPixels(500, -500, 0, nullptr), 1);
    vivlet::SetKeyDown(VK_LBUTTON, false);
    // This call does more than answer: finding the button up, it ends keep-in. Pressing the button
    // again therefore no longer holds a point outside, while a point inside still counts.
    EXPECT_EQ(p.IsPointWithinPixels(500, -500, 0, nullptr), 0);
    vivlet::SetKeyDown(VK_LBUTTON, true);
    EXPECT_EQ(p.IsPointWithinPixels(500, -500, 0, nullptr), 0) << "the released button cleared keep-in";
    EXPECT_EQ(p.IsPointWithinPixels(5, 5, 0, nullptr), 1);
    // The key state outlives the picture, so it is put back for the tests that follow.
    vivlet::SetKeyDown(VK_LBUTTON, false);
}

TEST(UniPicture, WorkedColours)
{
    UniPicture red(10, 10, 255, 0, 0, 0);
    EXPECT_TRUE(red.IsNoAlpha());
    EXPECT_EQ(red.GetColor(), static_cast<unsigned long>(RGBA(255, 0, 0, 0)));
    PDibPicture dst(24, 12, 12, 1, 1);
    red.Blit(&dst, 1, 1, nullptr);
    EXPECT_EQ(dst.GetDataRow(5, 5)[0] + dst.GetDataRow(5, 5)[1] * 1000 + dst.GetDataRow(5, 5)[2], 255);
    EXPECT_EQ(*dst.GetMaskRow(5, 5), 0);
    EXPECT_EQ(*dst.GetMaskRow(0, 0), 255) << "outside the placed area";

    UniPicture grey(10, 10, 0, 0, 0, 128);
    EXPECT_FALSE(grey.IsNoAlpha());
    // Two pixels side by side, the left one opaque and the right one fully transparent, show both
    // cases in one blit. White under transparency 128 keeps 255 * 128 / 255 = 128, while the
    // transparent pixel takes the black and the transparency 128.
    PDibPicture white(24, 2, 1, 1, 1);
    white.BitmapPicture::Clear(255, 255, 255, 0);
    *white.GetMaskRow(0, 1) = 255;
    grey.Blit(&white, 0, 0, nullptr);
    EXPECT_EQ(white.GetDataRow(0, 0)[1], 128) << "over opaque white";
    EXPECT_EQ(*white.GetMaskRow(0, 0), 0);
    EXPECT_EQ(white.GetDataRow(0, 1)[1], 0) << "over a transparent pixel: black";
    EXPECT_EQ(*white.GetMaskRow(0, 1), 128);
}

TEST(UniPicture, ReinitKeepsWhatIsNotGiven)
{
    UniPicture p(10, 10, 1, 2, 3, 0);
    int seen = p.GetCurrentVersion();
    // A value of -1 keeps the present one, and a call that alters nothing must not raise the
    // version, or viewers would redraw for nothing.
    p.Reinit(-1, -1, -1, -1, -1, -1);
    EXPECT_EQ(p.GetCurrentVersion(), seen);
    p.Reinit(-1, 7, -1, -1, 9, 5);
    EXPECT_NE(p.GetCurrentVersion(), seen);
    EXPECT_EQ(p.GetXSize() * 100 + p.GetYSize(), 1007);
    EXPECT_EQ(p.GetColor(), static_cast<unsigned long>(RGBA(1, 2, 9, 5)));
    EXPECT_FALSE(p.IsNoAlpha());
    // The form with four arguments takes a palette index and a transparency, and it turns the
    // 24-bit colour into an 8-bit one.
    p.Reinit(-1, -1, 40, 0);
    EXPECT_EQ(p.GetFlags() & (Picture::k24Bit | Picture::kNoAlpha), Picture::kNoAlpha) << "8-bit, opaque";
}

TEST(UniPicture, MirroredBlitGivesThePlainBytesAndModesMustMatch)
{
    UniPicture p(7, 3, 30, 60, 90, 100);
    // The same seed yields two identical targets. Position -1 also pushes one column over the left
    // edge, so clipping is compared in both directions.
    auto a = fixture::RandomPicture(24, 9, 5, true, false, 5);
    auto b = fixture::RandomPicture(24, 9, 5, true, false, 5);
    p.Blit(a.get(), -1, 1, nullptr);
    p.BlitInv(b.get(), -1, 1, nullptr);
    EXPECT_EQ(fixture::Take(*a), fixture::Take(*b));
    UniPicture index(4, 4, 12, 0);
    auto colour = fixture::RandomPicture(24, 4, 4, true, true, 6);
    fixture::Snapshot before = fixture::Take(*colour);
    index.Blit(colour.get(), 0, 0, nullptr);
    EXPECT_EQ(fixture::Take(*colour), before) << "an 8-bit colour does not go onto 24-bit rows";
    PDibPicture eight(8, 4, 4, 1, 0);
    index.Blit(&eight, 0, 0, nullptr);
    EXPECT_EQ(*eight.GetDataRow(3, 3), 12);
}

} // namespace
