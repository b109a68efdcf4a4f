/*
 * Exercises the font cache and the glyph pictures drawn from its fonts. A LOGFONTA goes to
 * LiveFont::Get, which finds or creates the font; the font gives glyph records, and these give a
 * picture for each quarter-pixel phase. Most tests use the "fake" backend, whose box-shaped glyphs
 * have sizes that can be worked out by hand; the last one draws with real installed faces. The
 * cache outlives a single test, so it is flushed after each, and pointers taken from it are
 * compared only between flushes.
 */
#include "text/LiveFont.h"

#include "backends/FontBackend.h"
#include "imaging/ShapePicture.h"
#include "text/FormattedText.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

LOGFONTA Describe(const char* face, LONG height, BYTE outPrecision = 4, BYTE charSet = 0)
{
    LOGFONTA lf {};
    lf.lfHeight = height;
    lf.lfWeight = 400;
    lf.lfCharSet = charSet;
    lf.lfOutPrecision = outPrecision;
    // At most 31 characters are copied into the zeroed structure, so the last byte stays 0 and
    // ends the name.
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return lf;
}

// The shape's values, row 0 at the bottom, 0 inside to 255 outside.
std::vector<std::vector<int>> Values(ShapePicture* picture)
{
    std::vector<std::vector<int>> rows;
    for (int r = 0; r < picture->GetYSize(); ++r) {
        const uint8_t* c = picture->GetRowCodes(r);
        std::vector<int> row;
        // A row has no end mark: it is complete when its runs add up to the picture's width, so
        // each row must be decoded from its own start.
        while (static_cast<int>(row.size()) < picture->GetXSize()) {
            uint8_t code = *c++;
            // Three kinds of run, each with its length less one in the low bits. Code 0x02 is
            // followed by 3 literal values, 0x45 stands for 6 zeros (inside), and 0x83 for 4
            // values of 255 (outside).
            if (code < 0x40)
                for (int i = 0; i <= (code & 0x3F); ++i)
                    row.push_back(*c++);
            else
                row.insert(row.end(), code < 0x80 ? (code & 0x3F) + 1 : (code & 0x7F) + 1, code < 0x80 ? 0 : 255);
        }
        rows.push_back(row);
    }
    return rows;
}

// Counts every pixel that is not fully outside, so partly covered edge pixels count as ink too.
int InkPixels(ShapePicture* picture)
{
    int ink = 0;
    for (const auto& row : Values(picture))
        for (int v : row)
            ink += v < 255;
    return ink;
}

// Selects the fake backend before each test and empties the cache after it, so no font made by one
// test or backend is found by the next. A failed assertion in SetUp keeps the test body from
// running.
class LiveFonts : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(vivlet::UseFontBackend("fake")); }
    void TearDown() override { LiveFont::FlushCache(); }
};

} // namespace

TEST_F(LiveFonts, TheCacheKeysOnEverythingButWidthAndOutputPrecision)
{
    LOGFONTA base = Describe("Arial", -16);
    LiveFont* font = LiveFont::Get(&base);
    // Differs from the base only in the two fields that are not part of the key, so the very same
    // font must come back.
    LOGFONTA other = base;
    other.lfWidth = 9;
    other.lfOutPrecision = 0;
    EXPECT_EQ(LiveFont::Get(&other), font);

    struct Change {
        const char* what;
        void (*apply)(LOGFONTA&);
    } changes[] = {
        { "height", [](LOGFONTA& l) { l.lfHeight = -17; } },
        { "weight", [](LOGFONTA& l) { l.lfWeight = 700; } },
        { "italic", [](LOGFONTA& l) { l.lfItalic = 1; } },
        { "underline", [](LOGFONTA& l) { l.lfUnderline = 1; } },
        { "character set", [](LOGFONTA& l) { l.lfCharSet = 238; } },
        { "quality", [](LOGFONTA& l) { l.lfQuality = 4; } },
        { "face case", [](LOGFONTA& l) { std::strcpy(l.lfFaceName, "arial"); } },
    };
    for (const auto& c : changes) {
        // Each change starts again from the base, so exactly one field differs and a failure names
        // the field that the key lacks.
        LOGFONTA changed = base;
        c.apply(changed);
        EXPECT_NE(LiveFont::Get(&changed), font) << c.what;
    }
    // The base font plus one for each change; the lookup with another width and precision added
    // none.
    EXPECT_EQ(LiveFont::GetCacheCount(), 1 + static_cast<int>(std::size(changes)));
    LiveFont::FlushCache();
    EXPECT_EQ(LiveFont::GetCacheCount(), 0);
}

