// The page of rtf_dump --html read by an HTML5 parser in strict mode, with hostile link targets,
// window names and face names, and drawn by a headless browser.
#include "CommandOutput.h"
#include "HtmlPage.h"
#include "ImageFiles.h"
#include "RtfJson.h"
#include "TextPictureFixture.h"

#include "text/FormattedTextApplication.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace vivlet::test {

std::string RunRtfDump(const std::string& arguments, int& exitCode, const char* fonts);

namespace {

using TextAttribute = FormattedText::TextAttribute;

std::string Home(const std::string& name)
{
    return std::string(std::getenv("VIVLET_HOME")) + "/" + name;
}

// The elements html_tree.py prints for a page, one a line.
std::vector<std::string> Tree(const std::string& page)
{
    const std::string path = Home("page.html");
    std::ofstream(path, std::ios::binary) << page;
    int code = 0;
    const std::string out = CommandOutput(std::string("/usr/bin/python3 '") + HTML_TREE + "' '" + path + "'", code);
    EXPECT_EQ(code, 0) << out;
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

void Apply(FormattedText& t, FormattedText::Marker m, const std::function<void(TextAttribute&)>& set)
{
    TextAttribute a(false);
    set(a);
    t.SetRangeAttributes(m, a);
}

class HTMLPageTest : public FormattedTextTest { };

} // namespace

TEST_F(HTMLPageTest, RtfDumpPrintsThePageAroundTheFragment)
{
    const std::string path = Home("small.rtf");
    std::ofstream(path, std::ios::binary) << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs22 ab\\par}";
    int code = 0;
    const std::string page = RunRtfDump("--html --width 120 '" + path + "'", code, "fake");
    EXPECT_EQ(code, 0);
    // 11 points: 15 pixels (ascent 12, descent 3), measured and printed as 14.
    EXPECT_EQ(page,
        "<!DOCTYPE html><html><head><meta charset=utf-8><style>"
        "\t#g0 {font-family:\"Arial\";font-size:14px;line-height:15px;color:rgb(0,0,0);}\r\n"
        "</style><script>function fs(i,s){}</script></head><body>"
        "<table border=0 cellpadding=0 cellspacing=0 width=120 style=\"table-layout:fixed;white-space:nowrap;line-height:0\">"
        "\r\n<tr>\r\n<td width=120>"
        "<p style=\"text-align:left;margin:0px;padding:0px;\"><span id=g0>ab<br></span></p></td></tr></table>\r\n"
        "</body></html>");
    for (const char* bad : { "--width 0", "--width x", "--width" }) {
        RunRtfDump(std::string("--html ") + bad + " '" + path + "'", code, "fake");
        EXPECT_EQ(code, 1) << bad;
    }
}

TEST_F(HTMLPageTest, PagesOfTheCorpusParseWithoutErrors)
{
    for (const char* file : { "letter.rtf", "notes.rtf" }) {
        SCOPED_TRACE(file);
        int code = 0;
        const std::string page = RunRtfDump(std::string("--html '") + RTF_CORPUS + "/" + file + "'", code, "freetype");
        EXPECT_EQ(code, 0);
        const std::vector<std::string> tree = Tree(page);
        ASSERT_GT(tree.size(), 20u);
        EXPECT_EQ(tree[0], "html");
        EXPECT_EQ(std::count_if(tree.begin(), tree.end(), [](const std::string& l) { return l.rfind("script", 0) == 0; }), 1);
    }
}

