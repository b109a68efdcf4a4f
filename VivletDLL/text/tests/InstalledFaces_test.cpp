// The glyph fonts and the layout on the installed faces, measured against FreeType itself: the
// advance of every character of every face fontconfig lists, the lines of random paragraphs, and
// how often the font backend opens a face while a page is laid out and drawn.
#include "TextPictureFixture.h"

#include "backends/FontBackend.h"
#include "imaging/PDibPicture.h"
#include "text/FormattedTextApplication.h"
#include "win32/CodePage.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <sstream>

using namespace vivlet::test;

namespace {

bool UnderCI()
{
    const char* ci = std::getenv("CI");
    return ci && std::strcmp(ci, "true") == 0;
}

// FreeType's advances of the file fontconfig matches to a family name and style, as the font
// backend asks for it (regular or bold, upright or italic, scalable), loaded with the backend's
// flags and rounded as it rounds them; a bold asked of a face lighter than semi-bold is FreeType's
// emboldened glyph, as the backend makes it.
class FreeTypeAdvances {
public:
    FreeTypeAdvances() { FT_Init_FreeType(&library_); }
    ~FreeTypeAdvances()
    {
        for (auto& [key, styled] : faces_)
            if (styled.face)
                FT_Done_Face(styled.face);
        FT_Done_FreeType(library_);
    }
    FreeTypeAdvances(const FreeTypeAdvances&) = delete;
    FreeTypeAdvances& operator=(const FreeTypeAdvances&) = delete;

    struct Styled {
        FT_Face face = nullptr;
        bool embolden = false;
    };
    // The face fontconfig matches to the family (UTF-8) and style, with a Unicode character map;
    // a null face when there is none.
    Styled Face(const std::string& family, bool bold = false, bool italic = false)
    {
        const std::string key = family + (bold ? "\nbold" : "\n") + (italic ? "\nitalic" : "\n");
        if (auto it = faces_.find(key); it != faces_.end())
            return it->second;
        Styled& styled = faces_[key];
        FT_Face& face = styled.face;
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(bold ? 700 : 400));
        FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        FcPattern* found = FcFontMatch(nullptr, pattern, &result);
        FcPatternDestroy(pattern);
        FcChar8* file = nullptr;
        int index = 0;
        if (found && FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) {
            FcPatternGetInteger(found, FC_INDEX, 0, &index);
            int weight = FC_WEIGHT_REGULAR;
            FcPatternGetInteger(found, FC_WEIGHT, 0, &weight);
            styled.embolden = bold && weight < FC_WEIGHT_DEMIBOLD;
            if (FT_New_Face(library_, reinterpret_cast<const char*>(file), index, &face) != 0
                || FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
                if (face)
                    FT_Done_Face(face);
                face = nullptr;
            }
        }
        if (found)
            FcPatternDestroy(found);
        return styled;
    }

    // The advance in whole pixels of the character at the em size; -1 where the face lacks it.
    int Advance(const Styled& styled, int ppem, char32_t ch)
    {
        FT_Face face = styled.face;
        const FT_UInt glyph = FT_Get_Char_Index(face, ch);
        if (glyph == 0 || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(ppem)) != 0
            || FT_Load_Glyph(face, glyph, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0)
            return -1;
        if (styled.embolden) {
            if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
                return -1;
            FT_GlyphSlot_Embolden(face->glyph);
        }
        return static_cast<int>((face->glyph->advance.x + 32) >> 6);
    }

private:
    FT_Library library_ = nullptr;
    std::map<std::string, Styled> faces_;
};

LOGFONTA Regular(const std::string& face, LONG height)
{
    LOGFONTA lf {};
    lf.lfHeight = height;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = ANSI_CHARSET;
    lf.lfOutPrecision = OUT_TT_PRECIS;
    std::strncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    return lf;
}

struct FlushFonts {
    ~FlushFonts() { LiveFont::FlushCache(); }
};

} // namespace

