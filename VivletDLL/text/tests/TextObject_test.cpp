/*
 * Checks how texts are laid out, drawn, hit and measured, by building them on a small screen,
 * letting a tick draw it and reading rows and columns back. A change to a text reaches the screen
 * with the next tick, while its area, length and picture are read directly. The expected numbers
 * rest on the test font: an A shows 3 columns and advances 4, an i or a digit shows 1 and advances
 * 2, and the rows count upwards. The last tests go through the flat entry points, the final one on
 * a page with a screen of its own.
 */
#include "GlyphScreen.h"
#include "PageFrame.h"

#include "text/TextField.h"
#include "text/TextObject.h"

#include "imaging/CRect2.h"
#include "imaging/ObjectPicture.h"
#include "imaging/PDibPicture.h"
#include "imaging/PicRotate.h"
#include "imaging/UniPicture.h"
#include "pages/Page.h"
#include "runtime/AnimateEntryPoints.h"
#include "runtime/Sequence.h"
#include "runtime/TransformMatrix.h"

#include <climits>

namespace glyphs {
namespace {

using TextObjectNS::Alignment;

// Right and top lie one past the last column and row, as in 10 to 15 for five columns. The
// defaulted comparison lets one check cover the four edges.
struct Area {
    int left, right, bottom, top;
    bool operator==(const Area&) const = default;
};

Area AreaOf(TextObject& text)
{
    Area a{};
    text.GetArea(&a.left, &a.right, &a.bottom, &a.top);
    return a;
}

class TextObjects : public GlyphScreen {};

TEST_F(TextObjects, SingleLinesAreDrawnAtTheirAlignmentAndHitWhereTheyShow)
{
    struct Case {
        Alignment alignment;
        int x;
        int left;
    } cases[] = {{TextObjectNS::Left, 10, 10}, {TextObjectNS::Center, 50, 47}, {TextObjectNS::Right, 100, 94}};
    // Alignment works with the advance width of 6, not the 5 columns that show: centred at 50 the
    // text starts at 50 - 3 = 47, right-aligned at 100 it starts at 94.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        TextObject text(font.get(), "Ai", c.x, 20, c.alignment, nullptr, screen.get(), 1, nullptr);
        Tick();
        EXPECT_EQ(Row(20), "AAAi");
        EXPECT_EQ(Columns(24), (std::vector<int>{c.left, c.left + 1, c.left + 2, c.left + 4}));
        EXPECT_EQ(Row(25), "") << "glyphs are 5 rows high";
        EXPECT_EQ(AreaOf(text), (Area{c.left, c.left + 5, 20, 25}));
        // Without an argument the length is the picture's width, which ends with the last column
        // of the i. With a string it is the sum of the advances, 4 + 2.
        EXPECT_EQ(text.GetLength(), 5);
        EXPECT_EQ(text.GetLength("Ai"), 6);
        EXPECT_EQ(screen->GetTextAt(c.left + 1, 22), &text);
        EXPECT_EQ(screen->GetTextAt(c.left + 3, 22), nullptr) << "the gap shows nothing";
        EXPECT_EQ(screen->GetTextAt(c.left, 25), nullptr);
    }
    // The text of the last round went out of scope with the loop body, and the tick clears what
    // its sprite left on the screen.
    Tick();
    EXPECT_TRUE(screen->GetObjects().empty()) << "deleted texts take their sprites along";
}

TEST_F(TextObjects, TheEarliestPlacedTextAnswersFirst)
{
    // Both texts cover the same pixels, so the hit test has to choose. The one constructed first
    // wins, although the numbers after the screen argument differ.
    TextObject first(font.get(), "A", 10, 20, TextObjectNS::Left, nullptr, screen.get(), 1, nullptr);
    TextObject second(font.get(), "A", 10, 20, TextObjectNS::Left, nullptr, screen.get(), 2, nullptr);
    Tick();
    EXPECT_EQ(screen->GetTextAt(11, 21), &first);
    std::vector<TextObject*> order;
    screen->ForEachText(
        [](TextObject* text, int, void* user) {
            // Returning 0 lets the walk go on to the next text.
            static_cast<std::vector<TextObject*>*>(user)->push_back(text);
            return 0;
        },
        0, &order);
    EXPECT_EQ(order, (std::vector<TextObject*>{&first, &second}));
}

TEST_F(TextObjects, LineFeedsStartLinesAtTheAnchorOnlyWithALineStep)
{
    TextObject text(font.get(), nullptr, 10, 40, TextObjectNS::Left, nullptr, screen.get(), 1, nullptr);
    text.SetText("12\n34", 10, 40, TextObjectNS::Left);
    Tick();
    EXPECT_EQ(Row(40), "1234") << "no line step: the line feed is a missing glyph";
    text.SetMultilineParms(0, 0, 8);
    // The text is set again because the line step takes part in laying it out. The second line
    // then stands at 40 - 8 = 32.
    text.SetText("12\n34", 10, 40, TextObjectNS::Left);
    Tick();
    EXPECT_EQ(Row(40), "12");
    EXPECT_EQ(Row(32), "34");
    EXPECT_EQ(Columns(32), (std::vector<int>{10, 12}));
    EXPECT_EQ(AreaOf(text), (Area{10, 13, 32, 45}));
    // Following lines start at the anchor itself, not at the aligned left edge.
    text.SetText("12\n34", 50, 40, TextObjectNS::Right);
    Tick();
    // The right alignment counts the digits of both lines: four of them are 8 wide, so the first
    // line starts at 50 - 8 = 42, not at 46.
    EXPECT_EQ(Columns(40), (std::vector<int>{42, 44}));
    EXPECT_EQ(Columns(32), (std::vector<int>{50, 52}));
}

TEST_F(TextObjects, FormatMasksPlaceTheTextBetweenTheirLiterals)
{
    struct Case {
        const char* mask;
        const char* text;
        const char* shown;
    } cases[] = {
        {"99-99", "12", "12-"},
        {"99-99", "1234", "12-34"},
        {"99-99", "123456", "12-34"},
        {"(999)", "123", "(123)"},
        {"X-X", "12", "1-2"},
        {"~99-99", "1234", "1234"},
        {"", "1234", "1234"},
    };
    TextObject text(font.get(), nullptr, 5, 10, TextObjectNS::Left, nullptr, screen.get(), 1, nullptr);
    // In these masks 9 and X take a character and other signs are shown as they are. A literal
    // appears as soon as the places before it are filled, hence "12-", and characters beyond the
    // last place are dropped. A leading ~ turns the mask off, yet GetFormat still returns it
    // unchanged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        text.SetFormat(c.mask);
        EXPECT_STREQ(text.GetFormat(), c.mask);
        text.SetText(c.text, 5, 10, TextObjectNS::Left);
        Tick();
        EXPECT_EQ(Row(10), c.shown);
    }
}

