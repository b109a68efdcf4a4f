#include "AddressSpace.h"
#include "FormattedTextFixture.h"
#include "ForkedProcesses.h"
#include "RecordingDisplayer.h"
#include "RtfJson.h"
#include "TraceLogStd.h"
#include "text/FormattedTextApplication.h"
#include "text/FormattedTextRTFReader.h"
#include "text/LiveFont.h"
#include "win32/CodePoint.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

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
        { "\\fs25 x", "x", 0, "Arial/13" }, // 12.5 points are 17 pixels, as 13 are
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
        // A letter beyond U+FFFF, in two halves with a replacement each or one after both, is
        // one replacement; a half alone is one too.
        { "a\\u55357?\\u56832?b", "a?b", 2, "Arial/12" },
        { "a\\uc0 \\u55357\\uc1 \\u56832\\'3fb", "a?b", 2, "Arial/12" },
        { "a\\uc0 \\u-10179\\u-8704 b", "a?b", 2, "Arial/12" },
        { "a\\u55357?b\\u56832?", "a?b?", 2, "Arial/12" },
        // Spaces of other widths are blanks; marks of no width are nothing.
        { "a\\u8195?b\\u8201?c\\emspace d\\enspace e", "a b c d e", 2, "Arial/12" },
        { "a\\u8203?b\\u8205?c\\u8206?d\\uc0\\u65279 e", "abcde", 2, "Arial/12" },
        { "a\\u8232?b\\u8233?c", "a/|b/|c", 2, "Arial/12" }, // the separators of lines and paragraphs
        { "a\\cell b\\cell\\row c", "a b /|c", 0, "Arial/12" },
        { "\\~\\_\\endash\\emdash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote\\cell\\tab\\-\\|",
            " -\x96\x97\x95\x91\x92\x93\x94 >", 0, "Arial/12" },
        // Breaks of pages, sections and columns end a paragraph that holds anything.
        { "one\\page two\\sect three\\column four", "one/|two/|three/|four", 4, "Arial/12" },
        { "a\\par\\page\\sect b", "a/|b", 2, "Arial/12" },
        { "a\\line b\\\nc", "a/|b/|c", 0, "Arial/12" },
        // Line breaks as "\\u" letters are paragraph breaks; a carriage return and its line feed are one.
        { "\\uc0 a\\u10 b", "a/|b", 2, "Arial/12" },
        { "\\uc0 a\\u13 b", "a/|b", 2, "Arial/12" },
        { "\\uc0 a\\u13\\u10 b\\u13\\u10 c", "a/|b/|c", 2, "Arial/12" },
        { "a\\u13\\'3f\\u10\\'3fb", "a/|b", 2, "Arial/12" },
        { "\\uc0 a\\u10\\u13 b\\u10\\u10 c\\u13\\u13 d", "a/|/|b/|/|c/|/|d", 2, "Arial/12" },
        { "a{\\field{\\*\\fldinst SYMBOL 10}{\\fldrslt}}b", "a/|b", 2, "Arial/12" },
        { "{\\*\\shppict{\\pict x}}{\\*\\unknown y}z", "z", 0, "Arial/12" },
        { "{\\stylesheet{\\s1 Normal;}}{\\info{\\title T}}x", "x", 0, "Arial/12" },
        { "{\\header h}x", "x", 0, "Arial/12" },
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
    // pandoc ends each cell's paragraph itself: no blank and no paragraph of a blank is added.
    auto pandoc = Import(WithTable("{\\trowd \\trgaph120\\clbrdrb\\brdrs\\cellx4320\\cellx8640\\trkeep\\intbl"
                                   "{{\\intbl {\\pard \\ql \\f0 \\sa0 \\li0 \\fi0 \\b A\\par}\\cell}"
                                   "{\\intbl {\\pard \\ql \\f0 \\sa0 \\li0 \\fi0 B\\par}\\cell}}\\intbl\\row}"
                                   "{\\pard \\ql after\\par}")
                             .c_str());
    EXPECT_EQ(Shown(*pandoc), "A/|B/|after/|");

    // Word's theme fonts are entries of the table like any other.
    auto theme = Import("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\fhiminor\\f31506\\fbidi \\froman"
                        "\\fcharset0\\fprq2{\\*\\panose 02020603050405020304}Times New Roman;}}a\\f31506 b}");
    EXPECT_EQ(FormatAt(*theme, 0, 0), "Arial/12");
    EXPECT_EQ(FormatAt(*theme, 0, 1), "Times New Roman/12");
}

// The letters of a paragraph, in UTF-8: each byte read in the character set of its font.
std::string Letters(FormattedText& t, int p = 0)
{
    std::string out;
    for (int i = 0; i < t.GetPar(p)->GetNumOfChars(); ++i) {
        const auto& z = t.GetPar(p)->chars[static_cast<size_t>(i)];
        if (z.code == 10 || z.HasNoVisibleSelection())
            continue;
        AppendUtf8(out, CharSetCodePoint(t.GetFont(Position(p, i)).logFont.lfCharSet, z.code));
    }
    return out;
}

// A byte keeps the character set the document gave it, whether a face is installed for that set
// or not: the entry keeps the face and the set, and the export writes both back. The fake fonts
// have no face of the document's name and none that holds Cyrillic; the real ones hold most sets.
TEST_F(RTFImportTest, LettersKeepTheirCharacterSetWhateverFacesAreInstalled)
{
    struct Case {
        const char* font;
        const char* body;
        const char* letters;
        const char* face;
    } cases[] = {
        // WordPad: its default face, not installed here.
        { "\\fnil\\fcharset204 Tahoma", "\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2", "\u041f\u0440\u0438\u0432\u0435\u0442", "Tahoma" },
        { "\\fnil\\fcharset238 Tahoma", "\\'a3\\'f3d\\'9f", "\u0141\u00f3d\u017a", "Tahoma" },
        // Word: a script added to the face name.
        { "\\fswiss\\fcharset204\\fprq2 Arial Cyr", "\\'cf\\'f0", "\u041f\u0440", "Arial Cyr" },
        { "\\froman\\fcharset238\\fprq2 Times New Roman CE", "\\'a3\\'f3", "\u0141\u00f3", "Times New Roman CE" },
        { "\\fswiss\\fcharset161\\fprq2 Arial Greek", "\\'c3\\'e5", "\u0393\u03b5", "Arial Greek" },
        // An installed face, with a set it may lack.
        { "\\fswiss\\fcharset204 Arial", "\\'cf\\'f0", "\u041f\u0440", "Arial" },
        // "\u" letters under a face not installed: stored in a set that holds them, never "?".
        { "\\fnil\\fcharset0 Tahoma", "\\u1055\\'3f\\u1088\\'3f\\u322\\'3f!", "\u041f\u0440\u0142!", "Tahoma" },
        { "\\fnil\\fcharset204 Tahoma", "\\u1057\\'3fa\\u233\\'3f", "\u0421a\u00e9", "Tahoma" },
    };
    for (const char* backend : { "fake", "freetype" }) {
        ASSERT_TRUE(UseFontBackend(backend));
        for (const auto& c : cases) {
            const std::string rtf = std::string("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0") + c.font + ";}}\\f0 " + c.body + "}";
            auto t = Import(rtf.c_str());
            EXPECT_EQ(Letters(*t), c.letters) << backend << " " << rtf;
            EXPECT_STREQ(t->GetFont(Position(0, 0)).logFont.lfFaceName, c.face) << backend << " " << rtf;
            t->MarkAll();
            const KwString out = t->ExtractRTFText();
            auto again = Import(out);
            EXPECT_EQ(Letters(*again), c.letters) << backend << " " << static_cast<const char*>(out);
            EXPECT_STREQ(again->GetFont(Position(0, 0)).logFont.lfFaceName, c.face) << backend;
        }
        LiveFont::FlushCache();
    }
}

// A run that starts with a "\u" letter its set lacks: the letter goes to an entry of another set,
// and the rest of the run stays in the run's own set and format, at the start of the document,
// after a "\plain" and around a group, on either font backend and after an export.
TEST_F(RTFImportTest, ARunStartingWithALetterOfAnotherSetKeepsItsOwnSetAndFormat)
{
    struct Case {
        const char* font;
        const char* body;
        std::vector<const char*> letters; // per paragraph
        std::vector<const char*> formats; // per character of the last paragraph, "" where any
    } cases[] = {
        { "\\fswiss Arial", "\\u1078\\'3f caf\\'e9", { "\u0436 caf\u00e9" }, {} },
        { "\\fnil\\fcharset204 Tahoma", "\\u322\\'3f \\'cf\\'f0\\'e8", { "\u0142 \u041f\u0440\u0438" }, {} },
        { "\\fswiss Arial", "\\fs30 \\u1078\\'3f\\par\\plain\\f0\\fs30 \\u1078\\'3f{\\b y}z\\'e9",
            { "\u0436", "\u0436yz\u00e9" }, { "Arial/15", "Arial/15b", "Arial/15", "Arial/15" } },
        // A fresh bold group that starts with the letter.
        { "\\fswiss Arial", "a{\\b \\u1078\\'3f\\'e9}\\'e9", { "a\u0436\u00e9\u00e9" },
            { "Arial/12", "Arial/12b", "Arial/12b", "Arial/12" } },
        // AbiWord: "\uc0" letters and "\'xx" Latin-1, each run a group.
        { "\\fswiss Arial", "{Start }{\\uc0\\u1045\\u1097\\u1105 }{ caf\\'e9 end.}",
            { "Start \u0415\u0449\u0451 caf\u00e9 end." }, {} },
        // Every control word of a replacement counts as one of its characters.
        { "\\fswiss Arial", "\\uc2\\u1078\\'3f\\i x\\uc2\\u1079\\unknown\\'3fy", { "\u0436x\u0437y" },
            { "Arial/12", "Arial/12", "Arial/12", "Arial/12" } },
    };
    for (const char* backend : { "fake", "freetype" }) {
        ASSERT_TRUE(UseFontBackend(backend));
        for (const auto& c : cases) {
            const std::string rtf = std::string("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0") + c.font + ";}}\\f0 " + c.body + "}";
            auto t = Import(rtf.c_str());
            t->MarkAll();
            const KwString out = t->ExtractRTFText();
            auto again = Import(out);
            for (FormattedText* d : { t.get(), again.get() }) {
                const std::string where = std::string(backend) + " " + (d == t.get() ? rtf : std::string(out));
                ASSERT_EQ(d->GetNumOfPars(), static_cast<int>(c.letters.size())) << where;
                for (size_t p = 0; p < c.letters.size(); ++p)
                    EXPECT_EQ(Letters(*d, static_cast<int>(p)), c.letters[p]) << where;
                const int last = d->GetNumOfPars() - 1;
                for (size_t i = 0; i < c.formats.size(); ++i)
                    EXPECT_EQ(FormatAt(*d, last, static_cast<int>(i)), c.formats[i]) << where << " at " << i;
            }
        }
        LiveFont::FlushCache();
    }
}

