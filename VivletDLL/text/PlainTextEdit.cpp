/*
 * A one-line edit field keeps its raw text with a caret and an anchor, and shows it through a text
 * object, a caret sprite and a selection mark. Keys enter at DispatchKeyboardMessage, change the
 * text in KeyDown or Type, and then pass through Relayout, which checks the number range, applies
 * the mask, scrolls and places everything on the page. The script for changed text runs after that
 * layout. Scripts can kill the field, so message handling holds it and deletion waits for the last
 * hold to end. While a range correction is pending, the text and the last valid text differ, and
 * several methods act on that difference.
 */
#include "text/PlainTextEdit.h"

#include "pages/DynaSeq.h"
#include "runtime/ActiveObject.h"
#include "runtime/Sequence.h"
#include "runtime/TransformMatrix.h"
#include "core/KwClipboard.h"
#include "imaging/CRect2.h"
#include "text/CharTables.h"
#include "text/EditClickButton.h"
#include "text/PlainTextEditRules.h"
#include "text/TextObject.h"

#include "QXDebugMonitor.h"
#include "win32/Clipboard.h"
#include "win32/GlobalMemory.h"
#include "win32/Input.h"
#include "win32/MessageBox.h"
#include "win32/Window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace PlainTextEditRules;

namespace {

// Copied into a field when it is built, so a later change reaches existing fields only through
// SetCallback with null.
PlainTextEdit::PlainTextEditCallback* g_defaultCallback = nullptr;
// One no-focus sequence of any plain field at a time.
bool g_noFocusRunning = false;
// A chain of fields longer than this is a loop that does not pass the start.
constexpr int kMaxChainWalk = 256;
// A hidden caret is moved this far to the left, and x below -5000 is read as hidden: 120 becomes
// -9880 and returns to 120. Caret positions on the page must therefore stay between -5000 and
// 5000.
constexpr int kParked = 10000;

// Where MoveFocus leaves the caret in the field it reaches. CaretStays selects that field's whole
// text; the other two put a plain field's caret at one end without a selection.
enum { CaretStays = 0, CaretToEnd = 1, CaretToStart = 2 };

CString Decimal(int value)
{
    CString s;
    s.Format("%d", value);
    return s;
}

} // namespace

// The button is made before the first layout because Relayout gives it its click area. A non-empty
// format of the text object becomes the field's mask.
PlainTextEdit::PlainTextEdit(TextObject* text, int textX, int textY, int width, ActiveObject* caret,
                             int caretOffsetX, int caretOffsetY, const char* initial, DynaSeq* intoSequence,
                             DynaSeq* outofSequence, DynaEdit* description)
    : m_callback(g_defaultCallback), m_text(initial ? initial : ""), m_confirmed(m_text),
      m_description(description), m_anchor(m_text.GetLength()), m_textObject(text),
      m_textX(textX), m_textY(textY), m_width(width), m_caretSprite(caret), m_caretHomeX(textX + caretOffsetX),
      m_caretY(textY + caretOffsetY), m_caretX(m_caretHomeX)
{
    if (m_textObject && m_textObject->GetFormat() && *m_textObject->GetFormat())
        SetMask(m_textObject->GetFormat());
    MakeClickButton(intoSequence, outofSequence);
    PlaceCaret();
    Relayout(false);
}

PlainTextEdit::~PlainTextEdit()
{
    // The timer carries this field's address, so it must not outlive the field.
    CancelRangeTimer();
    if (m_caretSprite)
        m_caretSprite->Kill();
    if (m_mark)
        m_mark->Kill();
    // The page deletes the button at the end of its tick: the field may go while one of the
    // button's own handlers runs a script.
    EditClickButton* button = m_clickButton;
    ForgetClickButton();
    if (Page* page = button ? button->GetPage() : nullptr)
        page->RemoveButton(button);
}

// Drops the button and the caret sprite before deleting, so that the destructor leaves both alone;
// the selection mark is still killed there. Nothing may touch the field after this call.
void PlainTextEdit::Kill()
{
    ForgetClickButton();
    m_caretSprite = nullptr;
    delete this;
}

// Without a page or its screen the field goes without a button, which is why every use tests the
// pointer. A page can be had only through the text object, so that object exists below the check.
void PlainTextEdit::MakeClickButton(DynaSeq* intoSequence, DynaSeq* outofSequence)
{
    Page* page = GetPage();
    if (!page || !page->GetScreen())
        return;
    m_clickButton = new EditClickButton(this, page, m_textObject->GetZOrder(), m_textObject->GetTransformMatrix(),
                                        m_description, intoSequence || outofSequence);
    m_clickButton->SetKillCallback(ClickButtonGone, this);
    page->SetOnButton(m_clickButton);
}

// Cuts the tie in both directions: the button no longer reports its end to the field, nor reaches
// the field as its editor.
void PlainTextEdit::ForgetClickButton()
{
    if (m_clickButton) {
        m_clickButton->ClearKillCallback(ClickButtonGone, this);
        m_clickButton->ForgetEditor();
    }
    m_clickButton = nullptr;
}

