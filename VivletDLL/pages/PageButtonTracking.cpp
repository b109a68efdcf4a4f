// Once per tick a page finds the button under the mouse and steps the held one; it also disables
// and enables all its buttons in nested pairs.
#include "pages/Page.h"

#include "mfc/CException.h"
#include "pages/DynaCursor.h"
#include "pages/DynaPage.h"
#include "pages/OnButton.h"
#include "pages/PageElementState.h"
#include "runtime/ActiveObject.h"
#include "runtime/LiveScreen.h"
#include "text/TextEdit.h"
#include "win32/Input.h"
#include "win32/Time.h"
#include "win32/Window.h"

#include "TraceLogStd.h"

#include <algorithm>
#include <functional>

namespace {
// A press held this long without the mouse moving starts a drag or a repeat.
constexpr DWORD kHoldDelay = 500;
// Milliseconds between repeats of a held button. The test is strict and works per tick: with a
// poll every 20 ms, a repeat comes on every third one, since 60 is the first gap above 50.
constexpr DWORD kRepeatInterval = 50;
// The last auto-repeat of any page.
DWORD s_lastRepeat = 0;
// When the message pump last dispatched a left-button press or release.
DWORD s_lastLeftButtonMessage = 0;
}

void Page::ClearVisibleButtons()
{
    // The vector keeps its capacity when cleared, so refilling it for the next drawing normally
    // allocates nothing.
    m_buttons.visible.clear();
}

void Page::AddVisibleButton(OnButton* button)
{
    auto& visible = m_buttons.visible;
    // Room for the whole z-order plus ten is taken in one go: with 40 buttons the first add
    // reserves 50 places.
    if (visible.size() == visible.capacity())
        visible.reserve(m_buttons.byZOrder.size() + 10);
    visible.push_back(button);
}

// An exclusive entry sends every other entered button away first; a shared one only joins the
// list, once.
void Page::AddEnteredButton(OnButton* button, bool exclusive)
{
    auto& entered = m_buttons.entered;
    if (exclusive) {
        // The list is emptied before any CheckOut runs, so a script that changes it cannot disturb
        // this loop. The button itself may be among the old entries; it is not checked out, just
        // added again below.
        std::vector<OnButton*> others;
        others.swap(entered);
        for (OnButton* other : others)
            if (other != button)
                other->CheckOut(OnButton::kAway, OnButton::kAway);
    } else if (std::find(entered.begin(), entered.end(), button) != entered.end()) {
        return;
    }
    // The scripts run above may have taken the button off its page, and then it must not be
    // listed.
    if (button->GetPage())
        entered.push_back(button);
}

void Page::CheckOutEntered(int x, int y)
{
    auto& entered = m_buttons.entered;
    for (size_t i = entered.size(); i-- > 0;) {
        // A leaving button's script may have emptied the list meanwhile.
        if (i >= entered.size())
            continue;
        // A true result from CheckOut takes the button off the list. It is searched for again by
        // address, because its script may have moved or removed entries and the index no longer
        // has to fit.
        OnButton* button = entered[i];
        if (button->CheckOut(x, y)) {
            auto at = std::find(entered.begin(), entered.end(), button);
            if (at != entered.end())
                entered.erase(at);
        }
    }
}

void Page::ForceOutEntered()
{
    // Unlike CheckOutEntered, this drops every button whatever its CheckOut answers.
    std::vector<OnButton*> entered;
    entered.swap(m_buttons.entered);
    for (OnButton* button : entered)
        button->CheckOut(OnButton::kAway, OnButton::kAway);
}

// The list is asked from its back, and the first button that accepts the mouse normally ends the
// search, so those before it get no CheckIn.
void Page::CheckInVisible(int x, int y)
{
    Page* top = GetOutermostPage();
    const bool oleDrag = top && top->IsInDrag();
    // A copy, since a button's CheckIn can lead to changes in the page's own list while the loop
    // runs.
    const std::vector<OnButton*> visible = m_buttons.visible;
    for (size_t i = visible.size(); i-- > 0;) {
        OnButton* button = visible[i];
        if (!button->CheckIn(x, y))
            continue;
        // During a drag of the top page the dragged button lies under the mouse itself. It is
        // entered without pushing others out, and the search goes on to find the target beneath
        // it.
        const bool buttonDrags = button->IsDragging();
        AddEnteredButton(button, !(oleDrag && buttonDrags));
        if (!(oleDrag && buttonDrags))
            break;
    }
}