TEST_F(TextObjects, ClipsToARectangleOrToAnotherSprite)
{
    TextObject text(font.get(), "0123456789", 10, 20, TextObjectNS::Left, nullptr, screen.get(), 1, nullptr);
    // The digits stand at columns 10, 12, 14 and so on. The clip from 14 to 20 leaves 2, 3, 4 and
    // 5, so the column of its right edge still belongs to it.
    CRect2 clip(14, 22, 20, 0);
    text.SetClipRect(&clip);
    Tick();
    EXPECT_EQ(Row(20), "2345");
    EXPECT_EQ(Row(23), "") << "above the clip";
    EXPECT_EQ(screen->GetTextAt(12, 21), nullptr) << "clipped pixels are not hit";
    EXPECT_EQ(screen->GetTextAt(16, 21), &text);

    TextObject frame(font.get(), "AAA", 16, 20, TextObjectNS::Left, nullptr, screen.get(), 0, nullptr);
    // The sprite takes the place of the rectangle as the clip. The three A's of the frame show in
    // columns 16 to 18, 20 to 22 and 24 to 26, and the digits 3 to 8 fall on their outer columns,
    // which leaves one A column between each pair.
    text.SetClipRect(frame.GetAO());
    Tick();
    EXPECT_EQ(Row(21, 10, 30), "3A45A67A8") << "the text over the frame's columns 16 to 26 only";
}

