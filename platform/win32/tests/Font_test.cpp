/*
 * Exercises text drawing and measuring through GDI calls against two font backends: freetype,
 * which needs real fonts installed, and a fake whose box glyphs have sizes known in advance. A
 * fixture picks the backend before each test that draws, then the test selects a font into a
 * TextSurface, calls GDI on its device context, and reads back metrics, glyph data or pixels. Much
 * of the checking compares two routes to one result, such as an extent against summed advances, or
 * a measured box against a drawn one. The backend is state shared by the whole process, so its
 * counters are compared as differences from a starting value. The scaling and character set tests
 * need no backend.
 */
#include "win32/Font.h"

#include "backends/FontBackend.h"
#include "AddressSpace.h"
#include "ForkedProcesses.h"
#include "TextSurface.h"
#include "win32/CodePoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <numeric>
#include <string>
#include <vector>

using vivlet::test::LogFont;
using vivlet::test::TextSurface;

namespace {

// Each FIXED is written fraction first, so { 0, 1 } is 1.0 and the matrix leaves outlines unscaled
// and unrotated.
const MAT2 identity = { { 0, 1 }, { 0, 0 }, { 0, 0 }, { 0, 1 } };

// Gathers what the enumeration reports for a face name, in the order reported; an empty result is
// how the tests recognise a face or character set that is not offered. DEFAULT_CHARSET puts no
// limit on the character set.
std::vector<LOGFONTA> Enumerated(const char* face, BYTE charSet = DEFAULT_CHARSET)
{
    std::vector<LOGFONTA> found;
    HDC dc = CreateCompatibleDC(nullptr);
    LOGFONTA request {};
    // At most LF_FACESIZE - 1 bytes are copied into a zeroed structure, so a longer name is cut
    // but still terminated.
    std::strncpy(request.lfFaceName, face, LF_FACESIZE - 1);
    request.lfCharSet = charSet;
    // The lambda captures nothing, which lets it convert to a plain callback pointer; the vector
    // therefore travels through the LPARAM. Returning 1 keeps the enumeration going, where 0 would
    // stop it after the first face.
    EnumFontFamiliesExA(
        dc, &request,
        [](const LOGFONTA* lf, const TEXTMETRICA*, DWORD, LPARAM out) {
            reinterpret_cast<std::vector<LOGFONTA>*>(out)->push_back(*lf);
            return 1;
        },
        reinterpret_cast<LPARAM>(&found), 0);
    DeleteDC(dc);
    return found;
}

// Fetches a glyph's outline in two calls, the first asking for the size and the second filling a
// buffer of that size. A failed call and a blank glyph both give an empty vector, so callers that
// compare two outlines also check that one is not empty.
std::vector<BYTE> Native(HDC dc, UINT code)
{
    GLYPHMETRICS gm;
    DWORD size = GetGlyphOutlineA(dc, code, GGO_NATIVE, &gm, 0, nullptr, &identity);
    if (size == GDI_ERROR)
        return {};
    std::vector<BYTE> data(size);
    EXPECT_EQ(GetGlyphOutlineA(dc, code, GGO_NATIVE, &gm, size, data.data(), &identity), size);
    return data;
}

class RealFonts : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so a missing backend is reported
    // once and not as a string of wrong metrics. Nothing restores the earlier backend, which is
    // why each fixture chooses its own.
    void SetUp() override { ASSERT_TRUE(vivlet::UseFontBackend("freetype")); }
};

class FakeFonts : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(vivlet::UseFontBackend("fake")); }
};

} // namespace

