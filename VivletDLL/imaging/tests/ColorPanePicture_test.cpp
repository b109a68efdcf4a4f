/*
 * Checks the pixels a ColorPanePicture produces, either singly through PanePixel or as a whole
 * pane drawn onto a copy of a background and compared as snapshots. Expected values come from
 * QuarterCircleTable for corners, from ReferenceFill for fills, or from drawing the same pane
 * along another path. Row 0 is the bottom row throughout, a data pixel starts with its blue byte,
 * and transparency and mask bytes run from 0 for opaque to 255 for fully transparent.
 */
#include "imaging/ColorPanePicture.h"
#include "imaging/EmptyPicture.h"
#include "imaging/QuarterCircleTable.h"
#include "imaging/UniPicture.h"
#include "PictureFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Bytes = std::vector<int>;

Bytes TableRow(int radius, int row)
{
    const QuarterCircleTable* t = QuarterCircleTable::Get(radius);
    Bytes out;
    for (int j = 0; j < radius; ++j)
        out.push_back(t->At(row, j));
    return out;
}

TEST(QuarterCircleTable, BytesOfSmallRadii)
{
    EXPECT_EQ(TableRow(1, 0), (Bytes{74}));
    EXPECT_EQ(TableRow(2, 0), (Bytes{48, 0}));
    EXPECT_EQ(TableRow(2, 1), (Bytes{149, 48}));
    EXPECT_EQ(TableRow(4, 3), (Bytes{255, 182, 91, 27}));
    const QuarterCircleTable* t = QuarterCircleTable::Get(4);
    EXPECT_EQ(QuarterCircleTable::Get(4), t) << "one table per radius";
    // The factor 1000 keeps two bytes apart in one sum, so 255255 needs 255 from both: a column
    // below 0 or a row at the radius lies outside the circle. The next line wants 0, inside, for a
    // column at the radius or a row below 0. The corner test further down reads the table past its
    // square and relies on these borders.
    EXPECT_EQ(t->At(0, -1) * 1000 + t->At(4, 0), 255255);
    EXPECT_EQ(t->At(0, 4) + t->At(-1, 0), 0);
}

// Every pixel of a pane drawn onto `dst` placed at (0, 0).
fixture::Snapshot Drawn(ColorPanePicture& pane, const BitmapPicture& background, bool mirrored = false)
{
    // The destination gets a mask only if the background has one, so one helper serves both kinds
    // of target.
    PDibPicture dst(24, pane.GetXSize(), pane.GetYSize(), 1, background.GetMaskRow(0) != nullptr);
    for (int y = 0; y < dst.GetYSize(); ++y) {
        std::copy(background.GetDataRow(y), background.GetDataRow(y) + 3 * dst.GetXSize(), dst.GetDataRow(y));
        if (dst.GetMaskRow(y))
            std::copy(background.GetMaskRow(y), background.GetMaskRow(y) + dst.GetXSize(), dst.GetMaskRow(y));
    }
    if (mirrored)
        pane.BlitInv(&dst, 0, 0, nullptr);
    else
        pane.Blit(&dst, 0, 0, nullptr);
    return fixture::Take(dst);
}

TEST(ColorPanePicture, DefaultsDrawOpaqueWhiteThroughTheGeneralPath)
{
    ColorPanePicture pane(10, 10);
    EXPECT_FALSE(pane.IsFlat());
    auto bg = fixture::RandomPicture(24, 10, 10, true, true, 1);
    fixture::Snapshot s = Drawn(pane, *bg);
    // 10 x 10 pixels give 300 colour bytes and 100 mask bytes; over a random background a pixel
    // left undrawn would show.
    EXPECT_EQ(s.data, std::vector<uint8_t>(300, 255));
    EXPECT_EQ(s.mask, std::vector<uint8_t>(100, 0));
}

