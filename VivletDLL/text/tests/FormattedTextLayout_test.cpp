/*
 * Checks how a text is laid out into lines, by comparing line breaks, pen positions, heights and
 * sizes with values worked out by hand. Most tests build a text on the fake fonts, wrap it in a
 * picture of a given width and read back the layout as a string or through the picture's getters.
 * Others give the text to the picture itself through SetText, then check which text it holds and
 * what GetText returns. One test runs on installed faces, where only general rules can be checked,
 * and puts the fake backend back itself.
 */
#include "TextPictureFixture.h"

#include "backends/FontBackend.h"
#include "text/FormattedTextApplication.h"

using namespace vivlet::test;

namespace {

class TextLayout : public FormattedTextTest { };

struct LayoutCase {
    const char* name;
    const char* text;
    int width;
    // 0 is left, 1 centred, 2 right and 3 justified.
    int alignment;
    int leftIndent, firstIndent, rightIndent;
    bool allowSpecialBreaks;
    // Null leaves the picture's own setting alone.
    const char* wordBreakChars;
    const char* expected;
};

} // namespace

TEST_F(TextLayout, BreaksAlignsAndJustifiesAtExactPositions)
{
    // A line may fill the width exactly: "-bb" is 8 + 22 = 30 and stays whole at width 30. In the
    // indent case the first line starts at 5 + 10 = 15 and "aa" ends at 35; "bb" would end at 61,
    // past 40, so it wraps and starts at 5. There it ends at 27, and "cc" would reach 47, so it
    // wraps too.
    const LayoutCase cases[] = {
        { "breaks before the word that does not fit", "aa bb\ncc", 40, 0, 0, 0, 0, false, nullptr,
            "0+34: [0-2 w=20 @0,10,20,20] [3-5 w=22 @0,11,22,22] | 34+17: [0-1 w=16 @0,8,16]" },
        { "centres without the trailing space", "aa ", 40, 1, 0, 0, 0, false, nullptr,
            "0+17: [0-2 w=20 @10,20,30,30]" },
        { "aligns right", "aa", 40, 2, 0, 0, 0, false, nullptr, "0+17: [0-1 w=20 @20,30,40]" },
        { "right indent moves the right edge", "aa", 40, 2, 0, 0, 5, false, nullptr, "0+17: [0-1 w=20 @15,25,35]" },
        // 10 extra pixels over three stretchable spaces: 13, 13 and 14 quarters; the trailing
        // space and the last line take none.
        { "justifies all but the last line", "a a a a bbbbbbb", 62, 3, 0, 0, 0, false, nullptr,
            "0+34: [0-7 w=52 @0,10,17.25,27.25,34.5,44.5,52,62,62] [8-14 w=77 @0,11,22,33,44,55,66,77]" },
        { "a hyphen between letters ends its word", "aa-bb", 30, 0, 0, 0, 0, false, nullptr,
            "0+34: [0-2 w=28 @0,10,20,28] [3-4 w=22 @0,11,22]" },
        { "two hyphens: the second starts the next word", "aa--bb", 30, 0, 0, 0, 0, false, nullptr,
            "0+34: [0-2 w=28 @0,10,20,28] [3-5 w=30 @0,8,19,30]" },
        { "a hyphen after a space sticks to its word", "aa -bb", 30, 0, 0, 0, 0, false, nullptr,
            "0+34: [0-2 w=20 @0,10,20,20] [3-5 w=30 @0,8,19,30]" },
        { "a word wider than the line stays whole", "aaaaa bb", 30, 0, 0, 0, 0, false, nullptr,
            "0+34: [0-5 w=50 @0,10,20,30,40,50,50] [6-7 w=22 @0,11,22]" },
        { "special breaks split a long word where it stops fitting", "aaaaa", 30, 0, 0, 0, 0, true, nullptr,
            "0+34: [0-2 w=30 @0,10,20,30] [3-4 w=20 @0,10,20]" },
        { "special breaks end words at a full stop", "aa.bb", 30, 0, 0, 0, 0, true, nullptr,
            "0+34: [0-2 w=30 @0,10,20,30] [3-4 w=22 @0,11,22]" },
        { "a full stop is ordinary without special breaks", "aa.bb", 30, 0, 0, 0, 0, false, nullptr,
            "0+17: [0-4 w=52 @0,10,20,30,41,52]" },
        { "further word-break characters", "aa/bb", 30, 0, 0, 0, 0, false, "/",
            "0+34: [0-2 w=31 @0,10,20,31] [3-4 w=22 @0,11,22]" },
        { "first indent on the first line only", "aa bb cc", 40, 0, 5, 10, 0, false, nullptr,
            "0+51: [0-2 w=20 @15,25,35,35] [3-5 w=22 @5,16,27,27] [6-7 w=16 @5,13,21]" },
        { "a tab goes to the next default stop", "a\tb", 100, 0, 0, 0, 0, false, nullptr,
            "0+17: [0-2 w=59 @0,10,48,59]" },
        { "an empty line in the middle has its font's height", "aa\n\nbb", 100, 0, 0, 0, 0, false, nullptr,
            "0+17: [0-2 w=20 @0,10,20,20] | 17+17: [0-0 w=0 @0,0] | 34+17: [0-1 w=22 @0,11,22]" },
        { "an empty last paragraph is one line of height 0", "aa\n", 100, 0, 0, 0, 0, false, nullptr,
            "0+17: [0-2 w=20 @0,10,20,20] | 17+0: [0--1 w=0 @0]" },
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        FormattedText::Absatz format = Aligned(c.alignment, c.leftIndent, c.firstIndent, c.rightIndent);
        // Declared before the picture, which uses this text without owning it, so the text is
        // destroyed last.
        FormattedText text(nullptr, c.text, PlainFont(), &format);
        auto picture = PictureOf(text, c.width, 0, c.allowSpecialBreaks);
        if (c.wordBreakChars)
            picture->SetSpecialCharsAsWordBreaks(c.wordBreakChars);
        EXPECT_EQ(LayoutOf(*picture), c.expected);
    }
}