// The import's entries are counted exactly once it ends: one use per character and the caret's,
// none left over for the formats it read.
TEST_F(RTFImportTest, EntriesOfTheImportCountTheirCharacters)
{
    auto t = Import(WithTable("\\u1078\\'3fa{\\b\\u322\\'3f}{\\i}b\\par\\plain\\u945\\'3f").c_str());
    std::vector<int> counted(static_cast<size_t>(t->GetNumOfFonts()));
    for (int p = 0; p < t->GetNumOfPars(); ++p)
        for (const auto& z : t->GetPar(p)->chars)
            ++counted.at(static_cast<size_t>(z.font));
    int surplus = 0;
    for (int f = 0; f < t->GetNumOfFonts(); ++f) {
        EXPECT_GE(t->GetFont(f)->GetUsage(), counted[static_cast<size_t>(f)]) << f;
        surplus += t->GetFont(f)->GetUsage() - counted[static_cast<size_t>(f)];
    }
    EXPECT_EQ(surplus, 1) << "the caret's";
}

// A face that is not installed keeps the family and pitch its entry gave, and the export writes
// them back; an installed face has its own.
TEST_F(RTFImportTest, FacesNotInstalledKeepTheirFamilyAndPitch)
{
    auto t = Import("{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss\\fprq2 Cambria;}{\\f1\\froman\\fprq1 Arial;}}\\f0 x\\f1 y}");
    EXPECT_EQ(t->GetFont(Position(0, 0)).logFont.lfPitchAndFamily, 0x22);
    t->MarkAll();
    const std::string out = static_cast<const char*>(t->ExtractRTFText());
    EXPECT_NE(out.find("\\fswiss\\fprq2 Cambria;"), std::string::npos) << out;
    EXPECT_EQ(Import(out.c_str())->GetFont(Position(0, 0)).logFont.lfPitchAndFamily, 0x22) << out;
    EXPECT_NE(t->GetFont(Position(0, 1)).logFont.lfPitchAndFamily, 0x11) << "Arial is installed";
    // A face set afterwards starts from its own.
    FormattedText::Font f = t->GetFont(Position(0, 0));
    f.SetFaceName("Other");
    EXPECT_EQ(f.logFont.lfPitchAndFamily, 0);
}

TEST_F(RTFImportTest, BinaryPayloadsAreSkippedWhole)
{
    // Zero bytes inside a payload are data when the length of the input is known.
    using namespace std::string_literals;
    const std::string withZeros = WithTable("a{\\pict\\bin4 \0}\0{}b\\bin1 \0c"s);
    FormattedText text(nullptr);
    text.InitWithRTF(KwString(withZeros.data(), static_cast<int>(withZeros.size())), false, nullptr, false, nullptr,
        -1, 1.0);
    EXPECT_EQ(Shown(text), "abc");
    // The bytes after "\binN" are data, even braces and backslashes among them.
    EXPECT_EQ(Shown(*Import(WithTable("a\\bin4 {}\\xb").c_str())), "ab");
    EXPECT_EQ(Shown(*Import(WithTable("a{\\*\\blipuid x}{\\pict\\bin3 }}}b}c").c_str())), "ac");
    // A count beyond the input ends the input; no count skips nothing.
    EXPECT_EQ(Shown(*Import("{\\rtf1 a\\bin99999 xyz")), "a");
    EXPECT_EQ(Shown(*Import("{\\rtf1 a\\bin xyz}")), "axyz");
}

