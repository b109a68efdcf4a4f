/*
 * Draws small pictures onto each other and checks the pixels, either against a reference
 * composition or against values worked out by hand. The random tests take the expected snapshot
 * from the untouched destination, then blit and compare the whole picture, so stray writes inside
 * it show up as well. The remaining tests fix the rules around drawing: clipping by update lists,
 * clearing, row access and hit testing. Masks hold transparency throughout, 0 being opaque and 255
 * clear.
 */
#include "imaging/CRect2.h"
#include "PictureFixtures.h"

#include <gtest/gtest.h>

namespace {

// One plane layout of a picture: `data` says whether it has colour and `mask` whether it has a
// mask. A mask-only picture still needs a depth to be created with.
struct Format {
    const char* name;
    int depth;
    bool data, mask;
};

// Every source format onto every destination format of the same depth, placed at random (often
// partly outside), plain and mirrored: the result matches the reference composition.
TEST(BitmapPicture, BlitsIntoEachOtherMatchTheReference)
{
    // The tables are made for 40 codes, and the remapping below keeps translucent 8-bit masks
    // within 1 to 39: a byte of 200 becomes 1 + 200 % 39 = 6, while 0 and 255 stay as they are.
    ref::Tables tables(40);
    const Format sources[] = {{"24+mask", 24, true, true}, {"24", 24, true, false}, {"8+mask", 8, true, true},
        {"8", 8, true, false}, {"mask", 24, false, true}};
    const Format dests[] = {{"24+mask", 24, true, true}, {"24", 24, true, false}, {"8+mask", 8, true, true},
        {"8", 8, true, false}, {"mask", 24, false, true}};
    std::mt19937 rng(102);
    for (const Format& sf : sources) {
        for (const Format& df : dests) {
            // Depths must agree only where both sides have colour, so a mask-only picture meets
            // every format. That leaves 17 of the 25 pairs, at 12 rounds each.
            if (sf.data && df.data && sf.depth != df.depth)
                continue;
            for (int round = 0; round < 12; ++round) {
                auto src = fixture::RandomPicture(sf.depth, 1 + rng() % 23, 1 + rng() % 17, sf.data, sf.mask, rng());
                auto dst = fixture::RandomPicture(df.depth, 1 + rng() % 31, 1 + rng() % 19, df.data, df.mask, rng());
                // Translucency codes stay within the tables, as the sprite formats guarantee.
                if (sf.depth == 8 && sf.mask)
                    for (int y = 0; y < src->GetYSize(); ++y)
                        for (int x = 0; x < src->GetXSize(); ++x)
                            if (uint8_t* m = src->GetMaskRow(y, x); *m != 0 && *m != 255)
                                *m = static_cast<uint8_t>(1 + *m % 39);
                src->SetPaletteScreen(&tables.tables);
                src->SetHotspot(static_cast<int>(rng() % 5), static_cast<int>(rng() % 5));
                // x runs from -10 to 29 and y from -8 to 21, against destinations of at most 31 by
                // 19 pixels, so all four edges get crossed.
                int x = static_cast<int>(rng() % 40) - 10, y = static_cast<int>(rng() % 30) - 8;
                bool mirrored = rng() % 2;
                // This has to come before the blit, which changes dst in place. The huge limits
                // leave the reference unclipped except by the picture itself.
                fixture::Snapshot want = fixture::ReferenceBlit(*src, *dst, x, y, mirrored, 0, 0, 1 << 20, 1 << 20, &tables);
                if (mirrored)
                    src->BlitInv(dst.get(), x, y, nullptr);
                else
                    src->Blit(dst.get(), x, y, nullptr);
                ASSERT_EQ(fixture::Take(*dst), want) << sf.name << " onto " << df.name << " round " << round;
            }
        }
    }
}

// Through an update list only the entries at or below the picture's depth are drawn, cut to
// the clip rectangle.
TEST(BitmapPicture, UpdateListBlitDrawsOnlyUncoveredEntriesInsideTheClip)
{
    auto src = fixture::RandomPicture(24, 20, 20, true, true, 1);
    auto dst = fixture::RandomPicture(24, 30, 30, true, true, 2);
    UpdateRectList list;
    CRectWithZOrder::AddRectWithZOrder(&list, new CRectWithZOrder(0, 0, 9, 9, 3));
    CRectWithZOrder::AddRectWithZOrder(&list, new CRectWithZOrder(12, 0, 29, 29, 7));
    // The clip spans rows 5 to 29. Of the entry at depth 3, which covers rows 0 to 9, it leaves
    // columns 0 to 9 and rows 5 to 9, the very limits handed to the reference below.
    CRect2 clip(0, 29, 29, 5); // left, top, right, bottom
    fixture::Snapshot want = fixture::ReferenceBlit(*src, *dst, 2, 2, false, 0, 5, 9, 9, nullptr);
    src->Blit(dst.get(), 2, 2, nullptr, 5, &list, &clip);
    EXPECT_EQ(fixture::Take(*dst), want) << "the depth-7 entry lies in front of the picture at depth 5";
    CRectWithZOrder::KillAll(&list);
}

TEST(BitmapPicture, BlitsBetweenDepthsDrawNothingAndLog)
{
    auto src = fixture::RandomPicture(8, 10, 10, true, true, 3);
    auto dst = fixture::RandomPicture(24, 10, 10, true, true, 4);
    fixture::Snapshot before = fixture::Take(*dst);
    src->Blit(dst.get(), 0, 0, nullptr);
    EXPECT_TRUE(fixture::LastLogHas("no blit from 8-bit colour onto 24-bit colour"));
    // The marker becomes the newest log entry, so a second message from the mirrored blit would
    // displace it and fail the last check.
    TraceLog().Write("marker");
    src->BlitInv(dst.get(), 0, 0, nullptr);
    EXPECT_EQ(fixture::Take(*dst), before);
    EXPECT_TRUE(fixture::LastLogHas("marker")) << "logged once, not per blit";
}

TEST(BitmapPicture, WorkedPixels)
{
    // The middle case weighs the source by 255 * 127 and the destination by 127 * 128, which gives
    // 63800 / 383 = 166 after cutting the fraction. Its mask is 128 * 128 / 255 = 64.
    struct Case {
        uint8_t srcMask, dstMask;
        uint8_t wantColour, wantMask;
    } cases[] = {
        {0, 255, 200, 0},                                           // opaque over transparent: source colour, opaque
        {128, 128, (200 * 255 * 127 + 100 * 127 * 128) / (255 * 127 + 127 * 128), 64}, // half over half
        {255, 0, 100, 0},                                           // transparent source leaves the pixel
    };
    for (const Case& c : cases) {
        PDibPicture src(24, 1, 1, 1, 1), dst(24, 1, 1, 1, 1);
        src.BitmapPicture::Clear(200, 200, 200, c.srcMask);
        dst.BitmapPicture::Clear(100, 100, 100, c.dstMask);
        src.Blit(&dst, 0, 0, nullptr);
        // One byte stands for the whole pixel, since both pictures are cleared to greys with equal
        // channels.
        EXPECT_EQ(*dst.GetDataRow(0, 0), c.wantColour) << int(c.srcMask) << " over " << int(c.dstMask);
        EXPECT_EQ(*dst.GetMaskRow(0, 0), c.wantMask) << int(c.srcMask) << " over " << int(c.dstMask);
    }
    PDibPicture maskOnly(24, 4, 4, 0, 1), dst(24, 4, 4, 1, 1);
    // Mask 0 is fully opaque, so a blit that did use this source would be bound to change the 77
    // in the destination's mask.
    maskOnly.BitmapPicture::Clear(0, 0, 0, 0);
    dst.BitmapPicture::Clear(9, 9, 9, 77);
    fixture::Snapshot before = fixture::Take(dst);
    maskOnly.Blit(&dst, 0, 0, nullptr);
    EXPECT_EQ(fixture::Take(dst), before) << "a mask-only source draws nothing onto colour";
}

TEST(BitmapPicture, ClearFillsColourAndMask)
{
    PDibPicture p24(24, 5, 4, 1, 1), p8(8, 5, 4, 1, 1);
    p24.BitmapPicture::Clear(1, 2, 3, 40);
    p8.BitmapPicture::Clear(7, 8, 9, 41);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            // Colours lie in memory as blue, green, red, so Clear(1, 2, 3) reads back as 3, 2, 1.
            // An 8-bit picture takes the first argument as its index and ignores the next two.
            const uint8_t* d = p24.GetDataRow(y, x);
            ASSERT_TRUE(d[0] == 3 && d[1] == 2 && d[2] == 1 && *p24.GetMaskRow(y, x) == 40);
            ASSERT_TRUE(*p8.GetDataRow(y, x) == 7 && *p8.GetMaskRow(y, x) == 41);
        }
    // The rectangle includes its far edges and sticks out of the picture at the top and right, so
    // only columns 3 and 4 of rows 0 and 1 may change.
    CRectWithZOrder rect(3, -2, 10, 1, 0);
    p8.BitmapPicture::Clear(5, 0, 0, 0, &rect);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(*p8.GetDataRow(y, x), (x >= 3 && y <= 1) ? 5 : 7) << x << "," << y;
}

