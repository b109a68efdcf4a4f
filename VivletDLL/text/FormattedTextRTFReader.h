// The RTF import: an RTF reader whose handlers append the text, paragraphs and fonts of an RTF
// text to a FormattedText. It does all its work in its constructor. Characters are stored as the
// bytes the RTF gives, in the character set of their font; paragraph properties carry over to
// the next paragraph until "\pard"; "{\*\pn...\pnlvlblt}" makes paragraphs bulleted; HYPERLINK
// fields give their result text a link, SYMBOL fields insert their character at the end of the
// result. A table's cells are parted by blanks and its row ends their paragraph (a cell of
// several paragraphs has them as paragraphs of their own); a break of a page, section or column
// ends a paragraph. Footnotes, headers, footers, styles, pictures and page layout are skipped.
#pragma once

#include "text/FormattedText.h"
#include "text/RTFReader.h"

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// The character format that RTF groups save and restore.
struct RTFCharacterState {
    bool bold = false;
    bool italic = false;
    bool strikeOut = false;
    bool underline = false;
    // Shared by the states that groups saved: a link is replaced, never changed in place, so that
    // saving a state inside a long link costs no copy of its target.
    std::shared_ptr<KwLink> link;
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
    // The text of a note, a header or a footer is not the body's, whether or not its group is
    // marked ignorable.
    void OnFootnote() override;
    void OnFtnsep() override { SkipAndRoute(); }
    void OnHeader() override { SkipAndRoute(); }
    void OnHeaderl() override { SkipAndRoute(); }
    void OnHeaderr() override { SkipAndRoute(); }
    void OnHeaderf() override { SkipAndRoute(); }
    void OnFooter() override { SkipAndRoute(); }
    void OnFooterl() override { SkipAndRoute(); }
    void OnFooterr() override { SkipAndRoute(); }
    void OnFooterf() override { SkipAndRoute(); }
    void OnFldinst() override;
    void OnFldrslt() override;
    void OnFontName(KwString& name) override;
    void OnUnrecognized(int major, int minor) override;