TEST_F(TextObjects, EmptyTextsAndGlyphsWithoutABox)
{
    TextObject text(font.get(), "A", 10, 20, TextObjectNS::Left, nullptr, screen.get(), 1, nullptr);
    ActiveObject* sprite = text.GetAO();
    ASSERT_NE(sprite, nullptr);
    text.SetText(nullptr, 10, 20, TextObjectNS::Left);
    EXPECT_EQ(text.GetAO(), sprite) << "a null text keeps the sprite";
    EXPECT_EQ(text.GetLength(), 3) << "and the picture";
    // A left edge greater than the right one means that no column was counted. Callers have to
    // expect this from an area without glyphs.
    EXPECT_EQ(AreaOf(text), (Area{INT_MAX, INT_MIN, 19, 25})) << "the blank's rows";

    // A glyph without height, one without advance and an empty text each leave a picture of one
    // pixel that shows nothing, so the picture is not null even here.
    for (const char* boxless : {".", "'", ""}) {
        SCOPED_TRACE(boxless);
        text.SetText(boxless, 10, 20, TextObjectNS::Left);
        PDibPicture* picture = text.GetPicture();
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->GetXSize(), 1);
        EXPECT_EQ(picture->GetYSize(), 1);
        Tick();
        EXPECT_EQ(Row(20), "");
    }
    text.SetText("A.", 10, 20, TextObjectNS::Left);
    EXPECT_EQ(AreaOf(text), (Area{10, 13, 20, 25})) << "a glyph of no height adds nothing";
    // The apostrophe does not move the pen, so the A behind it still starts at 10.
    text.SetText("'A", 10, 20, TextObjectNS::Left);
    EXPECT_EQ(AreaOf(text), (Area{10, 13, 20, 25})) << "a glyph of no advance adds nothing";
    EXPECT_EQ(text.IsAvailable('A'), 1);
    EXPECT_EQ(text.IsAvailable('Z'), 0);
    EXPECT_EQ(text.GetLength('A'), 4);
    // A character that the font lacks measures 0, while the A measures its advance of 4, not its 3
    // columns.
    EXPECT_EQ(text.GetLength('Z'), 0);

    // Far out at the ends of the integer range: kept inside it, never wrapped.
    TextObject far(font.get(), "Ai", INT_MIN + 2, INT_MAX - 2, TextObjectNS::Right, nullptr, screen.get(), 1, nullptr);
    // The start already lies beyond the range: a width of 6 to the left of INT_MIN + 2, and 5 rows
    // above INT_MAX - 2. The move then goes to the opposite ends. A wrapped sum would swap the
    // edges, which the two comparisons would show.
    far.MoveTo(INT_MAX, INT_MIN, 0);
    Area a = AreaOf(far);
    EXPECT_LE(a.left, a.right);
    EXPECT_LE(a.bottom, a.top);
}

TEST_F(TextObjects, SubPixelFontsCarryTheirPhase)
{
    TextObject text(quarter.get(), "aa", 10, 30, TextObjectNS::Left, nullptr, screen.get(), 1, nullptr);
    Tick();
    // Phase 0 at pen 10, then phase 2 at pen 11: the second glyph is the phase-2 frame.
    std::string row = Row(30);
    EXPECT_EQ(row, std::string({char(10), char(12), char(12)}));
    // Each a advances one and a half pixels. Two of them make exactly 3, while a single one is
    // rounded up to 2.
    EXPECT_EQ(text.GetLength("aa"), 3);
    EXPECT_EQ(text.GetLength('a'), 2);
    text.SetText("b", 10, 30, TextObjectNS::Left);
    EXPECT_EQ(text.GetLength(), 2) << "a pen left between pixels widens the picture by one";
}