TEST(MulDiv, RoundsHalfAwayFromZeroAndRefusesWhatDoesNotFit)
{
    // 7 * 1 / 2 is 3.5 and gives 4, and its negatives give -4. A zero divisor gives -1, as does a
    // result too large for an int: 0x40000000 * 4 / 2 is 0x80000000. With a divisor of 8 the same
    // product, 2^32, gives 0x20000000, so the product needs more than 32 bits even when the result
    // fits.
    struct Case {
        int a, b, c, expected;
    } cases[] = { { 72, 16, 96, 12 }, { 12, 96, 72, 16 }, { 7, 1, 2, 4 }, { -7, 1, 2, -4 }, { 7, -1, 2, -4 },
        { 5, 5, 0, -1 }, { 0x7FFFFFFF, 4, 1, -1 }, { 0x40000000, 4, 2, -1 }, { 0x40000000, 4, 8, 0x20000000 } };
    for (const auto& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << " " << c.b << " " << c.c;
}

TEST_F(RealFonts, ArialResolvesToItsMetricTwinAndReportsWindowsMetrics)
{
    // A negative height asks for an em of 16 pixels, while a positive one would ask for the whole
    // cell. The cell is then 19 rows, 15 above the base line and 4 below.
    TextSurface arial(8, 8, 8, LogFont("Arial", -16));
    TEXTMETRICA tm {};
    ASSERT_TRUE(GetTextMetricsA(arial.dc, &tm));
    EXPECT_EQ(tm.tmAscent, 15);
    EXPECT_EQ(tm.tmDescent, 4);
    EXPECT_EQ(tm.tmHeight, 19);
    EXPECT_EQ(tm.tmCharSet, ANSI_CHARSET);
    char face[LF_FACESIZE] = {};
    // The name reported must be the one requested, although the glyphs come from another face.
    GetTextFaceA(arial.dc, LF_FACESIZE, face);
    EXPECT_STREQ(face, "Arial");

    // The same glyphs as the face that stands in for it.
    TextSurface liberation(8, 8, 8, LogFont("Liberation Sans", -16));
    // Checked first because two failed outlines are both empty and would compare equal.
    EXPECT_FALSE(Native(arial.dc, 'R').empty());
    EXPECT_EQ(Native(arial.dc, 'R'), Native(liberation.dc, 'R'));

    // Enumerated under the requested name, as a scalable face.
    auto found = Enumerated("Arial");
    ASSERT_FALSE(found.empty());
    EXPECT_STREQ(found[0].lfFaceName, "Arial");
    EXPECT_EQ(found[0].lfWeight, FW_NORMAL);
    EXPECT_EQ(found[0].lfItalic, 0);
    EXPECT_EQ(found[0].lfOutPrecision, OUT_STROKE_PRECIS);
    EXPECT_EQ(found[0].lfClipPrecision, CLIP_STROKE_PRECIS);
    EXPECT_EQ(found[0].lfQuality, DRAFT_QUALITY);
    EXPECT_EQ(found[0].lfCharSet, ANSI_CHARSET);
    EXPECT_EQ(found[0].lfPitchAndFamily, VARIABLE_PITCH | FF_SWISS);
    // The same name under a character set the face does not offer must find nothing, so the filter
    // applies to the character set as well as the name.
    EXPECT_TRUE(Enumerated("Arial", SYMBOL_CHARSET).empty());
    for (const char* alias : { "Times New Roman", "Courier New", "Symbol" })
        EXPECT_FALSE(Enumerated(alias).empty()) << alias;
}

// The extremes of an int as a height are a size like any beyond the largest drawn: the face
// opens at that size, with no overflow on the way (the undefined-behaviour sanitizer sees one),
// in either backend.
namespace {
void ExpectExtremeHeightsAreTheLargestSize()
{
    TextSurface largest(8, 8, 8, LogFont("Arial", -4096));
    TEXTMETRICA expected {};
    // A fatal assertion here leaves only this helper, not the test that called it; the callers
    // have nothing after the call that could run on bad values.
    ASSERT_TRUE(GetTextMetricsA(largest.dc, &expected));
    // INT_MIN has no positive counterpart in an int, so negating it overflows. 1 << 29 can be
    // negated, but multiplying it by four already overflows, which catches scaling done in 32
    // bits.
    for (int height : { INT_MIN, INT_MIN + 1, INT_MAX, -(1 << 29), 1 << 29 }) {
        TextSurface extreme(8, 8, 8, LogFont("Arial", height));
        TEXTMETRICA tm {};
        ASSERT_TRUE(GetTextMetricsA(extreme.dc, &tm)) << height;
        // Positive heights measure the cell and negative ones the em, so the two need not open at
        // exactly the same size. The lower bound leaves room for that difference, and the upper
        // one keeps every height within the largest size.
        EXPECT_GE(tm.tmHeight, expected.tmHeight * 3 / 4) << height;
        EXPECT_LE(tm.tmHeight, expected.tmHeight) << height;
    }
}
} // namespace

TEST_F(RealFonts, TheExtremeHeightsOfAnIntAreTheLargestSize)
{
    ExpectExtremeHeightsAreTheLargestSize();
}

TEST_F(FakeFonts, TheExtremeHeightsOfAnIntAreTheLargestSize)
{
    ExpectExtremeHeightsAreTheLargestSize();
}

TEST_F(RealFonts, AnUnknownFaceIsNotInstalledAndFallsBackToTheClosestMatch)
{
    EXPECT_TRUE(Enumerated("No Such Face Anywhere").empty());
    TextSurface unknown(8, 8, 8, LogFont("No Such Face Anywhere", -16));
    char face[LF_FACESIZE] = {};
    ASSERT_GT(GetTextFaceA(unknown.dc, LF_FACESIZE, face), 0);
    // The font must admit to the face it fell back to; asking for that face by name must then give
    // the same outline, which proves the reported name is the one in use.
    EXPECT_STRNE(face, "No Such Face Anywhere");
    TextSurface named(8, 8, 8, LogFont(face, -16));
    EXPECT_FALSE(Native(unknown.dc, 'g').empty());
    EXPECT_EQ(Native(unknown.dc, 'g'), Native(named.dc, 'g'));
}

TEST_F(RealFonts, MeasuringGlyphMetricsAndDrawingAgree)
{
    const char* sentence = "The quick brown fox, jumping over 12 lazy dogs!";
    int length = static_cast<int>(std::strlen(sentence));
    TextSurface s(480, 40, 8, LogFont("Arial", -16));
    SIZE extent {};
    ASSERT_TRUE(GetTextExtentPoint32A(s.dc, sentence, length, &extent));
    EXPECT_EQ(extent.cy, 19);
    int abcSum = 0, cellSum = 0;
    for (const char* c = sentence; *c; ++c) {
        ABC abc;
        ASSERT_TRUE(GetCharABCWidthsA(s.dc, static_cast<BYTE>(*c), static_cast<BYTE>(*c), &abc));
        // abcA and abcC are signed and may be negative where a glyph overhangs its cell, but abcB
        // is unsigned. The cast keeps the sum in signed arithmetic.
        abcSum += abc.abcA + static_cast<int>(abc.abcB) + abc.abcC;
        GLYPHMETRICS gm;
        ASSERT_NE(GetGlyphOutlineA(s.dc, static_cast<BYTE>(*c), GGO_METRICS, &gm, 0, nullptr, &identity), GDI_ERROR);
        cellSum += gm.gmCellIncX;
    }
    EXPECT_EQ(abcSum, extent.cx);
    EXPECT_EQ(cellSum, extent.cx);

    // The rectangle starts far too small, 10 by 1, so passing depends on DT_CALCRECT widening it.
    // It keeps its corner at 10,5 and is then reused as the drawing rectangle, which makes it the
    // bound for the ink.
    RECT calc { 10, 5, 20, 6 };
    EXPECT_EQ(DrawTextA(s.dc, sentence, -1, &calc, DT_SINGLELINE | DT_CALCRECT), 19);
    EXPECT_EQ(calc.right - calc.left, extent.cx);
    EXPECT_EQ(calc.bottom - calc.top, extent.cy);
    // A right edge of 0 is how the surface reports no ink, so this has to be checked before the
    // drawing call below.
    EXPECT_EQ(s.Ink().right, 0) << "measuring drew";

    DrawTextA(s.dc, sentence, -1, &calc, DT_SINGLELINE);
    RECT ink = s.Ink();
    EXPECT_GT(ink.right, 0);
    EXPECT_GE(ink.left, calc.left);
    EXPECT_GE(ink.top, calc.top);
    EXPECT_LE(ink.right, calc.right);
    EXPECT_LE(ink.bottom, calc.bottom);
}

// ABC widths and glyph metrics of large fonts are taken from the outline without drawing: they
// agree with the glyphs as drawn, at every size, weight and slant. Text of ordinary sizes is drawn
// once measured, so its glyphs may be drawn whole by the measure.
TEST_F(RealFonts, GlyphMeasuresTakenWithoutDrawingAgreeWithTheDrawnGlyphs)
{
    constexpr int largestDrawnWhenMeasured = 128; // pixels per em

    struct Case {
        int em;
        int weight;
        bool italic;
        UINT first, last;
    };
    for (const Case& c : { Case { 16, FW_NORMAL, false, 0, 255 }, Case { 300, FW_NORMAL, false, 0, 255 },
             Case { 300, FW_BOLD, false, 0, 255 }, Case { 300, FW_NORMAL, true, 0, 255 },
             Case { 4096, FW_NORMAL, false, 'A', 'H' } }) {
        SCOPED_TRACE(testing::Message() << c.em << (c.weight == FW_BOLD ? " bold" : "") << (c.italic ? " italic" : ""));
        LOGFONTA lf = LogFont("Arial", -c.em, c.weight);
        lf.lfItalic = c.italic;
        TextSurface s(1, 1, 24, lf);
        // Flushing comes before the counter is read, so glyphs left over from an earlier case
        // cannot hide drawing done in this one.
        vivlet::Fonts().FlushGlyphs();
        const uint64_t drawnBefore = vivlet::Fonts().GlyphsDrawn();
        std::vector<ABC> abc(c.last - c.first + 1);
        ASSERT_TRUE(GetCharABCWidthsA(s.dc, c.first, c.last, abc.data()));
        std::vector<GLYPHMETRICS> measured(abc.size());
        // The call passes no buffer, and for GGO_METRICS success is 1 and not a byte count.
        // Results are stored at code - c.first, so the slots line up with those of the ABC widths.
        for (UINT code = c.first; code <= c.last; ++code)
            ASSERT_EQ(GetGlyphOutlineA(s.dc, code, GGO_METRICS, &measured[code - c.first], 0, nullptr, &identity), 1u);
        const uint64_t drawnMeasuring = vivlet::Fonts().GlyphsDrawn() - drawnBefore;
        // At 16 pixels per em the count is left unchecked, since measuring may draw there; at 300
        // and 4096 it must stay at zero.
        if (c.em > largestDrawnWhenMeasured) {
            EXPECT_EQ(drawnMeasuring, 0u) << "measuring drew";
        }
        for (UINT code = c.first; code <= c.last; ++code) {
            SCOPED_TRACE(code);
            GLYPHMETRICS drawn {};
            // Asking for the bitmap's size also fills in the metrics, so the drawn box is obtained
            // without a buffer for its pixels.
            ASSERT_NE(GetGlyphOutlineA(s.dc, code, GGO_GRAY8_BITMAP, &drawn, 0, nullptr, &identity), GDI_ERROR);
            const GLYPHMETRICS& m = measured[code - c.first];
            EXPECT_EQ(m.gmBlackBoxX, drawn.gmBlackBoxX);
            EXPECT_EQ(m.gmBlackBoxY, drawn.gmBlackBoxY);
            EXPECT_EQ(m.gmptGlyphOrigin.x, drawn.gmptGlyphOrigin.x);
            EXPECT_EQ(m.gmptGlyphOrigin.y, drawn.gmptGlyphOrigin.y);
            EXPECT_EQ(m.gmCellIncX, drawn.gmCellIncX);
            const ABC& w = abc[code - c.first];
            EXPECT_EQ(w.abcA + static_cast<int>(w.abcB) + w.abcC, drawn.gmCellIncX);
            // A glyph with no black width has no left edge to match against the origin, so only
            // its advance is compared.
            if (w.abcB) {
                EXPECT_EQ(w.abcA, drawn.gmptGlyphOrigin.x);
            }
        }
        if (c.em > largestDrawnWhenMeasured) {
            // Guards the zero check above: if the counter never moved, that check would pass
            // without proving anything.
            EXPECT_GT(vivlet::Fonts().GlyphsDrawn() - drawnBefore, 0u) << "drawing the glyphs is counted";
        }
    }
}

TEST_F(RealFonts, GlyphBitmapsComeInWindowsLayouts)
{
    TextSurface s(8, 8, 8, LogFont("Arial", -32));
    for (UINT code : { UINT('A'), UINT('g'), 0xE9u }) {
        GLYPHMETRICS gray {}, mono {};
        DWORD graySize = GetGlyphOutlineA(s.dc, code, GGO_GRAY8_BITMAP, &gray, 0, nullptr, &identity);
        DWORD monoSize = GetGlyphOutlineA(s.dc, code, GGO_BITMAP, &mono, 0, nullptr, &identity);
        UINT w = gray.gmBlackBoxX, h = gray.gmBlackBoxY;
        // Grey rows take a byte per pixel and mono rows a bit per pixel, both padded to four
        // bytes. A glyph 21 pixels wide has a grey pitch of 24 and a mono pitch of 4; at 33 pixels
        // they are 36 and 8.
        UINT grayPitch = (w + 3) & ~3u, monoPitch = ((w + 31) / 32) * 4;
        ASSERT_EQ(graySize, grayPitch * h);
        ASSERT_EQ(monoSize, monoPitch * h);
        std::vector<BYTE> levels(graySize), bits(monoSize);
        GetGlyphOutlineA(s.dc, code, GGO_GRAY8_BITMAP, &gray, graySize, levels.data(), &identity);
        GetGlyphOutlineA(s.dc, code, GGO_BITMAP, &mono, monoSize, bits.data(), &identity);
        bool full = false;
        for (UINT y = 0; y < h; ++y) {
            for (UINT x = 0; x < w; ++x) {
                BYTE level = levels[y * grayPitch + x];
                // The leftmost pixel is the highest bit of its byte: x = 10 is in byte 1 under the
                // mask 0x20.
                bool set = bits[y * monoPitch + x / 8] & (0x80 >> (x % 8));
                ASSERT_LE(level, 64);
                // Grey levels run from 0 to 64. Only the two ends decide the mono bit; a partly
                // covered pixel may go either way, so it is not compared.
                if (level == 64 || level == 0) {
                    EXPECT_EQ(set, level == 64) << code << " at " << x << "," << y;
                }
                full = full || level == 64;
            }
        }
        // Without at least one fully covered pixel, the comparison above could pass on an empty
        // bitmap.
        EXPECT_TRUE(full);
    }
    // A blank glyph: no bitmap, its advance still there.
    GLYPHMETRICS space {};
    EXPECT_EQ(GetGlyphOutlineA(s.dc, ' ', GGO_GRAY8_BITMAP, &space, 0, nullptr, &identity), 0u);
    EXPECT_GT(space.gmCellIncX, 0);
}

TEST_F(RealFonts, MissingCharactersShareTheDefaultCharactersOutline)
{
    TextSurface s(8, 8, 8, LogFont("Arial", -16));
    TEXTMETRICA tm {};
    GetTextMetricsA(s.dc, &tm);
    // The code after the default character must still be a control code, below 0x20, for the face
    // to have no glyph for it. The assertion stops the test if that assumption fails.
    UINT other = tm.tmDefaultChar + 1;
    ASSERT_LT(other, 0x20u);
    auto notdef = Native(s.dc, tm.tmDefaultChar);
    EXPECT_FALSE(notdef.empty());
    EXPECT_EQ(Native(s.dc, other), notdef);
    EXPECT_NE(Native(s.dc, 'A'), notdef);
    // Every contour is a polygon header whose size covers its curve records.
    size_t at = 0;
    while (at < notdef.size()) {
        TTPOLYGONHEADER header;
        // The header is copied out because a byte buffer gives no alignment for reading it in
        // place.
        std::memcpy(&header, notdef.data() + at, sizeof header);
        EXPECT_EQ(header.dwType, static_cast<DWORD>(TT_POLYGON_TYPE));
        // Fatal, since a size of zero would keep the loop on the same record forever. A size equal
        // to the header would mean a contour without curves.
        ASSERT_GT(header.cb, sizeof header);
        at += header.cb;
    }
    EXPECT_EQ(at, notdef.size());
}

// A blank's outline is as empty as the missing glyph's in some faces; its glyph index tells them
// apart.
TEST_F(RealFonts, GlyphIndicesMarkTheCodesAFaceLacks)
{
    for (const char* face : { "Times New Roman", "Arial", "Symbol" }) {
        SCOPED_TRACE(face);
        TextSurface s(8, 8, 8, LogFont(face, -15));
        TEXTMETRICA tm {};
        GetTextMetricsA(s.dc, &tm);
        // The first three codes must be present in each of the faces, and the fourth is the one
        // they lack.
        const char codes[] = { ' ', 'A', '\xA0', static_cast<char>(tm.tmDefaultChar) };
        WORD marked[4] = {}, plain[4] = {};
        ASSERT_EQ(GetGlyphIndicesA(s.dc, codes, 4, marked, GGI_MARK_NONEXISTING_GLYPHS), 4u);
        // Without the flag a missing code gives index 0, the missing glyph, in place of 0xFFFF.
        // Codes that are present must give the same index either way.
        ASSERT_EQ(GetGlyphIndicesA(s.dc, codes, 4, plain, 0), 4u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NE(marked[i], 0xFFFF) << i;
            EXPECT_NE(marked[i], 0) << i;
            EXPECT_EQ(plain[i], marked[i]) << i;
        }
        EXPECT_NE(marked[0], marked[1]);
        EXPECT_EQ(marked[3], 0xFFFF) << "the default character is one the face lacks";
        EXPECT_EQ(plain[3], 0) << "the missing glyph";
    }
    EXPECT_EQ(GetGlyphIndicesA(nullptr, "a", 1, nullptr, 0), GDI_ERROR);
}

// Each request goes to fontconfig once, however many fonts and device contexts ask for it, while
// the backend keeps its face: the faces asked for last, a few hundred of them.
TEST_F(RealFonts, ARequestAskedAgainIsAnsweredWithoutOpeningTheFaceAgain)
{
    // Builds a new font and device context on each call, so only the backend can remember the face
    // between calls. A failure gives -1, which no check for a positive advance accepts.
    auto measure = [](const LOGFONTA& lf) {
        TextSurface s(1, 1, 8, lf);
        GLYPHMETRICS gm {};
        return GetGlyphOutlineA(s.dc, 'x', GGO_METRICS, &gm, 0, nullptr, &identity) == 1 ? gm.gmCellIncX : -1;
    };
    vivlet::FontBackend& fonts = vivlet::Fonts();
    const LOGFONTA first = LogFont("Times New Roman", -1000);
    const uint64_t start = fonts.FacesOpened();
    const int advance = measure(first);
    EXPECT_GT(advance, 0);
    EXPECT_EQ(fonts.FacesOpened(), start + 1);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(measure(first), advance);
    EXPECT_EQ(fonts.FacesOpened(), start + 1) << "a font made again, in another device context";
    EXPECT_GT(measure(LogFont("Times New Roman", -1000, FW_BOLD)), 0);
    LOGFONTA italic = first;
    italic.lfItalic = 1;
    EXPECT_GT(measure(italic), 0);
    EXPECT_EQ(fonts.FacesOpened(), start + 3) << "weight and slant make requests of their own";
    // Many other requests push the first out; it is opened again, and answers as before.
    for (int height = 1001; height < 1400; ++height)
        measure(LogFont("Times New Roman", -height));
    const uint64_t afterMany = fonts.FacesOpened();
    EXPECT_EQ(afterMany, start + 3 + 399);
    EXPECT_EQ(measure(first), advance);
    EXPECT_EQ(fonts.FacesOpened(), afterMany + 1);
}

TEST_F(RealFonts, SymbolMapsItsCodesToItsOwnGlyphs)
{
    TextSurface s(8, 8, 8, LogFont("Symbol", -16));
    TEXTMETRICA tm {};
    GetTextMetricsA(s.dc, &tm);
    EXPECT_EQ(tm.tmCharSet, SYMBOL_CHARSET);
    auto bullet = Native(s.dc, 0xB7);
    EXPECT_FALSE(bullet.empty());
    // Differing from the default character's outline shows that 0xB7 reached a real glyph and not
    // the missing one.
    EXPECT_NE(bullet, Native(s.dc, tm.tmDefaultChar));
    auto found = Enumerated("Symbol");
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0].lfCharSet, SYMBOL_CHARSET);
}