TEST_F(LiveFonts, AFaceNameWithoutTerminatorAsksForItsFirst31Characters)
{
    LOGFONTA full = Describe("Arial", -16);
    std::memset(full.lfFaceName, 'x', LF_FACESIZE); // 32 characters, no terminator
    LiveFont* font = LiveFont::Get(&full);
    // If the stored name were cut but the requested one compared in full, each call would miss and
    // add another font.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(LiveFont::Get(&full), font);
    // Cutting the name at 31 characters by hand must lead to the same cache entry, which the count
    // of 1 confirms.
    LOGFONTA cut = full;
    cut.lfFaceName[LF_FACESIZE - 1] = 0;
    EXPECT_EQ(LiveFont::Get(&cut), font);
    EXPECT_EQ(LiveFont::GetCacheCount(), 1);

    // The faces found for names are kept in a bounded number.
    for (int i = 0; i < 1000; ++i) {
        const std::string name = "Face " + std::to_string(i);
        // Constructing the font looks up its face; 1000 different names would let an unbounded
        // table grow to 1000 entries.
        FormattedText::Font f(12, name.c_str(), 0, 0, false, false, false, false, nullptr, KwString(), KwString(),
            1033, false, false, 0);
    }
    EXPECT_LE(FormattedText::Font::GetInstalledFaceCount(), 256);
}

TEST_F(LiveFonts, HeightsOneShortOfAMultipleOfFourAreCreatedOneSmaller)
{
    // The fake face's ascent is ceil(0.8 × em): 5 at 6 pixels, 6 at 7, 7 at 8.
    struct Case {
        LONG height;
        int ascent;
    } cases[] = { { -7, 5 }, { -6, 5 }, { -8, 7 }, { -3, 2 } };
    // For -7 the font is made at 6 pixels: 0.8 × 6 = 4.8, so the ascent is 5 and not the 6 of a 7
    // pixel font. For -3 it is made at 2 pixels: 1.6 gives 2.
    for (const auto& c : cases) {
        LOGFONTA lf = Describe("Box Sans", c.height);
        EXPECT_EQ(LiveFont::Get(&lf)->GetAscent(), c.ascent) << c.height;
    }
    // The adjustment adds 1 to the signed value when it lies one above a multiple of four, so 5
    // becomes 6 while -3 becomes -2: a positive height grows and a negative one shrinks. Multiples
    // of four stay as they are.
    EXPECT_EQ(LiveFont::AdjustHeight(5), 6);
    EXPECT_EQ(LiveFont::AdjustHeight(-3), -2);
    EXPECT_EQ(LiveFont::AdjustHeight(-4), -4);
}

// A height at the ends of an int (a host's own entry, say) is a size like any beyond the largest
// drawn: the font is made and found again, with no overflow on the way, outline or quarter-scaled.
TEST_F(LiveFonts, TheExtremeHeightsOfAnIntAreFontsOfTheLargestSize)
{
    for (const char* face : { "Box Sans", "Box Bitmap" }) {
        // The reference: any height beyond 4096 must give the same ascent as this one.
        LOGFONTA largest = Describe(face, -4096);
        const int ascent = LiveFont::Get(&largest)->GetAscent();
        // INT_MIN has no positive counterpart in an int, so plain negation overflows. 1 << 29
        // overflows when multiplied by four: the product is 2^31, one more than INT_MAX.
        for (LONG height : { LONG(INT_MIN), LONG(INT_MIN + 1), LONG(INT_MAX), LONG(-(1 << 29)), LONG(1 << 29) }) {
            LOGFONTA lf = Describe(face, height);
            LiveFont* font = LiveFont::Get(&lf);
            EXPECT_EQ(font->GetAscent(), ascent) << height;
            EXPECT_EQ(LiveFont::Get(&lf), font) << height;
        }
    }
}

TEST_F(LiveFonts, TheGaspRangeOfThePixelSizeChoosesGreyOrOneBitGlyphs)
{
    struct Case {
        const char* face;
        LONG height;
        unsigned short smoothing;
    } cases[] = { { "Box Sans", -12, 3 }, { "Box Gasp", -12, 1 }, { "Box Gasp", -11, 1 }, { "Box Gasp", -13, 3 } };
    for (const auto& c : cases) {
        LOGFONTA lf = Describe(c.face, c.height);
        LiveFont* font = LiveFont::Get(&lf);
        EXPECT_TRUE(font->IsOutlineFont());
        EXPECT_EQ(font->GetSmoothing(), c.smoothing) << c.face << " " << c.height;
        ShapePicture* a = font->GetGlyph('A')->GetPicture(0);
        ASSERT_NE(a, nullptr);
        EXPECT_GT(InkPixels(a), 0);
    }
}

