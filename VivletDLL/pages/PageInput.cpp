// The input handlers of a page: mouse presses and releases on its buttons, keys and shortcut
// keys, and which page of a window has the input focus.
#include "pages/Page.h"

#include "core/ContextHelpManager.h"
#include "pages/DynaButton.h"
#include "pages/DynaEditField.h"
#include "pages/DynaPage.h"
#include "pages/DynaSeq.h"
#include "pages/Keyboard.h"
#include "pages/OnButton.h"
#include "pages/PageNames.h"
#include "core/DummyWindow.h"
#include "runtime/LiveScreen.h"
#include "text/TextEdit.h"
#include "com/HResult.h"
#include "win32/Input.h"
#include "win32/Time.h"
#include "win32/Window.h"

#include "QXDebugMonitor.h"

#include <cstring>

namespace {
// The last key pressed; 0 after every release.
UINT s_lastKey = 0;

// Sits where a mouse message carries y; read as a signed 16-bit coordinate it would be -13570.
constexpr WORD kForwardMarker = 0xCAFE;

bool IsForwarded(LPARAM lParam)
{
    return HIWORD(DWORD(lParam)) == kForwardMarker;
}

// A null sequence is accepted, so callers can pass a lookup result unchecked.
void RunSeq(DynaSeq* sequence, Page* page, DynaCloneHandler* clone, DynaSeq::SeqKind kind)
{
    if (sequence)
        sequence->Execute(page, clone, kind);
}

// The description's sequence, else the nearest super page's.
DynaSeq* Inherited(DynaPage* description, DynaSeq* (DynaPage::*sequence)() const)
{
    for (DynaPage* d = description; d; d = d->GetSuperPage())
        if (DynaSeq* s = (d->*sequence)())
            return s;
    return nullptr;
}

// Hands a key, character or wheel turn to the outermost page's keyboard editor (dispatch). A
// handled message stores a plain field's text under its text name; an answer of 0 confirms the
// entry and runs its enter sequence.
template <class Dispatch>
void ToKeyboardEditor(Page* page, bool& handled, Dispatch dispatch)
{
    // Both editor and description are fetched before the dispatch, so the text and the enter
    // sequence belong to the field that was being edited when the message came.
    TextEdit* editor = page->GetKeyboardEditor();
    if (handled || !editor)
        return;
    DynaEditField* description = page->GetKeyboardDescription();
    const int answer = dispatch(editor);
    // The dispatch sets handled through the caller's reference, so this tests the editor's
    // verdict.
    if (!handled || !description)
        return;
    if (!description->IsFormatted()) {
        const CString name = description->GetTextName(page);
        const CString text = editor->GetText();
        page->GetOutermostPage()->SetTextText(name, text);
    }
    // Runs after the text is stored, so the enter sequence finds the new value. Formatted fields
    // skip the storing but still get here.
    if (answer == 0)
        RunSeq(description->GetEnterSeq(), page, nullptr, DynaSeq::SeqKindGeneral);
}

void ToKeyboardEditor(Page* page, UINT message, WPARAM wParam, LPARAM lParam, bool& handled)
{
    ToKeyboardEditor(page, handled, [&](TextEdit* editor) {
        return editor->DispatchKeyboardMessage(message, unsigned(wParam), long(lParam), handled);
    });
}
}

// Turns window coordinates, with y counted down from the top, into page coordinates, with y
// counted up from the bottom. On a screen 600 high, window y 0 becomes 599 and 599 becomes 0. When
// the mother supplies the position, lParam is not read.
void Page::TakeMousePosition(LPARAM lParam, bool right)
{
    if (TakeMotherMousePosition())
        return;
    if (IsForwarded(lParam) || (right && IsWinWinPage()))
        return; // the stored position
    // The casts through short keep the sign: under mouse capture the pointer can be left of or
    // above the window, and 0xFFFF must read as -1, not 65535.
    int x = short(LOWORD(DWORD(lParam)));
    int y = (m_screen ? m_screen->GetSizeY() : 0) - int(short(HIWORD(DWORD(lParam)))) - 1;
    // The page's own height cancels out here, leaving window y - mother height + 67: with a mother
    // 600 high, window y 10 gives -523.
    if (right && m_mother && PageNames::Named(GetPageName(), PageNames::kToolbar)) {
        const int own = m_screen ? m_screen->GetSizeY() : 0;
        const int mother = m_mother->GetScreen() ? m_mother->GetScreen()->GetSizeY() : 0;
        y = own - mother - y + 66;
    }
    m_mouseX = short(x);
    m_mouseY = short(y);
}