TEST_F(TextObjects, ForegroundPicturesFillTheGlyphShapes)
{
    TextObject text(font.get(), nullptr, 10, 20, TextObjectNS::Left, nullptr, screen.get(), 1, nullptr);
    // The picture is set before the text, so the glyphs are filled while SetText draws them.
    // Pixels are stored blue first, so 200, 100, 50 is read back as 50, 100, 200.
    text.SetForegroundPicture(new UniPicture(10000, 10000, 200, 100, 50, 0), true);
    text.SetText("Ai", 10, 20, TextObjectNS::Left);
    Tick();
    // Columns 10 and 12 are the outer columns of the A and 14 is the i; 13 is the gap between
    // them.
    for (int x : {10, 12, 14}) {
        const uint8_t* p = screen->GetPicture()->GetDataRow(22, x);
        EXPECT_EQ(std::vector<uint8_t>(p, p + 3), (std::vector<uint8_t>{50, 100, 200})) << x;
    }
    const uint8_t* gap = screen->GetPicture()->GetDataRow(22, 13);
    EXPECT_NE(gap[0], 50) << "the mask keeps the gap clear";
}

TEST_F(TextObjects, GlyphsWithoutAdvanceAreDrawnWhereThePenStands)
{
    // The apostrophe takes no room; the blank after it widens the picture to hold it.
    TextObject text(font.get(), "A' ", 10, 20, TextObjectNS::Left, nullptr, screen.get(), 1, nullptr);
    Tick();
    // The A moves the pen from 10 to 14, where the apostrophe is drawn. Column 13 stays empty.
    EXPECT_EQ(Columns(22), (std::vector<int>{10, 11, 12, 14}));
    // The test font paints a glyph with its own character code, so a pixel tells which glyph it
    // came from.
    EXPECT_EQ(screen->GetPicture()->GetDataRow(22, 14)[0], '\'');
}

TEST_F(TextObjects, GlyphsBeyondASmallForegroundKeepTheirColours)
{
    TextObject text(font.get(), nullptr, 10, 20, TextObjectNS::Left, nullptr, screen.get(), 1, nullptr);
    // The foreground is one column wide and so reaches column 10 only; the rest of the A and the i
    // lie outside it.
    text.SetForegroundPicture(new UniPicture(1, 10000, 200, 100, 50, 0), true);
    text.SetText("Ai", 10, 20, TextObjectNS::Left);
    Tick();
    const uint8_t* covered = screen->GetPicture()->GetDataRow(22, 10);
    EXPECT_EQ(std::vector<uint8_t>(covered, covered + 3), (std::vector<uint8_t>{50, 100, 200}));
    for (int x : {12, 14})
        EXPECT_EQ(screen->GetPicture()->GetDataRow(22, x)[0], x == 12 ? 'A' : 'i') << x;
}

TEST_F(TextObjects, MovesCarryAreaAndSpriteFromTheLeftEdge)
{
    TextObject text(font.get(), "Ai", 100, 20, TextObjectNS::Right, nullptr, screen.get(), 1, nullptr);
    // Right-aligned at 100, the text starts at 94. Moving it to the same x of 100 puts it at 88,
    // as the alignment offset of -6 counts once more. A move of an aligned text to its own anchor
    // therefore shifts it.
    text.MoveTo(100, 30, 0);
    EXPECT_EQ(AreaOf(text), (Area{88, 93, 30, 35})) << "x is taken as the left edge plus the offset";
    Tick();
    EXPECT_EQ(Columns(30).front(), 88);

    TransformMatrix shift(5, 0);
    TextObject moved(font.get(), "i", 10, 40, TextObjectNS::Left, nullptr, screen.get(), 1, &shift);
    Tick();
    EXPECT_EQ(Columns(40), std::vector<int>{15});
    // The matrix adds 5 to what is drawn, so x of 20 shows at 25. Twice would give 30. The area
    // below leaves the matrix out and starts at 20.
    moved.MoveTo(20, 45, 0);
    Tick();
    EXPECT_EQ(Columns(45), std::vector<int>{25}) << "the matrix is not applied twice";
    EXPECT_EQ(AreaOf(moved), (Area{20, 21, 45, 50}));

    // The offset adds to place and matrix: 20 + 5 + 4 = 29 for the first i, and 31 for the second.
    moved.SetTextWithOffset("ii", 4, 0);
    Tick();
    EXPECT_EQ(Columns(45), (std::vector<int>{29, 31})) << "the picture moves";
    EXPECT_EQ(moved.GetPosition().x, 20) << "the position stays";
    EXPECT_EQ(moved.GetPosition().y, 45);
}

