// The rich-text document: paragraphs (Absatz) of 4-byte characters (Zeichen), each naming an
// entry of the document's own font table by a 16-bit index. Beside the content a document keeps
// two markers (the selection or caret, and the one shown while text is dragged), the caret
// format that typing takes, the displayers told of every change, and a host hook that may take
// over replacements, marker moves and drags. Every change is bracketed by BeginUpdate and
// EndUpdate, so a displayer sees one bracket around a whole edit.
//
// Outside code called from a text may delete it: the hook from any of its methods, a displayer
// from any notice but FontInserted and FontModified (which come in the middle of copying
// characters into the text). The operation that called it then stops at once, touching nothing
// of the text, and so do its callers (they keep a Watch() across the call). A displayer that asks
// for an edit (a replacement, a deletion, an insertion, attributes, alignment or numbering) while
// it hears of an edit in progress is refused: nothing happens; from the EndUpdate that closes an
// edit, or outside one, it may edit.
//
// Character codes are 8-bit, in the code page of their font's character set; 10 ends a
// paragraph. Sizes are pixel heights (negative lfHeight); indents and tabs pixels at 96 per inch.
// UI thread only.
#pragma once

#include "core/KwString.h"
#include "core/ObserverList.h"
#include "text/KwLink.h"
#include "win32/Font.h"

#include <cstdint>
#include <deque>
#include <list>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class CString;
class FormattedTextApplication;
class FormattedTextDisplayer;
class FormattedTextPicture;
struct IDataObject;

class FormattedText {
public:
    using Alignment = int; // 0 left, 1 centred, 2 right, 3 justified
    using Language = int;  // a Windows language identifier

    struct Position {
        Position() = default;
        Position(int p, int i) : paragraph(p), index(i) { }
        bool operator==(const Position& o) const { return paragraph == o.paragraph && index == o.index; }
        bool operator!=(const Position& o) const { return !(*this == o); }
        bool operator>(const Position& o) const
        {
            return paragraph > o.paragraph || (paragraph == o.paragraph && index > o.index);
        }
        bool operator>=(const Position& o) const { return !(o > *this); }
        bool operator<(const Position& o) const { return o > *this; }
        bool operator<=(const Position& o) const { return !(*this > o); }

        int paragraph = 0;
        int index = 0;
    };

    struct Marker {
        Marker() = default;
        Marker(Position s, Position e, bool atStart) : start(s), end(e), cursorAtStart(atStart) { }
        bool Includes(Position p) const { return start <= p && p < end; }
        bool IsCursor() const { return start == end; }
        void Swap() { std::swap(start, end); }
        bool operator==(const Marker& o) const { return start == o.start && end == o.end; }
        bool operator!=(const Marker& o) const { return !(*this == o); }

        Position start;
        Position end;
        bool cursorAtStart = false;
        int xPos = 0;       // remembered caret x for vertical moves
        int selectUnit = 0; // 0 exact, 1 whole words, 2 whole paragraphs; SetMarker consumes it
    };

    class Zeichen {
    public:
        enum : unsigned char { InheritPrevious = 0x01, InheritParagraphEnd = 0x02, NoVisibleSelection = 0x04 };
        Zeichen() = default;
        Zeichen(char c, short f) : code(static_cast<unsigned char>(c)), font(f) { }
        bool HasNoVisibleSelection() const { return flags & NoVisibleSelection; }
        bool IsInherited() const { return flags & (InheritPrevious | InheritParagraphEnd); }
        bool InheritsPrevious() const { return flags & InheritPrevious; }
        bool InheritsParagraphEnd() const { return flags & InheritParagraphEnd; }
        void SetInheritance(unsigned char bits) { flags = static_cast<unsigned char>((flags & ~3) | (bits & 3)); }
        void SetFont(short f) { font = f; }

        unsigned char code = 0;
        unsigned char flags = 0;
        short font = -1;
    };