// Searches from the end of the z order, so of overlapping buttons the one with the highest order
// wins. A button whose description ignores this kind of press is passed over, and the press can
// reach the one beneath it.
OnButton* Page::ButtonForPress(bool right)
{
    for (auto it = m_buttons.byZOrder.rbegin(); it != m_buttons.byZOrder.rend(); ++it) {
        OnButton* button = it->second;
        DynaButton* d = button->GetDynaButton();
        if (d && (right ? d->GetRDownIgnore() : d->GetDownIgnore()))
            continue;
        if (button->IsAtAndEnabled(m_mouseX, m_mouseY))
            return button;
    }
    return nullptr;
}

// Looks for a button whose child page has a popup window under the mouse, lets that child handle
// the press and returns the button, which the caller then treats as its own pressed button.
OnButton* Page::PressOnChildWindow(WPARAM wParam, LPARAM lParam, bool& handled)
{
    if (!m_hwnd)
        return nullptr;
    RECT own{0, 0, 0, 0};
    GetWindowRect(m_hwnd, &own);
    // Page y counts up from the bottom while screen y counts down: with the window's bottom at
    // 700, page y 100 is screen y 600.
    const POINT mouse{own.left + m_mouseX, own.bottom - m_mouseY};
    for (auto it = m_buttons.byZOrder.rbegin(); it != m_buttons.byZOrder.rend(); ++it) {
        OnButton* button = it->second;
        if (!button->IsWinChildPage())
            continue;
        Page* child = nullptr;
        for (Page* candidate : m_children)
            if (candidate && candidate->GetMyOnButton() == button)
                child = candidate;
        HWND window = child ? child->GetPageWindow() : nullptr;
        // Only popup windows: byte 0 of window long 12 is 0.
        if (!window || (GetWindowLong(window, 12) & 0xFF) != 0)
            continue;
        RECT rect{0, 0, 0, 0};
        GetWindowRect(window, &rect);
        if (mouse.x < rect.left || mouse.x >= rect.right || mouse.y < rect.top || mouse.y >= rect.bottom)
            continue;
        // A marked press is not handed to the child, which keeps the two windows from passing it
        // back and forth; the button is still returned.
        if (!IsForwarded(lParam))
            child->OnLButtonDown(wParam, lParam, handled);
        return button;
    }
    return nullptr;
}

// Makes this page the active one of its window after a press. A page drawn inside its mother never
// takes the focus this way, and nothing changes while the disabled stack holds entries or when the
// page is active already.
void Page::TakeFocus(OnButton* found)
{
    if (m_mother && !IsWinWinPage())
        return;
    Page* top = GetOutermostPage();
    if ((found && (found->IsChildPage() || found->GetIgnorePageFocusOnClick())) || !m_buttons.disabledStack.empty() ||
        top->GetActivePage() == this)
        return;
    // The page that had the focus loses it, with the keyboard editor of the window.
    NoEditFocus();
    // The field is set before the focus sequences run, so they already find this page active. They
    // may change the page, which is why the caller checks its button again.
    top->SetActivePageField(this);
    if (m_description)
        RunFocusSequences(m_description);
}

// Popup child windows are asked before the page's own buttons, and the focus moves before the
// press is recorded. The button found stays in lPressed until the release, which decides between
// click and cancel.
long Page::OnLButtonDown(WPARAM wParam, LPARAM lParam, bool& handled)
{
    NoteLeftButtonMessage();
    ++m_lDowns;
    // While the button that shows this page is ActiveAway, the press is swallowed: it counts as
    // handled but reaches no button and moves no focus.
    if (m_myOnButton && m_myOnButton->GetState() == OnButton::ActiveAway) {
        handled = true;
        return 0;
    }
    TakeMousePosition(lParam, false);
    OnButton* found = PressOnChildWindow(wParam, lParam, handled);
    if (!found)
        found = ButtonForPress(false);
    TakeFocus(found);
    // The focus sequences may have removed the button: it takes no press.
    if (found && !found->GetPage())
        found = nullptr;
    if (!found) {
        // A window-like page passes a press that hit nothing to its mother's window. SendMessage
        // returns only after the mother has dealt with it.
        if (m_mother && IsWinWinPage() && m_mother->GetPageWindow())
            SendMessage(m_mother->GetPageWindow(), WM_LBUTTONDOWN, 0, kForwardedClick);
        return 0;
    }
    m_buttons.lPressed = found;
    // With the capture set, the release arrives here even when the mouse has left the window by
    // then.
    if (m_hwnd)
        SetCapture(m_hwnd);
    // A drag running anywhere under the outermost page keeps its flag; otherwise each press starts
    // without one.
    if (!GetOutermostPage()->IsInDrag())
        m_buttons.lDragBegun = false;
    found->SetActive();
    m_buttons.lPressTime = timeGetTime();
    m_buttons.lPressPos = POINT{m_mouseX, m_mouseY};
    m_buttons.lastLPressed = found;
    handled = true;
    return 1;
}

