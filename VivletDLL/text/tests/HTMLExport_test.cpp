// The HTML export: style registries, the element stack's closing rules, and the writer's
// fragments on the fake fonts (Arial 12 points: 16 pixels, advances 8/10/11, blank 4).
#include "TextPictureFixture.h"

#include "mfc/CString.h"
#include "text/FormattedTextApplication.h"
#include "text/HTMLElementStack.h"

#include <functional>
#include <string>

using namespace vivlet::test;

namespace {

using TextAttribute = FormattedText::TextAttribute;

// The length comes from GetLength, not from a search for a terminating zero, so the comparison
// covers as many bytes as the string says it has.
std::string S(const KwString& s)
{
    return std::string(s, s.GetLength());
}

// The attribute set starts out built with false, and the callback then fills in a value together
// with its has... flag, as Face and LinkTo do. What the callback leaves alone keeps the state the
// constructor gave it.
void Apply(FormattedText& t, FormattedText::Marker m, const std::function<void(TextAttribute&)>& set)
{
    TextAttribute a(false);
    set(a);
    t.SetRangeAttributes(m, a);
}

void Face(FormattedText& t, FormattedText::Marker m, const char* face)
{
    Apply(t, m, [&](TextAttribute& a) { a.fontName = face, a.hasFontName = true; });
}

// The link object here is a local that dies on return, so the attribute is given a Copy and not
// its address. SetRangeAttributes runs inside Apply, while both are still alive.
void LinkTo(FormattedText& t, FormattedText::Marker m, const char* target)
{
    KwLink link;
    link.SetLink(KwString(target));
    Apply(t, m, [&](TextAttribute& a) { a.link = link.Copy(), a.hasLink = true; });
}

// Every entry of the font table with ascent and descent making the given line height.
void LineHeight(FormattedText& t, int lineHeight)
{
    // Only entries in the table at the time of the call are changed, and empty slots are skipped.
    // A test that also sets faces or links therefore calls this after them, as WorkedExample does.
    // With 19 the ascent becomes 15 and the descent 4.
    for (int i = 0; i < t.GetNumOfFonts(); ++i)
        if (FormattedText::Font* f = t.GetFont(i)) {
            f->descent = 4;
            f->ascent = lineHeight - 4;
        }
}

// Exports the whole text and returns the markup as a std::string. A limit of 0 means no limit on
// the paragraphs written, while 2 stops after the second. hasLinks and defaultLink may stay null
// when a test has no interest in them.
std::string Html(FormattedText& t, int width, bool utf8 = true, bool* hasLinks = nullptr, KwLink* defaultLink = nullptr,
    int limit = 0)
{
    // The marking comes first so that the export covers all of the text and not an earlier
    // selection.
    t.MarkAll();
    return S(t.ExtractHTMLText(utf8, nullptr, width, defaultLink, hasLinks, false, limit));
}

// The start of a table `width` pixels wide, whose lines neither wrap nor size its columns.
std::string TableOf(int width)
{
    return "<table border=0 cellpadding=0 cellspacing=0 width=" + std::to_string(width)
        + " style=\"table-layout:fixed;white-space:nowrap;line-height:0\">";
}
// The paragraph element that opens a left-aligned cell. In a row split by a tab just the text cell
// before the tab has it; the cell after the tab starts directly with its span.
const std::string kLeft = "<p style=\"text-align:left;margin:0px;padding:0px;\">";

// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class HTMLExportTest : public FormattedTextTest { };

// An application with the hooks an embedding program changes.
class HostApplication : public FormattedTextApplication {
public:
    ManualJustifyMode GetManualJustifyMode() override { return mode; }
    int GetAdditionalTDWidthForClearpixel() override { return extra; }
    // The width is ignored and the tag is a short visible marker, so the expected strings show
    // exactly where the export asks for one and whether it was inside a link at that point.
    CString GetClearpixelTag(int, bool inLink) override { return inLink ? "[px-a]" : "[px]"; }
    void ReplaceFont(KwString& face) override
    {
        if (face.Compare("Swapped") == 0)
            face = "Helvetica";
    }
    // Both values are plain members so that a test can change them between construction and
    // export. With extra at 0 no cell is widened.
    int mode = 1;
    int extra = 0;
};

} // namespace