    class Absatz {
    public:
        using Numbering = int; // 0 none, 1 bulleted
        struct Tab {
            int type = 0; // 0 left, 1 right, 2 centred, 3 decimal
            int pos = 0;  // pixels from the left edge
            bool operator==(const Tab&) const = default;
        };

        Absatz(Alignment alignment, Numbering numbering) : alignment(alignment), numbering(numbering) { }
        // The paragraph format of another paragraph, without its characters.
        explicit Absatz(const Absatz* format);

        void Init();
        Alignment GetAlignment() const { return alignment; }
        Numbering GetNumbering() const { return numbering; }
        int GetFirstIndent() const { return firstIndent; }
        int GetLeftIndent() const { return leftIndent; }
        int GetRightIndent() const { return rightIndent; }
        std::vector<Tab>& GetTabs() { return tabs; }
        // The first stop right of x, else a left stop at the next multiple of 48 pixels.
        Tab GetTabStop(int x) const;
        int GetNumOfChars() const { return static_cast<int>(chars.size()); }
        Zeichen* GetChar(int i) { return i >= 0 && i < GetNumOfChars() ? &chars[static_cast<size_t>(i)] : nullptr; }
        std::vector<Zeichen>& GetChars() { return chars; }

        Alignment alignment = 0;
        Numbering numbering = 0;
        int firstIndent = 0;
        int leftIndent = 0;
        int rightIndent = 0;
        // Most paragraphs have no tab stops: an empty vector costs no allocation.
        std::vector<Tab> tabs;
        std::vector<Zeichen> chars;
    };

    class Font {
    public:
        // Bits of the attributes a character with an inheritance bit takes from elsewhere, and
        // that IsSameFont leaves out.
        enum : unsigned long {
            InheritSize = 0x001,
            InheritFace = 0x002,
            InheritColor = 0x004,
            InheritWeight = 0x008,
            InheritItalic = 0x010,
            InheritUnderline = 0x020,
            InheritStrikeOut = 0x040,
            InheritLink = 0x080,
            InheritHostTexts = 0x100,
            InheritLanguage = 0x200,
            InheritPatternLine = 0x400,
            InheritHostFlag = 0x800,
        };
        using Inherited = unsigned long;

        // size in points; the face keeps at most 31 characters.
        Font(int size, const char* face, unsigned long color, unsigned char charSet, bool bold, bool italic,
            bool underline, bool strikeOut, KwLink* link, KwString hostText1, KwString hostText2, Language language,
            bool patternLine, bool hostFlag, Inherited inherited);
        // Copies every field but the usage, which starts at 0; the link is cloned.
        Font(const Font& other);
        explicit Font(const Font* other);
        Font& operator=(const Font& other);
        ~Font();

        bool IsSameFont(const Font& other) const;
        // Fills the rest of the description from the installed face and takes ascent and
        // descent from its glyph font.
        void MatchInstalledFont();
        void SetFaceName(const char* face);
        void SetLink(KwLink* other); // a clone, or none

        void AddUsage(short n);
        void RemoveUsage(short n);
        int GetUsage() const { return usage; }
        void ResetUsage();

        // Pixels per inch of the screen, at most 96, read once.
        static int ScreenDpi();
        // How many answers of the installed-face lookup are kept (a bounded number).
        static int GetInstalledFaceCount();
        // -((dpi × points + 36) / 72)
        static LONG HeightOfPoints(int points, int dpi);
        // The height of a size in half points: its own where it differs from the whole points'
        // below it, else that of the next whole point (a half point is rounded up).
        static LONG HeightOfHalfPoints(int halfPoints, int dpi);

        LOGFONTA logFont {};
        unsigned long color = 0;
        int ascent = 0;
        int descent = 0;
        KwString hostText1;
        KwString hostText2;
        KwLink* link = nullptr;
        Language language = 1033;
        Inherited inherited = 0;
        bool patternLine = false;
        bool hostFlag = false;

