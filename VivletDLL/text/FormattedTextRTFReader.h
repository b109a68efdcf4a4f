// The RTF import: an RTF reader whose handlers append the text, paragraphs and fonts of an RTF
// text to a FormattedText. It does all its work in its constructor. Characters are stored as the
// bytes the RTF gives, in the character set of their font; paragraph properties carry over to
// the next paragraph until "\pard"; "{\*\pn...\pnlvlblt}" makes paragraphs bulleted; HYPERLINK
// fields give their result text a link, SYMBOL fields insert their character at the end of the
// result. Styles, tables, pictures and page layout are skipped.
#pragma once

#include "text/FormattedText.h"
#include "text/RTFReader.h"

#include <deque>

// The character format that RTF groups save and restore.
struct RTFCharacterState {
    RTFCharacterState() = default;
    RTFCharacterState(const RTFCharacterState& other);
    RTFCharacterState& operator=(const RTFCharacterState& other);
    ~RTFCharacterState();

    bool bold = false;
    bool italic = false;
    bool strikeOut = false;
    bool underline = false;
    KwLink* link = nullptr; // owned
    FormattedText::Language language = 1033;
    int fontNumber = 0;
    int size = 12; // points
    int colorNumber = 0;
    short fontIndex = -1; // the document's font entry of this state; -1 = not yet made
    int unicodeSkip = 1;  // "\uc": how many replacement characters follow "\u"
};

class FormattedTextRTFReader : public RTFReader {
public:
    // size below 0: no forced size; fontName null: no forced face; factor 1.0: no scaling.
    FormattedTextRTFReader(FormattedText* text, const char* rtf, KwLinkList* links, bool takeLinks,
        const char* fontName, int size, double factor);
    ~FormattedTextRTFReader() override;

    void OnText(int c) override;
    void OnGroupBegin() override;
    void OnGroupEnd() override;
    void OnSpecialCharacter(int minor) override;
    void OnStyleProperty(int minor) override;
    void OnDocumentProperty(int minor) override;
    void OnParagraphProperty(int minor) override;
    void OnCharacterProperty(int minor) override;
    void OnNumberingProperty(int minor) override;
    void OnDefaultFont(int minor) override;
    void OnField() override { }
    void OnFldinst() override;
    void OnFldrslt() override;
    void OnFontName(KwString& name) override;
    void OnUnrecognized(int major, int minor) override;

private:
    short CurrentFont();
    // The font of the current state in a character set (not yet in the document's table).
    FormattedText::Font StateFont(unsigned char charSet);
    // The character set of the current font: its entry's, else the document's code page's.
    unsigned char CurrentCharSet();
    void Insert(int c);
    // A character of the current format in a font of the same face with another character set.
    // False when the face is not installed for that set.
    bool InsertInCharSet(int c, unsigned char charSet);
    // "\uN": the character in the current character set, else in another one that holds it;
    // false when none does, and the replacement that follows stands.
    bool InsertCodePoint(char32_t codePoint);
    // True while the replacement of a stored "\u" character is passed over (one counted).
    bool SkipsReplacement();
    void ParagraphBreak();
    FormattedText::Absatz* LastParagraph();
    void SetFlag(bool& field, bool on);
    template <class T>
    void Change(T& field, T value);
    void SetLink(KwLink* link);

    std::deque<RTFCharacterState> m_stack;
    RTFCharacterState m_state;
    int m_pendingTabType = 0;
    FormattedText* m_text;
    int m_pendingSymbol = -1;
    bool m_symbolArmed = false;
    KwLinkList* m_links;
    KwLinkList::iterator m_nextLink;
    bool m_takeLinks;
    const char* m_fontName;
    int m_size;
    double m_factor;
    int m_defaultFont = 0;          // "\deff": the font of text before any "\f" and after "\plain"
    unsigned char m_ansiCharSet = 0; // "\ansicpg": the set of fonts the table gives none
    int m_replacementLeft = 0;      // replacement characters still to pass over
};