// The page deletes its buttons before its fields.
void PlainTextEdit::ClickButtonGone(void* self, OnButton*)
{
    // Keeps later layouts and the destructor away from the deleted button.
    static_cast<PlainTextEdit*>(self)->m_clickButton = nullptr;
}

void PlainTextEdit::NotifyRClick()
{
    if (m_callback)
        m_callback->RClick(this);
}

Page* PlainTextEdit::GetPage()
{
    return m_textObject ? m_textObject->GetPage() : nullptr;
}

void PlainTextEdit::Beep()
{
    MessageBeep(MB_OK);
}

// Collects the placeholders without the literals between them, so that Accepts can index them by
// text position. If '9' is a placeholder and '/' is not, "99/99" gives "9999", and text index 2
// meets the third 9.
void PlainTextEdit::SetMask(const char* mask)
{
    m_mask = mask ? mask : "";
    m_placeholders.Empty();
    for (int i = 0; i < m_mask.GetLength(); ++i)
        if (IsPlaceholder(m_mask[i]))
            m_placeholders += m_mask[i];
}

void PlainTextEdit::SetCallback(PlainTextEditCallback* callback)
{
    m_callback = callback ? callback : g_defaultCallback;
}

void PlainTextEdit::SetDefaultCallback(PlainTextEditCallback* callback)
{
    g_defaultCallback = callback;
}

void PlainTextEdit::SetFlow(bool toNext, bool toPrevious)
{
    m_flowNext = toNext;
    m_flowPrev = toPrevious;
}

void PlainTextEdit::SetEditmarkAO(ActiveObject* mark)
{
    m_mark = mark;
    Relayout(false);
}

// The current text is not checked here; the new range counts from the next layout on.
void PlainTextEdit::SetRange(int minimum, int maximum, bool zeroBelow)
{
    m_minRange = minimum;
    m_maxRange = maximum;
    m_zeroBelow = zeroBelow;
}

// With the caret at 0 this leaves no selection, so the first character typed goes in front of the
// text instead of replacing it.
void PlainTextEdit::StartWithInsert()
{
    m_anchor = 0;
}

void PlainTextEdit::InternalSelectAll()
{
    m_caret = 0;
    m_anchor = m_text.GetLength();
    Relayout(false);
}

bool PlainTextEdit::SelectAll(bool all)
{
    if (!all)
        return false;
    InternalSelectAll();
    return true;
}

// Null counts as empty text. The new text is also what Escape returns to, and it ends up wholly
// selected.
void PlainTextEdit::SetText(const char* text)
{
    CString incoming = text ? text : "";
    // A correction is pending here. If the field shows "50" and is to become "10", setting "10"
    // changes nothing and leaves the user's typing in place; any other text replaces both values.
    if (m_text != m_lastValid) {
        if (incoming == m_lastValid)
            return;
        m_text = m_lastValid = incoming;
    } else {
        if (incoming == m_text)
            return;
        m_text = incoming;
    }
    m_confirmed = m_text;
    m_caret = 0;
    m_anchor = m_text.GetLength();
    Relayout(false);
}

void PlainTextEdit::SetActive()
{
    if (m_active)
        return;
    // Set before the layout, because Relayout moves the caret only in an active field.
    m_active = true;
    if (m_enabled && m_caretX < -5000) {
        m_caretX += kParked;
        PlaceCaret();
    }
    Relayout(false);
}

// Puts a pending correction into effect at once instead of waiting for its timer, then hides caret
// and mark. The no-focus sequence comes last because its script may kill the field.
void PlainTextEdit::SetInactive()
{
    CancelRangeTimer();
    if (m_text != m_lastValid) {
        m_text = m_lastValid;
        m_caret = m_anchor = 0;
        Relayout(false);
    }
    m_active = false;
    ParkCaret();
    ClipMark();
    RunNoFocusSequence();
}

// A field with a visible caret first passes the focus on as if Tab were typed. Whether or not
// another field took it, this one then ends inactive, without a selection and with its caret
// hidden.
void PlainTextEdit::Disable()
{
    m_enabled = false;
    if (m_caretX >= -5000) {
        bool handled = false;
        // Passing the focus on runs this field's no-focus sequence, which may kill it.
        Hold();
        DispatchKeyboardMessage(WM_CHAR, VK_TAB, -1, handled);
        // True means that the field is already deleted, so no member may be read.
        if (Unhold())
            return;
        ParkCaret();
        m_anchor = m_caret;
        ClipMark();
        m_active = false;
    }
    if (m_clickButton)
        m_clickButton->SetState(OnButton::Disabled);
}

// Brings the caret back only if the field still counts as active. Disable clears that when the
// caret was visible, so enabling does not return the focus.
void PlainTextEdit::Enable()
{
    m_enabled = true;
    if (m_active && m_caretX < -5000) {
        m_caretX += kParked;
        PlaceCaret();
    }
    if (m_clickButton)
        m_clickButton->SetState(OnButton::Inactive);
}