// Sizes in half points keep their half point as pixels where one lies between the whole points,
// and an export writes them back.
TEST_F(RTFImportTest, HalfPointSizes)
{
    using F = FormattedText::Font;
    const int dpi = F::ScreenDpi();
    for (int halfPoints = 2; halfPoints <= 60; ++halfPoints) {
        const std::string body = "\\fs" + std::to_string(halfPoints) + " x";
        auto t = Import(WithTable(body).c_str());
        const LONG height = t->GetFont(Position(0, 0)).logFont.lfHeight;
        const LONG below = F::HeightOfPoints(halfPoints / 2, dpi), above = F::HeightOfPoints((halfPoints + 1) / 2, dpi);
        if (halfPoints % 2 == 0)
            EXPECT_EQ(height, below) << body;
        else
            EXPECT_TRUE(height != below && (height > above || height == above)) << body << " " << height;
        t->MarkAll();
        auto again = Import(t->ExtractRTFText());
        EXPECT_EQ(again->GetFont(Position(0, 0)).logFont.lfHeight, height) << body;
    }
    // The largest size, 288 points, is written as itself.
    auto largest = Import(WithTable("\\fs576 x").c_str());
    largest->MarkAll();
    EXPECT_NE(std::string(largest->ExtractRTFText()).find("\\fs576"), std::string::npos);
    // 10.5 points at 96 pixels per inch are 14 pixels, between 10 points (13) and 11 (15).
    if (dpi == 96) {
        auto t = Import(WithTable("\\fs21 x").c_str());
        EXPECT_EQ(t->GetFont(Position(0, 0)).logFont.lfHeight, -14);
        t->MarkAll();
        EXPECT_NE(std::string(t->ExtractRTFText()).find("\\fs21"), std::string::npos);
    }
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

    // Paragraph properties set inside a group end with it: a paragraph that starts there and
    // holds nothing when it ends takes back those from before.
    auto grouped = Import(WithTable("\\pard\\li360{\\qc\\li720\\tx720 A\\par}B\\par{\\qr C}\\par").c_str());
    EXPECT_EQ(Shown(*grouped), "A/|B/|C/|");
    EXPECT_EQ(grouped->GetPar(0)->alignment, 1);
    EXPECT_EQ(grouped->GetPar(0)->leftIndent, 48);
    EXPECT_EQ(grouped->GetPar(1)->alignment, 0);
    EXPECT_EQ(grouped->GetPar(1)->leftIndent, 24);
    EXPECT_TRUE(grouped->GetPar(1)->tabs.empty());
    EXPECT_EQ(grouped->GetPar(2)->alignment, 2) << "a paragraph that holds text keeps them";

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
        // A \pntext group of no list is the item's one bullet, as text.
        { "{\\pntext\\'B7\\tab}A\\par B", "*>A/|B", { 0, 0, -1 } },
        // The contents of \pntxta and \pntxtb never reach the text.
        { "{\\pntxta .}{\\pntxtb .}A", "A", { 0, -1, -1 } },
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

// A level text of any length reads whole, also of 10 and 13 characters, whose length byte is a
// line break written as an escape; in the list table and in an override's own level words.
TEST_F(RTFImportTest, LevelTextsOfEveryLengthNumberTheirItems)
{
    const std::string letters = "abcdefghijklmnopq";
    for (size_t length = 1; length <= 18; ++length) {
        char lengthByte[8];
        std::snprintf(lengthByte, sizeof lengthByte, "\\'%02x", static_cast<unsigned>(length));
        const std::string suffix = letters.substr(0, length - 1);
        const std::string level = std::string("\\levelnfc0\\levelstartat1{\\leveltext") + lengthByte + "\\'00" + suffix
            + ";}{\\levelnumbers\\'01;}";
        const std::string inTable = "{\\*\\listtable{\\list{\\listlevel" + level + "}\\listid7}}"
            "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}";
        const std::string inOverride = "{\\*\\listtable{\\list{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ;}}"
            "\\listid7}}{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0" + level + "\\ls1}}";
        for (const std::string& lists : { inTable, inOverride }) {
            auto t = Import(WithTable(lists + "\\pard\\ls1 one\\par two\\par").c_str());
            EXPECT_EQ(Letters(*t, 0), "1" + suffix + "\tone") << length << lists;
            EXPECT_EQ(Letters(*t, 1), "2" + suffix + "\ttwo") << length << lists;
        }
    }
}

// List text after a page break inside a paragraph is the next paragraph's number, with the list
// words before or after it.
TEST_F(RTFImportTest, ListTextAfterAPageBreakNumbersTheParagraphAfterIt)
{
    const std::string lists = "{\\*\\listtable{\\list{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}}\\listid1}}"
                              "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}";
    for (const char* item : { "{\\listtext 1.\\tab}\\pard\\ls1 two\\par", "\\pard\\ls1{\\listtext 1.\\tab}two\\par" }) {
        auto t = Import(WithTable(lists + "\\pard one\\page" + item).c_str());
        ASSERT_GE(t->GetNumOfPars(), 2) << item;
        EXPECT_EQ(Letters(*t, 0), "one") << item;
        EXPECT_EQ(Letters(*t, 1), "1.\ttwo") << item;
    }
}

// Lists as common writers write them, one bulleted and one numbered of two items each: every
// item gets exactly one bullet or number, and no text of their list words reaches the paragraph.
// An item as AbiWord writes it: its list text, its own list words, the older words and its list
// and level, its text and its paragraph mark in groups of their own.
// An override as AbiWord writes it, with a level of its own: bulleted, or numbered under a bullet.
std::string AbiOverride(int ls, bool bullet, const std::string& levelText = "\\'03\\'00\\'01.")
{
    return std::string("{\\listoverride\\listoverridecount0\\listid1")
        + (bullet ? "\\levelnfc23\\levelstartat0{\\leveltext\\'01\\u8226 ;}{\\levelnumbers;}"
                  : "\\levelnfc0\\levelstartat1{\\leveltext" + levelText + ";}")
        + "\\ls" + std::to_string(ls) + "}";
}

std::string AbiItem(int ls, int level, bool bullet, const std::string& text)
{
    const std::string indent = "\\fi-431\\li" + std::to_string(720 * (level + 1));
    return "{\\listtext\\pard" + indent + (bullet ? "\\bullet \t}" : " \t}") + "\\pard\\plain{\\ltrpar\\ql" + indent
        + "\\s28{\\*\\abilist\\abilistid" + std::to_string(ls) + "\\abilistlevel1{\\abilistdelim %L.}}"
        + (bullet ? "{\\*\\pn\\pnql\\pnstart0\\pnlvlblt{\\pntxtb\\bullet}}"
                  : "{\\*\\pn\\pnql\\pnstart1\\pnprev\\pnlvl9\\pndec{\\pntxtb }{\\pntxta .}}")
        + "\\ls" + std::to_string(ls) + "\\ilvl" + std::to_string(level) + "\\itap0{\\s28\\f0\\fs24{\\*\\listtag0}" + text
        + "}{\\s28\\f0\\fs24{\\*\\listtag0}\\par}\n}";
}

TEST_F(RTFImportTest, ListsOfCommonWritersGiveEachItemOneBulletOrNumber)
{
    const std::string listTable = "{\\*\\listtable"
        "{\\list\\listtemplateid1{\\listlevel\\levelnfc23\\leveljc0\\levelstartat1\\levelfollow0"
        "{\\leveltext \\'01\\u8226 ?;}{\\levelnumbers;}\\fi-360\\li720}"
        "{\\listlevel\\levelnfc23\\levelstartat1{\\leveltext \\'01\\u9702 ?;}{\\levelnumbers;}}\\listid1}"
        "{\\list\\listtemplateid2{\\listlevel\\levelnfc0\\leveljc0\\levelstartat1\\levelfollow0"
        "{\\leveltext \\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}"
        "{\\listlevel\\levelnfc4\\levelstartat1{\\leveltext \\'02\\'01);}{\\levelnumbers\\'01;}}\\listid2}}"
        "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}"
        "{\\listoverride\\listid2\\listoverridecount0\\ls2}}";
    const std::string head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\ftech\\fcharset2 Symbol;}}";
    struct Case {
        const char* writer;
        std::string rtf;
        const char* shown;
        int numbering[4];
    } cases[] = {
        { "word",
            head + listTable
                + "{\\listtext\\pard\\plain\\ltrpar \\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\f1\\fs20\\loch\\af1\\hich\\af1\\dbch\\af0 "
                  "\\'b7\\tab}\\pard\\plain \\ltrpar\\ql \\fi-360\\li720\\ls1\\ilvl0 One\\par"
                  "{\\listtext\\pard\\plain\\ltrpar \\f1\\fs20 \\'b7\\tab}\\ls1\\ilvl0 Two\\par"
                  "\\pard{\\listtext\\pard\\plain\\ltrpar \\f0 1.\\tab}\\ls2\\ilvl0 Three\\par"
                  "{\\listtext\\pard\\plain\\ltrpar \\f0 2.\\tab}\\ls2\\ilvl0 Four\\par}",
            "*>One/|*>Two/|1.>Three/|2.>Four/|", { 1, 1, 0, 0 } },
        // A list table without list text: the numbers are made from the levels.
        { "list table alone",
            head + listTable
                + "\\pard\\ls1\\ilvl0 One\\par\\ls1\\ilvl0 Two\\par\\pard\\ls2\\ilvl0 Three\\par\\ls2\\ilvl1 a\\par"
                  "\\ls2\\ilvl0 Four\\par}",
            "*>One/|*>Two/|1.>Three/|a)>a/|2.>Four/|", { 1, 1, 0, 0 } },
        { "wordpad",
            head + "{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}\\fi-200\\li200 One\\par"
                   "{\\pntext\\f1\\'B7\\tab}Two\\par"
                   "\\pard{\\pntext\\f0 1.\\tab}{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart1\\pndec{\\pntxta.}}"
                   "\\fi-200\\li200 Three\\par{\\pntext\\f0 2.\\tab}Four\\par}",
            "*>One/|*>Two/|1.>Three/|2.>Four/|", { 1, 1, 0, 0 } },
        // Overrides whose ids stand around groups of their own: levels (AbiWord's), and a restart
        // (Word's), which counts on its own from its start; list text without a number is none.
        { "override groups",
            head + listTable
                + "{\\*\\listoverridetable{\\listoverride\\listoverridecount0\\listid2\\levelnfc0{\\leveltext \\'02\\'00.;}"
                  "{\\levelnumbers\\'01;}\\ls7}{\\listoverride\\listid2\\listoverridecount1{\\lfolevel\\listoverridestartat"
                  "\\levelstartat1}\\ls8}}"
                  "{\\listtext\\pard\\fi-431\\li720  \\tab}\\pard\\ls7\\ilvl0 One\\par{\\listtext  \\tab}\\ls7\\ilvl0 Two\\par"
                  "\\pard\\ls8\\ilvl0 Three\\par\\ls7\\ilvl0 Four\\par}",
            "1.>One/|2.>Two/|1.>Three/|3.>Four/|", { 0, 0, 0, 0 } },
        // Each "\\pnlvlN" level counts on its own; a start at the largest number stays there.
        { "pn levels",
            head + "{\\*\\pn\\pnlvlbody\\pndec\\pnstart1{\\pntxta .}}One\\par\\pard{\\*\\pn\\pnlvl2\\pnlcltr\\pnstart1"
                   "{\\pntxta )}}a\\par\\pard{\\*\\pn\\pnlvlbody\\pndec{\\pntxta .}}Two\\par\\pard Plain\\par\\pard"
                   "{\\*\\pn\\pnlvlbody\\pndec\\pnstart2147483647}Big\\par\\pard{\\*\\pn\\pnlvlbody\\pndec}Bigger\\par}",
            "1.>One/|a)>a/|2.>Two/|Plain/|2147483647>Big/|2147483647>Bigger/|", { 0, 0, 0, 0 } },
        // A "\\pnlvl2" level counts again from its start under a new "\\pnlvl1" item.
        { "pn outline levels",
            head + "{\\*\\pn\\pnlvl1\\pndec{\\pntxta .}}A\\par{\\*\\pn\\pnlvl2\\pnlcltr{\\pntxta )}}a\\par"
                   "{\\*\\pn\\pnlvl2\\pnlcltr{\\pntxta )}}b\\par{\\*\\pn\\pnlvl1\\pndec{\\pntxta .}}B\\par"
                   "{\\*\\pn\\pnlvl2\\pnlcltr{\\pntxta )}}a\\par}",
            "1.>A/|a)>a/|b)>b/|2.>B/|a)>a/|", { 0, 0, 0, 0 } },
        // A list item's words set inside a group end with it, as AbiWord's tables need.
        { "group ends", head + listTable + "\\pard{\\ltrpar\\ls2\\ilvl0 One\\par}After\\par{\\ls1\\ilvl0 B\\row}C\\par}",
            "1.>One/|After/|*>B/|C/|", { 0, 0, 1, 0 } },
        // AbiWord's nested lists: one list table, an override of its own level words for each
        // list, each item with its list text, its own list words and the older ones. A bullet item
        // starts the numbers under it again; a new override is a new list.
        { "abiword nested lists",
            head + "{\\*\\listtable{\\list\\listtemplateid1000{\\listlevel\\levelnfc23\\levelstartat0{\\leveltext\\'01\\u8226 ;}"
                   "{\\levelnumbers;}}{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'03\\'00\\'01.;}{\\levelnumbers\\'01\\'02;}}"
                   "\\listid1}}{\\*\\listoverridetable" + AbiOverride(1, true) + AbiOverride(2, false) + AbiOverride(3, false) + "}"
                + AbiItem(1, 0, true, "Fruit") + AbiItem(2, 1, false, "Apple") + AbiItem(2, 1, false, "Pear")
                + AbiItem(1, 0, true, "Veg") + AbiItem(3, 1, false, "Carrot") + AbiItem(3, 1, false, "Leek") + "}",
            "*>Fruit/|1.>Apple/|2.>Pear/|*>Veg/|1.>Carrot/|2.>Leek/|", { 1, 0, 0, 1 } },
        // AbiWord's numbered list in a numbered list, beside a bulleted one: a place above takes
        // the format of the override its item had, not the list's own level (a bullet here).
        { "abiword numbers in numbers",
            head + "{\\*\\listtable{\\list\\listtemplateid1000{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}}"
                   "{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ;}}{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}}"
                   "\\listid1}}{\\*\\listoverridetable" + AbiOverride(1, false, "\\'02\\'00.") + AbiOverride(2, true)
                + AbiOverride(3, false, "\\'04\\'00.\\'01.") + AbiOverride(4, false, "\\'06\\'00.\\'01.\\'02.") + "}"
                + AbiItem(1, 0, false, "One") + AbiItem(2, 1, true, "a") + AbiItem(1, 0, false, "Two")
                + AbiItem(3, 1, false, "x") + AbiItem(4, 2, false, "q") + AbiItem(4, 2, false, "r")
                + AbiItem(3, 1, false, "y") + "}",
            "1.>One/|*>a/|2.>Two/|2.1.>x/|2.1.1.>q/|2.1.2.>r/|2.2.>y/|", { 0, 1, 0, 0 } },
        // A numbered level under a bulleted one, as Word writes it: the bullet starts it again,
        // and the bullet level's place in its text shows nothing, nor the dot after it.
        { "numbers under bullets",
            head + "{\\*\\listtable{\\list{\\listlevel\\levelnfc23{\\leveltext \\'01\\u8226 ?;}}{\\listlevel\\levelnfc0"
                   "{\\leveltext \\'04\\'00.\\'01.;}}\\listid5}}{\\*\\listoverridetable{\\listoverride\\listid5\\ls5}}"
                   "\\pard\\ls5\\ilvl0 A\\par\\ls5\\ilvl1 a\\par\\ls5\\ilvl1 b\\par\\ls5\\ilvl0 B\\par\\ls5\\ilvl1 c\\par}",
            "*>A/|1.>a/|2.>b/|*>B/|1.>c/|", { 1, 0, 0, 1 } },
        // The list table's level decides over a bullet the paragraph carried on.
        { "a numbered level after a bullet",
            head + listTable + "{\\*\\pn\\pnlvlblt}\\ls1 A\\par\\ls2\\ilvl0 B\\par}", "*>A/|1.>B/|", { 1, 0, -1, -1 } },
        // List text of an item of no known list stays its one bullet.
        { "list text alone", head + "{\\pntext\\f1\\'B7\\tab}One\\par{\\listtext 1.\\tab}Two\\par}",
            "*>One/|1.>Two/|", { 0, 0, -1, -1 } },
    };
    for (const auto& c : cases) {
        auto t = Import(c.rtf.c_str(), { .finish = true });
        EXPECT_EQ(Shown(*t), c.shown) << c.writer;
        for (int p = 0; p < 4 && c.numbering[p] >= 0; ++p)
            EXPECT_EQ(t->GetPar(p)->numbering, c.numbering[p]) << c.writer << " paragraph " << p;
        // The export reads back the same items.
        t->MarkAll();
        const KwString out = t->ExtractRTFText();
        EXPECT_EQ(Shown(*Import(out, { .finish = true })), c.shown) << c.writer << ": " << static_cast<const char*>(out);
    }
}

