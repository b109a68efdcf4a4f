// Presses, releases, drags, mouse enter and leave, and drops of a page button.
#include "pages/OnButton.h"

#include "core/SimpString.h"
#include "mfc/CString.h"
#include "pages/DynaButton.h"
#include "pages/DynaSeq.h"
#include "pages/Page.h"
#include "runtime/ActiveObject.h"
#include "runtime/LiveScreen.h"
#include "runtime/Project.h"
#include "runtime/TransformMatrix.h"
#include "win32/Input.h"
#include "win32/Window.h"


// Turns mouse input into state changes, movement and callbacks of one button. Left and right input
// share Press and Release, which look up the next state in tables indexed by m_state, after moving
// the button when drag data exists for that mouse button. CheckIn and CheckOut swap the over and
// away forms of a state, so a held button stays pressed while the mouse is off it. A drop is
// offered to the callback page's named function first, then to the registered drop function.
// DetachFromPage clears the page pointers on which most of this depends.
bool OnButton::IsPressedState(int state)
{
    return state == Active || state == ActiveAway || state == RLActive || state == RLActiveAway;
}

// Depends on the order of the State values: whatever lies between RActive and RLActiveAway counts
// as held by the right button. RLActive and RLActiveAway pass IsPressedState as well, because both
// buttons are down.
bool OnButton::IsRPressedState(int state)
{
    return state >= RActive && state <= RLActiveAway;
}

namespace {
// Climbs to the window that has no parent; null gives null.
HWND TopLevel(HWND window)
{
    while (window && GetParent(window))
        window = GetParent(window);
    return window;
}
}

// Records where the mouse took hold and the inverse image of the origin. With a matrix that
// translates by (30, 10), off becomes (-30, -10), so DragStep can subtract it to continue from the
// old translation and CancelDrag can negate it to return there.
void OnButton::StartDrag(DragData* drag)
{
    drag->grabX = m_topPage ? m_topPage->GetMousePosX() : 0;
    drag->grabY = m_topPage ? m_topPage->GetMousePosY() : 0;
    drag->offX = 0;
    drag->offY = 0;
    if (drag->matrix)
        drag->matrix->ApplyInverse(drag->offX, drag->offY);
}

// Corrects a target position so that at least border pixels of the button stay on the screen. The
// rectangle is the one last displayed, so subtracting the current position and adding the new one
// gives each edge after the move.
void OnButton::KeepVisible(DragData* drag, int& x, int& y)
{
    const CRect2 rect = GetLastDisplayRect();
    LiveScreen* screen = m_object ? m_object->GetScreen() : nullptr;
    const int w = screen ? screen->GetSizeX() : 1024;
    const int h = screen ? screen->GetSizeY() : 768;
    int ox = m_x, oy = m_y;
    // With a matrix, x and y are its translation, so the current position is where it maps (0, 0),
    // not m_x and m_y.
    if (drag->matrix) {
        ox = 0;
        oy = 0;
        drag->matrix->Apply(ox, oy);
    }
    const int border = drag->border;
    // For example, with w 1024, border 20, rect.left 100, ox 80 and x 1000, the left edge would
    // land at 1020, past 1004; x becomes 984, which puts the edge at exactly 1004.
    if (rect.left - ox + x > w - border)
        x = w - border - rect.left + ox;
    if (rect.right - ox + x < border)
        x = border - rect.right + ox;
    // Page coordinates count upward, so bottom is the smaller y and is tested against the far edge
    // as left is.
    if (rect.bottom - oy + y > h - border)
        y = h - border - rect.bottom + oy;
    if (rect.top - oy + y < border)
        y = border - rect.top + oy;
}

void OnButton::DragStep(DragData* drag, bool right)
{
    // Movement is measured from the grab point, not from the previous step, so a drag held back at
    // a limit does not lose its grip when the mouse returns.
    int dx = (m_topPage ? m_topPage->GetMousePosX() : 0) - drag->grabX;
    int dy = (m_topPage ? m_topPage->GetMousePosY() : 0) - drag->grabY;
    if (m_description)
        m_description->RestrictDrag(right, dx, dy);
    int x = dx - drag->offX;
    int y = dy - drag->offY;
    if (x < drag->minX)
        x = drag->minX;
    if (x > drag->maxX)
        x = drag->maxX;
    if (y < drag->minY)
        y = drag->minY;
    if (y > drag->maxY)
        y = drag->maxY;
    // Runs after the limits, so keeping the button on the screen wins over minX to maxY.
    if (drag->border != kNoBorder && !IsWinChildPage())
        KeepVisible(drag, x, y);
    if (drag->matrix)
        drag->matrix->Reinit(x, y, 2);
    else
        MoveTo(x, y);
}