TEST_F(TextObjects, TextFieldsMeasureMarkedRunsAndDrawNothing)
{
    BaseObject* set = project->GetBaseObject("Glyphs");
    TextField field("Price", 0, 0, TextObjectNS::Center);
    // The two numbers are the first and last value that an entry answers to. Here 2 finds a
    // picture of 3 columns and 3 finds an entry without one.
    field.AddEntry(new TextFieldField(set->Pic("gA"), 2, 2));
    field.AddEntry(new TextFieldField(nullptr, 3, 3));
    TextObject text(font.get(), "12", 10, 20, TextObjectNS::Left, nullptr, screen.get(), 1, nullptr);
    ASSERT_NE(text.GetAO(), nullptr);
    text.SetTextField(&field);
    // The byte 1 opens a run and the byte 2 closes it. The run's width picks the entry: three i
    // are 6 wide and give 2, so the picture's width of 3 counts in place of the 6, and the i
    // behind the run adds 2.
    EXPECT_EQ(text.GetLength("\x01iii\x02i"), 3 + 2) << "a run of 6 covers (6 + 3) / 4 = 2";
    // Five i are 10 wide and (10 + 3) / 4 = 3, the entry without a picture. Eight are 16 wide and
    // give 4, which no entry covers.
    EXPECT_EQ(text.GetLength("\x01iiiii\x02"), 0) << "an entry without a picture";
    EXPECT_EQ(text.GetLength("\x01iiiiiiii\x02i"), 16 + 2) << "no entry: the run's own width";
    EXPECT_EQ(text.GetLength("i\x01iii"), 2 + 3) << "a run left open ends with the text";
    // The second measure ignores the entries: four i of 2 each make 8.
    EXPECT_EQ(text.GetLength2("\x01iii\x02i"), 8);
    // Setting the field alone is not what this checks: the text is set again with the field in
    // place, and then the sprite is gone.
    text.SetText("12", 10, 20, TextObjectNS::Left);
    EXPECT_EQ(text.GetAO(), nullptr) << "the sprite goes";
    Tick();
    EXPECT_EQ(Row(20), "");
}

TEST_F(TextObjects, SpritesKilledByThePageAndScreensTornDownFirst)
{
    auto* text = new TextObject(font.get(), "A", 10, 20, TextObjectNS::Left, nullptr, screen.get(), 1, nullptr);
    // The sprite dies before its text. After the tick the text must hold no pointer to it, and
    // setting the z order or deleting the text must work without one.
    text->GetAO()->Kill();
    Tick();
    EXPECT_EQ(text->GetAO(), nullptr);
    text->SetZOrder(3);
    EXPECT_EQ(text->GetZOrder(), 3);
    delete text;

    text = new TextObject(font.get(), "A", 10, 20, TextObjectNS::Left, nullptr, screen.get(), 1, nullptr);
    // With true the screen deletes the text as well, so the pointer is dead afterwards and the
    // test does not delete it.
    screen->RemoveTextObject(text, true);
    EXPECT_EQ(screen->GetTextAt(11, 21), nullptr);

    text = new TextObject(font.get(), "i", 30, 20, TextObjectNS::Left, nullptr, screen.get(), 1, nullptr);
    text->SetDirection(90);
    EXPECT_EQ(text->GetDirection(), 90);
    text->SetText("i", 30, 20, TextObjectNS::Left);
    Tick();
    screen.reset(); // deletes the text it still holds
}

