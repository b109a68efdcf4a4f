#include "imaging/GDIPdibPicture.h"

#include "backends/FontBackend.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Golden images of text drawn with the fake font backend. VIVLET_REWRITE_GOLDENS=1 rewrites them.
namespace {

class GdiPicture : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(vivlet::UseFontBackend("fake")); }
};

// A 6-point face of the fake backend: at four times the size 32 pixels to the em, so the
// picture's line height is 9 and its descent 2; 'a' advances 19, 'b' 22, 'c' 16 at that size.
LOGFONTA SmallFont()
{
    LOGFONTA lf {};
    lf.lfHeight = 6;
    lf.lfWeight = FW_NORMAL;
    std::strcpy(lf.lfFaceName, "Arial");
    return lf;
}

std::string Hex(int value, int digits)
{
    char text[8];
    std::snprintf(text, sizeof text, "%0*x", digits, value);
    return text;
}

// Rows from the top: the mask in two hex digits a pixel, then the colour in six (red, green, blue).
std::string Dump(const GDIPdibPicture& p)
{
    std::ostringstream out;
    out << p.GetXSize() << " x " << p.GetYSize() << "\nmask\n";
    for (int y = p.GetYSize() - 1; y >= 0; --y) {
        for (int x = 0; x < p.GetXSize(); ++x)
            out << Hex(p.GetMaskRow(y)[x], 2);
        out << '\n';
    }
    out << "colour\n";
    for (int y = p.GetYSize() - 1; y >= 0; --y) {
        for (int x = 0; x < p.GetXSize(); ++x) {
            const uint8_t* px = p.GetDataRow(y) + x * 3;
            out << Hex((px[2] << 16) | (px[1] << 8) | px[0], 6);
        }
        out << '\n';
    }
    return out.str();
}

void ExpectGolden(const std::string& name, const GDIPdibPicture& p)
{
    std::string path = std::string(IMAGING_GOLDENS) + "/" + name + ".txt";
    std::string actual = Dump(p);
    if (std::getenv("VIVLET_REWRITE_GOLDENS")) {
        std::filesystem::create_directories(IMAGING_GOLDENS);
        std::ofstream out(path);
        out << actual;
        ASSERT_TRUE(out.good()) << "cannot write " << path;
        return;
    }
    std::ifstream in(path);
    ASSERT_TRUE(in) << "no golden " << path << " (VIVLET_REWRITE_GOLDENS=1 writes it)";
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(actual, expected.str()) << name;
}

struct TextPicture {
    TextPicture(int width, int height) : p(0, width, height)
    {
        LOGFONTA lf = SmallFont();
        p.SetFont(&lf, true);
        p.SetColor(0x20, 0x40, 0x80);
    }
    GDIPdibPicture p;
};

} // namespace

TEST_F(GdiPicture, DrawTextGoldens)
{
    struct Case {
        const char* name;
        const char* text;
        RECT rect;
        unsigned format;
    } cases[] = {
        { "drawtext_left", "ab", { 1, 1, 31, 10 }, DT_LEFT },
        { "drawtext_centre", "ab", { 1, 1, 31, 10 }, DT_CENTER },
        { "drawtext_right", "ab", { 1, 1, 31, 10 }, DT_RIGHT },
        { "drawtext_wordbreak", "ab c ab", { 0, 0, 24, 20 }, DT_WORDBREAK },
        { "drawtext_tabs", "a\tb", { 0, 0, 32, 10 }, DT_EXPANDTABS },
    };
    for (const auto& c : cases) {
        TextPicture pic(32, 20);
        RECT rect = c.rect;
        EXPECT_EQ(pic.p.DrawTextA(c.text, &rect, c.format), 1) << c.name;
        ExpectGolden(c.name, pic.p);
    }
}