TEST(ColorPanePicture, FastRowsGiveTheGeneralPathsBytes)
{
    // A fully transparent back picture forces the general path without changing a pixel.
    EmptyPicture none(0, 0, 0, 0);
    // At 40 x 40 it covers the whole 13 x 7 pane, so no pixel escapes the general path's back
    // picture handling.
    UniPicture clearBack(40, 40, 0, 0, 0, 255);
    // Equal and unequal channels, opaque and partial values, then 252 to 255 one by one, because
    // the two paths part at 253 and 254.
    const ColorUnion fills[] = {ColorUnion(10, 200, 30, 0), ColorUnion(90, 90, 90, 0), ColorUnion(10, 200, 30, 77),
        ColorUnion(90, 90, 90, 140), ColorUnion(1, 2, 3, 252), ColorUnion(1, 2, 3, 253), ColorUnion(4, 4, 4, 254),
        ColorUnion(5, 6, 7, 255)};
    for (bool mask : {true, false}) {
        auto bg = fixture::RandomPicture(24, 13, 7, true, mask, 5);
        for (ColorUnion fill : fills) {
            ColorPanePicture pane(13, 7);
            pane.SetFill(true, fill, fill, 1, 0);
            // Without this the first drawings might take the general path too, and the comparison
            // would prove nothing.
            ASSERT_TRUE(pane.IsFlat());
            fixture::Snapshot fast = Drawn(pane, *bg), inverse = Drawn(pane, *bg, true);
            // Set only after the fast drawings are taken, since the same pane is used for both.
            pane.SetBackPicture(&clearBack, false, false, false);
            fixture::Snapshot general = Drawn(pane, *bg);
            EXPECT_EQ(inverse, fast) << "a uniform pane is its own mirror image";
            // Without a destination mask the paths are allowed to differ at 253 and 254, so there
            // the general result is held against the untouched background instead of the fast one.
            if (!mask && (fill.c.transparency == 253 || fill.c.transparency == 254))
                EXPECT_EQ(general, fixture::Take(*bg)) << "the general path leaves 253 and 254 alone";
            else
                EXPECT_EQ(fast, general) << int(fill.c.transparency) << " mask " << mask;
        }
    }
}

// The fill rules written out per pixel for a pane without corners or lines.
ColorUnion ReferenceFill(int mode, int offset, ColorUnion a, ColorUnion b, int w, int h, int x, int y)
{
    // Whole-number division on purpose: 37 wide and 23 high with offset 30 give ox 11 and oy 6.
    const int ox = w * offset / 100, oy = h * offset / 100;
    const double hd = std::hypot(w / 2, h / 2);
    // Starting from a copy of `a` keeps its transparency, as the loop replaces only the first
    // three bytes.
    ColorUnion out = a;
    for (int c = 0; c < 3; ++c) {
        const double av = a.bytes[c], bv = b.bytes[c];
        double v = av;
        // Runs from `b` at the bottom to `a` at row h - oy and stays there. The step is cut
        // towards zero, which matters when it is negative: from 240 to 20 at row 10 of 17 it is
        // -129.4, so 240 - 129 = 111, where rounding down would give 110.
        const double vertical = y > h - oy ? av : bv + std::trunc((av - bv) * y / (h - oy));
        if (mode == 2)
            v = vertical;
        // Columns left of ox keep `a`. The last column stops short of `b`: from 250 to 5 over 37
        // columns, x 36 gives 250 - 238 = 12.
        if (mode == 3 && x >= ox)
            v = av + std::trunc((bv - av) * (x - ox) / (w - ox));
        if (mode == 4 || mode == 5) {
            // Distance from the centre in half diagonals, 0 giving `b` and 1 or more giving `a`.
            // The offset moves the centre up in both modes, but to the left only in mode 4.
            const double e = mode == 4 ? std::hypot((ox + x - w / 2) / hd, (y - h / 2 - oy) / hd)
                                       : std::hypot((y - h / 2 - oy) / hd, (x - w / 2) / hd);
            const double radial = e > 1 ? av : std::floor(mode == 4 ? (1 - e) * bv + e * av : av * e + bv * (1 - e));
            // The two weights add up to 32385, so this is a weighted mean of the vertical and the
            // radial value.
            v = mode == 4 ? radial : std::floor((vertical * 16129 + radial * 16256) / 32385);
        }
        out.bytes[c] = static_cast<uint8_t>(v);
    }
    return out;
}

