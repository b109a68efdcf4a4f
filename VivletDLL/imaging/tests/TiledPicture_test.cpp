/*
 * Blits a small source picture in tiles over a larger area and compares destination pixels with
 * the source pixel that modulo arithmetic predicts for them. Other tests limit the drawing by an
 * update list, show the image in just one corner, column or row with a plain colour elsewhere, and
 * follow how changes are reported. Most destinations are first cleared to mask 255 or captured in
 * a snapshot, so that untouched pixels can be recognised.
 */
#include "imaging/TiledPicture.h"
#include "PictureFixtures.h"

#include <gtest/gtest.h>

namespace {

// The colour a destination pixel should show: the source pixel at the pixel's position inside
// its tile, the tiles laid from the area's origin (ax, ay).
bool ShowsSource(const BitmapPicture& dst, const BitmapPicture& src, int c, int r, int ax, int ay)
{
    // In C++ the remainder takes the sign of the dividend, hence the added size and the second
    // remainder. With c = 1, ax = 3 and a width of 30, -2 becomes 28, the third column from the
    // right of the tile before.
    int sx = ((c - ax) % src.GetXSize() + src.GetXSize()) % src.GetXSize();
    int sy = ((r - ay) % src.GetYSize() + src.GetYSize()) % src.GetYSize();
    return std::equal(src.GetDataRow(sy, sx), src.GetDataRow(sy, sx) + 3, dst.GetDataRow(r, c));
}

TEST(TiledPicture, RepeatAllCoversTheAreaWithCutTiles)
{
    // The source's own hotspot must not shift the tiles: both rounds expect the same pixels.
    for (int hot : {0, 7}) {
        auto src = fixture::RandomPicture(24, 30, 20, true, false, 186);
        src->SetHotspot(hot, hot / 2);
        PDibPicture dst(24, 120, 60, 1, 1);
        dst.BitmapPicture::Clear(1, 2, 3, 255);
        // An area of 100 by 50 is no multiple of 30 by 20, so the last column of tiles is cut to
        // 10 pixels and the last row of tiles to 10 rows.
        TiledPicture tiled(src.get(), 100, 50);
        // The hotspot is subtracted from the position, so a blit at 0, 0 puts the area's origin at
        // 3, 4. It then spans columns 3 to 102 and rows 4 to 53.
        tiled.SetHotspot(-3, -4);
        tiled.Blit(&dst, 0, 0, nullptr);
        for (int r = 0; r < 60; ++r)
            for (int c = 0; c < 120; ++c) {
                bool inside = c >= 3 && c < 103 && r >= 4 && r < 54;
                if (inside)
                    ASSERT_TRUE(ShowsSource(dst, *src, c, r, 3, 4)) << c << "," << r << " hot " << hot;
                else
                    ASSERT_EQ(*dst.GetMaskRow(r, c), 255) << c << "," << r;
            }
    }
}

TEST(TiledPicture, UpdateListLimitsTheTiles)
{
    auto src = fixture::RandomPicture(24, 30, 20, true, false, 1);
    PDibPicture dst(24, 100, 50, 1, 1);
    dst.BitmapPicture::Clear(0, 0, 0, 255);
    TiledPicture tiled(src.get(), 100, 50);
    UpdateRectList list;
    // The edges are inclusive: left, bottom, right, top, then the depth. The tiles are drawn at
    // depth 4, so this rectangle at depth 0 lets them through and the next one at depth 9 does
    // not.
    list.AddTail(new CRectWithZOrder(40, 10, 59, 29, 0));
    list.AddTail(new CRectWithZOrder(70, 10, 89, 29, 9)); // in front of the tiles
    tiled.Blit(&dst, 0, 0, nullptr, 4, &list, nullptr);
    EXPECT_TRUE(ShowsSource(dst, *src, 45, 25, 0, 0));
    EXPECT_EQ(*dst.GetMaskRow(25, 75), 255);
    // Row 5 lies below both rectangles, so nothing is drawn there although the tiled area covers
    // it.
    EXPECT_EQ(*dst.GetMaskRow(5, 45), 255);
    // The list does not release its rectangles by itself. They go back after the last blit that
    // reads them.
    CRectWithZOrder::KillAll(&list);
}

TEST(TiledPicture, ImageOnceInTheTopLeftCornerColourElsewhere)
{
    auto src = fixture::RandomPicture(24, 30, 20, true, false, 3);
    PDibPicture dst(24, 100, 50, 1, 1);
    TiledPicture tiled(src.get(), 100, 50);
    // The colour is given as red, green, blue, while the rows hold blue first, hence the reversed
    // bytes in colour.
    tiled.SetRepeat(TiledPicture::ImageTopLeft, 10, 20, 30);
    tiled.Blit(&dst, 0, 0, nullptr);
    const uint8_t colour[3] = {30, 20, 10};
    // Rows count upwards and the tiles are laid from row 0, so the highest tile row starts at 40
    // and is cut to ten rows. Row 45 shows source row 5.
    EXPECT_TRUE(ShowsSource(dst, *src, 5, 45, 0, 0)) << "the highest tile row, first column";
    EXPECT_TRUE(std::equal(colour, colour + 3, dst.GetDataRow(45, 35)));
    EXPECT_TRUE(std::equal(colour, colour + 3, dst.GetDataRow(5, 5)));
    tiled.SetRepeat(TiledPicture::ImageLeftColumn, 10, 20, 30);
    tiled.Blit(&dst, 0, 0, nullptr);
    // dst is not cleared between the modes. This pixel held the plain colour a moment ago, so the
    // new blit has to overwrite it.
    EXPECT_TRUE(ShowsSource(dst, *src, 5, 5, 0, 0));
    EXPECT_TRUE(std::equal(colour, colour + 3, dst.GetDataRow(5, 95 - 60)));
    tiled.SetRepeat(TiledPicture::ImageTopRow, 10, 20, 30);
    tiled.Blit(&dst, 0, 0, nullptr);
    EXPECT_TRUE(ShowsSource(dst, *src, 95, 45, 0, 0));
    EXPECT_TRUE(std::equal(colour, colour + 3, dst.GetDataRow(30, 95)));
}

TEST(TiledPicture, ChangesOfSourceOverlayModeAndSize)
{
    PDibPicture src(24, 30, 20, 1, 0);
    TiledPicture tiled(&src, 100, 50);
    int seen = 0;
    unsigned int ms = 0;
    // The first call brings seen and ms up to date, and its result does not matter. Later calls do
    // the same, which is why a change is reported once and the next call returns Unchanged.
    tiled.Changed(seen, ms);
    src.SetChanged();
    EXPECT_EQ(tiled.Changed(seen, ms), Picture::ChangedWhole);
    EXPECT_EQ(tiled.Changed(seen, ms), Picture::Unchanged);
    tiled.SetRepeat(TiledPicture::ColorOnly, 1, 2, 3);
    EXPECT_EQ(tiled.Changed(seen, ms), Picture::ChangedWhole) << "overlay created";
    tiled.SetRepeat(TiledPicture::ColorOnly, 1, 2, 3);
    EXPECT_EQ(tiled.Changed(seen, ms), Picture::Unchanged) << "same mode, same colour";
    tiled.SetRepeat(TiledPicture::ColorOnly, 1, 2, 4);
    EXPECT_EQ(tiled.Changed(seen, ms), Picture::ChangedWhole) << "colour only";
    EXPECT_EQ(tiled.Changed(seen, ms), Picture::Unchanged);
    tiled.SetRepeat(TiledPicture::RepeatAll, 0, 0, 0);
    EXPECT_EQ(tiled.Changed(seen, ms), Picture::ChangedWhole) << "overlay deleted";
    // A size of -1 keeps the current one, so nothing has changed here. In the Reinit below, the
    // width is kept in the same way and only the height becomes 60.
    tiled.SetSize(-1, -1);
    EXPECT_EQ(tiled.Changed(seen, ms), Picture::Unchanged);
    EXPECT_EQ(tiled.Reinit(nullptr, -1, 60), 1);
    EXPECT_EQ(tiled.GetYSize(), 60);
    EXPECT_EQ(tiled.Changed(seen, ms), Picture::ChangedWhole);
}

TEST(TiledPicture, MirroredBlitDrawsNothing)
{
    auto src = fixture::RandomPicture(24, 30, 20, true, false, 4);
    PDibPicture dst(24, 100, 50, 1, 1);
    fixture::Snapshot before = fixture::Take(dst);
    TiledPicture tiled(src.get(), 100, 50);
    tiled.BlitInv(&dst, 0, 0, nullptr);
    EXPECT_EQ(fixture::Take(dst), before);
    // With a tile width of 0 there is nothing to step or divide by, so the blit has to give up
    // before it lays tiles.
    PDibPicture flat(24, 0, 5, 1, 0);
    TiledPicture degenerate(&flat, 100, 50);
    degenerate.Blit(&dst, 0, 0, nullptr);
    EXPECT_EQ(fixture::Take(dst), before) << "a source without area tiles nothing";
}

} // namespace