TEST_F(RealFonts, FontDataGivesTheFacesTables)
{
    TextSurface s(8, 8, 8, LogFont("Arial", -16));
    // GetFontData takes the tag with its first letter in the lowest byte, so 0x67, 'g', comes last
    // in the number.
    const DWORD gasp = 0x70736167;
    DWORD size = GetFontData(s.dc, gasp, 0, nullptr, 0);
    ASSERT_NE(size, GDI_ERROR);
    std::vector<BYTE> table(size);
    ASSERT_EQ(GetFontData(s.dc, gasp, 0, table.data(), size), size);
    ASSERT_GE(size, 4u);
    // The table is big-endian: a 4-byte header with the number of ranges in bytes 2 and 3, then 4
    // bytes per range. Three ranges make 16 bytes.
    EXPECT_EQ(size, 4u + 4u * ((table[2] << 8) | table[3]));
    BYTE tail[2];
    EXPECT_EQ(GetFontData(s.dc, gasp, size - 2, tail, 8), 2u);
    EXPECT_EQ(tail[1], table[size - 1]);
    EXPECT_EQ(GetFontData(s.dc, 0x7A7A7A7A, 0, nullptr, 0), GDI_ERROR);
    BYTE file[4];
    // A tag of 0 reads from the start of the font file itself, where a TrueType file begins with
    // the bytes 0, 1, 0, 0.
    ASSERT_EQ(GetFontData(s.dc, 0, 0, file, 4), 4u);
    EXPECT_EQ(file[0], 0);
    EXPECT_EQ(file[1], 1);
}

