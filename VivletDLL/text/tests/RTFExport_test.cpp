/*
 * Small documents are built in memory, given attributes and exported as RTF, and the text is
 * searched for exact fragments or imported again and compared with its source. What is exported
 * depends on the document's marker 0, so the helpers set the selection before they extract. The
 * round trip checks twice: paragraph by paragraph and character by character through ExpectSame,
 * then by exporting the imported copy and comparing the two RTF strings. Links with line breaks
 * also pass through an application object that records the browser options it is handed.
 */
#include "FormattedTextFixture.h"

#include "text/FormattedTextApplication.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vivlet::test {
namespace {

using Position = FormattedText::Position;
using TextAttribute = FormattedText::TextAttribute;

// Marks the whole document first, so the selection is changed afterwards. The length is passed on
// explicitly, which keeps a zero byte in the result where WriterTable can find it.
std::string Export(FormattedText& t)
{
    t.MarkAll();
    KwString rtf = t.ExtractRTFText();
    return std::string(rtf, rtf.GetLength());
}

std::string ExportRange(FormattedText& t, FormattedText::Marker m)
{
    t.SetMarker(m, 0);
    KwString rtf = t.ExtractRTFText();
    return std::string(rtf, rtf.GetLength());
}

// The text is passed as a C string, so nothing after a zero byte would be read.
std::unique_ptr<FormattedText> Import(const std::string& rtf)
{
    return std::make_unique<FormattedText>(nullptr, rtf.c_str(), false, nullptr, false, nullptr, -1, 1.0);
}

// Changes one range through a fresh attribute set. The callbacks set a value together with its has
// flag, as in weight = 700 with hasWeight = true.
void Apply(FormattedText& t, FormattedText::Marker m, const std::function<void(TextAttribute&)>& set)
{
    TextAttribute a(false);
    set(a);
    t.SetRangeAttributes(m, a);
}

// Ends inside the open font table, so an expected text goes on with the font entries, or with the
// closing brace when there are none.
const char* const kHead = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deftab720{\\fonttbl";

class RTFExportTest : public FormattedTextTest { };

TEST_F(RTFExportTest, WorkedExamples)
{
    auto t = Doc("Hi\n");
    FormattedText::Font* f = t->GetFont(0);
    // 0x22 is the swiss family 0x20 plus variable pitch 2, which gives \fswiss\fprq2. Character
    // set 0 adds no \fcharset word.
    f->logFont.lfPitchAndFamily = 0x22;
    f->logFont.lfCharSet = 0;
    f->language = 1031;
    // The font's language equals the default, so 1031 appears once, in \deflang, and no \lang
    // precedes the text.
    t->SetDefaultLanguage(1031);
    EXPECT_EQ(Export(*t), std::string(kHead) + "{\\f0\\fswiss\\fprq2 Arial;}}{\\colortbl\\red0\\green0\\blue0;}"
                                                "\\deflang1031\\plain\\f0\\fs24\\cf0 Hi\\par\n}");

    // Start and end of the range coincide, so nothing is selected: both tables come out empty and
    // no text follows, although the document holds "Hi".
    auto empty = Doc("Hi");
    EXPECT_EQ(ExportRange(*empty, Range(0, 1, 0, 1)), std::string(kHead) + "}{\\colortbl}\\deflang1033}");
}

// Each row: a document, the range exported and texts the RTF must and must not hold.
TEST_F(RTFExportTest, WriterTable)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<FormattedText>()> make;
        FormattedText::Marker range; // start == end: everything
        std::vector<std::string> holds;
        std::vector<std::string> lacks;
    };
    // The inner function keeps only the pointer, which is enough because the rows pass string
    // literals.
    auto plain = [](const char* text) { return [text] { return Doc(text); }; };
    const Case cases[] = {
        { "range inside one paragraph", plain("abc\ndef\n"), Range(0, 1, 0, 2),
            { "\\deflang1033\\plain\\f0\\fs24\\cf0 b}" }, { "\\par", "\\pard", "\\ql" } },
        { "special characters", plain("\\{}\xe9\tx"), {},
            { "\\plain\\f0\\fs24\\cf0 \\\\\\{\\}\\'e9\tx" }, {} },
        { "bold then plain, next paragraph restarts",
            [] {
                // Only "a" is bold, so \b0 comes before "b". The second paragraph starts over with
                // \plain and its full format, and there the language is written even though it is
                // the default.
                auto t = Doc("ab\ncd\n");
                Apply(*t, Range(0, 0, 0, 1), [](TextAttribute& a) { a.weight = 700, a.hasWeight = true; });
                return t;
            },
            {}, { "\\cf0 \\b a\\b0 b\\par\n\\plain\\f0\\fs24\\cf0\\lang1033 c" }, {} },
        { "format words only where the format changes",
            [] {
                // One letter per change: "b" at size 20 becomes \fs40 and "c" goes back to \fs24.
                // What "c" turned on, colour 1 and italic, is turned off before "d", while words
                // for unchanged properties are not repeated.
                auto t = Doc("abcd");
                Apply(*t, Range(0, 1, 0, 2), [](TextAttribute& a) { a.size = 20, a.hasSize = true; });
                Apply(*t, Range(0, 2, 0, 3), [](TextAttribute& a) {
                    a.color = 0x00FF00, a.hasColor = true, a.italic = true, a.hasItalic = true;
                });
                Apply(*t, Range(0, 3, 0, 4), [](TextAttribute& a) {
                    a.underline = true, a.hasUnderline = true, a.language = 1031, a.hasLanguage = true;
                });
                return t;
            },
            {}, { "\\cf0 a\\fs40 b\\fs24 \\cf1 \\i c\\cf0 \\i0 \\ul \\lang1031 d}", "\\red0\\green255\\blue0;" }, {} },
        { "paragraph properties",
            [] {
                // Distances are multiplied by 15: -24 gives \fi-360, 48 gives \li720 and 10 gives
                // \ri150. Tab types 0 to 3 become \tx, \tqr, \tqc and \tqdec; type 7 at 240 would
                // be 3600 and must be left out. The next paragraph begins with \pard, so it states
                // only its own \qj.
                auto t = Doc("a\nb\nc\n");
                auto* p = t->GetPar(1);
                p->alignment = 2;
                p->firstIndent = -24;
                p->leftIndent = 48;
                p->rightIndent = 10;
                p->tabs = { { 0, 48 }, { 1, 96 }, { 2, 144 }, { 3, 192 }, { 7, 240 } };
                t->GetPar(2)->alignment = 3;
                return t;
            },
            {},
            { "a\\par\n\\pard\\fi-360\\li720\\ri150\\qr\\tx720\\tqr\\tx1440\\tqc\\tx2160\\tqdec\\tx2880 \\plain",
                "b\\par\n\\pard\\qj \\plain" },
            { "\\tx3600" } },
        { "three bulleted paragraphs",
            [] {
                // The first bulleted paragraph carries the \pn group and the indents; the two
                // after it repeat only the \pntext group. Numbering brings a hanging indent of 12
                // units, written as \fi-180\li180. The bullet uses a font entry of its own, here
                // \f1 because the text of "x" already took \f0.
                auto t = Doc("x\na\nb\nc\n");
                Apply(*t, Range(1, 0, 3, 1), [](TextAttribute& a) { a.numbering = 1, a.hasNumbering = true; });
                return t;
            },
            {},
            { "x\\par\n\\pard{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}\\fi-180\\li180 "
              "\\plain\\f0\\fs24\\cf0\\lang1033 a\\par\n{\\pntext\\f1\\'B7\\tab}\\plain",
                "b\\par\n{\\pntext\\f1\\'B7\\tab}\\plain\\f0\\fs24\\cf0\\lang1033 c", "{\\f1\\f" },
            {} },
        { "a bulleted paragraph starting the range",
            [] {
                // No paragraph precedes this one, so there is nothing to reset and \pard must not
                // appear. The bullet is written before the letter, so its font gets index 0.
                auto t = Doc("a\n");
                Apply(*t, Range(0, 0, 0, 1), [](TextAttribute& a) { a.numbering = 1, a.hasNumbering = true; });
                return t;
            },
            {}, { "\\deflang1033{\\pntext\\f0\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf0" }, { "\\deflang1033\\pard" } },
        { "no blank after the bullet group",
            [] {
                auto t = Doc("a\n");
                Apply(*t, Range(0, 0, 0, 1), [](TextAttribute& a) { a.numbering = 1, a.hasNumbering = true; });
                // Clears the indent that numbering brought, so no paragraph word stands between
                // the bullet group and the text's \f1.
                t->GetPar(0)->firstIndent = t->GetPar(0)->leftIndent = 0;
                return t;
            },
            {}, { "{\\pntxtb\\'B7}}\\f1 " }, {} },
        { "a link over two paragraphs is two fields",
            [] {
                // The attribute gets a copy because the local link ends with this function while
                // the document is returned. The field is closed after the first paragraph's \par
                // and opened anew for "c", which states its format inside the new field.
                auto t = Doc("ab\ncd\n");
                KwLink link;
                link.SetLink("http://x");
                Apply(*t, Range(0, 1, 1, 1), [&link](TextAttribute& a) { a.link = link.Copy(), a.hasLink = true; });
                return t;
            },
            {},
            { "a{\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt b\\par\n}}",
                "\\plain{\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt \\f0\\fs24\\cf0\\lang1033 c}}"
                "\\f0 \\fs24 \\cf0 \\b0 \\i0 \\ul0 \\lang1033 d" },
            {} },
        { "the format after a link is stated whole",
            [] {
                // "b" inherits bold from outside the field and needs no word of its own. After the
                // field, "c" lists face, size, colour, styles and language in full, including the
                // zeros.
                auto t = Doc("abc");
                KwLink link;
                link.SetLink("u");
                Apply(*t, Range(0, 0, 0, 2), [](TextAttribute& a) { a.weight = 700, a.hasWeight = true; });
                Apply(*t, Range(0, 1, 0, 2), [&link](TextAttribute& a) { a.link = link.Copy(), a.hasLink = true; });
                return t;
            },
            {}, { "\\b a{\\field{\\*\\fldinst HYPERLINK \"u\"}{\\fldrslt b}}\\f0 \\fs24 \\cf0 \\b0 \\i0 \\ul0 \\lang1033 c" },
            {} },
        { "face names",
            [] {
                // A semicolon would end the font entry early, so it is dropped from the name;
                // braces are escaped and byte e9 is written in hex.
                auto t = Doc("ab");
                Apply(*t, Range(0, 0, 0, 1), [](TextAttribute& a) { a.fontName = "Odd;{Name}\xe9", a.hasFontName = true; });
                // In 0x61 the low bits mean fixed pitch, hence \fprq1. The upper part 0x60 is none
                // of the known families, so the entry has the bare word \f.
                t->GetFont(t->GetPar(0)->chars[1].font)->logFont.lfPitchAndFamily = 0x61;
                return t;
            },
            {}, { " Odd\\{Name\\}\\'e9;}", "{\\f1\\f\\fprq1 Arial;}" }, { "Odd;" } },
        { "control characters in face names",
            [] {
                // A tab inside a face name is written as \'09, unlike a tab in the text, which
                // stays a raw byte. The document text has no tab, so a raw one in the output could
                // come only from the name.
                auto t = Doc("a");
                Apply(*t, Range(0, 0, 0, 1), [](TextAttribute& a) { a.fontName = "Tab\tName", a.hasFontName = true; });
                return t;
            },
            {}, { " Tab\\'09Name;}" }, { "\t" } },
    };
    for (const auto& c : cases) {
        auto t = c.make();
        // Rows that give {} as their range have an empty marker and are exported whole.
        const std::string rtf = c.range.IsCursor() ? Export(*t) : ExportRange(*t, c.range);
        for (const auto& s : c.holds)
            EXPECT_NE(rtf.find(s), std::string::npos) << c.name << ": lacks " << s << "\n" << rtf;
        for (const auto& s : c.lacks)
            EXPECT_EQ(rtf.find(s), std::string::npos) << c.name << ": holds " << s << "\n" << rtf;
        EXPECT_EQ(rtf.find('\0'), std::string::npos);
    }
}