POINT Page::PagePointOf(POINTL screen, int depth)
{
    ActiveObject* sprite = m_myOnButton ? m_myOnButton->GetCurrentActObj() : nullptr;
    // A page drawn into its mother's window takes the mother's point and subtracts the position of
    // the sprite that shows it. With the mother's point at (300, 399) and the sprite at (100,
    // 200), the result is (200, 199). The depth limit ends the recursion should the mothers form a
    // loop.
    if (sprite && m_mother && m_hwnd == m_mother->m_hwnd && depth < kMaxPageDepth) {
        const POINT outer = m_mother->PagePointOf(screen, depth + 1);
        const CPoint32 at = sprite->GetCurrentPosition();
        return POINT{outer.x - at.x, outer.y - at.y};
    }
    POINT point{screen.x, screen.y};
    if (!m_hwnd)
        return point;
    ScreenToClient(m_hwnd, &point);
    RECT client{0, 0, 0, 0};
    GetClientRect(m_hwnd, &client);
    const bool ownWindowChild = sprite && m_mother;
    // Page coordinates count upwards from the bottom row, client coordinates downwards from the
    // top. With a height of 600, client row 0 becomes 599 and row 599 becomes 0. A child in a
    // window of its own measures by its client area, other pages by their screen when they have
    // one.
    const int height = ownWindowChild || !m_screen ? client.bottom : m_screen->GetSizeY();
    return POINT{point.x, height - point.y - 1};
}

OnButton* Page::GetDropButtonAt(POINTL screen)
{
    const POINT at = PagePointOf(screen);
    Page* top = GetOutermostPage();
    const bool oleDrag = top && top->IsInDrag();
    const std::vector<OnButton*>& visible = m_buttons.visible;
    // Same order as CheckInVisible, but the buttons are only asked IsAt, so the entered list stays
    // as it is.
    for (size_t i = visible.size(); i-- > 0;) {
        OnButton* button = visible[i];
        // The screen lists what it drew last: a button removed since then is asked nothing.
        if (m_buttons.zOrderPlaces.find(button) == m_buttons.zOrderPlaces.end())
            continue;
        if (button->IsAt(at.x, at.y) && !(oleDrag && button->IsDragging()))
            return button;
    }
    return nullptr;
}

// The pages with windows of their own on this page: its children that have one, and those opened
// on children drawn into this page's window (their menus), which poll nothing themselves.
void Page::CollectWindowChildren(std::vector<Page*>& out)
{
    for (Page* child : GetChildPages()) {
        if (!child)
            continue;
        // The search stops at a child with its own window: that child looks after its own window
        // children when it is polled.
        if (child->IsWinWinPage())
            out.push_back(child);
        else if (child->m_hwnd == m_hwnd)
            child->CollectWindowChildren(out);
    }
}

// At most one child window takes the mouse, the first in the list that contains it. The result
// tells PollMouseOver to leave this page's own buttons alone.
bool Page::PollWindowChildren()
{
    POINT mouse{GetMousePosX(), 0};
    RECT client{0, 0, 0, 0};
    if (m_hwnd)
        GetClientRect(m_hwnd, &client);
    // Turns the page's upward y back into a client row for ClientToScreen, the reverse of the step
    // in PagePointOf.
    mouse.y = client.bottom - GetMousePosY() - 1;
    if (m_hwnd)
        ClientToScreen(m_hwnd, &mouse);
    std::vector<Page*> windowChildren;
    CollectWindowChildren(windowChildren);
    bool taken = false;
    for (Page* child : windowChildren) {
        RECT rect{0, 0, 0, 0};
        GetWindowRect(child->GetPageWindow(), &rect);
        const bool inside =
            mouse.x >= rect.left && mouse.x <= rect.right && mouse.y >= rect.top && mouse.y <= rect.bottom;
        OnButton* shower = child->GetMyOnButton();
        // The button that shows the child page follows the mouse too: Inactive becomes Focus on
        // entry, and Focus goes back to Inactive on leaving. Other states, such as a disabled one,
        // are not touched.
        if (inside && !taken) {
            if (shower && shower->GetState() == OnButton::Inactive)
                shower->SetState(OnButton::Focus);
            child->PollMouseOver();
            taken = true;
            continue;
        }
        if (shower && shower->GetState() == OnButton::Focus)
            shower->SetState(OnButton::Inactive);
        // The mouse is elsewhere, so the child's entered buttons are asked to leave with a point
        // outside the page. Children listed before the one that takes the mouse are still polled,
        // those after it are not.
        child->CheckOutEntered(-1, -1);
        if (!taken)
            child->PollMouseOver();
    }
    return taken;
}