TEST_F(RealFonts, PaletteBitmapsTakeTheNearestEntryOfTheBlendedColour)
{
    TextSurface grey(120, 30, 8, LogFont("Arial", -20));
    TextSurface rgb(120, 30, 24, LogFont("Arial", -20));
    RECT white { 0, 0, 120, 30 };
    // The 24-bit surface is painted white so that both texts blend over the same background; the
    // 8-bit one must already read 255 where nothing is drawn.
    FillRect(rgb.dc, &white, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    TextOutA(grey.dc, 2, 2, "Smooth", 6);
    TextOutA(rgb.dc, 2, 2, "Smooth", 6);
    bool partial = false;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 120; ++x) {
            BYTE level = grey.Row(y)[x];
            const BYTE* px = rgb.Row(y) + x * 3;
            // The 8-bit pixel is a palette index, yet it is compared directly with the colour
            // channels, so the palette has to be a grey ramp in which each index equals its level.
            ASSERT_EQ(px[0], level);
            ASSERT_EQ(px[1], level);
            ASSERT_EQ(px[2], level);
            partial = partial || (level > 0 && level < 255);
        }
    }
    // Shows that smoothed edges were compared, and not just black and white pixels.
    EXPECT_TRUE(partial);
}

TEST_F(FakeFonts, FacesEnumerateAsTheirKindsAndBitmapFontsHaveNoOutlines)
{
    auto sans = Enumerated("Arial");
    ASSERT_EQ(sans.size(), 4u);
    EXPECT_EQ(sans[0].lfOutPrecision, OUT_STROKE_PRECIS);
    auto bitmap = Enumerated("Box Bitmap");
    ASSERT_FALSE(bitmap.empty());
    EXPECT_EQ(bitmap[0].lfOutPrecision, OUT_STRING_PRECIS);
    EXPECT_EQ(bitmap[0].lfQuality, DRAFT_QUALITY);
    EXPECT_TRUE(Enumerated("Not A Box").empty());

    TextSurface raster(8, 8, 8, LogFont("Box Bitmap", -16));
    GLYPHMETRICS gm;
    ABC abc;
    OUTLINETEXTMETRICA otm;
    // A bitmap font refuses each outline call in that call's own way: GDI_ERROR, FALSE, or a size
    // of 0. Its text extent still works, as the sum of the advances of 'a', 'b' and 'c'.
    EXPECT_EQ(GetGlyphOutlineA(raster.dc, 'a', GGO_NATIVE, &gm, 0, nullptr, &identity), GDI_ERROR);
    EXPECT_FALSE(GetCharABCWidthsA(raster.dc, 'a', 'a', &abc));
    EXPECT_EQ(GetOutlineTextMetricsA(raster.dc, sizeof otm, &otm), 0u);
    SIZE size {};
    EXPECT_TRUE(GetTextExtentPoint32A(raster.dc, "abc", 3, &size));
    EXPECT_EQ(size.cx, 10 + 11 + 8);

    TextSurface sans16(8, 8, 8, LogFont("Arial", -16));
    TEXTMETRICA tm {};
    GetTextMetricsA(sans16.dc, &tm);
    EXPECT_EQ(tm.tmAscent, 13);
    EXPECT_EQ(tm.tmDescent, 4);
    EXPECT_NE(GetOutlineTextMetricsA(sans16.dc, sizeof otm, &otm), 0u);
    EXPECT_EQ(otm.otmTextMetrics.tmHeight, 17);
    EXPECT_EQ(GetFontData(sans16.dc, 0x70736167, 0, nullptr, 0), GDI_ERROR);

    TextSurface gasp(8, 8, 8, LogFont("Box Gasp", -16));
    BYTE table[12];
    ASSERT_EQ(GetFontData(gasp.dc, 0x70736167, 0, table, sizeof table), 12u);
    // The first range follows the 4-byte header, and its upper size limit is a big-endian word in
    // bytes 4 and 5, so byte 5 holds the 12. The 12 bytes of the table are that header and two
    // ranges.
    EXPECT_EQ(table[5], 12);
}

