// The keyboard editor of a formatted text shown on a page. It moves the caret and the selection
// (marker 0), types, overwrites and deletes, cuts, copies and pastes through the clipboard,
// toggles bold, italic, underline and letter case, and splits the text for the host. Every change
// goes through the document's ReplaceText and SetMarker, so a host hook sees it, with a
// mergeability that tells which consecutive changes may form one undo step:
//   0 formatting and case, 1 a typed letter or digit, 2 any other typed character, a deletion,
//   a cut, a paste, a drop or a language change, 9 the removal made by Split.
// The editor hands the page a FormattedTextOnButton over the same picture for the mouse and OLE
// drag and drop. UI thread only.
#pragma once

#include "text/TextEdit.h"

#include "core/KwString.h"
#include "core/Lifeline.h"
#include "mfc/CString.h"
#include "text/FormattedText.h"

#include <functional>

class DynaSeq;
class FormattedTextOnButton;
class FormattedTextPicture;
class OnButton;

class FormattedTextEdit : public TextEdit {
public:
    // Kept only inside the editor: InsertChar decides 1 or 2 from the character.
    static constexpr FormattedText::Mergeability kByCharacter = 10;

    // Shows the picture's caret and selection and registers a FormattedTextOnButton at (x, y +
    // the picture's height - 1) with the page, which owns it.
    FormattedTextEdit(Page* page, FormattedTextPicture* picture, int x, int y, short zOrder, bool rich);
    ~FormattedTextEdit() override;

    void Kill() override;
    int DispatchKeyboardMessage(unsigned int message, unsigned int key, long data, bool& handled) override;
    int DispatchMouseWheelMessage(unsigned int, long, bool&) override { return 0; }
    CString GetText() override;
    void SetActive() override;
    void SetInactive() override;
    void SetText(const char*) override { }
    Page* GetPage() override { return m_page; }
    void Disable() override;
    void Enable() override;
    bool IsEnabled() override { return m_enabled; }
    CString GetNextField() override { return m_nextField; }
    CString GetPrevField() override { return m_prevField; }
    // False with nothing selected or when the clipboard cannot be opened; Cut and Paste also on a
    // read-only document, Paste when the clipboard holds none of the formats it takes.
    bool Cut() override;
    bool Copy() override;
    bool Paste() override;
    bool SelectAll(bool all) override;
    bool Split() override;
    bool ToggleCase() override;
    void RunNoFocusSequence() override { }

    virtual bool Paste(const char* text);
    virtual void SetToBold();
    virtual void SetToItalic();
    virtual void SetToUnderline();
    virtual void SetLanguage(FormattedText::Language language);
    virtual void SetNextField(CString name) { m_nextField = name; }
    virtual void SetPrevField(CString name) { m_prevField = name; }

    FormattedTextPicture* GetPic() { return m_picture; }
    FormattedTextOnButton* GetOnButton() { return m_onButton; }
    FormattedText* GetFormattedText();
    int GetKeysEntered() const { return m_keysEntered; }
    void IncrementKeysEntered() { ++m_keysEntered; }
    void SetChangedSequence(DynaSeq* sequence) { m_changedSequence = sequence; }
    void SetNofocusSequence(DynaSeq* sequence) { m_noFocusSequence = sequence; }
    void StartWithInsert() { }
    bool GetInsertMode() const { return m_insertMode; }
    static int ISspace(int c);
    // Whether the key is held as the thread's key state has it (the high byte of its state).
    static bool Held(int virtualKey);

    // The clipboard and drag formats of formatted text, registered when the library loads.
    enum TextFormat { PrivateText, RtfText, PlainText };
    static UINT PrivateFormat();
    static UINT RtfFormat();
    // A document of a block's bytes (KwClipboard::BlockBytes) as a paste or a drop takes them,
    // or null when the hook ended the field or its text meanwhile:
    // RTF of their length, zero bytes of "\bin" data among them, through the hook's
    // PasteFormatted (standard RTF with the application's paste font overrides), else plain text
    // up to the first NUL in the caret format after the hook's FilterPlainText. The caller owns it.
    // `sent` (when given) receives the plain text of what the block gave, before the hook's
    // filter: what a drop compares with what arrived.
    FormattedText* DocumentOf(TextFormat kind, const KwString& content, KwString* sent = nullptr);
    // The plain text of a whole document.
    static KwString PlainTextOf(FormattedText& text);
    // Plain text in the caret format, language 1033, with the format of marker 0's paragraph.
    FormattedText* PlainDocument(const KwString& text);
    // A font made from the caret format of a text, as typing makes it.
    static FormattedText::Font CaretFont(FormattedText* text);
    // Replaces marker 0 by the document, places the caret behind it and counts the stroke.
    void InsertDocument(FormattedText* inserted);
    // Every change of the field, by key, clipboard, drag or drop, replaces marker 0 here: under
    // the text's end-of-text rule and through the hook (FormattedText::ReplaceEdited); replaced
    // (when given) tells whether the hook let it take place. False when the hook killed the
    // field or deleted its text meanwhile: the caller stops.
    bool ReplaceSelection(FormattedText* newText, FormattedText::Mergeability merge, FormattedText::Marker& inserted,
                          bool* replaced = nullptr);
    // Marker 0 under the end-of-text rule, then, as the selection's attributes are or the caret
    // format is, change(made, current); a change that answers true applies the attributes made
    // to the caret format or, through a replacement, to the selection.
    using AttributeChange =
        std::function<bool(FormattedText::TextAttribute& made, const FormattedText::TextAttribute& current)>;
    bool FormatSelection(const AttributeChange& change, FormattedText::Mergeability merge);
    // A paragraph format reaches every paragraph the selection touches, first to last, or the
    // caret's: FormatSelection replaces those paragraphs whole, then selects what was selected.
    bool FormatParagraphs(FormattedText::Marker selection, int first, int last,
                          const FormattedText::TextAttribute& made, FormattedText::Mergeability merge);
    // After a format's replacement: true when the inserted range holds the letters it replaced,
    // else the hook's undo takes the replacement back.
    bool KeptLetters(const KwString& letters, FormattedText::Marker inserted);
    // Watches the field and its text across a call into outside code (the host hook, whose
    // every method may kill the field, delete its text or give it another): Alive() is false
    // once the field or the text went, or the field shows another text. Every call of the hook
    // from the editor and its button is followed by such a check.
    class FieldWatch {
    public:
        explicit FieldWatch(FormattedTextEdit& editor);
        bool Alive() const;