TEST_F(LiveFonts, OutlineGlyphsMeasureInQuarterPixelsAndShareOnePictureForAllPhases)
{
    LOGFONTA lf = Describe("Box Sans", -20);
    LiveFont* font = LiveFont::Get(&lf);
    LiveGlyph* a = font->GetGlyph('A' + 256); // only the low 8 bits count
    EXPECT_EQ(a, font->GetGlyph('A'));
    // 'A' is 65, 65 mod 3 = 2: an advance of 20 × 0.7 = 14 pixels.
    EXPECT_EQ(a->GetAdvance(), 14 * 4);
    // An outline glyph has one picture for all four phases, unlike the quarter-scaled bitmap fonts
    // tested further down.
    ShapePicture* picture = a->GetPicture(0);
    ASSERT_NE(picture, nullptr);
    for (int phase = 1; phase < 4; ++phase)
        EXPECT_EQ(a->GetPicture(phase), picture);
    // The picture covers only the 12 × 14 box, while the original size keeps the cell's 14 pixels.
    // The hot spot of -1 puts the box one column to the right of the pen position.
    EXPECT_EQ(picture->GetXSize(), 12);
    EXPECT_EQ(picture->GetYSize(), 14);
    EXPECT_EQ(picture->GetOrigXSize(), 14);
    EXPECT_EQ(picture->GetHotX(), -1);
    EXPECT_EQ(picture->GetHotY(), 14 - 14 - 1 + 0) << "the base line is the row below the box";

    LiveGlyph* space = font->GetGlyph(' ');
    EXPECT_EQ(space->GetAdvance(), 5 * 4);
    // A blank glyph still has a picture, one without ink, so callers get an object and not null.
    ASSERT_NE(space->GetPicture(2), nullptr);
    EXPECT_EQ(InkPixels(space->GetPicture(2)), 0);
}

TEST_F(LiveFonts, CharactersTheFontLacksShareTheDefaultCharactersRecord)
{
    LOGFONTA text = Describe("Box Sans", -16);
    LiveFont* font = LiveFont::Get(&text);
    const BYTE defaultChar = font->GetFontMetrics().tmDefaultChar;
    // 0x81 has no character in code page 1252, so its outline equals the default one.
    EXPECT_EQ(font->GetGlyph(0x81), font->GetGlyph(defaultChar));
    // Guards against a font that maps every character to the default record, which would pass the
    // check above.
    EXPECT_NE(font->GetGlyph('B'), font->GetGlyph(defaultChar));

    // The symbol face ends at 0xFE: 0xFF lies outside its first..last range.
    LOGFONTA symbol = Describe("Symbol", -16, 4, SYMBOL_CHARSET);
    LiveFont* symbols = LiveFont::Get(&symbol);
    const TEXTMETRICA& tm = symbols->GetFontMetrics();
    // If the face reached 0xFF, the next check would no longer test a character outside the range,
    // so the test stops here.
    ASSERT_EQ(tm.tmLastChar, 0xFE);
    EXPECT_EQ(symbols->GetGlyph(0xFF), symbols->GetGlyph(tm.tmDefaultChar));
}

TEST_F(LiveFonts, UnderlinedOutlineGlyphsCarryTheirUnderlineAcrossTheCell)
{
    LOGFONTA lf = Describe("Box Sans", -16);
    lf.lfUnderline = 1;
    LiveFont* font = LiveFont::Get(&lf);
    OUTLINETEXTMETRICA otm {};
    font->GetOutlineMetrics(&otm);
    // The row arithmetic below holds only for an underline one pixel thick at y = -2.
    ASSERT_EQ(otm.otmsUnderscorePosition, -2);
    ASSERT_EQ(otm.otmsUnderscoreSize, 1);

    ShapePicture* a = font->GetGlyph('A')->GetPicture(0); // advance 11, box 9 wide from column 1
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetXSize(), 11) << "the box widens to the cell increment";
    auto rows = Values(a);
    // The underline is the row at y = -2 below the base line; the box rises from y = 0.
    int underlineRow = a->GetHotY() - 2;
    ASSERT_GE(underlineRow, 0);
    // Columns 0 and 10 lie outside the 9 pixel box, so a line drawn only beneath the box would
    // fail here.
    for (int x = 0; x < 11; ++x)
        EXPECT_EQ(rows[underlineRow][x], 0) << x;
    EXPECT_EQ(rows[underlineRow + 1][0], 255) << "the row between box and underline stays empty";

    EXPECT_EQ(InkPixels(font->GetGlyph(' ')->GetPicture(0)), 0) << "a blank glyph gets no underline";
}