TEST_F(GdiPicture, MeasuringChangesTheRectangleAndNoPixel)
{
    TextPicture pic(32, 20);
    std::string before = Dump(pic.p);
    RECT rect { 2, 3, 30, 4 };
    EXPECT_EQ(pic.p.DrawTextA("ab", &rect, DT_CALCRECT), 1);
    // 'a' and 'b' take 19 + 22 pixels at four times the size, the line 33.
    RECT expected { 2, 3, (8 + 41 + 3) / 4, (12 + 33 + 3) / 4 };
    EXPECT_EQ(rect.left, expected.left);
    EXPECT_EQ(rect.top, expected.top);
    EXPECT_EQ(rect.right, expected.right);
    EXPECT_EQ(rect.bottom, expected.bottom);
    EXPECT_EQ(Dump(pic.p), before);
    EXPECT_EQ(pic.p.DrawTextA("", &rect, DT_LEFT), 0);
}

TEST_F(GdiPicture, TextOutGoldensAndWindowCoordinates)
{
    TextPicture pic(32, 12);
    EXPECT_EQ(pic.p.TextOutA(2, 4, "abc"), 1);
    ExpectGolden("textout", pic.p);

    TextPicture fromTop(32, 12);
    fromTop.p.WinCoordTextOut(2, 12 - 4, "abc");
    EXPECT_EQ(Dump(fromTop.p), Dump(pic.p));

    // Text starting left of the picture and running past its right edge is clipped.
    TextPicture clipped(20, 12);
    clipped.p.TextOutA(-6, 4, "abc");
    clipped.p.TextOutA(14, 8, "cab");
    ExpectGolden("textout_clipped", clipped.p);
}

TEST_F(GdiPicture, TextBlendsOverTransparentOpaqueAndPartialMasks)
{
    TextPicture pic(36, 12);
    // Thirds: transparent (as cleared), opaque grey, half transparent grey.
    for (int y = 0; y < 12; ++y) {
        for (int x = 12; x < 36; ++x) {
            uint8_t* px = pic.p.GetDataRow(y) + x * 3;
            px[0] = px[1] = px[2] = 0x90;
            pic.p.GetMaskRow(y)[x] = x < 24 ? 0 : 128;
        }
    }
    pic.p.TextOutA(0, 3, "abcabca");
    ExpectGolden("blend_masks", pic.p);
}

TEST_F(GdiPicture, SamplesBlendAsTheCompositionRulesSay)
{
    // Over transparent pixels every sample leaves the text colour, and its mask is the sample.
    TextPicture pic(36, 12);
    pic.p.TextOutA(0, 3, "abcabca");
    bool full = false, partial = false;
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 36; ++x) {
            int m = pic.p.GetMaskRow(y)[x];
            const uint8_t* px = pic.p.GetDataRow(y) + x * 3;
            if (m == 255) {
                EXPECT_EQ(px[0] | px[1] | px[2], 0);
                continue;
            }
            EXPECT_EQ(px[0], 0x80);
            EXPECT_EQ(px[1], 0x40);
            EXPECT_EQ(px[2], 0x20);
            full = full || m == 0;
            partial = partial || m != 0;
        }
    }
    EXPECT_TRUE(full);
    EXPECT_TRUE(partial);
}