TEST(ColorPanePicture, FillModesBarsAndLinesPerPixel)
{
    const ColorUnion a(250, 20, 100, 30), b(5, 240, 100, 200);
    for (int mode : {2, 3, 4, 5}) {
        for (int offset : {0, 30}) {
            ColorPanePicture pane(37, 23);
            pane.SetLine(0, ColorUnion(0, 0, 0, 0), 0);
            pane.SetFill(true, a, b, mode, offset);
            // Modes 4 and 5 round down fractions that may land just beside a whole number, so one
            // step of difference is accepted there.
            const int tolerance = mode >= 4 ? 1 : 0;
            for (int y = 0; y < 23; ++y) {
                for (int x = 0; x < 37; ++x) {
                    ColorUnion got = pane.PanePixel(x, y), want = ReferenceFill(mode, offset, a, b, 37, 23, x, y);
                    for (int c = 0; c < 3; ++c)
                        ASSERT_LE(std::abs(got.bytes[c] - want.bytes[c]), tolerance)
                            << "mode " << mode << " offset " << offset << " at " << x << "," << y;
                    ASSERT_EQ(got.c.transparency, 30);
                }
            }
        }
    }
    ColorPanePicture vertical(4, 100);
    vertical.SetFill(true, ColorUnion(200, 0, 0, 0), ColorUnion(100, 0, 0, 0), 2, 0);
    EXPECT_EQ(vertical.PanePixel(1, 0).c.red, 100);
    // 100 + 100 * 99 / 100 = 199: the top row stays one step below the first colour.
    EXPECT_EQ(vertical.PanePixel(1, 99).c.red, 100 + 99);

    const ColorUnion top(1, 1, 1, 0), bottom(2, 2, 2, 0), line(3, 3, 3, 9);
    ColorPanePicture bars(12, 20);
    bars.SetFill(true, a, a, 1, 0);
    bars.SetTopBar(3, top);
    bars.SetBottomBar(2, bottom);
    bars.SetEdges(true, true, false, false);
    // The two edges switched on are top and right. With 20 rows and a line of 2, the line takes
    // rows 18 and 19, the top bar of 3 takes rows 15 to 17, and the bottom bar starts at row 0,
    // having no line beneath it.
    bars.SetLine(2, line, 0);
    auto at = [&](int x, int y) { return bars.PanePixel(x, y).value; };
    EXPECT_EQ(at(5, 0), bottom.value);
    EXPECT_EQ(at(5, 1), bottom.value);
    EXPECT_EQ(at(5, 2), a.value);
    EXPECT_EQ(at(5, 14), a.value);
    EXPECT_EQ(at(5, 15), top.value) << "the top bar sits inside the line";
    EXPECT_EQ(at(5, 18), line.value);
    EXPECT_EQ(at(10, 0), line.value) << "right edge";
    EXPECT_EQ(at(0, 10), a.value) << "no left line";
    // In style 1 a line pixel is drawn where x + y is a multiple of 3; the gaps between are white
    // with transparency 255, not the fill.
    bars.SetLine(2, line, 1);
    EXPECT_EQ(at(11, 10), (11 + 10) % 3 ? 0xFFFFFFFFu : line.value);
    EXPECT_EQ(at(10, 11), line.value) << "21 is a multiple of 3";
    EXPECT_EQ(at(10, 12), 0xFFFFFFFFu);
}