TEST(BitmapPicture, ClearThroughAnUpdateListFillsBackgroundsAndKeepsTheCounter)
{
    PDibPicture p(24, 6, 6, 1, 1);
    p.BitmapPicture::Clear(0, 0, 0, 0);
    // Read after the plain clear, so that only the clear through the list is held to leaving the
    // counter alone.
    int version = p.GetCurrentVersion();
    UpdateRectList list;
    list.AddTail(new CRectWithZOrder(0, 0, 1, 1, 0));
    list.AddTail(new CRectWithZOrder(4, 4, 5, 5, CRectWithZOrder::kBackground));
    p.BitmapPicture::Clear(9, 9, 9, 255, &list);
    EXPECT_EQ(*p.GetMaskRow(0, 0), 0) << "an entry above the background depth is left alone";
    EXPECT_EQ(*p.GetMaskRow(5, 5), 255);
    EXPECT_EQ(p.GetCurrentVersion(), version);
    CRectWithZOrder::KillAll(&list);
}

TEST(BitmapPicture, RowAccessIsNullOutsideThePicture)
{
    PDibPicture p(24, 4, 3, 1, 1), maskOnly(24, 4, 3, 0, 1);
    EXPECT_EQ(p.GetDataRow(0, 4), nullptr);
    EXPECT_EQ(p.GetDataRow(-1), nullptr);
    EXPECT_EQ(p.GetDataRow(3), nullptr);
    EXPECT_EQ(p.GetMaskRow(2, -1), nullptr);
    // Row access takes the row first and the column second; two columns of a 24-bit row are 6
    // bytes.
    EXPECT_EQ(p.GetDataRow(1, 2), p.GetDataRow(1) + 6);
    EXPECT_EQ(maskOnly.GetDataRow(0), nullptr);
    EXPECT_NE(maskOnly.GetMaskRow(2, 3), nullptr);
}

TEST(BitmapPicture, HitTestCountsAnyTransparencyBelowFull)
{
    PDibPicture p(24, 4, 4, 1, 1);
    p.BitmapPicture::Clear(0, 0, 0, 255);
    *p.GetMaskRow(1, 0) = 254;
    // The hit test takes x before y, the reverse of GetMaskRow, so this is the pixel just set to
    // 254. Even that faint a pixel counts as a hit.
    EXPECT_EQ(p.IsPointWithinPixels(0, 1, 0, nullptr), 1);
    EXPECT_EQ(p.IsPointWithinPixels(1, 1, 0, nullptr), 0);
    EXPECT_EQ(p.IsPointWithinPixels(3, 1, 1, nullptr), 1) << "mirrored: column 3 shows column 0";
    EXPECT_EQ(p.IsPointWithinPixels(9, 1, 0, nullptr), 0);
    // Without a mask every pixel inside the picture is a hit.
    PDibPicture opaque(24, 4, 4, 1, 0);
    EXPECT_EQ(opaque.IsPointWithinPixels(2, 2, 0, nullptr), 1);
}

} // namespace