TEST_F(HTMLExportTest, RegistriesNumberStylesAndWriteTheirRules)
{
    FormattedTextApplication app;
    // This first lookup takes number 0 in the registry for face, size and colour together. That is
    // why the later rows for the same registry expect 1 and 2.
    EXPECT_EQ(app.GetFontSizeColorId("Arial", -16, 19, 0), 0);
    EXPECT_EQ(S(app.GetStyleString()),
        "\t#g0 {font-family:\"Arial\";font-size:16px;line-height:19px;color:rgb(0,0,0);}\r\n");
    EXPECT_EQ(S(app.GetNS6SizeCorrectionString()), "");

    struct Case {
        // The lookup is stored as a function and not as its result, so it runs inside the loop
        // after the strings have been read. Calling it while the array is built would register
        // each rule before the first comparison.
        std::function<int()> lookUp;
        int number;
        const char* rule;
        const char* correction;
    } cases[] = {
        // Sizes are printed as the glyph fonts measure them: 15 pixels as 14.
        { [&] { return app.GetSizeId(-13, 15); }, 0, "\t#s0 {font-size:13px;line-height:15px;}\r\n", "" },
        { [&] { return app.GetSizeId(-14, 17); }, 1, "\t#s1 {font-size:14px;line-height:17px;}\r\n", "" },
        { [&] { return app.GetSizeId(-15, 17); }, 1, "", "" }, // printed as 14 under the same number
        { [&] { return app.GetSizeId(15, 17); }, 2, "\t#s2 {font-size:15px;line-height:17px;}\r\n", "" },
        { [&] { return app.GetSizeId(-13, 15); }, 0, "", "" }, // known keys add nothing
        { [&] { return app.GetColorId(0xFF0000); }, 0, "\t#c0 {color:rgb(255,0,0);}\r\n", "" },
        { [&] { return app.GetColorId(0x0000FF); }, 1, "\t#c1 {color:rgb(0,0,255);}\r\n", "" },
        { [&] { return app.GetFontId("Arial"); }, 0, "\t#f0 {font-family:\"Arial\";}\r\n", "" },
        { [&] { return app.GetFontId("arial"); }, 1, "\t#f1 {font-family:\"arial\";}\r\n", "" },
        { [&] { return app.GetFontSizeId("Arial", -15, 18); }, 0,
            "\t#a0 {font-family:\"Arial\";font-size:14px;line-height:18px;}\r\n", "" },
        { [&] { return app.GetFontColorId("Arial", 0x00FF00); }, 0,
            "\t#b0 {font-family:\"Arial\";color:rgb(0,255,0);}\r\n", "" },
        { [&] { return app.GetSizeColorId(-18, 21, 0x102030); }, 0,
            "\t#e0 {font-size:18px;line-height:21px;color:rgb(16,32,48);}\r\n", "" },
        { [&] { return app.GetFontSizeColorId("Arial", -17, 19, 0); }, 1,
            "\t#g1 {font-family:\"Arial\";font-size:17px;line-height:19px;color:rgb(0,0,0);}\r\n", "" },
        { [&] { return app.GetFontSizeColorId("Arial", -16, 20, 0); }, 2,
            "\t#g2 {font-family:\"Arial\";font-size:16px;line-height:20px;color:rgb(0,0,0);}\r\n", "" },
    };
    // The rows share one application and depend on their order, since each registry numbers its
    // keys from 0 as they arrive. The size key (-14, 17) gets 1, and (-15, 17) gets 1 too because
    // both print as 14 pixels; (15, 17) is printed as 15 and gets 2. Colours are read with red in
    // the high byte: 0x102030 gives rgb(16,32,48).
    for (const Case& row : cases) {
        SCOPED_TRACE(row.rule);
        // Both strings are copied before the lookup. Comparing with the copy plus the row's rule
        // shows that the lookup appended exactly that text and left earlier rules alone; for a
        // known key the string must not change.
        const std::string styles = S(app.GetStyleString()), corrections = S(app.GetNS6SizeCorrectionString());
        EXPECT_EQ(row.lookUp(), row.number);
        EXPECT_EQ(S(app.GetStyleString()), styles + row.rule);
        EXPECT_EQ(S(app.GetNS6SizeCorrectionString()), corrections + row.correction);
    }
}

TEST_F(HTMLExportTest, FaceNamesPassTheHookAndAreEscapedInTheRules)
{
    // The hook turns Swapped into Helvetica just for the printed rule. Swapped is number 0 and
    // Helvetica becomes number 1 with the same rule text, and a second lookup of Swapped finds 0
    // again.
    HostApplication app;
    EXPECT_EQ(app.GetFontId("Swapped"), 0);
    EXPECT_EQ(app.GetFontId("Helvetica"), 1) << "the key keeps the name the hook was given";
    EXPECT_EQ(app.GetFontId("Swapped"), 0);
    // Quote, backslash, angle brackets and control characters are written as a backslash, the hex
    // code and a blank. The blank ends the escape: without it the b after \22 would be read as a
    // further hex digit. An unescaped closing style tag would end the style block in the middle of
    // a rule.
    EXPECT_EQ(app.GetFontColorId("a\"b\\c</style><script>x", 0), 0);
    // The number is 2 because Swapped and Helvetica hold 0 and 1 in the face registry; the lookup
    // before this one went to the registry for face and colour, which counts separately.
    EXPECT_EQ(app.GetFontId("Tab\tName\x7f"), 2);
    EXPECT_EQ(S(app.GetStyleString()),
        "\t#f0 {font-family:\"Helvetica\";}\r\n"
        "\t#f1 {font-family:\"Helvetica\";}\r\n"
        "\t#b0 {font-family:\"a\\22 b\\5c c\\3c /style\\3e \\3c script\\3e x\";color:rgb(0,0,0);}\r\n"
        "\t#f2 {font-family:\"Tab\\09 Name\\7f \";}\r\n");
}

namespace {

// Pushes the elements, closes one type, and spells what is still on the stack from the bottom up
// as type numbers, with the content in brackets where there is some. In the expected strings the
// leading 0 is an element the stack holds before anything is pushed, and 1 to 4 are the table,
// row, cell and paragraph pushed by the caller.
std::string Spans(html::ElementStack& stack, std::initializer_list<html::Element> elements, int close)
{
    for (const html::Element& e : elements)
        stack.Push(e);
    stack.Close(close);
    std::string shape;
    for (const html::Element& e : stack.Elements())
        shape += std::to_string(e.type) + (e.content.empty() ? "" : "(" + e.content + ")") + " ";
    return shape;
}

// Takes the element by value, so constants such as font can appear empty in one row and with
// content in another.
html::Element With(html::Element e, const char* content)
{
    e.content = content;
    return e;
}

} // namespace

