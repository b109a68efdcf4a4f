/*
 * Plots points and lines with pens onto small bitmaps and checks which pixels change and by how
 * much. A line draws through the pen it was given, so without one nothing appears. The last value
 * given to ColorUnion is transparency: 0 covers fully and 255 leaves the pixel alone. Canvas
 * starts white and opaque and collects the changed pixels for comparison.
 */
#include "imaging/ColorUnion.h"
#include "imaging/PDibPen.h"
#include "PictureFixtures.h"

#include <gtest/gtest.h>

namespace {

// A white opaque destination; which pixels changed, with their blue byte and mask.
struct Canvas {
    PDibPicture dst{24, 16, 8, 1, 1};
    Canvas() { dst.BitmapPicture::Clear(255, 255, 255, 0); }
    // Scans row by row from left to right, so for a line within one row the last entry has the
    // largest x. Just the blue byte is tested, and a stroke that leaves blue at 255 goes unseen.
    std::vector<std::tuple<int, int, int>> Changed()
    {
        std::vector<std::tuple<int, int, int>> out;
        for (int y = 0; y < dst.GetYSize(); ++y)
            for (int x = 0; x < dst.GetXSize(); ++x)
                if (dst.GetDataRow(y, x)[0] != 255)
                    out.emplace_back(x, y, dst.GetDataRow(y, x)[0]);
        return out;
    }
};

const unsigned long kBlack = ColorUnion(0, 0, 0, 0).value;

TEST(PDibPen, SubPixelPlotSpreadsOverFourPixels)
{
    using Pixels = std::vector<std::tuple<int, int, int>>;
    // At x = -0.5 half of the weight falls outside the bitmap and is dropped; the other half gives
    // a = 127 and t = 128. Bits above the low 32 of a colour do not affect the result.
    struct Case {
        double x, y;
        unsigned long color;
        Pixels changed;
    } cases[] = {
        {3.0, 4.0, kBlack, {{3, 4, 0}}},
        // weight 0.25: a = 63, t = 192, 255 * 192 / 255
        {3.5, 4.5, kBlack, {{3, 4, 192}, {4, 4, 192}, {3, 5, 192}, {4, 5, 192}}},
        {3.5, 4.5, ColorUnion(0, 0, 0, 255).value, {}},
        // a = 255 * 127 / 255 = 127, t = 128
        {2.0, 1.0, ColorUnion(0, 0, 0, 128).value | 0xFFFFFFFF00000000UL, {{2, 1, 128}}},
        {-0.5, 0.0, kBlack, {{0, 0, 128}}},
    };
    for (const Case& c : cases) {
        Canvas canvas;
        PDibPen pen;
        pen.Plot(&canvas.dst, c.x, c.y, c.color);
        EXPECT_EQ(canvas.Changed(), c.changed) << c.x << "," << c.y;
    }
}

TEST(PDibPen, MaskOnlyAndTransparentDestinations)
{
    PDibPicture mask(24, 4, 4, 0, 1);
    mask.BitmapPicture::Clear(0, 0, 0, 200);
    PDibPicture clear(24, 4, 4, 1, 1);
    clear.BitmapPicture::Clear(10, 10, 10, 255);
    PDibPen pen;
    pen.Plot(&mask, 1.0, 1.0, ColorUnion(0, 0, 0, 100).value);
    pen.Plot(&clear, 1.0, 1.0, ColorUnion(0, 0, 90, 100).value);
    // A mask-only destination multiplies the transparencies: 100 * 200 / 255 = 78. A fully
    // transparent pixel takes over the pen's colour and transparency instead of blending.
    EXPECT_EQ(*mask.GetMaskRow(1, 1), 100 * 200 / 255);
    EXPECT_EQ(*clear.GetMaskRow(1, 1), 100);
    EXPECT_EQ(clear.GetDataRow(1, 1)[0], 90);
}

class DotPen : public PDibMatrixPen {
public:
    using PDibMatrixPen::PDibMatrixPen;
    static unsigned char Add(unsigned char a, unsigned char b) { return AddAlpha(a, b); }
};

TEST(PDibMatrixPen, DotsAddTheirTransparency)
{
    EXPECT_EQ(DotPen::Add(0, 0), 0);
    EXPECT_EQ(DotPen::Add(255, 0), 255);
    // The opacities multiply: 127 * 127 / 255 = 63, so the result is 255 - 63 = 192. The second
    // dot below shows the same 192 at (3 + 2, 3 + 1).
    EXPECT_EQ(DotPen::Add(128, 128), 255 - 127 * 127 / 255);
    const PDibMatrixPen::Dot dots[] = {{0, 0, 0}, {2, 1, 128}};
    DotPen pen(2, dots);
    Canvas canvas;
    pen.Plot(&canvas.dst, 3.0, 3.0, ColorUnion(0, 0, 0, 128).value);
    EXPECT_EQ(canvas.Changed(), (std::vector<std::tuple<int, int, int>>{{3, 3, 128}, {5, 4, 192}}));
    pen.SetDots(0, dots);
    Canvas empty;
    pen.Plot(&empty.dst, 3.0, 3.0, kBlack);
    EXPECT_TRUE(empty.Changed().empty());
}

TEST(PDibLine, StepsAlongTheLineWithOneOrSeveralColours)
{
    PDibPen pen;
    // lastX is the largest x, not the last point plotted: the line from 10 to 0 without its end
    // covers 10 down to 1 and still expects 10.
    struct Case {
        double x1, y1, x2, y2;
        bool withEnd;
        int points, lastX;
    } cases[] = {
        {0, 0, 10, 0, false, 10, 9}, {0, 0, 10, 0, true, 11, 10}, {4, 2, 4, 2, true, 1, 4}, {4, 2, 4, 2, false, 0, -1},
        {10, 0, 0, 0, false, 10, 10},
    };
    for (const Case& c : cases) {
        Canvas canvas;
        PDibLine line;
        line.SetPen(&pen);
        line.SetColor(kBlack);
        int v = canvas.dst.GetCurrentVersion();
        line.Line(&canvas.dst, c.x1, c.y1, c.x2, c.y2, c.withEnd);
        auto changed = canvas.Changed();
        EXPECT_EQ(static_cast<int>(changed.size()), c.points) << c.x2 << c.withEnd;
        if (!changed.empty()) {
            EXPECT_EQ(std::get<0>(changed.back()), c.lastX);
        }
        // The version moves even when no point was drawn, as with the zero-length line without its
        // end.
        EXPECT_NE(canvas.dst.GetCurrentVersion(), v);
    }
    Canvas canvas;
    PDibLine line;
    const unsigned long two[] = {kBlack, ColorUnion(0, 0, 100, 0).value};
    line.SetColors(2, two);
    line.Line(&canvas.dst, 0, 0, 5, 0, false);
    EXPECT_TRUE(canvas.Changed().empty()) << "no pen";
    line.SetPen(&pen);
    line.Line(&canvas.dst, 0, 0, 5, 0, false);
    auto changed = canvas.Changed();
    ASSERT_EQ(changed.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(std::get<2>(changed[i]), i % 2 ? 100 : 0) << i;
    line.SetColors(0, two);
    Canvas none;
    line.Line(&none.dst, 0, 0, 5, 0, false);
    EXPECT_EQ(none.Changed().size(), 5u) << "no list: the last colour stays";
    // The canvas still holds the 5 pixels of the line before, so an unchanged count means that a
    // line without a colour added nothing.
    PDibLine noColour;
    noColour.SetPen(&pen);
    noColour.Line(&none.dst, 0, 4, 5, 4, true);
    EXPECT_EQ(none.Changed().size(), 5u);
}

} // namespace
