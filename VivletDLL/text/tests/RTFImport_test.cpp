#include "FormattedTextFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vivlet::test {
namespace {

using Position = FormattedText::Position;

struct ImportOptions {
    bool finish = false;
    KwLinkList* links = nullptr;
    bool takeLinks = false;
    const char* fontName = nullptr;
    int size = -1;
    double factor = 1.0;
};

std::unique_ptr<FormattedText> Import(const char* rtf, ImportOptions o = {})
{
    return std::make_unique<FormattedText>(nullptr, rtf, o.finish, o.links, o.takeLinks, o.fontName, o.size, o.factor);
}

// A character's format: "<face>/<points>[b][i][u][s]".
std::string FormatAt(FormattedText& t, int p, int i)
{
    const FormattedText::Font f = t.GetFont(Position(p, i));
    std::string s = std::string(f.logFont.lfFaceName) + "/"
        + std::to_string((48 - 72 * static_cast<int>(f.logFont.lfHeight)) / 96);
    if (f.logFont.lfWeight > 400)
        s += "b";
    if (f.logFont.lfItalic)
        s += "i";
    if (f.logFont.lfUnderline)
        s += "u";
    if (f.logFont.lfStrikeOut)
        s += "s";
    return s;
}

std::string LinkAt(FormattedText& t, int p, int i)
{
    const FormattedText::Font f = t.GetFont(Position(p, i));
    return f.link ? static_cast<const char*>(f.link->GetLink()) : "-";
}

const char* const kTable = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\ftech Symbol;}{\\f2\\froman Times;}}"
                           "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}";

std::string WithTable(const std::string& body)
{
    return kTable + body + "}";
}

class RTFImportTest : public FormattedTextTest { };

TEST_F(RTFImportTest, WorkedExample)
{
    const char* rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs24 Hello\\par World}";
    auto t = Import(rtf);
    EXPECT_EQ(Shown(*t), "Hello/|World");
    EXPECT_TRUE(t->IsRTF());
    EXPECT_EQ(FormatAt(*t, 0, 0), "Arial/12");
    EXPECT_EQ(FormatAt(*t, 1, 4), "Arial/12");
    EXPECT_EQ(t->GetFont(Position(0, 0)).logFont.lfHeight, -16);

    auto finished = Import(rtf, { .finish = true });
    EXPECT_EQ(Shown(*finished), "Hello/|World/|");
}

// Each row: RTF body (after the tables), the text it gives and the format of one character.
TEST_F(RTFImportTest, CharacterTable)
{
    struct Case {
        const char* body;
        const char* shown;
        int index;
        const char* format;
        ImportOptions options = {};
    } cases[] = {
        { "{\\b bold} plain", "bold plain", 3, "Arial/12b" },
        { "{\\b bold} plain", "bold plain", 4, "Arial/12" },
        { "\\b10 x", "x", 0, "Arial/12b" },
        { "\\b\\b0 x", "x", 0, "Arial/12" },
        { "\\i\\ul\\strike x\\ulnone y", "xy", 0, "Arial/12ius" },
        { "\\i\\ul\\strike x\\ulnone y", "xy", 1, "Arial/12is" },
        { "\\b\\i\\f2\\fs40 x\\plain y", "xy", 1, "Arial/12" },
        { "\\f2 x", "x", 0, "Times/12" },
        { "\\fs25 x", "x", 0, "Arial/12" },
        { "\\fs2 x", "x", 0, "Arial/1", { .factor = 0.5 } },
        { "\\fs48 x", "x", 0, "Arial/12", { .factor = 0.5 } },
        { "\\fs48\\fs x", "x", 0, "Arial/24" },
        { "\\fs1000 x", "x", 0, "Arial/288" },
        { "\\fs-8 x", "x", 0, "Arial/1" },
        { "\\fs48 x", "x", 0, "Arial/20", { .size = 20 } },
        { "\\fs48 x", "x", 0, "Arial/10", { .size = 20, .factor = 0.5 } },
        { "\\f2 x", "x", 0, "Forced/12", { .fontName = "Forced" } },
        { "\\f0 x", "x", 0, "Forced/12", { .fontName = "Forced" } },
        { "\\'e4", "\xe4", 0, "Arial/12" },
        { "\\u228?", "\xe4", 0, "Arial/12" },
        { "\\u228\\'3f", "\xe4", 0, "Arial/12" },
        { "\\uc0\\u228 ", "\xe4", 0, "Arial/12" },
        { "\\uc0\\u8364 ", "\x80", 0, "Arial/12" },
        { "\\uc0\\u20013 ", "?", 0, "Arial/12" },
        { "\\u20013\\'3fx", "?x", 0, "Arial/12" },
        { "{\\uc0 a}\\u228?", "a\xe4", 1, "Arial/12" },
        { "x}}y", "xy", 1, "Arial/12" },
        { "a\\cell b\\cell\\row c", "a b /|c", 0, "Arial/12" },
        { "\\~\\_\\endash\\emdash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote\\cell\\tab\\page\\-\\|",
            " -\x96\x97\x95\x91\x92\x93\x94 >", 0, "Arial/12" },
        { "a\\line b\\\nc", "a/|b/|c", 0, "Arial/12" },
        { "{\\*\\shppict{\\pict x}}{\\*\\unknown y}z", "z", 0, "Arial/12" },
        { "{\\stylesheet{\\s1 Normal;}}{\\info{\\title T}}x", "x", 0, "Arial/12" },
        { "{\\header h}x", "hx", 0, "Arial/12" },
        { "\\f9 x", "x", 0, "Arial/12" },
    };
    for (const auto& c : cases) {
        auto t = Import(WithTable(c.body).c_str(), c.options);
        EXPECT_EQ(Shown(*t), c.shown) << c.body;
        int p = 0, i = c.index;
        while (p + 1 < t->GetNumOfPars() && i >= t->GetPar(p)->GetNumOfChars())
            i -= t->GetPar(p++)->GetNumOfChars();
        EXPECT_EQ(FormatAt(*t, p, i), c.format) << c.body;
    }
}