// The flag is shared by all plain fields: if the script makes another field inactive, that field's
// sequence is skipped instead of nesting.
void PlainTextEdit::RunNoFocusSequence()
{
    if (!m_nofocusSeq || g_noFocusRunning)
        return;
    g_noFocusRunning = true;
    m_nofocusSeq->Execute(GetPage(), nullptr, DynaSeq::SeqKindGeneral);
    // Touches only the global flag, since the script may have deleted this field.
    g_noFocusRunning = false;
}

// Sends the key as Ctrl+X, -1 standing for Ctrl, so that layout and the changed sequence follow as
// for a real key. An inactive field ignores it, yet the answer is true. Copy and Paste work the
// same way.
bool PlainTextEdit::Cut()
{
    bool handled = false;
    DispatchKeyboardMessage(WM_KEYDOWN, 'X', -1, handled);
    return true;
}

bool PlainTextEdit::Copy()
{
    bool handled = false;
    DispatchKeyboardMessage(WM_KEYDOWN, 'C', -1, handled);
    return true;
}

bool PlainTextEdit::Paste()
{
    bool handled = false;
    DispatchKeyboardMessage(WM_KEYDOWN, 'V', -1, handled);
    return true;
}

// Works on the selection, or without one on the word at the caret, which then stays selected. A
// caret behind its anchor is swapped for the work and swapped back.
bool PlainTextEdit::ToggleCase()
{
    bool inverted = m_caret > m_anchor;
    if (inverted)
        std::swap(m_caret, m_anchor);
    if (!HasSelection()) {
        int at = m_caret;
        // At the end of the text the last character's word is meant: in "ab cd" index 5 becomes 4,
        // inside "cd".
        if (at > 0 && at == m_text.GetLength())
            --at;
        m_caret = WordStartAtOrBefore(m_text, at);
        m_anchor = NextWordStart(m_text, at);
    }
    bool changed = PlainTextEditRules::ToggleCase(m_text, m_caret, m_anchor);
    if (inverted)
        std::swap(m_caret, m_anchor);
    return changed;
}

// For callers outside the key path, where Dispatch would do the layout and run the changed
// sequence.
void PlainTextEdit::ExternalToggleCase()
{
    CString before = m_text;
    ToggleCase();
    Relayout(false);
    RunChanged(before);
}

void PlainTextEdit::DeleteSelection()
{
    int start = SelectionStart();
    m_text.Delete(start, SelectionEnd() - start);
    m_caret = m_anchor = start;
}

// Call it after Relayout, which may still complete or correct a number; the comparison then sees
// the final text. The script may kill the field.
void PlainTextEdit::RunChanged(const CString& before)
{
    if (m_changedSeq && m_text != before)
        m_changedSeq->Execute(GetPage(), nullptr, DynaSeq::SeqKindGeneral);
}

// True means that the deletion was put off and the last Unhold will do it; false leaves it to the
// caller to delete now.
bool PlainTextEdit::DeleteWhenIdle()
{
    if (m_holds == 0)
        return false;
    m_killed = true;
    return true;
}

// True means that the field has been deleted, and the caller must return without touching it.
bool PlainTextEdit::Unhold()
{
    if (--m_holds > 0 || !m_killed)
        return false;
    delete this;
    return true;
}

// A field that a script of its own killed counts the message as not taken, so nobody reads the
// gone field.
int PlainTextEdit::DispatchKeyboardMessage(unsigned int message, unsigned int key, long data, bool& handled)
{
    Hold();
    const int answer = Dispatch(message, key, data, handled);
    if (Unhold()) {
        handled = false;
        return 1;
    }
    return answer;
}

// Answers 0 when the field is inactive or the key is Return, else 1. The caller must hold the
// field, since scripts run here and members are read after them.
int PlainTextEdit::Dispatch(unsigned int message, unsigned int key, long data, bool& handled)
{
    if (!m_active)
        return 0;
    handled = true;
    bool shift = GetKeyState(VK_SHIFT) & 0x8000;
    bool ctrl = GetKeyState(VK_CONTROL) & 0x8000;
    int strokes = 1;
    // Negative data marks a key sent by code: -1 adds Ctrl, -2 Shift, -3 both, on top of keys
    // really held down. Otherwise the low 16 bits are the repeat count of the key message.
    if (data < 0) {
        shift |= data == -2 || data == -3;
        ctrl |= data == -1 || data == -3;
    } else {
        strokes = static_cast<int>(data & 0xFFFF);
    }
    const CString before = m_text;
    bool release = false;
    if (message == WM_KEYDOWN) {
        if (key == VK_RETURN) {
            // From now on Escape returns to this text.
            m_confirmed = m_text;
            return 0;
        }
        // At the very start, with nothing selected, these keys have nothing left to do in this
        // field, so they lead to the previous one. The Right key does the same at the end.
        if ((key == VK_BACK || key == VK_LEFT) && m_flowPrev && m_caret == 0 && m_anchor == 0) {
            MoveFocus(false, CaretToEnd);
            return 1;
        }
        if (key == VK_RIGHT && m_flowNext && m_caret == m_text.GetLength() && m_anchor == m_caret) {
            MoveFocus(true, CaretToStart);
            return 1;
        }
        KeyDown(key, strokes, shift, ctrl, handled, release);
    } else if (message == WM_CHAR) {
        // The focus moves on the character message. The Tab key-down in KeyDown only tells whether
        // a target exists, so one press does not move twice.
        if (key == VK_TAB) {
            if (!MoveFocus(!shift, CaretStays))
                handled = false;
            return 1;
        }
        unsigned char c = static_cast<unsigned char>(key);
        // Control characters are keys the field handles as key-downs, never text.
        if (c >= 0x20 && Accepts(c))
            Type(c, strokes);
    }
    Relayout(true);
    RunChanged(before);
    // Comes after the changed sequence, so the restored text has been laid out and reported while
    // the field was still active.
    if (release) {
        SetInactive();
        if (Page* page = GetPage())
            page->NoEditFocus();
    }
    return 1;
}