void Page::PollMouseOver()
{
    // The button cursor is cleared before the leaving pass and again before the entering pass, so
    // whatever stands there afterwards came from that pass alone.
    m_cursor.buttonCursor = nullptr;
    if (PollWindowChildren()) {
        TrackPressedButtons();
        return;
    }
    const int x = GetMousePosX(), y = GetMousePosY();
    Page* top = GetOutermostPage();
    const bool oleDrag = top && top->IsInDrag();
    OnButton* lPressed = m_buttons.lPressed;
    OnButton* rPressed = m_buttons.rPressed;
    // While a held button is dragged within the page, no button is entered or left; only a drag of
    // the top page lets that go on.
    const bool dragging = (lPressed && lPressed->IsDragging()) || (rPressed && rPressed->IsRDragging());
    DynaCursor* leaveCursor = nullptr;
    DynaCursor* enterCursor = nullptr;
    if (oleDrag || !dragging) {
        CheckOutEntered(x, y);
        leaveCursor = m_cursor.buttonCursor;
        m_cursor.buttonCursor = nullptr;
        POINT cursor{0, 0};
        GetCursorPos(&cursor);
        // If another window covers the page at this point, buttons are still left but none is
        // entered.
        if (WindowFromPoint(cursor) == GetPageWindow())
            CheckInVisible(x, y);
        enterCursor = m_cursor.buttonCursor;
    }
    ShowPollCursor(enterCursor, leaveCursor);
    // The pressed buttons are read again, not taken from the copies above, because scripts run by
    // entering or leaving may have changed them.
    if (m_buttons.lPressed || m_buttons.rPressed)
        TrackPressedButtons();
    else if (!enterCursor)
        ShowDefaultCursor();
}

// Which cursor shows after the mouse-over poll: a button's, else the page's own, activated in
// the mode of the buttons held; the sprite shows the picture of what the mouse does.
void Page::ShowPollCursor(DynaCursor* enterCursor, DynaCursor* leaveCursor)
{
    DynaCursor* cursor = enterCursor ? enterCursor : leaveCursor;
    if (!cursor)
        cursor = m_cursor.pageCursor;
    const bool left = m_buttons.lPressed != nullptr, right = m_buttons.rPressed != nullptr;
    // The mode is 0 without an entered button, 1 with the left button held, 3 with only the right
    // one held and 2 with neither. With both held, left wins and the mode is 1.
    if (cursor)
        cursor->Activate(this, !enterCursor ? 0 : left ? 1 : right ? 3 : 2);
    if (!enterCursor)
        return;
    if (left && right)
        ShowRLButtonCursor();
    else if (left)
        ShowButtonCursor();
    else if (right)
        ShowRButtonCursor();
    else
        ShowFocusCursor();
}

void Page::TrackPressedButtons()
{
    for (Page* child : GetChildPages())
        if (child && (child->m_buttons.lPressed || child->m_buttons.rPressed))
            child->TrackPressedButtons();
    const int x = GetMousePosX(), y = GetMousePosY();
    // Times are unsigned, so the differences below hold when the clock wraps: a press at
    // 0xFFFFFF00 seen at 100 is 356 ms old.
    const DWORD now = timeGetTime();
    if (OnButton* button = m_buttons.rPressed) {
        const bool begins = button->DoesBeginRDrag();
        if (button->IsAt(x, y)) {
            ShowRButtonCursor();
            button->SetRActive();
            // Over the button a drag needs both a mouse position other than that of the press and
            // more than 500 ms. Once the mouse leaves the button, the drag starts at once. The
            // flag is set before the call, so each press begins one drag at most.
            if (begins && !m_buttons.rDragBegun && (m_buttons.rPressPos.x != x || m_buttons.rPressPos.y != y) &&
                now - m_buttons.rPressTime > kHoldDelay) {
                m_buttons.rDragBegun = true;
                button->BeginRDrag();
            }
        } else {
            if (begins && !m_buttons.rDragBegun) {
                m_buttons.rDragBegun = true;
                button->BeginRDrag();
            }
            ShowDefaultCursor();
            button->SetRInactive(false, false);
        }
    }
    OnButton* button = m_buttons.lPressed;
    // This is a range test on the order of the state enum; a state outside it, such as a disabled
    // one, stops the left button's tracking.
    if (!button || button->GetState() < OnButton::Active || button->GetState() > OnButton::Frozen)
        return;
    const bool begins = button->DoesBeginDrag();
    if (button->IsAt(x, y)) {
        ShowButtonCursor();
        // The first repeat waits more than 500 ms after the last left-button message, later ones
        // more than 50 ms after the previous repeat. The mouse need not move for this.
        if (now - s_lastLeftButtonMessage > kHoldDelay && now - s_lastRepeat > kRepeatInterval) {
            button->SetActive();
            s_lastRepeat = now;
        }
        if (begins && !m_buttons.lDragBegun && (m_buttons.lPressPos.x != x || m_buttons.lPressPos.y != y) &&
            now - m_buttons.lPressTime > kHoldDelay) {
            m_buttons.lDragBegun = true;
            button->BeginDrag();
        }
    } else {
        if (begins && !m_buttons.lDragBegun) {
            m_buttons.lDragBegun = true;
            button->BeginDrag();
        }
        ShowDefaultCursor();
        // The state is read afresh, as BeginDrag may have changed it. A button already in an away
        // state is not made inactive again on each tick.
        const int state = button->GetState();
        if (state != OnButton::ActiveAway && state != OnButton::RActiveAway && state != OnButton::RLActiveAway)
            button->SetInactive(false, false);
    }
}