namespace {
// What a press or release does to each state: the next state (kStay: no change and no refresh,
// kOver: the focus state when the mouse is over the button, else the normal one) and whether the
// press is reported (DownOrDoubleClick or its right twin).
constexpr signed char kStay = -1, kOver = -2;
struct Transition {
    signed char next;
    bool report;
};
// A press is reported only when that mouse button was not yet down: a left press in state 7 goes
// to 9 with a report, and a repeated one in 9 stays there without.
constexpr Transition kSetActive[14] = {{kStay, false}, {5, true}, {5, true}, {5, true}, {5, true}, {5, false},
    {5, false}, {9, true}, {9, true}, {9, false}, {9, false}, {5, true}, {12, false}, {5, true}};
constexpr Transition kSetRActive[14] = {{kStay, false}, {7, true}, {7, true}, {7, true}, {7, true}, {9, true},
    {9, true}, {7, false}, {7, false}, {9, false}, {9, false}, {7, true}, {12, false}, {7, true}};
// Releasing one of two held buttons keeps the other: the left release turns 9 into 7 and 10 into
// 8, whether or not the mouse is over the button.
constexpr signed char kSetInactive[14] = {kStay, kStay, kStay, kStay, kOver, kOver, kOver, kStay, kStay, 7, 8, kOver,
    12, kStay};
constexpr signed char kSetRInactive[14] = {kStay, kStay, kStay, kStay, kOver, kStay, kStay, kOver, kOver, 5, 6, kOver,
    12, kStay};
}

void OnButton::Press(bool right)
{
    // The lookup below stores the next state without testing for kStay, so a hidden button has to
    // leave here.
    if (m_state == Hidden)
        return;
    DragData* drag = right ? m_rDrag : m_drag;
    // Must come before the state changes: the old state tells a first press, which takes hold,
    // from a repeated one, which moves the button.
    if (drag) {
        if (right ? IsRPressedState(m_state) : IsPressedState(m_state))
            DragStep(drag, right);
        else
            StartDrag(drag);
    }
    const Transition t = (right ? kSetRActive : kSetActive)[m_state];
    m_state = State(t.next);
    if (t.report) {
        if (right)
            RDownOrDoubleRClick();
        else
            DownOrDoubleClick();
    }
    Refresh();
}

void OnButton::Release(bool right, bool over)
{
    // A last step carries the button to where the mouse let go, while the state still counts as
    // pressed.
    DragData* drag = right ? m_rDrag : m_drag;
    if (drag && (right ? IsRPressedState(m_state) : IsPressedState(m_state)))
        DragStep(drag, right);
    const signed char next = (right ? kSetRInactive : kSetInactive)[m_state];
    if (next == kStay)
        return;
    m_state = next == kOver ? (over ? Focus : Inactive) : State(next);
    Refresh();
}

void OnButton::SetActive()
{
    Press(false);
}

void OnButton::SetRActive()
{
    Press(true);
}

void OnButton::SetInactive(bool over, bool)
{
    Release(false, over);
}

void OnButton::SetRInactive(bool over, bool)
{
    Release(true, over);
}

// True from the press on, even before the mouse has moved, and also while the mouse is off the
// button.
bool OnButton::IsDragging()
{
    return m_drag && IsPressedState(m_state);
}

bool OnButton::IsRDragging()
{
    return m_rDrag && IsRPressedState(m_state);
}

DynaSeq* OnButton::GetBeginDragSeq()
{
    return m_description ? m_description->GetBeginDragSeq() : nullptr;
}

DynaSeq* OnButton::GetRBeginDragSeq()
{
    return m_description ? m_description->GetRBeginDragSeq() : nullptr;
}

bool OnButton::DoesBeginDrag()
{
    return m_beginDrag || GetBeginDragSeq();
}

bool OnButton::DoesBeginRDrag()
{
    return m_beginRDrag || GetRBeginDragSeq();
}

// A registered callback takes precedence over the description's sequence, which needs a callback
// page to run.
void OnButton::BeginDrag()
{
    if (m_beginDrag)
        Call(m_beginDrag);
    else if (DynaSeq* sequence = GetBeginDragSeq())
        if (m_callbackPage)
            sequence->Execute(m_callbackPage, m_description, DynaSeq::SeqKindBeginDrag);
}