    private:
        friend class FormattedText;
        // Subtracts n when the count holds at least n.
        void Release(int n);

        int usage = 0;
        // Set on the entries of a document's table, so that an entry whose count falls to 0 is
        // offered for reuse.
        FormattedText* table = nullptr;
        short tableIndex = -1;
    };

    struct CursorFormat {
        short font = -1;
        Alignment alignment = 0;
        Absatz::Numbering numbering = 0;
        std::vector<Absatz::Tab> tabs;
    };

    class TextAttribute {
    public:
        explicit TextAttribute(bool valid);
        TextAttribute(const TextAttribute& other);
        TextAttribute& operator=(const TextAttribute& other);
        ~TextAttribute();

        KwString fontName;
        int charSet = 0;
        int size = 0; // points
        unsigned long color = 0;
        int weight = 0;
        bool italic = false;
        bool underline = false;
        bool strikeOut = false;
        bool patternLine = false;
        bool hostFlag = false;
        KwLink* link = nullptr; // owned
        KwString hostText1;
        KwString hostText2;
        Language language = 1033;
        int sizeDelta = 0; // points added when applied
        int ascent = 0;
        int descent = 0;
        Alignment alignment = 0;
        Absatz::Numbering numbering = 0;
        std::vector<Absatz::Tab> tabs;

        bool hasFontName, hasCharSet, hasSize, hasColor, hasWeight, hasItalic, hasUnderline, hasStrikeOut,
            hasPatternLine, hasHostFlag, hasLink, hasHostTexts, hasLanguage, hasSizeDelta, hasMetrics,
            hasAlignment, hasNumbering, hasTabs;
    };

    // The host hook: receives every replacement, marker move and drag before the model acts.
    class ReplaceTextExit {
    public:
        using Mergeability = int; // passed through to the hook, never interpreted

        virtual void ReplaceText(FormattedText* text, FormattedText* newText, Marker& marker, FormattedText& oldText,
            Mergeability merge) = 0;
        virtual void Undo() = 0;
        virtual void Redo() = 0;
        virtual void RClick() = 0;
        virtual void SetMarker(FormattedText* text, Marker marker, int index) = 0;
        virtual bool CanSplit() = 0;
        virtual void Split(KwString rtf) = 0;
        virtual bool PasteFormatted() = 0;
        virtual bool CanSetAttributes() = 0;
        virtual void FilterPlainText(KwString& text) = 0;
        virtual bool InsertChar(char c) = 0;
        virtual void BeginDrag(KwString text, IDataObject* data, int effect) = 0;
        virtual void EndDrag() = 0;

        static void SetButtonName(KwString name);
        static KwString GetButtonName();

    protected:
        ~ReplaceTextExit() = default;
    };

    // BeginUpdate now, EndUpdate once: at Release or when the scope is left, also by an exception,
    // unless a displayer deleted the text meanwhile. Alive() tells whether it is still there:
    // the displayers hear BeginUpdate, and may delete the text from it.
    class UpdateLock {
    public:
        explicit UpdateLock(FormattedText* text) : m_text(text), m_watch(text->m_lifeline) { m_text->BeginUpdate(); }
        ~UpdateLock() { Release(); }
        UpdateLock(const UpdateLock&) = delete;
        UpdateLock& operator=(const UpdateLock&) = delete;
        void Release()
        {
            if (m_text && m_watch.Alive())
                std::exchange(m_text, nullptr)->EndUpdate();
        }
        bool Alive() const { return m_watch.Alive(); }

    private:
        FormattedText* m_text;
        LifeWatch m_watch;
    };