void Page::NoteLeftButtonMessage()
{
    // A release restarts the repeat delay as a press does. Drags do not use this time; they go by
    // the page's own press times.
    s_lastLeftButtonMessage = timeGetTime();
}

// Each call pushes one list of records per page, even an empty one, which the matching
// EnableAllButtons pops. The calls may nest.
void Page::DisableAllButtons()
{
    if (HWND window = GetPageWindow()) {
        // The window's user data decides what is disabled: the window itself, its parent, or
        // neither. In the last case only a mark is stored, which EnableAllButtons sets back to 0.
        const DWORD marker = DWORD(GetWindowLong(window, GWL_USERDATA));
        if (marker == 0xCAFEBABE)
            EnableWindow(window, FALSE);
        else if (marker == 0xCAFECAFE)
            EnableWindow(GetParent(window), FALSE);
        else
            SetWindowLong(window, GWL_USERDATA, LONG(0xDEADCAFE));
    }
    if (HWND window = GetPageWindow())
        SetWindowLong(window, kDisableCountLong, GetWindowLong(window, kDisableCountLong) + 1);
    for (Page* child : GetChildPages())
        if (child)
            child->DisableAllButtons();
    auto& list = m_buttons.disabledStack.emplace_back();
    for (auto& [z, button] : m_buttons.byZOrder) {
        const int state = button->GetState();
        if (state == OnButton::Hidden)
            continue;
        // The state is saved before CheckOut, which may change it. Hidden buttons get no record,
        // so enabling leaves them as they are.
        list.push_back({0, button, state, nullptr});
        button->CheckOut(OnButton::kAway, OnButton::kAway);
        const int now = button->GetState();
        if (now != OnButton::Disabled && now != OnButton::DisabledTracked)
            button->SetState(OnButton::DisabledAll);
    }
    if (m_mother)
        return;
    // The top page also takes the focus away while its buttons are disabled.
    PageElementState& keyboard = Elements();
    // The focus is recorded before it is cleared below, and last in the list, so it is restored
    // after the buttons.
    list.push_back(
        {1, nullptr, keyboard.keyboardHasFocus, m_activePage, keyboard.keyboardEditor, keyboard.keyboardDescription});
    if (keyboard.keyboardEditor)
        keyboard.keyboardEditor->SetInactive();
    keyboard.keyboardEditor = nullptr;
    keyboard.keyboardDescription = nullptr;
    keyboard.keyboardHasFocus = false;
    if (Page* active = m_activePage) {
        // Cleared before the sequences run, so they already find no active page.
        m_activePage = nullptr;
        if (active->GetDynaPage())
            active->RunNoFocusSequences(active->GetDynaPage());
    }
}