TEST_F(HTMLPageTest, HostileLinksAndFacesStayData)
{
    struct Case {
        const char* name;
        const char* target;
        const char* window;  // a new browser of this name with options, or none
        const char* face;    // the face of the linked word
        const char* onclick; // expected, with a window
    } cases[] = {
        { "quotes and a script in the target", "\"><script>alert(1)</script><a href=\"", nullptr, "Arial", nullptr },
        { "a script address", "javascript:alert('x')", nullptr, "Arial", nullptr }, // no anchor
        { "the end of the style in the target", "</style><b onmouseover=x>'&amp;", nullptr, "Arial", nullptr },
        { "quotes and a script in the window name", "p.html", "w'\");alert(1);//<script>", "Arial",
            "window.open('','w\\x27\\x22);alert(1);//\\x3cscript\\x3e','resizable=no,scrollbars=no,dependent=yes')"
            ".focus()" },
        { "the end of the style in the face", "p.html", nullptr, "</style><script>x</script>", nullptr },
        { "a quote and a backslash in the face", "p.html", nullptr, "a\"}body{color:red}\\", nullptr },
    };
    const std::regex span("span id=\"[abcefgs][0-9]+\"");
    const std::regex structure("html|head|meta charset=\"utf-8\"|body|tbody|br|"
                               "table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" "
                               "style=\"table-layout:fixed;white-space:nowrap;line-height:0\" width=\"[0-9]+\"|"
                               "tr|td width=\"[0-9]+\"|p style=\"text-align:left;margin:0px;padding:0px;\"");
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        FormattedTextApplication app;
        FormattedText t(&app, "<b>x</b> linked", PlainFont(), nullptr);
        KwLink link;
        link.SetLink(KwString(row.target));
        if (row.window) {
            link.GetBrowser()->SetBrowserName(row.window);
            link.GetBrowser()->SetDependent(true);
        }
        Apply(t, Range(0, 9, 0, 15), [&](TextAttribute& a) {
            a.link = link.Copy(), a.hasLink = true;
            a.fontName = row.face, a.hasFontName = true;
        });
        const std::vector<std::string> tree = Tree(HtmlPage(t, app, 600));

        std::string anchor = "a href=" + JsonString(row.target);
        if (row.window)
            anchor += " onclick=" + JsonString(row.onclick) + " target=" + JsonString(row.window);
        int anchors = 0, spans = 0, styles = 0, scripts = 0;
        for (const std::string& line : tree) {
            if (line == anchor)
                ++anchors;
            else if (std::regex_match(line, span))
                ++spans;
            else if (line.rfind("style #text=", 0) == 0)
                ++styles;
            else if (line == "script #text=\"function fs(i,s){}\"")
                ++scripts;
            else
                EXPECT_TRUE(std::regex_match(line, structure)) << "unexpected: " << line;
        }
        EXPECT_EQ(anchors, std::strncmp(row.target, "javascript:", 11) == 0 ? 0 : 1);
        EXPECT_EQ(spans, std::strcmp(row.face, "Arial") == 0 ? 1 : 3) << "g0 for one face, else c0 around a0 and a1";
        EXPECT_EQ(styles, 1);
        EXPECT_EQ(scripts, 1);
        // The face reaches the style sheet whole, as the quoted CSS string it was escaped into.
        std::string quoted;
        for (const char* c = row.face; *c; ++c) {
            if (std::strchr("\\\"<>", *c)) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\%02x ", static_cast<unsigned char>(*c));
                quoted += hex;
            } else {
                quoted += *c;
            }
        }
        const std::string css = "font-family:\"" + quoted + "\";";
        const auto style = std::find_if(tree.begin(), tree.end(), [](const std::string& l) { return l.rfind("style", 0) == 0; });
        ASSERT_NE(style, tree.end());
        EXPECT_NE(style->find(JsonString(css).substr(1, JsonString(css).size() - 2)), std::string::npos) << *style;
    }
}