TEST_F(TextLayout, NoWrapKeepsOneLine)
{
    auto text = Doc("aa bb cc");
    auto picture = PictureOf(*text, 20);
    picture->SetNoWrap(true);
    // The size changes after wrapping is switched off, so the setting has to hold for the new
    // width as well. With wrapping, 21 pixels would give three lines; here the single line runs to
    // 20 + 4 + 22 + 4 + 16 = 66.
    picture->SetOrigSize(21, 100);
    EXPECT_EQ(LayoutOf(*picture), "0+17: [0-7 w=66 @0,10,20,24,35,46,50,58,66]");
}

TEST_F(TextLayout, TheNumberingTabMovesThePenToTheLeftIndent)
{
    auto text = Doc("aa");
    text->GetPar(0)->GetTabs().push_back({ 0, 40 });
    FormattedText::Marker adjust;
    // Numbering puts a bullet and a tab into the paragraph as real characters, so the two letters
    // become characters 2 and 3.
    text->SetNumbering(0, 1, adjust, false, true);
    auto picture = PictureOf(*text, 100);
    // The bullet at the first indent (12 - 12), its tab to the left indent 12, not to the stop at 40.
    EXPECT_EQ(LayoutOf(*picture), "0+17: [0-3 w=32 @0,8,12,22,32]");
}

TEST_F(TextLayout, MaximumLinesStopsTheLayout)
{
    auto text = Doc("aa\nbb\ncc");
    // The last argument limits lines, not paragraphs. Here each paragraph is one line, so the
    // third is dropped and the height is 2 * 17.
    auto picture = PictureOf(*text, 100, 0, false, 2);
    EXPECT_EQ(picture->GetNumOfParagraphLayouts(), 2);
    EXPECT_EQ(picture->GetYSize(), 34);

    auto wrapped = Doc("aa bb cc\ndd");
    // The limit can also fall inside a paragraph: at width 30 the first one needs three lines, so
    // "cc" and the whole second paragraph are left out.
    auto cut = PictureOf(*wrapped, 30, 0, false, 2);
    EXPECT_EQ(LayoutOf(*cut), "0+34: [0-2 w=20 @0,10,20,20] [3-5 w=22 @0,11,22,22]");
}

