/*
 * Puts a child page on its mother page as a button: presses, releases, enter and leave checks and
 * drops that reach the button are handed to the child page. A press the child takes ends there;
 * otherwise the OnButton state machine handles it. While one of the child's own buttons is held,
 * the button's drag data is hidden from the base class, so that one press does not start two
 * drags. Calls into the child can end in ForgetPage, so the child pointer is tested again after
 * them. The window variant works with window rectangles instead of the sprite.
 */
#include "pages/ChildPageOnButton.h"

#include "imaging/PDibPicture.h"
#include "pages/Page.h"
#include "pages/PageNames.h"
#include "runtime/ActiveObject.h"
#include "runtime/LiveScreen.h"

#include "win32/Window.h"

#include <algorithm>
#include <array>

namespace {

// The result is a temporary: the pointer taken from it in the constructor is good only until the
// base constructor returns. Entries other than the inactive one stay null.
std::array<Picture*, OnButton::kEntries> InactiveOnly(Page* child)
{
    std::array<Picture*, OnButton::kEntries> pictures{};
    if (child && child->GetScreen())
        pictures[OnButton::EInactive] = child->GetScreen()->GetPicture();
    return pictures;
}

} // namespace

ChildPageOnButton::ChildPageOnButton(ActiveObject* sprite, Page* mother, Page* child)
    : OnButton(mother, child->GetX(), child->GetY(), sprite ? sprite->GetZOrder() : child->GetZOrder(), sprite,
          nullptr, InactiveOnly(child).data(), nullptr, Callbacks{}, false),
      m_child(child)
{
    SetDisplayBox(0, 0, 0, 0);
    if (Picture* picture = GetChildPicture())
        SetDisplayBox(0, picture->GetYSize(), picture->GetXSize(), 0);
}

// The child is told first, so that it keeps no pointer to a dead button; the sprite is let go
// here, before the base destructor runs.
ChildPageOnButton::~ChildPageOnButton()
{
    if (m_child)
        m_child->ForgetMyOnButton(this);
    m_child = nullptr;
    ReleaseObject();
}

// Unlike the destructor, this does not call back into the child, which is already letting go of
// the button.
void ChildPageOnButton::ForgetPage()
{
    m_child = nullptr;
    ReleaseObject();
}

Picture* ChildPageOnButton::GetChildPicture() const
{
    LiveScreen* screen = m_child ? m_child->GetScreen() : nullptr;
    return screen ? screen->GetPicture() : nullptr;
}

void ChildPageOnButton::SetDisplayBox(int left, int top, int right, int bottom)
{
    m_boxLeft = left;
    m_boxTop = top;
    m_boxRight = right;
    m_boxBottom = bottom;
}

