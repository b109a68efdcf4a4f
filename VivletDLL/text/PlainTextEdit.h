// The one-line input field of a page: edits a string shown by a text object, with a caret sprite
// and an optional selection mark, filters typed characters through an input mask, a maximum
// length or a numeric range, scrolls the visible part of a long text, moves the keyboard focus
// along a chain of named fields, and runs page scripts when its text changes or it loses the
// focus.
#pragma once

#include "text/TextEdit.h"

#include "core/KwString.h"
#include "pages/Page.h"
#include "mfc/CString.h"

#include <climits>
#include <utility>
#include <vector>

class ActiveObject;
class DynaEdit;
class EditClickButton;
class OnButton;
class DynaSeq;
class TextObject;

class PlainTextEdit : public TextEdit {
public:
    class PlainTextEditCallback {
    public:
        virtual ~PlainTextEditCallback() = default;
        virtual void RClick(PlainTextEdit*) {}
        virtual void Cut(PlainTextEdit*, KwString& /*selected*/, int /*start*/, int /*end*/) {}
        virtual void Copy(PlainTextEdit*, KwString& /*selected*/, int /*start*/, int /*end*/) {}
    };

    // One character of the visible display text: its left edge in the page window's coordinates,
    // its width, its index (display index plus scroll offset) and the character.
    struct Cell {
        int x;
        int width;
        int index;
        int character;
    };

    // width > 0: a fixed field that takes characters while the text stays narrower; width <= 0:
    // a scrolling field |width| pixels wide. The whole text starts selected.
    PlainTextEdit(TextObject* text, int textX, int textY, int width, ActiveObject* caret, int caretOffsetX,
                  int caretOffsetY, const char* initial, DynaSeq* intoSequence, DynaSeq* outofSequence,
                  DynaEdit* description);
    ~PlainTextEdit() override;

    void Kill() override;
    int DispatchKeyboardMessage(unsigned int message, unsigned int key, long data, bool& handled) override;
    int DispatchMouseWheelMessage(unsigned int, long, bool&) override { return 0; }
    CString GetText() override { return m_text; }
    void SetActive() override;
    void SetInactive() override;
    void SetText(const char* text) override;
    Page* GetPage() override;
    void Disable() override;
    void Enable() override;
    bool IsEnabled() override { return m_enabled; }
    CString GetNextField() override { return m_nextField; }
    CString GetPrevField() override { return m_prevField; }
    bool Cut() override;
    bool Copy() override;
    bool Paste() override;
    bool SelectAll(bool all) override;
    bool Split() override { return false; }
    bool ToggleCase() override;
    void RunNoFocusSequence() override;
    void SetRange(int minimum, int maximum, bool zeroBelow) override;
    bool IsPlainTextEdit() override { return true; }
    bool DeleteWhenIdle() override;
    // While held, a kill waits; Unhold ends the hold and answers true when the field went meanwhile
    // (then it is deleted and must not be touched).
    void Hold() { ++m_holds; }
    bool Unhold();
    // Killed while held: it goes at the last Unhold.
    bool IsDying() const { return m_killed; }