// Changes only text, caret and anchor; the caller lays out and runs the changed sequence. Repeated
// strokes are applied in one go, and deleting a selection uses up one of them.
void PlainTextEdit::KeyDown(unsigned int key, int strokes, bool shift, bool ctrl, bool& handled, bool& release)
{
    const int length = m_text.GetLength();
    switch (key) {
    case VK_BACK:
        // After a number was completed, the added digits are selected behind the caret. If "1"
        // became "19", the caret moves from 1 to 0 so that both digits go; deleting the 9 alone
        // would leave the text that was just completed.
        if (m_completed && m_caret > 0)
            --m_caret;
        if (HasSelection()) {
            DeleteSelection();
            --strokes;
        }
        for (; strokes > 0 && m_caret > 0; --strokes) {
            m_text.Delete(m_caret - 1);
            m_anchor = --m_caret;
        }
        break;
    case VK_TAB:
        if (!WalkChain(!shift))
            handled = false;
        break;
    // Returns to the text confirmed last. Shift keeps the focus; without it the caller gives the
    // focus up.
    case VK_ESCAPE:
        m_caretX = m_caretHomeX;
        m_caret = m_anchor = 0;
        m_text = m_confirmed;
        release = !shift;
        break;
    // Moving only the caret while Shift is down stretches the selection, as the anchor stays
    // behind.
    case VK_END:
        m_caret = length;
        if (!shift)
            m_anchor = m_caret;
        break;
    case VK_HOME:
        m_caret = 0;
        if (!shift)
            m_anchor = m_caret;
        break;
    case VK_LEFT:
        MoveLeft(strokes, shift, ctrl);
        break;
    case VK_RIGHT:
        MoveRight(strokes, shift, ctrl);
        break;
    case VK_INSERT:
        m_insert = !m_insert;
        break;
    case VK_DELETE:
        if (HasSelection()) {
            DeleteSelection();
            --strokes;
        }
        // The length is read anew each time, because the text shrinks with every deletion.
        for (; strokes > 0 && m_caret < m_text.GetLength(); --strokes)
            m_text.Delete(m_caret);
        m_anchor = m_caret;
        break;
    case 'A':
        if (ctrl && shift)
            ToggleCase();
        else if (ctrl)
            m_caret = 0, m_anchor = length;
        break;
    case 'C':
    case 'X':
    case 'V':
        ClipboardKey(key, ctrl);
        break;
    }
}

// Shift moves the caret alone, Ctrl goes by words. Without Shift a selection first collapses to
// its start, and that uses up a stroke.
void PlainTextEdit::MoveLeft(int strokes, bool shift, bool ctrl)
{
    // Looks from one character further left, or a caret already on a word start would not move.
    auto wordLeft = [this] { m_caret = WordStartAtOrBefore(m_text, std::max(m_caret - 1, 0)); };
    if (ctrl && shift) {
        for (; strokes > 0; --strokes)
            wordLeft();
        return;
    }
    if (shift) {
        m_caret = std::max(m_caret - strokes, 0);
        return;
    }
    if (HasSelection()) {
        m_caret = SelectionStart();
        // Under Ctrl, collapsing into the middle of a word does not count as a stroke: with the
        // "w" of "one two" selected, the caret goes to 5 and then on to the word start at 4.
        if (!ctrl || IsWordStart(m_text, m_caret) || m_caret == 0)
            --strokes;
    }
    for (; strokes > 0; --strokes) {
        if (ctrl)
            wordLeft();
        else
            m_caret = std::max(m_caret - 1, 0);
    }
    m_anchor = m_caret;
}

void PlainTextEdit::MoveRight(int strokes, bool shift, bool ctrl)
{
    const int length = m_text.GetLength();
    // Keeps the index on a character: in a text of 5, a caret at 5 looks from 4, and one at 2 from
    // 2.
    auto wordRight = [this, length] { m_caret = NextWordStart(m_text, std::min(m_caret + 1, length) - 1); };
    if (ctrl && shift) {
        for (; strokes > 0; --strokes)
            wordRight();
        return;
    }
    if (shift) {
        m_caret = std::min(m_caret + strokes, length);
        return;
    }
    if (HasSelection()) {
        m_caret = SelectionEnd();
        if (!ctrl || (IsWordStart(m_text, m_caret) && m_caret < length - 1))
            --strokes;
    }
    for (; strokes > 0; --strokes) {
        if (ctrl)
            wordRight();
        else
            m_caret = std::min(m_caret + 1, length);
    }
    m_anchor = m_caret;
}

