// A reader of RTF held in memory: it splits the text into tokens, classifies every control word
// through one fixed keyword table, keeps the document's font, colour and style tables, and hands
// each token to a virtual handler chosen by its class, its control-word class and, for
// destinations, by the destination word. The reader builds nothing itself; derived readers
// override the handlers they need.
//
// Tokens: "{" and "}" are groups; plain bytes, "\'hh" and "\{", "\}", "\\", "\:" are text; a
// backslash and a word (with an optional signed number and one dropped blank) or a backslash
// and one other character is a control word, looked up in the table; a TAB byte reads as
// "\tab"; the zero byte ends the input for good. Bytes from 128 are ordinary characters.
// Errors go to the trace log as "RTP Error..." lines; reading always goes on. UI thread only.
#pragma once

#include "core/KwString.h"

#include <cstddef>
#include <unordered_map>
#include <vector>

class RTFReader {
public:
    enum TokenClass { Unrecognized = 0, Group = 1, Text = 2, Control = 3, EndOfInput = 4 };
    enum ControlClass {
        Version = 2,
        DefaultFont = 3,
        CharacterSet = 4,
        Destination = 5,
        FontFamily = 6,
        ColorComponent = 7,
        SpecialCharacter = 8,
        StyleProperty = 9,
        DocumentProperty = 10,
        SectionProperty = 11,
        TableProperty = 12,
        ParagraphProperty = 13,
        CharacterProperty = 14,
        PictureProperty = 15,
        GraphicProperty = 16,
        FieldProperty = 17,
        TocProperty = 18,
        PositionProperty = 19,
        NumberingProperty = 21,
    };
    // Minor numbers the reader and its derived readers act on.
    enum Minor {
        MinorAnsi = 0, MinorMac = 1, MinorPc = 2, MinorPca = 3,
        MinorFldinst = 23, MinorFldrslt = 24, MinorFalt = 41,
        MinorRed = 49, MinorGreen = 50, MinorBlue = 51,
        MinorNoBreakSpace = 58, MinorNoBreakHyphen = 60, MinorPage = 61, MinorLine = 62, MinorPar = 63, MinorSect = 64,
        MinorTab = 65, MinorCell = 66, MinorRow = 67, MinorColumn = 74, MinorOptionalDestination = 75, MinorEndash = 91, MinorEmdash = 99, MinorEmspace = 100, MinorEnspace = 101,
        MinorBullet = 102, MinorLquote = 103, MinorRquote = 104, MinorLdblquote = 105, MinorRdblquote = 106,
        MinorLang = 119, MinorDeflang = 152,
        MinorPard = 200, MinorStyle = 201, MinorQl = 202, MinorQr = 203, MinorQj = 204, MinorQc = 205,
        MinorFi = 206, MinorLi = 207, MinorRi = 208, MinorTx = 218, MinorTqr = 219, MinorTqc = 220,
        MinorTqdec = 221,
        MinorPlain = 241, MinorBold = 242, MinorItalic = 243, MinorStrike = 244, MinorFont = 250,
        MinorFcharset = 251, MinorFontSize = 252, MinorUnderline = 254, MinorUlnone = 258, MinorCf = 262,
        MinorPntxtb = 309, MinorPntxta = 310, MinorPntext = 311, MinorPn = 312, MinorPnlvlblt = 313,
    };
    static constexpr int NoParameter = -1000000;
    static constexpr int MaxTextLength = 1023;

    struct Token {
        int tokenClass = -1;
        int major = 0;
        int minor = 0;
        int parameter = NoParameter;
        char text[MaxTextLength + 1] = {};
        int length = 0;
    };
    struct FontEntry {
        int number = 0;
        int family = 0;
        unsigned char charSet = 0;
        bool charSetGiven = false; // "\fcharset" stood in the entry
        unsigned char pitchAndFamily = 0; // the family word's bits and "\\fprq"
        KwString name;
        KwString alternateName; // empty: none
    };
    struct ColorEntry {
        int number = 0;
        int red = -1, green = -1, blue = -1;
    };
    struct StyleEntry {
        int number = 0;
        int basedOn = NoParameter;
        int next = NoParameter;
        KwString name;
        std::vector<Token> tokens;
        bool expanding = false;
    };

    RTFReader();
    RTFReader(const RTFReader&) = delete;
    RTFReader& operator=(const RTFReader&) = delete;