TEST_F(LiveFonts, BitmapFontsMeasureByExtentsAndQuarterScaledOnesDrawFourPhases)
{
    // The output precision passed last decides the kind of font created: 0 gives a plain bitmap
    // font here, 1 a quarter-scaled one further down.
    LOGFONTA plain = Describe("Box Bitmap", -16, 0);
    LiveFont* bitmap = LiveFont::Get(&plain);
    EXPECT_FALSE(bitmap->IsOutlineFont());
    EXPECT_FALSE(bitmap->IsQuarterScaled());
    LiveGlyph* a = bitmap->GetGlyph('A');
    // Advances are in quarter pixels, so a plain bitmap font can only give multiples of four: 11
    // whole pixels make 44.
    EXPECT_EQ(a->GetAdvance(), 11 * 4);
    ShapePicture* picture = a->GetPicture(0);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(a->GetPicture(3), picture);
    EXPECT_GT(InkPixels(picture), 0);
    EXPECT_EQ(picture->GetOrigXSize(), 11);

    // The output precision is no part of the key: only a fresh cache makes the other kind.
    LOGFONTA quarter = Describe("Box Bitmap", -16, 1);
    EXPECT_EQ(LiveFont::Get(&quarter), bitmap);
    // The flush ends the use of every pointer obtained above; the checks below work only with the
    // new font.
    LiveFont::FlushCache();
    LiveFont* scaled = LiveFont::Get(&quarter);
    ASSERT_TRUE(scaled->IsQuarterScaled());
    LOGFONTA back {};
    // The caller gets back the height it asked for, not the four times larger one used for
    // drawing.
    scaled->GetLogFont(&back);
    EXPECT_EQ(back.lfHeight, -16);
    EXPECT_EQ(LiveFont::Get(&quarter), scaled) << "still found by the height it was asked for";
    // 0.8 × 16 = 12.8 gives 13; the enlarged font's own ascent would be about four times that.
    EXPECT_EQ(scaled->GetAscent(), 13) << "ascent and descent of the requested height";

    LiveGlyph* qa = scaled->GetGlyph('A');
    EXPECT_EQ(qa->GetAdvance(), 45) << "the four-times font's pixels are quarter pixels";
    ShapePicture* phases[4];
    // Each phase must have a picture of its own. Comparing each one with all before it covers
    // every pair.
    for (int p = 0; p < 4; ++p) {
        phases[p] = qa->GetPicture(p);
        ASSERT_NE(phases[p], nullptr) << p;
        EXPECT_GT(InkPixels(phases[p]), 0) << p;
        for (int q = 0; q < p; ++q)
            EXPECT_NE(phases[p], phases[q]);
    }
}

TEST(LiveFontsInstalled, ArialIsInstalledAndACentralEuropeanFontDrawsItsLetters)
{
    // This test stays outside the fixture, which would select the fake backend, and so must empty
    // the cache itself.
    ASSERT_TRUE(vivlet::UseFontBackend("freetype"));
    struct Flush {
        // A destructor does the flush so that it also happens when a failed assertion leaves the
        // test early.
        ~Flush() { LiveFont::FlushCache(); }
    } flush;
    FormattedText::Font central(32, "Arial", 0, 238, false, false, false, false, nullptr, KwString(), KwString(), 1029,
        false, false, 0);
    EXPECT_EQ(central.logFont.lfCharSet, 238);
    EXPECT_EQ(central.logFont.lfOutPrecision, 4);
    EXPECT_NE(central.logFont.lfPitchAndFamily, 0) << "the installed face gives pitch and family";
    EXPECT_GT(central.ascent, 0);
    FormattedText::Font missing(12, "No Such Face Anywhere", 0, 238, false, false, false, false, nullptr, KwString(),
        KwString(), 1033, false, false, 0);
    EXPECT_EQ(missing.logFont.lfCharSet, 238) << "a face that is not installed keeps the set it was given";
    EXPECT_EQ(missing.logFont.lfPitchAndFamily, 0);

    // Returns the decoded pixels of byte 0xE8 as a copy, so shapes of different fonts can be
    // compared by value, whatever becomes of the cached pictures. The same byte stands for
    // different letters in different character sets, which is what the comparisons rely on.
    auto shape = [](const char* face, BYTE charSet) {
        LOGFONTA lf = Describe(face, -43, 4, charSet);
        return Values(LiveFont::Get(&lf)->GetGlyph(0xE8)->GetPicture(0));
    };
    auto ccaron = shape("Arial", 238);
    EXPECT_EQ(ccaron, shape("Arial", 186)) << "both pages put U+010D at 0xE8";
    EXPECT_NE(ccaron, shape("Arial", 0)) << "e with grave in code page 1252";
    // A face not installed draws the letters of its set with a face installed for it.
    EXPECT_NE(shape("No Such Face Anywhere", 238), shape("No Such Face Anywhere", 0));
    // The script suffix is dropped from the name, so with the same character set the pixels must
    // match exactly.
    EXPECT_EQ(shape("Arial CE", 238), ccaron) << "a face named with its script is the face without it";
    EXPECT_EQ(shape("Arial Cyr", 204), shape("Arial", 204));
}