// Pasting and the clipboard transfer need Ctrl. Layout and the changed sequence are left to
// Dispatch, hence the true passed to ExternalPaste.
void PlainTextEdit::ClipboardKey(unsigned int key, bool ctrl)
{
    if (key == 'V') {
        if (!ctrl || !OpenClipboard(nullptr))
            return;
        const KwString pasted = KwClipboard::BlockText(GetClipboardData(CF_TEXT));
        const CString text(static_cast<const char*>(pasted), pasted.GetLength());
        CloseClipboard();
        ExternalPaste(text, true);
        return;
    }
    // A "*" field hides its text, so it returns before the callback or the clipboard gets it.
    if (m_mask == "*") {
        Beep();
        return;
    }
    if (!HasSelection())
        return;
    const int start = SelectionStart(), end = SelectionEnd();
    KwString selected(static_cast<const char*>(m_text.Mid(start, end - start)));
    if (m_callback) {
        if (key == 'C')
            m_callback->Copy(this, selected, start, end);
        else
            m_callback->Cut(this, selected, start, end);
    }
    if (!ctrl)
        return;
    if (OpenClipboard(nullptr)) {
        const CString text = m_text.Mid(start, end - start);
        // The block is made before the clipboard is emptied, so a failure to make it keeps the old
        // contents. After SetClipboardData the block belongs to the system and is not freed here.
        if (HGLOBAL block = KwClipboard::TextBlock(text, static_cast<size_t>(text.GetLength()))) {
            EmptyClipboard();
            SetClipboardData(CF_TEXT, block);
        }
        CloseClipboard();
    }
    if (key == 'X')
        DeleteSelection();
}

// Follows the field names and skips disabled fields: from A through a disabled B it reaches C.
// Returning this field means the chain came round without finding another. Null means an empty or
// unknown name, no page, or a loop cut off at kMaxChainWalk.
TextEdit* PlainTextEdit::WalkChain(bool forward)
{
    Page* page = GetPage();
    if (!page)
        return nullptr;
    CString name = forward ? m_nextField : m_prevField;
    for (int step = 0; step < kMaxChainWalk && !name.IsEmpty(); ++step) {
        TextEdit* field = page->SearchEdit(name);
        if (!field)
            return nullptr;
        if (field == this)
            return this;
        if (field->IsEnabled())
            return field;
        name = forward ? field->GetNextField() : field->GetPrevField();
    }
    return nullptr;
}

// False only when the chain leads nowhere, which lets the caller pass Tab on. Coming back to this
// field counts as success and changes nothing.
bool PlainTextEdit::MoveFocus(bool forward, int caretPlace)
{
    TextEdit* field = WalkChain(forward);
    if (!field)
        return false;
    if (field == this)
        return true;
    // A script run while the focus passes may kill the field.
    if (!GetPage()->Edit(field))
        return true;
    if (caretPlace == CaretStays) {
        field->SelectAll(true);
    } else if (field->IsPlainTextEdit()) {
        auto* plain = static_cast<PlainTextEdit*>(field);
        plain->m_caret = plain->m_anchor = caretPlace == CaretToEnd ? plain->m_text.GetLength() : 0;
        plain->Relayout(true);
    }
    return true;
}

// Decides whether a character may be typed at the caret, and may replace it by the form the mask
// lists. A numeric field takes digits and a leading minus only; otherwise the length limit comes
// first and then the mask.
bool PlainTextEdit::Accepts(unsigned char& c)
{
    if (IsNumeric()) {
        if (c == '-')
            return m_minRange < 0 && SelectionStart() == 0;
        return c >= '0' && c <= '9';
    }
    if (m_maxChars > 0 && m_textObject) {
        const bool glyph = m_textObject->IsAvailable(static_cast<char>(c));
        // Where the font lacks 0xDF but has 's', Type writes "ss", so it weighs 2: behind 4
        // characters with a limit of 5 it makes 6 and is refused. Other characters the font lacks
        // skip the limit, since Type drops them.
        const int weight = !glyph && c == 0xDF && m_textObject->IsAvailable('s') ? 2 : 1;
        if ((glyph || weight == 2) && CountedLength(weight) > m_maxChars) {
            Beep();
            return false;
        }
    }
    if (m_mask.IsEmpty() || m_mask == "*")
        return true;
    const CString rest = m_mask.Mid(1);
    // A leading '~' lists the characters refused, a leading '+' those allowed.
    if (m_mask[0] == '~')
        return rest.Find(static_cast<char>(c)) < 0;
    if (m_mask[0] == '+') {
        // The typed form is tried first, then upper and lower case; the match is what gets stored.
        // With "+ABC" a typed 'b' becomes 'B'.
        for (unsigned char form : {c, CharTables::ToUpper(c), CharTables::ToLower(c)})
            if (rest.Find(static_cast<char>(form)) >= 0) {
                c = form;
                return true;
            }
        return false;
    }
    if (m_placeholders.GetLength() < (m_insert ? m_caret + 1 : m_caret)) {
        Beep();
        return false;
    }
    // In overwrite mode the caret may stand right behind the last placeholder here; without this
    // test the index below would pass the end.
    if (m_caret >= m_placeholders.GetLength())
        return false;
    switch (m_placeholders[m_caret]) {
    case '9': return c >= '0' && c <= '9';
    case '-': return m_caret == 0 && c == '-' ? true : c >= '0' && c <= '9';
    case 'H': return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    default: return true;
    }
}