TEST_F(HTMLPageTest, EveryByteValueParsesInBothForms)
{
    // Every byte in the text, in the link target, in the window name and in the face names; the
    // text in each character set the export writes in a code page of its own.
    std::string bytes;
    for (int c = 1; c < 256; ++c)
        bytes += static_cast<char>(c);
    for (int charSet : { 0, 238, 204, 161 })
        for (bool utf8 : { true, false }) {
            SCOPED_TRACE(std::to_string(charSet) + (utf8 ? " as UTF-8" : " as Windows-1252"));
            FormattedTextApplication app;
            FormattedText t(&app, (bytes + " linked").c_str(), PlainFont(), nullptr);
            ASSERT_EQ(t.GetNumOfPars(), 2); // the line feed ends the first paragraph
            const int end = t.GetPar(1)->GetNumOfChars();
            KwLink link;
            link.SetLink(KwString(("p.html?" + bytes).c_str()));
            link.GetBrowser()->SetBrowserName(bytes.c_str());
            link.GetBrowser()->SetDependent(true);
            Apply(t, Range(1, end - 6, 1, end), [&](TextAttribute& a) { a.link = link.Copy(), a.hasLink = true; });
            for (int k = 0; k * 31 < 255; ++k) {
                const std::string face = bytes.substr(static_cast<size_t>(k) * 31, 31);
                Apply(t, Range(1, k, 1, k + 1), [&](TextAttribute& a) { a.fontName = face.c_str(), a.hasFontName = true; });
            }
            for (int i = 0; i < t.GetNumOfFonts(); ++i)
                if (FormattedText::Font* f = t.GetFont(i))
                    f->logFont.lfCharSet = static_cast<BYTE>(charSet);
            const std::string page = HtmlPage(t, app, 600, utf8);
            const std::vector<std::string> tree = Tree(page);
            ASSERT_FALSE(tree.empty());
            EXPECT_EQ(tree[0], "html");
            EXPECT_EQ(std::count_if(tree.begin(), tree.end(), [](const std::string& l) { return l.rfind("a href=", 0) == 0; }), 1);
            // Letters stay: an e acute in Windows-1252, a Cyrillic YA, a Central European c caron.
            const char* letter = charSet == 204 ? (utf8 ? "\xD0\xAF" : "&#1071;")
                : charSet == 238                ? (utf8 ? "\xC4\x8D" : "&#269;")
                : charSet == 161                ? (utf8 ? "\xCE\xB8" : "&#952;")
                                                : (utf8 ? "\xC3\xA9" : "&eacute;");
            EXPECT_NE(page.find(letter), std::string::npos) << letter;
        }
}

} // namespace vivlet::test

namespace vivlet::test {

namespace {

// The cases of this suite draw pages in a headless browser (tools/setup installs it). Where it is
// missing they are skipped, except under CI, which must run them.
class HTMLPageRealFontsTest : public testing::Test {
protected:
    void SetUp() override
    {
        int code = 0;
        CommandOutput("command -v chromium-headless-shell >/dev/null 2>&1", code);
        if (code != 0) {
            const char* ci = std::getenv("CI");
            ASSERT_FALSE(ci && std::strcmp(ci, "true") == 0) << "chromium-headless-shell is missing";
            GTEST_SKIP() << "chromium-headless-shell is missing: tools/setup installs it";
        }
        ASSERT_TRUE(UseFontBackend("freetype"));
    }
    void TearDown() override { LiveFont::FlushCache(); }

    // The page as a headless browser draws it in a window of 600 by 400 pixels.
    static ImageFiles::Pixels Screenshot(const std::string& page)
    {
        const std::string html = Home("page.html"), shot = Home("page.png");
        std::ofstream(html, std::ios::binary) << page;
        int code = 0;
        const std::string out = CommandOutput("chromium-headless-shell --no-sandbox --disable-gpu --hide-scrollbars "
                                    "--user-data-dir='" + Home("browser") + "' --window-size=600,400 --screenshot='"
                + shot + "' 'file://" + html + "' 2>&1",
            code);
        EXPECT_EQ(code, 0) << out;
        return code == 0 ? ImageFiles::ReadPng(shot) : ImageFiles::Pixels {};
    }