// Face names reach the backend in UTF-8 and come back in Windows-1252.
TEST_F(FakeFonts, FaceNamesCrossToTheBackendInUtf8)
{
    // The literal is split because a hex escape takes in every hex digit after it; unsplit, "ade"
    // would become part of the character code.
    const char* name = "Box Fa\xe7" "ade";
    TextSurface s(8, 8, 8, LogFont(name, -16));
    char face[LF_FACESIZE] = {};
    ASSERT_GT(GetTextFaceA(s.dc, LF_FACESIZE, face), 0);
    EXPECT_STREQ(face, name) << "not the fallback face";
    auto byName = Enumerated(name);
    ASSERT_FALSE(byName.empty());
    EXPECT_STREQ(byName[0].lfFaceName, name);
    auto all = Enumerated("");
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const LOGFONTA& lf) { return std::strcmp(lf.lfFaceName, name) == 0; }));
}

TEST_F(FakeFonts, OutlinesAreTheBoxesTheBitmapsShow)
{
    TextSurface s(8, 8, 8, LogFont("Arial", -16));
    auto box = Native(s.dc, 'a');
    // A box is a single contour: a 16-byte header holding the first corner, two words for the
    // record's type and point count, and three 8-byte points, 44 bytes in all. The closing edge is
    // implied.
    ASSERT_EQ(box.size(), sizeof(TTPOLYGONHEADER) + 4 + 3 * sizeof(POINTFX));
    TTPOLYGONHEADER header;
    std::memcpy(&header, box.data(), sizeof header);
    EXPECT_EQ(header.cb, box.size());
    // The box starts one column in from the cell's left edge and stands on the base line, in
    // agreement with the rows the drawing tests expect.
    EXPECT_EQ(header.pfxStart.x.value, 1);
    EXPECT_EQ(header.pfxStart.y.value, 0);
    WORD record[2];
    std::memcpy(record, box.data() + sizeof header, sizeof record);
    EXPECT_EQ(record[0], TT_PRIM_LINE);
    EXPECT_EQ(record[1], 3);
    EXPECT_TRUE(Native(s.dc, ' ').empty());
}