// Without a selection, this is the length after typing weight characters. In overwrite mode only
// what runs past the end adds: for 5 characters and weight 2, a caret at 5 gives 7, at 4 gives 6
// and at 3 gives 5.
int PlainTextEdit::CountedLength(int weight) const
{
    int count = m_text.GetLength();
    if (HasSelection())
        count -= SelectionEnd() - SelectionStart();
    else if (m_insert || m_caret == m_text.GetLength())
        count += weight;
    else if (m_caret == m_text.GetLength() - 1)
        count += weight - 1;
    return count;
}

// For numbers the longer of the two bounds as written, sign included: -5 to 100 allows 3
// characters.
int PlainTextEdit::LengthLimit() const
{
    if (IsPositionalMask(m_mask))
        return m_mask.GetLength();
    if (IsNumeric())
        return std::max(Decimal(m_minRange).GetLength(), Decimal(m_maxRange).GetLength());
    return INT_MAX;
}

// Stops at the first refusal. Characters the font lacks are dropped, except 0xDF, which is written
// as two 's'.
void PlainTextEdit::Type(unsigned char c, int times)
{
    const int limit = LengthLimit();
    if (m_textObject && !m_textObject->IsAvailable(static_cast<char>(c))) {
        if (c != 0xDF)
            return;
        for (int i = 0; i < times; ++i)
            if (!TypeOnce('s', limit) || !TypeOnce('s', limit))
                return;
        return;
    }
    for (int i = 0; i < times; ++i)
        if (!TypeOnce(c, limit))
            return;
}

// Replaces the selection by one character and puts the caret behind it. Returns false with the
// text untouched when a field of fixed width is full or the length limit is reached; only the
// latter beeps.
bool PlainTextEdit::TypeOnce(unsigned char c, int limit)
{
    const int start = SelectionStart(), selected = SelectionEnd() - start;
    const char ch = static_cast<char>(c);
    if (m_width > 0 && m_textObject) {
        int width = m_textObject->GetLength(static_cast<const char*>(m_text)) + m_textObject->GetLength(ch);
        if (!m_insert)
            width -= m_textObject->GetLength(static_cast<const char*>(m_text.Mid(start, selected)));
        if (width >= m_width)
            return false;
    }
    int replaced = selected;
    // Overwriting takes the next character too: with the caret at 1 in "abc", typing x gives
    // "axc", where inserting gives "axbc". At the end there is nothing to take.
    if (!m_insert && start + replaced < m_text.GetLength())
        ++replaced;
    if (m_text.GetLength() - replaced + 1 > limit) {
        Beep();
        return false;
    }
    m_text.Delete(start, replaced);
    m_text.Insert(start, ch);
    m_caret = m_anchor = start + 1;
    return true;
}

// Types the text character by character, so each one meets the placeholder at its own position.
// Refused characters are skipped, while a full field ends the paste. Control characters become
// spaces and a line break only one: "a\r\nb" gives "a b".
void PlainTextEdit::ExternalPaste(const char* text, bool noRelayout)
{
    const CString before = m_text;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '\n' && p > text && p[-1] == '\r')
            continue;
        unsigned char c = static_cast<unsigned char>(*p) < 0x20 ? ' ' : static_cast<unsigned char>(*p);
        if (m_maxChars > 0 && CountedLength(1) > m_maxChars) {
            Beep();
            break;
        }
        if (Accepts(c))
            TypeOnce(c, LengthLimit());
    }
    if (noRelayout)
        return;
    Relayout(false);
    RunChanged(before);
}

// Mode 0 works by characters, 2 selects everything, and other modes work by words. A negative
// index is the complement of a position and extends the selection, so that position 0 can be given
// as well: -1 means 0 and -4 means 3.
void PlainTextEdit::SetCaretAtIndex(int index, bool scroll, int mode)
{
    QXDebugMonitor("TxtEdit", "SetCaretAtIndex(%d), m_nFocusChar = %d", index, m_caret);
    const int length = m_text.GetLength();
    auto wordStart = [this](int i) { return WordStartAtOrBefore(m_text, i); };
    if (mode == 2) {
        m_caret = 0;
        m_anchor = length;
    } else if (index < 0) {
        int i = std::min(~index, length);
        if (mode == 0) {
            m_caret = i;
        } else {
            // Spans from the start of the earlier word to the end of the later one, so the word
            // first chosen stays selected whichever way the selection grows.
            int a = wordStart(std::min(m_wordPivot, length)), b = wordStart(i);
            m_caret = std::min(a, b);
            m_anchor = std::max(NextWordStart(m_text, a), NextWordStart(m_text, b));
        }
    } else {
        int i = std::min(index, length);
        if (mode == 0) {
            m_caret = m_anchor = i;
        } else {
            m_wordPivot = i;
            m_caret = wordStart(i);
            m_anchor = NextWordStart(m_text, m_caret);
        }
    }
    m_anchor = std::min(m_anchor, length);
    Relayout(scroll);
}