TEST_F(HTMLExportTest, ClosingSpansTogetherMergesThemIntoOneStyle)
{
    using namespace html;
    // None of the three has content yet; rows that need text add it through With. Colours are
    // again 0xRRGGBB, so 0xFF is rendered as rgb(0,0,255).
    const Element font(FontSpan, "Arial"), size = Element::Size(-16, 19), color = Element::Color(0xFF);
    struct Case {
        const char* name;
        std::initializer_list<Element> elements;
        // The type handed to Close. A combined type asks for its parts to be merged: with font and
        // size on the stack, closing FontSizeSpan removes both and leaves one a0 span as content
        // of the paragraph. If a part is missing, or content stands in the way, the stack and the
        // rules stay as they were.
        int close;
        const char* stack;  // types bottom up, with content
        const char* styles; // rules registered
    } cases[] = {
        { "font and size", { font, With(size, "x") }, FontSizeSpan, "0 1 2 3 4(<span id=a0>x</span>) ",
            "\t#a0 {font-family:\"Arial\";font-size:16px;line-height:19px;}\r\n" },
        { "font and colour", { font, With(color, "x") }, FontColorSpan, "0 1 2 3 4(<span id=b0>x</span>) ",
            "\t#b0 {font-family:\"Arial\";color:rgb(0,0,255);}\r\n" },
        { "size and colour", { size, With(color, "x") }, SizeColorSpan, "0 1 2 3 4(<span id=e0>x</span>) ",
            "\t#e0 {font-size:16px;line-height:19px;color:rgb(0,0,255);}\r\n" },
        { "all three, size below the face", { size, font, With(color, "x") }, FontSizeColorSpan,
            "0 1 2 3 4(<span id=g0>x</span>) ",
            "\t#g0 {font-family:\"Arial\";font-size:16px;line-height:19px;color:rgb(0,0,255);}\r\n" },
        { "empty elements between move below the first span", { font, Element(Bold), With(size, "x") },
            FontSizeSpan, "0 1 2 3 4 8(<span id=a0>x</span>) ",
            "\t#a0 {font-family:\"Arial\";font-size:16px;line-height:19px;}\r\n" },
        { "an element with content between: nothing happens", { font, With(Element(Bold), "y"), With(size, "x") },
            FontSizeSpan, "0 1 2 3 4 5 8(y) 6(x) ", "" },
        { "a face span with content: nothing happens", { With(font, "y"), With(size, "x") }, FontSizeSpan,
            "0 1 2 3 4 5(y) 6(x) ", "" },
        { "the size span below the face: nothing to combine", { size, font }, FontSizeSpan, "0 1 2 3 4 6 5 ", "" },
        { "a missing span: nothing happens", { font, With(color, "x") }, FontSizeColorSpan, "0 1 2 3 4 5 7(x) ",
            "" },
        { "an empty span takes the content above it", { font, size, With(Element(Italic), "x") }, FontSpan,
            "0 1 2 3 4 6 9(<span id=f0>x</span>) ", "\t#f0 {font-family:\"Arial\";}\r\n" },
    };
    // Each row has its own application, so numbering restarts at 0 and the rules registered are
    // that row's alone. In the last row the closed face span wraps the content of the italic
    // element above it, while the size and italic elements stay open.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        FormattedTextApplication app;
        // The stack registers its styles in this application, which is declared first and
        // therefore destroyed after the stack.
        ElementStack stack(app);
        for (int type : { Table, html::Row, Cell, Paragraph })
            stack.Push(Element(type));
        EXPECT_EQ(Spans(stack, row.elements, row.close), row.stack);
        EXPECT_EQ(S(app.GetStyleString()), row.styles);
    }
}