void OnButton::BeginRDrag()
{
    if (m_beginRDrag)
        Call(m_beginRDrag);
    else if (DynaSeq* sequence = GetRBeginDragSeq())
        if (m_callbackPage)
            sequence->Execute(m_callbackPage, m_description, DynaSeq::SeqKindBeginRDrag);
}

// The callback and Click run while the button still stands at its dragged position and in its
// pressed state. Only then does it go back and become Inactive, so a later CheckIn with the mouse
// still over it enters it anew.
bool OnButton::CancelDrag()
{
    Call(m_callbacks.cancelDrag);
    Click();
    if (m_drag) {
        if (m_drag->matrix)
            m_drag->matrix->Reinit(-m_drag->offX, -m_drag->offY, 1);
        else
            MoveTo(-m_drag->offX, -m_drag->offY);
    }
    m_state = Inactive;
    Refresh();
    CallOutofFunc();
    return true;
}

// True means that the mouse is on the button, even when its state has no over form to change to.
bool OnButton::CheckIn(int x, int y)
{
    if ((x == kAway && y == kAway) || !IsAt(x, y))
        return false;
    if (m_callbackPage && !m_callbackPage->GetDynaCursor())
        ShowButtonCursor();
    if (m_page)
        m_page->SetMouseOverButton(this);
    switch (m_state) {
    case DisabledTracked: m_state = DisabledTrackedOver; break;
    case Inactive: m_state = Focus; break;
    case ActiveAway: m_state = Active; break;
    case RActiveAway: m_state = RActive; break;
    case RLActiveAway: m_state = RLActive; break;
    default: return true;
    }
    HWND pageWindow = m_page ? m_page->GetPageWindow() : nullptr;
    // The state has already changed here; the into callback and the refresh wait on the active
    // window having the same top-level window as the page.
    if (TopLevel(GetActiveWindow()) == TopLevel(pageWindow ? GetParent(pageWindow) : nullptr)) {
        CallIntoFunc();
        Refresh();
    }
    return true;
}

bool OnButton::CheckOut(int x, int y)
{
    // The kAway pair skips the hit test and so forces the button out.
    if (!(x == kAway && y == kAway) && IsAt(x, y))
        return false;
    if (m_topPage && !m_topPage->GetDynaCursor())
        ShowDefaultCursor();
    switch (m_state) {
    case Active: m_state = ActiveAway; break;
    case RActive: m_state = RActiveAway; break;
    case RLActive: m_state = RLActiveAway; break;
    case Focus: m_state = Inactive; break;
    case DisabledTrackedOver: m_state = DisabledTracked; break;
    default: return true;
    }
    // Another button may have registered itself meanwhile, and its entry must stay.
    if (m_page && m_page->GetMouseOverButton() == this)
        m_page->SetMouseOverButton(nullptr);
    CallOutofFunc();
    Refresh();
    return true;
}

void OnButton::ShowButtonCursor()
{
    if (m_keepPageCursor || !m_description || !m_topPage || !m_callbackPage)
        return;
    const CString name = m_description->GetDynaCursorName(m_callbackPage);
    Project* project = m_callbackPage->GetProject();
    // An empty name or a missing project passes null, which leaves the page cursor in force.
    m_topPage->SetDynaCursor(project && !name.IsEmpty() ? project->GetCursor(name) : nullptr);
}

namespace {
// The page function of a drop for the mouse buttons held: left, right, or both.
const char* DropFunctionName(DWORD keyState, const char* left, const char* right, const char* both)
{
    // Only the two mouse-button bits count: right button with Ctrl is 2 + 8 = 10, and 10 & 3 is 2.
    // Neither bit set is treated as left.
    switch (keyState & 3) {
    case 2: return right;
    case 3: return both;
    default: return left;
    }
}
}

// Needs both the callback page and the description. The answer stays -1 when no runnable sets it,
// which callers take as a cue to try the registered function.
int OnButton::CallDropFunction(const char* name, IDataObject* data)
{
    int answer = -1;
    // The data object travels as the data pointer itself, a pointer's size long.
    m_callbackPage->COMCallFunction(name, m_description->GetName(), data, int(sizeof data), &answer);
    return answer;
}