    // Whether a dark pixel lies in the rectangle.
    static bool Ink(ImageFiles::Pixels& pixels, int left, int top, int right, int bottom)
    {
        for (int y = std::max(top, 0); y < std::min(bottom, pixels.height); ++y)
            for (int x = std::max(left, 0); x < std::min(right, pixels.width); ++x) {
                const uint8_t* p = pixels.At(x, y);
                if (p[0] + p[1] + p[2] < 3 * 128)
                    return true;
            }
        return false;
    }
};

// The page's body has a margin of 8 pixels; the table starts there.
constexpr int kBodyMargin = 8;

} // namespace

TEST_F(HTMLPageRealFontsTest, TheBrowserDrawsEveryLineWhereTheLayoutPutsIt)
{
    const char* rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 First paragraph with some words.\\par"
                      "\\qc Centred line\\par\\ql {\\b Bold} and\\tab tabbed\\par\\par "
                      "Last paragraph of the text, which goes on long enough that it has to wrap around once.\\par}";
    FormattedTextApplication app;
    FormattedText text(&app, rtf, true, nullptr, false, nullptr, -1, 1.0);
    const int width = 400;
    ImageFiles::Pixels pixels = Screenshot(HtmlPage(text, app, width));
    ASSERT_EQ(pixels.width, 600);
    auto ink = [&](int left, int top, int right, int bottom) { return Ink(pixels, left, top, right, bottom); };

    const int margin = kBodyMargin, slack = 3;
    auto picture = PictureOf(text, width);
    int lines = 0, lastBottom = 0;
    for (int p = 0; p < picture->GetNumOfParagraphLayouts(); ++p) {
        const FormattedTextPicture::ParagraphLayout* layout = picture->GetParagraphLayout(p);
        for (const FormattedTextPicture::LineLayout& line : layout->lines) {
            const int top = margin + layout->top + line.top, bottom = top + line.ascent + line.descent;
            lastBottom = std::max(lastBottom, bottom);
            if (line.width == 0)
                continue; // an empty line has nothing to draw
            ++lines;
            const int left = margin + line.positions.front() / 4, right = margin + line.positions.back() / 4;
            EXPECT_TRUE(ink(left - slack, top - slack, right + slack, bottom + slack))
                << "paragraph " << p << " line at " << top << ".." << bottom << ", " << left << ".." << right;
            // Beside the line, within its rows, the page stays blank; the browser's advances are
            // unhinted, so a long line may end a few pixels away.
            const int beside = slack + (right - left) / 50;
            EXPECT_FALSE(ink(0, top + slack, left - beside, bottom - slack)) << "left of paragraph " << p;
            EXPECT_FALSE(ink(right + beside, top + slack, pixels.width, bottom - slack)) << "right of paragraph " << p;
        }
    }
    EXPECT_EQ(lines, 5);
    EXPECT_FALSE(ink(0, lastBottom + slack, pixels.width, pixels.height)) << "ink below the last line at " << lastBottom;
}

} // namespace vivlet::test

namespace vivlet::test {

// A line the layout fills to within a few hundredths of a pixel, which a browser measures a little
// wider than the layout: the table does not wrap, so the browser keeps the line whole.
TEST_F(HTMLPageRealFontsTest, TheBrowserKeepsALineTheLayoutFilledWhole)
{
    const char* rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs30 jumps minimum brown\\par}";
    FormattedTextApplication app;
    FormattedText text(&app, rtf, true, nullptr, false, nullptr, -1, 1.0);
    const int width = 200;
    auto picture = PictureOf(text, width);
    const FormattedTextPicture::ParagraphLayout* layout = picture->GetParagraphLayout(0);
    ASSERT_EQ(layout->lines.size(), 1u) << "the layout holds the words in one line";
    const FormattedTextPicture::LineLayout& line = layout->lines.front();
    EXPECT_GT(line.width, (width - 2) * 4) << "the line fills its room";
    ImageFiles::Pixels pixels = Screenshot(HtmlPage(text, app, width));
    ASSERT_EQ(pixels.width, 600);
    const int top = kBodyMargin, bottom = top + line.ascent + line.descent;
    EXPECT_TRUE(Ink(pixels, kBodyMargin, top, kBodyMargin + width + 10, bottom));
    EXPECT_FALSE(Ink(pixels, 0, bottom + 2, pixels.width, pixels.height)) << "a second line below " << bottom;
}

} // namespace vivlet::test