    private:
        FormattedTextEdit* m_editor;
        LifeWatch m_field;
        FormattedText* m_text;
        LifeWatch m_textWatch;
    };
    // A caret at p that remembers its x for vertical moves. False when a displayer ended the
    // field or its text meanwhile, as for SetSelection.
    bool PlaceCaret(FormattedText::Position p);
    // Sets marker 0. Its displayers hear of it, and one may end the field (a host's KillEdit) or
    // its text: false then, and nothing of either may be used after.
    bool SetSelection(const FormattedText::Marker& m);
    // The button goes before the editor: the editor forgets it.
    void ForgetOnButton() { m_onButton = nullptr; }

protected:
    FormattedText::Position Left(FormattedText::Marker marker, int count);
    FormattedText::Position WordLeft(FormattedText::Marker marker, int count);
    FormattedText::Position Right(FormattedText::Marker marker, int count, bool extend);
    FormattedText::Position WordRight(FormattedText::Marker marker, int count, bool extend);
    // False when the hook killed the field or deleted its text meanwhile: nothing of either may
    // be used after.
    bool InsertChar(char c, unsigned short count, FormattedText::Mergeability merge);
    bool ReplaceChar(char c, unsigned short count);
    // Offers a typed character to the hook: true when the hook took it or ended the field
    // (alive tells which); false when the editor types it.
    bool HookTakesChar(char c, bool& alive);

private:
    using Position = FormattedText::Position;
    using Marker = FormattedText::Marker;

    void KeyDown(unsigned int key, int count, bool shift, bool ctrl, bool& handled);
    void MoveCaret(unsigned int key, int count, bool shift, bool ctrl);
    void Character(unsigned int code, int count, unsigned short typed, bool shift, bool ctrl);
    void Type(char c, unsigned short count);
    void TabKey(unsigned short count, bool shift, bool ctrl);
    void DeleteBackward(int count, bool ctrl);
    void DeleteForward(int count, bool ctrl);
    bool PutSelectionOnClipboard();
    bool PasteFromClipboard();
    void SetAttribute(void (*set)(FormattedText::TextAttribute& made, const FormattedText::TextAttribute& current,
                                  int value),
                      int value, FormattedText::Mergeability merge, bool language);

    // Positions of the document.
    int FinalParagraph();
    int BeforeFinal();
    Position EndPosition(int paragraph);
    bool IsHidden(Position p);
    bool IsWordStart(Position p);
    bool StepBack(Position& p);
    // 0 stepped, 1 the text ends, 2 stepped onto an empty paragraph (the walk ends there).
    int StepForward(Position& p);
    Position SkipHidden(Position p, bool stopAtFinal);
    // Where a move leaves the caret and a selection's start: past hidden characters they sit on
    // in their paragraph (a bullet's prefix), which a key would else act on.
    void KeepOffHidden(Marker& m);
    // Where a forward step starts: without extend, an end in the final paragraph comes back to
    // the end position of the paragraph before.
    Marker ForwardFrom(Marker m, bool extend);
    void CaretAt(Marker& m, Position p);
    static void ExtendTo(Marker& m, Position p, bool atStart);

    Page* m_page;
    // The hook may kill the field from inside a change.
    Lifeline m_lifeline;
    bool m_enabled = true;
    bool m_rich;
    bool m_insertMode = true;
    int m_keysEntered = 0;
    FormattedTextOnButton* m_onButton = nullptr;
    FormattedTextPicture* m_picture;
    CString m_nextField;
    CString m_prevField;
    DynaSeq* m_changedSequence = nullptr;
    DynaSeq* m_noFocusSequence = nullptr;
};
