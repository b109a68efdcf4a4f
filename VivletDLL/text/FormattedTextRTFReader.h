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
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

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
    bool halfPoint = false; // half a point more ("\\fs21")
    int colorNumber = 0;
    short fontIndex = -1; // the document's font entry of this state; -1 = not yet made
    int unicodeSkip = 1;  // "\uc": how many replacement characters follow "\u"
};

class FormattedTextRTFReader : public RTFReader {
public:
    // size below 0: no forced size; fontName null: no forced face; factor 1.0: no scaling.
    // length: the input's bytes, zero bytes of "\\bin" payloads among them; none: up to the terminator.
    FormattedTextRTFReader(FormattedText* text, const char* rtf, KwLinkList* links, bool takeLinks,
        const char* fontName, int size, double factor, std::optional<size_t> length = std::nullopt);
    ~FormattedTextRTFReader() override;

    void OnText(int c) override;
    void OnControl(int major, int minor) override;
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
    // The control word of a token text: "\\uc1" gives "uc".
    static std::string WordOf(const char* text);
    short CurrentFont();
    // The character set of the current format's entry, made or not.
    unsigned char CurrentFontCharSet();
    // The font of the current state in a character set (not yet in the document's table).
    FormattedText::Font StateFont(unsigned char charSet);
    // The character set of the current font: its entry's, else the document's code page's.
    unsigned char CurrentCharSet();
    // A character of the current format; 10 and 13 break the paragraph.
    void Insert(int c);
    // The byte itself, in a font of the document's table.
    void Store(int c, short font);
    // "\uN": the character in the current character set, else in another one that holds it;
    // false when none does, and the replacement that follows stands.
    bool InsertCodePoint(char32_t codePoint);
    // True while the replacement of a stored "\u" character is passed over (one counted).
    bool SkipsReplacement();
    void ParagraphBreak();

    // Lists. A list item's bullet or number comes in up to four forms, whichever its writer
    // gives: list text for readers without lists ("{\listtext ...}", "{\pntext ...}"), a level of
    // a list table ("\ls", "\ilvl"), and the older "\pn" words. Each item gets exactly one: a
    // bullet level makes a bulleted paragraph (the generated prefix), a numbered level keeps its
    // number as leading text (the list text, else made from the level), and list text of an item
    // of no known level stays as it is.
    struct ListLevel {
        int format = 0; // "\levelnfc": 0 1, 1 I, 2 i, 3 A, 4 a, 23 bullet, 255 nothing
        int start = 1;
        std::string text; // "\leveltext": its length, then characters and level places 0 to 8
    };
    struct ListItem {
        int override = -1; // "\ls"; -1: none
        int level = 0;     // "\ilvl"
        bool pnNumbered = false; // "\pnlvlbody" or "\pnlvlN" with a number format
        int pnFormat = 0;
        int pnStart = 1;
        int pnLevel = 0; // "\\pnlvlN"; 0: "\\pnlvlbody"
        std::string pnBefore, pnAfter; // "\pntxtb", "\pntxta"
    };
    void ReadListTable();
    void ReadListOverrideTable();
    // "{\pntxtb ...}", "{\pntxta ...}": their text, up to the group's end (routed).
    std::string ReadGroupText();
    void CaptureListText();
    bool Capturing() const { return m_captureDepth > 0; }
    // "\\ls", "\\ilvl" and the "\\pn" words of levels, formats and starts.
    void OnListWord(const std::string& word, int value);
    // At the end of a paragraph, or of a table cell (at: where the cell starts): its bullet, its
    // number or its list text, one of them.
    void ResolveListItem(size_t at = 0, bool inCell = false);
    void ResolveCellItem();
    void DropListText();
    std::string ItemNumber(const ListLevel& level, int listId, long long counter, int n);
    FormattedText::Absatz* LastParagraph();
    void SetFlag(bool& field, bool on);
    template <class T>
    void Change(T& field, T value);
    void SetLink(KwLink* link);

    // The paragraph properties and list item a group began with: a group that ends before its
    // paragraph holds anything gives them back ("{\\ls9 ... \\row}\\par"). A "\\pn" group's words are
    // its paragraph's and stay.
    struct ParagraphState {
        explicit ParagraphState(const FormattedText::Absatz* p) : format(p) { }
        FormattedText::Absatz format;
        ListItem item;
        int pendingTabType = 0;
        bool keep = false;
    };
    std::deque<RTFCharacterState> m_stack;
    std::deque<ParagraphState> m_paragraphStack; // beside m_stack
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
    bool m_afterCarriageReturn = false; // the last thing read was a break made by character 13
    std::unordered_map<int, std::vector<ListLevel>> m_lists; // by "\listid"
    // An "\\ls": its list, and where it restarts that list's numbers ("\\listoverridestartat").
    struct ListOverride {
        int listId = 0;
        bool restarts = false;
        std::map<int, int> starts; // by level
    };
    std::unordered_map<int, ListOverride> m_overrides; // by "\\ls"
    ListItem m_item;
    std::vector<FormattedText::Zeichen> m_listText; // counted in their fonts
    size_t m_cellStart = 0; // where the table cell being read starts in the last paragraph
    size_t m_captureDepth = 0;                      // the group depth of list text being read
    // The last number by counter and level: a list's own, a restarting override's, the "\\pn" words'.
    std::map<std::pair<long long, int>, int> m_counters;
    bool m_previousPnItem = false;                  // the paragraph before was a numbered "\pn" item
    std::set<short> m_heldFonts; // entries a state has named, each held by one usage until the end
};