TEST(ColorPanePicture, RoundedCornersReadTheirQuarterCircles)
{
    ColorPanePicture pane(20, 16);
    const ColorUnion fill(40, 50, 60, 0);
    pane.SetFill(true, fill, fill, 1, 0);
    pane.SetCorners(true, true, true, true);
    pane.SetRadius(4);
    pane.SetLine(0, ColorUnion(0, 0, 0, 0), 0);
    const QuarterCircleTable* t = QuarterCircleTable::Get(4);
    // Running to 4 goes one past the radius, where the table gives 0, so the pixels next to the
    // arc must be fully opaque.
    for (int w = 0; w < 5; ++w) {
        for (int u = 0; u < 5; ++u) {
            const int expected = t->At(3 - w, u);
            EXPECT_EQ(pane.PanePixel(u, w).c.transparency, expected) << u << "," << w;
            EXPECT_EQ(pane.PanePixel(19 - u, w).c.transparency, expected);
            EXPECT_EQ(pane.PanePixel(u, 15 - w).c.transparency, expected);
            EXPECT_EQ(pane.PanePixel(19 - u, 15 - w).c.transparency, expected);
        }
    }
    // A fully transparent pixel also loses its colour: the bytes are 0, not 40, 50, 60.
    EXPECT_EQ(pane.PanePixel(0, 0).value, 0xFF000000u);

    // Lines on both edges: the outer circle of radius 6 bounds the line, the inner one of
    // radius 4 (moved in by the line) the fill.
    const ColorUnion line(200, 0, 0, 0);
    pane.SetEdges(true, true, true, true);
    pane.SetLine(2, line, 0);
    const QuarterCircleTable* outer = QuarterCircleTable::Get(6);
    for (int w = 0; w < 6; ++w) {
        for (int u = 0; u < 6; ++u) {
            // The inner circle starts 2 pixels in, so its row is 3 - (w - 2) = 5 - w and its
            // column u - 2. On the line's straight parts, u or w below 2, this reads outside the
            // table and gives 255, meaning no fill.
            const unsigned ci = t->At(5 - w, u - 2), co = outer->At(5 - w, u);
            ColorUnion p = pane.PanePixel(u, w);
            if (ci == 0) {
                EXPECT_EQ(p.value, fill.value);
            } else if (ci == 255) {
                EXPECT_EQ(p.c.transparency, co == 255 ? 255 : co) << u << "," << w;
                EXPECT_EQ(p.c.red, co == 255 ? 0 : 200);
            } else {
                // The fill lies over the line, each weighted by its coverage. With ci 182 and co
                // 0, wf is 18615 and wl 46410: together 65025, so transparency 0, and red (46410 *
                // 200 + 18615 * 40) / 65025 = 154.
                const unsigned wf = 255 * (255 - ci), wl = (255 - co) * ci;
                EXPECT_EQ(p.c.transparency, 255 - (wf + wl) / 255) << u << "," << w;
                EXPECT_EQ(p.c.red, (wl * 200 + wf * 40) / (wf + wl));
            }
        }
    }

    // All four corners on a pane smaller than twice their extents: each takes half the size.
    ColorPanePicture small(5, 5);
    small.SetFill(true, fill, fill, 1, 0);
    small.SetCorners(true, true, true, true);
    small.SetRadius(4);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(small.PanePixel(x, y).value, small.PanePixel(4 - x, 4 - y).value) << x << "," << y;
    // The centre is its own mirror image, so the symmetry check cannot tell which corner owns it;
    // this one does, with row 3 - 2 = 1.
    EXPECT_EQ(small.PanePixel(2, 2).c.transparency, t->At(1, 2)) << "the middle pixel is bottom-left's (2, 2)";
}