    virtual void OnUnrecognized(int major, int minor);
    virtual void OnGroup(int major);
    virtual void OnText(int c);
    virtual void OnControl(int major, int minor);
    virtual void OnEndOfInput() { }
    virtual void OnGroupBegin() { }
    virtual void OnGroupEnd() { }
    virtual void OnVersion(int) { }
    virtual void OnDefaultFont(int) { }
    virtual void OnCharacterSet(int minor);
    virtual void OnDestination(int minor);
    virtual void OnFontFamily(int) { }
    virtual void OnColorComponent(int) { }
    virtual void OnSpecialCharacter(int) { }
    virtual void OnStyleProperty(int) { }
    virtual void OnDocumentProperty(int) { }
    virtual void OnSectionProperty(int) { }
    virtual void OnTableProperty(int) { }
    virtual void OnParagraphProperty(int) { }
    virtual void OnCharacterProperty(int) { }
    virtual void OnPictureProperty(int) { }
    virtual void OnGraphicProperty(int) { }
    virtual void OnFieldProperty(int) { }
    virtual void OnTocProperty(int) { }
    virtual void OnPositionProperty(int) { }
    virtual void OnClass20(int) { }
    virtual void OnNumberingProperty(int minor);
    // Destination handlers, in table order.
    virtual void OnFontTable() { ReadFontTable(); }
    virtual void OnColorTable() { ReadColorTable(); }
    virtual void OnStylesheet() { SkipGroup(); }
    virtual void OnInfo() { SkipAndRoute(); }
    virtual void OnPict() { SkipAndRoute(); }
    virtual void OnNeXTGraphic() { }
    virtual void OnFootnote() { }
    virtual void OnHeader() { }
    virtual void OnHeaderl() { }
    virtual void OnHeaderr() { }
    virtual void OnHeaderf() { }
    virtual void OnFooter() { }
    virtual void OnFooterl() { }
    virtual void OnFooterr() { }
    virtual void OnFooterf() { }
    virtual void OnFtnsep() { }
    virtual void OnFtnsepc() { SkipAndRoute(); }
    virtual void OnFtncn() { SkipAndRoute(); }
    virtual void OnField() { }
    virtual void OnFldinst() { }
    virtual void OnFldrslt() { }
    virtual void OnXe() { }
    virtual void OnBxe() { }
    virtual void OnIxe() { }
    virtual void OnTxe() { }
    virtual void OnRxe() { SkipAndRoute(); }
    virtual void OnTc() { }
    virtual void OnBkmkstart() { }
    virtual void OnBkmkend() { }
    virtual void OnTitle() { SkipAndRoute(); }
    virtual void OnSubject() { SkipAndRoute(); }
    virtual void OnAuthor() { SkipAndRoute(); }
    virtual void OnOperator() { SkipAndRoute(); }
    virtual void OnKeywords() { SkipAndRoute(); }
    virtual void OnComment() { SkipAndRoute(); }
    virtual void OnVersion() { SkipAndRoute(); }
    virtual void OnDoccomm() { SkipAndRoute(); }
    virtual void OnToken() { }
    virtual void OnFontName(KwString&) { }

    virtual ~RTFReader();

    void SetInput(const char* rtf);
    // Input of a known length: the bytes of a "\bin" payload may be zero bytes; elsewhere a zero
    // byte ends the input as a terminator does.
    void SetInput(const char* rtf, size_t length);
    void Read(const char* rtf);
    int GetToken();
    int PeekToken();
    void UngetToken();
    void RouteToken();
    void SkipGroup();
    void LookupControlWord(const char* text);
    void SetToken(int tokenClass, int major, int minor, int parameter, const char* text);
    FontEntry* FindFont(int number);
    ColorEntry* FindColor(int number);
    StyleEntry* FindStyle(int number);
    void ExpandStyle(int number);
    bool MatchesClassMajor(int tokenClass, int major) const;
    bool MatchesClassMajorMinor(int tokenClass, int major, int minor) const;
    bool MatchesMajorMinor(int major, int minor) const;
    void ReadFontTable();
    void ReadColorTable();

    const Token& Current() const { return m_token; }
    int GetCharacterSetSelection() const { return m_characterSet; }
    // The style list, newest last; derived readers fill it.
    std::vector<StyleEntry>& Styles() { return m_styles; }

protected:
    static void Error(const char* message);
    // Drops the rest of the group, whose closing brace is routed.
    void SkipAndRoute();
    // While set, GetToken hands out line breaks written as "\'0a" or "\'0d"; raw ones never.
    void SetEscapedBreaks(bool on) { m_escapedBreaks = on; }
    bool IsGroupEnd() const { return m_token.tokenClass == Group && m_token.major == 1; }
    bool IsGroupBegin() const { return m_token.tokenClass == Group && m_token.major == 0; }
    bool IsEnd() const { return m_token.tokenClass == EndOfInput; }
    bool IsWord(int major, int minor) const { return m_token.tokenClass == Control && MatchesMajorMinor(major, minor); }

private:
    void Reset();
    void Lex();
    // Passes over n bytes of the input (a "\bin" payload), at most up to its end.
    void SkipBytes(long long n);
    // The next character, the pushed-back one first; 0 at the end, where the input stays.
    int NextChar()
    {
        if (m_pushedBack >= 0) {
            const int c = m_pushedBack;
            m_pushedBack = -1;
            return c;
        }
        if ((m_end && m_input >= m_end) || !*m_input)
            return 0; // a zero byte ends the input, which stays on it
        return *m_input++;
    }
    bool AtEnd() const { return m_end ? m_input >= m_end : !*m_input; }
    void Append(int c)
    {
        if (m_token.length < MaxTextLength) {
            m_token.text[m_token.length++] = static_cast<char>(c);
            m_token.text[m_token.length] = 0;
        }
    }
    // At the end of the input or at a "}" (routed): the table ends.
    bool TableEnds();
    void ReadFontName(KwString& name);
    void ReadAlternateName(KwString& name);

    Token m_token;
    Token m_saved;
    static constexpr unsigned char kNoInput = 0;
    const unsigned char* m_input = &kNoInput;
    const unsigned char* m_end = nullptr; // null: the input ends at its terminator
    int m_pushedBack = -1;
    int m_characterSet = MinorAnsi;
    bool m_escapedBreaks = false;
    // Newest last; lookups search from the back.
    std::vector<FontEntry> m_fonts;
    std::vector<ColorEntry> m_colors;
    // The newest entry of each number, so that a long table costs no scan per character.
    std::unordered_map<int, std::size_t> m_fontByNumber;
    std::unordered_map<int, std::size_t> m_colorByNumber;
    std::vector<StyleEntry> m_styles;
};