namespace vivlet::test {

namespace {

// A line of text as its letters (blanks, tabs and line feeds left out), the left edge of each
// letter in pixels from the left of the page's first table, the right edge of its last letter,
// and its bottom (the lowest of its letters' boxes) in pixels from the table's top.
struct DrawnLine {
    std::string letters;
    std::vector<double> lefts;
    double right = 0;
    double bottom = 0;
    // Of each letter, whether a tab stands right before it, and the paragraph's alignment (the
    // layout's lines only).
    std::vector<bool> afterTab;
    int alignment = 0;
    int room = 0; // the width less the right indent, where the export ends a tab's cells
    bool last = false; // the paragraph's last line
    bool blanks = false; // blanks between its letters
    bool tabs = false;
    // All in one font, and not a first line moved by its paragraph's first indent: a justified line
    // the export leaves to the browser (the others it writes in cells, word by word).
    bool browserJustifies = true;
    std::string face; // of its first letter
};

// The lines a browser draws the page's text in, read by a script from the boxes of the
// characters: a character whose middle lies below the line so far starts a new line.
std::vector<DrawnLine> BrowserLines(const std::string& page)
{
    static const char* const script = "<script>(function(){"
        "var lines=[],bottom=0,range=document.createRange();"
        "var t0=document.querySelector('table').getBoundingClientRect(),x0=t0.left,y0=t0.top;"
        "var walk=document.createTreeWalker(document.body,NodeFilter.SHOW_TEXT);"
        "for(var n;(n=walk.nextNode());){"
        "if(n.parentNode.nodeName=='SCRIPT')continue;"
        "for(var i=0;i<n.data.length;i++){"
        "if(/\\s/.test(n.data[i]))continue;"
        "range.setStart(n,i);range.setEnd(n,i+1);var b=range.getBoundingClientRect();"
        "if(!lines.length||(b.top+b.bottom)/2>bottom){lines.push({t:'',x:[],r:0,b:0});bottom=b.bottom;}"
        "else bottom=Math.max(bottom,b.bottom);"
        "var l=lines[lines.length-1];l.t+=n.data[i];l.x.push((b.left-x0).toFixed(2));"
        "l.r=(b.right-x0).toFixed(2);l.b=Math.max(l.b,b.bottom-y0);}}"
        "var out=document.createElement('pre');out.id='lines';"
        "out.textContent=lines.map(function(l){return l.t+' '+l.x.join(',')+' '+l.r+' '+l.b.toFixed(2);})"
        ".join('|');"
        "document.body.appendChild(out);})();</script>";
    std::string measured = page;
    measured.insert(measured.rfind("</body>"), script);
    const std::string html = std::string(std::getenv("VIVLET_HOME")) + "/lines.html";
    std::ofstream(html, std::ios::binary) << measured;
    int code = 0;
    const std::string out = CommandOutput("chromium-headless-shell --no-sandbox --disable-gpu --user-data-dir='"
            + std::string(std::getenv("VIVLET_HOME")) + "/browser' --window-size=1200,800 --dump-dom 'file://" + html
            + "' 2>/dev/null",
        code);
    EXPECT_EQ(code, 0) << out;
    const size_t from = out.find("<pre id=\"lines\">"), to = out.find("</pre>", from);
    if (from == std::string::npos || to == std::string::npos) {
        ADD_FAILURE() << "no lines in: " << out.substr(0, 2000);
        return {};
    }
    std::vector<DrawnLine> lines;
    std::istringstream in(out.substr(from + 16, to - from - 16));
    for (std::string text; std::getline(in, text, '|');) {
        DrawnLine line;
        std::istringstream fields(text);
        std::string lefts;
        fields >> line.letters >> lefts >> line.right >> line.bottom;
        std::istringstream numbers(lefts);
        for (std::string x; std::getline(numbers, x, ',');)
            line.lefts.push_back(std::atof(x.c_str()));
        lines.push_back(line);
    }
    return lines;
}

// The layout's lines of a text, as BrowserLines gives them, the text's first table `top` pixels
// below the page's first; lines without letters are left out, as the browser shows nothing of
// them. `top` moves below the text.
std::vector<DrawnLine> LayoutLines(FormattedText& text, int width, int& top)
{
    auto picture = PictureOf(text, width);
    std::vector<DrawnLine> lines;
    int height = 0;
    for (int p = 0; p < picture->GetNumOfParagraphLayouts(); ++p) {
        const FormattedTextPicture::ParagraphLayout* paragraph = picture->GetParagraphLayout(p);
        height = std::max(height, paragraph->top + paragraph->height);
        const size_t paragraphStart = lines.size();
        for (const FormattedTextPicture::LineLayout& layout : paragraph->lines) {
            DrawnLine line;
            bool blank = false;
            line.alignment = text.GetPar(p)->GetAlignment();
            line.room = width - text.GetPar(p)->GetRightIndent();
            line.last = &layout == &paragraph->lines.back();
            line.browserJustifies = &layout != &paragraph->lines.front() || text.GetPar(p)->GetFirstIndent() == 0;
            line.bottom = top + paragraph->top + layout.top + layout.ascent + layout.descent;
            const auto& chars = text.GetPar(p)->GetChars();
            for (int i = layout.first; i <= layout.last && i < text.GetPar(p)->GetNumOfChars(); ++i) {
                const auto c = chars[static_cast<size_t>(i)].code;
                line.tabs = line.tabs || c == 9;
                line.browserJustifies = line.browserJustifies
                    && chars[static_cast<size_t>(i)].font == chars[static_cast<size_t>(layout.first)].font;
                if (!std::isalnum(c)) {
                    blank = blank || (c == ' ' && !line.letters.empty());
                    continue;
                }
                line.blanks = line.blanks || blank;
                if (line.letters.empty())
                    line.face = text.GetFont(FormattedText::Position(p, i)).logFont.lfFaceName;
                line.letters += static_cast<char>(c);
                line.lefts.push_back(layout.positions[static_cast<size_t>(i - layout.first)] / 4.0);
                line.right = layout.positions[static_cast<size_t>(i + 1 - layout.first)] / 4.0;
                line.afterTab.push_back(i > layout.first && chars[static_cast<size_t>(i - 1)].code == 9);
            }
            // A tab makes its line and the lines before it in cells.
            if (line.tabs)
                for (size_t k = paragraphStart; k < lines.size(); ++k)
                    lines[k].browserJustifies = false;
            if (!line.letters.empty())
                lines.push_back(line);
        }
    }
    top += height;
    return lines;
}

// The layout's lines of an RTF text at a width, and the lines the browser draws of its export.
std::pair<std::vector<DrawnLine>, std::vector<DrawnLine>> LayoutAndBrowserLines(const char* rtf, int width)
{
    FormattedTextApplication app;
    FormattedText text(&app, rtf, true, nullptr, false, nullptr, -1, 1.0);
    int top = 0;
    std::vector<DrawnLine> expected = LayoutLines(text, width, top);
    return {std::move(expected), BrowserLines(HtmlPage(text, app, width))};
}

// Random paragraphs in RTF: words of letters of varied widths, single and double blanks, now and
// then a tab, bold words, in the three faces at several sizes, each paragraph with its own
// alignment and indents.
std::string RandomParagraphs(std::mt19937& random, int paragraphs)
{
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    static const char* const alignments[] = { "\\ql", "\\qc", "\\qr", "\\qj" };
    static const int sizes[] = { 16, 18, 20, 22, 24, 28, 32, 40 };
    static const char letters[] = "aaeeiilmnoorsttuwyMWIJfjQ";
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}{\\f2 Courier New;}}";
    for (int p = 0; p < paragraphs; ++p) {
        rtf += std::string("\\pard") + alignments[pick(4)] + "\\li" + std::to_string(pick(3) * 300) + "\\ri"
            + std::to_string(pick(3) * 300) + "\\fi" + std::to_string(pick(3) * 150) + "\\f" + std::to_string(pick(3))
            + "\\fs" + std::to_string(sizes[pick(8)]) + " ";
        const int words = 1 + pick(40);
        for (int w = 0; w < words; ++w) {
            std::string word;
            for (int n = 1 + pick(10); n > 0; --n)
                word += letters[pick(sizeof letters - 1)];
            rtf += pick(8) == 0 ? "{\\b " + word + "}" : word;
            if (w + 1 < words)
                rtf += pick(12) == 0 ? "\\tab " : pick(10) == 0 ? "  " : " ";
        }
        rtf += "\\par ";
    }
    return rtf + "}";
}

} // namespace