// Every character 0x20-0x7E and 0xA0-0xFF that a face has advances as far as FreeType says, in
// every face fontconfig lists, regular, bold and italic, at 12, 15 (made 14 as every such height
// is) and 27 pixels. A blank whose outline is as empty as the face's missing glyph is still the
// face's own blank.
TEST(InstalledFaces, EveryListedFaceAdvancesAsFreeTypeSays)
{
    ASSERT_TRUE(vivlet::UseFontBackend("freetype"));
    FlushFonts flush;
    std::set<std::string> families;
    {
        FcPattern* all = FcPatternCreate();
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
        FcFontSet* set = FcFontList(nullptr, all, objects);
        for (int i = 0; set && i < set->nfont; ++i) {
            FcChar8* name = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &name) == FcResultMatch)
                families.insert(reinterpret_cast<const char*>(name));
        }
        if (set)
            FcFontSetDestroy(set);
        FcObjectSetDestroy(objects);
        FcPatternDestroy(all);
    }
    if (families.empty()) {
        ASSERT_FALSE(UnderCI()) << "fontconfig lists no face";
        GTEST_SKIP() << "fontconfig lists no face";
    }
    FreeTypeAdvances reference;
    int measured = 0;
    std::vector<std::string> wrong;
    for (const std::string& family : families) {
        std::string name;
        if (!Utf8ToAnsiStrict(family, name) || name.size() >= LF_FACESIZE)
            continue; // no face name of a logical font can ask for it
        if (!reference.Face(family).face)
            continue; // a symbol face: its codes are not characters
        std::ostringstream faults;
        for (const auto& [bold, italic] : { std::pair(false, false), std::pair(true, false), std::pair(false, true) }) {
            const auto face = reference.Face(family, bold, italic);
            if (!face.face)
                continue;
            for (LONG height : { -12, -15, -27 }) {
                LOGFONTA lf = Regular(name, height);
                lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
                lf.lfItalic = italic;
                LiveFont* font = LiveFont::Get(&lf);
                if (!font->IsOutlineFont() || font->GetFontMetrics().tmCharSet == SYMBOL_CHARSET)
                    break;
                const int ppem = -LiveFont::AdjustHeight(height);
                for (int code = 0x20; code <= 0xFF; ++code) {
                    if (code > 0x7E && code < 0xA0)
                        continue;
                    const int want = reference.Advance(face, ppem, static_cast<char32_t>(code));
                    if (want < 0)
                        continue;
                    const int got = font->GetGlyph(code)->GetAdvance();
                    if (got != want * 4)
                        faults << (bold ? " bold" : italic ? " italic" : "") << " 0x" << std::hex << code << std::dec
                               << " at " << ppem << " px: " << got / 4.0 << " for " << want << ";";
                }
            }
        }
        ++measured;
        if (!faults.str().empty()) {
            wrong.push_back(family);
            ADD_FAILURE() << family << ":" << faults.str();
        }
    }
    EXPECT_GT(measured, 0);
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " of " << measured << " faces advance otherwise than FreeType";
}

namespace {

// Random paragraphs of words and blanks, each in one of the faces at one of the sizes, aligned
// left, centred or right (not justified, which widens the blanks) with indents.
std::string RandomPage(std::mt19937& random, const std::vector<const char*>& faces)
{
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    static const char* const alignments[] = { "\\ql", "\\qc", "\\qr" };
    static const int halfPoints[] = { 16, 20, 22, 24, 27, 30 };
    static const char letters[] = "aeiilmnorstuwyMWfjQ";
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl";
    for (size_t f = 0; f < faces.size(); ++f)
        rtf += "{\\f" + std::to_string(f) + " " + faces[f] + ";}";
    rtf += "}";
    for (int p = 0; p < 6; ++p) {
        rtf += std::string("\\pard") + alignments[pick(3)] + "\\li" + std::to_string(pick(3) * 150) + "\\ri"
            + std::to_string(pick(3) * 150) + "\\fi" + std::to_string(pick(3) * 150) + "\\f"
            + std::to_string(pick(static_cast<int>(faces.size()))) + "\\fs" + std::to_string(halfPoints[pick(6)]) + " ";
        for (int w = 1 + pick(30); w > 0; --w) {
            for (int n = 1 + pick(8); n > 0; --n)
                rtf += letters[pick(sizeof letters - 1)];
            rtf += pick(9) == 0 ? "  " : pick(7) == 0 ? "\\~" : " ";
        }
        rtf += "\\par ";
    }
    return rtf + "}";
}

class InstalledFacesLayout : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override { ASSERT_TRUE(vivlet::UseFontBackend(GetParam())); }
    void TearDown() override { LiveFont::FlushCache(); }