TEST_F(HTMLExportTest, ClosingMergesTheTopIntoAnEmptySpanBelow)
{
    using namespace html;
    // Lower, upper, the style rendered; the merge table in full.
    const Element font(FontSpan, "F"), size = Element::Size(-12, 14), color = Element::Color(0x010203);
    // The combined elements are filled in by hand. sizeColor starts from Element::Size to get its
    // size and line height, and then has its type changed and a colour added.
    Element fontSize(FontSizeSpan, "F"), fontColor(FontColorSpan, "F"), sizeColor = Element::Size(-12, 14);
    fontSize.size = -12, fontSize.lineHeight = 14;
    fontColor.color = 0x010203;
    sizeColor.type = SizeColorSpan, sizeColor.color = 0x010203;
    // Each row that ends up with face, size and colour gives this same span, whichever part was
    // the lower one and whichever pair was already combined.
    const char* g = "<span id=g0>x</span>";
    struct Case {
        Element lower, upper;
        const char* rendered;
    } cases[] = {
        { font, size, "<span id=a0>x</span>" },
        { font, color, "<span id=b0>x</span>" },
        { font, sizeColor, g },
        { size, font, "<span id=a0>x</span>" },
        { size, color, "<span id=e0>x</span>" },
        { size, fontColor, g },
        { color, font, "<span id=b0>x</span>" },
        { color, size, "<span id=e0>x</span>" },
        { color, fontSize, g },
        { fontSize, color, g },
        { fontColor, size, g },
        { sizeColor, font, g },
        { font, Element(Bold), "<span id=f0><b>x</b></span>" }, // no merge: each rendered
    };
    // The lower element is empty and the upper one holds x. Where the two carry different parts of
    // a style, one span must come out: an empty size below a face and colour gives g0. Bold
    // carries none of these parts, so it stays an element of its own inside f0.
    for (const Case& row : cases) {
        SCOPED_TRACE(std::to_string(row.lower.type) + "+" + std::to_string(row.upper.type));
        FormattedTextApplication app;
        ElementStack stack(app);
        stack.Push(Element(Table));
        stack.Push(row.lower);
        stack.Push(With(row.upper, "x"));
        // Closing the table, the lowest element pushed, also closes what lies above it, so the
        // finished markup can be read from Result.
        stack.Close(Table);
        EXPECT_EQ(stack.Result(), std::string("<table>") + row.rendered + "</table>\r\n");
    }
    // Here the face span already holds y. Merging would put the colour on y as well, so the two
    // are rendered as nested spans with separate rules.
    FormattedTextApplication app;
    ElementStack stack(app);
    stack.Push(Element(Table));
    stack.Push(With(font, "y"));
    stack.Push(With(color, "x"));
    stack.Close(Table);
    EXPECT_EQ(stack.Result(), "<table><span id=f0>y<span id=c0>x</span></span></table>\r\n")
        << "a span with content takes nothing in";
}

TEST_F(HTMLExportTest, WorkedExample)
{
    FormattedTextApplication app;
    FormattedText t(&app, "Hi there", PlainFont(), nullptr);
    Face(t, Range(0, 3, 0, 8), "Times");
    // The range starts at character 3 and ends before 8, which is the word "there". The same range
    // was given the second face, so the link and the change of face begin together.
    LinkTo(t, Range(0, 3, 0, 8), "L");
    LineHeight(t, 19);
    bool hasLinks = false;
    // Each face in a span of its own size: a size span around text of other faces would place its
    // box by the face it inherits.
    EXPECT_EQ(Html(t, 300, true, &hasLinks),
        TableOf(300) + "\r\n<tr>\r\n<td width=300>" + kLeft
            + "<span id=c0><span id=a0>Hi </span><span id=a1><a href=\"L\">there<br></a></span></span></p></td></tr>"
              "</table>\r\n");
    EXPECT_TRUE(hasLinks);
    // Rules stand in the order of registration. The colour is common to both faces and forms the
    // outer span, which is closed last, so c0 follows a0 and a1. The line height of 19 is the one
    // LineHeight set.
    EXPECT_EQ(S(app.GetStyleString()),
        "\t#a0 {font-family:\"Arial\";font-size:16px;line-height:19px;}\r\n"
        "\t#a1 {font-family:\"Times\";font-size:16px;line-height:19px;}\r\n\t#c0 {color:rgb(0,0,0);}\r\n");
    EXPECT_EQ(S(app.GetNS6SizeCorrectionString()), "");
}

