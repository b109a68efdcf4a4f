/*
 * Feeds short RTF strings to the reader and compares what comes out as compact text. Lexer checks
 * pull tokens one at a time through SetInput and GetToken and spell them as words. Parsing checks
 * use Read on a subclass whose handlers append to a string, then look up the fonts and colors the
 * reader stored. Error paths are checked through the log file, which the tests share, so a message
 * is searched for anywhere in it. The rest covers the keyword table, peek and unget, style
 * expansion and group skipping.
 */
#include "TraceLogStd.h"
#include "text/RTFKeywords.h"
#include "text/RTFReader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// The tokens GetToken returns, one a word: "T<code>", "G{", "G}", "C<major>/<minor>", "U" for
// unrecognized, "E" for the end; a parameter follows as "=<n>".
std::string Describe(const RTFReader::Token& t)
{
    std::string s;
    switch (t.tokenClass) {
    case RTFReader::Text: s = "T" + std::to_string(t.major); break;
    // Both braces share the class Group and differ only in major, with 0 as the opening one.
    case RTFReader::Group: s = t.major == 0 ? "G{" : "G}"; break;
    case RTFReader::Control: s = "C" + std::to_string(t.major) + "/" + std::to_string(t.minor); break;
    case RTFReader::Unrecognized: s = "U"; break;
    case RTFReader::EndOfInput: s = "E"; break;
    default: s = "?"; break;
    }
    // NoParameter is a sentinel distinct from 0, so an explicit zero stays visible: \b0 becomes
    // "C14/242=0", while \fi without digits is plain "C13/206".
    if (t.parameter != RTFReader::NoParameter)
        s += "=" + std::to_string(t.parameter);
    return s;
}

std::string Tokens(const char* rtf, std::vector<std::string>* texts = nullptr)
{
    RTFReader reader;
    reader.SetInput(rtf);
    std::string out;
    // The bound turns a lexer that never reaches the end into a failed comparison instead of a
    // hang.
    for (int guard = 0; guard < 100; ++guard) {
        const int c = reader.GetToken();
        out += (out.empty() ? "" : " ") + Describe(reader.Current());
        // Kept as its own string, because the next GetToken changes the current token.
        if (texts)
            texts->push_back(reader.Current().text);
        // Checked after the token is appended, so the end itself shows up as "E" and adds an entry
        // to texts.
        if (c == RTFReader::EndOfInput)
            break;
    }
    return out;
}

std::string LastLog()
{
    return TraceLog::GetLastLogEntry();
}