// Returns 1 with no effect when the named function answers 0; any other answer passes the drop on.
int OnButton::ExecDoDragDropFunc(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect)
{
    if (!m_callbackPage)
        return 0;
    if (m_description &&
        CallDropFunction(DropFunctionName(keyState, "DoDragDrop", "DoRDragDrop", "DoRLDragDrop"), data) == 0) {
        *effect = 0;
        return 1;
    }
    if (m_dropFunctions && m_dropFunctions->doFunction) {
        const CString text = SimpString::Char(m_dropFunctions->doParameter, m_callbackPage, m_description);
        return m_dropFunctions->doFunction(m_callbackPage->GetCallbackThis(), text, data, keyState, point, effect);
    }
    return 0;
}

// Answer 0 accepts the drop as a copy and -2 refuses it outright, without asking the registered
// check. Any other answer leaves the decision to that check, with the effect preset to none.
int OnButton::ExecCheckDragDropFunc(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect)
{
    if (m_description && m_callbackPage) {
        const int answer =
            CallDropFunction(DropFunctionName(keyState, "CheckDragDrop", "CheckRDragDrop", "CheckRLDragDrop"), data);
        if (answer == 0) {
            *effect = 1; // copy
            return 1;
        }
        if (answer == -2) {
            *effect = 0;
            return 0;
        }
    }
    *effect = 0;
    if (m_dropFunctions && m_dropFunctions->check && m_callbackPage) {
        const CString text = SimpString::Char(m_dropFunctions->checkParameter, m_callbackPage, m_description);
        return m_dropFunctions->check(m_callbackPage->GetCallbackThis(), text, data, keyState, point, effect);
    }
    return 0;
}

void OnButton::ChangeZOrder(short z)
{
    if (m_object)
        m_object->ChangeZOrder(z);
    m_z = z;
}

void OnButton::ChangeZOrderWithoutSort(short z)
{
    if (m_object)
        m_object->ChangeZOrderWithoutSort(z);
    m_z = z;
}

// The button owns the data and deletes the old one, so the pointer passed must not be the one it
// already holds. Null ends dragging.
void OnButton::SetDragData(DragData* data)
{
    delete m_drag;
    m_drag = data;
}

void OnButton::SetRDragData(DragData* data)
{
    delete m_rDrag;
    m_rDrag = data;
}

// Creating the data is what makes a button draggable, since Press tests only the pointer. Existing
// data keeps its matrix and border. The limits must fit in a short.
void OnButton::SetDragMinMax(int minX, int minY, int maxX, int maxY)
{
    if (!m_drag)
        m_drag = new DragData(nullptr, 0, 0, 0, 0, kNoBorder);
    m_drag->minX = short(minX), m_drag->minY = short(minY), m_drag->maxX = short(maxX), m_drag->maxY = short(maxY);
}

void OnButton::SetRDragMinMax(int minX, int minY, int maxX, int maxY)
{
    if (!m_rDrag)
        m_rDrag = new DragData(nullptr, 0, 0, 0, 0, kNoBorder);
    m_rDrag->minX = short(minX), m_rDrag->minY = short(minY), m_rDrag->maxX = short(maxX),
    m_rDrag->maxY = short(maxY);
}

void OnButton::SetOLEDragAndDropData(OLEDragAndDropData* data)
{
    delete m_dropFunctions;
    m_dropFunctions = data;
}

CString OnButton::GetKeyClick()
{
    return m_description ? m_description->GetClickKey(m_callbackPage) : CString();
}

CString OnButton::GetKeyRClick()
{
    return m_description ? m_description->GetRClickKey(m_callbackPage) : CString();
}

// Returns the former page, or null on a second call, which Page::DestroyWithSubClass uses to
// decide whether to delete the button. The page's button lists are left to the caller.
Page* OnButton::DetachFromPage()
{
    Page* owner = m_page;
    if (owner && owner->GetMouseOverButton() == this)
        owner->SetMouseOverButton(nullptr);
    // The kill sequence needs the callback page, so it runs before the pointers are cleared; a
    // second call therefore cannot run it again.
    if (m_description && m_description->GetKillSeq() && m_callbackPage)
        m_description->GetKillSeq()->Execute(m_callbackPage, m_description, DynaSeq::SeqKindGeneral);
    m_page = nullptr;
    m_topPage = nullptr;
    m_callbackPage = nullptr;
    return owner;
}

// The button must come from new, and the caller must not touch it afterwards.
void OnButton::DetachAndDelete()
{
    DetachFromPage();
    delete this;
}

// Has to be repeated for each frame, because the page starts every frame with no visible buttons.
// A detached button registers nowhere.
void OnButton::RegisterVisible()
{
    if (m_page)
        m_page->AddVisibleButton(this);
}