// Items in table cells with paragraphs of their own, items of several lines and nested tables,
// as LibreOffice and AbiWord write them: each item keeps its one marker and its number.
TEST_F(RTFImportTest, ItemsInCellsOfSeveralLinesAndInNestedTables)
{
    const std::string head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}{\\*\\listtable"
                             "{\\list{\\listlevel\\levelnfc23{\\leveltext \\'01\\u8226 ?;}}\\listid1}"
                             "{\\list{\\listlevel\\levelnfc0{\\leveltext \\'02\\'00.;}}\\listid2}}"
                             "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}{\\listoverride\\listid2\\ls2}}";
    const std::string row = "\\trowd\\cellx1000\\cellx2000\\cellx3000";
    struct Case {
        const char* what;
        std::string body;
        const char* shown;
        std::vector<int> numbering;
    } cases[] = {
        { "items after a paragraph mark in later cells",
            row + "\\pard\\intbl plain\\cell\\pard\\intbl\\ls1 bullet a\\par\\ls1 bullet b\\cell"
                  "\\pard\\intbl\\ls2 num a\\par\\ls2 num b\\cell\\row\\pard After\\par",
            "plain/|*>bullet a/|*>bullet b/|1.>num a/|2.>num b/|After/|", { 0, 1, 1, 0, 0, 0 } },
        { "a paragraph before a list in a cell",
            row + "\\pard\\intbl para\\par\\ls1 item\\cell\\pard\\intbl x\\cell\\row",
            "para/|*>item/|x /|", { 0, 1, 0 } },
        { "items of one cell each", row + "\\pard\\intbl\\ls1 b\\cell\\pard\\intbl\\ls2 n\\cell\\pard\\intbl p\\cell\\row",
            "\x95>b 1.>n p /|", { 0 } },
        // LibreOffice's item of two lines, and AbiWord's without list text: the second line goes
        // on as the item, without a marker and without a number.
        { "a numbered item of two lines",
            "\\pard{\\listtext 1.\\tab}\\ls2\\fi-360\\li720 first line\\line second line\\par"
            "{\\listtext 2.\\tab}\\ls2 item two\\par",
            "1.>first line/|second line/|2.>item two/|", { 0, 0, 0 } },
        { "items without list text", "\\pard\\ls2 a\\line b\\line c\\par\\ls2 d\\par", "1.>a/|b/|c/|2.>d/|",
            { 0, 0, 0, 0 } },
        { "a line separator in an item", "\\pard\\ls2 a\\u8232?b\\par\\ls2 c\\par", "1.>a/|b/|2.>c/|", { 0, 0, 0 } },
        { "a bulleted item of two lines", "\\pard\\ls1 a{\\line}b\\par\\ls1 c\\par\\pard d\\line e\\par",
            "*>a/|b/|*>c/|d/|e/|", { 1, 0, 1, 0, 0 } },
        // Nested cells part their text as cells do, inside the cell that holds them (their row's
        // end stands in its properties); the text for readers without nested tables is not read.
        { "a nested table",
            row + "\\pard\\intbl outer\\cell\\pard\\intbl\\itap2 alpha\\nestcell beta\\nestcell"
                  "{\\*\\nesttableprops\\trowd\\cellx100\\cellx200\\nestrow}{\\nonesttables\\par}\\pard\\intbl\\cell\\row",
            "outer alpha beta /|", { 0 } },
        // Rows of a nested table after a paragraph of its cell: each row is a paragraph of the
        // cell, its cells parted by blanks, and so is the paragraph after them.
        { "rows of a nested table after a paragraph",
            row + "\\pard\\intbl intro\\par"
                  "\\pard\\intbl\\itap2 a1\\nestcell\\pard\\intbl\\itap2 b1\\nestcell"
                  "{\\*\\nesttableprops\\trowd\\cellx100\\cellx200\\nestrow}{\\nonesttables\\par}"
                  "\\pard\\intbl\\itap2 a2\\nestcell\\pard\\intbl\\itap2 b2\\nestcell"
                  "{\\*\\nesttableprops\\trowd\\cellx100\\cellx200\\nestrow}{\\nonesttables\\par}"
                  "\\pard\\intbl after\\cell\\pard\\intbl right\\cell\\row",
            "intro/|a1 b1 /|a2 b2 /|after/|right /|", { 0, 0, 0, 0, 0 } },
        { "a nested cell of two paragraphs in a later row",
            row + "\\pard\\intbl\\itap2 a1\\nestcell b1\\nestcell"
                  "{\\*\\nesttableprops\\trowd\\cellx100\\cellx200\\nestrow}"
                  "\\pard\\intbl\\itap2 a2\\nestcell x\\par y\\nestcell"
                  "{\\*\\nesttableprops\\trowd\\cellx100\\cellx200\\nestrow}\\cell\\row",
            "a1 b1 /|a2/|x/|y/|", { 0, 0, 0, 0 } },
        { "a nested cell of several paragraphs first in its cell",
            row + "\\pard\\intbl\\itap2 x\\par\\pard\\intbl\\itap2 y\\nestcell\\pard\\intbl\\itap2 z\\nestcell"
                  "{\\*\\nesttableprops\\trowd\\cellx100\\cellx200\\nestrow}\\cell\\row",
            "x/|y/|z /|", { 0, 0, 0 } },
        { "items in a nested table",
            row + "\\pard\\intbl\\itap2\\ls2 inner num\\nestcell\\pard\\intbl\\itap2\\ls1 inner bullet\\nestcell"
                  "{\\*\\nesttableprops\\trowd\\cellx100\\cellx200\\nestrow}{\\nonesttables\\par}\\pard\\intbl\\cell\\row",
            "1.>inner num \x95>inner bullet /|", { 0 } },
        // An empty paragraph in a list is no item: it has no marker and takes no number.
        { "an empty paragraph", "\\pard\\ls2 a\\par\\par\\ls2 b\\par", "1.>a/|/|2.>b/|", { 0, 0, 0 } },
    };
    for (const auto& c : cases) {
        auto t = Import((head + c.body + "}").c_str(), { .finish = true });
        EXPECT_EQ(Shown(*t), c.shown) << c.what;
        for (size_t p = 0; p < c.numbering.size(); ++p)
            EXPECT_EQ(t->GetPar(static_cast<int>(p))->numbering, c.numbering[p]) << c.what << " paragraph " << p;
    }
    // An item's later line stands at the indent of the item's text.
    auto lines = Import((head + "\\pard\\ls2\\fi-360\\li720 a\\line b\\par c}").c_str());
    EXPECT_EQ(lines->GetPar(1)->leftIndent, 48);
    EXPECT_EQ(lines->GetPar(1)->firstIndent, 0);
    EXPECT_EQ(lines->GetPar(2)->firstIndent, -24);
}

std::string Repeated(const std::string& s, size_t n)
{
    std::string out;
    out.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i)
        out += s;
    return out;
}