void Page::EnableAllButtons()
{
    if (HWND window = GetPageWindow()) {
        const LONG before = GetWindowLong(window, kDisableCountLong);
        // The count stops at 0 if there are more enables than disables. After two disables the
        // first enable leaves 1 and the window stays disabled; the second opens it.
        SetWindowLong(window, kDisableCountLong, std::max<LONG>(0, before - 1));
        if (before <= 1) {
            const DWORD marker = DWORD(GetWindowLong(window, GWL_USERDATA));
            if (marker == 0xCAFEBABE)
                EnableWindow(window, TRUE);
            else if (marker == 0xCAFECAFE)
                EnableWindow(GetParent(window), TRUE);
            else
                SetWindowLong(window, GWL_USERDATA, 0);
        }
    }
    for (Page* child : GetChildPages())
        if (child)
            child->EnableAllButtons();
    if (m_buttons.disabledStack.empty())
        return;
    // The list is taken off the stack before anything is restored, so a disable or enable reached
    // from a restored button works on the remaining records.
    const std::vector<PageButtonLists::DisabledRecord> list = std::move(m_buttons.disabledStack.back());
    m_buttons.disabledStack.pop_back();
    auto isDisabled = [](int state) { return state >= OnButton::Disabled && state <= OnButton::DisabledAll; };
    for (const auto& record : list) {
        if (record.kind == 1) {
            RestoreFocus(record);
            continue;
        }
        // A button that was enabled comes back as Inactive, even if it was Active, unless it was
        // hidden or disabled by itself meanwhile. One that was disabled gets its old state only if
        // it is still disabled. After two nested disables the inner record holds DisabledAll, so
        // the first enable keeps the button disabled and the second makes it Inactive.
        const int now = record.button->GetState();
        if (isDisabled(record.state)) {
            if (isDisabled(now))
                record.button->SetState(OnButton::State(record.state));
        } else if (now != OnButton::Hidden && now != OnButton::Disabled && now != OnButton::DisabledTracked) {
            record.button->SetState(OnButton::Inactive);
        }
    }
}

// Only addresses are compared and the page is not accessed, so a null pointer simply gives false.
bool Page::IsInSubtree(Page* page)
{
    if (page == this)
        return true;
    for (Page* child : m_children)
        if (child && child->IsInSubtree(page))
            return true;
    return false;
}

// Must run while the subtree still has its children and editors, because both searches walk them.
// It runs no focus sequences; the result tells the caller whether the active page was inside.
bool Page::ForgetSubtreeFocus(Page* outermost)
{
    PageElementState& keyboard = outermost->Elements();
    if (keyboard.keyboardEditor && HoldsEditor(keyboard.keyboardEditor)) {
        keyboard.keyboardEditor = nullptr;
        keyboard.keyboardDescription = nullptr;
        keyboard.keyboardHasFocus = false;
    }
    const bool wasActive = outermost->m_activePage && IsInSubtree(outermost->m_activePage);
    if (wasActive)
        outermost->m_activePage = nullptr;
    // A record names an editor or an active page only while it lives: addresses come back.
    outermost->ForEachDisabledRecord(this, [&](PageButtonLists::DisabledRecord& record) {
        if (record.editor && HoldsEditor(record.editor)) {
            record.editor = nullptr;
            record.description = nullptr;
        }
        if (record.activePage && IsInSubtree(record.activePage))
            record.activePage = nullptr;
    });
    return wasActive;
}

void Page::ForEachDisabledRecord(Page* skip, const std::function<void(PageButtonLists::DisabledRecord&)>& visit)
{
    // Skipping a page also skips everything below it, so the records of the subtree being
    // forgotten stay untouched.
    if (this == skip)
        return;
    for (auto& list : m_buttons.disabledStack)
        for (auto& record : list)
            visit(record);
    for (Page* child : m_children)
        if (child)
            child->ForEachDisabledRecord(skip, visit);
}

// Compares addresses without using the editor, so RestoreFocus can ask about one that may be gone.
bool Page::HoldsEditor(TextEdit* editor)
{
    if (m_elements)
        for (const auto& entry : m_elements->edits)
            if (entry.editor == editor)
                return true;
    for (Page* child : m_children)
        if (child && child->HoldsEditor(editor))
            return true;
    return false;
}

void Page::RestoreFocus(const PageButtonLists::DisabledRecord& record)
{
    // An editor killed while the buttons were disabled does not come back.
    try {
        if (record.editor && HoldsEditor(record.editor)) {
            PageElementState& keyboard = Elements();
            keyboard.keyboardEditor = record.editor;
            keyboard.keyboardDescription = record.description;
            keyboard.keyboardHasFocus = record.state != 0;
            record.editor->SetActive();
        }
        // This replaces any page that became active while the buttons were disabled, with null if
        // the recorded one is no longer below this page.
        m_activePage = record.activePage && IsInSubtree(record.activePage) ? record.activePage : nullptr;
        if (m_activePage && m_activePage->GetDynaPage())
            m_activePage->RunFocusSequences(m_activePage->GetDynaPage());
    } catch (CException* e) {
        // The failure is logged and goes no further, so EnableAllButtons can finish. Focus fields
        // already set above keep their values.
        CExceptionGuard guard(e);
        char message[256] = "";
        e->GetErrorMessage(message, sizeof message);
        TraceLog(1).Format(0, "exeption because of a invalid page object (text?) %s", message);
    }
}