// Random pages (VIVLET_BROWSER_PAGES of them, 1 by default; VIVLET_BROWSER_SEED picks the first),
// each of texts at several widths: each line of the layout stays one line in the browser, with the
// same letters, never wrapped further nor joined with the next, at the height where the layout puts
// it, ending where the layout ends it, a line with tabs starting where the layout starts it, and a
// word after a tab starts at the tab's stop however wide the browser makes the words before it (a
// stop the layout puts past the line's room, the export puts at its end).
TEST_F(HTMLPageRealFontsTest, EveryLayoutLineStaysOneLineInTheBrowser)
{
    const char* pages = std::getenv("VIVLET_BROWSER_PAGES");
    const char* firstSeed = std::getenv("VIVLET_BROWSER_SEED");
    const int count = pages ? std::max(1, std::atoi(pages)) : 1;
    const unsigned first = firstSeed ? static_cast<unsigned>(std::strtoul(firstSeed, nullptr, 10)) : 1;
    for (unsigned seed = first; seed < first + static_cast<unsigned>(count); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        FormattedTextApplication app;
        std::vector<std::unique_ptr<FormattedText>> texts;
        std::vector<HtmlPart> parts;
        std::vector<DrawnLine> expected;
        int top = 0;
        for (int k = 0; k < 4; ++k) {
            const int width = 120 + static_cast<int>(random() % 480);
            texts.push_back(std::make_unique<FormattedText>(&app, RandomParagraphs(random, 8).c_str(), true, nullptr,
                false, nullptr, -1, 1.0));
            parts.push_back({ texts.back().get(), width });
            for (DrawnLine& line : LayoutLines(*texts.back(), width, top))
                expected.push_back(std::move(line));
        }
        const std::vector<DrawnLine> drawn = BrowserLines(HtmlPage(parts, app));
        auto letters = [](const std::vector<DrawnLine>& lines) {
            std::vector<std::string> all;
            for (const DrawnLine& line : lines)
                all.push_back(line.letters);
            return all;
        };
        ASSERT_EQ(letters(drawn), letters(expected));
        // Left-aligned lines and lines with tabs start where the layout starts them, and words after
        // tabs at their stops.
        for (size_t l = 0; l < drawn.size(); ++l) {
            const DrawnLine &is = drawn[l], &was = expected[l];
            ASSERT_EQ(is.lefts.size(), was.lefts.size());
            // Every line sits where the layout puts it, the last as the first: the page's own
            // text does not make small lines higher.
            EXPECT_NEAR(is.bottom, was.bottom, 1.5) << "bottom of " << was.letters;
            // A right-aligned line ends at its room's end, however wide the browser makes it or
            // the layout moved it left; a justified one before its paragraph's last near it (the
            // browser may find it wider than its room); a centred one keeps its middle, so that it
            // ends within half of what the browser makes it wider or narrower. A browser's
            // unrounded advances make a line up to 5 % wider or narrower than the layout's whole
            // pixels (small sizes, and fixed-pitch faces, whose advances all round one way).
            const double width = was.right - was.lefts.front();
            const double rounding = width * 0.05;
            if (!was.tabs && was.alignment == 2) {
                EXPECT_NEAR(is.right, was.right, 1.0) << "right end of " << was.letters << " in " << was.face;
            } else if (!was.tabs && was.alignment == 3 && !was.last && was.blanks && was.browserJustifies) {
                EXPECT_NEAR(is.right, was.right, 1.5 + rounding) << "right end of " << was.letters << " in " << was.face;
            } else if (!was.tabs && was.alignment == 1) {
                EXPECT_NEAR(is.right, was.right, 1.5 + rounding / 2) << "right end of " << was.letters << " in " << was.face;
            }
            // A line with tabs stands in cells at the layout's places, whatever its alignment.
            if (was.alignment == 3 || (was.alignment != 0 && !was.tabs))
                continue;
            EXPECT_NEAR(is.lefts.front(), was.lefts.front(), 1.0) << "start of " << was.letters;
            for (size_t i = 0; i < was.lefts.size(); ++i) {
                if (was.afterTab[i] && was.lefts[i] < was.room) {
                    EXPECT_NEAR(is.lefts[i], was.lefts[i], 1.0) << "letter " << i << " of " << was.letters;
                }
            }
        }
    }
}

} // namespace vivlet::test