// A release over the pressed button clicks it, and one elsewhere cancels the click. Without a
// pressed button, the page's own click sequence runs, if there is one.
long Page::OnLButtonUp(WPARAM, LPARAM lParam, bool& handled)
{
    NoteLeftButtonMessage();
    ReleaseCapture();
    TakeMousePosition(lParam, false);
    // lPressed stays set while Click or CancelClick runs, so code that removes the button can
    // clear it. The local pointer is used afterwards only if the two still agree.
    if (OnButton* pressed = m_buttons.lPressed) {
        if (pressed->IsAt(m_mouseX, m_mouseY)) {
            if (m_myOnButton)
                m_myOnButton->Down();
            pressed->Click();
            // The click may have removed the button.
            if (m_buttons.lPressed == pressed)
                pressed->SetInactive(pressed->IsAt(m_mouseX, m_mouseY) != 0, true);
        } else {
            pressed->CancelClick();
            if (m_buttons.lPressed == pressed)
                pressed->SetInactive(false, true);
        }
        m_buttons.lPressed = nullptr;
        handled = true;
        return 1;
    }
    DynaSeq* sequence = FindClickSequence(m_description);
    if (!sequence)
        return 0;
    RunSeq(sequence, this, nullptr, DynaSeq::SeqKindClick);
    handled = true;
    return 1;
}

// Simpler than the left press: no focus change, no child windows and no passing on to the mother.
// The capture is taken even when no button is hit, and OnRButtonUp releases it in either case.
long Page::OnRButtonDown(WPARAM, LPARAM lParam, bool& handled)
{
    ++m_rDowns;
    if (m_hwnd)
        SetCapture(m_hwnd);
    TakeMousePosition(lParam, true);
    OnButton* found = ButtonForPress(true);
    if (!found)
        return 0;
    m_buttons.rPressed = found;
    m_buttons.rDragBegun = false;
    found->SetRActive();
    m_buttons.rPressTime = timeGetTime();
    m_buttons.lastRPressed = found;
    m_buttons.rPressPos = POINT{m_mouseX, m_mouseY};
    handled = true;
    return 1;
}

long Page::OnRButtonUp(WPARAM, LPARAM lParam, bool& handled)
{
    ReleaseCapture();
    TakeMousePosition(lParam, true);
    if (OnButton* pressed = m_buttons.rPressed) {
        // The hit is tested once, before the click, and SetRInactive gets that same result even if
        // the click moves the button. The left release tests again instead.
        const bool hit = pressed->IsAt(m_mouseX, m_mouseY) != 0;
        if (hit)
            pressed->RClick();
        else
            pressed->CancelRClick();
        if (m_buttons.rPressed == pressed)
            pressed->SetRInactive(hit, true);
        m_buttons.rPressed = nullptr;
        handled = true;
        return 1;
    }
    DynaSeq* sequence = FindRClickSequence(m_description);
    if (!sequence)
        return 0;
    RunSeq(sequence, this, nullptr, DynaSeq::SeqKindRClick);
    handled = true;
    return 1;
}