TEST_F(TextLayout, SizeAndHotspotFollowTheTextAndTheAnchor)
{
    // With no text set the picture still measures one pixel each way, not zero.
    auto empty = std::make_unique<FormattedTextPicture>(FormattedTextApplication::GetDefault());
    EXPECT_EQ(empty->GetXSize(), 1);
    EXPECT_EQ(empty->GetYSize(), 1);
    EXPECT_EQ(empty->GetOrigXSize(), 100);

    FormattedText::Absatz centred = Aligned(1);
    FormattedText text(nullptr, "aa\nbb", PlainFont(), &centred);
    struct {
        int align, hotY;
    } anchors[] = { { 0, 33 }, { 1, 34 - 13 }, { 2, 0 } };
    for (auto a : anchors) {
        // Each anchor gets a new picture on the same text. Only the vertical hotspot differs:
        // anchor 0 gives the height less one, anchor 2 gives 0.
        auto picture = PictureOf(text, 40, a.align);
        EXPECT_EQ(picture->GetYSize(), 34);
        EXPECT_EQ(picture->GetOrigYSize(), 34) << "the design height follows the text";
        // From the pen of "bb" at 9 to the space that stands in for the end mark of "aa", 30 to 34.
        EXPECT_EQ(picture->GetXSize(), 34 - 9);
        // The horizontal hotspot is the leftmost pen position negated: "bb" is 22 wide, so centred
        // in 40 it starts at (40 - 22) / 2 = 9.
        EXPECT_EQ(picture->GetHotX(), -9);
        EXPECT_EQ(picture->GetHotY(), a.hotY);
    }
}

TEST_F(TextLayout, MinimumHeightPadsBelowTheText)
{
    // Counts size notices only; the other callbacks do nothing. It is declared before the picture
    // that points to it, so it outlives the picture.
    struct Listener : FormattedTextPicture::MarkerChangeListener {
        void OnMarkerChanged() override { }
        void OnParagraphFormatChanged() override { }
        void OnTextChanged() override { }
        void OnBeginUpdate() override { }
        void OnEndUpdate() override { }
        void OnSizeChanged() override { ++sizes; }
        int sizes = 0;
    } listener;
    auto text = Doc("aa");
    auto picture = PictureOf(*text, 100);
    picture->SetMarkerChangeCallback(&listener);
    // The text is 17 high, so 33 pixels of padding make up 50. The hotspot moves to 49, which
    // keeps it at the top edge.
    picture->SetMinimumHeight(50);
    EXPECT_EQ(picture->GetYSize(), 50);
    EXPECT_EQ(picture->GetHeightPad(), 33);
    EXPECT_EQ(picture->GetOrigYSize(), 50);
    EXPECT_EQ(picture->GetHotY(), 49);
    EXPECT_EQ(listener.sizes, 1);
    picture->SetMinimumHeight(50);
    EXPECT_EQ(listener.sizes, 1) << "no change, no notice";
    // -1 takes the minimum away. The height falls back to 17, which is a real change and so gives
    // the second notice.
    picture->SetMinimumHeight(-1);
    EXPECT_EQ(picture->GetYSize(), 17);
    EXPECT_EQ(picture->GetHeightPad(), 0);
    EXPECT_EQ(listener.sizes, 2);
    picture->ClearMarkerChangeCallback(&listener);
}

TEST_F(TextLayout, SettingTextOnAPictureThatDoesNotOwnItLeavesTheOldTextAlive)
{
    auto text = Doc("aa");
    auto picture = PictureOf(*text, 100);
    FormattedText::Absatz format(0, 0);
    picture->SetText("bb cc", PlainFont(), &format);
    // A different pointer shows that the picture made a new text instead of rewriting the
    // caller's.
    EXPECT_NE(picture->GetFormattedText(), text.get());
    EXPECT_EQ(Shown(*text), "aa") << "still alive and untouched";
    EXPECT_EQ(std::string(picture->GetText()), "bb cc");
    // This time the text being replaced is one the picture made itself, the other path through
    // SetText.
    picture->SetText("dd", PlainFont(), &format);
    EXPECT_EQ(std::string(picture->GetText()), "dd");
}

TEST_F(TextLayout, GetTextLeavesOutTheEndMarkAnEditorAdded)
{
    auto picture = std::make_unique<FormattedTextPicture>(FormattedTextApplication::GetDefault());
    // Switched on before the text is set, so that the text is stored with a closing end mark. That
    // leaves an empty third paragraph, seen as the final bar in the shown string.
    picture->SetDisplaysCursors(true);
    FormattedText::Absatz format(0, 0);
    picture->SetText("one\ntwo", PlainFont(), &format);
    EXPECT_EQ(Shown(*picture->GetFormattedText()), "one/|two/|");
    EXPECT_EQ(std::string(picture->GetText()), "one\ntwo");
    picture->SetText("ends\n", PlainFont(), &format);
    EXPECT_EQ(std::string(picture->GetText()), "ends\n") << "a final end mark of its own stays";
}