// Flattens a picture for comparison, row by row: three colour bytes for each pixel, then one mask
// byte for each. The ends are computed from the width, so padding at the end of a row is not
// compared.
std::vector<uint8_t> Pixels(const PDibPicture& p)
{
    std::vector<uint8_t> bytes;
    for (int y = 0; y < p.GetYSize(); ++y) {
        bytes.insert(bytes.end(), p.GetDataRow(y), p.GetDataRow(y) + 3 * p.GetXSize());
        bytes.insert(bytes.end(), p.GetMaskRow(y), p.GetMaskRow(y) + p.GetXSize());
    }
    return bytes;
}

// The picture that the sprite displays, which differs from the text's own GetPicture while the
// text is turned. The text must have a sprite.
Picture* Shown(TextObject& text)
{
    return text.GetAO()->GetSequence()->GetPicture(0, 0);
}

// What the sprite shows of a turned text: the upright picture rotated, then cropped.
void ExpectRotatedUpright(TextObject& text, int degrees)
{
    PDibPicture* upright = text.GetPicture();
    PicRotate rotator;
    PDibPicture* expected = nullptr;
    // Rotate hands back a new picture through its pointer argument, so the owner is set up only
    // once the call has succeeded.
    ASSERT_EQ(rotator.Rotate(upright, &expected, degrees), 0);
    std::unique_ptr<PDibPicture> owned(expected);
    expected->Shrink(255, false);
    auto* shown = dynamic_cast<PDibPicture*>(Shown(text));
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(shown, upright);
    // Width and height are packed into one number, which keeps both in a single check and stays
    // unambiguous while the height is below 100. The hot spot is compared in the same way.
    EXPECT_EQ(shown->GetXSize() * 100 + shown->GetYSize(), expected->GetXSize() * 100 + expected->GetYSize());
    EXPECT_EQ(shown->GetHotX() * 100 + shown->GetHotY(), expected->GetHotX() * 100 + expected->GetHotY());
    EXPECT_EQ(Pixels(*shown), Pixels(*expected)) << degrees;
}

TEST_F(TextObjects, TurnedTextsShowTheirUprightPictureRotated)
{
    TextObject text(font.get(), "Ai", 30, 20, TextObjectNS::Left, nullptr, screen.get(), 1, nullptr);
    PDibPicture* upright = text.GetPicture();
    text.SetDirection(90);
    ExpectRotatedUpright(text, 90);
    Tick();
    EXPECT_NE(Row(20), "AAAi") << "turned a quarter";
    EXPECT_FALSE(Columns(21).empty());
    text.SetDirection(0);
    // The same pointer as at the start: turning keeps the upright picture, and direction 0 shows
    // it again without drawing a new one.
    EXPECT_EQ(Shown(text), upright);
    Tick();
    EXPECT_EQ(Row(20), "AAAi");

    TextObject turned(font.get(), nullptr, 60, 30, TextObjectNS::Left, nullptr, screen.get(), 1, nullptr);
    // Here the direction is set while there is no text yet, so it has to be kept and applied when
    // SetText draws the first picture.
    turned.SetDirection(30);
    turned.SetText("A1", 60, 30, TextObjectNS::Left);
    ExpectRotatedUpright(turned, 30);

    // Nothing to draw (the font lacks every glyph): a blank pixel with its hot spot at its corner,
    // turned like any picture.
    for (int degrees : {90, 127}) {
        SCOPED_TRACE(degrees);
        TextObject blank(font.get(), "ZZ", 60, 30, TextObjectNS::Left, nullptr, screen.get(), 1, nullptr);
        blank.SetDirection(degrees);
        EXPECT_EQ(blank.GetPicture()->GetHotX() * 100 + blank.GetPicture()->GetHotY(), 0);
        ExpectRotatedUpright(blank, degrees);
    }
}

