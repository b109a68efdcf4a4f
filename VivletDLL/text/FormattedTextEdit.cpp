// The formatted editor's life, its keys and its caret moves.
#include "text/FormattedTextEdit.h"

#include "pages/Page.h"
#include "text/CharTables.h"
#include "text/FormattedTextOnButton.h"
#include "text/FormattedTextPicture.h"

#include "win32/Input.h"
#include "win32/Messages.h"

#include <algorithm>
#include <set>

namespace {

// Turns keyboard messages into caret moves, selection changes and edits on marker 0 of the
// picture's text. DispatchKeyboardMessage sends key-downs to KeyDown, for navigation, deletion and
// Ctrl commands, and characters to Character, for typing. A caret move computes a position, builds
// a marker from it and sets that; a deletion widens the marker first and then inserts nothing over
// it. The editor and its button point at each other, so whichever ends first clears the other's
// pointer. Calls that set a marker or change the text can end the editor, so their result is
// tested before a member is used again.
void ButtonGone(void* editor, OnButton*)
{
    static_cast<FormattedTextEdit*>(editor)->ForgetOnButton();
}

} // namespace

FormattedTextEdit::FormattedTextEdit(Page* page, FormattedTextPicture* picture, int x, int y, short zOrder,
                                     bool rich)
    : m_page(page), m_rich(rich), m_picture(picture)
{
    // Without a picture the editor stays an empty shell: m_onButton remains null, GetText gives an
    // empty string and keyboard messages are declined.
    if (!picture)
        return;
    // The empty final paragraph is where typing at the end goes; the relayout of
    // SetDisplaysCursors covers it.
    picture->EnsureLastCR();
    picture->SetDisplaysCursors(true);
    // The height is read only now, because the two calls above can change it. With y 100 and a
    // height of 40 the button gets 139.
    m_onButton = new FormattedTextOnButton(page, x, y + picture->GetYSize() - 1, zOrder, picture, this);
    // The page owns the button and may destroy it first; the callback then nulls m_onButton, so
    // the destructor does not touch a dead object.
    m_onButton->SetKillCallback(ButtonGone, this);
    if (page)
        page->SetOnButton(m_onButton);
}

FormattedTextEdit::~FormattedTextEdit()
{
    // A pointer still set means the button outlives the editor. It must lose both the callback and
    // its way back to the editor.
    if (m_onButton) {
        m_onButton->ClearKillCallback(ButtonGone, this);
        m_onButton->ForgetEditor();
    }
}

void FormattedTextEdit::Kill()
{
    // The editor has to live on the heap, and a caller may use nothing of it afterwards.
    delete this;
}

FormattedText* FormattedTextEdit::GetFormattedText()
{
    return m_picture ? m_picture->GetFormattedText() : nullptr;
}

CString FormattedTextEdit::GetText()
{
    return m_picture ? CString(static_cast<const char*>(m_picture->GetText())) : CString();
}

void FormattedTextEdit::SetActive()
{
    if (m_picture)
        m_picture->SetActive();
}

void FormattedTextEdit::SetInactive()
{
    if (m_picture)
        m_picture->SetInactive();
}

void FormattedTextEdit::Disable()
{
    // TabKey of another field reads this flag through IsEnabled and passes over the field while it
    // is false.
    m_enabled = false;
    SetInactive();
}

void FormattedTextEdit::Enable()
{
    m_enabled = true;
    SetActive();
}

bool FormattedTextEdit::SelectAll(bool)
{
    if (FormattedText* text = GetFormattedText())
        text->MarkAll();
    return true;
}

bool FormattedTextEdit::Held(int virtualKey)
{
    // The high-order bit tells that the key is down, the low-order bit only that it is toggled: a
    // state of 0x0001 masks to zero and counts as not held.
    return (GetKeyState(virtualKey) & 0xFF00) != 0;
}

int FormattedTextEdit::ISspace(int c)
{
    // The cast keeps the table index in 0 to 255: a char of -96 arrives as a negative int and
    // becomes 160.
    const auto code = static_cast<unsigned char>(c);
    return CharTables::IsSpace(code) ? code : 0;
}

