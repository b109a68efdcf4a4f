// RTF written by real word processors and converters, each file generated from the source
// document beside it in rtf_corpus/ (see rtf_corpus/generate). The expected documents follow from the sources and the
// import's rules: words the reader does not know are dropped, "\uN" gives its letter (in a font of
// the same face with a character set that holds it, when the font's own set does not), items of
// a bullet level are bulleted and their list text dropped, and paragraph properties are the
// indents and tab stops the RTF states.
#include "FormattedTextFixture.h"
#include "RtfJson.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace vivlet::test {

std::string RunRtfDump(const std::string& arguments, int& exitCode, const char* fonts);

namespace {

struct Run {
    const char* text;
    const char* style = ""; // "b", "i", "u" in any order
    const char* font = "Arial";
    int size = 12;
    const char* color = "#000000";
    const char* link = nullptr;
};

struct Paragraph {
    std::vector<Run> runs;
    int leftIndent = 0;
    int firstIndent = 0;
    std::vector<FormattedText::Absatz::Tab> tabs = {};
    int numbering = 0;
};

std::string Load(const std::string& name)
{
    std::ifstream in(std::string(RTF_CORPUS) + "/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

JsonRun Expected(const Run& r)
{
    JsonRun j;
    j.text = r.text;
    const std::string style = r.style;
    j.bold = style.find('b') != std::string::npos;
    j.italic = style.find('i') != std::string::npos;
    j.underline = style.find('u') != std::string::npos;
    j.font = r.font;
    j.sizePt = r.size;
    j.color = r.color;
    j.hasLink = r.link != nullptr;
    j.link = r.link ? r.link : "";
    return j;
}

std::string Describe(const JsonRun& r)
{
    return "\"" + r.text + "\" " + (r.bold ? "b" : "") + (r.italic ? "i" : "") + (r.underline ? "u" : "") + " " + r.font
        + " " + std::to_string(r.sizePt) + " " + r.color + " " + (r.hasLink ? r.link : "-");
}

// The document against the expected paragraphs (and the empty last one), and rtf_dump's JSON
// against the JSON of that document.
// The character set of each paragraph's characters: Western but where a paragraph's letters
// need another set.
void Check(const char* file, const std::vector<Paragraph>& expected, const std::vector<int>& charSets)
{
    ASSERT_TRUE(UseFontBackend("freetype"));
    const std::string rtf = Load(file);
    ASSERT_FALSE(rtf.empty()) << file;
    FormattedText t(nullptr, rtf.c_str(), true, nullptr, false, nullptr, -1, 1.0);
    ASSERT_EQ(t.GetNumOfPars(), static_cast<int>(expected.size()) + 1) << file;
    for (size_t p = 0; p < expected.size(); ++p) {
        const Paragraph& e = expected[p];
        FormattedText::Absatz* par = t.GetPar(static_cast<int>(p));
        const std::string where = std::string(file) + " paragraph " + std::to_string(p);
        EXPECT_EQ(par->numbering, e.numbering) << where;
        EXPECT_EQ(par->leftIndent, e.leftIndent) << where;
        EXPECT_EQ(par->firstIndent, e.firstIndent) << where;
        ASSERT_EQ(par->tabs.size(), e.tabs.size()) << where;
        for (size_t i = 0; i < e.tabs.size(); ++i) {
            EXPECT_EQ(par->tabs[i].type, e.tabs[i].type) << where;
            EXPECT_EQ(par->tabs[i].pos, e.tabs[i].pos) << where;
        }
        std::vector<std::string> got, want;
        for (const JsonRun& r : RunsOf(t, static_cast<int>(p)))
            got.push_back(Describe(r));
        for (const Run& r : e.runs)
            want.push_back(Describe(Expected(r)));
        EXPECT_EQ(got, want) << where;
        // Letters of another set are in fonts of that set; everything else stays Western.
        const int set = p < charSets.size() ? charSets[p] : 0;
        bool setUsed = set == 0;
        for (const auto& z : par->chars) {
            const int own = t.GetFont(z.font)->logFont.lfCharSet;
            setUsed = setUsed || own == set;
            if (own != 0) {
                EXPECT_EQ(own, set) << where << " code " << int(z.code);
            }
        }
        EXPECT_TRUE(setUsed) << where;
    }
    EXPECT_EQ(t.GetPar(t.GetNumOfPars() - 1)->GetNumOfChars(), 0) << file;

    int code = 0;
    const std::string json = RunRtfDump("'" + std::string(RTF_CORPUS) + "/" + file + "'", code, "freetype");
    EXPECT_EQ(code, 0) << file;
    EXPECT_EQ(json, DocumentJson(t)) << file;
}

class RTFCorpusTest : public FormattedTextTest { };

const char* const kPolish = "Za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87 g\xc4\x99\xc5\x9bl\xc4\x85 ja\xc5\xba\xc5\x84.";
const char* const kRussian = "\xd0\xa1\xd1\x8a\xd0\xb5\xd1\x88\xd1\x8c \xd0\xb6\xd0\xb5 \xd0\xb5\xd1\x89\xd1\x91 "
                             "\xd1\x8d\xd1\x82\xd0\xb8\xd1\x85 \xd0\xbc\xd1\x8f\xd0\xb3\xd0\xba\xd0\xb8\xd1\x85 "
                             "\xd1\x84\xd1\x80\xd0\xb0\xd0\xbd\xd1\x86\xd1\x83\xd0\xb7\xd1\x81\xd0\xba\xd0\xb8\xd1\x85 "
                             "\xd0\xb1\xd1\x83\xd0\xbb\xd0\xbe\xd0\xba.";

TEST_F(RTFCorpusTest, WordProcessorLetter)
{
    const char* serif = "Times New Roman";
    const char* mono = "Courier New";
    Check("letter.rtf",
        {
            { { { "Plain, " }, { "bold", "b" }, { ", " }, { "italic", "i" }, { " and " }, { "underlined", "u" },
                { " words." } } },
            { { { "Faces: " }, { "serif", "", serif }, { " and " }, { "mono", "", mono }, { "; " },
                { "large", "", "Arial", 16 }, { " and " }, { "red", "", "Arial", 12, "#ff0000" }, { "." } } },
            { { { "See " }, { "the site", "u", "Arial", 12, "#000080", "http://example.org/" }, { " for more." } } },
            // Items of a bullet level are bulleted paragraphs; their list text is dropped.
            { { { "First item" } }, 48, -24, {}, 1 },
            { { { "Second item" } }, 48, -24, {}, 1 },
            { { { "Name\tValue" } }, 0, 0, { { 0, 192 } } },
            { { { kPolish } } },
            { { { kRussian, "", serif } } },
        },
        { 0, 0, 0, 0, 0, 0, 238, 204 });
}

TEST_F(RTFCorpusTest, MarkdownConverterNotes)
{
    const char* face = "Helvetica";
    Check("notes.rtf",
        {
            { { { "Plain, ", "", face }, { "bold", "b", face }, { " and ", "", face }, { "italic", "i", face },
                { " words.", "", face } } },
            { { { "See ", "", face }, { "the site", "u", face, 12, "#000000", "http://example.org/" },
                { " for more.", "", face } } },
            { { { "\xe2\x80\xa2\tFirst item", "", face } }, 24, -24, { { 0, 24 } } },
            { { { "\xe2\x80\xa2\tSecond item", "", face } }, 24, -24, { { 0, 24 } } },
            { { { kPolish, "", face } } },
            { { { kRussian, "", face } } },
        },
        { 0, 0, 0, 0, 238, 204 });
}

// writers.html as LibreOffice, AbiWord (from the HTML and from a DOCX of it) and pandoc write it.
// Each paragraph's text is what the source says, with each list item's one bullet (a bulleted
// paragraph) or number (leading text, from the writer's list text or made from its list level),
// and in a table cell the item's marker at the cell's start; bold and sizes stay on their words,
// and the link keeps its target, the letters its byte set lacks as percent-encoded UTF-8.
struct WriterParagraph {
    const char* text; // UTF-8, without a bullet prefix
    int numbering = 0;
};

struct WriterFile {
    const char* file;
    std::vector<WriterParagraph> paragraphs;
    bool sizes = true; // the writer keeps the sizes of "Large" and "small"
};

const char* const kTarget = "http://example.org/caf\u00e9/%D0%B6%D1%83%D0%BA?q=\u00fc";

std::string TextOf(const std::vector<JsonRun>& runs)
{
    std::string text;
    for (const JsonRun& r : runs)
        text += r.text;
    return text;
}

// The run holding a word, or null.
const JsonRun* RunWith(const std::vector<JsonRun>& runs, const std::string& word)
{
    for (const JsonRun& r : runs)
        if (r.text.find(word) != std::string::npos)
            return &r;
    return nullptr;
}

void CheckWriter(const WriterFile& w, FormattedText& t, const std::string& where)
{
    ASSERT_EQ(t.GetNumOfPars(), static_cast<int>(w.paragraphs.size()) + 1) << where;
    for (size_t p = 0; p < w.paragraphs.size(); ++p) {
        const int i = static_cast<int>(p);
        EXPECT_EQ(TextOf(RunsOf(t, i)), w.paragraphs[p].text) << where << " paragraph " << p;
        EXPECT_EQ(t.GetPar(i)->numbering, w.paragraphs[p].numbering) << where << " paragraph " << p;
    }
    for (size_t p = 0; p < w.paragraphs.size(); ++p) {
        const std::vector<JsonRun> runs = RunsOf(t, static_cast<int>(p));
        const std::string text = TextOf(runs);
        const std::string at = where + " paragraph " + std::to_string(p);
        if (text.rfind("\u0436\u0443\u043a caf", 0) == 0) {
            // Bold on its words only, whatever set their letters are in.
            ASSERT_TRUE(RunWith(runs, "\u0436\u0443\u043a") && RunWith(runs, " caf") && RunWith(runs, "bold")) << at;
            EXPECT_TRUE(RunWith(runs, "\u0436\u0443\u043a")->bold) << at;
            EXPECT_FALSE(RunWith(runs, " caf")->bold) << at;
            EXPECT_TRUE(RunWith(runs, "bold")->bold) << at;
            EXPECT_FALSE(RunWith(runs, "plain")->bold) << at;
        } else if (text.rfind("Go to", 0) == 0) {
            ASSERT_TRUE(RunWith(runs, "page") && RunWith(runs, "Go to") && RunWith(runs, "now")) << at;
            EXPECT_EQ(RunWith(runs, "page")->link, kTarget) << at;
            EXPECT_TRUE(RunWith(runs, "\u0436")->hasLink) << at;
            EXPECT_FALSE(RunWith(runs, "Go to")->hasLink) << at;
            EXPECT_FALSE(RunWith(runs, "now")->hasLink) << at;
        } else if (text.rfind("Large", 0) == 0 && w.sizes) {
            ASSERT_TRUE(RunWith(runs, "Large") && RunWith(runs, "small")) << at;
            EXPECT_EQ(RunWith(runs, "Large")->sizePt, 18) << at;
            EXPECT_EQ(RunWith(runs, "small")->sizePt, 9) << at;
            EXPECT_EQ(RunWith(runs, " and ")->sizePt, 12) << at;
        }
    }
}

TEST_F(RTFCorpusTest, WritersOfOneDocument)
{
    const char* const start = "Start \u0415\u0449\u0451 caf\u00e9 end.";
    const char* const bold = "\u0436\u0443\u043a caf\u00e9 bold plain.";
    const char* const scripts = "Za\u017c\u00f3\u0142\u0107 g\u0119\u015bl\u0105 ja\u017a\u0144. "
                                "Pijamal\u0131 hasta. \u0393\u03b5\u03b9\u03ac \u03c3\u03bf\u03c5.";
    const char* const link = "Go to the \u0436\u0443\u043a page now.";
    const WriterFile files[] = {
        { "writers-libreoffice.rtf",
            { { start }, { bold }, { scripts }, { link }, { "Large and small." }, { "Bullet one ", 1 },
                { "Bullet two ", 1 }, { "Inner bullet ", 1 }, { "Bullet three ", 1 }, { "1.\tNumber one " },
                { "2.\tNumber two " }, { "a.\tLetter a " }, { "b.\tLetter b " }, { "3.\tNumber three " },
                { "Between lists." }, { "1.\tAgain one " }, { "2.\tAgain two " },
                { "\u2022\tcell bullet 1.\tcell num " }, { "plain a plain b " }, { "After table." } } },
        // AbiWord writes the nested numbered list as decimal, its level text "\'00.\'01." ("2.1.");
        // a paragraph mark after the table and two at the end.
        { "writers-abiword.rtf",
            { { start }, { bold }, { scripts }, { link }, { "Large and small." }, { "Bullet one", 1 },
                { "Bullet two ", 1 }, { "Inner bullet", 1 }, { "Bullet three", 1 }, { "1.\tNumber one" },
                { "2.\tNumber two " }, { "2.1.\tLetter a" }, { "2.2.\tLetter b" }, { "3.\tNumber three" },
                { "Between lists." }, { "1.\tAgain one" }, { "2.\tAgain two" }, { "\u2022\tcell bullet 1.\tcell num " },
                { "plain a plain b " }, { "" }, { "After table." }, { "" }, { "" } } },
        // From the DOCX the inner level is in letters, its level text again "\'00.\'01." ("2.a.").
        { "writers-abiword-docx.rtf",
            { { start }, { bold }, { scripts }, { link }, { "Large and small." }, { "Bullet one ", 1 },
                { "Bullet two ", 1 }, { "Inner bullet ", 1 }, { "Bullet three ", 1 }, { "1.\tNumber one " },
                { "2.\tNumber two " }, { "2.a.\tLetter a " }, { "2.b.\tLetter b " }, { "3.\tNumber three " },
                { "Between lists." }, { "1.\tAgain one " }, { "2.\tAgain two " },
                { "\u2022\tcell bullet 1.\tcell num " }, { "plain a plain b " }, { "" }, { "After table." } } },
        // pandoc writes the title as a paragraph, its markers as text ("\bullet", "\endash" for the
        // inner level), no sizes, and ends each cell's paragraph itself.
        { "writers-pandoc.rtf",
            { { "Writers" }, { "" }, { start }, { bold }, { scripts }, { link }, { "Large and small." },
                { "\u2022\tBullet one" }, { "\u2022\tBullet two" }, { "\u2013\tInner bullet" },
                { "\u2022\tBullet three" }, { "1.\tNumber one" }, { "2.\tNumber two" }, { "a.\tLetter a" },
                { "b.\tLetter b" }, { "3.\tNumber three" }, { "Between lists." }, { "1.\tAgain one" },
                { "2.\tAgain two" }, { "\u2022\tcell bullet" }, { "1.\tcell num" }, { "plain a" }, { "plain b" },
                { "" }, { "After table." } },
            false },
    };
    for (const char* backend : { "fake", "freetype" }) {
        ASSERT_TRUE(UseFontBackend(backend));
        for (const WriterFile& w : files) {
            const std::string rtf = Load(w.file);
            ASSERT_FALSE(rtf.empty()) << w.file;
            FormattedText t(nullptr, rtf.c_str(), true, nullptr, false, nullptr, -1, 1.0);
            CheckWriter(w, t, std::string(backend) + " " + w.file);
            // The export reads back as the same document.
            t.MarkAll();
            const KwString out = t.ExtractRTFText();
            FormattedText again(nullptr, out, true, nullptr, false, nullptr, -1, 1.0);
            CheckWriter(w, again, std::string(backend) + " " + w.file + " exported");
        }
        LiveFont::FlushCache();
    }
}

// Nested shapes as writers write them, each paragraph's text with its marker, "*" for a bulleted
// paragraph, else the text before its tab. AbiWord's lists: numbered levels five deep number every
// level; a numbered list under bullets, and one whose override gives its own numbered level under
// a bulleted list, count 1, 2. LibreOffice's table nested in a cell after a paragraph: each nested
// row is a paragraph of the cell, its cells parted by blanks (LibreOffice shows them on a line
// each). LibreOffice's footnotes: a note's mark shows its number, the note's text is not the body's.
TEST_F(RTFCorpusTest, NestedShapesOfWriters)
{
    const struct {
        const char* file;
        std::vector<std::string> items;
    } files[] = {
        { "lists-five-levels-abiword.rtf",
            { "1. L1", "1.1. L2", "1.1.1. L3", "1.1.1.1. L4", "1.1.1.1.1. L5a", "1.1.1.1.2. L5b" } },
        { "lists-mixed-abiword.rtf", { "* Fruit", "* Apple", "* Pear", "* Vegetables", "1. Carrot", "2. Leek" } },
        { "lists-numbered-under-bullets-abiword.rtf", { "* B1", "* B2", "* B3", "1. N1", "2. N2" } },
        { "nested-table-libreoffice.rtf", { "intro", "a1 b1 ", "a2 b2 ", "a3 b3 ", "after", "right ", "End" } },
        { "footnotes-libreoffice.rtf", { "Body text with a note1 and another2 here.", "Second paragraph3." } },
    };
    for (const auto& f : files) {
        const std::string rtf = Load(f.file);
        ASSERT_FALSE(rtf.empty()) << f.file;
        FormattedText t(nullptr, rtf.c_str(), true, nullptr, false, nullptr, -1, 1.0);
        std::vector<std::string> items;
        for (int p = 0; p < t.GetNumOfPars(); ++p) {
            const FormattedText::Absatz* par = t.GetPar(p);
            std::string text;
            for (const FormattedText::Zeichen& z : par->chars)
                if (z.code != 10 && !z.HasNoVisibleSelection())
                    text += z.code == '\t' ? ' ' : static_cast<char>(z.code);
            if (!text.empty())
                items.push_back((par->numbering == 1 ? "* " : "") + text);
        }
        EXPECT_EQ(items, f.items) << f.file;
    }
}

// The paragraphs' texts, the blanks that end cells dropped at their end, empty ones left out.
std::vector<std::string> ShownParagraphs(FormattedText& t)
{
    std::vector<std::string> shown;
    for (int p = 0; p < t.GetNumOfPars(); ++p) {
        std::string text;
        for (const FormattedText::Zeichen& z : t.GetPar(p)->chars)
            if (z.code != 10)
                text += static_cast<char>(z.code);
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        if (!text.empty())
            shown.push_back(text);
    }
    return shown;
}

// Tables nested 2, 3 and 4 deep as LibreOffice writes them, paragraphs before, between and after
// the tables in their cells: the cells read are the ones LibreOffice reads from their source, in
// its order. A row of the deepest tables, whose cells hold a word each, is one paragraph, its
// cells parted by a blank; every other cell's text is a paragraph of its own.
TEST_F(RTFCorpusTest, TablesNestedDeepKeepTheirCellsAndRows)
{
    for (int deepest = 2; deepest <= 4; ++deepest) {
        const std::string name = "nested-tables-" + std::to_string(deepest) + "-libreoffice";
        const std::string rtf = Load(name + ".rtf");
        std::istringstream cells(Load(name + ".txt"));
        ASSERT_FALSE(rtf.empty()) << name;
        // A cell of the deepest tables names as many tables as they are deep ("ta1-b2x-a1").
        auto deepestCell = [&](const std::string& cell) {
            return std::count(cell.begin(), cell.end(), '-') == deepest - 1 && !cell.ends_with("before")
                && !cell.ends_with("mid") && !cell.ends_with("after");
        };
        std::vector<std::string> expected;
        bool rowGoesOn = false;
        for (std::string line; std::getline(cells, line);) {
            if (line.starts_with("\xef\xbb\xbf"))
                line.erase(0, 3);
            if (line.empty())
                continue;
            if (rowGoesOn)
                expected.back() += " " + line;
            else
                expected.push_back(line);
            rowGoesOn = deepestCell(line) && !rowGoesOn;
        }
        ASSERT_GT(expected.size(), 10u) << name;
        FormattedText t(nullptr, rtf.c_str(), true, nullptr, false, nullptr, -1, 1.0);
        EXPECT_EQ(ShownParagraphs(t), expected) << name;
    }
}

} // namespace
} // namespace vivlet::test