TEST_F(HTMLExportTest, WritesLinesBlanksAndCharacters)
{
    // One table of one row: its width, then the row's content.
    auto table = [](int width, const std::string& row, const char* rowAttributes = "") {
        // Row attributes are put directly behind the tag name, so a caller passes them with a
        // leading blank. Rows with more than one cell carry valign=baseline, which keeps text in
        // neighbouring cells on one line.
        return TableOf(width) + "\r\n<tr" + rowAttributes + ">" + row + "</tr></table>\r\n";
    };
    const std::string p = kLeft;
    struct Case {
        const char* name;
        const char* text;
        // 0 is left, 1 centred, 2 right and 3 justified, as the expected paragraph styles show.
        int alignment;
        // The width decides the wrapping and the cell sizes. "aaa bbb" takes 67 pixels (63 for the
        // letters, 4 for the blank) and so wraps at 40. The tab leads to pixel 48, which leaves
        // 300 - 48 = 252 for the next cell. The centred margins are half of 300 on each side. The
        // word of 79 pixels in a room of 50 gets a left margin of 50 + 29.
        int width;
        std::string html;
    } cases[] = {
        { "an empty paragraph between two has a <br> of its own", "ab\n\ncd", 0, 300,
            table(300, "\r\n<td width=300>" + p + "<span id=g0>ab<br>\r\n<br>\r\ncd<br></span></p></td>") },
        { "two blanks between words: &nbsp; and a blank", "a  b", 0, 300,
            table(300, "\r\n<td width=300>" + p + "<span id=g0>a&nbsp; b<br></span></p></td>") },
        { "a leading blank before two characters is kept", " ab", 0, 300,
            table(300, "\r\n<td width=300>" + p + "<span id=g0>&nbsp;ab<br></span></p></td>") },
        { "a leading blank before one character is not", " a", 0, 300,
            table(300, "\r\n<td width=300>" + p + "<span id=g0>a<br></span></p></td>") },
        { "blanks at the line's end and before its end mark are dropped", "a \nb  ", 0, 300,
            table(300, "\r\n<td width=300>" + p + "<span id=g0>a<br>\r\nb<br></span></p></td>") },
        { "a blank after a tab", "a\t  b", 0, 300,
            table(300, "\r\n<td width=48>" + p + "<span id=g0>a</span></p></td>\r\n<td width=252><span id=g0>&nbsp; b<br></span></td>",
                " valign=baseline") },
        { "wrapped lines of a paragraph end with a break each", "aaa bbb", 0, 40,
            table(40, "\r\n<td width=40>" + p + "<span id=g0>aaa<br>\r\nbbb<br></span></p></td>") },
        { "a tab ends a cell at the next character", "a\tb", 0, 300,
            table(300, "\r\n<td width=48>" + p + "<span id=g0>a</span></p></td>\r\n<td width=252><span id=g0>b<br></span></td>",
                " valign=baseline") },
        // The box of a centred line reaches out by its room on both sides, a right-aligned one's to
        // the left, and as far again as a line is wider than its room.
        { "centred lines keep their paragraph element", "ab\ncd", 1, 300,
            table(300,
                "\r\n<td width=300><p style=\"text-align:center;margin:0px -150px 0px -150px;padding:0px;\"><span id=g0>"
                "ab<br>\r\ncd<br></span></p></td>") },
        { "a right-aligned word wider than its room", "ab abcdefgh", 2, 50,
            TableOf(50) + "\r\n<tr>\r\n<td width=50><p style=\"text-align:right;margin:0px 0px 0px -50px;padding:0px;\">"
                "<span id=g0>ab</span></p></td></tr>\r\n<tr>\r\n<td width=50><p style=\"text-align:right;margin:0px 0px 0px "
                "-79px;padding:0px;\"><span id=g0>abcdefgh<br></span></p></td></tr></table>\r\n" },
        { "a tab in a justified paragraph: rows of exact cells, no paragraph element", "a\tb ab", 3, 60,
            table(60, "\r\n<td width=48><span id=g0>a</span></td>\r\n<td width=12><span id=g0>b</span></td>",
                " valign=baseline")
                + table(60,
                    "\r\n<td width=60><p style=\"text-align:justify;margin:0px;padding:0px;\"><span id=g0>ab<br></span>"
                    "</p></td>") },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // A fresh application for each row keeps the style number at g0; a shared one would tie
        // the expected strings to the order of the rows.
        FormattedTextApplication app;
        FormattedText::Absatz format = Aligned(row.alignment);
        FormattedText t(&app, row.text, PlainFont(), &format);
        EXPECT_EQ(Html(t, row.width), row.html);
    }
}

TEST_F(HTMLExportTest, ManuallyJustifiedLinesFollowTheApplicationsMode)
{
    // "ab ab ab" at 60 pixels: "ab ab " and "ab"; the first line's inner blank stretches to 18
    // pixels (14 with a first indent of 4), so the second word starts at 39. The host's
    // clearpixel tag ends every cell.
    const std::string last = TableOf(60) + "\r\n<tr>\r\n<td width=60><p style=\"text-align:justify;margin:0px;padding:0px;\">"
        "<span id=g0>ab<br></span></p>[px]</td></tr></table>\r\n";
    // A line before a forced break is justified by the rule for last lines.
    const std::string browserJustified
        = "<p style=\"text-align:justify;text-align-last:justify;margin:0px;padding:0px;\">";
    // The words are 21 pixels wide and the blank 4, so "ab ab" takes 46 of 60 and the 14 left over
    // go to the blank: 21 + 18 = 39 for the first cell and 21 for the second. With a first indent
    // of 4 just 10 are left over, and the cells are 4, 21 + 14 = 35 and 21.
    const std::string manual = TableOf(60) + "\r\n<tr valign=baseline>\r\n<td width=39><span id=g0>ab </span>[px]</td>\r\n"
        "<td width=21><span id=g0>ab</span>[px]</td></tr></table>\r\n";
    struct Case {
        const char* name;
        // At 0 the line is set in cells whatever its fonts, at 1 only if fonts are mixed or there
        // is a first indent, and at 2 mixed fonts are left to the browser. Lines in exact cells
        // and browser-justified ones stand in separate tables; two browser-justified lines share a
        // table as two rows.
        int mode;
        bool mixedFonts;
        int firstIndent;
        std::string html;
    } cases[] = {
        { "mode 1: the browser justifies lines of one font, the last in a row of its own", 1, false, 0,
            TableOf(60) + "\r\n<tr>\r\n<td width=60>" + browserJustified + "<span id=g0>ab ab</span></p>[px]</td></tr>"
                "\r\n<tr>\r\n<td width=60><p style=\"text-align:justify;margin:0px;padding:0px;\"><span id=g0>ab<br>"
                "</span></p>[px]</td></tr></table>\r\n" },
        { "mode 0: every line but the last in cells", 0, false, 0, manual + last },
        { "mode 1: mixed fonts make the line manual", 1, true, 0,
            TableOf(60) + "\r\n<tr valign=baseline>\r\n<td width=39><span id=g0>ab </span>[px]</td>\r\n"
                "<td width=21><span id=c0><span id=a0>a</span><span id=a1>b</span></span>[px]</td></tr></table>\r\n"
                + last },
        { "mode 2: mixed fonts do not", 2, true, 0,
            TableOf(60) + "\r\n<tr>\r\n<td width=60>" + browserJustified
                + "<span id=c0><span id=a0>ab a</span><span id=a1>b</span></span></p>[px]</td></tr>\r\n<tr>\r\n"
                  "<td width=60><p style=\"text-align:justify;margin:0px;padding:0px;\"><span id=g0>ab<br></span></p>"
                  "[px]</td></tr></table>\r\n" },
        { "a first indent makes the first line manual", 1, false, 4,
            TableOf(60) + "\r\n<tr valign=baseline>\r\n<td width=4>[px]</td>\r\n<td width=35><span id=g0>ab </span>[px]</td>\r\n"
                "<td width=21><span id=g0>ab</span>[px]</td></tr></table>\r\n" + last },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        HostApplication app;
        app.mode = row.mode;
        FormattedText::Absatz format = Aligned(3, 0, row.firstIndent);
        FormattedText t(&app, "ab ab ab", PlainFont(), &format);
        // The range covers just the b of the second word, so the font changes inside a word. The
        // cell that starts at 39 then holds two spans under a common colour, but its width is
        // still 21.
        if (row.mixedFonts)
            Face(t, Range(0, 4, 0, 5), "Other");
        EXPECT_EQ(Html(t, 60), row.html);
    }
}