// The flat entry points on a text: a new text, place and alignment (an alignment other than 1 or
// 2 draws from the left edge), shown by the next tick; killed, the text leaves the screen's
// texts and takes its sprite along.
TEST_F(TextObjects, TheEntryPointsSetAndKillATextOnItsScreen)
{
    auto* text = new TextObject(font.get(), "A", 10, 20, TextObjectNS::Left, nullptr, screen.get(), 1, nullptr);
    Tick();
    EXPECT_EQ(Row(20), "AAA");
    // The alignment of 7 falls back to the left edge, so the i stands at 60 and the A from 62 on.
    _AnimateSetText(text, "iA", 60, 30, 7);
    Tick();
    EXPECT_EQ(Row(20), "") << "the old text is gone";
    EXPECT_EQ(Row(30), "iAAA");
    EXPECT_EQ(Columns(30).front(), 60);
    EXPECT_EQ(text->GetAlignment(), TextObjectNS::Left);
    _AnimateSetText(text, "i", 60, 30, 2);
    Tick();
    EXPECT_EQ(Columns(30), (std::vector<int>{58})) << "right-aligned at 60";
    EXPECT_EQ(screen->GetTextAt(58, 32), text);
    // The text is gone after this call, so the checks below ask only the screen.
    _AnimateKillTextObject(text);
    Tick();
    EXPECT_EQ(screen->GetTextAt(58, 32), nullptr);
    EXPECT_TRUE(screen->GetObjects().empty());
}

// The entry point that finds a text by a point asks the current page's screen: a point over a
// glyph shown there answers its text, wherever the text went; a gap between glyphs, a text of
// another screen and a killed text answer none.
TEST_F(TextObjects, TheEntryPointFindsTheTextShownUnderAPointOfTheCurrentPage)
{
    PageFrame frame("GlyphPageFrame", false);
    Page* page = Page::CreatePage(frame.window, project, nullptr, 0, 0, 0, nullptr, nullptr, "Start", "",
        project->GetCurrentPageSlot(), nullptr, true);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(project->GetCurrentPage(), page);
    // This text covers the point 11, 22 on the fixture's screen, which is not the current page's.
    // A lookup that searched every screen would find it.
    TextObject elsewhere(font.get(), "A", 10, 20, TextObjectNS::Left, nullptr, screen.get(), 1, nullptr);
    Tick();
    TextObject* text = _AnimateCreateTextObject(page, font.get(), "Ai", 30, 20, 0, 1);
    ASSERT_NE(text, nullptr);
    // The page's run loop brings its screen up to date, in the role that Tick has for the
    // fixture's screen, so it runs after each change and before the lookups.
    page->DuringRunLoop(0);
    EXPECT_EQ(_AnimateGetTextAt(project, 31, 22), text);
    EXPECT_EQ(_AnimateGetTextAt(project, 34, 22), text) << "the i";
    EXPECT_EQ(_AnimateGetTextAt(project, 33, 22), nullptr) << "the gap shows nothing";
    EXPECT_EQ(_AnimateGetTextAt(project, 11, 22), nullptr) << "a text of a screen of no page";
    _AnimateSetText(text, "Ai", 60, 40, 2);
    page->DuringRunLoop(0);
    EXPECT_EQ(_AnimateGetTextAt(project, 31, 22), nullptr) << "where the text was";
    // The text is 6 wide and ends at 60, so it starts at 54 and column 55 is the middle of the A.
    EXPECT_EQ(_AnimateGetTextAt(project, 55, 42), text) << "right-aligned at 60";
    _AnimateKillTextObject(text);
    page->DuringRunLoop(0);
    EXPECT_EQ(_AnimateGetTextAt(project, 55, 42), nullptr);
    page->Delete();
    // With the page deleted the lookup has no screen to ask and must answer null.
    EXPECT_EQ(_AnimateGetTextAt(project, 11, 22), nullptr) << "no current page";
}

} // namespace
} // namespace glyphs