    // Nothing selected: typing inserts at the caret.
    void StartWithInsert();
    void SetNextField(const char* name) { m_nextField = name; }
    void SetPrevField(const char* name) { m_prevField = name; }
    void SetChangedSequence(DynaSeq* sequence) { m_changedSeq = sequence; }
    void SetNofocusSequence(DynaSeq* sequence) { m_nofocusSeq = sequence; }
    void SetMaxChars(int count) { m_maxChars = count; }
    void SetEditmarkAO(ActiveObject* mark);
    void SetFlow(bool toNext, bool toPrevious);
    void SetMask(const char* mask);
    // Null gives the default callback.
    void SetCallback(PlainTextEditCallback* callback);
    static void SetDefaultCallback(PlainTextEditCallback* callback);
    // (caret, anchor).
    std::pair<int, int> GetFocus() const { return {m_caret, m_anchor}; }
    bool IsStringEditField() const { return m_minRange == INT_MIN && m_maxRange == INT_MAX; }
    bool IsActive() const { return m_active; }
    bool IsInsertMode() const { return m_insert; }
    void InternalSelectAll();
    // Types the text as if pasted: line breaks and control characters become blanks.
    void ExternalPaste(const char* text, bool noRelayout);
    void ExternalToggleCase();
    // For mouse selection: index ~i extends the selection to i; mode 0 characters, 1 words,
    // 2 all.
    void SetCaretAtIndex(int index, bool scroll, int mode);
    // The characters on show, rebuilt by every relayout.
    const std::vector<Cell>& GetCells() const { return m_cells; }
    // The text index of a display index: past the mask's literals in front of it.
    int TextIndexOfDisplay(int displayIndex) const;
    // The field's click button on its page; null off a page.
    EditClickButton* GetClickButton() const { return m_clickButton; }
    // A right click on the field.
    void NotifyRClick();
    // What the text object shows and where the caret stands.
    CString GetDisplayText() const { return m_display; }
    int GetCaretX() const { return m_caretX; }
    // The selection's x range, in the coordinates of the cells.
    std::pair<int, int> GetSelectionRange() const { return {m_selectionLeft, m_selectionRight}; }
    int GetScrollOffset() const { return m_scrollOffset; }

private:
    bool IsNumeric() const { return !IsStringEditField(); }
    int SelectionStart() const { return m_caret < m_anchor ? m_caret : m_anchor; }
    int SelectionEnd() const { return m_caret < m_anchor ? m_anchor : m_caret; }
    bool HasSelection() const { return m_caret != m_anchor; }
    void DeleteSelection();
    int Dispatch(unsigned int message, unsigned int key, long data, bool& handled);
    void KeyDown(unsigned int key, int strokes, bool shift, bool ctrl, bool& handled, bool& release);
    void MoveLeft(int strokes, bool shift, bool ctrl);
    void MoveRight(int strokes, bool shift, bool ctrl);
    void ClipboardKey(unsigned int key, bool ctrl);
    // The next enabled field of the chain, or null; this field itself when the walk comes back.
    TextEdit* WalkChain(bool forward);
    // Hands the focus along the chain; false when no field takes it.
    bool MoveFocus(bool forward, int caretPlace);
    bool Accepts(unsigned char& c);
    // The length the input filter counts against the maximum for typing a character that takes
    // weight places.
    int CountedLength(int weight) const;
    void Type(unsigned char c, int times);
    bool TypeOnce(unsigned char c, int limit);
    int LengthLimit() const;
    void Relayout(bool scroll);
    void CheckRange();
    int CaretDisplayIndex() const;
    void Scroll(const CString& full, int caretDisplay, bool scroll);
    void PlaceCaret();
    void ParkCaret();
    void ClipMark();
    void RunChanged(const CString& before);
    void CancelRangeTimer();
    static void RangeTimerExpired(unsigned long self);
    void Beep();
    void MakeClickButton(DynaSeq* intoSequence, DynaSeq* outofSequence);
    void ForgetClickButton();
    static void ClickButtonGone(void* self, OnButton* button);
    // Where the cells start: the text x, less the left inset of an engine page window.
    int CellOrigin();
    void BuildCells();

    PlainTextEditCallback* m_callback;
    CString m_text;
    CString m_confirmed;
    CString m_mask;
    CString m_placeholders;
    CString m_nextField;
    CString m_prevField;
    DynaSeq* m_changedSeq = nullptr;
    DynaSeq* m_nofocusSeq = nullptr;
    DynaEdit* m_description = nullptr;
    int m_caret = 0;
    int m_anchor = 0;
    int m_wordPivot = 0;
    bool m_insert = true;
    bool m_active = true;
    bool m_enabled = true;
    TextObject* m_textObject;
    int m_textX;
    int m_textY;
    int m_width;
    ActiveObject* m_caretSprite;
    int m_caretHomeX;
    int m_caretY;
    int m_caretX;
    int m_scrollOffset = 0;
    int m_maxChars = 0;
    ActiveObject* m_mark = nullptr;
    Page::TimerCallback* m_rangeTimer = nullptr;
    CString m_lastValid;
    int m_minRange = INT_MIN;
    int m_maxRange = INT_MAX;
    bool m_zeroBelow = false;
    bool m_completed = false;
    bool m_ignoreRange = false;
    bool m_flowNext = false;
    bool m_flowPrev = false;
    CString m_display;
    std::vector<Cell> m_cells;
    EditClickButton* m_clickButton = nullptr;
    int m_holds = 0;
    bool m_killed = false;
    // Screen x range of the selection, for the selection mark.
    int m_selectionLeft = 0;
    int m_selectionRight = -1;
};