// Everything an export followed by an import keeps.
void ExpectSame(FormattedText& a, FormattedText& b, const char* name)
{
    // Counts that bound the loops are asserted, as going on with unequal ones would index past the
    // end of the shorter document. A failed assertion leaves only this function; the caller
    // continues.
    ASSERT_EQ(a.GetNumOfPars(), b.GetNumOfPars()) << name;
    EXPECT_EQ(a.GetDefaultLanguage(), b.GetDefaultLanguage()) << name;
    for (int p = 0; p < a.GetNumOfPars(); ++p) {
        auto* pa = a.GetPar(p);
        auto* pb = b.GetPar(p);
        EXPECT_EQ(pa->alignment, pb->alignment) << name << " paragraph " << p;
        EXPECT_EQ(pa->numbering, pb->numbering) << name << " paragraph " << p;
        EXPECT_EQ(pa->firstIndent, pb->firstIndent) << name << " paragraph " << p;
        EXPECT_EQ(pa->leftIndent, pb->leftIndent) << name << " paragraph " << p;
        EXPECT_EQ(pa->rightIndent, pb->rightIndent) << name << " paragraph " << p;
        ASSERT_EQ(pa->tabs.size(), pb->tabs.size()) << name << " paragraph " << p;
        for (size_t i = 0; i < pa->tabs.size(); ++i) {
            EXPECT_EQ(pa->tabs[i].type, pb->tabs[i].type) << name;
            EXPECT_EQ(pa->tabs[i].pos, pb->tabs[i].pos) << name;
        }
        ASSERT_EQ(pa->GetNumOfChars(), pb->GetNumOfChars()) << name << " paragraph " << p;
        for (int i = 0; i < pa->GetNumOfChars(); ++i) {
            EXPECT_EQ(pa->chars[i].code, pb->chars[i].code) << name << " at " << p << "," << i;
            // Such characters are compared by code alone, and their font and link are passed over.
            if (pa->chars[i].HasNoVisibleSelection())
                continue;
            const auto fa = a.GetFont(Position(p, i));
            const auto fb = b.GetFont(Position(p, i));
            const std::string at = std::string(name) + " at " + std::to_string(p) + "," + std::to_string(i);
            EXPECT_STREQ(fa.logFont.lfFaceName, fb.logFont.lfFaceName) << at;
            EXPECT_EQ(fa.logFont.lfCharSet, fb.logFont.lfCharSet) << at;
            EXPECT_EQ(fa.logFont.lfPitchAndFamily, fb.logFont.lfPitchAndFamily) << at;
            EXPECT_EQ(fa.logFont.lfHeight, fb.logFont.lfHeight) << at;
            // RTF's \b is only on or off, so the weights are compared by the side of 400 they fall
            // on, not by their exact numbers.
            EXPECT_EQ(fa.logFont.lfWeight > 400, fb.logFont.lfWeight > 400) << at;
            EXPECT_EQ(fa.logFont.lfItalic, fb.logFont.lfItalic) << at;
            EXPECT_EQ(fa.logFont.lfUnderline, fb.logFont.lfUnderline) << at;
            EXPECT_EQ(fa.color, fb.color) << at;
            EXPECT_EQ(fa.language, fb.language) << at;
            // A null link and a link object that holds no link count as the same. Asserting this
            // first means fb.link is not null where it is dereferenced below.
            ASSERT_EQ(fa.link != nullptr && !fa.link->HasNoLink(), fb.link != nullptr && !fb.link->HasNoLink()) << at;
            if (fa.link && !fa.link->HasNoLink()) {
                EXPECT_TRUE(fa.link->IsEqual(fb.link)) << at;
                EXPECT_TRUE(*fa.link->GetBrowser() == *fb.link->GetBrowser()) << at;
            }
        }
    }
}