// RTF in the shapes common word processors and converters write it.
TEST_F(RTFImportTest, WhatCommonWritersWrite)
{
    auto charSetAt = [](FormattedText& t, int p, int i) { return int(t.GetFont(Position(p, i)).logFont.lfCharSet); };
    // Faces that cover the character sets other than 1252.
    ASSERT_TRUE(UseFontBackend("freetype"));

    // "\u" with a "\'3f" replacement under "\fcharset0": the font's own set holds the letter.
    auto western = Import("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\\uc1\\f0 "
                          "Caf\\u233\\'3f \\u8220\\'3fq\\u8221\\'3f}");
    EXPECT_EQ(Shown(*western), "Caf\xe9 \x93q\x94");

    // Letters the font's set lacks move to an entry of the same face with a set that has them.
    auto other = Import("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\\f0 "
                        "a\\u322\\'3fb\\u1078\\'3f\\u945\\'3fc}");
    EXPECT_EQ(Shown(*other), "a\xb3" "b\xe6\xe1" "c");
    EXPECT_EQ(charSetAt(*other, 0, 0), 0);
    EXPECT_EQ(charSetAt(*other, 0, 1), 238);
    EXPECT_EQ(charSetAt(*other, 0, 2), 0);
    EXPECT_EQ(charSetAt(*other, 0, 3), 204);
    EXPECT_EQ(charSetAt(*other, 0, 4), 161);
    EXPECT_STREQ(other->GetFont(Position(0, 3)).logFont.lfFaceName, "Arial");
    EXPECT_EQ(charSetAt(*other, 0, 5), 0);

    // The export writes them back: a second reading gives the same characters in the same sets.
    other->MarkAll();
    KwString rtf = other->ExtractRTFText();
    auto again = Import(rtf);
    EXPECT_EQ(Shown(*again), Shown(*other)) << static_cast<const char*>(rtf);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(charSetAt(*again, 0, i), charSetAt(*other, 0, i)) << i;

    // "\uc0": nothing follows to pass over; "\uc2": two replacement characters do.
    EXPECT_EQ(Shown(*Import(WithTable("\\uc0\\u1078\\u322 x").c_str())), "\xe6\xb3x");
    EXPECT_EQ(Shown(*Import(WithTable("\\uc2\\u1078\\'3f\\'3fA").c_str())), "\xe6" "A");

    // "\ansicpg1251" without "\fcharset": the fonts are Cyrillic, and "\u" finds its letter there.
    auto cyrillic = Import("{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fswiss Arial;}}\\f0 \\'e6\\u1079\\'3f}");
    EXPECT_EQ(Shown(*cyrillic), "\xe6\xe7");
    EXPECT_EQ(charSetAt(*cyrillic, 0, 0), 204);
    EXPECT_EQ(charSetAt(*cyrillic, 0, 1), 204);
    // An explicit set stands.
    auto given = Import("{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\\f0 \\'e6}");
    EXPECT_EQ(charSetAt(*given, 0, 0), 0);

    // "\deff": the font of text before any "\f" and after "\plain".
    auto deff = Import("{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times;}}a\\f0 b\\plain c}");
    EXPECT_EQ(FormatAt(*deff, 0, 0), "Times/12");
    EXPECT_EQ(FormatAt(*deff, 0, 1), "Arial/12");
    EXPECT_EQ(FormatAt(*deff, 0, 2), "Times/12");

    // A hyperlink whose shown text stands in a marked field result keeps its text and target.
    auto link = Import(WithTable("Link: {\\field{\\*\\fldinst{HYPERLINK \"http://example.com/\"}}"
                                 "{\\*\\fldrslt{\\ul example site}}} end.")
                           .c_str());
    EXPECT_EQ(Shown(*link), "Link: example site end.");
    EXPECT_EQ(LinkAt(*link, 0, 6), "http://example.com/");
    EXPECT_EQ(LinkAt(*link, 0, 17), "http://example.com/");
    EXPECT_EQ(LinkAt(*link, 0, 18), "-");
    EXPECT_EQ(Shown(*Import(WithTable("{\\*\\field{\\*\\fldinst PAGE}{\\*\\fldrslt 3}}").c_str())), "3");

    // A list's text for readers without lists is dropped: one bullet, the generated one.
    auto list = Import(WithTable("{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}"
                                 "{\\listtext\\pard\\plain\\f1 \\'b7\\tab}\\ls1 A\\par B")
                           .c_str());
    EXPECT_EQ(Shown(*list), "*>A/|B");

    // A table's row ends its paragraph, so the text after the table starts a new one.
    auto table = Import(WithTable("\\trowd\\cellx1000\\cellx2000\\pard\\intbl a\\cell b\\cell\\row\\pard c").c_str());
    EXPECT_EQ(Shown(*table), "a b /|c");
}