// Whether the log holds the error line; the lines of this level reach the file at once.
bool Logged(const std::string& text)
{
    std::ifstream log(TraceLog::GetLogFileName());
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string all((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    // The message must follow the prefix directly, with nothing between them.
    return all.find("RTP Error" + text) != std::string::npos;
}

TEST(RTFReaderTest, LexerTable)
{
    // One space after a control word is swallowed as its delimiter, and so is a minus with no
    // digit after it: \fi-x yields the bare word and then x (120). Raw line breaks give no token,
    // but escaped ones equal \par (8/63). Parameters beyond int range clamp to its limits, bytes
    // above 127 come out as positive codes (0xe4 is 228), and an unrecognized word still keeps its
    // parameter.
    struct Case {
        const char* rtf;
        const char* tokens;
    } cases[] = {
        { "\\par x", "C8/63 T120 E" },
        { "\\b0x", "C14/242=0 T120 E" },
        { "\\fi-360", "C13/206=-360 E" },
        { "\\fi-x", "C13/206 T120 E" },
        { "\\'e4\\'E4", "T228 T228 E" },
        { "\\{\\}\\\\\\:", "T123 T125 T92 T58 E" },
        { "\\~\\*", "C8/58 C8/75 E" },
        { "\\\n\\\r", "C8/63 C8/63 E" },
        { "a\nb\rc", "T97 T98 T99 E" },
        { "\t\\tab", "C8/65 C8/65 E" },
        { "\\cgrid", "C14/-1 E" },
        { "{\\rtf1}", "G{ C2/-1=1 G} E" },
        { "\\uc1\\fprq2 ", "U=1 U=2 E" },
        { "\xe4\xff", "T228 T255 E" },
        { "\\b99999999999", "C14/242=2147483647 E" },
        { "\\fi-99999999999", "C13/206=-2147483648 E" },
        // Only hexadecimal digits; the first other character starts the next token.
        { "\\'g1", "U T103 T49 E" },
        { "\\'4", "U E" },
        { "\\'0 a", "U T32 T97 E" },
        // A zero character cannot be carried.
        { "\\'00x", "U T120 E" },
        { "\\", "U E" },
        { "\\par", "C8/63 E" },
        { "", "E" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tokens(c.rtf), c.tokens) << c.rtf;

    // The end stays the end.
    RTFReader reader;
    reader.SetInput("{");
    reader.GetToken();
    EXPECT_EQ(reader.GetToken(), RTFReader::EndOfInput);
    EXPECT_EQ(reader.GetToken(), RTFReader::EndOfInput);
}

TEST(RTFReaderTest, TokenTextsAndTheirCap)
{
    std::vector<std::string> texts;
    // The text of a token holds the backslash and parameter but not the delimiting space, and the
    // end has an empty text.
    Tokens("\\fi-360 \\'e4{\\uc1 x", &texts);
    EXPECT_EQ(texts, (std::vector<std::string> { "\\fi-360", "\\'e4", "{", "\\uc1", "x", "" }));

    texts.clear();
    // The word is 1 + 3000 + 1 = 3002 characters long. Its stored text is cut at 1023, yet the
    // whole word is consumed, so the next token is y and not leftover q's.
    const std::string longWord = "\\" + std::string(3000, 'q') + "5 y";
    Tokens(longWord.c_str(), &texts);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].size(), 1023u);
    EXPECT_EQ(texts[1], "y");
}

TEST(RTFReaderTest, KeywordTable)
{
    EXPECT_EQ(RTFKeywordCount(), 358);
    const RTFKeyword* table = RTFKeywordTable();
    std::set<int> minors;
    int unnumbered = 0;
    // The table ends at the entry whose name is null.
    for (const RTFKeyword* k = table; k->name; ++k) {
        // The hash is the plain sum of the characters: "pn" gives 112 + 110 = 222. The cast to
        // signed char keeps the sum the same whether or not char is signed on the platform.
        int hash = 0;
        for (const char* p = k->name; *p; ++p)
            hash += static_cast<signed char>(*p);
        EXPECT_EQ(k->hash, hash) << k->name;
        // A minor of -1 marks a keyword without a number of its own, such as cgrid, so these
        // entries skip the range and uniqueness checks.
        if (k->minor == -1) {
            ++unnumbered;
            continue;
        }
        EXPECT_GE(k->minor, 0) << k->name;
        EXPECT_LE(k->minor, 348) << k->name;
        const std::string name = k->name;
        // These names may repeat a minor used elsewhere: an escaped line break, for instance, has
        // the same 63 as par. Any other repeat would make two keywords indistinguishable to code
        // that switches on the minor.
        const bool shared = name == "picwGoal" || name == "pichGoal" || name == "\n" || name == "\r" || name == "nestcell"
            || name == "nestrow";
        if (!shared) {
            EXPECT_TRUE(minors.insert(k->minor).second) << "minor " << k->minor << " twice, at " << name;
        }
    }
    EXPECT_EQ(unnumbered, 4);
    // Every name finds its first entry in table order.
    for (const RTFKeyword* k = table; k->name; ++k) {
        // The search for the first entry needs no end check, since it stops at k at the latest.
        // Where a name occurs twice, the later entry must also resolve to the earlier one.
        const RTFKeyword* first = table;
        while (std::string(first->name) != k->name)
            ++first;
        EXPECT_EQ(FindRTFKeyword(k->name), first) << k->name;
    }
    const RTFKeyword* cgrid = FindRTFKeyword("cgrid");
    ASSERT_NE(cgrid, nullptr);
    EXPECT_EQ(cgrid->keywordClass, 14);
    EXPECT_EQ(FindRTFKeyword("pn")->minor, 312);
    EXPECT_EQ(FindRTFKeyword("fldinst")->minor, 23);
    EXPECT_EQ(FindRTFKeyword("PAR"), nullptr) << "case matters";
}

// Records what reaches the handlers.
class RecordingReader : public RTFReader {
public:
    void OnText(int c) override { log += static_cast<char>(c); }
    void OnGroupBegin() override { log += "{"; }
    void OnGroupEnd() override { log += "}"; }
    void OnUnrecognized(int, int) override { log += "?"; }
    // The handler is given only the minor, so the parameter is read from the current token, which
    // is still the one being routed. It must be logged before ExpandStyle runs, because expansion
    // routes other tokens and changes Current(). With expand set, a style token met during
    // expansion expands in turn, which is how based-on chains are followed.
    void OnParagraphProperty(int minor) override
    {
        log += "<p" + std::to_string(minor) + "=" + std::to_string(Current().parameter) + ">";
        if (minor == MinorStyle && expand)
            ExpandStyle(Current().parameter);
    }
    // The name arrives by reference, and what the handler leaves in it is what the font entry
    // stores.
    void OnFontName(KwString& name) override
    {
        if (name == KwString("Renamed"))
            name = "Changed";
    }
    std::string log;
    bool expand = false;
};

TEST(RTFReaderTest, DestinationsSkipOrRead)
{
    // Each log starts with "{" because that brace is routed before the reader sees which
    // destination follows. Whether a "}" appears tells if the closing brace was routed or
    // swallowed with the skipped group.
    struct Case {
        const char* rtf;
        const char* log;
    } cases[] = {
        { "{\\stylesheet{\\s1 x;}}a", "{a" },          // skipped, its brace not routed
        { "{\\info{\\title t}}a", "{}a" },             // skipped and routed
        { "{\\header h}a", "{h}a" },                   // read like text
        { "{\\*\\unknown x}a", "{?x}a" },              // the reader itself drops nothing
        { "{\\pntext\\'b7\\tab}a", "{a" },             // text, then the rest of the group
        { "{\\pntxta .}a", "{a" },                     // the group ended with the text
        { "{\\pntext x{\\b y}z}a", "{a" },             // a nested group is skipped whole
        { "{\\pntext x", "{" },                        // the end stops it
        { "{\\stylesheet{\\s1 x;}", "{" },
    };
    for (const auto& c : cases) {
        RecordingReader reader;
        reader.Read(c.rtf);
        EXPECT_EQ(reader.log, c.log) << c.rtf;
    }
}

TEST(RTFReaderTest, FontTables)
{
    // Entries may be wrapped in braces or listed flat, separated by semicolons. An entry without a
    // name gets "Arial", one without \fcharset gets 0, and of two \fcharset words the later wins,
    // so 161 followed by 204 gives 204.
    struct Case {
        const char* rtf;
        int number;
        int charSet;
        const char* name;
        const char* alternate;
        const char* after; // what the handlers saw
    } cases[] = {
        { "{\\fonttbl{\\f1\\fswiss\\fcharset238 Arial;}}x", 1, 238, "Arial", "", "}x" },
        { "{\\fonttbl{\\f1\\fswiss\\fprq2\\fcharset238 Arial;}}x", 1, 238, "Arial", "", "}x" },
        { "{\\fonttbl{\\f1\\fswiss\\fprq2\\fcharset161\\fcharset204 Arial;}}", 1, 204, "Arial", "", "}" },
        { "{\\fonttbl\\f2\\froman Times;\\f3\\fmodern;}x", 3, 0, "Arial", "", "}x" },
        { "{\\fonttbl{\\f0\\fswiss;}}", 0, 0, "Arial", "", "}" },
        { "{\\fonttbl{\\f0\\froman Tms{\\*\\falt Times New Roman};}}", 0, 0, "Tms", "Times New Roman", "}" },
        { "{\\fonttbl{\\f0\\fnil{\\*\\panose 02}Name;}}", 0, 0, "Name", "", "}" },
        { "{\\fonttbl{\\f4\\fswiss Renamed;}}", 4, 0, "Changed", "", "}" },
        { "{\\fonttbl{\\f5\\fswiss No Semicolon}}x", 5, 0, "No Semicolon", "", "}x" },
        // The end of the input ends the table, without routing anything.
        { "{\\fonttbl{\\f6\\fswiss Cut", 6, 0, "Cut", "", "" },
        { "{\\fonttbl{\\f7\\fsw", 7, 0, "Arial", "", "" },
    };
    for (const auto& c : cases) {
        RecordingReader reader;
        reader.Read(c.rtf);
        // Asking for -1 returns the entry read last, which is 3 in the flat table holding \f2 and
        // \f3.
        const RTFReader::FontEntry* f = reader.FindFont(-1);
        ASSERT_NE(f, nullptr) << c.rtf;
        EXPECT_EQ(f->number, c.number) << c.rtf;
        EXPECT_EQ(f->charSet, c.charSet) << c.rtf;
        EXPECT_STREQ(f->name, c.name) << c.rtf;
        EXPECT_STREQ(f->alternateName, c.alternate) << c.rtf;
        EXPECT_EQ(reader.log, std::string("{") + c.after) << c.rtf;
    }

    RecordingReader both;
    both.Read("{\\fonttbl{\\f0\\fswiss A;}{\\f1\\froman B;}}");
    EXPECT_STREQ(both.FindFont(0)->name, "A");
    EXPECT_STREQ(both.FindFont(1)->name, "B");
    // The family is stored as the minor of its keyword, not as a name.
    EXPECT_EQ(both.FindFont(1)->family, FindRTFKeyword("froman")->minor);
    EXPECT_EQ(both.FindFont(2), nullptr);
}

TEST(RTFReaderTest, FontTableErrors)
{
    // The first token after \fonttbl decides between the braced and the flat format, and plain
    // text such as x fits neither. Once the first entry is braced, a later one without its brace
    // is an error.
    struct Case {
        const char* rtf;
        const char* message;
    } cases[] = {
        { "{\\fonttbl x;}", "FTErr - Cannot determine format" },
        { "{\\fonttbl{\\f0\\fswiss A;}\\f1\\fswiss B;}", "FTErr - missing \"{\"" },
        { "{\\fonttbl{\\fswiss A;}}", "FTErr - missing font number" },
        { "{\\fonttbl{\\f0 A;}}", "FTErr - missing font family" },
        { "{\\fonttbl{\\f0\\fswiss A;\\par}}", "FTErr - missing " },
    };
    for (const auto& c : cases) {
        RecordingReader reader;
        reader.Read(c.rtf);
        EXPECT_TRUE(Logged(c.message)) << c.rtf << ": " << LastLog();
    }
}

TEST(RTFReaderTest, ColorTables)
{
    RecordingReader reader;
    // The leading semicolon closes an empty entry, number 0, whose components stay -1 to mean the
    // automatic color. The blue entry is therefore number 1.
    reader.Read("{\\colortbl;\\red0\\green0\\blue255;}x");
    EXPECT_EQ(reader.log, "{}x");
    const RTFReader::ColorEntry* automatic = reader.FindColor(0);
    ASSERT_NE(automatic, nullptr);
    EXPECT_EQ(automatic->red, -1);
    EXPECT_EQ(automatic->blue, -1);
    ASSERT_NE(reader.FindColor(1), nullptr);
    EXPECT_EQ(reader.FindColor(1)->blue, 255);
    EXPECT_EQ(reader.FindColor(1)->red, 0);
    EXPECT_EQ(reader.FindColor(-1)->number, 1);
    EXPECT_EQ(reader.FindColor(2), nullptr);

    RecordingReader malformed;
    // The x stands where a semicolon is due. The entry before it counts as 0 and the bare
    // semicolon after it as 1, so \red9 lands at 2.
    malformed.Read("{\\colortbl\\red1\\green2 x;\\red9;}y");
    EXPECT_TRUE(Logged("CTErr - malformed entry")) << LastLog();
    EXPECT_EQ(malformed.FindColor(2)->red, 9) << "reading goes on after the bad entry";

    // An entry cut short by "}" ends the table there: the text after it stays text.
    RecordingReader cut;
    cut.Read("{\\colortbl\\red255\\green0\\blue0}text");
    EXPECT_EQ(cut.log, "{}text");
    EXPECT_EQ(cut.FindColor(0)->red, 255);

    RecordingReader ended;
    // An entry cut off by the end of input is still stored, and no closing brace is routed.
    ended.Read("{\\colortbl;\\red4");
    EXPECT_EQ(ended.log, "{");
    EXPECT_EQ(ended.FindColor(1)->red, 4);
}

TEST(RTFReaderTest, PeekUngetAndRouting)
{
    RTFReader fresh;
    fresh.UngetToken();
    EXPECT_TRUE(Logged("no token to unget")) << LastLog();

    RecordingReader reader;
    reader.SetInput("ab");
    reader.GetToken();
    // Peeking reads the next token and puts it back, but leaves it visible in Current(), which now
    // shows b and no longer a.
    EXPECT_EQ(reader.PeekToken(), RTFReader::Text);
    EXPECT_EQ(reader.Current().major, 'b');
    // Only one token can be pending and the peek already put b back, so this call is refused. The
    // next GetToken still delivers b, and just once.
    reader.UngetToken();
    EXPECT_TRUE(Logged("cannot unget two tokens")) << LastLog();
    EXPECT_EQ(reader.GetToken(), RTFReader::Text);
    EXPECT_EQ(reader.Current().major, 'b');
    EXPECT_EQ(reader.GetToken(), RTFReader::EndOfInput);

    RTFReader malfunction;
    malfunction.SetToken(-3, 0, 0, RTFReader::NoParameter, "\\odd");
    malfunction.RouteToken();
    EXPECT_TRUE(Logged("Unknown RTFclass -3: \\odd (reader malfunction)")) << LastLog();

    RTFReader set;
    // SetToken appends the parameter to the text, so "\\s" with 4 becomes "\\s4".
    set.SetToken(RTFReader::Control, 13, 201, 4, "\\s");
    EXPECT_STREQ(set.Current().text, "\\s4");
    EXPECT_TRUE(set.MatchesClassMajorMinor(RTFReader::Control, 13, 201));
    EXPECT_FALSE(set.MatchesClassMajor(RTFReader::Text, 13));
    // Unlike FindRTFKeyword, this takes the word with its backslash. It overwrites the class,
    // major and minor of the current token, and a word not found leaves the token Unrecognized.
    set.LookupControlWord("\\pard");
    EXPECT_TRUE(set.MatchesMajorMinor(13, 200));
    set.LookupControlWord("\\nosuchword");
    EXPECT_EQ(set.Current().tokenClass, RTFReader::Unrecognized);
}

TEST(RTFReaderTest, CharacterSetSelection)
{
    RTFReader reader;
    reader.Read("{\\rtf1\\pc x}");
    EXPECT_EQ(reader.GetCharacterSetSelection(), RTFReader::MinorPc);
    // The same reader is used again: a later Read replaces the earlier selection.
    reader.Read("\\mac");
    EXPECT_EQ(reader.GetCharacterSetSelection(), RTFReader::MinorMac);
}

TEST(RTFReaderTest, StyleExpansion)
{
    RecordingReader reader;
    RTFReader::StyleEntry base;
    base.number = 1;
    // NoParameter here means the style has no parent.
    base.basedOn = RTFReader::NoParameter;
    RTFReader::Token li;
    li.tokenClass = RTFReader::Control;
    li.major = 13;
    li.minor = 207;
    li.parameter = 720;
    base.tokens.push_back(li);
    RTFReader::StyleEntry derived;
    derived.number = 2;
    derived.basedOn = 1;
    reader.Styles() = { base, derived };
    reader.expand = true;

    // Style 2 first routes a style token for its parent, logged as <p201=1>, and the handler
    // expands style 1. That one routes a style token too, with NoParameter printed as -1000000,
    // which expands nothing, and then its own indent of 720.
    reader.ExpandStyle(2);
    EXPECT_EQ(reader.log, "<p201=1><p201=-1000000><p207=720>");
    // The mark is meant to last only while a style is being expanded. If it stayed set, the next
    // expansion of the same style would look like a loop.
    EXPECT_FALSE(reader.FindStyle(1)->expanding);
    EXPECT_FALSE(reader.FindStyle(2)->expanding);

    // A style based on itself: the loop is reported once and expansion ends.
    reader.log.clear();
    // Index 0 holds style number 1, so the style now names itself as parent. The nested call stops
    // at the loop, and the outer one still routes the 720.
    reader.Styles()[0].basedOn = 1;
    reader.ExpandStyle(1);
    EXPECT_TRUE(Logged("Style expansion loop, style 1")) << LastLog();
    EXPECT_EQ(reader.log, "<p201=1><p207=720>");

    reader.log.clear();
    // Here -1 does not select the last entry as it does for fonts and colors; like an unknown
    // number, it expands nothing.
    reader.ExpandStyle(-1);
    reader.ExpandStyle(9);
    EXPECT_EQ(reader.log, "");
}

TEST(RTFReaderTest, SkipGroupStopsAtTheEnd)
{
    RTFReader reader;
    reader.SetInput("a{b}c}d");
    // The nested {b} is balanced on the way, so skipping stops at the brace after c. That brace is
    // left as the current token, and reading goes on with d.
    reader.SkipGroup();
    EXPECT_EQ(reader.Current().tokenClass, RTFReader::Group);
    EXPECT_EQ(reader.GetToken(), RTFReader::Text);
    EXPECT_EQ(reader.Current().major, 'd');

    // With three groups open and none closed, only the end of input can stop the skipping.
    reader.SetInput("{{{");
    reader.SkipGroup();
    EXPECT_EQ(reader.Current().tokenClass, RTFReader::EndOfInput);
}

} // namespace