TEST_F(HTMLExportTest, CellsWidenByTheClearpixelWidth)
{
    // The text cell of a block is widened when the next block starts; the table is as wide as
    // its lines plus the extra; cells ended by a tab and the last one keep their widths.
    HostApplication app;
    // The value differs from zero to make the widening visible: the table and the first text cell
    // grow from 100 to 105.
    app.extra = 5;
    FormattedText t(&app, "ab\nc\td", PlainFont(), nullptr);
    // The different indent puts the second paragraph in a table of its own. Its cells are 10 for
    // the indent, 48 - 10 = 38 up to the tab stop, and 100 - 48 = 52 for the rest. They add up to
    // 100 in a table of 105.
    t.GetPar(1)->leftIndent = 10;
    EXPECT_EQ(Html(t, 100),
        TableOf(105) + "\r\n<tr>\r\n<td width=105>" + kLeft + "<span id=g0>ab<br></span></p>[px]</td></tr></table>\r\n"
            + TableOf(105) + "\r\n<tr valign=baseline>\r\n<td width=10>[px]</td>\r\n<td width=38>" + kLeft
            + "<span id=g0>c</span></p>[px]</td>\r\n<td width=52><span id=g0>d<br></span>[px]</td></tr></table>\r\n");

    // Joined lines inside a link get the host's tag for links.
    FormattedText linked(&app, "ab\ncd", PlainFont(), nullptr);
    // The link runs across the paragraph end, from the start of the first to the end of the
    // second, so the break between them falls inside one anchor.
    LinkTo(linked, Range(0, 0, 1, 2), "x");
    EXPECT_NE(Html(linked, 100).find("<a href=\"x\">ab<br>[px-a]\r\ncd<br></a>"), std::string::npos);
}

TEST_F(HTMLExportTest, FormFeedsAreLeftOutAndNoWidthIsNegative)
{
    FormattedTextApplication app;
    FormattedText fed(&app, "a\fb", PlainFont(), nullptr);
    // Both encodings are tried, since the form feed has to be dropped in each way of writing
    // characters.
    for (bool utf8 : {true, false}) {
        const std::string html = Html(fed, 100, utf8);
        EXPECT_EQ(html.find('\f'), std::string::npos) << "a browser draws it as a box";
        EXPECT_NE(html.find(">ab<br>"), std::string::npos) << html;
    }
    // The link check skips it as the text does: the scheme is the one a browser reads.
    FormattedText linked(&app, "ab", PlainFont(), nullptr);
    // With the form feed skipped the target reads as a javascript address, which gets no anchor.
    // If the check stopped at the form feed it would see no such scheme and write an href.
    LinkTo(linked, Range(0, 0, 0, 2), "java\fscript:alert(1)");
    EXPECT_EQ(Html(linked, 100).find("href"), std::string::npos);

    // Indents wider than the export leave cells of no width, never of a negative one.
    FormattedText narrow(&app, "ab\tc d", PlainFont(), nullptr);
    narrow.GetPar(0)->leftIndent = 30;
    narrow.GetPar(0)->rightIndent = 20;
    // Left and right indent add up to 50, more than each of these widths, and 1, 5 and 25 are even
    // below the left indent of 30. The tab adds a further cell whose width has to be worked out
    // from the room left.
    for (int width : {1, 5, 25}) {
        const std::string html = Html(narrow, width);
        EXPECT_EQ(html.find("width=-"), std::string::npos) << width << ": " << html;
    }
}

TEST_F(HTMLExportTest, ParagraphLimitAndLastEmptyParagraph)
{
    FormattedTextApplication app;
    // The closing line break makes a fourth, empty paragraph. With a limit of 2 the export ends
    // after "cd", and the cell, row and table are still closed properly.
    FormattedText t(&app, "ab\ncd\nef\n", PlainFont(), nullptr);
    const std::string head = TableOf(100) + "\r\n<tr>\r\n<td width=100>" + kLeft + "<span id=g0>";
    const std::string tail = "</span></p></td></tr></table>\r\n";
    EXPECT_EQ(Html(t, 100, true, nullptr, nullptr, 2), head + "ab<br>\r\ncd<br>" + tail);
    EXPECT_EQ(Html(t, 100), head + "ab<br>\r\ncd<br>\r\nef<br>" + tail) << "the empty last paragraph is left out";
    FormattedText open(&app, "ab\ncd", PlainFont(), nullptr);
    EXPECT_EQ(Html(open, 100), head + "ab<br>\r\ncd<br>" + tail) << "a last paragraph with text is written";
    // A text whose sole paragraph is empty gives an empty string, without even the table around
    // it.
    FormattedText empty(&app, "", PlainFont(), nullptr);
    EXPECT_EQ(Html(empty, 100), "");
}