// Does not use the fixture, whose set-up would select the fake fonts.
TEST(TextLayoutRealFonts, LaysOutInstalledFaces)
{
    ASSERT_TRUE(vivlet::UseFontBackend("freetype"));
    auto text = Doc("The quick brown fox jumps over the lazy dog");
    auto picture = PictureOf(*text, 120);
    ASSERT_GE(picture->GetNumOfParagraphLayouts(), 1);
    const auto& lines = picture->GetParagraphLayout(0)->lines;
    EXPECT_GE(lines.size(), 2u);
    for (const auto& line : lines) {
        // Widths here are in quarter pixels, so the limit is 480 with one quarter to spare.
        EXPECT_LE(line.width, 120 * 4 + 1) << "no line but a lone long word passes the width";
        for (size_t i = 1; i < line.positions.size(); ++i)
            EXPECT_LE(line.positions[i - 1], line.positions[i]);
        EXPECT_GT(line.ascent + line.descent, 10);
    }
    // Cached fonts are dropped before the switch, so that none made with one backend is used under
    // the other.
    LiveFont::FlushCache();
    ASSERT_TRUE(vivlet::UseFontBackend("fake"));
}

namespace {

// In RTF \fs counts half points, so 24 means 12 points. The second paragraph mixes bold and plain
// text.
const char kWords[] = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs24 aa bb cc dd ee ff gg hh ii jj\\par "
                      "{\\b kk ll} mm}";

// The first and last character of every line.
std::string Breaks(const FormattedTextPicture& picture)
{
    // Holds character indices and no pixels, so pictures drawn at different sizes can be compared.
    // "0:0-5" means paragraph 0, characters 0 to 5.
    std::string out;
    for (int p = 0; p < picture.GetNumOfParagraphLayouts(); ++p)
        for (const auto& line : picture.GetParagraphLayout(p)->lines)
            out += std::to_string(p) + ":" + std::to_string(line.first) + "-" + std::to_string(line.last) + " ";
    return out;
}

} // namespace

TEST_F(TextLayout, ATextSetWithASizeFactorBreaksWhereItsUnscaledCopyDoes)
{
    FormattedTextPicture plain(FormattedTextApplication::GetDefault());
    plain.SetOrigSize(60, 100);
    plain.SetText(kWords, true, nullptr, -1, 1.0);
    FormattedTextPicture scaled(FormattedTextApplication::GetDefault());
    // The width grows with the factor, 60 * 1.5 = 90, so both pictures have the same room in
    // proportion.
    scaled.SetOrigSize(90, 100);
    scaled.SetText(kWords, true, nullptr, -1, 1.5);
    // Without this, two empty layouts would compare as equal.
    ASSERT_GT(plain.GetNumOfParagraphLayouts(), 1);
    EXPECT_EQ(Breaks(scaled), Breaks(plain));
    EXPECT_EQ(plain.GetScaleCorrection(), 1.0);
    // 18-point letters are 14 or 16 pixels where 12-point ones times 1.5 give 15 or 16.5.
    EXPECT_NE(scaled.GetScaleCorrection(), 1.0);
    // The correction only makes up for rounding in the letter widths, such as 14 / 15 or 16 /
    // 16.5, so it must stay near 1 and not take in the factor 1.5.
    EXPECT_GT(scaled.GetScaleCorrection(), 0.8);
    EXPECT_LT(scaled.GetScaleCorrection(), 1.2);
    EXPECT_GT(scaled.GetYSize(), plain.GetYSize()) << "drawn at the larger size";
}

TEST_F(TextLayout, GetTextAnswersRTFForAnRTFText)
{
    FormattedTextPicture picture(FormattedTextApplication::GetDefault());
    picture.SetText(kWords, true, nullptr, -1, 1.0);
    ASSERT_TRUE(picture.GetFormattedText()->IsRTF());
    const std::string rtf(picture.GetText());
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u) << rtf;
    EXPECT_NE(rtf.find("\\b"), std::string::npos);
    FormattedTextPicture again(FormattedTextApplication::GetDefault());
    again.SetText(rtf.c_str(), true, nullptr, -1, 1.0);
    // Compares the characters, not the markup, since the same text can be written as RTF in more
    // than one way.
    EXPECT_EQ(Shown(*again.GetFormattedText()), Shown(*picture.GetFormattedText())) << "it reads back";
    EXPECT_EQ(picture.GetFormattedText()->GetMarker(0), FormattedText::Marker()) << "the selection is kept";
}