// Cancels the owner's left-button drag as if the mouse were back at the point where the button was
// grabbed, then restores the real position. True means a drag was found; lPressed is cleared only
// when CancelDrag agrees.
bool Page::CancelDragOf(Page* owner)
{
    OnButton* pressed = owner->m_buttons.lPressed;
    if (!pressed || !pressed->IsDragging() || !pressed->GetDragData())
        return false;
    const short x = owner->m_mouseX, y = owner->m_mouseY;
    owner->m_mouseX = short(pressed->GetDragData()->grabX);
    owner->m_mouseY = short(pressed->GetDragData()->grabY);
    if (pressed->CancelDrag())
        owner->m_buttons.lPressed = nullptr;
    owner->m_mouseX = x;
    owner->m_mouseY = y;
    return true;
}

// Decides whether a key belongs to this page: window-like pages take it, and so does the active
// page. The outermost page steps in when no page is active or the active one's description ignores
// the keyboard.
bool Page::HandlesKeys()
{
    if (IsWinWinPage())
        return true;
    Page* top = GetOutermostPage();
    Page* active = top->GetActivePage();
    if (active == this)
        return true;
    return top == this && (!active || (active->GetDynaPage() && active->GetDynaPage()->GetIgnoreKeyboard()));
}

long Page::OnKeyDown(WPARAM wParam, LPARAM lParam, bool& handled)
{
    DynaKeyDown(UINT(wParam), LONG(lParam), handled);
    return 0;
}

// Offers a key in fixed order: context help, drag cancel, runnables, keyboard editor, key
// sequences, then button clicks and right clicks. From the editor on, the first to set handled
// ends the chain, so typing in a field does not also trigger a shortcut.
void Page::DynaKeyDown(UINT key, LONG lParam, bool& handled)
{
    // Noted before any early return, so OnKeyUp knows of the press even if this page does not take
    // the key.
    s_lastKey = key;
    if (m_myOnButton && m_myOnButton->GetState() == OnButton::Hidden)
        return;
    if (!HandlesKeys())
        return;
    if (key == VK_F1 && m_description) {
        ContextHelpManager::ContextHelp(m_description->GetContexthelp(this));
        handled = true;
        return;
    }
    // Escape is not used up by cancelling a drag; it goes on to the steps below like any other
    // key.
    if (key == VK_ESCAPE) {
        CancelDragOf(this);
        if (GetOutermostPage() != this)
            CancelDragOf(GetOutermostPage());
    }
    if (!m_description || !m_description->GetIgnoreKeyboard())
        COMEventKey(key);
    ToKeyboardEditor(this, WM_KEYDOWN, key, lParam, handled);
    if (!handled && HasKeySequences())
        DynaKeyDown(key, lParam, handled, Keyboard::KeyDown(key, lParam));
    if (!handled)
        ExecuteButtonKeyClick(key, lParam, handled);
    if (!handled)
        ExecuteButtonKeyRClick(key, lParam, handled);
}

// Tries the named sequences of the description, then those of each super page, and runs the first
// match. For example, the name "ab" matches when the translated key is 'a', whereas "F" matches
// when the low byte of the key code is 70.
void Page::DynaKeyDown(UINT wParam, LONG, bool& handled, int translatedKey)
{
    for (DynaPage* d = m_description; d; d = d->GetSuperPage()) {
        CObList* sequences = d->QueryDynamicKeySequences();
        for (POSITION pos = sequences->GetHeadPosition(); pos;) {
            // GetNext moves pos on before the checks, so skipping an entry of another type or
            // without a name still advances the loop.
            auto* sequence = dynamic_cast<DynaNamedSeq*>(sequences->GetNext(pos));
            const char* name = sequence ? sequence->GetName() : nullptr;
            if (!name || !*name)
                continue;
            QXDebugMonitor("VivletDLL_Page_Key", "%d pressed", int(wParam));
            // A two-character name is a translated key; any other name starts with the key itself.
            const bool matches = std::strlen(name) == 2 ? (unsigned char)name[0] == translatedKey
                                                        : (unsigned char)name[0] == (wParam & 0xFF);
            if (matches) {
                sequence->Execute(this, nullptr, DynaSeq::SeqKindGeneral);
                handled = true;
                return;
            }
        }
    }
    // Reached only when no named sequence matched; the general sequence then takes the key,
    // whatever it is.
    if (DynaSeq* general = Inherited(m_description, &DynaPage::GetKeySequence)) {
        RunSeq(general, this, nullptr, DynaSeq::SeqKindGeneral);
        handled = true;
    }
}

