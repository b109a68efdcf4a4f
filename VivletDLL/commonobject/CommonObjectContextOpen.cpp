// The popup menu's life on screen: opening and closing (parked 9000 pixels away), the help topic
// it shows while open, the highlight and sub-menu opening under the mouse, the close by itself,
// and where it stands in its page or window page.
#include "commonobject/CommonObjectContext.h"

#include "commonobject/CommonObjectButton.h"
#include "commonobject/ContextMenuWindow.h"
#include "core/ContextHelpManager.h"
#include "imaging/PDibPicture.h"
#include "pages/OnButton.h"
#include "pages/Page.h"
#include "runtime/AnimTime.h"
#include "runtime/LiveScreen.h"

#include <algorithm>

namespace {
// Counted from the moment of opening, so a menu the mouse never enters still closes by itself.
constexpr uint32_t kOpenCloseDelay = 2000;
// A menu whose x lies beyond this is parked.
constexpr int kParkedFrom = 5000;
// The saved help topic when the displaced one was empty.
constexpr const char* kNoHelp = "...";
} // namespace

// A parent menu sends this event from OnChildMouseMoveIn. It counts as handled even when Open
// returns early because the menu is already open or being filled.
bool CommonObjectContext::HandleEvent(COEvent* e)
{
    if (e->code == EVT_CO_MENU_OPEN_SUB) {
        Open(e->X(), e->Y());
        return true;
    }
    return CommonObjectCollection::HandleEvent(e);
}

POINT CommonObjectContext::Where()
{
    // A menu with its own window page keeps its collection at 0,0, so GetPos would not tell where
    // it stands; m_placed does.
    return m_menuPage ? m_placed : GetPos();
}

void CommonObjectContext::SetPos(int x, int y)
{
    if (!m_menuPage) {
        CommonObjectCollection::SetPos(x, y);
        return;
    }
    m_placed = POINT{x, y};
    CommonObjectCollection::SetPos(0, 0);
    CommonObjectContext* parent = m_parentContext;
    PlaceContextMenuPage(m_menuPage, x, y, GetWidth(), GetHeight(), parent ? parent->m_menuPage : nullptr,
                         parent ? parent->m_menuWidth : 0);
}

void CommonObjectContext::Reposition()
{
    const int offset = m_isOpen ? 0 : kParkOffset;
    // m_x and m_y hold the bottom left corner, so the height is taken off to get the top. An open
    // menu with m_y 300 and height 120 starts at 180.
    SetPos(m_x + offset, m_y + offset - GetHeight());
    AdjustToPageSize();
}

void CommonObjectContext::AdjustToPageSize()
{
    Page* page = GetCurrentPage();
    LiveScreen* screen = page ? page->GetScreen() : nullptr;
    if (m_menuPage || !screen)
        return;
    Recalc();
    // The fitting works on the on-screen position: a closed menu's park offset is taken off here
    // and put back at the end, so it stays parked. With a screen 800 wide, a menu 200 wide at x
    // 700 reaches 900 and moves to 600.
    const int offset = m_isOpen ? 0 : kParkOffset;
    const POINT at = GetPos();
    int x = at.x - offset, y = at.y - offset;
    const int width = GetWidth(), height = GetHeight();
    if (x + width > screen->GetSizeX())
        x -= x + width - screen->GetSizeX();
    if (y + height > screen->GetSizeY())
        y -= y + height - screen->GetSizeY();
    // Done after the right and bottom limits, so a menu larger than the screen keeps its top left
    // corner visible.
    x = std::max(x, 0);
    y = std::max(y, 0);
    if (CommonObjectContext* parent = m_parentContext) {
        // A sub-menu pushed back over its parent by more than 15 pixels flips to the parent's left
        // side, if there is room. With the parent at 500, 200 wide, and a sub-menu 150 wide moved
        // to 650, 665 is below 700, so it goes to 365.
        const int parentX = parent->GetPos().x - (parent->m_isOpen ? 0 : kParkOffset);
        if (x + 15 < parentX + parent->GetWidth() && parentX - width + 15 > 0)
            x = parentX - width + 15;
    }
    SetPos(x + offset, y + offset);
}

void CommonObjectContext::SetFiller(std::unique_ptr<Filler> filler)
{
    m_filler = std::move(filler);
}

// Returns false when the menu was destroyed while being filled; the caller must then touch no
// member. The local guard clears m_filling on every way out, but only if the menu still lives.
bool CommonObjectContext::Refill()
{
    RemoveFilledLines();
    LifeWatch watch(m_lifeline);
    struct Filling {
        CommonObjectContext* menu;
        LifeWatch& watch;
        ~Filling()
        {
            if (watch.Alive())
                menu->m_filling = false;
        }
    } filling{this, watch};
    m_filling = true;
    // The filler may call outside code (value functions of the page).
    m_filler->Fill(this);
    return watch.Alive();
}

void CommonObjectContext::Open(int x, int y)
{
    // m_filling stops a filler's outside code from opening this menu again in the middle of a
    // fill.
    if (m_isOpen || m_filling)
        return;
    // The order matters: m_isOpen may be read only after Refill has reported that the menu is
    // still alive.
    if (m_filler && (!Refill() || m_isOpen))
        return;
    // Set before any placing, because AdjustToPageSize reads it to decide whether the park offset
    // applies.
    m_isOpen = true;
    if (m_parentContext)
        m_parentContext->ChildOpened(this);
    // A topic already saved is kept: after Close(false) it is still waiting to be restored, and
    // saving again would replace it with this menu's own topic.
    if (!m_helpText.IsEmpty() && m_savedHelp.IsEmpty()) {
        const CString present = ContextHelpManager::GetOverrideHelp();
        m_savedHelp = present.IsEmpty() ? CString(kNoHelp) : present;
        ContextHelpManager::SetOverrideHelp(m_helpText);
    }
    if (x != 0) {
        m_x = x - 15;
        m_y = y;
        SetPos(m_x, m_y - GetHeight());
    } else {
        // An x of 0 means opening at the place the menu already has, which only needs the park
        // offset removed.
        const POINT at = Where();
        if (at.x > kParkedFrom)
            SetPos(at.x - kParkOffset, at.y - kParkOffset);
    }
    AdjustToPageSize();
    m_closeDeadline = uint32_t(animTimeGetTime() + kOpenCloseDelay);
    RequestIdleEvents();
}