namespace vivlet::test {

// A word wider than its line's room: the layout moves a right-aligned or centred line left of its
// indent, and the browser draws it there, not overflowing to the right; the lines below stay at
// the layout's heights, however small their text.
TEST_F(HTMLPageRealFontsTest, ALineWiderThanItsRoomEndsWhereTheLayoutEndsIt)
{
    const char* rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}"
                      "\\pard\\qr\\li600\\f0\\fs28 Unbreakablewordsofwidth\\par"
                      "\\pard\\qc\\li300\\ri300\\f1\\fs22 Anotherlongwordhere and more\\par"
                      "\\pard\\ql\\f0\\fs12 small small small small small small small small small small small\\par}";
    const int width = 140;
    const auto [expected, drawn] = LayoutAndBrowserLines(rtf, width);
    ASSERT_EQ(drawn.size(), expected.size());
    ASSERT_GE(drawn.size(), 5u);
    EXPECT_LT(expected[0].lefts.front(), 40) << "the layout moved the word left of its indent";
    EXPECT_NEAR(drawn[0].right, expected[0].right, 1.0);
    EXPECT_NEAR(drawn[0].right, width, 1.0);
    const double middle = (expected[1].lefts.front() + expected[1].right) / 2;
    EXPECT_NEAR((drawn[1].lefts.front() + drawn[1].right) / 2, middle, 1.5);
    for (size_t l = 0; l < drawn.size(); ++l)
        EXPECT_NEAR(drawn[l].bottom, expected[l].bottom, 1.5) << "line " << l;
}

} // namespace vivlet::test