const char* const kListsHead = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}{\\*\\listtable"
                               "{\\list{\\listlevel\\levelnfc23{\\leveltext \\'01\\u8226 ?;}}\\listid1}"
                               "{\\list{\\listlevel\\levelnfc0{\\leveltext \\'02\\'00.;}}\\listid2}}"
                               "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}{\\listoverride\\listid2\\ls2}}";

// A footnote's text is not the body's, whether its group is marked ignorable or not, as AbiWord
// and Word write it: the item it stands in keeps its paragraph, marker, number and indents. Nor
// is the text of a header or a footer, which a section may begin with among the items.
TEST_F(RTFImportTest, NotesHeadersAndFootersAreNotBodyText)
{
    struct Case {
        const char* what;
        std::string body;
        const char* shown;
    } cases[] = {
        { "a note of two paragraphs in a numbered item",
            "\\pard\\ls2\\fi-360\\li720 item with a note{\\chftn}{\\footnote \\pard\\plain{\\chftn} The note.\\par"
            "\\pard\\plain second note para}{ and tail}\\par\\pard\\ls2\\fi-360\\li720 second\\par\\pard\\ls2\\fi-360\\li720 third\\par",
            "1.>item with a note1 and tail/|2.>second/|3.>third/|" },
        { "a note without a paragraph mark",
            "\\pard\\ls2\\fi-360\\li720 one{\\footnote \\pard\\plain {\\super\\chftn} The note.} tail\\par\\ls2 two\\par",
            "1.>one tail/|2.>two/|" },
        { "a note in a bulleted item",
            "\\pard\\ls1\\fi-360\\li720 bullet{\\super\\chftn}{\\footnote\\pard\\plain\\s1\\qc note\\par}\\par\\ls1 two\\par",
            "*>bullet1/|*>two/|" },
        { "a marked note and a separator", "\\pard\\li720 a{\\*\\footnote x\\par}b{\\ftnsep \\chftnsep\\par}c\\par", "abc/|" },
        // The marks of automatic notes count from the document's first number; a note with a
        // mark of its own shows that mark.
        { "marks of three notes from a first number",
            "\\ftnstart7\\pard\\li720 a{\\super\\chftn{\\*\\footnote\\chftn x}} b{\\super *}{\\footnote * y}"
            " c{\\super\\chftn}{\\footnote\\pard\\plain\\chftn z\\par}\\par\\pard\\li720 d{\\super\\chftn}{\\footnote w}\\par",
            "a7 b* c8/|d9/|" },
        // Footnotes and endnotes count apart, each from its first number in its format, as
        // LibreOffice and Word write them.
        { "footnotes and endnotes",
            "\\ftnstart1\\ftnnar\\aftnstart1\\aftnnrlc\\pard\\li720 Alpha{\\super\\chftn{\\*\\footnote\\chftn x}}"
            " Beta{\\super\\chftn{\\*\\footnote\\ftnalt\\chftn y}} Gamma{\\super\\chftn{\\*\\footnote\\chftn z}}"
            " Delta{\\super\\chftn{\\*\\footnote\\ftnalt\\chftn w}}\\par",
            "Alpha1 Betai Gamma2 Deltaii/|" },
        { "note formats from first numbers",
            "\\ftnstart5\\ftnnalc\\aftnstart27\\aftnnauc\\pard\\li720 A{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} n}"
            " B{\\super\\chftn}{\\footnote\\ftnalt\\pard\\plain\\chftn e} C{\\super\\chftn}{\\footnote\\pard\\plain\\chftn n}"
            " D{\\chftn}{\\footnote\\ftnalt\\pard\\plain\\chftn e} E{\\ftnnruc\\chftn}{\\footnote n}\\par",
            "Ae BAA Cf DBB EVII/|" },
        // The note symbols, *, dagger, double dagger and section, then each of them twice and
        // three times, as LibreOffice writes and shows them; endnotes count apart. A section's
        // words hold from there on; a mark's symbols are at most twenty.
        { "note symbols",
            "\\ftnnchi\\aftnnchi\\pard\\li720" + Repeated(" e{{\\super \\chftn{\\*\\footnote\\ftnalt \\chftn n}}}", 2)
                + Repeated(" w{{\\super \\chftn{\\*\\footnote \\chftn\\pard\\plain n}}}", 9) + "\\par",
            "e* e\x86 w* w\x86 w\x87 w\xa7 w** w\x86\x86 w\x87\x87 w\xa7\xa7 w***/|" },
        { "a section's note symbols",
            "\\sectd\\sftnnchi\\saftnnalc\\pard\\li720 a{\\super\\chftn}{\\footnote n} b{\\super\\chftn}{\\footnote\\ftnalt n}"
            " c{\\super\\chftn}{\\footnote n}\\par",
            "a* ba c\x86/|" },
        { "note symbols from a far first number",
            "\\ftnnchi\\ftnstart1000000\\pard\\li720 a{\\super\\chftn}{\\footnote n}\\par",
            "a\xa7\xa7\xa7\xa7\xa7\xa7\xa7\xa7\xa7\xa7\xa7\xa7\xa7\xa7\xa7\xa7\xa7\xa7\xa7\xa7/|" },
        { "a section's header and footer between items",
            "\\pard\\ls2\\li720 one\\par\\sect\\sectd{\\headerl \\pard\\plain\\qc Page\\par}{\\footer \\pard\\plain\\qr 2\\par}"
            "\\pard\\ls2\\li720 two{\\header x}\\par",
            "1.>one/|2.>two/|" },
    };
    for (const auto& c : cases) {
        auto t = Import((std::string(kListsHead) + c.body + "}").c_str(), { .finish = true });
        EXPECT_EQ(Shown(*t), c.shown) << c.what;
        for (int p = 0; p + 1 < t->GetNumOfPars(); ++p) {
            EXPECT_EQ(t->GetPar(p)->leftIndent, 48) << c.what << " paragraph " << p;
            EXPECT_EQ(t->GetPar(p)->alignment, 0) << c.what << " paragraph " << p;
        }
    }
}

// A note's mark is numbered when its note is read, or when the next mark comes without one; a
// list item's number or bullet put at its cell's start in between moves the mark with the text,
// and only the mark's own characters take the number: the cell's letters stay whole.
TEST_F(RTFImportTest, ANoteMarkNumberedLateRewritesOnlyItself)
{
    const std::string row = "\\trowd\\cellx1000\\cellx2000\\cellx3000";
    const std::string pnBullet = "{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}";
    struct Case {
        const char* what;
        std::string body;
        const char* shown;
    } cases[] = {
        { "marks without notes in numbered, bulleted and plain cells",
            "\\ftnnruc" + row + "\\pard\\intbl\\ls2 one{\\super\\chftn}\\cell\\pard\\intbl\\ls1 two{\\super\\chftn}\\cell"
                "\\pard\\intbl three{\\super\\chftn}\\cell\\row\\pard after\\par",
            "1.>oneI \x95>twoII threeIII /|after/|" },
        { "a mark without a note, then a note after the next cell's mark",
            "\\ftnnrlc" + row + "\\pard\\intbl\\ls2 Budapest{\\super\\chftn}\\cell Wien{\\super\\chftn}"
                "{\\*\\footnote\\pard note}\\cell\\row\\pard after\\par",
            "1.>Budapesti Wienii /|after/|" },
        { "an endnote after the cell of its numbered item",
            "\\aftnnruc\\aftnstart8" + row + "\\pard\\intbl\\ls2 abcdef{\\super\\chftn}\\cell{\\*\\footnote\\ftnalt\\pard note}"
                "gh\\cell\\row\\pard after\\par",
            "1.>abcdefVIII gh /|after/|" },
        { "an endnote in the next cell's text after a bulleted item",
            "\\aftnnruc\\aftnstart8" + row + "\\pard\\intbl\\ls1 abcdef{\\super\\chftn}\\cell gh"
                "{\\*\\footnote\\ftnalt\\pard note}\\cell\\row\\pard after\\par",
            "\x95>abcdefVIII gh /|after/|" },
        // A number longer or shorter than the mark shown moves the start of the cell after it:
        // that cell's number goes before its own text.
        { "a longer number in the cell before an item",
            "\\aftnnruc\\aftnstart8" + row + "\\pard\\intbl\\ls2 abcdef{\\super\\chftn}\\cell\\pard\\intbl\\ls2 gh"
                "{\\*\\footnote\\ftnalt\\pard note}\\cell\\row\\pard after\\par",
            "1.>abcdefVIII 2.>gh /|after/|" },
        { "a shorter number in the cell before an item",
            "\\ftnnruc\\ftnstart8" + row + "\\pard\\intbl\\ls2 abcdef{\\super\\chftn}\\cell\\pard\\intbl\\ls1 gh"
                "{\\*\\footnote\\ftnalt\\pard note}\\cell\\row\\pard after\\par",
            "1.>abcdef1 \x95>gh /|after/|" },
        { "a note after the cell of a bullet by older words",
            "\\aftnnrlc" + row + "\\pard\\intbl" + pnBullet + "Budapest{\\super\\chftn}\\cell{\\*\\footnote\\ftnalt\\pard note}"
                "x\\cell\\row\\pard after\\par",
            "\x95>Budapesti x /|after/|" },
        { "a link after the mark, the note after the cell",
            "\\ftnnalc" + row + "\\pard\\intbl\\ls2 ab{\\super\\chftn}{\\field{\\*\\fldinst HYPERLINK \"http://x/\"}"
                "{\\fldrslt cd}}\\cell{\\footnote\\pard note}\\cell\\row\\pard after\\par",
            "1.>abacd /|after/|" },
        { "a note after a nested cell",
            row + "\\pard\\intbl outer\\cell\\pard\\intbl\\itap2\\ls2\\ftnnauc alpha{\\super\\chftn}\\nestcell"
                "{\\*\\footnote\\pard n}beta\\nestcell{\\*\\nesttableprops\\trowd\\cellx100\\cellx200\\nestrow}"
                "{\\nonesttables\\par}\\pard\\intbl\\cell\\row\\pard after\\par",
            "outer 1.>alphaA beta /|after/|" },
    };
    for (const auto& c : cases) {
        auto t = Import((std::string(kListsHead) + c.body + "}").c_str(), { .finish = true });
        EXPECT_EQ(Shown(*t), c.shown) << c.what;
    }
}

// Random documents of words, note marks with and without notes, cells, rows, list words, page
// breaks and paragraphs: every word (of letters no note number is made of) comes back whole, in order.
TEST_F(RTFImportTest, RandomNoteMarksAmongCellsAndItemsKeepEveryWord)
{
    const char* const formats[] = { "\\ftnnruc", "\\ftnnrlc", "", "\\aftnnruc\\aftnstart8", "\\ftnstart9", "\\ftnnauc" };
    const char* const words[] = { "\\ls1 ", "\\ls2 ", "{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}", "\\pard ", "\\line ", "\\page " };
    const char* const rows[] = { "\\ls2 ", "{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}", " " };
    std::mt19937 random(117);
    const auto roll = [&](int n) { return std::uniform_int_distribution(0, n - 1)(random); };
    for (int run = 0; run < 400; ++run) {
        std::string body = formats[roll(static_cast<int>(std::size(formats)))], expected;
        body += "\\pard";
        bool inTable = false;
        for (int n = 3 + roll(23); n > 0; --n) {
            const int k = roll(100);
            if (k < 35) {
                std::string word;
                for (int letters = 2 + roll(5); letters > 0; --letters)
                    word += "qwk"[roll(3)];
                body += " " + word;
                expected += word + " ";
            } else if (k < 50) {
                body += "{\\super\\chftn}";
            } else if (k < 70) {
                body += std::string(k < 60 ? "" : "{\\super\\chftn}") + "{\\*\\footnote" + (roll(2) ? "\\ftnalt" : "")
                    + "\\pard note}";
            } else if (k < 78) {
                body += inTable ? (roll(2) ? "\\cell" : "\\nestcell") : "\\par";
            } else if (k < 84) {
                body += inTable ? "\\row\\pard "
                                : std::string("\\trowd\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl")
                        + rows[roll(static_cast<int>(std::size(rows)))];
                inTable = !inTable;
            } else if (k < 90) {
                body += words[roll(static_cast<int>(std::size(words)))];
            } else {
                body += " ";
            }
        }
        body += std::string(inTable ? "\\row" : "") + "\\par";
        auto t = Import((std::string(kListsHead) + body + "}").c_str(), { .finish = true });
        std::string got, word;
        for (int p = 0; p < t->GetNumOfPars(); ++p) {
            for (const auto& z : t->GetPar(p)->GetChars()) {
                if (z.code == 'q' || z.code == 'w' || z.code == 'k') {
                    word += static_cast<char>(z.code);
                } else if (!word.empty()) {
                    got += word + " ";
                    word.clear();
                }
            }
            if (!word.empty())
                got += word + " ";
            word.clear();
        }
        ASSERT_EQ(got, expected) << body;
    }
}

// A paragraph keeps the properties it had where it ended: earlier cells of a row whose later cell
// ends paragraphs keep those of their last cell, a paragraph ended by a page break followed by new
// paragraph words keeps its own, and an item's number is never part of a link that starts its text.
TEST_F(RTFImportTest, EachParagraphKeepsThePropertiesItEndedWith)
{
    struct Case {
        const char* what;
        std::string body;
        const char* shown;
        std::vector<std::vector<int>> format; // per paragraph: alignment, first and left indent
    } cases[] = {
        { "a right-aligned cell before a cell of centred paragraphs",
            "\\trowd\\cellx100\\cellx200\\pard\\intbl\\qr 123\\cell\\pard\\intbl\\qc mid a\\par mid b\\cell\\row\\pard x\\par",
            "123/|mid a/|mid b/|x/|", { { 2, 0, 0 }, { 1, 0, 0 }, { 1, 0, 0 }, { 0, 0, 0 } } },
        { "a plain cell before a list cell",
            "\\trowd\\cellx100\\cellx200\\pard\\intbl plain\\cell\\pard\\intbl\\ls1\\fi-360\\li720 a\\par\\ls1 b\\cell\\row",
            "plain/|*>a/|*>b/|", { { 0, 0, 0 }, { 0, -24, 48 }, { 0, -24, 48 } } },
        { "two cells before a cell of paragraphs",
            "\\trowd\\cellx100\\cellx200\\cellx300\\pard\\intbl\\qr 1\\cell\\pard\\intbl\\qj\\li720 2\\cell"
            "\\pard\\intbl\\qc 3a\\par 3b\\cell\\row",
            "1 2/|3a/|3b/|", { { 3, 0, 48 }, { 1, 0, 0 }, { 1, 0, 0 } } },
        // LibreOffice ends a row with an empty cell, Word resets the paragraph before the row's end.
        { "an empty cell and a reset before the row's end",
            "\\trowd\\cellx100\\cellx200\\pard\\intbl\\qr\\li720 12\\cell\\pard\\intbl\\ql\\cell\\pard\\intbl\\row\\qc x\\par",
            "12 /|x/|", { { 2, 0, 48 }, { 1, 0, 0 } } },
        // A nested table's row ends in its group of properties; the paragraph after it in the
        // cell is one of its own.
        { "a paragraph after a nested table in a cell",
            "\\trowd\\cellx100\\cellx200\\pard\\intbl\\itap2 n1\\nestcell\\pard\\intbl\\itap2 n2\\nestcell"
            "{\\*\\nesttableprops\\trowd\\cellx50\\cellx100\\nestrow}{\\nonesttables\\par}\\pard\\intbl\\qr after\\cell"
            "\\pard\\intbl\\qc next\\cell\\row",
            "n1 n2 /|after/|next /|", { { 0, 0, 0 }, { 2, 0, 0 }, { 1, 0, 0 } } },
        { "a page break, then new paragraph words", "\\pard\\qr\\li720 x\\page\\pard\\qc y\\par",
            "x/|y/|", { { 2, 0, 48 }, { 1, 0, 0 } } },
        { "a section break inside an item", "\\pard\\ls2\\fi-360\\li720 x\\sect\\pard\\qc y\\par",
            "1.>x/|y/|", { { 0, -24, 48 }, { 1, 0, 0 } } },
        { "a page break in a group, then words", "\\pard\\qr x{\\page\\qc y}z\\par", "x/|yz/|", { { 2, 0, 0 }, { 1, 0, 0 } } },
        { "a page break and a paragraph mark: one paragraph", "\\pard\\qr x\\page\\pard\\qc\\par y\\par",
            "x/|y/|", { { 1, 0, 0 }, { 1, 0, 0 } } },
    };
    for (const auto& c : cases) {
        auto t = Import((std::string(kListsHead) + c.body + "}").c_str(), { .finish = true });
        EXPECT_EQ(Shown(*t), c.shown) << c.what;
        for (size_t p = 0; p < c.format.size() && static_cast<int>(p) < t->GetNumOfPars(); ++p) {
            const FormattedText::Absatz* par = t->GetPar(static_cast<int>(p));
            EXPECT_EQ((std::vector<int> { par->alignment, par->firstIndent, par->leftIndent }), c.format[p])
                << c.what << " paragraph " << p;
        }
    }

    // The number of an item whose first line ends inside a link, and of one whose text is a link.
    for (const char* body : { "\\pard\\ls2 {\\field{\\*\\fldinst HYPERLINK \"u\"}{\\fldrslt ab\\line c}}\\par",
             "\\pard\\ls2 {\\field{\\*\\fldinst HYPERLINK \"u\"}{\\fldrslt ab\\par}}" }) {
        auto t = Import((std::string(kListsHead) + body + "}").c_str());
        ASSERT_EQ(Shown(*t).substr(0, 6), "1.>ab/") << body;
        EXPECT_EQ(LinkAt(*t, 0, 0), "-") << body;
        EXPECT_EQ(LinkAt(*t, 0, 2), "-") << body;
        EXPECT_NE(LinkAt(*t, 0, 3), "-") << body;
    }
}

// What groups saved of the state while reading an RTF.
size_t CopiedState(const std::string& rtf)
{
    FormattedText text(nullptr);
    FormattedTextRTFReader reader(&text, rtf.c_str(), nullptr, false, nullptr, -1, 1.0);
    return reader.CopiedState();
}

// A paragraph keeps at most 64 tab stops, and a group saves only what it changes: memory follows
// the text, whatever tab stops and groups a file piles up.
TEST_F(RTFImportTest, TabStopsAndGroupsCostWhatTheTextHolds)
{
    auto t = Import(WithTable("\\pard" + Repeated("\\tqr\\tx1440", 200) + " a\\par b").c_str());
    EXPECT_NE(std::string(TraceLog::GetLastLogEntry()).find("keeps 64 tab stops"), std::string::npos);
    ASSERT_EQ(t->GetPar(0)->tabs.size(), 64u);
    EXPECT_EQ(t->GetPar(0)->tabs[63].type, 1);
    EXPECT_EQ(t->GetPar(1)->tabs.size(), 64u);

    const std::string head = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}";
    struct Case {
        std::string body;
        size_t copied;
    } cases[] = {
        { "{}{{}}{a}", 0 },
        { "{\\b a}{\\b\\i\\fs30 b}", 2 },      // one character state each
        { "{\\b{\\b c}}", 1 },                      // the inner group changed nothing
        { "{\\qc\\li100 a}", 1 },                    // one paragraph's properties
        // The document's, then with its tab stops; the paragraph stays centred after "a".
        { "\\tx100\\tx200{\\qc a}{\\b\\qc b}", 1 + 3 + 1 },
        { "\\qc{\\qc{\\pard\\pard{\\ql\\ql a}}}", 1 + 1 },   // only words that change something
        { "{\\tx100 a}{\\tx100\\tx200 b}", 1 + 1 + 1 },    // each tab list is saved once
    };
    for (const auto& c : cases)
        EXPECT_EQ(CopiedState(head + c.body + "}"), c.copied) << c.body;

    // Groups after many tab stops: what they save grows with their number, not its square.
    auto copied = [&](size_t n, const char* group) {
        return CopiedState(head + "\\pard" + Repeated("\\tx100", n) + Repeated(group, n) + "}");
    };
    // The document's group saves its paragraph once, at "\\pard".
    EXPECT_EQ(copied(20000, "{}"), 1u);
    EXPECT_EQ(copied(40000, "{}"), 1u);
    // Each "{\\qc}" changes the paragraph once; the 64 tab stops are saved once for all of them.
    EXPECT_EQ(copied(20000, "{\\qc}"), 1 + 64 + 20000u);
    EXPECT_EQ(copied(40000, "{\\qc}"), 1 + 64 + 40000u);
    // Nested groups that name a paragraph word save only where it changes something.
    EXPECT_EQ(copied(20000, "{\\qc "), 1 + 64 + 1u);
    EXPECT_EQ(copied(20000, "{\\qc{\\ql "), 1 + 64 + 40000u);
    // Nested groups that change only the list item save a state each; the tab stops are saved
    // once, and the items they take turns between once each.
    for (const char* group : { "{\\ls1{\\ls2 ", "{\\ilvl1{\\ilvl2 ", "{\\pnlvl1{\\pnlvl2 ", "{\\pnstart3{\\pnstart2 " })
        for (size_t n : { 10000u, 20000u })
            EXPECT_EQ(copied(n, group), 1 + 64 + 2 * n + 2) << group << n;
    // However many items they cycle through.
    EXPECT_EQ(copied(10000, "{\\ls1{\\ls2{\\ls3 "), 1 + 64 + 30000u + 3);
    EXPECT_EQ(copied(10000, "{\\ls1{\\ls2{\\ls3{\\ls4{\\ls5 "), 1 + 64 + 50000u + 5);
    EXPECT_EQ(copied(4000, "{\\ls1{\\ilvl1{\\ls2{\\ilvl2{\\ls3{\\ilvl3{\\pnstart5{\\pnstart6 "), 1 + 64 + 32000u + 13); // the first round differs

    if (VIVLET_UNDER_SANITIZER)
        return;
    // Within a bound of memory: 32,000 tab stops and as many paragraphs, and 2,000,000 nested
    // groups after 64 tab stops.
    const std::string stops = head + "\\pard" + Repeated("\\tx100", 32000) + " a" + Repeated("\\par", 32000) + "}";
    const std::string groups = head + "\\pard" + Repeated("\\tx100", 64) + std::string(2000000, '{') + "b"
        + std::string(2000000, '}') + "}";
    EXPECT_TRUE(RunInChildren(1, [&](int) {
        if (!LimitAddressSpaceToHeldAnd(rlim_t(256) << 20))
            return 1;
        FormattedText a(nullptr, stops.c_str(), true, nullptr, false, nullptr, -1, 1.0);
        if (a.GetNumOfPars() != 32001 || a.GetPar(100)->tabs.size() != 64)
            return 2;
        FormattedText b(nullptr, groups.c_str(), true, nullptr, false, nullptr, -1, 1.0);
        return Shown(b) == "b/|" ? 0 : 3;
    }));
    // A million nested groups after 64 tab stops, each changing a paragraph word (5.5 MB), or two
    // million each changing the list item between two (13 MB) or five (12 MB), read within 16
    // times the file.
    const struct {
        const char* group;
        size_t times, depth;
    } nests[] = { { "{\\qc{\\ql ", 500000, 2 }, { "{\\ls1{\\ls2 ", 1000000, 2 },
        { "{\\ls1{\\ls2{\\ls3{\\ls4{\\ls5 ", 400000, 5 } };
    for (const auto& [group, times, depth] : nests) {
        const std::string nested = head + "\\pard" + Repeated("\\tx100", 64) + Repeated(group, times) + "c"
            + std::string(depth * times, '}') + "}";
        EXPECT_TRUE(RunInChildren(1, [&](int) {
            if (!LimitAddressSpaceToHeldAnd(rlim_t(16) * nested.size()))
                return 1;
            FormattedText c(nullptr, nested.c_str(), true, nullptr, false, nullptr, -1, 1.0);
            return Shown(c) == "c/|" && c.GetPar(0)->tabs.size() == 64 ? 0 : 2;
        })) << group;
    }
}