TEST_F(RTFImportTest, BinaryPayloadsAreSkippedWhole)
{
    // The bytes after "\binN" are data, even braces and backslashes among them.
    EXPECT_EQ(Shown(*Import(WithTable("a\\bin4 {}\\xb").c_str())), "ab");
    EXPECT_EQ(Shown(*Import(WithTable("a{\\*\\blipuid x}{\\pict\\bin3 }}}b}c").c_str())), "ac");
    // A count beyond the input ends the input; no count skips nothing.
    EXPECT_EQ(Shown(*Import("{\\rtf1 a\\bin99999 xyz")), "a");
    EXPECT_EQ(Shown(*Import("{\\rtf1 a\\bin xyz}")), "axyz");
}

TEST_F(RTFImportTest, ColoursAndLanguages)
{
    auto t = Import(WithTable("a\\cf1 b\\cf2 c\\cf0 d\\cf7 e\\deflang1031 f\\lang1036 g\\plain h").c_str());
    const unsigned long expected[] = { 0, 0xFF0000, 0x0000FF, 0, 0 };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(t->GetFont(Position(0, i)).color, expected[i]) << i;
    EXPECT_EQ(t->GetFont(Position(0, 0)).language, 1033);
    EXPECT_EQ(t->GetFont(Position(0, 5)).language, 1031);
    EXPECT_EQ(t->GetFont(Position(0, 6)).language, 1036);
    EXPECT_EQ(t->GetFont(Position(0, 7)).language, 1031) << "\\plain takes the document's default";
    EXPECT_EQ(t->GetDefaultLanguage(), 1031);
}

TEST_F(RTFImportTest, FontEntriesAreSharedAndCounted)
{
    auto t = Import(WithTable("ab{\\b c}d\\f2 e").c_str());
    ASSERT_EQ(t->GetNumOfFonts(), 3);
    EXPECT_EQ(t->GetPar(0)->chars[3].font, t->GetPar(0)->chars[0].font);
    EXPECT_EQ(t->GetFont(0)->GetUsage(), 3 + 1) << "three characters and the caret";
    EXPECT_EQ(t->GetFont(1)->GetUsage(), 1);
    EXPECT_EQ(t->GetFont(2)->GetUsage(), 1);
}