int FormattedTextEdit::DispatchKeyboardMessage(unsigned int message, unsigned int key, long data, bool& handled)
{
    // On this way out handled keeps the value the caller gave it.
    if (!m_picture || !m_picture->IsActive() || !GetFormattedText())
        return 0;
    // Set before the dispatch so that KeyDown can take it back for the page keys. Other messages
    // that get this far, neither key-down nor character, count as handled too.
    handled = true;
    const bool shift = Held(VK_SHIFT), ctrl = Held(VK_CONTROL);
    // The low 16 bits hold the repeat count of a held key: 0x001E0003 gives 3.
    const int count = static_cast<short>(data & 0xFFFF);
    const auto typed = static_cast<unsigned short>(data & 0xFFFF);
    if (message == WM_KEYDOWN)
        KeyDown(key, count, shift, ctrl, handled);
    else if (message == WM_CHAR)
        Character(key, count, typed, shift, ctrl);
    return 1;
}

void FormattedTextEdit::KeyDown(unsigned int key, int count, bool shift, bool ctrl, bool& handled)
{
    switch (key) {
    case VK_BACK: DeleteBackward(count, ctrl); return;
    case VK_ESCAPE:
        if (!shift && m_page)
            m_page->NoEditFocus();
        return;
    case VK_PRIOR:
    case VK_NEXT: handled = false; return;
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: MoveCaret(key, count, shift, ctrl); return;
    case VK_INSERT: m_insertMode = !m_insertMode; return;
    case VK_DELETE: DeleteForward(count, ctrl); return;
    default: break;
    }
    // The commands below need Ctrl. A letter's virtual key equals its upper-case code, so the
    // cases match with or without Shift.
    if (!ctrl)
        return;
    FormattedText::ReplaceTextExit* hook = GetFormattedText()->GetReplaceTextExit();
    switch (key) {
    case 'A':
        if (shift)
            ToggleCase();
        else
            SelectAll(true);
        break;
    case 'B': SetToBold(); break;
    case 'C': Copy(); break;
    case 'I': SetToItalic(); break;
    case 'J': Split(); break;
    case 'U': SetToUnderline(); break;
    case 'V': Paste(); break;
    case 'X': Cut(); break;
    case 'Y':
        if (hook)
            hook->Redo();
        break;
    case 'Z':
        if (hook)
            hook->Undo();
        break;
    default: break;
    }
}

void FormattedTextEdit::Character(unsigned int code, int, unsigned short typed, bool shift, bool ctrl)
{
    switch (code) {
    case 8: return; // the key-down did the work
    case 9: TabKey(typed, shift, ctrl); return;
    case 13:
        if (m_insertMode ? InsertChar('\n', typed, kByCharacter) : ReplaceChar('\n', typed))
            ++m_keysEntered;
        return;
    default:
        // Ctrl with a letter makes a control code, which is no text.
        if (ctrl && (code < 32 || code == 127))
            return;
        Type(static_cast<char>(code), typed);
    }
}

void FormattedTextEdit::Type(char c, unsigned short count)
{
    // One message counts as one keystroke, whatever its repeat count. True means that the field
    // survived, not that the text changed: a read-only text answers true as well.
    if (m_insertMode ? InsertChar(c, count, kByCharacter) : ReplaceChar(c, count))
        ++m_keysEntered;
}

void FormattedTextEdit::TabKey(unsigned short count, bool shift, bool ctrl)
{
    auto typeTab = [this, count, ctrl] {
        if (!ctrl)
            Type('\t', count);
    };
    CString name = shift ? m_prevField : m_nextField;
    if (name.IsEmpty() || !m_page) {
        typeTab();
        return;
    }
    // Disabled fields are passed over; a chain that comes round again ends here.
    std::set<TextEdit*> visited;
    // The name moves along with the field, because Edit below takes the name. When the search
    // finds no field the loop is left and Edit is still asked for that name.
    TextEdit* field = m_page->SearchEdit(name);
    while (field) {
        // With B and C disabled and the chain B, C, B, the second B is already in the set, so a
        // tab is typed instead of looping for ever.
        if (field == this || !visited.insert(field).second) {
            typeTab();
            return;
        }
        if (field->IsEnabled())
            break;
        name = shift ? field->GetPrevField() : field->GetNextField();
        field = m_page->SearchEdit(name);
    }
    // The page's focus sequences may end this editor: nothing of it is used after this.
    if (TextEdit* next = m_page->Edit(name))
        next->SelectAll(true);
}