    // What groups saved of the state, counted: a character state or a paragraph's properties
    // counts one, each tab stop of a tab list no saved state holds yet one more.
    size_t CopiedState() const { return m_copiedState; }
    // The fonts built for the formats read: one for each format and character set.
    size_t FontsBuilt() const { return m_fontsBuilt; }

private:
    // The control word of a token text: "\\uc1" gives "uc" (in the text, valid while it is).
    static std::string_view WordOf(const char* text);
    // The formats read so far, each built once: its font in a character set, and its entry.
    struct FormatKey {
        int fontNumber, size, colorNumber;
        FormattedText::Language language;
        const KwLink* link;
        unsigned char charSet;
        bool bold, italic, strikeOut, underline, halfPoint;
        bool operator==(const FormatKey&) const = default;
    };
    struct FormatKeyHash {
        size_t operator()(const FormatKey& k) const;
    };
    struct Format {
        std::optional<FormattedText::Font> font;
        short index = -1;
        std::shared_ptr<KwLink> link; // kept, so that no other link takes its address
    };
    Format& FormatOf(unsigned char charSet);
    const FormattedText::Font& BuiltFont(unsigned char charSet);
    // The entry of the current format in a character set, held until the read ends.
    short FontIndexOf(unsigned char charSet);
    short CurrentFont();
    // The entry of the current format without its link: a list item's number is never linked.
    short UnlinkedFont();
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
    // A first half of a letter beyond U+FFFF that no second half followed: its replacement.
    void EndSurrogate();
    // True while the replacement of a stored "\u" character is passed over (one counted).
    bool SkipsReplacement()
    {
        if (m_replacementLeft <= 0)
            return false;
        --m_replacementLeft;
        return true;
    }
    // Ends the paragraph; true when it was a list item.
    bool ParagraphBreak();
    // "\\line": a paragraph break, after which a list item goes on without a marker of its own.
    void LineBreak();
    // The cells of a table row before the current one become a paragraph of their own.
    void EndEarlierCells();
    // The depth of the paragraph being read, and of the cell or row a nested table's word ends.
    int ParagraphDepth() const;
    int NestedDepth() const;
    void EndCell(bool nested);
    // "\\row", or a nested table's row.
    void EndRow(bool nested);
    // A paragraph of cells takes the format its last cell that held anything ended with.
    void TakeCellFormat(FormattedText::Absatz* p);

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
        bool operator==(const ListItem&) const = default;
    };
    void ReadListTable();
    void ReadListOverrideTable();
    // "{\pntxtb ...}", "{\pntxta ...}": their text, up to the group's end (routed).
    std::string ReadGroupText();
    void CaptureListText();
    // The paragraph break a page, section or column break left waiting for text, taken now.
    void TakeBreakBeforeText();
    bool Capturing() const { return m_captureDepth > 0; }
    // "\\ls", "\\ilvl" and the "\\pn" words of levels, formats and starts.
    void OnListWord(std::string_view word, int value);
    // At the end of a paragraph, or of a table cell (at: where the cell starts): its bullet, its
    // number or its list text, one of them.
    // True when the paragraph was an item.
    bool ResolveListItem(size_t at = 0, bool inCell = false);
    void ResolveCellItem();
    void DropListText();
    // The number of an item of a level (at: its place in the list) from the level's text.
    std::string ItemNumber(const ListLevel& level, int at, int listId, long long counter, int n);
    // Takes the current token into a level text: a character, or "\\'00" as place 0.
    void TakeLevelText(std::string& text);
    FormattedText::Absatz* LastParagraph() { return m_text->m_paragraphs.back(); }
    // The characters of a font entry the read added (or dropped): counted here, given to the
    // entries as the read ends; the entries are held meanwhile.
    void CountUsage(short font, long long n)
    {
        if (font < 0)
            return;
        if (static_cast<size_t>(font) >= m_usage.size())
            m_usage.resize(static_cast<size_t>(font) + 1);
        m_usage[static_cast<size_t>(font)] += n;
    }
    void SetFlag(bool& field, bool on);
    template <class T>
    void Change(T& field, T value);
    void SetLink(KwLink* link);

    // A group saves what it changes, as it first changes it: the character state, and the
    // paragraph properties with the list item. Its end gives back the character state, and the
    // paragraph properties to a paragraph that holds nothing yet ("{\\ls9 ... \\row}\\par"); a
    // "\\pn" group's words are its paragraph's and stay. A group that changes nothing costs no copy,
    // and saved states share their tab lists, and apart from them their list items, where these
    // are equal: groups that change only the list item copy no tab stop.
    using Tabs = std::vector<FormattedText::Absatz::Tab>;
    struct ParagraphState {
        FormattedText::Alignment alignment = 0;
        FormattedText::Absatz::Numbering numbering = 0;
        int firstIndent = 0, leftIndent = 0, rightIndent = 0;
        int pendingTabType = 0;
        std::shared_ptr<const Tabs> tabs;
        std::shared_ptr<const ListItem> item;
    };
    // What a group saved, newest last in m_savedCharacters and m_savedParagraphs.
    struct Group {
        bool character = false;
        bool paragraph = false;
        bool keep = false;
    };
    // Before a change of the character state, or of the paragraph properties and list item.
    void SaveCharacterState();
    void SaveParagraphState();
    // The paragraph properties and list item now, sharing what the last saved state holds.
    ParagraphState CurrentParagraphState();
    // Gives the last paragraph and the list item the properties of a state.
    void RestoreParagraphState(const ParagraphState& state);
    static bool SameParagraphState(const ParagraphState& a, const ParagraphState& b);
    // A paragraph property or list word set to a value: saved first when it changes.
    template <class T>
    void ChangeParagraph(T& field, T value)
    {
        if (field == value)
            return;
        SaveParagraphState();
        field = std::move(value);
    }
    // Blocks, not one array: a deep nest of groups never holds two copies while it grows.
    std::deque<Group> m_groups;
    std::deque<RTFCharacterState> m_savedCharacters;
    std::deque<ParagraphState> m_savedParagraphs;
    // What the newest saved state holds, shared by the next one where equal; and every list item
    // a saved state still holds, by its content, so that groups that take turns between items copy
    // each once however many they cycle through. Entries whose items all states gave back are
    // dropped as the table grows, so it holds no more than the saved states do.
    std::shared_ptr<const Tabs> m_lastTabs = std::make_shared<const Tabs>();
    std::shared_ptr<const ListItem> m_lastItem = std::make_shared<const ListItem>();
    std::unordered_multimap<size_t, std::weak_ptr<const ListItem>> m_heldItems;
    size_t m_heldItemsPruneAt = 64;
    static size_t HashOf(const ListItem& item);
    // The shared list item equal to the current one: a held one, else a new copy, counted.
    std::shared_ptr<const ListItem> SharedItem();
    size_t m_copiedState = 0; // states, tab stops, list items and their texts groups saved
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
    char32_t m_highSurrogate = 0;   // "\\u" gave the first half of a letter beyond U+FFFF
    bool m_tabsDroppedLogged = false;
    bool m_afterCarriageReturn = false; // the last thing read was a break made by character 13
    std::unordered_map<int, std::vector<ListLevel>> m_lists; // by "\listid"
    // An "\\ls": its list, and where it restarts that list's numbers ("\\listoverridestartat").
    struct ListOverride {
        int listId = 0;
        bool restarts = false;
        std::map<int, int> starts; // by level
        bool ownList = false; // its own level words: another list of the same levels
        // Those words, which its items take at the level their text names last (at every level
        // where it names none: a bullet).
        std::optional<int> ownFormat, ownStart;
        std::optional<std::string> ownText;
        bool OwnWordsAt(int level) const;
    };
    std::unordered_map<int, ListOverride> m_overrides; // by "\\ls"
    ListItem m_item;
    std::vector<FormattedText::Zeichen> m_listText; // counted in their fonts
    size_t m_cellStart = 0; // where the table cell being read starts in the last paragraph
    bool m_breakBeforeText = false; // a page, section or column break waits for the paragraph's next text
    ParagraphState m_beforeBreak;   // the paragraph's properties at that break, which stay its own
    std::optional<FormattedText::Absatz> m_cellFormat; // the format at the last cell's end, its cells' own
    // Tables nest in cells: depth 1 is a table's, 2 a table's in one of its cells, and so on. The
    // cells being read, one at each depth down to the paragraph's, each hold several paragraphs or
    // not: a paragraph that ends is one of its own cell's and of every cell around it, and a cell
    // that ends begins its depth's next afresh, and those below. So the cells holding paragraphs
    // are those down to one depth, which is all this keeps.
    int m_paragraphsDepth = 0;
    // The depth of the nested table a cell or row ended in last, within the outer cell. A paragraph
    // that does not say its depth ("\\itap2", as writers' do) is one of that depth's cells; before
    // a nested table's first cell, the outer cell's.
    int m_nestedDepth = 0;
    int m_tableDepth = 0; // "\\itap" of the paragraph being read, 0 where it gives none
    // Automatic note marks: footnotes and endnotes ("\\ftnalt" in the note) count apart, each from
    // its start ("\\ftnstart", "\\aftnstart") in its format ("\\ftnn...", "\\aftnn...": 0 1, 2 i,
    // 4 a, as list levels, or the note symbols). A section's words ("\\sftnn...") hold from there
    // on. A mark shows the next footnote's number until its note says otherwise.
    struct NoteCount {
        int next = 1;
        int format = 0;
    };
    NoteCount m_footnotes, m_endnotes;
    struct NoteMark {
        FormattedText::Absatz* paragraph;
        size_t at;
        std::vector<FormattedText::Zeichen> shown; // the characters the mark stands as
    };
    std::optional<NoteMark> m_noteMark; // the last mark, whose note is not read yet
    void InsertNoteMark();
    // Characters of a paragraph before its end replaced (a list item's number or bullet put at its
    // cell's start, a mark's number): the places kept in it after them, the mark not numbered yet
    // and the start of the cell being read, move with their text.
    void ReplaceInParagraph(FormattedText::Absatz* p, size_t at, size_t length,
        const std::vector<FormattedText::Zeichen>& chars);
    // The last mark takes the number of its note, of the kind given; counted.
    void NumberNoteMark(bool endnote);
    // "\\ftnnalc" and the like: true when the word is one.
    bool OnNoteWord(std::string_view word, int value);
    // The format of a list item whose later lines ("\\line") are being read.
    struct ItemFormat {
        int numbering = 0;
        int firstIndent = 0;
    };
    std::optional<ItemFormat> m_continuedItem;
    size_t m_captureDepth = 0;                      // the group depth of list text being read
    // The last number by counter and level: a list's own, a restarting override's, the "\\pn" words'.
    std::map<std::pair<long long, int>, int> m_counters;
    std::map<std::pair<long long, int>, int> m_countedBy; // the override that counted each last
    std::map<std::pair<long long, int>, int> m_placeFormats; // the format each level's last item took
    bool m_previousPnItem = false;                  // the paragraph before was a numbered "\pn" item
    std::vector<long long> m_usage; // by font entry
    std::set<short> m_heldFonts; // entries a state has named, each held by one usage until the end
    std::unordered_map<FormatKey, Format, FormatKeyHash> m_formats;
    size_t m_fontsBuilt = 0;
};