// A group ends its paragraph properties: a paragraph that holds nothing when the group ends has
// those from before the group, whatever the group did inside, also groups in it whose changes
// stayed with a paragraph that held text. Random groups of paragraph and character words, text
// and breaks, between "A" and "B".
TEST_F(RTFImportTest, AParagraphAfterAGroupHasThePropertiesFromBeforeIt)
{
    const char* const words[] = { "\\qc ", "\\qr ", "\\qj ", "\\li1440 ", "\\ri720 ", "\\fi-360 ", "\\tx720 ",
        "\\tqr\\tx2880 ", "\\pard ", "\\par ", "\\b ", "\\i ", "\\f2 ", "\\fs40 ", " x", " y", "{\\*\\hidden z}" };
    std::mt19937 random(88);
    for (int run = 0; run < 3000; ++run) {
        std::string group;
        int depth = 0;
        for (int n = std::uniform_int_distribution(1, 30)(random); n > 0; --n) {
            const int roll = std::uniform_int_distribution(0, 19)(random);
            if (roll < 3) {
                group += "{";
                ++depth;
            } else if (roll < 6 && depth > 0) {
                group += "}";
                --depth;
            } else {
                group += words[std::uniform_int_distribution<size_t>(0, std::size(words) - 1)(random)];
            }
        }
        group += std::string(static_cast<size_t>(depth), '}');
        auto t = Import(WithTable("\\pard\\li360\\qr A\\par{" + group + "\\par}B").c_str());
        const FormattedText::Absatz* b = t->GetPar(t->GetNumOfPars() - 1);
        ASSERT_EQ(b->chars.size(), 1u) << group;
        EXPECT_EQ(b->leftIndent, 24) << group;
        EXPECT_EQ(b->alignment, 2) << group;
        EXPECT_EQ(b->firstIndent, 0) << group;
        EXPECT_EQ(b->rightIndent, 0) << group;
        EXPECT_TRUE(b->tabs.empty()) << group;
        EXPECT_EQ(FormatAt(*t, t->GetNumOfPars() - 1, 0), FormatAt(*t, 0, 0)) << group;
        if (HasFailure())
            return;
    }
}