TEST(ColorPanePicture, ChangesInvisibilityAndRefusedDestinations)
{
    ColorPanePicture pane(8, 8);
    const ColorUnion fill(1, 2, 3, 255);
    pane.SetFill(true, fill, fill, 1, 0);
    int v = pane.GetCurrentVersion();
    pane.SetFill(true, fill, fill, 1, 0);
    // Setting the same fill again must not count as a change.
    EXPECT_EQ(pane.GetCurrentVersion(), v);
    EXPECT_TRUE(pane.IsInvisible());
    auto bg = fixture::RandomPicture(24, 8, 8, true, true, 2);
    EXPECT_EQ(Drawn(pane, *bg), fixture::Take(*bg));
    EXPECT_EQ(Drawn(pane, *bg, true), fixture::Take(*bg));

    // A new pane is opaque white, so any drawing on a refused destination would alter its
    // snapshot.
    ColorPanePicture opaque(8, 8);
    auto maskOnly = fixture::RandomPicture(24, 8, 8, false, true, 3);
    auto palette = fixture::RandomPicture(8, 8, 8, true, true, 4);
    fixture::Snapshot m = fixture::Take(*maskOnly), p = fixture::Take(*palette);
    opaque.Blit(maskOnly.get(), 0, 0, nullptr);
    opaque.Blit(palette.get(), 0, 0, nullptr);
    EXPECT_EQ(fixture::Take(*maskOnly), m);
    EXPECT_EQ(fixture::Take(*palette), p);
    EXPECT_TRUE(fixture::LastLogHas("ColorPanePicture"));
}

TEST(ColorPanePicture, BackPictureTopAlignedTiledAndMirroredWithout)
{
    // A 3 x 2 back picture, its rows blue 10 (bottom) and 20 (top).
    PDibPicture back(24, 3, 2, 1, 1);
    back.BitmapPicture::Clear(0, 0, 0, 0);
    for (int x = 0; x < 3; ++x)
        back.GetDataRow(1, x)[0] = 20, back.GetDataRow(0, x)[0] = 10;
    ColorPanePicture pane(7, 5);
    pane.SetLine(0, ColorUnion(0, 0, 0, 0), 0);
    pane.SetFill(true, ColorUnion(0, 0, 99, 0), ColorUnion(0, 0, 99, 0), 0, 0);
    // Snapshot rows follow each other without padding, 7 pixels of 3 bytes each.
    auto blue = [](const fixture::Snapshot& s, int x, int y) { return s.data[3 * (y * 7 + x)]; };
    PDibPicture white(24, 7, 5, 1, 1);
    white.BitmapPicture::Clear(255, 255, 255, 0);

    pane.SetBackPicture(&back, false, false, false);
    // The picture hangs from the top: its 2 rows land on pane rows 4 and 3, its 3 columns on 0 to
    // 2.
    fixture::Snapshot once = Drawn(pane, white);
    EXPECT_EQ(blue(once, 0, 4), 20);
    EXPECT_EQ(blue(once, 2, 3), 10);
    EXPECT_EQ(blue(once, 3, 4), 255) << "right of the back picture: fill mode 0 takes its transparency";
    EXPECT_EQ(blue(once, 0, 2), 255);

    pane.SetBackPicture(&back, true, true, false);
    fixture::Snapshot tiled = Drawn(pane, white);
    // Tiling also counts from the top, so row 4 shows 20, row 3 shows 10 and row 2 shows 20 again.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(blue(tiled, x, y), (4 - y) % 2 ? 10 : 20) << x << "," << y;

    EmptyPicture flat(0, 0, 0, 0);
    pane.SetBackPicture(&flat, true, true, false);
    EXPECT_EQ(Drawn(pane, white).data[0], 255) << "a 0-sized tile ends";

    pane.SetBackPicture(&back, true, true, false);
    EXPECT_EQ(blue(Drawn(pane, white, true), 0, 4), 99) << "mirrored: no back picture";
    pane.SetFill(true, ColorUnion(0, 0, 99, 0), ColorUnion(0, 0, 99, 0), 1, 0);
    EXPECT_EQ(blue(Drawn(pane, white), 0, 4), 20) << "other modes: the opaque back pixel's colour";
    // Clear must leave the back picture and its tiling set, as row 3 still has to read 10.
    pane.Clear();
    EXPECT_EQ(blue(Drawn(pane, white), 0, 3), 10) << "a new row cache after Clear";
}

} // namespace