    // What the backend gives the character of the font entry, in whole pixels: FreeType's own
    // advance on the real backend.
    int Advance(const LOGFONTA& lf, BYTE code)
    {
        const LONG ppem = -LiveFont::AdjustHeight(lf.lfHeight);
        const std::string family = AnsiToUtf8(lf.lfFaceName);
        const char32_t ch = code == 0xA0 ? 0xA0 : code;
        if (std::strcmp(GetParam(), "freetype") == 0) {
            const auto face = reference_.Face(family);
            return face.face ? reference_.Advance(face, static_cast<int>(ppem), ch) : -1;
        }
        vivlet::FontSpec spec;
        spec.face = family;
        spec.height = static_cast<int>(-ppem);
        return vivlet::Fonts().Open(spec)->Advance(ch);
    }

private:
    FreeTypeAdvances reference_;
};

} // namespace

// Random pages at random widths: no line is wider than its room (no word here is longer than a
// line), and every blank inside a line, plain or non-breaking, is as wide as the backend says.
TEST_P(InstalledFacesLayout, LinesKeepToTheirRoomAndBlanksToTheirAdvance)
{
    const std::vector<const char*> faces = { "Times New Roman", "Liberation Serif", "Arial", "Courier New", "DejaVu Serif" };
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        FormattedText text(nullptr, RandomPage(random, faces).c_str(), true, nullptr, false, nullptr, -1, 1.0);
        const int width = 260 + static_cast<int>(random() % 340);
        auto picture = PictureOf(text, width);
        int wrong = 0;
        std::ostringstream first;
        auto fault = [&](const std::string& what) {
            if (wrong++ < 8)
                first << what << "; ";
        };
        for (int p = 0; p < picture->GetNumOfParagraphLayouts(); ++p) {
            FormattedText::Absatz* paragraph = text.GetPar(p);
            const auto& chars = paragraph->GetChars();
            const auto& lines = picture->GetParagraphLayout(p)->lines;
            for (size_t l = 0; l < lines.size(); ++l) {
                const FormattedTextPicture::LineLayout& line = lines[l];
                const int room = width - paragraph->GetLeftIndent() - paragraph->GetRightIndent()
                    - (l == 0 ? paragraph->GetFirstIndent() : 0);
                if (line.width > room * 4)
                    fault("paragraph " + std::to_string(p) + " line " + std::to_string(l) + " is "
                        + std::to_string(line.width / 4.0) + " px wide in " + std::to_string(room));
                int end = line.last;
                while (end >= line.first && (chars[static_cast<size_t>(end)].code == ' ' || chars[static_cast<size_t>(end)].code == 10))
                    --end;
                for (int i = line.first; i < end; ++i) {
                    const BYTE code = chars[static_cast<size_t>(i)].code;
                    if (code != ' ' && code != 0xA0)
                        continue;
                    const FormattedText::Font* font = text.GetFont(chars[static_cast<size_t>(i)].font);
                    ASSERT_NE(font, nullptr);
                    const int step = line.positions[static_cast<size_t>(i - line.first + 1)]
                        - line.positions[static_cast<size_t>(i - line.first)];
                    const int want = Advance(font->logFont, code);
                    if (step != 4 * want)
                        fault(std::string(font->logFont.lfFaceName) + " at " + std::to_string(font->logFont.lfHeight)
                            + ": blank " + std::to_string(code) + " of " + std::to_string(step / 4.0) + " px for "
                            + std::to_string(want));
                }
            }
        }
        EXPECT_EQ(wrong, 0) << first.str();
    }
}