// Once the font table is full, a format change finds its stand-in without a pass over the
// table: 200,000 changes among faces beyond its room look at no more entries than the one pass
// the first stand-in takes.
TEST_F(RTFImportTest, AFullFontTableFindsStandInsAtOnce)
{
    std::string faces = "{\\rtf1\\ansi{\\fonttbl";
    for (int i = 0; i < 40000; ++i)
        faces += "{\\f" + std::to_string(i) + "\\fswiss Face" + std::to_string(i) + ";}";
    faces += "}";
    for (int i = 0; i < 40000; ++i)
        faces += "\\f" + std::to_string(i) + " x";
    std::string switches;
    for (int i = 0; i < 200000; ++i)
        switches += "\\f" + std::to_string(32767 + i % 7000) + (i % 2 ? "\\b " : "\\b0 ") + "y";
    FormattedText once(nullptr, (faces + "}").c_str(), true, nullptr, false, nullptr, -1, 1.0);
    ASSERT_EQ(once.GetNumOfFonts(), FormattedText::kFontTableSize - FormattedText::kStandInRoom);
    const size_t passes = once.GetFontEntriesVisited();
    EXPECT_GT(passes, 0u);
    EXPECT_LE(passes, 32767u);
    FormattedText changed(nullptr, (faces + switches + "}").c_str(), true, nullptr, false, nullptr, -1, 1.0);
    EXPECT_EQ(changed.GetFontEntriesVisited(), passes);
    // A stand-in of the same face where there is one: the face of entry 5 named again.
    EXPECT_STREQ(changed.GetFont(FormattedText::Position(0, 5)).logFont.lfFaceName, "Face5");
}

// A document naming 80,000 faces, each a word's, is read within 16 times the file: a face costs
// what its format and table entry hold, not a font kept for drawing it.
TEST_F(RTFImportTest, ManyFacesAreReadWithinABoundOfMemory)
{
    constexpr int kFaces = 80000;
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl";
    for (int i = 0; i < kFaces; ++i)
        rtf += "{\\f" + std::to_string(i) + "\\froman Face" + std::to_string(i) + "X;}";
    rtf += "}\\pard ";
    for (int i = 0; i < kFaces; ++i)
        rtf += "{\\f" + std::to_string(i) + " w" + std::to_string(i) + " }";
    rtf += "\\par}";
    const int cached = LiveFont::GetCacheCount();
    {
        FormattedText t(nullptr, rtf.c_str(), true, nullptr, false, nullptr, -1, 1.0);
        EXPECT_STREQ(t.GetFont(FormattedText::Position(0, 0)).logFont.lfFaceName, "Face0X");
    }
    EXPECT_EQ(LiveFont::GetCacheCount(), cached) << "reading keeps no font for drawing";
    if (VIVLET_UNDER_SANITIZER)
        return;
    EXPECT_TRUE(RunInChildren(1, [&](int) {
        if (!LimitAddressSpaceToHeldAnd(rlim_t(16) * rtf.size()))
            return 1;
        FormattedText t(nullptr, rtf.c_str(), true, nullptr, false, nullptr, -1, 1.0);
        return t.GetNumOfPars() == 2 ? 0 : 2;
    }));
}

// Past the font table's room, a format's stand-in keeps its letters and gives no text a link it
// does not have: 40,000 links, then words of other formats and other character sets. A linked word
// leads to its own target or nowhere; every word keeps its letters, and the export says the same.
// A symbol face's codes keep their face: one symbol face used before the table filled stands in
// for no other.
TEST_F(RTFImportTest, FormatsPastTheFontTableKeepTheirLettersAndLinks)
{
    constexpr int kLinks = 40000;
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}"
                      "{\\f2\\fnil\\fcharset2 Wingdings;}{\\f3\\froman\\fcharset2 Symbol;}}\\pard {\\f2 J} ";
    for (int i = 0; i < kLinks; ++i)
        rtf += "{\\field{\\*\\fldinst HYPERLINK \"http://x/" + std::to_string(i) + "\"}{\\fldrslt w" + std::to_string(i) + "}} ";
    const std::string tail
        = "{\\b plainbold} {\\i\\f1 plainitalic} {\\fs40 big} \\u1078?\\u1091?\\u1082? \\u945?\\u946? {\\f3 abg}";
    rtf += "\\par " + tail + "\\par}";
    for (bool exported : { false, true }) {
        auto read = Import(rtf.c_str());
        if (!exported) {
            EXPECT_NE(std::string(TraceLog::GetLastLogEntry()).find("font table is full"), std::string::npos);
        }
        if (exported) {
            read->MarkAll();
            const KwString written = read->ExtractRTFText();
            read = Import(std::string(written, written.GetLength()).c_str());
        }
        FormattedText& t = *read;
        const char* how = exported ? "exported and read again" : "read";
        ASSERT_EQ(t.GetNumOfPars(), 3) << how;
        EXPECT_LE(t.GetNumOfFonts(), FormattedText::kFontTableSize) << how;
        // The links' paragraph: "wN" words, each with its own link or none.
        const std::vector<FormattedText::Zeichen>& chars = t.GetPar(0)->chars;
        int word = 0, wrong = 0, linked = 0;
        for (size_t i = 0; i < chars.size(); ++i) {
            if (chars[i].code != 'w')
                continue;
            const std::string link = LinkAt(t, 0, static_cast<int>(i));
            const std::string own = "http://x/" + std::to_string(word++);
            linked += link == own;
            wrong += link != own && link != "-";
        }
        EXPECT_EQ(word, kLinks) << how;
        EXPECT_EQ(wrong, 0) << how;
        EXPECT_GE(linked, FormattedText::kFontTableSize - FormattedText::kStandInRoom - 8) << how;
        EXPECT_EQ(Letters(t, 1), "plainbold plainitalic big \u0436\u0443\u043A \u03B1\u03B2 abg") << how;
        EXPECT_STREQ(t.GetFont(FormattedText::Position(0, 0)).logFont.lfFaceName, "Wingdings") << how;
        const int end = t.GetPar(1)->GetNumOfChars() - 1;
        for (int i = end - 3; i < end; ++i) {
            const LOGFONTA& symbol = t.GetFont(FormattedText::Position(1, i)).logFont;
            EXPECT_EQ(symbol.lfCharSet, SYMBOL_CHARSET) << how;
            EXPECT_STREQ(symbol.lfFaceName, "Symbol") << how;
        }
        for (int i = 0; i < t.GetPar(1)->GetNumOfChars() - 1; ++i)
            EXPECT_EQ(LinkAt(t, 1, i), "-") << how << " at " << i;
    }
}