TEST_F(RTFExportTest, RoundTripKeepsEverythingListed)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<FormattedText>()> make;
        const char* fonts = "fake"; // character sets other than 1252 need faces that cover them
    };
    const Case cases[] = {
        { "characters 1 to 255 but 10 and 13",
            [] {
                std::string s;
                // The counter is an int because a char type could not reach 256. Bytes 10 and 13
                // would end paragraphs, and 0 would end the C string; the other 253 stay in one
                // paragraph.
                for (int c = 1; c < 256; ++c)
                    if (c != 10 && c != 13)
                        s += static_cast<char>(c);
                return Doc((s + "\n").c_str());
            } },
        { "face, character set, size",
            [] {
                // Each letter differs from the default in one property. Size 27 is odd in points
                // and so becomes \fs54.
                auto t = Doc("abcd\n");
                Apply(*t, Range(0, 0, 0, 1), [](TextAttribute& a) { a.fontName = "Times", a.hasFontName = true; });
                Apply(*t, Range(0, 1, 0, 2), [](TextAttribute& a) { a.charSet = 238, a.hasCharSet = true; });
                Apply(*t, Range(0, 2, 0, 3), [](TextAttribute& a) { a.charSet = 204, a.hasCharSet = true; });
                Apply(*t, Range(0, 3, 0, 4), [](TextAttribute& a) { a.size = 27, a.hasSize = true; });
                return t;
            },
            "freetype" },
        { "colour, styles, language, default language",
            [] {
                auto t = Doc("abcdef\ng\n");
                t->SetDefaultLanguage(1031);
                // The three bytes differ, so a swap of red and blue on the way out or in would be
                // noticed.
                Apply(*t, Range(0, 0, 0, 1), [](TextAttribute& a) { a.color = 0x123456, a.hasColor = true; });
                // The ranges overlap on purpose: "c" is bold and italic, "d" italic and
                // underlined, "e" underlined with another language. The underline also crosses the
                // paragraph end to reach "g".
                Apply(*t, Range(0, 1, 0, 3), [](TextAttribute& a) { a.weight = 700, a.hasWeight = true; });
                Apply(*t, Range(0, 2, 0, 4), [](TextAttribute& a) { a.italic = true, a.hasItalic = true; });
                Apply(*t, Range(0, 3, 1, 1), [](TextAttribute& a) { a.underline = true, a.hasUnderline = true; });
                Apply(*t, Range(0, 4, 0, 5), [](TextAttribute& a) { a.language = 1049, a.hasLanguage = true; });
                return t;
            } },
        { "links with browser options",
            [] {
                auto t = Doc("abcdef\ngh\n");
                KwLink plainLink, browser;
                // The target holds braces, a backslash and a byte above 127, each of which needs
                // escaping inside the field.
                plainLink.SetLink("http://a/{x}\\\xe9");
                browser.SetLink("b.html");
                browser.GetBrowser()->SetNewBrowser(true);
                browser.GetBrowser()->SetBrowserName("side");
                browser.GetBrowser()->SetBrowserSize(300, 200, false, true);
                Apply(*t, Range(0, 1, 0, 3), [&](TextAttribute& a) { a.link = plainLink.Copy(), a.hasLink = true; });
                // This link follows the first without a gap and runs into the next paragraph, and
                // the one on "h" follows it directly, so neighbouring links must not merge.
                Apply(*t, Range(0, 3, 1, 1), [&](TextAttribute& a) { a.link = browser.Copy(), a.hasLink = true; });
                KwLink share;
                share.SetLink("\\\\server\\share\\d.txt");
                Apply(*t, Range(1, 1, 1, 2), [&](TextAttribute& a) { a.link = share.Copy(), a.hasLink = true; });
                return t;
            } },
        { "alignment, indents, tabs, bullets",
            [] {
                auto t = Doc("a\tb\nc\nd\ne\n");
                for (int p = 0; p < 4; ++p) {
                    t->GetPar(p)->alignment = p;
                    // Types run upwards in the first tab and downwards in the second: paragraph 0
                    // has types 0 and 3, paragraph 1 has 1 and 2. Each of the four types thus
                    // occurs in both places.
                    t->GetPar(p)->tabs = { { p, 50 + p }, { 3 - p, 400 } };
                }
                t->GetPar(0)->leftIndent = 100;
                t->GetPar(0)->rightIndent = 7;
                Apply(*t, Range(1, 0, 2, 1), [](TextAttribute& a) { a.numbering = 1, a.hasNumbering = true; });
                // Set after the numbering, which gives its paragraphs indents of its own.
                t->GetPar(2)->firstIndent = -40;
                return t;
            } },
        // Arial of the fake fonts is installed for Western letters only: the others keep the
        // family and pitch the document gave, each entry its own.
        { "a face not installed in several families and sets",
            [] {
                return Import("{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman\\fcharset204 Arial;}"
                              "{\\f2\\fmodern\\fprq1\\fcharset238 Arial;}{\\f3\\fswiss\\fcharset238 Arial;}"
                              "{\\f4\\fnil\\fcharset238 Arial;}}\\f0 a\\f1 b\\f2 c\\f3 d\\f4 e\\f3\\u322?\\f1\\u322?\\par}");
            } },
    };
    for (const auto& c : cases) {
        // The backend is chosen before either document is built, so both find the same fonts.
        ASSERT_TRUE(UseFontBackend(c.fonts));
        auto a = c.make();
        if (std::string(c.fonts) == "freetype") {
            // Confirms that the requested sets took hold in the source. If both documents had
            // fallen back to one set, the comparison would pass without testing them.
            EXPECT_EQ(a->GetFont(Position(0, 1)).logFont.lfCharSet, 238);
            EXPECT_EQ(a->GetFont(Position(0, 2)).logFont.lfCharSet, 204);
        }
        const std::string first = Export(*a);
        auto b = Import(first);
        ExpectSame(*a, *b, c.name);
        // Catches differences that ExpectSame does not look at, such as the order of table
        // entries.
        EXPECT_EQ(Export(*b), first) << c.name;
    }
}