TEST_F(HTMLExportTest, LinksTellWhetherTheTextHasOwnLinks)
{
    FormattedTextApplication app;
    KwLink fallback;
    fallback.SetLink(KwString("default.html"));
    FormattedText plain(&app, "ab", PlainFont(), nullptr);
    // The flag must be set to false by the caller: the export sets it to true when it writes a
    // link of the text's own and otherwise leaves it alone. One flag can thus collect the answer
    // over several exports.
    bool hasLinks = false;
    EXPECT_NE(Html(plain, 100, true, &hasLinks, &fallback).find("<a href=\"default.html\">ab<br></a>"),
        std::string::npos);
    EXPECT_FALSE(hasLinks) << "the default link is not the text's own";

    FormattedText linked(&app, "ab cd", PlainFont(), nullptr);
    LinkTo(linked, Range(0, 3, 0, 5), "own \"1\" & <2>.html");
    // The default link covers only the text that has no link of its own, so its anchor closes
    // before the other opens. Quotes, ampersands and angle brackets are escaped because the target
    // stands inside a quoted attribute.
    EXPECT_NE(Html(linked, 100, true, &hasLinks, &fallback)
                  .find("<a href=\"default.html\">ab </a><a href=\"own &quot;1&quot; &amp; &lt;2&gt;.html\">cd<br></a>"),
        std::string::npos);
    EXPECT_TRUE(hasLinks);
    // The plain text has no link and no default is given, yet the flag stays true from the export
    // before.
    Html(plain, 100, true, &hasLinks, nullptr);
    EXPECT_TRUE(hasLinks) << "never cleared";
}

TEST_F(HTMLExportTest, OnlyWebMailAndRelativeTargetsBecomeAnchors)
{
    // Scheme names are compared without regard to case, and control characters and blanks in front
    // of them are skipped. A colon counts as the end of a scheme only if a scheme can stand before
    // it: "page.html" has none, ":odd" has nothing in front, and in "../a b.html?x=y:z#top" the
    // colon comes after other parts of the address.
    const struct {
        const char* target;
        bool anchor;
    } cases[] = {
        { "http://example.org/", true },
        { "HTTPS://example.org/", true },
        { "MailTo:someone@example.org", true },
        { "page.html", true },
        { "../a b.html?x=y:z#top", true },
        { "/root.html", true },
        { "#top", true },
        { ":odd", true },
        { "java script:alert(1)", true }, // a blank ends the scheme: a relative address
        { "javascript:alert(1)", false },
        { "JavaScript:alert(1)", false },
        { " \x01\x1F javascript:alert(1)", false },
        { "java\tscr\nipt:alert(1)", false },
        { "jav\x01ascr\x81ipt:alert(1)", false },
        { "vbscript:msgbox(1)", false },
        { "data:text/html,<script>alert(1)</script>", false },
        { "file:///etc/passwd", false },
        { "ftp://example.org/", false },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.target);
        FormattedTextApplication app;
        FormattedText t(&app, "ab cd", PlainFont(), nullptr);
        LinkTo(t, Range(0, 3, 0, 5), row.target);
        KwLink fallback;
        fallback.SetLink(KwString("default.html"));
        // Declared inside the loop because the export does not clear it; outside, one accepted
        // target would make the later refused ones appear to have links.
        bool hasLinks = false;
        const std::string html = Html(t, 100, true, &hasLinks, &fallback);
        EXPECT_NE(html.find("<a href=\"default.html\">ab </a>"), std::string::npos);
        // The default anchor around "ab " is there in each row, so a second anchor directly behind
        // its end can come only from the row's own target. A refused target does not fall back to
        // the default link: "cd" is written outside any anchor.
        EXPECT_EQ(html.find("</a><a href=") != std::string::npos, row.anchor) << html;
        EXPECT_EQ(hasLinks, row.anchor);
        EXPECT_EQ(html.find("</a>cd<br>") != std::string::npos, !row.anchor) << "the text alone: " << html;
        // An ASSERT and not an EXPECT, since the next line dereferences the pointer. Refusal
        // concerns the export alone; the text keeps the target unchanged.
        ASSERT_NE(t.GetFont(FormattedText::Position(0, 4)).link, nullptr) << "the link stays in the text";
        EXPECT_EQ(std::string(t.GetFont(FormattedText::Position(0, 4)).link->GetLink()), row.target);
    }
    // The default link passes the same check as links in the text, here also without an
    // application.
    FormattedText plain(nullptr, "ab", PlainFont(), nullptr);
    KwLink script;
    script.SetLink(KwString("javascript:alert(1)"));
    EXPECT_EQ(Html(plain, 100, true, nullptr, &script).find("<a "), std::string::npos) << "nor a default link";
}