long Page::OnKeyUp(WPARAM wParam, LPARAM lParam, bool& handled)
{
    const UINT key = UINT(wParam);
    // With s_lastKey at 0 no press was noted since the last release, so for the slide show preview
    // the arrow's release stands in for its press.
    if (s_lastKey == 0 && (key == VK_LEFT || key == VK_RIGHT)) {
        Page* active = GetOutermostPage()->GetActivePage();
        if (active && PageNames::Named(active->GetPageName(), PageNames::kSlideShowPreview))
            DynaKeyDown(key, LONG(lParam), handled);
    }
    // Cleared after the block above, because DynaKeyDown sets it again.
    s_lastKey = 0;
    Keyboard::KeyUp(key, LONG(lParam));
    return 0;
}

// The window's focus is noted and left to the other handlers.
long Page::OnSetFocus(WPARAM, LPARAM, bool&)
{
    m_focus = 1;
    return 0;
}

long Page::OnKillFocus(WPARAM, LPARAM, bool&)
{
    m_focus = 0;
    return 0;
}

long Page::OnMouseWheel(WPARAM wParam, LPARAM lParam, bool& handled)
{
    DynaMouseWheel(UINT(wParam), LONG(lParam), handled);
    return 0;
}

// Only the keyboard editor gets wheel turns. Unlike with keys, the outermost page also accepts
// them when the active page merely has a description, and a window-like page has no special claim.
void Page::DynaMouseWheel(UINT wParam, LONG lParam, bool& handled)
{
    if (m_myOnButton && m_myOnButton->GetState() == OnButton::Hidden)
        return;
    Page* top = GetOutermostPage();
    Page* active = top->GetActivePage();
    if (active != this && !(top == this && (!active || active->GetDynaPage())))
        return;
    ToKeyboardEditor(this, handled, [&](TextEdit* editor) {
        return editor->DispatchMouseWheelMessage(wParam, lParam, handled);
    });
}

// Characters travel up from mother window to mother window until a page without a mother gives
// them to the keyboard editor.
long Page::OnChar(WPARAM wParam, LPARAM lParam, bool& handled)
{
    if (handled)
        return 0;
    if (m_mother && m_mother->GetPageWindow()) {
        SendMessage(m_mother->GetPageWindow(), WM_CHAR, wParam, lParam);
        handled = true;
        return 0;
    }
    if (!m_mother)
        ToKeyboardEditor(this, WM_CHAR, wParam, lParam, handled);
    return 0;
}

// Pages drawn inside their mother register for keys and the wheel alone; characters, focus and
// mouse buttons go to the outermost page or a window-like one. The SYS variants bring in keys
// pressed with Alt, and F10.
void Page::RegisterInputMessages()
{
    if (!m_window)
        return;
    m_window->SetOnMessage<Page>(WM_KEYDOWN, &Page::OnKeyDown);
    m_window->SetOnMessage<Page>(WM_SYSKEYDOWN, &Page::OnKeyDown);
    m_window->SetOnMessage<Page>(WM_KEYUP, &Page::OnKeyUp);
    m_window->SetOnMessage<Page>(WM_SYSKEYUP, &Page::OnKeyUp);
    m_window->SetOnMessage<Page>(WM_MOUSEWHEEL, &Page::OnMouseWheel);
    if (m_mother && !IsWinWinPage())
        return;
    m_window->SetOnMessage<Page>(WM_CHAR, &Page::OnChar);
    m_window->SetOnMessage<Page>(WM_SETFOCUS, &Page::OnSetFocus);
    m_window->SetOnMessage<Page>(WM_KILLFOCUS, &Page::OnKillFocus);
    m_window->SetOnMessage<Page>(WM_LBUTTONDOWN, &Page::OnLButtonDown);
    m_window->SetOnMessage<Page>(WM_LBUTTONUP, &Page::OnLButtonUp);
    m_window->SetOnMessage<Page>(WM_RBUTTONDOWN, &Page::OnRButtonDown);
    m_window->SetOnMessage<Page>(WM_RBUTTONUP, &Page::OnRButtonUp);
}

// Looks at dynamic sequences only, on the page and its super pages. The general key sequence does
// not count, so DynaKeyDown does not try it on a page for which this is false.
bool Page::HasKeySequences() const
{
    for (DynaPage* d = m_description; d; d = d->GetSuperPage())
        if (!d->QueryDynamicKeySequences()->IsEmpty())
            return true;
    return false;
}