void FormattedTextEdit::DeleteBackward(int count, bool ctrl)
{
    FormattedText* text = GetFormattedText();
    Marker m = text->GetMarker(0);
    const bool caret = m.IsCursor();
    // The caret's format is saved now, since the deletion may leave the caret with another one.
    FormattedText::TextAttribute format(false);
    if (caret)
        format = text->GetCursor();
    else
        --count;
    // Only the start moves. A caret at index 5 with a count of 2 gives the range 3 to 5, if no
    // hidden characters lie between.
    m.start = ctrl ? WordLeft(m, count) : Left(m, count);
    m_picture->SetXPosOfMarker(m);
    // A count of 0 makes InsertChar replace the range by an empty text, which is the deletion.
    // After false neither the editor nor its text may be touched.
    if (!SetSelection(m) || !InsertChar(0, 0, kByCharacter))
        return;
    // Typing goes on in the format the caret had.
    if (caret) {
        const FieldWatch watch(*this);
        GetFormattedText()->SetCursor(format);
        if (!watch.Alive())
            return;
    }
    ++m_keysEntered;
}

void FormattedTextEdit::DeleteForward(int count, bool ctrl)
{
    FormattedText* text = GetFormattedText();
    Marker m = text->GetMarker(0);
    if (!m.IsCursor())
        --count;
    // Without extend the end stays out of the final paragraph, so the end mark before it is not
    // taken.
    m.end = ctrl ? WordRight(m, count, false) : Right(m, count, false);
    m_picture->SetXPosOfMarker(m);
    if (SetSelection(m) && InsertChar(0, 0, kByCharacter))
        ++m_keysEntered;
}

void FormattedTextEdit::CaretAt(Marker& m, Position p)
{
    m.start = m.end = p;
}

void FormattedTextEdit::ExtendTo(Marker& m, Position p, bool atStart)
{
    (m.cursorAtStart ? m.start : m.end) = p;
    // The moved end has passed the fixed one. A selection 4 to 6 with its active end moved to 2
    // becomes 2 to 4, and atStart says that the caret now sits at the start.
    if (m.start > m.end) {
        m.Swap();
        m.cursorAtStart = atStart;
    }
}

void FormattedTextEdit::MoveCaret(unsigned int key, int n, bool shift, bool ctrl)
{
    FormattedText* text = GetFormattedText();
    Marker m = text->GetMarker(0);
    const int final = FinalParagraph();
    // Plain Up and Down clear this, so a run of vertical moves keeps aiming at the x of the last
    // other move, even across short lines.
    bool setX = true;
    Position p;
    auto moveOrExtend = [&](bool atStart) {
        if (shift)
            ExtendTo(m, p, atStart);
        else
            CaretAt(m, p);
    };
    switch (key) {
    case VK_LEFT:
    case VK_RIGHT: {
        Marker from = m;
        // Extending starts from the active end as a bare caret, so the whole count applies to it.
        // Without Shift the selection itself goes in, and Left and Right first collapse it.
        if (shift) {
            const Position active = m.cursorAtStart ? m.start : m.end;
            from = Marker(active, active, false);
        }
        if (key == VK_LEFT)
            p = ctrl ? WordLeft(from, n) : Left(from, n);
        else
            p = ctrl ? WordRight(from, n, shift) : Right(from, n, shift);
        moveOrExtend(key == VK_LEFT);
        break;
    }
    case VK_HOME:
        if (ctrl)
            p = Position(0, 0);
        else
            p = m_picture->GetLineMarker(shift && !m.cursorAtStart ? m.end : m.start).start;
        p = SkipHidden(p, false);
        moveOrExtend(true);
        break;
    case VK_END:
        // A bare caret stops at the end of the paragraph before the final one; a selection may
        // reach the final paragraph and so take in the last end mark.
        if (ctrl && !shift) {
            CaretAt(m, EndPosition(BeforeFinal()));
        } else if (ctrl) {
            ExtendTo(m, Position(final, 0), false);
        } else {
            p = m_picture->GetLineMarker(shift && m.cursorAtStart ? m.start : m.end).end;
            if (p.index < 0)
                p = Position(std::max(p.paragraph - 1, 0), 0);
            p = SkipHidden(p, false);
            moveOrExtend(false);
        }
        break;
    case VK_UP:
        if (ctrl) {
            p = shift && !m.cursorAtStart ? m.end : m.start;
            // A caret right behind a hidden bullet prefix counts as standing at the paragraph's
            // start. With a prefix of two characters, index 2 leads to the paragraph before, index
            // 7 to this one's start.
            while (p.index > 0 && IsHidden(Position(p.paragraph, p.index - 1)))
                --p.index;
            if (p.index == 0 && p.paragraph != 0)
                p = Position(p.paragraph - 1, 0);
            else
                p.index = 0;
            p = SkipHidden(p, true);
            if (p.paragraph == final)
                p = Left(Marker(p, p, false), 1);
            moveOrExtend(true);
            break;
        }
        setX = false;
        p = m_picture->CursorUp(m);
        if (!shift) {
            CaretAt(m, p);
            break;
        }
        if (m.cursorAtStart) {
            if (m.start.paragraph == 0)
                m.start.index = 0;
            else
                m.start = p;
        } else if (m.start.paragraph == 0 && m.IsCursor()) {
            m.start.index = 0;
        } else {
            m.end = p;
        }
        // Moving the end above the anchor turns the selection round: anchor (3,4) and end (2,4)
        // become (2,4) to (3,4), with the caret at the start.
        if (m.start > m.end) {
            m.Swap();
            m.cursorAtStart = true;
        }
        break;
    case VK_DOWN:
        if (ctrl && !shift) {
            p = m.end;
            if (p.paragraph != final)
                p = Position(p.paragraph + 1, 0);
            p = SkipHidden(p, true);
            // The caret may not rest in the final paragraph: with final 3, a move from paragraph 2
            // reaches (3,0) and comes back to the end of paragraph 2.
            if (p.paragraph == final)
                p = Left(Marker(p, p, false), 1);
            CaretAt(m, p);
            break;
        }
        if (ctrl) {
            if (m.cursorAtStart) {
                m.start = Position(m.start.paragraph + 1, 0);
            } else {
                if (m.end.paragraph == final)
                    return;
                m.end = Position(m.end.paragraph + 1, 0);
            }
        } else {
            setX = false;
            p = m_picture->CursorDown(m);
            if (!shift) {
                if (p.paragraph == final)
                    return;
                CaretAt(m, p);
                break;
            }
            (m.cursorAtStart ? m.start : m.end) = p;
        }
        if (m.cursorAtStart && m.start > m.end) {
            m.Swap();
            m.cursorAtStart = false;
        }
        break;
    default: return;
    }
    // This comes before the x is stored, so that the stored x belongs to the place where the caret
    // really ends up.
    KeepOffHidden(m);
    if (setX)
        m_picture->SetXPosOfMarker(m);
    text->SetMarkerWithExit(m, 0);
}