// The box frames the mask's 0 bytes (the pixels the child page drew); a picture without a mask,
// or a mask without a 0 byte, keeps the whole picture.
void ChildPageOnButton::ComputeDisplayBox()
{
    Picture* picture = GetChildPicture();
    PDibPicture* dib = picture ? picture->GetPDibPicture() : nullptr;
    uint8_t** rows = dib ? dib->GetMaskRowTable() : nullptr;
    if (!picture)
        return;
    const int width = picture->GetXSize(), height = picture->GetYSize();
    SetDisplayBox(0, height, width, 0);
    if (!rows || !dib->GetMask())
        return;
    // Rows count upwards, so the first row with a 0 byte is the bottom and the last one the top.
    // With 0 bytes in rows 1 to 2 and columns 3 to 6, the box becomes left 3, top 2, right 6,
    // bottom 1.
    int bottom = -1, top = -1, left = width, right = -1;
    for (int row = 0; row < height; ++row) {
        const uint8_t* mask = rows[row];
        int first = -1, last = -1;
        for (int column = 0; column < width; ++column)
            if (mask[column] == 0) {
                if (first < 0)
                    first = column;
                last = column;
            }
        if (first < 0)
            continue;
        if (bottom < 0)
            bottom = row;
        top = row;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    if (bottom >= 0)
        SetDisplayBox(left, top, right, bottom);
}

// The box is relative to the sprite: with the sprite at (100, 50), a box of left 3, top 2, right
// 6, bottom 1 gives (103, 52, 106, 51).
CRect2 ChildPageOnButton::GetLastDisplayRect()
{
    ActiveObject* sprite = GetCurrentActObj();
    if (!m_child || !sprite)
        return OnButton::GetLastDisplayRect();
    const CPoint32 at = sprite->GetCurrentPosition();
    return CRect2(at.x + m_boxLeft, at.y + m_boxTop, at.x + m_boxRight, at.y + m_boxBottom);
}

// Needs a child page; Down tests the pointer just before calling.
bool ChildPageOnButton::TakesActivePage()
{
    OnButton* held = m_child->GetLPressedButton();
    return !(held && held->IsChildPage());
}

void ChildPageOnButton::Down()
{
    OnButton::Down();
    if (!m_child || !GetPage())
        return;
    if (!m_keepZOrder) {
        GetPage()->ChangeZOrderOfButtonTo(this, GetZOrder());
        if (ActiveObject* sprite = GetCurrentActObj())
            sprite->PutToFrontWithinSameZOrder();
    }
    m_child->NotifyDown();
    // NotifyDown can make the button lose its page, hence the second test, which must stand before
    // TakesActivePage.
    if (m_child && TakesActivePage() && GetTopPage())
        GetTopPage()->SetActivePage(m_child);
}

// Packs x into the low and y into the high 16 bits, as in a mouse message. A coordinate of -5
// travels as 65531, so the receiver has to read the halves as signed.
LPARAM ChildPageOnButton::MotherPosition() const
{
    Page* mother = GetPage();
    if (!mother)
        return 0;
    return MAKELPARAM(WORD(mother->GetMousePosX()), WORD(mother->GetMousePosY()));
}

OnButton* ChildPageOnButton::ChildPressed(bool right) const
{
    if (!m_child)
        return nullptr;
    return right ? m_child->GetRPressedButton() : m_child->GetLPressedButton();
}

// Besides a nonzero answer, a changed press count of the top page means that the press was taken:
// it came back to the top page during the call and was counted there.
bool ChildPageOnButton::PassPress(bool right)
{
    Page* top = GetTopPage();
    if (m_passing || !top || !PassesPressOn())
        return false;
    const int before = right ? top->GetNumberOfRDowns() : top->GetNumberOfLDowns();
    bool handled = false;
    m_passing = true;
    const long answer = right ? m_child->OnRButtonDown(0, MotherPosition(), handled)
                              : m_child->OnLButtonDown(0, MotherPosition(), handled);
    m_passing = false;
    const int after = right ? top->GetNumberOfRDowns() : top->GetNumberOfLDowns();
    return answer != 0 || after != before;
}

void ChildPageOnButton::PassRelease(bool right)
{
    bool handled = false;
    if (right)
        m_child->OnRButtonUp(0, MotherPosition(), handled);
    else
        m_child->OnLButtonUp(0, MotherPosition(), handled);
}

// The base step finds an empty slot and so cannot reach the kept data. The slot is a reference
// into the button, so the button must outlive the step.
template <class Step>
void ChildPageOnButton::WithoutDragData(bool right, Step step)
{
    DragData*& slot = DragSlot(right);
    DragData* kept = slot;
    slot = nullptr;
    step();
    // The step may have given the button drag data of its own; the kept data wins.
    if (slot != kept) {
        delete slot;
        slot = kept;
    }
}

void ChildPageOnButton::SetActive()
{
    if (!m_child) {
        OnButton::SetActive();
        return;
    }
    // Only a fresh left press is offered to the child; a button already held by the left button
    // skips this and goes on to the base class.
    const int state = GetState();
    if (state != Active && state != RLActive && PassPress(false))
        return;
    // The button may have lost its page while the child page took the press.
    if (!m_child) {
        OnButton::SetActive();
        return;
    }
    const bool held = IsPressedState(GetState());
    if (held && ChildPressed(false)) {
        WithoutDragData(false, [this] { OnButton::SetActive(); });
        return;
    }
    // The box is measured at the start of a press and then left alone while the button is held.
    if (!held)
        ComputeDisplayBox();
    OnButton::SetActive();
}

// Follows SetActive for the right mouse button, but leaves the display box as it is.
void ChildPageOnButton::SetRActive()
{
    if (!m_child) {
        OnButton::SetRActive();
        return;
    }
    const int state = GetState();
    if (state != RActive && state != RLActive && PassPress(true))
        return;
    if (m_child && IsRPressedState(GetState()) && ChildPressed(true)) {
        WithoutDragData(true, [this] { OnButton::SetRActive(); });
        return;
    }
    OnButton::SetRActive();
}

// The release of one mouse button: passed on to the child page, with the button's drag data of
// that mouse button hidden while the child page or a drag held the press.
void ChildPageOnButton::Release(bool right, bool over, bool passOn)
{
    auto base = [&] {
        if (right)
            OnButton::SetRInactive(over, passOn);
        else
            OnButton::SetInactive(over, passOn);
    };
    if (!m_child) {
        base();
        return;
    }
    Page* top = GetTopPage();
    const bool pressed = right ? IsRPressedState(GetState()) : IsPressedState(GetState());
    // Must be worked out before PassRelease, since the release can clear the child's pressed
    // button and end the drag.
    const bool hide = (ChildPressed(right) || (top && top->IsInDrag())) && pressed;
    if (passOn)
        PassRelease(right);
    if (hide)
        WithoutDragData(right, base);
    else
        base();
}

void ChildPageOnButton::SetInactive(bool over, bool passOn)
{
    Release(false, over, passOn);
}

void ChildPageOnButton::SetRInactive(bool over, bool passOn)
{
    Release(true, over, passOn);
}

// A button held inside the child answers for this one; if it is itself a child page button, the
// question goes down another level.
bool ChildPageOnButton::IsDragging()
{
    if (OnButton* held = ChildPressed(false))
        return held->IsDragging();
    return OnButton::IsDragging();
}

bool ChildPageOnButton::IsRDragging()
{
    if (OnButton* held = ChildPressed(true))
        return held->IsRDragging();
    return OnButton::IsRDragging();
}

bool ChildPageOnButton::CheckOut(int x, int y)
{
    if (m_child) {
        // A hidden button makes the child drop whatever was entered, wherever the mouse is.
        // Otherwise the child checks against its own mouse position, as x and y belong to the
        // mother; kAway in both is passed on through x.
        if (GetState() == Hidden)
            m_child->ForceOutEntered();
        else
            m_child->CheckOutEntered(x == kAway && y == kAway ? kAway : m_child->GetMousePosX(),
                m_child->GetMousePosY());
    }
    return OnButton::CheckOut(x, y);
}

bool ChildPageOnButton::CheckIn(int x, int y)
{
    if (m_child && GetState() != Hidden)
        m_child->CheckInVisible(m_child->GetMousePosX(), m_child->GetMousePosY());
    return OnButton::CheckIn(x, y);
}

// The drop goes to the child's button under the point; without one the answer is 0, and the base
// class is not asked.
int ChildPageOnButton::ExecDoDragDropFunc(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect)
{
    OnButton* over = m_child ? m_child->GetDropButtonAt(point) : nullptr;
    return over ? over->ExecDoDragDropFunc(data, keyState, point, effect) : 0;
}

int ChildPageOnButton::ExecCheckDragDropFunc(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect)
{
    OnButton* over = m_child ? m_child->GetDropButtonAt(point) : nullptr;
    return over ? over->ExecCheckDragDropFunc(data, keyState, point, effect) : 0;
}

void ChildPageOnButton::PoschangeCallback(int x, int y)
{
    if (m_child)
        m_child->PositionChanged(x, y);
}

WinChildPageOnButton::WinChildPageOnButton(ActiveObject* sprite, Page* mother, Page* child)
    : ChildPageOnButton(sprite, mother, child)
{
}

int WinChildPageOnButton::IsAt(int x, int y)
{
    Page* mother = GetPage();
    HWND own = m_child ? m_child->GetPageWindow() : nullptr;
    HWND motherWindow = mother ? mother->GetPageWindow() : nullptr;
    if (own && motherWindow) {
        RECT client{0, 0, 0, 0};
        GetClientRect(motherWindow, &client);
        // Page y counts up from the bottom, client y down from the top: in a client area 600 high,
        // y 0 becomes 599.
        POINT point{x, client.bottom - y - 1};
        ClientToScreen(motherWindow, &point);
        RECT rect{0, 0, 0, 0};
        GetWindowRect(own, &rect);
        if (point.x >= rect.left && point.x <= rect.right && point.y >= rect.top && point.y <= rect.bottom)
            return 1;
    }
    return OnButton::IsAt(x, y);
}

CPoint32 WinChildPageOnButton::GetWinChildPagePosition()
{
    Page* mother = GetPage();
    HWND own = m_child ? m_child->GetPageWindow() : nullptr;
    HWND motherWindow = mother ? mother->GetPageWindow() : nullptr;
    if (!own || !motherWindow || !IsWindow(motherWindow))
        return CPoint32{0, 0};
    RECT ownRect{0, 0, 0, 0}, motherRect{0, 0, 0, 0};
    GetWindowRect(own, &ownRect);
    GetWindowRect(motherWindow, &motherRect);
    // The distance between the bottom edges, counted upwards: with the mother's bottom at screen y
    // 700 and the child's at 650, y is 50.
    return CPoint32{ownRect.left - motherRect.left, motherRect.bottom - ownRect.bottom};
}

void WinChildPageOnButton::SetWinChildPagePosition(CPoint32 point)
{
    if (m_child)
        m_child->SetPagePosition(point.x, point.y);
}

void WinChildPageOnButton::ResetDisplayBox()
{
    Picture* picture = GetChildPicture();
    if (!picture)
        return;
    // The screen made a new picture for its new size; the button shows that one.
    if (GetPicture(StateSet0, Inactive) != picture)
        SetPicture(StateSet0, Inactive, picture);
    SetDisplayBox(0, picture->GetYSize(), picture->GetXSize(), 0);
}

// Passes a press on only when the mother is not the top page but shares its window, that is, when
// she is drawn inside it.
bool WinChildPageOnButton::PassesPressOn()
{
    Page* mother = GetPage();
    Page* top = GetTopPage();
    return mother && top && mother != top && mother->GetPageWindow() == top->GetPageWindow();
}

bool WinChildPageOnButton::TakesActivePage()
{
    return ChildPageOnButton::TakesActivePage() && !PageNames::Named(m_child->GetPageName(), PageNames::kWinDynaMenu);
}