// Records the option lists the import hands over.
class OptionsRecorder : public FormattedTextApplication {
public:
    using FormattedTextApplication::ExportBrowserOptionsRTF;
    void ImportBrowserOptionsRTF(KwLink::KwLinkInNewBrowser* browser, KwString name, KwString options) override
    {
        // Stored before the base class handles the list, with its explicit length so that no byte
        // is cut off.
        imported.emplace_back(options, options.GetLength());
        // The base class still does the real import; without it the browser settings would not be
        // read and the comparison of links would fail.
        FormattedTextApplication::ImportBrowserOptionsRTF(browser, name, options);
    }
    // One entry for each call, in the order of the calls.
    std::vector<std::string> imported;
};

TEST_F(RTFExportTest, LineBreaksInLinksReadBack)
{
    // Declared before both documents that hold its address, so it is destroyed after them.
    OptionsRecorder application;
    FormattedText t(&application, "abc\n", PlainFont(), nullptr);
    KwLink link;
    link.SetLink("b.html\r\nx");
    link.GetBrowser()->SetNewBrowser(true);
    link.GetBrowser()->SetBrowserSize(300, 200, false, true);
    Apply(t, Range(0, 0, 0, 2), [&](TextAttribute& a) { a.link = link.Copy(), a.hasLink = true; });
    const std::string rtf = Export(t);
    // RTF readers skip raw line breaks, so the two bytes have to be written in hex to survive.
    EXPECT_NE(rtf.find("b.html\\'0d\\'0ax"), std::string::npos) << rtf;

    FormattedText back(&application, rtf.c_str(), false, nullptr, false, nullptr, -1, 1.0);
    const FormattedText::Font f = back.GetFont(Position(0, 0));
    ASSERT_NE(f.link, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(f.link->GetLink())), "b.html\r\nx");
    KwString name, options;
    // Writes the options from the original link again, as the text the import should have
    // received.
    ASSERT_TRUE(application.ExportBrowserOptionsRTF(link.GetBrowser(), name, options));
    // The link covers two letters of one paragraph, so it makes one field and leads to one call.
    ASSERT_EQ(application.imported.size(), 1u);
    EXPECT_NE(application.imported[0].find(";\r\n"), std::string::npos);
    EXPECT_EQ(application.imported[0], std::string(options, options.GetLength()));
    EXPECT_TRUE(f.link->IsEqual(&link));
    // Line breaks in the text itself stay paragraph ends.
    EXPECT_EQ(Shown(*Import("{\\rtf1 a\\'0ab\\'0d\nc}")), "abc");
}

TEST_F(RTFExportTest, ReversedMarkerExportsTheSameRange)
{
    auto t = Doc("abc\ndef\n");
    const std::string forward = ExportRange(*t, Range(0, 1, 1, 2));
    // Written straight into the marker array with the end before the start, and extracted without
    // ExportRange, which would set the marker anew. Both directions cover "bc", the paragraph end
    // and "de".
    t->GetMarkerArray()[0] = Range(1, 2, 0, 1);
    KwString backward = t->ExtractRTFText();
    EXPECT_EQ(std::string(backward), forward);
}

} // namespace
} // namespace vivlet::test