void FormattedTextEdit::KeepOffHidden(Marker& m)
{
    // Read before the start moves, since moving the start alone would make a caret look like a
    // range. With a hidden prefix at 0 and 1, a caret at index 0 ends at index 2 with both ends.
    const bool cursor = m.IsCursor();
    const FormattedText::Absatz* par = GetFormattedText()->GetPar(m.start.paragraph);
    while (par && IsHidden(m.start) && m.start.index + 1 < par->GetNumOfChars())
        ++m.start.index;
    if (cursor || m.end < m.start)
        m.end = m.start;
}

// Positions.

int FormattedTextEdit::FinalParagraph()
{
    return std::max(GetFormattedText()->GetNumOfPars() - 1, 0);
}

int FormattedTextEdit::BeforeFinal()
{
    return std::max(FinalParagraph() - 1, 0);
}

FormattedText::Position FormattedTextEdit::EndPosition(int paragraph)
{
    const FormattedText::Absatz* par = GetFormattedText()->GetPar(paragraph);
    // A paragraph's end mark is its last character, and the caret stands before it: "abc" with its
    // mark has 4 characters and gives index 3. An empty or missing paragraph gives 0.
    return Position(paragraph, par ? std::max(par->GetNumOfChars() - 1, 0) : 0);
}

bool FormattedTextEdit::IsHidden(Position p)
{
    FormattedText::Absatz* par = GetFormattedText()->GetPar(p.paragraph);
    const FormattedText::Zeichen* c = par ? par->GetChar(p.index) : nullptr;
    return c && c->HasNoVisibleSelection();
}

bool FormattedTextEdit::IsWordStart(Position p)
{
    // A paragraph's first index is a word start even when it holds a space. In "foo bar" index 4
    // is one and index 3 is not; in "foo(bar" the change of class makes both 3 and 4 word starts.
    if (p.index <= 0)
        return true;
    FormattedText::Absatz* par = GetFormattedText()->GetPar(p.paragraph);
    const FormattedText::Zeichen* c = par ? par->GetChar(p.index) : nullptr;
    const FormattedText::Zeichen* before = par ? par->GetChar(p.index - 1) : nullptr;
    if (!c || !before || ISspace(c->code))
        return false;
    return ISspace(before->code) || CharTables::WordClass(before->code) != CharTables::WordClass(c->code);
}