namespace {

// The columns of an 8-bit surface's row that hold ink, as a string of '#' and '.'.
std::string InkRow(const TextSurface& s, int y)
{
    std::string row;
    // Anything other than 255 counts as ink, so a partly covered or grey pixel shows as '#'.
    for (int x = 0; x < s.width; ++x)
        row += s.Row(y)[x] == 255 ? '.' : '#';
    return row;
}

} // namespace

// In the fake face at -16: 'a' advances 10, 'b' 11, 'c' 8, ' ' 4; a box leaves one column free on
// each side and rises 11 rows above the base line; ascent 13, line height 17.
TEST_F(FakeFonts, DrawTextPlacesLinesAsItsFormatSays)
{
    struct Case {
        const char* name;
        const char* text;
        UINT format;
        int tabLength;
        const char* row; // ink of the row 3 above the first base line
        // "ab" is 21 wide: in 42 columns, centring starts it at 10 and right alignment at 21, each
        // with ink one column later. With a tab length of 2 the stop is at column 20, so 'b' inks
        // from 21. "ab c" ends at 33, and a space and "ab" would reach 58, so the last word wraps.
        int lines;
    } cases[] = {
        { "left", "ab", DT_LEFT, 0, ".########..#########......................", 1 },
        { "centre", "ab", DT_CENTER, 0, "...........########..#########............", 1 },
        { "right", "ab", DT_RIGHT, 0, "......................########..#########.", 1 },
        { "prefix", "&ab", DT_LEFT, 0, ".########..#########......................", 1 },
        { "no prefix", "&a", DT_NOPREFIX, 0, ".#########..########......................", 1 },
        { "tabs", "a\tb", DT_EXPANDTABS, 2, ".########............#########............", 1 },
        { "word break", "ab c ab", DT_WORDBREAK, 0, ".########..#########......######..........", 2 },
    };
    for (const auto& c : cases) {
        TextSurface s(42, 40, 8, LogFont("Arial", -16));
        RECT r { 0, 0, 42, 40 };
        DRAWTEXTPARAMS params { sizeof params, c.tabLength, 0, 0, 0 };
        // DrawTextExA takes a writable string but alters it only under DT_MODIFYSTRING, which none
        // of the cases set, so casting away const on a literal is sound.
        int height = DrawTextExA(s.dc, const_cast<LPSTR>(c.text), -1, &r, c.format, c.tabLength ? &params : nullptr);
        EXPECT_EQ(height, 17 * c.lines) << c.name;
        EXPECT_EQ(InkRow(s, 13 - 3), c.row) << c.name;
        // The second line of the word break holds what went past the width; the prefixed
        // character is underlined two rows below the base line.
        std::string blank(42, '.');
        EXPECT_EQ(InkRow(s, 17 + 13 - 3), c.lines == 2 ? ".########..#########......................" : blank)
            << c.name;
        EXPECT_EQ(InkRow(s, 13 + 2), std::string(c.name) == "prefix" ? std::string(10, '#') + blank.substr(10) : blank)
            << c.name;
    }
}