    explicit FormattedText(FormattedTextApplication* application);
    FormattedText(FormattedTextApplication* application, const char* rtf, bool finish, KwLinkList* links,
        bool takeLinks, const char* fontName, int size, double factor);
    // RTF of the string's length, as InitWithRTF reads it.
    FormattedText(FormattedTextApplication* application, const KwString& rtf, bool finish, KwLinkList* links,
        bool takeLinks, const char* fontName, int size, double factor);
    FormattedText(FormattedTextApplication* application, const char* text, Font font, Absatz* format);
    FormattedText(const FormattedText&) = delete;
    FormattedText& operator=(const FormattedText&) = delete;

    // Virtual operations, in the order hosts know them.
    virtual ~FormattedText();
    virtual void AddDisplayer(FormattedTextDisplayer* displayer);
    // Removes every occurrence.
    virtual void RemoveDisplayer(FormattedTextDisplayer* displayer);
    virtual void SetMarkerWithExit(Marker marker, int index);
    virtual void SetMarker(Marker marker, int index);
    virtual Marker GetMarker(int index);
    virtual Marker* GetMarkerArray() { return m_markers; }
    virtual int GetNumOfMarkers() { return m_numOfMarkers; }
    virtual void SetNumOfMarkers(int n);
    virtual void MarkAll();
    virtual void CopyText(FormattedText& target);
    using Mergeability = ReplaceTextExit::Mergeability;
    virtual void ReplaceText(const char* text, Font font, Marker& marker, KwString& oldText, Mergeability merge);
    virtual void ReplaceText(const char* text, Font font, Marker& marker, FormattedText& oldText,
        Mergeability merge);
    virtual void ReplaceText(FormattedText* newText, Marker& marker, FormattedText& oldText, Mergeability merge);
    virtual int GetNumOfPars() { return static_cast<int>(m_paragraphs.size()); }
    virtual Absatz* GetPar(int i);
    virtual int GetNumOfFonts() { return static_cast<int>(m_fonts.size()); }
    // The effective font of the character at p, inheritance resolved.
    virtual Font GetFont(Position p);
    // The entry itself, which the caller may change at any time, also after later lookups:
    // FindOrAddFont looks at every entry ever handed out here before it adds one.
    virtual Font* GetFont(int i);
    // The entry for the text's own code, which reads it or changes its usage and keeps no pointer
    // across a lookup: it costs later lookups nothing.
    Font* FontEntry(int i);
    virtual KwString ExtractPlainText();
    virtual KwString ExtractRTFText();
    // The paragraphs of marker 0's range as an HTML fragment of tables that keep the layout of
    // the picture (or of a temporary one of the width, laid out with the last two arguments); a
    // positive maximumLines also limits the export to the paragraphs before it. Characters from
    // 0x80 as UTF-8 or as entities; linked characters without a link of their own take
    // defaultLink; *hasLinks becomes true when a character's own link is written. Without an
    // application the fragment starts with a style element of its rules.
    virtual KwString ExtractHTMLText(bool utf8, FormattedTextPicture* picture, int width, KwLink* defaultLink,
        bool* hasLinks, bool allowSpecialBreaks, int maximumLines);
    virtual bool IsRTF() { return m_isRTF; }
    virtual TextAttribute GetTextAttributes();
    virtual void SetTextAttributes(TextAttribute attributes);
    virtual TextAttribute GetCursor();
    virtual void SetCursorFromPosition(int paragraph, int index);
    virtual void SetCursor(TextAttribute attributes);
    virtual bool GetAttributeChanged() { return m_attributeChanged; }
    virtual void InhibitNotifyMarkerChanged() { m_notify = false; }
    virtual void ResetInhibitNotifyMarkerChanged() { m_notify = true; }