void PlainTextEdit::CancelRangeTimer()
{
    if (m_rangeTimer)
        if (Page* page = GetPage())
            page->CancelTimer(m_rangeTimer);
    m_rangeTimer = nullptr;
}

void PlainTextEdit::RangeTimerExpired(unsigned long self)
{
    auto* edit = reinterpret_cast<PlainTextEdit*>(self);
    // The timer has fired, so it is forgotten before Relayout could try to cancel it.
    edit->m_rangeTimer = nullptr;
    if (edit->m_text == edit->m_lastValid)
        return;
    edit->m_text = edit->m_lastValid;
    edit->m_caret = edit->m_anchor = 0;
    // The value is already corrected, so this one layout skips the range check and can neither
    // complete the number nor start another timer.
    edit->m_ignoreRange = true;
    edit->Relayout(false);
    edit->m_ignoreRange = false;
}

// A completed number is shown at once, its added digits selected so that further typing replaces
// them. A correction is applied at once in an inactive field; in an active one it is only noted in
// m_lastValid and waits for the timer, so the user can finish typing.
void PlainTextEdit::CheckRange()
{
    NumberCheck check = CheckNumber(ReadNumber(m_text), m_minRange, m_maxRange, m_zeroBelow);
    if (check.completed) {
        m_anchor += check.appended;
        m_completed = true;
        m_text = m_lastValid = Decimal(check.value);
        m_anchor = std::min(m_anchor, m_text.GetLength());
        return;
    }
    m_lastValid = Decimal(check.value);
    if (m_lastValid == m_text)
        return;
    if (!m_active) {
        m_text = m_lastValid;
        m_caret = std::min(m_caret, m_text.GetLength());
        m_anchor = std::min(m_anchor, m_text.GetLength());
        return;
    }
    // Off a page the correction waits for the loss of focus.
    if (Page* page = GetPage())
        m_rangeTimer = page->SetTimerDirect(2000, RangeTimerExpired, reinterpret_cast<unsigned long>(this), nullptr);
}

int PlainTextEdit::CaretDisplayIndex() const
{
    if (!IsPositionalMask(m_mask))
        return m_caret;
    return FormatThroughMask(m_mask, m_text.Left(m_caret)).GetLength();
}

// Brings everything shown into line with text, caret and anchor; call it after any change to them.
// The order matters: the range check may change the text, scrolling fixes the visible part, and
// positions are measured from that part. Without a text object it stops after scrolling.
void PlainTextEdit::Relayout(bool scroll)
{
    CancelRangeTimer();
    // Valid until CheckRange says otherwise; this also ends any earlier pending correction.
    m_lastValid = m_text;
    m_completed = false;
    if (IsNumeric() && !m_ignoreRange)
        CheckRange();
    CString full;
    if (m_mask == "*")
        full = CString('*', m_text.GetLength());
    else if (IsPositionalMask(m_mask))
        full = FormatThroughMask(m_mask, m_text);
    else
        full = m_text;
    Scroll(full, CaretDisplayIndex(), scroll);
    if (!m_textObject)
        return;
    const CString format = m_textObject->GetFormat();
    // The display text has already gone through the mask, so the text object's own format is taken
    // away while the text is set and put back afterwards.
    m_textObject->SetFormat("");
    m_textObject->SetText(m_display, m_textX, m_textY, TextObjectNS::Left);
    m_textObject->SetFormat(format);
    auto widthOf = [this](int count) {
        return m_textObject->GetLength(static_cast<const char*>(m_display.Left(std::max(count, 0))));
    };
    const int caretIndex = CaretDisplayIndex() - m_scrollOffset;
    // An inactive field keeps its hidden position.
    if (m_active)
        m_caretX = m_caretHomeX + widthOf(caretIndex);
    // The selection's x range on the screen, for the mark.
    int startIndex = SelectionStart(), endIndex = SelectionEnd();
    if (IsPositionalMask(m_mask)) {
        startIndex = FormatThroughMask(m_mask, m_text.Left(startIndex)).GetLength();
        endIndex = FormatThroughMask(m_mask, m_text.Left(endIndex)).GetLength();
    }
    const int origin = CellOrigin();
    // A selection that starts left of the visible part gives a negative count, which widthOf
    // measures as 0. The right edge is the last pixel inside, so an empty selection ends one pixel
    // before it starts.
    m_selectionLeft = origin + widthOf(startIndex - m_scrollOffset);
    m_selectionRight = origin + widthOf(endIndex - m_scrollOffset) - 1;
    BuildCells();
    if (m_clickButton) {
        int left = 0, right = 0, bottom = 0, top = 0;
        m_textObject->GetArea(&left, &right, &bottom, &top);
        // An empty area collapses to the text's own position, and the field's width then widens
        // it, so an empty field can still be clicked.
        if (left > right)
            left = right = m_textX;
        if (bottom > top)
            bottom = top = m_textY;
        m_clickButton->SetClickArea(std::min(left, m_textX), std::min(bottom, m_textY),
                                    std::max(right, m_textX + std::abs(m_width)), std::max(top, m_textY));
    }
    PlaceCaret();
    ClipMark();
}