TEST_F(FakeFonts, TextOutAlignsOnItsPointAndDrawsRulesAndBackground)
{
    LOGFONTA lf = LogFont("Arial", -16);
    lf.lfUnderline = 1;
    lf.lfStrikeOut = 1;
    TextSurface s(42, 40, 8, lf);
    SetTextAlign(s.dc, TA_BASELINE | TA_RIGHT);
    SetBkMode(s.dc, OPAQUE);
    SetBkColor(s.dc, RGB(128, 128, 128));
    SetTextColor(s.dc, RGB(0, 0, 0));
    // Right alignment at x = 30 with an extent of 21 fills columns 9 to 29, and the base line at
    // 20 puts the cell in rows 7 to 23. The checks below sit on both sides of those edges.
    ASSERT_TRUE(TextOutA(s.dc, 30, 20, "ab", 2));
    // The cell (ascent 13 above the base line, descent 4 below) is grey; the boxes black.
    EXPECT_EQ(s.Row(20 - 13)[9], 128);
    EXPECT_EQ(s.Row(20 - 14)[9], 255);
    EXPECT_EQ(s.Row(20 + 3)[29], 128);
    EXPECT_EQ(s.Row(20 + 4)[29], 255);
    EXPECT_EQ(s.Row(20 - 1)[10], 0);
    // Column 9 is the free column beside the first box, so the background shows there on a row
    // where column 10 is black.
    EXPECT_EQ(s.Row(20 - 1)[9], 128);
    // Underline two rows below the base line, strike-out at 5 above it, across the extent.
    for (int x : { 9, 29 }) {
        EXPECT_EQ(s.Row(20 + 2)[x], 0) << x;
        EXPECT_EQ(s.Row(20 - 5)[x], 0) << x;
    }
    EXPECT_EQ(s.Row(20 + 2)[30], 255);
}