    void InitWithRTF(const char* rtf, bool finish, KwLinkList* links, bool takeLinks, const char* fontName,
        int size, double factor);
    // RTF of the string's length: zero bytes in "\bin" payloads (pictures, objects) are data.
    void InitWithRTF(const KwString& rtf, bool finish, KwLinkList* links, bool takeLinks, const char* fontName,
        int size, double factor);
    // The last paragraph ends up empty, preceded by an end mark; with evenWhenEmpty an empty text
    // gets its end mark too, as an editor needs.
    void EnsureLastCR(bool evenWhenEmpty = false);
    // The end-of-text rule of an edited text, which keeps its final paragraph empty behind an
    // end mark. What a replacement, a copy or a drag takes of a range is the range without that
    // end mark: a host that puts the old text back over the new one gets the text it had.
    Marker EditableRange(Marker m);
    // Whether a range holds nothing the user sees: a caret, or a bullet prefix alone. A copy or a
    // drag of it takes nothing, as of a caret.
    bool ShowsNothing(Marker m);
    // After a replacement that left the caret at caret: the final paragraph is empty and
    // preceded by an end mark, and the caret is not in it (a final paragraph the replacement
    // left the caret in becomes a line of its own). The end mark this takes is a replacement
    // through the hook, of that mergeability. False when the hook deleted the text meanwhile.
    bool KeepFinalParagraph(Position caret, Mergeability merge);
    // Replaces marker 0 by newText under the end-of-text rule, through the hook; inserted gets
    // the range inserted, its end outside the final paragraph. replaced (when given) tells
    // whether the replacement took place: a hook refuses one by not calling doReplaceText, and
    // then inserted and marker 0 stay as they were. False when the hook deleted the text
    // meanwhile.
    bool ReplaceEdited(FormattedText* newText, Marker& inserted, Mergeability merge, bool* replaced = nullptr);
    void BeginUpdate();
    void EndUpdate();
    FormattedTextApplication* GetApplication() { return m_application; }
    void ClearFormattedTextApplication() { m_application = nullptr; }
    void LinkAttributesChanged();
    bool GetReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    Language GetDefaultLanguage() const { return m_defaultLanguage; }
    void SetDefaultLanguage(Language language) { m_defaultLanguage = language; }
    void SetReplaceTextExit(ReplaceTextExit* exit) { m_replaceTextExit = exit; }
    // Tells a caller of the hook or of a displayer whether the text is still there after.
    LifeWatch Watch() const { return LifeWatch(m_lifeline); }
    ReplaceTextExit* GetReplaceTextExit() { return m_replaceTextExit; }
    // How many replacements the text has taken: a caller of the hook learns whether it replaced.
    unsigned GetReplacements() const { return m_replacements; }

    // Attributes and range formatting.
    TextAttribute GetRangeAttributes(Marker range);
    void SetRangeAttributes(Marker range, TextAttribute attributes);
    void SetAlignment(int paragraph, Alignment alignment);
    void SetNumbering(int paragraph, Absatz::Numbering numbering, Marker& adjust, bool notify, bool setIndents);
    // An equal entry, else a reused free one, else a new one; the caller adds the usage. Past
    // kFontTableSize - kStandInRoom entries an entry of the same character set, link and host
    // texts stands in, of the same face where there is one; else one of the set without link or
    // host texts, added in the room held back (one per set) where the table has none. In the
    // symbol set the face is part of the letters: only an entry of the same face stands in, and
    // each face has its own in the room, of which kSymbolStandInRoom entries are the faces'.
    static constexpr int kFontTableSize = 32767;
    static constexpr int kSymbolStandInRoom = 256;
    static constexpr int kStandInRoom = 256 + kSymbolStandInRoom;
    short FindOrAddFont(Font& font);
    // The entries a full table's searches for stand-ins have looked at, counted.
    size_t GetFontEntriesVisited() const { return m_fontEntriesVisited; }
    void ReleaseFonts(Marker range);