namespace vivlet::test {

// Right-aligned and centred paragraphs with tabs: the text before the first tab starts where the
// layout puts it, and the words after each tab at their stops.
TEST_F(HTMLPageRealFontsTest, ALineWithTabsStartsWhereTheLayoutPutsItWhateverItsAlignment)
{
    const char* rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}"
                      "\\pard\\qr\\f0\\fs24 Name\\tab Value\\par"
                      "\\pard\\qc\\li300\\f1\\fs28 Centred\\tab tabbed\\tab twice\\par"
                      "\\pard\\qr\\ri300\\f1\\fs20 Small\\tab right\\par"
                      "\\pard\\qc\\f0\\fs24 Ends with a tab\\tab\\par}";
    const auto [expected, drawn] = LayoutAndBrowserLines(rtf, 400);
    ASSERT_EQ(drawn.size(), expected.size());
    ASSERT_EQ(drawn.size(), 4u);
    for (size_t l = 0; l < drawn.size(); ++l) {
        const DrawnLine &is = drawn[l], &was = expected[l];
        ASSERT_TRUE(was.tabs);
        ASSERT_EQ(is.lefts.size(), was.lefts.size()) << was.letters;
        EXPECT_NEAR(is.lefts.front(), was.lefts.front(), 1.0) << "start of " << was.letters;
        for (size_t i = 0; i < was.lefts.size(); ++i) {
            // A stop the layout puts past the line's room, the export puts at its end.
            if (was.afterTab[i] && was.lefts[i] < was.room) {
                EXPECT_NEAR(is.lefts[i], was.lefts[i], 1.0) << "letter " << i << " of " << was.letters;
            }
        }
    }
}

} // namespace vivlet::test