TEST(CharSetCodePage, FontCharacterSetsMapTheirUpperHalfThroughTheirWindowsCodePage)
{
    struct Case {
        BYTE charSet;
        int codePage;
        BYTE code;
        char32_t codePoint;
    } cases[] = {
        { ANSI_CHARSET, 1252, 0xE8, 0x00E8 }, { ANSI_CHARSET, 1252, 0x80, 0x20AC }, { 238, 1250, 0xE8, 0x010D },
        { 204, 1251, 0xE8, 0x0438 }, { 161, 1253, 0xE8, 0x03B8 }, { 162, 1254, 0xF0, 0x011F },
        { 177, 1255, 0xE8, 0x05D8 }, { 178, 1256, 0xC7, 0x0627 }, { 186, 1257, 0xE8, 0x010D },
        { SYMBOL_CHARSET, 0, 0xB7, 0x00B7 }, { 255, 1252, 0x9C, 0x0153 }, { 204, 1251, 0x41, 0x0041 },
        { 161, 1253, 0xAA, 0x00AA }, // undefined in the page: stands for itself
    };
    for (const auto& c : cases) {
        // The casts print the numbers; a BYTE sent to the stream would appear as a character.
        EXPECT_EQ(CodePageOfCharSet(c.charSet), c.codePage) << int(c.charSet);
        EXPECT_EQ(CharSetCodePoint(c.charSet, c.code), c.codePoint) << int(c.charSet) << " " << int(c.code);
        // The reverse mapping must return the same byte, so each row of the table checks both
        // directions.
        EXPECT_EQ(CharSetFromCodePoint(c.charSet, c.codePoint), c.code) << int(c.charSet);
    }
    // A character outside the code page gives -1, a value no byte can have. The symbol set maps
    // codes straight to themselves, so U+2022 has no code there, although U+00B7 does.
    EXPECT_EQ(CharSetFromCodePoint(204, 0x010D), -1);
    EXPECT_EQ(CharSetFromCodePoint(SYMBOL_CHARSET, 0x2022), -1);
}

TEST_F(RealFonts, ACentralEuropeanFontDrawsItsCodesAsTheirCharacters)
{
    // Returns just the grey pixels of one code under a given character set, so two results are
    // equal when both sets lead to the same character.
    auto glyph = [](BYTE charSet, BYTE code) {
        LOGFONTA lf = LogFont("Arial", -32);
        lf.lfCharSet = charSet;
        TextSurface s(8, 8, 8, lf);
        GLYPHMETRICS gm {};
        DWORD size = GetGlyphOutlineA(s.dc, code, GGO_GRAY8_BITMAP, &gm, 0, nullptr, &identity);
        std::vector<BYTE> bits(size);
        GetGlyphOutlineA(s.dc, code, GGO_GRAY8_BITMAP, &gm, size, bits.data(), &identity);
        return bits;
    };
    // c with caron (0xE8 in 1250) is the c (0x63) with a mark above; e with grave differs from it.
    std::vector<BYTE> ccaron = glyph(238, 0xE8), egrave = glyph(ANSI_CHARSET, 0xE8), baltic = glyph(186, 0xE8);
    EXPECT_NE(ccaron, egrave);
    EXPECT_EQ(ccaron, baltic) << "1250 and 1257 both put U+010D at 0xE8";

    std::vector<LOGFONTA> central = Enumerated("Arial", 238);
    ASSERT_FALSE(central.empty()) << "the face covers code page 1250";
    EXPECT_EQ(central[0].lfCharSet, 238);
    // A face that does not cover the character set must not be listed under it.
    EXPECT_TRUE(Enumerated("Symbol", 238).empty());
}

// Text measured at every em size from 16 to 4096 pixels, and glyphs drawn at the largest sizes,
// in a child whose address space is held to 1 GB: measuring draws no glyph, and the drawn glyphs
// are kept within a bound in bytes.
TEST_F(RealFonts, MeasuringAndDrawingAtEverySizeStayWithinBoundedMemory)
{
    if (VIVLET_UNDER_SANITIZER)
        GTEST_SKIP() << "a sanitizer's shadow memory does not fit an address-space limit";
    // The limit is set inside a child process, so it cannot starve the tests that follow. Each
    // failure returns its own number: 1 for the limit, 2 for an extent, 3 for a width and 4 for
    // running out of memory.
    EXPECT_TRUE(RunInChildren(1, [](int) {
        if (!LimitAddressSpace(rlim_t(1) << 30))
            return 1;
        // The codes include 0, so the text is passed with an explicit length of 256 and not as a
        // terminated string.
        char codes[256];
        for (int c = 0; c < 256; ++c)
            codes[c] = static_cast<char>(c);
        try {
            int previous = 0;
            for (int em = 16; em <= 4096; em += 16) {
                TextSurface s(1, 1, 24, LogFont("Arial", -em));
                SIZE extent {};
                // Each size must measure strictly wider than the one before, which also catches
                // sizes silently held to a smaller maximum.
                if (!GetTextExtentPoint32A(s.dc, codes, 256, &extent) || extent.cx <= previous)
                    return 2;
                previous = extent.cx;
            }
            for (int em = 2048; em <= 4096; em += 128) {
                TextSurface s(1, 1, 24, LogFont("Arial", -em));
                ABC abc[16];
                // 'A' to 'P' fill the 16 entries exactly. Requiring 'A' to be at least a third of
                // the em wide, 682 pixels at 2048, rejects widths that come back empty or from a
                // much smaller size.
                if (!GetCharABCWidthsA(s.dc, 'A', 'P', abc) || abc[0].abcB < static_cast<UINT>(em) / 3)
                    return 3;
            }
        } catch (const std::bad_alloc&) {
            return 4;
        }
        return 0;
    }));
}