bool FormattedTextEdit::StepBack(Position& p)
{
    if (p.paragraph <= 0 && p.index <= 0)
        return false;
    if (p.index > 0)
        --p.index;
    else
        p = EndPosition(p.paragraph - 1);
    return true;
}

int FormattedTextEdit::StepForward(Position& p)
{
    const FormattedText::Absatz* par = GetFormattedText()->GetPar(p.paragraph);
    if (par && p.index + 1 < par->GetNumOfChars()) {
        ++p.index;
        return 0;
    }
    // Here p has not moved, whereas the answer 2 below leaves p on the empty paragraph.
    if (p.paragraph >= FinalParagraph())
        return 1;
    p = Position(p.paragraph + 1, 0);
    const FormattedText::Absatz* next = GetFormattedText()->GetPar(p.paragraph);
    return next && next->GetNumOfChars() == 0 ? 2 : 0;
}

FormattedText::Position FormattedTextEdit::SkipHidden(Position p, bool stopAtFinal)
{
    while (IsHidden(p)) {
        const FormattedText::Absatz* par = GetFormattedText()->GetPar(p.paragraph);
        if (p.index + 1 < par->GetNumOfChars()) {
            ++p.index;
        } else if (p.paragraph < FinalParagraph()) {
            p = Position(p.paragraph + 1, 0);
            // The position is left at the final paragraph's start even if that is hidden, so that
            // the caller can recognise it and step back.
            if (stopAtFinal && p.paragraph == FinalParagraph())
                break;
        } else {
            break;
        }
    }
    return p;
}

FormattedText::Position FormattedTextEdit::Left(Marker m, int n)
{
    Position p = m.start, result = m.start;
    // Collapsing a selection is the first step: Left on a selection 2 to 5 with a count of 1 gives
    // 2.
    if (!m.IsCursor())
        --n;
    for (; n > 0; --n) {
        // p runs ahead over hidden characters while result keeps the last visible place. From
        // index 2 behind a prefix at 0 and 1 in the first paragraph the walk fails, and the caret
        // stays at 2.
        do {
            if (!StepBack(p))
                return result;
        } while (IsHidden(p));
        result = p;
    }
    return result;
}

FormattedText::Marker FormattedTextEdit::ForwardFrom(Marker m, bool extend)
{
    const int final = FinalParagraph();
    if (!extend && m.end.paragraph == final && final != 0)
        m.end = EndPosition(final - 1);
    return m;
}

FormattedText::Position FormattedTextEdit::Right(Marker m, int n, bool extend)
{
    m = ForwardFrom(m, extend);
    Position p = m.start;
    if (!m.IsCursor()) {
        p = m.end;
        --n;
    }
    Position result = p;
    for (; n > 0; --n) {
        do {
            const int step = StepForward(p);
            if (step == 1)
                return result;
            // From the last end mark before an empty final paragraph 3, Shift+Right selects up to
            // (3,0) while Right alone stays.
            if (step == 2)
                return extend ? p : result;
        } while (IsHidden(p));
        result = p;
    }
    return result;
}

FormattedText::Position FormattedTextEdit::WordLeft(Marker m, int n)
{
    Position p = m.start;
    // A selection that starts inside a word still moves: in "foo bar" a start at 5 goes to 4,
    // while a start at 4 has used up the count and stays.
    if (!m.IsCursor() && IsWordStart(p))
        --n;
    if (n <= 0)
        return m.start;
    Position lastVisible = p;
    for (int found = 0;;) {
        if (!StepBack(p))
            return lastVisible;
        // A hidden position is no stopping place, even at index 0, where IsWordStart would say
        // yes.
        if (IsHidden(p))
            continue;
        lastVisible = p;
        if (IsWordStart(p) && ++found == n)
            return p;
    }
}

FormattedText::Position FormattedTextEdit::WordRight(Marker m, int n, bool extend)
{
    m = ForwardFrom(m, extend);
    Position p = m.start;
    if (!m.IsCursor()) {
        p = m.end;
        if (IsWordStart(p))
            --n;
    }
    if (n <= 0)
        return p;
    Position lastVisible = p;
    for (int found = 0;;) {
        const int step = StepForward(p);
        if (step == 1)
            return lastVisible;
        if (step == 2)
            return extend ? p : lastVisible;
        if (IsHidden(p))
            continue;
        lastVisible = p;
        if (IsWordStart(p) && ++found == n)
            return p;
    }
}
