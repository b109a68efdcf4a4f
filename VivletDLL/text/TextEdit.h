// The interface of every input field a page can give the keyboard focus to. The page routes key
// and wheel messages to its focused field, moves the focus along the fields' chain by name, and
// reads and writes their texts for scripts and its COM face.
#pragma once

#include "mfc/CString.h"

class Page;

class TextEdit {
public:
    virtual ~TextEdit() = default;

    // Destroys the field; the page has already dealt with the button and caret the field put on
    // it, so the field must not hand them to the page again.
    virtual void Kill() = 0;
    // message 256 (key down, key = virtual key) or 258 (character); data is the key data, or -1,
    // -2, -3 for one stroke with Ctrl, Shift or both held. Sets handled when consumed; 0 on a
    // handled message confirms the entry (Enter), 1 is a plain consumption. An inactive field
    // returns 0 and leaves handled false.
    virtual int DispatchKeyboardMessage(unsigned int message, unsigned int key, long data, bool& handled) = 0;
    // A field that does not scroll returns 0 and leaves handled false.
    virtual int DispatchMouseWheelMessage(unsigned int wParam, long lParam, bool& handled) = 0;
    virtual CString GetText() = 0;
    virtual void SetActive() = 0;
    virtual void SetInactive() = 0;
    virtual void SetText(const char* text) = 0;
    virtual Page* GetPage() = 0;
    virtual void Disable() = 0;
    virtual void Enable() = 0;
    virtual bool IsEnabled() = 0;
    // The names of the fields after and before this one in the focus chain; empty for none.
    virtual CString GetNextField() = 0;
    virtual CString GetPrevField() = 0;
    // Clipboard commands: true when carried out.
    virtual bool Cut() = 0;
    virtual bool Copy() = 0;
    virtual bool Paste() = 0;
    // With true selects the whole text and returns true; with false does nothing.
    virtual bool SelectAll(bool all) = 0;
    virtual bool Split() = 0;
    virtual bool ToggleCase() = 0;
    virtual void RunNoFocusSequence() = 0;
    // Numeric fields keep their input inside the range; others ignore it.
    virtual void SetRange(int, int, bool) {}
    virtual bool IsPlainTextEdit() { return false; }
    // The page lets the field go. A field whose own handling runs (a script it started killed it)
    // answers true and deletes itself when that handling ends; otherwise the caller deletes it.
    virtual bool DeleteWhenIdle() { return false; }
    // A field that belongs to someone else (a widget tree) answers false: the page forgets it
    // when it lets it go or closes, and never deletes it.
    virtual bool IsOwnedByPage() { return true; }
};