TEST_F(RTFImportTest, ParagraphProperties)
{
    auto t = Import(WithTable("\\pard\\li720\\fi-360\\tqr\\tx2880 x\\par\\qc y\\par\\pard\\qj\\tx720\\tqc\\tx1440 z").c_str());
    ASSERT_EQ(t->GetNumOfPars(), 3);
    FormattedText::Absatz* p0 = t->GetPar(0);
    EXPECT_EQ(p0->leftIndent, 48);
    EXPECT_EQ(p0->firstIndent, -24);
    ASSERT_EQ(p0->tabs.size(), 1u);
    EXPECT_EQ(p0->tabs[0].type, 1);
    EXPECT_EQ(p0->tabs[0].pos, 192);
    EXPECT_EQ(p0->alignment, 0);
    // Carried over until \pard.
    FormattedText::Absatz* p1 = t->GetPar(1);
    EXPECT_EQ(p1->leftIndent, 48);
    EXPECT_EQ(p1->tabs.size(), 1u);
    EXPECT_EQ(p1->alignment, 1);
    FormattedText::Absatz* p2 = t->GetPar(2);
    EXPECT_EQ(p2->leftIndent, 0);
    EXPECT_EQ(p2->alignment, 3);
    ASSERT_EQ(p2->tabs.size(), 2u);
    EXPECT_EQ(p2->tabs[0].type, 0);
    EXPECT_EQ(p2->tabs[0].pos, 48);
    EXPECT_EQ(p2->tabs[1].type, 2);
    EXPECT_EQ(p2->tabs[1].pos, 96);

    auto clamped = Import("\\li99999999\\fi-99999999\\ri600000\\tx-2147483648 x");
    EXPECT_EQ(clamped->GetPar(0)->leftIndent, 32767);
    EXPECT_EQ(clamped->GetPar(0)->firstIndent, -32767);
    EXPECT_EQ(clamped->GetPar(0)->rightIndent, 32767);
    EXPECT_EQ(clamped->GetPar(0)->tabs[0].pos, -32767);
}

TEST_F(RTFImportTest, Bullets)
{
    const std::string pn = "{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}";
    struct Case {
        std::string body;
        const char* shown;
        int numbering[3];
    } cases[] = {
        // Two paragraphs ended by \par get their prefixes; the last keeps the numbering only.
        { pn + "{\\pntext\\f1\\'B7\\tab}A\\par{\\pntext\\f1\\'B7\\tab}B\\par C", "*>A/|*>B/|C", { 1, 1, 1 } },
        // The \pn group without "\*" is read as well.
        { "{\\pn\\pnlvlblt}A\\par\\pard B", "*>A/|B", { 1, 0, -1 } },
        // A \pntext group adds no characters and makes nothing bulleted.
        { "{\\pntext\\'B7\\tab}A\\par B", "A/|B", { 0, 0, -1 } },
        // The contents of \pntxta reach the text.
        { "{\\pntxta .}A", ".A", { 0, -1, -1 } },
    };
    for (const auto& c : cases) {
        auto t = Import(WithTable(c.body).c_str());
        EXPECT_EQ(Shown(*t), c.shown) << c.body;
        for (int p = 0; p < 3 && c.numbering[p] >= 0; ++p)
            EXPECT_EQ(t->GetPar(p)->numbering, c.numbering[p]) << c.body << " paragraph " << p;
    }

    // A finished document gives the last paragraph read its prefix as well.
    auto closed = Import(WithTable(pn + "A\\par B").c_str(), { .finish = true });
    EXPECT_EQ(Shown(*closed), "*>A/|*>B/|");
    EXPECT_EQ(closed->GetPar(2)->numbering, 0);
    // The final paragraph stays empty, without numbering, even after a bulleted paragraph.
    auto empty = Import(WithTable(pn + "A\\par").c_str(), { .finish = true });
    EXPECT_EQ(Shown(*empty), "*>A/|");
    EXPECT_EQ(empty->GetPar(1)->numbering, 0);
    EXPECT_STREQ(empty->GetFont(Position(1, 0)).logFont.lfFaceName, "Arial");

    // The bullet prefix is in the Symbol face and never selected; the caret stands behind it.
    auto t = Import(WithTable(pn + "A\\par B\\par").c_str(), { .finish = true });
    const auto& prefix = t->GetPar(0)->chars[0];
    EXPECT_TRUE(prefix.HasNoVisibleSelection());
    EXPECT_STREQ(t->GetFont(prefix.font)->logFont.lfFaceName, "Symbol");
    EXPECT_EQ(t->GetMarker(0).start, Position(0, 2));
    EXPECT_TRUE(t->GetMarker(0).IsCursor());
}