TEST_F(GdiPicture, MetricsComeBackAtThePictureScale)
{
    GDIPdibPicture pic(0, 16, 16);
    // The default font was made at four times the size; its metrics still come back divided.
    EXPECT_FALSE(pic.IsSupersampling());
    TEXTMETRICA tm {};
    ASSERT_TRUE(pic.GetTextMetricsA(&tm));
    EXPECT_EQ(tm.tmHeight, pic.GetLineHeight());

    LOGFONTA lf = SmallFont();
    lf.lfHeight = 12;
    lf.lfQuality = DEFAULT_QUALITY;
    pic.SetFont(&lf, true);
    EXPECT_EQ(lf.lfQuality, ANTIALIASED_QUALITY) << "the caller's description changes too";
    // 12 points at 96 per inch, four times: -64, ascent 52, descent 13.
    ASSERT_TRUE(pic.GetTextMetricsA(&tm));
    EXPECT_EQ(tm.tmHeight, (65 + 3) / 4);
    EXPECT_EQ(tm.tmAscent, 13);
    EXPECT_EQ(tm.tmDescent, 4);
    EXPECT_EQ(pic.GetLineHeight(), 17);
    EXPECT_EQ(pic.GetDescent(), 4);
    SIZE size {};
    ASSERT_TRUE(pic.GetTextExtentPoint32A("ab", 2, &size));
    // 'a' 38 and 'b' 45 at -64.
    EXPECT_EQ(size.cx, (38 + 45 + 3) / 4);
    EXPECT_EQ(size.cy, 17);

    pic.SetFont(&lf, false);
    ASSERT_TRUE(pic.GetTextMetricsA(&tm));
    EXPECT_EQ(tm.tmHeight, 17);
    ASSERT_TRUE(pic.GetTextExtentPoint32A("ab", 2, &size));
    EXPECT_EQ(size.cx, 10 + 11);
}

// Sizes at the ends of what a description holds, drawn four times larger: no overflow on the
// way (the undefined-behaviour sanitizer sees one), and a font is still there to measure with.
TEST_F(GdiPicture, ExtremeFontSizesStillGiveAFont)
{
    for (bool supersample : { true, false }) {
        for (LONG height : { LONG(1) << 29, LONG(INT_MAX), LONG(INT_MIN), -(LONG(1) << 29) }) {
            SCOPED_TRACE(height);
            GDIPdibPicture pic(0, 16, 16);
            LOGFONTA lf = SmallFont();
            lf.lfHeight = height;
            lf.lfWidth = height;
            pic.SetFont(&lf, supersample);
            TEXTMETRICA tm {};
            EXPECT_TRUE(pic.GetTextMetricsA(&tm));
            EXPECT_GT(tm.tmHeight, 0);
        }
    }
}

TEST_F(GdiPicture, ReinitToTheSameSizeOnlyClears)
{
    TextPicture pic(32, 12);
    HDC dc = pic.p.GetPicDC();
    uint8_t* row = pic.p.GetDataRow(0);
    pic.p.TextOutA(2, 4, "abc");
    pic.p.Reinit(24, 32, 12, 0, 0);
    EXPECT_EQ(pic.p.GetPicDC(), dc);
    EXPECT_EQ(pic.p.GetDataRow(0), row);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 32; ++x) {
            ASSERT_EQ(pic.p.GetMaskRow(y)[x], 255);
            ASSERT_EQ(pic.p.GetDataRow(y)[x * 3], 0);
        }
    }
    // Another size makes new sections; the font goes along.
    pic.p.Reinit(24, 20, 10, 0, 0);
    EXPECT_EQ(pic.p.GetXSize(), 20);
    EXPECT_EQ(pic.p.GetYSize(), 10);
    EXPECT_EQ(pic.p.GetLineHeight(), 9);
    EXPECT_EQ(pic.p.TextOutA(0, 3, "a"), 1);
    EXPECT_NE(pic.p.GetMaskRow(3)[1], 255);
    // A size below 1 changes nothing.
    pic.p.Reinit(24, 0, 10, 0, 0);
    EXPECT_EQ(pic.p.GetXSize(), 20);
}

TEST_F(GdiPicture, ShrinkKeepsColumnsUpToTheLastVisibleOne)
{
    TextPicture pic(32, 12);
    pic.p.Shrink(0, false);
    EXPECT_EQ(pic.p.GetXSize(), 1);
    pic.p.GetMaskRow(7)[20] = 254;
    pic.p.GetMaskRow(2)[9] = 0;
    pic.p.Shrink(0, false);
    EXPECT_EQ(pic.p.GetXSize(), 21);
    GDIPdibPicture tiny;
    EXPECT_EQ(tiny.GetXSize(), 1);
    EXPECT_TRUE(tiny.IsSupersampling());
}