TEST_F(HTMLExportTest, WithoutAnApplicationOneTemporaryApplicationServesTheExport)
{
    FormattedText t(nullptr, "Hi there", PlainFont(), nullptr);
    Face(t, Range(0, 3, 0, 8), "Times");
    const std::string html = Html(t, 300);
    // Without an application there is nobody to ask for the rules afterwards, so the export puts
    // them in front of the table in a style element. The line height is 17 because LineHeight is
    // not called here and the fonts keep their own measures.
    const std::string style = "<style type=\"text/css\">\r\n\t#a0 {font-family:\"Arial\";font-size:16px;line-height:17px;}\r\n"
                              "\t#a1 {font-family:\"Times\";font-size:16px;line-height:17px;}\r\n"
                              "\t#c0 {color:rgb(0,0,0);}\r\n</style>\r\n";
    EXPECT_EQ(html.substr(0, style.size()), style);
    EXPECT_NE(html.find("<span id=c0><span id=a0>Hi </span><span id=a1>there<br></span></span>"), std::string::npos);
    // Identical output shows that numbering restarts at 0 and that no rules are carried over from
    // the first export.
    EXPECT_EQ(Html(t, 300), html) << "the next export starts again";
}

TEST_F(HTMLExportTest, CharactersAsUtf8OrEntities)
{
    struct Case {
        unsigned char code;
        // The character set selects the code page for the byte. 0xE8 becomes U+010D under 238,
        // written as the bytes C4 8D or as &#269;, but U+0438 under 204 and U+03B8 under 161.
        int charSet;
        const char* utf8;
        // What is expected when UTF-8 is off: a named entity where there is one, otherwise a
        // number, or for some bytes such as 0xA6 and 0x93 the byte itself. 0xAD becomes a plain
        // hyphen.
        const char* entities;
    } cases[] = {
        { 0xE9, 0, "\xC3\xA9", "&eacute;" },
        { 0x80, 0, "\xE2\x82\xAC", "&euro;" },
        { 0xAD, 0, "\xC2\xAD", "-" },
        { 0xA6, 0, "\xC2\xA6", "\xA6" },
        { 0x93, 0, "\xE2\x80\x9C", "\x93" },
        { 0xE8, 238, "\xC4\x8D", "&#269;" },
        { 0xE8, 204, "\xD0\xB8", "&#1080;" },
        { 0xE8, 161, "\xCE\xB8", "&#952;" },
        { 0xAA, 161, "\xC2\xAA", "&#170;" }, // undefined in its code page: the byte's own value
        // Turkish, Baltic, Hebrew and Arabic in their code pages too ("Pijamal\u0131").
        { 0xFD, 162, "\xC4\xB1", "&#305;" },
        { 0xF0, 162, "\xC4\x9F", "&#287;" },
        { 0xE0, 186, "\xC4\x85", "&#261;" },
        { 0xE0, 177, "\xD7\x90", "&#1488;" },
        { 0xC7, 178, "\xD8\xA7", "&#1575;" },
        { 0xF0, 1, "\xC3\xB0", "&eth;" }, // other character sets are Windows-1252
        { 0xF0, 2, "\xC3\xB0", "&eth;" },
        { '<', 0, "&lt;", "&lt;" },
        { '&', 238, "&amp;", "&amp;" },
        // Controls, and the undefined positions of a code page, which stand for C1 controls, are
        // left out, never written as references.
        { 0x1B, 0, "", "" },
        { 0x01, 204, "", "" },
        { 0x7F, 0, "", "" },
        { 0x81, 0, "", "" },
        { 0x9D, 0, "", "" },
        { 0x98, 204, "", "" },
        { 0x81, 238, "", "" },
        { 0x90, 161, "", "" },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(std::to_string(row.code) + " in " + std::to_string(row.charSet));
        FormattedTextApplication app;
        const char text[] = { static_cast<char>(row.code), 0 };
        FormattedText t(&app, text, PlainFont(), nullptr);
        // The character set is changed in the font of the finished text, before the export, which
        // looks it up there.
        t.GetFont(0)->logFont.lfCharSet = static_cast<BYTE>(row.charSet);
        const std::string cell = "<span id=g0>";
        // The expected text is searched for between the span's start and the break. For characters
        // that are left out the two must therefore touch, which an empty expected string alone
        // would not show.
        EXPECT_NE(Html(t, 100, true).find(cell + row.utf8 + "<br>"), std::string::npos);
        // The second export uses the same application, and the unchanged style finds its old
        // number, so g0 is right for both.
        EXPECT_NE(Html(t, 100, false).find(cell + row.entities + "<br>"), std::string::npos);
    }
    int entities = 0;
    // The counter is an int because an unsigned char never reaches 256 and the loop would not end.
    for (int c = 0; c < 256; ++c)
        entities += FormattedText::HTMLSpecialChar(static_cast<unsigned char>(c)) != nullptr;
    EXPECT_EQ(entities, 96);
    EXPECT_STREQ(FormattedText::HTMLSpecialChar(0xFF), "&yuml;");
    // A null pointer means that the character has no named entity, so callers have to test the
    // result before using it.
    EXPECT_EQ(FormattedText::HTMLSpecialChar(0xD7), nullptr);
    EXPECT_STREQ(static_cast<const char*>(FormattedText::UTF8Char('"', 0)), "&quot;");
    // Called directly, the function converts one byte by its character set and escapes markup
    // characters such as the quote. 0x9F under 0 is U+0178, which is C5 B8 in UTF-8.
    EXPECT_STREQ(static_cast<const char*>(FormattedText::UTF8Char(0x9F, 0)), "\xC5\xB8");
}