// Only a window that carries the page marker is read at offset 4; others need not have that extra
// data.
int PlainTextEdit::CellOrigin()
{
    int x = m_textX;
    if (Page* page = GetPage()) {
        HWND window = page->GetPageWindow();
        if (window && static_cast<DWORD>(GetWindowLong(window, GWL_USERDATA)) == Page::PageWindowMarker)
            x -= LOWORD(static_cast<DWORD>(GetWindowLong(window, 4)));
    }
    return x;
}

// Measures growing prefixes and takes differences, so that the cells join without gaps: prefixes
// of 7 and 13 pixels give widths 7 and 6. Each cell also keeps its index in the unscrolled display
// text. Needs a text object.
void PlainTextEdit::BuildCells()
{
    m_cells.clear();
    const int x = CellOrigin();
    int before = 0;
    for (int i = 0; i < m_display.GetLength(); ++i) {
        const int upTo = m_textObject->GetLength(static_cast<const char*>(m_display.Left(i + 1)));
        m_cells.push_back({x + before, upTo - before, i + m_scrollOffset, static_cast<unsigned char>(m_display[i])});
        before = upTo;
    }
}

// The reverse of CaretDisplayIndex: the first text position whose formatted prefix reaches the
// display index, or the end of the text.
int PlainTextEdit::TextIndexOfDisplay(int displayIndex) const
{
    if (!IsPositionalMask(m_mask))
        return std::clamp(displayIndex, 0, m_text.GetLength());
    for (int t = 0; t < m_text.GetLength(); ++t)
        if (FormatThroughMask(m_mask, m_text.Left(t)).GetLength() >= displayIndex)
            return t;
    return m_text.GetLength();
}

// A positive width shows the whole text; otherwise its magnitude is the visible width and the text
// scrolls. For 200 pixels, a layout without scrolling accepts a caret from 0 to 200, one with
// scrolling only from 20 to 180.
void PlainTextEdit::Scroll(const CString& full, int caretDisplay, bool scroll)
{
    if (m_width > 0 || !m_textObject) {
        m_scrollOffset = 0;
        m_display = full;
        return;
    }
    const int w = -m_width;
    auto width = [this, &full](int from, int to) {
        return m_textObject->GetLength(static_cast<const char*>(full.Mid(from, std::max(to - from, 0))));
    };
    // The text may have become shorter than the old offset. A caret left of the visible part gives
    // -1, which fails both tests below and forces a new offset.
    int s = std::min(m_scrollOffset, full.GetLength());
    int p = caretDisplay >= s ? width(s, caretDisplay) : -1;
    if (!((!scroll && p >= 0 && p <= w) || (p >= w / 10 && p <= 9 * w / 10))) {
        // Whole characters leave at the left until the caret stands inside nine tenths.
        s = 0;
        while (s < caretDisplay && width(s, caretDisplay) > 9 * w / 10)
            ++s;
    }
    m_scrollOffset = s;
    m_display = full.Mid(s);
    // What does not fit at the right is cut off by whole characters.
    while (!m_display.IsEmpty() && m_textObject->GetLength(static_cast<const char*>(m_display)) > w)
        m_display.Delete(m_display.GetLength() - 1);
}

void PlainTextEdit::PlaceCaret()
{
    if (!m_caretSprite)
        return;
    m_caretSprite->MoveTo(CPoint32{m_caretX, m_caretY}, 0);
    if (Sequence* sequence = m_caretSprite->GetSequence())
        sequence->Restart();
}

void PlainTextEdit::ParkCaret()
{
    // Without this test a second call would move -9880 to -19880, and adding the distance back
    // once would not show the caret again.
    if (m_caretX >= -5000)
        m_caretX -= kParked;
    PlaceCaret();
}

// The mark shows the selection through its clip rectangle: an empty one hides it when the field is
// inactive or nothing is selected.
void PlainTextEdit::ClipMark()
{
    if (!m_mark)
        return;
    if (!m_active || !HasSelection()) {
        CRect2 none;
        m_mark->SetClipRect(&none);
        return;
    }
    int left = m_selectionLeft, right = m_selectionRight, y = 0;
    if (TransformMatrix* matrix = m_mark->GetTransformMatrix()) {
        matrix->Apply(left, y);
        // Apply may change both coordinates, so y is set to 0 again and both edges are transformed
        // from the same height.
        y = 0;
        matrix->Apply(right, y);
    }
    CRect2 clip(left, INT_MAX / 2, right, 0);
    m_mark->SetClipRect(&clip);
}