void CommonObjectContext::Close(bool notify)
{
    if (!m_isOpen)
        return;
    // Cleared first because closing runs in a circle: the parent's CloseChild calls Close again,
    // and that second call must return at once.
    m_isOpen = false;
    const POINT at = Where();
    if (at.x < kParkedFrom)
        SetPos(at.x + kParkOffset, at.y + kParkOffset);
    UnrequestIdleEvents();
    if (m_activeChildContext)
        CloseChild(m_activeChildContext);
    if (notify)
        RestoreHelp();
    // Only a menu without a parent tells the notifier; a sub-menu just reports to its parent.
    if (m_parentContext)
        m_parentContext->CloseChild(this);
    else if (notify && m_notifier)
        SendEvent(m_notifier, EVT_CO_MENU_CLOSED, GetID());
}

void CommonObjectContext::RestoreHelp()
{
    if (m_helpText.IsEmpty() || m_savedHelp.IsEmpty())
        return;
    if (m_savedHelp == kNoHelp)
        ContextHelpManager::ClearOverrideHelp();
    else
        ContextHelpManager::SetOverrideHelp(m_savedHelp);
    // Emptied so that the next Open saves the topic present then.
    m_savedHelp.Empty();
}

void CommonObjectContext::CloseChild(CommonObjectContext* child)
{
    if (!child)
        return;
    if (m_activeChildContext == child)
        m_activeChildContext = nullptr;
    child->Close(true);
}

void CommonObjectContext::ChildOpened(CommonObjectContext* child)
{
    if (child == m_activeChildContext)
        return;
    // The old child is closed while still recorded as active; its Close clears the record through
    // CloseChild, and only then is the new child entered.
    if (m_activeChildContext)
        m_activeChildContext->Close(true);
    m_activeChildContext = child;
}

bool CommonObjectContext::IsOpen()
{
    return m_isOpen;
}

bool CommonObjectContext::OnIdle(unsigned long time)
{
    Page* page = GetCurrentPage();
    if (!page)
        return false;
    const int mouseX = page->GetMousePosX(), mouseY = page->GetMousePosY();
    const POINT at = GetPos();
    bool inside = mouseX >= at.x && mouseX <= at.x + GetWidth() && mouseY >= at.y && mouseY <= at.y + GetHeight();
    // The mouse resting on the parent's line for this sub-menu counts as inside, or the sub-menu
    // would close before the mouse could reach it.
    if (CommonObjectContext* parent = m_parentContext)
        inside = inside ||
                 (parent->m_activeMaskID && parent->GetContextIDFromMaskID(parent->m_activeMaskID) == GetID());
    // Being inside cancels the deadline, the first tick outside starts it, and a later tick past
    // it closes the menu. With a delay of 500, leaving at 10000 closes it on the first tick after
    // 10500. An open child holds its parent open.
    if (inside) {
        m_closeDeadline = kNoDeadline;
    } else if (m_closeDeadline == kNoDeadline) {
        m_closeDeadline = uint32_t(time + uint32_t(m_closeDelay));
    } else if (m_closeDeadline != kNeverClose && uint32_t(time) > m_closeDeadline && !m_activeChildContext) {
        Close(true);
    }
    return true;
}

// The background of the line holding the child: the line's first child.
static OnButton* LineBackgroundOf(long child)
{
    auto* object = dynamic_cast<ICommonObject*>(CommonObjectBase::FindObjectByID(child));
    ICommonObjectCollection* line = object ? object->GetParent() : nullptr;
    auto* background = line ? dynamic_cast<CommonObjectButton*>(line->GetChild()) : nullptr;
    return background ? background->GetOnButton() : nullptr;
}

bool CommonObjectContext::OnChildMouseMoveIn(long child, int, int)
{
    // An open sub-menu reads this in its OnIdle to see whether the mouse is still on its line.
    m_activeMaskID = int32_t(child);
    if (OnButton* background = LineBackgroundOf(child)) {
        Picture* set[OnButton::kEntries] = {};
        set[OnButton::EInactive] = m_rowPictures[Highlight];
        background->SetPictures(OnButton::StateSet0, set);
    }
    const long sub = GetContextIDFromMaskID(child);
    auto* object = dynamic_cast<ICommonObject*>(FindObjectByID(child));
    if (sub && object) {
        // Open takes this point as the bottom left corner and moves it 15 to the left. A line at
        // 100,200, 120 wide and 20 high, sends 220,228, so the sub-menu starts at x 205 and ends
        // at y 228.
        const POINT at = object->GetPos();
        SendEvent(sub, EVT_CO_MENU_OPEN_SUB, short(at.x + object->GetWidth()),
                  short(at.y + object->GetHeight() + 8));
    }
    return true;
}

bool CommonObjectContext::OnChildMouseMoveOut(long child, int, int)
{
    m_activeMaskID = 0;
    if (OnButton* background = LineBackgroundOf(child)) {
        Picture* set[OnButton::kEntries] = {};
        set[OnButton::EInactive] = m_rowPictures[Line];
        background->SetPictures(OnButton::StateSet0, set);
    }
    return true;
}