// Each format read is built once, in each character set its letters need, however often the
// text changes to it.
TEST_F(RTFImportTest, EachFormatIsBuiltOnce)
{
    std::string body;
    for (int i = 0; i < 1000; ++i)
        body += std::string(i % 2 ? "\\b " : "\\b0 ") + (i % 3 ? "\\f2 " : "\\f0 ") + "x{\\i y}";
    FormattedText text(nullptr);
    const size_t built = FormattedTextRTFReader(&text, WithTable(body).c_str(), nullptr, false, nullptr, -1, 1.0).FontsBuilt();
    EXPECT_EQ(built, 8u); // bold or not, two faces, italic or not
    FormattedText cyrillic(nullptr);
    const std::string letters = WithTable(body + "\\u1078?" + body);
    EXPECT_EQ(FormattedTextRTFReader(&cyrillic, letters.c_str(), nullptr, false, nullptr, -1, 1.0).FontsBuilt(), 9u);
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
        // "\\uN" is its letter: a letter of Windows-1252 stays its byte, others are percent-encoded
        // UTF-8; the replacement is passed over, however many characters "\\uc" counts.
        { "{\\field{\\*\\fldinst HYPERLINK \"http://e.org/caf\\u233\\'e9/\\u1078\\'3f\\u1091\\'3f?q=\\u252\\'fc\" }"
          "{\\fldrslt k}}",
            "k", "http://e.org/caf\xe9/%D0%B6%D1%83?q=\xfc" },
        { "{\\field{\\*\\fldinst HYPERLINK \"x\\uc2\\u1078\\'3f\\'3fy\\uc0\\u8364 z\"}{\\fldrslt k}}", "k",
            "x%D0%B6y\x80z" },
        // Raw UTF-8 in an instruction (AbiWord's) is read as its letters.
        { "{\\field{\\*\\fldinst HYPERLINK \"/caf\xc3\xa9/\xd0\xb6\"}{\\fldrslt k}}", "k", "/caf\xe9/%D0%B6" },
        // A backslash of a file link is one RTF-escaped backslash, as pandoc writes it and as the
        // export writes it: a double one stands for two, as in a network path.
        { "{\\field{\\*\\fldinst HYPERLINK \"C:\\\\dir\\\\f.txt\"}{\\fldrslt k}}", "k", "C:\\dir\\f.txt" },
        { "{\\field{\\*\\fldinst HYPERLINK \"\\\\\\\\server\\\\share\"}{\\fldrslt k}}", "k", "\\\\server\\share" },
        // A letter beyond U+FFFF comes as two halves, as LibreOffice and pandoc write them: it is
        // percent-encoded whole.
        { "{\\field{\\*\\fldinst HYPERLINK \"e/\\uc0 \\u55357\\uc1 \\u56832\\'3f!\" }{\\fldrslt k}}", "k", "e/%F0%9F%98%80!" },
        { "{\\field{\\*\\fldinst HYPERLINK \"e/\\u55357?\\u56832?!\"}{\\fldrslt k}}", "k", "e/%F0%9F%98%80!" },
        // A place in a document ("\\l") joins the target, or stands alone.
        { "{\\field{\\*\\fldinst HYPERLINK \\\\l \"part\"}{\\fldrslt k}}", "k", "#part" },
        { "{\\field{\\*\\fldinst HYPERLINK \"http://e.org/p\" \\\\l \"part\"}{\\fldrslt k}}", "k", "http://e.org/p#part" },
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

// What an export of an import gives reads back and exports the same again: links whose shown
// text holds paragraph breaks, however written, and "\\ansicpg" without a font table.
TEST_F(RTFImportTest, ASecondExportEqualsTheFirst)
{
    const char* const cases[] = {
        "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\u1080?\\par}",
        "{\\rtf1\\ansi\\ansicpg1250 \\'a3\\u322?\\ansicpg1253 \\'e1}",
        "a{\\field{\\*\\fldinst HYPERLINK \"u\"}{\\fldrslt b\\par c}}d",
        "{\\field{\\*\\fldinst HYPERLINK \"u\"}{\\fldrslt \\par\\par}}",
        "x{\\field{\\*\\fldinst HYPERLINK \"u\"}{\\fldrslt \\b b\\par\\b0 c\\par}}d",
        "{\\field{\\*\\fldinst HYPERLINK \"u\"}{\\fldrslt b\\u10 c\\u13\\u10 d}}e",
        "\\fs20{\\field{\\*\\fldinst HYPERLINK \"u\"}{\\fldrslt\\pard\\qc b\\par\\fs30 c}}d",
    };
    for (const char* body : cases) {
        const std::string rtf = std::string(body).rfind("{\\rtf", 0) == 0 ? body : WithTable(body);
        auto t = Import(rtf.c_str(), { .finish = true });
        t->MarkAll();
        const std::string once(t->ExtractRTFText());
        auto again = Import(once.c_str(), { .finish = true });
        EXPECT_EQ(Shown(*again), Shown(*t)) << body;
        again->MarkAll();
        EXPECT_EQ(std::string(again->ExtractRTFText()), once) << body;
    }
    auto t = Import(WithTable(cases[2]).c_str());
    EXPECT_EQ(Shown(*t), "ab/|cd");
    EXPECT_EQ(LinkAt(*t, 0, 1), "u");
    EXPECT_EQ(LinkAt(*t, 1, 0), "u");
    EXPECT_EQ(LinkAt(*t, 1, 1), "-");
}

// A target as long as a map's or a search's link is read whole, and written and read back whole.
TEST_F(RTFImportTest, LongLinkTargetsAreReadWhole)
{
    std::string target = "http://example.org/map?token=";
    for (int i = 0; target.size() < 5000; ++i)
        target += static_cast<char>('a' + i % 26);
    auto t = Import(WithTable("a{\\field{\\*\\fldinst HYPERLINK \"" + target + "\"}{\\fldrslt k}}b").c_str(), { .finish = true });
    EXPECT_EQ(Shown(*t), "akb/|");
    EXPECT_EQ(LinkAt(*t, 0, 1), target);
    t->MarkAll();
    auto again = Import(t->ExtractRTFText(), { .finish = true });
    EXPECT_EQ(Shown(*again), "akb/|");
    EXPECT_EQ(LinkAt(*again, 0, 1), target);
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
    // A text that is shown tells its displayers, in one bracket: the paragraph read into changed,
    // one paragraph came.
    RecordingDisplayer d;
    t->AddDisplayer(&d);
    t->InitWithRTF(WithTable("c\\par d").c_str(), false, nullptr, false, nullptr, -1, 1.0);
    EXPECT_EQ(Shown(*t), "a/|bc/|d");
    std::vector<std::string> notices;
    for (const std::string& n : d.notices)
        if (n.rfind("Par", 0) == 0 || n == "Begin" || n == "End")
            notices.push_back(n);
    EXPECT_EQ(notices, (std::vector<std::string> { "Begin", "ParModified 1 1 0 1", "ParModified 0 1 0 3",
                           "ParModified 3 1 -1 -1", "ParInserted 2", "End" }));
    t->RemoveDisplayer(&d);
}

// A host's link whose copies fail once the allowance is spent.
class FailingLink : public KwLink {
public:
    static inline int copiesLeft = -1; // -1: every copy succeeds

    KwLink* Copy() override
    {
        if (copiesLeft == 0)
            throw std::bad_alloc();
        if (copiesLeft > 0)
            --copiesLeft;
        auto* copy = new FailingLink;
        copy->SetLink(GetLink());
        return copy;
    }
};

class FailingLinkApplication : public FormattedTextApplication {
public:
    KwLink* ImportLinkRTF(KwString instruction) override
    {
        std::unique_ptr<KwLink> plain(FormattedTextApplication::ImportLinkRTF(instruction));
        auto* link = new FailingLink;
        link->SetLink(plain->GetLink());
        return link;
    }
};

TEST_F(RTFImportTest, ALinkCopyThatFailsLeavesEveryLinkOwnedOnce)
{
    // A state saved by a group shares its link: no copy is made that could fail.
    RTFCharacterState a, b;
    a.link = std::make_shared<FailingLink>();
    b.link = std::make_shared<KwLink>();
    FailingLink::copiesLeft = 0;
    EXPECT_NO_THROW(b = a);
    EXPECT_EQ(b.link, a.link);
    FailingLink::copiesLeft = -1;

    // Through an import: the copy fails at each of the field's group ends in turn.
    FailingLinkApplication application;
    const std::string rtf = WithTable("a{\\field{\\*\\fldinst HYPERLINK \"u\"}{\\fldrslt{\\b x}y}}z");
    int failed = 0;
    for (int allowance = 0; allowance < 12; ++allowance) {
        FailingLink::copiesLeft = allowance;
        try {
            FormattedText t(&application, rtf.c_str(), true, nullptr, false, nullptr, -1, 1.0);
            EXPECT_EQ(Shown(t), "axyz/|") << allowance;
        } catch (const std::bad_alloc&) {
            ++failed;
        }
    }
    FailingLink::copiesLeft = -1;
    EXPECT_GT(failed, 2);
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
