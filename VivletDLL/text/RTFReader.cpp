/*
 * Reads RTF as a stream of tokens and hands them to handlers. Lex builds one token in m_token,
 * GetToken drops raw line breaks, and RouteToken picks the handler by token class, then by keyword
 * class, and for destinations through a table of member pointers. Handlers and table readers pull
 * further tokens themselves, so they all share m_token and leave the last token they read in it.
 * Fonts and colours are kept in lists and found by number. Input must be set before tokens are
 * read, and errors are only traced.
 */
#include "text/RTFReader.h"

#include "TraceLogStd.h"
#include "text/RTFKeywords.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>

namespace {

using Handler = void (RTFReader::*)();

// The word is the key because most destinations get their minor number only when the keyword table
// is filled.
struct DestinationHandler {
    const char* word;
    Handler handler;
};

// Destination words with a handler, in handler order; "annotation", "atnid" and "falt" have none.
const DestinationHandler kDestinations[] = {
    { "fonttbl", &RTFReader::OnFontTable }, { "colortbl", &RTFReader::OnColorTable },
    { "stylesheet", &RTFReader::OnStylesheet }, { "info", &RTFReader::OnInfo }, { "pict", &RTFReader::OnPict },
    { "NeXTGraphic", &RTFReader::OnNeXTGraphic }, { "footnote", &RTFReader::OnFootnote },
    { "header", &RTFReader::OnHeader }, { "headerl", &RTFReader::OnHeaderl }, { "headerr", &RTFReader::OnHeaderr },
    { "headerf", &RTFReader::OnHeaderf }, { "footer", &RTFReader::OnFooter }, { "footerl", &RTFReader::OnFooterl },
    { "footerr", &RTFReader::OnFooterr }, { "footerf", &RTFReader::OnFooterf }, { "ftnsep", &RTFReader::OnFtnsep },
    { "ftnsepc", &RTFReader::OnFtnsepc }, { "ftncn", &RTFReader::OnFtncn }, { "field", &RTFReader::OnField },
    { "fldinst", &RTFReader::OnFldinst }, { "fldrslt", &RTFReader::OnFldrslt }, { "xe", &RTFReader::OnXe },
    { "bxe", &RTFReader::OnBxe }, { "ixe", &RTFReader::OnIxe }, { "txe", &RTFReader::OnTxe },
    { "rxe", &RTFReader::OnRxe }, { "tc", &RTFReader::OnTc }, { "bkmkstart", &RTFReader::OnBkmkstart },
    { "bkmkend", &RTFReader::OnBkmkend }, { "title", &RTFReader::OnTitle }, { "subject", &RTFReader::OnSubject },
    { "author", &RTFReader::OnAuthor }, { "operator", &RTFReader::OnOperator },
    { "keywords", &RTFReader::OnKeywords }, { "comment", &RTFReader::OnComment },
    { "version", static_cast<Handler>(&RTFReader::OnVersion) }, { "doccomm", &RTFReader::OnDoccomm },
};

// The handler of each destination minor number.
const Handler* DestinationHandlers()
{
    static Handler handlers[RTFKeyword::MaxMinor + 1] = {};
    static bool filled = false;
    if (!filled) {
        filled = true;
        for (const DestinationHandler& d : kDestinations) {
            const RTFKeyword* k = FindRTFKeyword(d.word);
            if (k && k->minor >= 0 && k->minor <= RTFKeyword::MaxMinor)
                handlers[k->minor] = d.handler;
        }
    }
    return handlers;
}

bool IsLetter(int c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(int c)
{
    return c >= '0' && c <= '9';
}

int HexValue(int c)
{
    if (IsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

RTFReader::RTFReader()
{
    RTFKeywordTable();
    DestinationHandlers();
    Reset();
}

RTFReader::~RTFReader() = default;

// The number maps hold positions in the font and colour lists, so they must be emptied together
// with them. A token class of -1 means that no token is held.
void RTFReader::Reset()
{
    m_fonts.clear();
    m_colors.clear();
    m_fontByNumber.clear();
    m_colorByNumber.clear();
    m_styles.clear();
    m_token.tokenClass = -1;
    m_saved.tokenClass = -1;
    m_pushedBack = -1;
}

void RTFReader::Error(const char* message)
{
    TraceLog(1).Format(1, "RTP Error%s", message);
}

// Null input is read as kNoInput. The null m_end stands for a length that was not given, so the
// overload with a length sets it after this call.
void RTFReader::SetInput(const char* rtf)
{
    m_input = rtf ? reinterpret_cast<const unsigned char*>(rtf) : &kNoInput;
    m_end = nullptr;
    m_pushedBack = -1;
}

void RTFReader::SetInput(const char* rtf, size_t length)
{
    SetInput(rtf);
    if (rtf)
        m_end = m_input + length;
}

void RTFReader::Read(const char* rtf)
{
    SetInput(rtf);
    // The end stops the loop without being routed, so OnEndOfInput is not called from here.
    while (GetToken() != EndOfInput)
        RouteToken();
}

// Reads one token into m_token. "\fs24 x" gives a control token with the text "\fs24" and the
// parameter 24, then the text x, as one space after a word belongs to the word. An unrecognized
// token keeps the major and minor numbers of the token before it, so test the class first.
void RTFReader::Lex()
{
    if (m_saved.tokenClass != -1) {
        m_token = m_saved;
        m_saved.tokenClass = -1;
        return;
    }
    m_token.tokenClass = Unrecognized;
    m_token.parameter = NoParameter;
    m_token.length = 0;
    m_token.text[0] = 0;

    int c = NextChar();
    if (c == 0) {
        m_token.tokenClass = EndOfInput;
        return;
    }
    Append(c);
    if (c == '{' || c == '}') {
        m_token.tokenClass = Group;
        m_token.major = c == '{' ? 0 : 1;
        return;
    }
    if (c == '\t') {
        m_token.tokenClass = Control;
        m_token.major = SpecialCharacter;
        m_token.minor = MinorTab;
        return;
    }
    if (c != '\\') {
        m_token.tokenClass = Text;
        m_token.major = c;
        return;
    }

    c = NextChar();
    if (c == 0)
        return; // "\" at the end: unrecognized
    Append(c);
    if (c == '\'') {
        // Exactly two hexadecimal digits; a character that is not one is left for the next token.
        int value = 0;
        // "\'e9" gives 14 * 16 + 9 = 233. In "\'4g" the 4 is consumed, the g is pushed back and
        // the token stays unrecognized.
        for (int i = 0; i < 2; ++i) {
            int d = NextChar();
            int v = HexValue(d);
            if (v < 0) {
                if (d != 0)
                    m_pushedBack = d;
                return;
            }
            Append(d);
            value = value * 16 + v;
        }
        if (value == 0)
            return; // a zero character cannot be carried: the escape reads as unrecognized
        m_token.tokenClass = Text;
        m_token.major = value;
        return;
    }
    if (c == ':' || c == '{' || c == '}' || c == '\\') {
        m_token.tokenClass = Text;
        m_token.major = c;
        return;
    }
    // A backslash before a line break finds the "\n" or "\r" entry, which has the same number as
    // "par".
    if (!IsLetter(c)) {
        LookupControlWord(m_token.text);
        return;
    }

    while (IsLetter(c = NextChar()))
        Append(c);
    // Looked up before sign and digits are appended, because the name must not include them.
    const RTFKeyword* keyword = FindRTFKeyword(m_token.text + 1, static_cast<size_t>(m_token.length - 1));
    if (keyword) {
        m_token.tokenClass = Control;
        m_token.major = keyword->keywordClass;
        m_token.minor = keyword->minor;
    }

    bool negative = false;
    if (c == '-') {
        c = NextChar();
        if (IsDigit(c)) {
            negative = true;
            Append('-');
        }
    }
    if (IsDigit(c)) {
        // Digits beyond the range are consumed but no longer counted, so value stays far below the
        // 64-bit limit: 99999999999 stops growing at 9999999999 and becomes INT_MAX, and with a
        // minus sign it becomes INT_MIN.
        long long value = 0;
        for (; IsDigit(c); c = NextChar()) {
            Append(c);
            if (value <= INT_MAX)
                value = value * 10 + (c - '0');
        }
        if (value > INT_MAX)
            value = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
        m_token.parameter = static_cast<int>(negative ? -value : value);
    }
    if (c != ' ' && c != 0)
        m_pushedBack = c;
    // The bytes after "\bin" and its count are raw data; a brace among them would otherwise be
    // read as a group. The letter test keeps longer words that begin alike out.
    const char* t = m_token.text;
    if (t[1] == 'b' && t[2] == 'i' && t[3] == 'n' && !IsLetter(t[4]) && m_token.parameter > 0)
        SkipBytes(m_token.parameter);
}

// A character pushed back has already left the input and counts as the first byte: for "\bin3{}x"
// the held "{" is dropped and two more bytes are passed.
void RTFReader::SkipBytes(long long n)
{
    if (n > 0 && m_pushedBack >= 0) {
        m_pushedBack = -1;
        --n;
    }
    // The input ends at its end, however many bytes the word announced.
    for (; n > 0 && !AtEnd(); --n)
        ++m_input;
}

void RTFReader::LookupControlWord(const char* text)
{
    const RTFKeyword* k = text && text[0] == '\\' ? FindRTFKeyword(text + 1) : nullptr;
    if (!k) {
        m_token.tokenClass = Unrecognized;
        return;
    }
    m_token.tokenClass = Control;
    m_token.major = k->keywordClass;
    m_token.minor = k->minor;
}

// Raw line breaks only lay out the source, so they are dropped; with m_escapedBreaks set, one
// written as an escape such as "\'0d" is kept, known by the backslash in its text. OnToken runs
// before this test, so it sees the dropped breaks too, and sees a token again when it is put back
// and fetched.
int RTFReader::GetToken()
{
    for (;;) {
        Lex();
        OnToken();
        if (m_token.tokenClass != Text || (m_token.major != 10 && m_token.major != 13))
            return m_token.tokenClass;
        if (m_escapedBreaks && m_token.text[0] == '\\')
            return m_token.tokenClass;
    }
}

// Replaces m_token with the next token and stores it for the next Lex. OnToken does not run, and a
// line break that GetToken would pass over is reported as text.
int RTFReader::PeekToken()
{
    Lex();
    UngetToken();
    return m_token.tokenClass;
}

void RTFReader::UngetToken()
{
    if (m_saved.tokenClass != -1)
        Error("cannot unget two tokens");
    if (m_token.tokenClass == -1)
        Error("no token to unget");
    m_saved = m_token;
}

void RTFReader::RouteToken()
{
    switch (m_token.tokenClass) {
    case Unrecognized: OnUnrecognized(m_token.major, m_token.minor); break;
    case Group: OnGroup(m_token.major); break;
    case Text: OnText(m_token.major); break;
    case Control: OnControl(m_token.major, m_token.minor); break;
    case EndOfInput: OnEndOfInput(); break;
    default: {
        char message[MaxTextLength + 64];
        std::snprintf(message, sizeof message, "Unknown RTFclass %d: %s (reader malfunction)", m_token.tokenClass,
            m_token.text);
        Error(message);
        break;
    }
    }
}

// Expects the opening brace to be behind it, hence level 1. For "a{b}c}" the level goes 2, 1, 0,
// and the last "}" stays in m_token, not yet routed.
void RTFReader::SkipGroup()
{
    int level = 1;
    while (level >= 1 && GetToken() != EndOfInput) {
        if (IsGroupBegin())
            ++level;
        else if (IsGroupEnd())
            --level;
    }
}

// Routing the closing brace lets the group handlers see the end of a group whose content was
// skipped.
void RTFReader::SkipAndRoute()
{
    SkipGroup();
    RouteToken();
}

// The parameter is written behind the text, so "\s" with 3 becomes "\s3". Text that is too long is
// cut, and the length is taken from the result.
void RTFReader::SetToken(int tokenClass, int major, int minor, int parameter, const char* text)
{
    m_token.tokenClass = tokenClass;
    m_token.major = major;
    m_token.minor = minor;
    m_token.parameter = parameter;
    if (parameter == NoParameter)
        std::snprintf(m_token.text, sizeof m_token.text, "%s", text ? text : "");
    else
        std::snprintf(m_token.text, sizeof m_token.text, "%s%d", text ? text : "", parameter);
    m_token.length = static_cast<int>(std::strlen(m_token.text));
}

void RTFReader::OnUnrecognized(int, int) { }

void RTFReader::OnGroup(int major)
{
    if (major == 0)
        OnGroupBegin();
    else if (major == 1)
        OnGroupEnd();
}

void RTFReader::OnText(int) { }

// The handlers get the minor number only; a word's parameter stays in m_token.
void RTFReader::OnControl(int major, int minor)
{
    switch (major) {
    case Version: OnVersion(minor); break;
    case DefaultFont: OnDefaultFont(minor); break;
    case CharacterSet: OnCharacterSet(minor); break;
    case Destination: OnDestination(minor); break;
    case FontFamily: OnFontFamily(minor); break;
    case ColorComponent: OnColorComponent(minor); break;
    case SpecialCharacter: OnSpecialCharacter(minor); break;
    case StyleProperty: OnStyleProperty(minor); break;
    case DocumentProperty: OnDocumentProperty(minor); break;
    case SectionProperty: OnSectionProperty(minor); break;
    case TableProperty: OnTableProperty(minor); break;
    case ParagraphProperty: OnParagraphProperty(minor); break;
    case CharacterProperty: OnCharacterProperty(minor); break;
    case PictureProperty: OnPictureProperty(minor); break;
    case GraphicProperty: OnGraphicProperty(minor); break;
    case FieldProperty: OnFieldProperty(minor); break;
    case TocProperty: OnTocProperty(minor); break;
    case PositionProperty: OnPositionProperty(minor); break;
    case 20: OnClass20(minor); break;
    case NumberingProperty: OnNumberingProperty(minor); break;
    default: break;
    }
}

void RTFReader::OnCharacterSet(int minor)
{
    if (minor >= MinorAnsi && minor <= MinorPca)
        m_characterSet = minor;
}

// The number indexes the handler array, hence the range test. A destination without a handler,
// such as "annotation", has a null slot and does nothing here.
void RTFReader::OnDestination(int minor)
{
    if (minor < 0 || minor > RTFKeyword::MaxMinor)
        return;
    if (Handler handler = DestinationHandlers()[minor])
        (this->*handler)();
}

// Drops the rest of the numbering group. After the text, a "{" means one more group is open, so
// level starts at 2; a control word leaves it at 1. In "\pntext\f1 x}" the word "\f1" ends the
// first loop and the "}" ends the second.
void RTFReader::OnNumberingProperty(int)
{
    while (GetToken() == Text) {
    }
    // The token after the text is dropped; a "}" there has closed the group already.
    if (IsEnd() || IsGroupEnd())
        return;
    int level = IsGroupBegin() ? 2 : 1;
    while (level >= 1 && GetToken() != EndOfInput) {
        if (IsGroupBegin())
            ++level;
        else if (IsGroupEnd())
            --level;
    }
}

namespace {

// The newest entry with the number; -1 names the newest entry.
template <class Entry>
Entry* FindNumbered(std::vector<Entry>& list, int number)
{
    if (number == -1)
        return list.empty() ? nullptr : &list.back();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (it->number == number)
            return &*it;
    return nullptr;
}

} // namespace

// A number defined twice gives its newest entry, as ReadFontTable overwrites the position in the
// map. The pointer holds only until the next font is added, which can move the list.
RTFReader::FontEntry* RTFReader::FindFont(int number)
{
    if (number == -1)
        return FindNumbered(m_fonts, number);
    auto it = m_fontByNumber.find(number);
    return it == m_fontByNumber.end() ? nullptr : &m_fonts[it->second];
}

RTFReader::ColorEntry* RTFReader::FindColor(int number)
{
    if (number == -1)
        return FindNumbered(m_colors, number);
    auto it = m_colorByNumber.find(number);
    return it == m_colorByNumber.end() ? nullptr : &m_colors[it->second];
}

RTFReader::StyleEntry* RTFReader::FindStyle(int number)
{
    return FindNumbered(m_styles, number);
}

// Replays a style: first a "\s" token with the number of the style it is based on, then its own
// tokens, so its own settings come after the base's. If the handler of "\s" expands that style
// through here, a chain leading back to this one finds expanding still set. The last replayed
// token stays in m_token.
void RTFReader::ExpandStyle(int number)
{
    if (number == -1)
        return;
    StyleEntry* style = FindStyle(number);
    if (!style)
        return;
    if (style->expanding) {
        char message[64];
        std::snprintf(message, sizeof message, "Style expansion loop, style %d", number);
        Error(message);
        return; // expanding it again would never end
    }
    style->expanding = true;
    SetToken(Control, ParagraphProperty, MinorStyle, style->basedOn, "\\s");
    RouteToken();
    // Handlers may add styles; the entry is found again by its number after each token.
    for (size_t i = 0;; ++i) {
        style = FindStyle(number);
        if (!style || i >= style->tokens.size())
            break;
        // Copied before routing, because a handler that adds styles may move the entry and its
        // tokens.
        m_token = style->tokens[i];
        RouteToken();
    }
    if ((style = FindStyle(number)))
        style->expanding = false;
}

bool RTFReader::MatchesClassMajor(int tokenClass, int major) const
{
    return m_token.tokenClass == tokenClass && m_token.major == major;
}

bool RTFReader::MatchesClassMajorMinor(int tokenClass, int major, int minor) const
{
    return MatchesClassMajor(tokenClass, major) && m_token.minor == minor;
}

bool RTFReader::MatchesMajorMinor(int major, int minor) const
{
    return m_token.major == major && m_token.minor == minor;
}

// True tells the caller to return. A closing brace is routed so that the group handlers see it;
// the end is not.
bool RTFReader::TableEnds()
{
    if (IsEnd())
        return true;
    if (!IsGroupEnd())
        return false;
    RouteToken();
    return true;
}

// Starts behind the "\fonttbl" word. Entries come plain, as in "\f0\fnil Arial;\f1\froman
// Times;}", or each in its own braces, and the first token decides the layout for the whole table.
// A faulty entry is reported but still stored.
void RTFReader::ReadFontTable()
{
    enum { Unknown, Plain, Braced } layout = Unknown;
    for (;;) {
        GetToken();
        if (TableEnds())
            return;
        const bool fontWord = IsWord(CharacterProperty, MinorFont);
        if (layout == Unknown) {
            if (fontWord) {
                layout = Plain;
            } else if (IsGroupBegin()) {
                layout = Braced;
            } else {
                Error("FTErr - Cannot determine format");
                layout = Plain;
            }
        }
        if (layout == Braced) {
            if (!IsGroupBegin())
                Error("FTErr - missing \"{\"");
            GetToken();
        }

        // The number, family and character set stand before the name in any order, with words
        // of other writers among them (Word's theme fonts begin "\fhiminor\f31506\fbidi"); groups
        // there are skipped.
        FontEntry entry;
        bool numbered = false, family = false;
        // Ends at the first text character, which begins the name. "\f0\fswiss\fprq2\fcharset204
        // Arial;" gives number 0, family bits 0x20, pitch 2 and character set 204.
        while (m_token.tokenClass != Text && !IsEnd() && !IsGroupEnd()) {
            if (IsWord(CharacterProperty, MinorFont) && !numbered) {
                entry.number = m_token.parameter;
                numbered = true;
            } else if (m_token.tokenClass == Control && m_token.major == FontFamily && !family) {
                entry.family = m_token.minor;
                family = true;
                static const char* const families[] = { "\\fnil", "\\froman", "\\fswiss", "\\fmodern", "\\fscript",
                    "\\fdecor" };
                // The position in the list shifted by four is the Windows family value, so
                // "\fswiss" gives 2 << 4 = 0x20. The "or" keeps a pitch already read.
                for (unsigned char k = 0; k < std::size(families); ++k)
                    if (std::strcmp(m_token.text, families[k]) == 0)
                        entry.pitchAndFamily = static_cast<unsigned char>(entry.pitchAndFamily | (k << 4));
            } else if (m_token.tokenClass == Unrecognized && std::strncmp(m_token.text, "\\fprq", 5) == 0
                && m_token.text[5] >= '0' && m_token.text[5] <= '9' && m_token.parameter >= 0 && m_token.parameter <= 2) {
                // "\fprq" is not in the keyword table, so it arrives unrecognized and is known by
                // its text. Replacing only the low four bits keeps the family, whichever word
                // comes first.
                entry.pitchAndFamily = static_cast<unsigned char>((entry.pitchAndFamily & 0xF0) | m_token.parameter);
            } else if (IsWord(CharacterProperty, MinorFcharset)) {
                entry.charSet = static_cast<unsigned char>(m_token.parameter);
                entry.charSetGiven = true;
            } else if (IsGroupBegin()) {
                // SkipGroup leaves the group's own "}" in m_token; the GetToken below steps past
                // it, so the loop does not take it for the end of the entry.
                SkipGroup();
                if (IsEnd())
                    break;
            }
            GetToken();
        }
        if (!numbered)
            Error("FTErr - missing font number");
        if (!family)
            Error("FTErr - missing font family");
        ReadFontName(entry.name);
        if (IsGroupBegin())
            ReadAlternateName(entry.alternateName);
        if (entry.name.IsEmpty()) {
            entry.name = "Arial";
        } else {
            OnFontName(entry.name);
        }
        // The size before push_back is the position of the new entry, so these two lines must keep
        // their order.
        m_fontByNumber[entry.number] = m_fonts.size();
        m_fonts.push_back(entry);
        if (IsEnd())
            return;
        // A "}" right after the name closes the entry, or in the plain layout the table.
        if (IsGroupEnd()) {
            if (layout == Braced)
                continue;
            RouteToken();
            return;
        }
        // The name normally stopped at the ";", so the entry's own "}" comes next.
        if (layout == Braced) {
            GetToken();
            if (IsEnd())
                return;
            if (!IsGroupEnd())
                Error("FTErr - missing ");
        }
    }
}

// Starts with the current token and stops at a ";" or a token that is not text, which stays in
// m_token. Characters beyond MaxTextLength are read and dropped.
void RTFReader::ReadFontName(KwString& name)
{
    char buffer[MaxTextLength + 1];
    int length = 0;
    while (m_token.tokenClass == Text && m_token.major != ';') {
        if (length < MaxTextLength)
            buffer[length++] = static_cast<char>(m_token.major);
        GetToken();
    }
    buffer[length] = 0;
    name = buffer;
}

// Called with the "{" behind the name in m_token. For "{\*\falt Helvetica};" it reads the name up
// to "}", then the ";", and returns with that as the current token. Another "{" there sends it
// round again; an optional destination other than "\falt" is passed over up to the next brace.
void RTFReader::ReadAlternateName(KwString& name)
{
    for (;;) {
        GetToken();
        if (IsEnd())
            return;
        if (IsWord(SpecialCharacter, MinorOptionalDestination)) {
            GetToken();
            if (IsWord(Destination, MinorFalt)) {
                GetToken();
                ReadFontName(name);
            } else {
                while (m_token.tokenClass != Group && !IsEnd())
                    GetToken();
            }
        }
        if (m_token.tokenClass != Group)
            return;
        GetToken();
        if (m_token.tokenClass != Group)
            return;
    }
}

// Numbers the entries from 0 by their order. In "\colortbl;\red255\green0\blue0;" the lone ";"
// makes entry 0 with the default values, and entry 1 gets red 255.
void RTFReader::ReadColorTable()
{
    int counter = 0;
    for (;;) {
        GetToken();
        if (TableEnds())
            return;
        ColorEntry entry;
        entry.number = counter++;
        while (m_token.tokenClass == Control && m_token.major == ColorComponent) {
            if (m_token.minor == MinorRed)
                entry.red = m_token.parameter;
            else if (m_token.minor == MinorGreen)
                entry.green = m_token.parameter;
            else if (m_token.minor == MinorBlue)
                entry.blue = m_token.parameter;
            GetToken();
        }
        // Stored before the check below, so an entry that was cut short still has its place in the
        // map.
        m_colorByNumber[entry.number] = m_colors.size();
        m_colors.push_back(entry);
        if (m_token.tokenClass != Text || m_token.major != ';') {
            Error("CTErr - malformed entry");
            // A brace or the end that cut the entry short ends the table, so that no text beyond it
            // is taken for colours.
            if (TableEnds())
                return;
        }
    }
}
