// Golden masks of drawn texts on the fake fonts: each picture drawn onto white, rows top-down,
// '.' white, '#' black, 'r' red, 'b' blue, '?' anything else.
#include "TextPictureFixture.h"

#include "commonobject/ComFilterPicture.h"
#include "imaging/PDibPicture.h"
#include "runtime/AnimTime.h"
#include "text/FormattedTextApplication.h"

using namespace vivlet::test;
using Marker = FormattedText::Marker;
using Position = FormattedText::Position;

namespace {

constexpr unsigned long kRed = 0xFF0000, kBlue = 0x0000FF;

std::string Render(FormattedTextPicture& picture)
{
    const int w = picture.GetXSize(), h = picture.GetYSize();
    PDibPicture dst(24, w, h, 1, 0);
    dst.BitmapPicture::Clear(255, 255, 255, 0);
    picture.Blit(&dst, picture.GetHotX(), picture.GetHotY(), nullptr);
    std::string out;
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t* d = dst.GetDataRow(y, x);
            const unsigned long rgb = static_cast<unsigned long>(d[2]) << 16 | d[1] << 8 | d[0];
            out += rgb == 0xFFFFFF ? '.' : rgb == 0 ? '#' : rgb == kRed ? 'r' : rgb == kBlue ? 'b' : '?';
        }
        out += '\n';
    }
    return out;
}

// The rows of a mask from `from` (top-down) on, `count` of them.
std::string Rows(const std::string& mask, int from, int count)
{
    size_t start = 0;
    for (int i = 0; i < from; ++i)
        start = mask.find('\n', start) + 1;
    size_t end = start;
    for (int i = 0; i < count; ++i)
        end = mask.find('\n', end) + 1;
    return mask.substr(start, end - start);
}

FormattedText::Font Styled(int size, unsigned long color, bool underline = false, const char* link = nullptr,
    bool patternLine = false)
{
    KwLink* target = nullptr;
    if (link) {
        target = new KwLink();
        target->SetLink(link);
    }
    FormattedText::Font font(size, "Arial", color, 0, false, false, underline, false, target, KwString(), KwString(),
        1033, patternLine, false, 0);
    delete target;
    return font;
}

// Appends text in a font to the end of a document.
void Append(FormattedText& text, const char* s, FormattedText::Font font)
{
    FormattedText piece(nullptr, s, font, nullptr);
    const int p = text.GetNumOfPars() - 1;
    Marker inserted;
    text.InsertText(p, text.GetPar(p)->GetNumOfChars(), piece, inserted);
}

class TextDrawing : public FormattedTextTest {
protected:
    void TearDown() override
    {
        animSetTime(0);
        FormattedTextTest::TearDown();
    }
};

} // namespace