    // Range editing.
    void CopyRange(Marker range, FormattedText& target);
    void InsertText(int paragraph, int index, FormattedText& source, Marker& inserted);
    void DeleteRange(Marker& range, bool keepFinalParagraph);
    // The range DeleteRange works on: inside the text, ordered, and short of the end mark before
    // the final paragraph when that is kept.
    void DeletedRange(Marker& range, bool keepFinalParagraph);
    void CutRange(Marker& range, FormattedText& target, bool keepFinalParagraph);
    void doReplaceText(FormattedText* newText, Marker& marker, FormattedText& oldText);
    // A character of this document made valid for the target; cache holds (from, to) for one copy.
    Zeichen MapCharTo(Zeichen c, FormattedText& target, short cache[2]);
    KwString ExtractPlainTextOfRange(Marker range);

    // Drags, told to the hook.
    void BeginDrag(KwString text, IDataObject* data, int effect);
    void EndDrag();

    // The RTF form of a character that needs one (backslash, braces, codes from 128), else null.
    static const char* GetSpecialCharToken(char c);
    // A character of a font of the character set for HTML text in UTF-8: below 0x80 the quote,
    // the ampersand and the angle brackets as entities, from 0x80 its code point in the set's
    // code page (1250 for 238, 1251 for 204, 1253 for 161, 1254 for 162, 1255 for 177, 1256 for
    // 178, 1257 for 186, else 1252).
    static CString UTF8Char(unsigned char character, unsigned char charSet);
    // The HTML entity of a Windows-1252 byte, or null.
    static const char* HTMLSpecialChar(unsigned char character);

private:
    friend class FormattedTextRTFReader; // appends the paragraphs it reads

    // Tells every displayer; false when one deleted the text meanwhile: the caller stops at once.
    template <class Notice>
    bool Tell(Notice notice);
    // An edit asked for while the displayers hear of an edit in progress: refused, as the edit
    // in progress goes on over the text as it left it.
    bool EditRefused() const { return m_telling > 0 && m_updateDepth > 0; }
    void AppendFontEntry(const Font& font);
    void FontFreed(short index);
    short StandInFont(const Font& font);
    void ListStandIn(short index);
    void IndexFont(short index);
    void UnindexFont(short index);
    FormattedText(FormattedTextApplication* application, const char* rtf, std::optional<size_t> length,
        bool finish, KwLinkList* links, bool takeLinks, const char* fontName, int size, double factor);
    void ReadRTF(const char* rtf, std::optional<size_t> length, bool finish, KwLinkList* links, bool takeLinks,
        const char* fontName, int size, double factor);
    // Indexes anew the entries whose compared fields changed since they were indexed.
    void ReindexTouchedFonts();
    // Indexes anew every entry ever handed out by GetFont whose key changed since it was indexed;
    // true when one did.
    bool ReindexChangedFonts();
    // The paragraph's characters [first, last) of a range, as the range walks give them.
    void Span(const Marker& range, int paragraph, int& first, int& last) const;
    void MoveCaretFont(short font);
    // The font of an end mark at the end of the text.
    short EndMarkFont();
    // Appends an end mark in the text's font to the last paragraph and a new empty paragraph.
    void AppendEndMark();
    // Deletes a whole paragraph, giving back its usage, and tells the displayers; false when a
    // displayer deleted the text.
    bool RemoveParagraph(int index);
    // A range from the start of a paragraph's text up into the final paragraph that nothing
    // replaces takes the paragraphs whole, bullets and end marks: the end mark before them goes
    // on to precede the final paragraph, and a host that takes back text inserted at the final
    // paragraph gets the text it had. False, and nothing done, for any other range.
    bool RemoveTail(Marker& m, FormattedText& O);
    // The count of generated characters (a bullet prefix) a paragraph starts with.
    static int Hidden(const Absatz& P);
    // The displayers hear of a run of paragraphs inserted, or deleted, in one step.
    bool TellInserted(int first, int count);
    bool TellDeleted(int first, int count);
    // Deletes count whole paragraphs from first on in one step, with one notice; false when a
    // displayer deleted the text.
    bool RemoveParagraphs(int first, int count);
    // Removes the characters of [from, to) of a paragraph that show selected; the count removed.
    int RemoveVisible(int paragraph, int from, int to);
    // The position inside the text that p stands for: clamped, and behind an end mark moved to
    // the start of the next paragraph.
    Position Inside(Position p);
    // Markers left outside the text by an edit are clamped back into it (no notice).
    void KeepMarkersInside();
    // Font (12, "Arial", ...): what a missing font reads as.
    static Font DefaultFont();
    // The font values of an entry, without paragraph format, pattern line and host flag.
    static void FillAttributes(TextAttribute& a, const Font& f);
    // The valid values of a; only a range takes the size delta, pattern line and host flag.
    static void ApplyAttributes(Font& f, const TextAttribute& a, bool range);