TEST_F(RTFImportTest, SymbolFields)
{
    const std::string field = "{\\field{\\*\\fldinst SYMBOL 183 \\\\f \"Symbol\"}{\\fldrslt\\f1 %s}}z";
    struct Case {
        const char* result;
        const char* shown;
    } cases[] = {
        { "", "a*z" },
        { "x", "ax*z" },
    };
    for (const auto& c : cases) {
        std::string body = "a" + field;
        body.replace(body.find("%s"), 2, c.result);
        auto t = Import(WithTable(body).c_str());
        EXPECT_EQ(Shown(*t), c.shown) << body;
        const int at = static_cast<int>(std::string(c.shown).find('*'));
        EXPECT_EQ(FormatAt(*t, 0, at), "Symbol/12") << body;
        EXPECT_EQ(FormatAt(*t, 0, at + 1), "Arial/12") << body;
    }

    // Without a number the code is 0, which is never stored; a symbol without result is never armed.
    EXPECT_EQ(Shown(*Import(WithTable("{\\field{\\*\\fldinst SYMBOL}{\\fldrslt x}}").c_str())), "x");
    EXPECT_EQ(Shown(*Import(WithTable("{\\field{\\*\\fldinst SYMBOL 65}}b").c_str())), "b");
}

TEST_F(RTFImportTest, HyperlinkFields)
{
    struct Case {
        const char* body;
        const char* shown;
        const char* links; // per character
    } cases[] = {
        { "a{\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt ln}}b", "alnb", "-,http://x,http://x,-" },
        { "{\\field{\\*\\fldinst {\\rtlch  HYPERLINK \"u\" }}{\\fldrslt k}}", "k", "u" },
        { "{\\field{\\*\\fldinst HYPERLINKX \"u\"}{\\fldrslt k}}", "k", "-" },
        { "{\\field{\\*\\fldinst PAGE}{\\fldrslt 3}}", "3", "-" },
        // Characters after the text of an instruction's inner group are no longer collected.
        { "{\\field{\\*\\fldinst {HYPERLINK }\"u\"}{\\fldrslt k}}", "k", "-" },
        { "{\\field{\\fldinst HYPERLINK \"u\"}{\\fldrslt k}}", "k", "u" },
    };
    for (const auto& c : cases) {
        auto t = Import(WithTable(c.body).c_str());
        EXPECT_EQ(Shown(*t), c.shown) << c.body;
        std::string links;
        for (int i = 0; i < t->GetPar(0)->GetNumOfChars(); ++i)
            links += (i ? "," : "") + LinkAt(*t, 0, i);
        EXPECT_EQ(links, c.links) << c.body;
    }
}

TEST_F(RTFImportTest, LinkLists)
{
    const std::string body = WithTable("{\\field{\\*\\fldinst HYPERLINK \"one\"}{\\fldrslt a}}"
                                       "{\\field{\\*\\fldinst HYPERLINK \"two\"}{\\fldrslt b}}"
                                       "{\\field{\\*\\fldinst HYPERLINK \"three\"}{\\fldrslt c}}");
    KwLinkList collected;
    auto t = Import(body.c_str(), { .links = &collected });
    ASSERT_EQ(collected.size(), 3u);
    EXPECT_STREQ(collected.front()->GetLink(), "one");
    EXPECT_STREQ(collected.back()->GetLink(), "three");
    for (KwLink* l : collected)
        delete l;

    // Taken in order; a null element keeps the imported link; a used-up list keeps the rest.
    KwLink replacement;
    replacement.SetLink("new");
    KwLinkList given { &replacement, nullptr };
    auto taken = Import(body.c_str(), { .links = &given, .takeLinks = true });
    EXPECT_EQ(LinkAt(*taken, 0, 0), "new");
    EXPECT_EQ(LinkAt(*taken, 0, 1), "two");
    EXPECT_EQ(LinkAt(*taken, 0, 2), "three");
    EXPECT_EQ(given.size(), 2u);
}

TEST_F(RTFImportTest, ImportAppends)
{
    auto t = Import(WithTable("a\\par b").c_str());
    t->InitWithRTF(WithTable("c\\par d").c_str(), false, nullptr, false, nullptr, -1, 1.0);
    EXPECT_EQ(Shown(*t), "a/|bc/|d");
}

TEST_F(RTFImportTest, DamagedInputEndsCleanly)
{
    const char* cases[] = {
        "{\\rtf1{\\fonttbl{\\f0\\fswiss Ari",
        "{\\rtf1{\\colortbl;\\red",
        "{\\rtf1 abc\\'4",
        "{\\rtf1 x\\",
        "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"x",
        "{\\rtf1{\\field{\\*\\fldinst SYMBOL 99999999999999}{\\fldrslt}}",
        "}}}}{{{{",
        "",
    };
    for (const char* rtf : cases) {
        auto t = Import(rtf, { .finish = true });
        EXPECT_GE(t->GetNumOfPars(), 1) << rtf;
        const auto& last = t->GetPar(t->GetNumOfPars() - 1)->chars;
        EXPECT_TRUE(last.empty()) << rtf;
    }
}

} // namespace
} // namespace vivlet::test