TEST_F(TextDrawing, TheCaretIsTwoPixelsWideAt12PointsAndOneAt10)
{
    animSetTime(1000);
    struct Case {
        int size;
        const char* expected;
    } cases[] = {
        // The line's rows from the top: 13 of ascent, 4 of descent; the caret leaves out the
        // bottom row. The picture starts a column left of the text for the caret.
        { 12, "........##\n"
              "..########\n"
              "..########\n"
              "..########\n"
              "..########\n"
              "..########\n"
              "..########\n"
              "..########\n"
              "..########\n"
              "..########\n"
              "..########\n"
              "..########\n"
              "........##\n"
              "........##\n"
              "........##\n"
              "........##\n"
              "..........\n" },
        { 10, "........#\n"
              "..#####.#\n"
              "..#####.#\n"
              "..#####.#\n"
              "..#####.#\n"
              "..#####.#\n"
              "..#####.#\n"
              "..#####.#\n"
              "..#####.#\n"
              "..#####.#\n"
              "........#\n"
              "........#\n"
              "........#\n"
              ".........\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        auto text = Doc("c", PlainFont(c.size));
        auto picture = PictureOf(*text, 12);
        picture->SetDisplaysCursors(true);
        text->SetMarker(Marker(Position(0, 1), Position(0, 1), false), 0);
        picture->SetActive();
        EXPECT_EQ(Render(*picture), c.expected);
    }
}

TEST_F(TextDrawing, TheCaretBlinksEvery400MillisecondsWhileActive)
{
    animSetTime(1000);
    auto text = Doc("c");
    auto picture = PictureOf(*text, 12);
    text->SetMarker(Marker(Position(0, 0), Position(0, 0), false), 0);
    auto caretShown = [&] { return Render(*picture).find("#.") == 0 || Rows(Render(*picture), 1, 1)[0] == '#'; };
    picture->SetActive();
    int version = picture->GetCurrentVersion();
    unsigned int wait = ~0u;
    picture->Changed(version, wait);
    EXPECT_EQ(wait, 400u);
    EXPECT_TRUE(caretShown());

    animSetTime(1399);
    wait = ~0u;
    EXPECT_EQ(picture->Changed(version, wait), Picture::Unchanged);
    EXPECT_EQ(wait, 1u);
    animSetTime(1400);
    wait = ~0u;
    EXPECT_EQ(picture->Changed(version, wait), Picture::ChangedInParts) << "only the caret's area";
    EXPECT_FALSE(caretShown());
    EXPECT_EQ(wait, 400u);
    animSetTime(1800);
    picture->Changed(version, wait);
    EXPECT_TRUE(caretShown());
    picture->SetInactive();
    EXPECT_FALSE(caretShown()) << "at once";
    animSetTime(2200);
    picture->Changed(version, wait);
    EXPECT_FALSE(caretShown()) << "no blinking while inactive";
}

TEST_F(TextDrawing, AHollowSelectionOfThreeCharactersIsOneFrame)
{
    auto text = Doc("ccc");
    auto picture = PictureOf(*text, 30);
    picture->SetHollowMarker(true);
    text->SetMarker(Marker(Position(0, 0), Position(0, 3), false), 0);
    EXPECT_EQ(Render(*picture),
        "########################\n"
        "#######..######..#######\n"
        "#######..######..#######\n"
        "#######..######..#######\n"
        "#######..######..#######\n"
        "#######..######..#######\n"
        "#######..######..#######\n"
        "#######..######..#######\n"
        "#######..######..#######\n"
        "#######..######..#######\n"
        "#######..######..#######\n"
        "#######..######..#######\n"
        "#......................#\n"
        "#......................#\n"
        "#......................#\n"
        "#......................#\n"
        "########################\n");
}

TEST_F(TextDrawing, SpacesInsideAnUnderlinedPhraseAreUnderlinedButNotTheLineEnd)
{
    auto text = Doc("c c  ", Styled(12, 0, true));
    auto picture = PictureOf(*text, 40);
    picture->SetDisplaysCursors(true);
    EXPECT_EQ(Rows(Render(*picture), 13, 3),
        "..............................\n"
        ".####################.........\n"
        "..............................\n");
}

TEST_F(TextDrawing, ALinkColouredLikeItsTextTakesTheLinkColourAndAnOwnColourStays)
{
    FormattedTextApplication application;
    FormattedTextApplication::LinkAttributes attributes;
    attributes.colors[0] = static_cast<long>(kRed);
    attributes.underlines[0] = false;
    application.SetLinkAttributes(attributes);
    FormattedText text(&application, "c", Styled(12, 0), nullptr);
    Append(text, "c", Styled(12, 0, false, "a.htm"));
    Append(text, "c", Styled(12, kBlue, false, "b.htm"));
    auto picture = PictureOf(text, 30);
    EXPECT_EQ(Rows(Render(*picture), 5, 1), ".######..rrrrrr..bbbbbb.\n");

    picture->SetGlobalLink(true);
    EXPECT_EQ(Rows(Render(*picture), 5, 1), ".######..######..rrrrrr.\n")
        << "every character is a link: the last character's colour is the one links take the link colour for";
}

TEST_F(TextDrawing, AWaveRunsOnWithoutABreakAcrossCharacters)
{
    auto text = Doc("cc", Styled(12, 0, false, nullptr, true));
    auto picture = PictureOf(*text, 20);
    const std::string mask = Render(*picture);
    EXPECT_EQ(Rows(mask, 13, 3),
        "..r...r...r...r.\n"
        ".r.r.r.r.r.r.r.r\n"
        "r...r...r...r...\n");
}

TEST_F(TextDrawing, HitTestsFindCharactersLinesAndCaretTargets)
{
    auto text = Doc("aa bb cc\nd");
    auto picture = PictureOf(*text, 30, 0);
    // Lines: "aa " (rows 50..34 from the top), "bb " and "cc\n", then "d".
    const int H = picture->GetYSize();
    ASSERT_EQ(H, 68);
    struct Hit {
        int x, y;
        bool stop;
        Position expected;
    } hits[] = {
        { 0, H - 1, false, { 0, 0 } },
        { 6, H - 1, false, { 0, 1 } },   // past half of the first 'a'
        { -3, H - 20, false, { 0, 3 } }, // left of the second line: its first character
        { 40, H - 1, false, { 0, 3 } },  // right of a line that another follows: after its last
        { 40, H - 1, true, { 0, 2 } },   // or its last character when stopping there
        { 40, H - 40, false, { 1, 0 } }, // right of a paragraph's last line: the next paragraph
        { 5, -20, false, { 0, 7 } },     // below everything: the last but one paragraph's last line
    };
    for (const Hit& h : hits) {
        SCOPED_TRACE(testing::Message() << h.x << "," << h.y);
        Position p = picture->GetPositionFromOffset(h.x, h.y, h.stop);
        EXPECT_EQ(p.paragraph, h.expected.paragraph);
        EXPECT_EQ(p.index, h.expected.index);
    }

    tagPOINT32 at = picture->GetOffsetFromPosition(Position(0, 4));
    EXPECT_EQ(at.x, 11);
    EXPECT_EQ(at.y, H - 34);
    EXPECT_EQ(picture->GetOffsetFromPosition(Position(5, 0)).x, -1);
    EXPECT_EQ(picture->GetLineIndex(Position(0, 7)), 2);
    EXPECT_EQ(picture->GetParagraphHeight(0), 51);
    EXPECT_EQ(picture->GetParagraphHeight(2), 0);
    Marker line = picture->GetLineMarker(Position(0, 4));
    EXPECT_EQ(line.start.index, 3);
    EXPECT_EQ(line.end.index, 5);

    Marker caret(Position(0, 4), Position(0, 4), false);
    picture->SetXPosOfMarker(caret);
    EXPECT_EQ(caret.xPos, 11);
    EXPECT_EQ(picture->CursorUp(caret), Position(0, 1));
    EXPECT_EQ(picture->CursorDown(caret), Position(0, 7));
    Marker onLast(Position(0, 7), Position(0, 7), false);
    onLast.xPos = 11;
    EXPECT_EQ(picture->CursorDown(onLast), Position(1, 0)) << "into the next paragraph";
    Marker atEnd(Position(1, 1), Position(1, 1), false);
    EXPECT_EQ(picture->CursorDown(atEnd), Position(1, 1)) << "the last line keeps its caret";
    Marker atStart(Position(0, 1), Position(0, 1), false);
    EXPECT_EQ(picture->CursorUp(atStart), Position(0, 1));

    EXPECT_TRUE(picture->IsPointWithinPixels(-4, 0, 0, nullptr));
    EXPECT_FALSE(picture->IsPointWithinPixels(-6, 0, 0, nullptr));
    EXPECT_FALSE(picture->IsPointWithinPixels(3, -H, 0, nullptr));
}

namespace {

// Turns black into red and the transparent background into opaque blue, counting its calls.
// gcc takes the deleting destructor that goes through the bus's destroying delete for a free of
// a pointer into the object.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"
class RecolouringFilter : public ComFilterPicture {
public:
    RecolouringFilter() : ComFilterPicture(1, 4, 4, "recolour", "TextFilterHost", 0, 0, 4, 4, 0, 0, nullptr) { }
    void TransformColorThroughChain(ColorRGBA& color) override
    {
        ++calls;
        if (color == 0xFF000000u)
            color = static_cast<ColorRGBA>(kBlue);
        else if (color == 0)
            color = static_cast<ColorRGBA>(kRed);
    }
    int calls = 0;
};
#pragma GCC diagnostic pop

} // namespace

TEST_F(TextDrawing, AFilterRecoloursInkAndBackgroundAndIsAskedOncePerColourRun)
{
    RecolouringFilter filter;
    auto text = Doc("ccc");
    auto picture = PictureOf(*text, 30);
    picture->SetComFilterPicture(&filter);
    picture->SetOrigSize(30, 100);
    EXPECT_EQ(picture->GetXSize(), 30) << "an opaque background spans the design width";
    filter.calls = 0;
    const std::string mask = Render(*picture);
    EXPECT_EQ(filter.calls, 2) << "the background once, then black once for all three characters";
    EXPECT_EQ(Rows(mask, 5, 1), "brrrrrrbbrrrrrrbbrrrrrrbbbbbbb\n");
    EXPECT_EQ(Rows(mask, 16, 1), "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\n");
}

// A document of many faces is drawn with a bounded number of drawing fonts: between the
// paragraphs a layout measures, the cache lets go of the fonts got least recently, and a picture
// whose fonts may have gone gets them again, drawing as it drew before.
TEST_F(TextDrawing, ManyFacesAreDrawnWithinTheDrawingFontsBound)
{
    constexpr int kFaces = 3000, kPerParagraph = 100;
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl";
    for (int f = 0; f < kFaces; ++f)
        rtf += "{\\f" + std::to_string(f) + "\\fswiss Face" + std::to_string(f) + ";}";
    rtf += "}";
    for (int f = 0; f < kFaces; ++f)
        rtf += "{\\f" + std::to_string(f) + "\\fs" + std::to_string(14 + f % 23) + " a}"
            + (f % kPerParagraph == kPerParagraph - 1 ? "\\par " : " ");
    FormattedText text(nullptr, (rtf + "}").c_str(), true, nullptr, false, nullptr, -1, 1.0);
    auto first = PictureOf(text, 600);
    EXPECT_LE(LiveFont::GetCacheCount(), LiveFont::kMostKept + kPerParagraph);
    const std::string drawn = Render(*first);
    ASSERT_NE(drawn.find('#'), std::string::npos);
    // A second picture of the document lets the first one's fonts go: each draws it alike.
    auto second = PictureOf(text, 600);
    EXPECT_LE(LiveFont::GetCacheCount(), LiveFont::kMostKept + kPerParagraph);
    EXPECT_EQ(LayoutOf(*second), LayoutOf(*first));
    EXPECT_EQ(Render(*first), drawn);
    EXPECT_EQ(Render(*second), drawn);
}