    FormattedTextApplication* m_application = nullptr;
    std::deque<Font> m_fonts;
    // The paragraphs, owned: a constructor that throws leaves none behind.
    struct Paragraphs : std::vector<Absatz*> {
        Paragraphs() = default;
        Paragraphs(const Paragraphs&) = delete;
        Paragraphs& operator=(const Paragraphs&) = delete;
        ~Paragraphs()
        {
            for (Absatz* paragraph : *this)
                delete paragraph;
        }
        // Appends a new paragraph, which is deleted when it cannot be taken.
        Absatz* Append(Absatz* paragraph)
        {
            try {
                push_back(paragraph);
            } catch (...) {
                delete paragraph;
                throw;
            }
            return paragraph;
        }
    };
    Paragraphs m_paragraphs;
    ObserverList<FormattedTextDisplayer> m_displayers;
    bool m_notify = true;
    CursorFormat m_cursorFormat;
    Marker m_markers[2];
    int m_numOfMarkers = 1;
    int m_updateDepth = 0;
    bool m_isRTF = false;
    bool m_attributeChanged = false;
    bool m_readOnly = false;
    Language m_defaultLanguage = 1033;
    ReplaceTextExit* m_replaceTextExit = nullptr;
    // Counts the replacements doReplaceText made: a caller of the hook learns whether it replaced.
    unsigned m_replacements = 0;

    // FindOrAddFont's index: entries by a hash of their compared fields, and entries that may be
    // free (checked when taken).
    std::unordered_map<size_t, std::vector<short>> m_fontIndex;
    // The key each entry is indexed under, the entries handed out for change since the index
    // was last brought up to date, and every entry ever handed out (a holder may keep its pointer).
    std::vector<size_t> m_fontKeys;
    std::vector<bool> m_fontTouched;
    std::vector<short> m_touchedFonts;
    std::vector<bool> m_fontExposed;
    std::vector<short> m_exposedFonts;
    std::set<short> m_freeFonts;
    bool m_fontTableFullLogged = false;
    // A full table's entries by what a stand-in must share (character set, link, host texts) and
    // face, and by that alone (the first of each), made by one pass over the table once it is
    // full; an entry taken for another font, or found changed, makes them again.
    std::unordered_map<std::string, short> m_entriesByFace;
    std::unordered_map<std::string, short> m_entriesByContent;
    // Entries added in the held-back room: never taken for another font.
    std::set<short> m_standInFonts;
    int m_symbolStandIns = 0;
    bool m_symbolRoomFullLogged = false;
    bool m_entriesByFaceMade = false;
    size_t m_fontEntriesVisited = 0;
    // The hook and the displayers may delete the text they are called from (see the class).
    Lifeline m_lifeline;
    // Notices being told: edits asked for meanwhile inside an update are refused.
    int m_telling = 0;
};

template <class Notice>
bool FormattedText::Tell(Notice notice)
{
    const LifeWatch watch(m_lifeline);
    struct Telling {
        FormattedText* text;
        const LifeWatch& watch;
        ~Telling()
        {
            if (watch.Alive())
                --text->m_telling;
        }
    } telling{this, watch};
    ++m_telling;
    m_displayers.ForEach(notice);
    return watch.Alive();
}