// A line of short words in 12 points breaks where the faces' blanks let it: in two lines in each
// face, serif or not, on either backend.
TEST_P(InstalledFacesLayout, ShortWordsBreakIntoTwoLinesInEveryFace)
{
    for (const char* face : { "Times New Roman", "Liberation Serif", "Arial", "DejaVu Serif" }) {
        SCOPED_TRACE(face);
        const std::string rtf = std::string("{\\rtf1\\ansi{\\fonttbl{\\f0 ") + face
            + ";}}\\f0\\fs24 the quick brown fox jumps over the lazy dog and a b c d e f g h i j k l m\\par}";
        FormattedText text(nullptr, rtf.c_str(), true, nullptr, false, nullptr, -1, 1.0);
        auto picture = PictureOf(text, 300);
        ASSERT_GE(picture->GetNumOfParagraphLayouts(), 1);
        EXPECT_EQ(picture->GetParagraphLayout(0)->lines.size(), 2u);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, InstalledFacesLayout, testing::Values("freetype", "fake"));

// Laying out and drawing a page of text in three faces and two sizes opens each face the page asks
// for once, however many glyphs it measures and draws; laid out again from an empty glyph-font
// cache, it opens none.
TEST(InstalledFaces, APageOpensEachFaceItAsksForOnce)
{
    ASSERT_TRUE(vivlet::UseFontBackend("freetype"));
    FlushFonts flush;
    LiveFont::FlushCache();
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}{\\f1 Arial;}{\\f2 Courier New;}}";
    for (int p = 0; p < 12; ++p)
        rtf += "\\pard\\f" + std::to_string(p % 3) + "\\fs" + (p % 2 ? "24" : "36")
            + " The quick brown fox jumps over the lazy dog, 0123456789 times; ABCDEFGHIJKLMNOPQRSTUVWXYZ.\\par ";
    rtf += "}";
    auto layOutAndDraw = [&] {
        FormattedText text(nullptr, rtf.c_str(), true, nullptr, false, nullptr, -1, 1.0);
        auto picture = PictureOf(text, 500);
        PDibPicture canvas(24, picture->GetXSize(), picture->GetYSize(), 1, 0);
        canvas.BitmapPicture::Clear(255, 255, 255, 0);
        picture->Blit(&canvas, picture->GetHotX(), picture->GetHotY(), nullptr);
        return picture->GetNumOfParagraphLayouts();
    };
    const uint64_t before = vivlet::Fonts().FacesOpened();
    ASSERT_EQ(layOutAndDraw(), 13);
    const uint64_t opened = vivlet::Fonts().FacesOpened() - before;
    // Each of the 6 fonts is asked for at its height and at the height the glyph fonts create it
    // with; the document asks for each face once more at the default height.
    EXPECT_GT(opened, 0u);
    EXPECT_LE(opened, 6u * 2 + 3) << "opened " << opened << " times";
    LiveFont::FlushCache();
    const uint64_t again = vivlet::Fonts().FacesOpened();
    layOutAndDraw();
    EXPECT_EQ(vivlet::Fonts().FacesOpened(), again) << "the backend keeps the faces it opened";
}

// A page of 300 font requests in rotation (three faces, fifty sizes, plain and bold), exported to
// HTML, then again from an empty glyph-font cache (as a project that starts anew): every glyph font
// made again finds its face without asking the font system, however few of the requests the
// backend keeps faces for (901 lookups of fontconfig when each was a match), and the first export
// asked it once for each face and style.
TEST(InstalledFaces, ASecondExportOfAPageOfManyRequestsAsksTheFontSystemNothing)
{
    ASSERT_TRUE(vivlet::UseFontBackend("freetype"));
    FlushFonts flush;
    LiveFont::FlushCache();
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}{\\f1 Arial;}{\\f2 Courier New;}}\\pard ";
    for (int r = 0; r < 300; ++r)
        rtf += "{\\f" + std::to_string(r % 3) + "\\fs" + std::to_string(16 + r / 3 % 50 * 2) + (r / 150 ? "\\b" : "")
            + " Word" + std::to_string(r) + " quick brown fox }";
    rtf += "\\par}";
    const uint64_t before = vivlet::Fonts().FontMatches();
    FormattedText text(nullptr, rtf.c_str(), true, nullptr, false, nullptr, -1, 1.0);
    text.MarkAll();
    const KwString first = text.ExtractHTMLText(false, nullptr, 600, nullptr, nullptr, false, 0);
    const uint64_t matched = vivlet::Fonts().FontMatches();
    EXPECT_LT(matched - before, 20u) << "once for each face and style, not for each of the 300 requests";
    LiveFont::FlushCache();
    const KwString second = text.ExtractHTMLText(false, nullptr, 600, nullptr, nullptr, false, 0);
    EXPECT_EQ(vivlet::Fonts().FontMatches(), matched) << "the second export matched fonts again";
    EXPECT_STREQ(second, first);
}
