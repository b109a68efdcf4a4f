/*
 * Moves a content area under a fixed window by a scroll position for each axis. Requests from
 * scrollers, list objects, the wheel and the keyboard are turned into a target position and end in
 * the private ScrollTo, which clamps and stores it, lets Scroll place the content, informs the
 * attached scroller and updates the scroll buttons. The content is placed either through the base
 * class or, as a whole, by one matrix shared by the children. Objects told of something may delete
 * the collection during the call, so code that goes on afterwards must first ask its ControlWatch.
 */
#include "commonobject/CommonObjectScrollCollection.h"

#include "commonobject/COLayout.h"
#include "commonobject/CommonObjectButton.h"
#include "commonobject/CommonObjectClip.h"
#include "commonobject/CommonObjectEventManager.h"
#include "commonobject/ControlWatch.h"
#include "commonobject/FieldChain.h"
#include "pages/OnButton.h"
#include "pages/Page.h"
#include "runtime/AnimTime.h"
#include "runtime/TransformMatrix.h"
#include "win32/Input.h"
#include "win32/Messages.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {
constexpr unsigned long kTypeAheadMs = 2000;

// Takes a long long so that callers can add and multiply without int overflow. A high below low
// counts as low: Clamp(5, 0, -10) gives 0.
int Clamp(long long value, int low, int high)
{
    return int(std::clamp<long long>(value, low, std::max(low, high)));
}

// Enables or disables a scroll button; a button that is enabled already keeps its state, so
// that one held down stays pressed while it scrolls.
void Follow(CommonObjectButton* button, bool enabled)
{
    OnButton* b = button ? button->GetOnButton() : nullptr;
    if (!b)
        return;
    const bool disabled = b->GetState() == OnButton::Disabled;
    if (enabled && disabled)
        b->SetState(OnButton::Inactive);
    else if (!enabled && !disabled)
        b->SetState(OnButton::Disabled);
}

// The distance an EVT_CO_SCROLL_BY_X/Y points to; none when the block is too short to hold one (a
// bare pointer, length 0, is taken as sent).
int* Distance(const COEvent* e)
{
    if (e->length != 0 && e->length < int(sizeof(int)))
        return nullptr;
    return static_cast<int*>(e->Pointer());
}

// Besides the real key state, data itself can say that a key is held: the callers pass -1 for
// Ctrl, -2 for Shift, and -3 in both tests.
bool Held(long data, int virtualKey, long strokeA, long strokeB)
{
    return data == strokeA || data == strokeB || (GetKeyState(virtualKey) & 0x8000) != 0;
}
}

CommonObjectScrollCollection::CommonObjectScrollCollection(CommonObjectEventManager* manager, int x, int y,
                                                           int width, int height)
    : CommonObjectCollection(manager), m_x(x), m_y(y), m_width(width), m_height(height)
{
}

CommonObjectScrollCollection::~CommonObjectScrollCollection()
{
    // The cast picks the TextEdit base, the face under which the page knows this object as a
    // field.
    if (Page* page = GetPage())
        page->KillEdit(static_cast<TextEdit*>(this));
    // The children are killed here and not left to the base destructor, which runs only after the
    // matrix they share has been deleted.
    if (m_contentMatrix) {
        CommonObjectCollection::KillObject();
        delete m_contentMatrix;
    }
}

void CommonObjectScrollCollection::DeletionDeferred()
{
    if (Page* page = GetPage())
        page->KillEdit(static_cast<TextEdit*>(this));
}

void CommonObjectScrollCollection::MoveContentAsWhole()
{
    // A window matrix rules this mode out, since SetTransformMatrix gives the children that matrix
    // instead.
    if (m_wholeContent || m_windowMatrix)
        return;
    // A matrix left from an earlier spell in this mode is used again, along with its offset.
    if (!m_contentMatrix)
        m_contentMatrix = new TransformMatrix(0, 0);
    KeepPlaceUnder(m_contentMatrix);
    m_wholeContent = true;
}

void CommonObjectScrollCollection::SetTransformMatrix(TransformMatrix* matrix)
{
    m_windowMatrix = matrix;
    if (m_wholeContent) {
        if (!matrix) {
            Recalc();
            return;
        }
        // A window matrix ends the whole-content mode: the children leave the content's matrix
        // first, then the base class passes the new one on. Clearing the window matrix later does
        // not bring the mode back; MoveContentAsWhole has to be called again.
        KeepPlaceUnder(static_cast<TransformMatrix*>(nullptr));
        m_wholeContent = false;
    }
    CommonObjectCollection::SetTransformMatrix(matrix);
}

POINT CommonObjectScrollCollection::GetGroupOffset()
{
    // The origin sent through the matrix yields the shift it causes; without a matrix the offset
    // is (0, 0).
    int x = 0, y = 0;
    if (m_windowMatrix)
        m_windowMatrix->Apply(x, y);
    return POINT{x, y};
}

ICommonObject* CommonObjectScrollCollection::AddChild(ICommonObject* child, ICommonObject* after)
{
    // A child comes in at its place on the screen, as it would without the content's matrix.
    if (child && m_wholeContent)
        KeepPlaceUnder(child, m_contentMatrix);
    return CommonObjectCollection::AddChild(child, after);
}

ICommonObject* CommonObjectScrollCollection::ExportChild(ICommonObject* child)
{
    ICommonObject* exported = CommonObjectCollection::ExportChild(child);
    // An exported child can outlive the collection, which deletes the content's matrix in its
    // destructor, so the child must let go of it.
    if (exported && m_wholeContent)
        KeepPlaceUnder(exported, nullptr);
    return exported;
}

void CommonObjectScrollCollection::ExportObject()
{
    // What is handed over outlives the content's matrix.
    if (m_wholeContent) {
        KeepPlaceUnder(static_cast<TransformMatrix*>(nullptr));
        m_wholeContent = false;
    }
    CommonObjectCollection::ExportObject();
}

Page* CommonObjectScrollCollection::GetPage()
{
    return GetCurrentPage();
}

POINT CommonObjectScrollCollection::GetPos()
{
    int x = m_x, y = m_y;
    if (TransformMatrix* matrix = m_windowMatrix)
        matrix->Apply(x, y);
    return POINT{x, y};
}

void CommonObjectScrollCollection::SetPos(int x, int y)
{
    // m_x and m_y are kept as they are before the window's matrix. GetPos applies the matrix and
    // this takes it off again, so a position read and set back leaves the window where it was.
    if (TransformMatrix* matrix = m_windowMatrix)
        matrix->ApplyInverse(x, y);
    m_x = x;
    m_y = y;
    Scroll();
}

void CommonObjectScrollCollection::SetWidth(int width)
{
    if (width == m_width)
        return;
    // The scroll position is not clamped to the new size here; ArrangeSelf does that when it next
    // runs. SetHeight works the same way.
    m_width = width;
    if (COLayout* layout = GetLayout())
        layout->SetWidth(width);
}

void CommonObjectScrollCollection::SetHeight(int height)
{
    if (height == m_height)
        return;
    m_height = height;
    if (COLayout* layout = GetLayout())
        layout->SetHeight(height);
}

void CommonObjectScrollCollection::EnableScrolling()
{
    if (!m_disabled)
        return;
    m_disabled = false;
    // Scroll positions still change while scrolling is disabled, only the content stays put; this
    // call catches up.
    Scroll();
}

void CommonObjectScrollCollection::Scroll()
{
    if (m_disabled)
        return;
    // The window in the same coordinates as the content's position.
    const POINT window = GetPos();
    // y counts upwards, so the content hangs from the window's upper edge. With the window at 50,
    // 100 high, and content of 300, scroll 0 gives y = -150 and both upper edges meet at 150;
    // scroll 200 gives y = 50 and the lower edges meet. Content shorter than the window also stays
    // at the top.
    const int x = window.x - m_scrollX, y = window.y + m_height + m_scrollY - GetViewHeight();
    if (m_wholeContent)
        MoveContent(x, y);
    else
        CommonObjectCollection::SetPos(x, y);
    // A surrounding clip is redrawn after the content has moved.
    ICommonObjectCollection* parent = GetParent();
    if (parent && parent->IsObjectType(10))
        if (auto* clip = dynamic_cast<CommonObjectClip*>(parent))
            clip->RedrawClip();
}

int CommonObjectScrollCollection::ContentShiftX() const
{
    return m_wholeContent && m_contentMatrix ? m_contentMatrix->GetOffsetX() : 0;
}

// What CommonObjectCollection::SetPos does, by the content's matrix alone.
void CommonObjectScrollCollection::MoveContent(int x, int y)
{
    const POINT present = CommonObjectCollection::GetPos();
    if (present.x == x && present.y == y)
        return;
    // Only the shared offset changes, by the distance still to go: content at 20 that should be at
    // 5 turns an offset of -30 into -45. The layout is told separately because the base class's
    // SetPos is bypassed.
    m_contentMatrix->Reinit(m_contentMatrix->GetOffsetX() + (x - present.x),
                            m_contentMatrix->GetOffsetY() + (y - present.y), 1);
    if (COLayout* layout = GetLayout())
        layout->SetPos(x, y);
}

void CommonObjectScrollCollection::ArrangeSelf()
{
    // The base class arranges first, since the content's size decides how far it can scroll.
    CommonObjectCollection::ArrangeSelf();
    const bool was = InArrange();
    SetInArrange(true);
    // Needed even if the scroll position stays the same, because ScrollTo moves the content only
    // when the position changes.
    Scroll();
    const ControlWatch watch(m_lifeline, this);
    // Scrolling to the present position clamps it to the new sizes and reports them to the
    // scroller. Each report may delete the collection, hence the checks before the next step and
    // before the flag is put back.
    ScrollToX(m_scrollX, true);
    if (watch.Stays())
        ScrollToY(m_scrollY, true);
    if (watch.Stays())
        SetInArrange(was);
}

int CommonObjectScrollCollection::MaxScroll(bool vertical)
{
    const long long content = vertical ? GetViewHeight() : GetViewWidth();
    const long long window = vertical ? m_height : m_width;
    // Content of 300 in a window of 100 can scroll by 200; content smaller than the window by 0.
    return Clamp(content - window, 0, INT_MAX);
}

bool CommonObjectScrollCollection::ScrollTo(bool vertical, int position, bool notify)
{
    position = Clamp(position, 0, MaxScroll(vertical));
    int& scroll = vertical ? m_scrollY : m_scrollX;
    if (position != scroll) {
        // Stored before Scroll is called, which reads the member.
        scroll = position;
        Scroll();
    }
    const long scroller = vertical ? m_scrollerY : m_scrollerX;
    if (notify && scroller) {
        // The scroller gets window size, content size and position, in this order, even when the
        // position did not change.
        int info[3] = {vertical ? m_height : m_width, vertical ? GetViewHeight() : GetViewWidth(), scroll};
        const ControlWatch watch(m_lifeline, this);
        TellOutside(scroller, vertical ? EVT_CO_SCROLL_INFO_Y : EVT_CO_SCROLL_INFO_X, info, 0);
        // Once the collection is deleted, the reference scroll and the button pointers are dead
        // too, so the caller is told to stop.
        if (!watch.Stays())
            return false;
    }
    // Read again, because the scroller may have changed the sizes while it was told.
    const long long window = vertical ? m_height : m_width;
    const long long content = vertical ? GetViewHeight() : GetViewWidth();
    Follow(vertical ? m_up : m_left, scroll != 0);
    // With a window of 100 and content of 300, the forward button is disabled from position 200
    // on, the backward one at 0.
    Follow(vertical ? m_down : m_right, window + scroll < content);
    return true;
}

void CommonObjectScrollCollection::ScrollToX(int x, bool notify)
{
    ScrollTo(false, x, notify);
}

void CommonObjectScrollCollection::ScrollToY(int y, bool notify)
{
    ScrollTo(true, y, notify);
}

void CommonObjectScrollCollection::ScrollTo(int line)
{
    ScrollToY(int(std::clamp<long long>(static_cast<long long>(m_lineHeight) * (static_cast<long long>(line) - 1),
                                        INT_MIN, INT_MAX)),
              true);
}

void CommonObjectScrollCollection::FromScroller(bool vertical, int position, int range)
{
    const long long window = vertical ? m_height : m_width;
    const long long content = vertical ? GetViewHeight() : GetViewWidth();
    if (range == 0 || window == content)
        return;
    // Scales the scroller's position to the scrollable distance: 25 of 50, with content 300 and
    // window 100, gives 100. The range check above keeps the division from a zero divisor.
    const int target = Clamp((content - window) * position / range, INT_MIN, INT_MAX);
    if (target != (vertical ? m_scrollY : m_scrollX))
        ScrollTo(vertical, target, false);
}

void CommonObjectScrollCollection::StepBy(bool vertical, int count, int step)
{
    const long long scroll = vertical ? m_scrollY : m_scrollX;
    long long v = scroll;
    // A positive count goes towards the start, and the result snaps to a multiple of the step:
    // from 25 with step 10, count 1 gives 10 and count -1 gives 30. A step of 0 leaves the
    // position as it is.
    if (step != 0)
        v = ((scroll - static_cast<long long>(step) * count) / step) * step;
    v = std::max<long long>(v, 0);
    ScrollTo(vertical, Clamp(std::min<long long>(MaxScroll(vertical), v), 0, INT_MAX), true);
}

void CommonObjectScrollCollection::PageY(int pages, int extra)
{
    // A negative extra asks for one line of overlap, so that a line stays in view from page to
    // page.
    int overlap = extra < 0 ? m_lineHeight : extra;
    // Capped at 10 less than the window's height, so that a page still advances.
    overlap = Clamp(overlap, 0, m_height - 10);
    if (pages < 0)
        overlap = -overlap;
    else if (pages == 0)
        overlap = 0;
    // Positive pages go towards the start. With a window of 100 and an overlap of 10, pages -1
    // moves from 0 to 90, and pages 1 from there back to 0.
    const int target =
        Clamp(static_cast<long long>(m_scrollY) + overlap - static_cast<long long>(pages) * m_height, 0,
              MaxScroll(true));
    if (target != m_scrollY)
        ScrollToY(target, true);
}

void CommonObjectScrollCollection::ScrollBy(bool vertical, int* distance)
{
    if (!distance)
        return;
    // The distance is both input and output: the sender reads back how far the content really
    // went, for instance 20 when 50 was asked and only 20 was left. If the collection was deleted
    // meanwhile, the value stays untouched.
    const int before = vertical ? m_scrollY : m_scrollX;
    if (!ScrollTo(vertical, Clamp(static_cast<long long>(before) + *distance, INT_MIN, INT_MAX), true))
        return;
    *distance = (vertical ? m_scrollY : m_scrollX) - before;
}

bool CommonObjectScrollCollection::HandleEvent(COEvent* e)
{
    // Both halves are signed, since counts and the page overlap may be negative: 0xFFFF0001 as a
    // page event means one page towards the start with the default overlap.
    const int low = short(e->data & 0xFFFF), high = short((e->data >> 16) & 0xFFFF);
    switch (e->code) {
    case EVT_CO_SCROLL_POS_X: FromScroller(false, low, high); return true;
    case EVT_CO_SCROLL_POS_Y: FromScroller(true, low, high); return true;
    case EVT_CO_SCROLLER_ATTACH_X:
        m_scrollerX = e->sender;
        // Scrolling to the present position only serves to send the new scroller its first sizes
        // and position.
        ScrollToX(m_scrollX, true);
        return true;
    case EVT_CO_SCROLLER_ATTACH_Y:
        m_scrollerY = e->sender;
        ScrollToY(m_scrollY, true);
        return true;
    // The answer goes to the attached scroller, not to the sender of the request.
    case EVT_CO_SCROLL_INFO_X_REQUEST: ScrollToX(m_scrollX, true); return true;
    case EVT_CO_SCROLL_INFO_Y_REQUEST: ScrollToY(m_scrollY, true); return true;
    case EVT_CO_SCROLLER_DETACH_X: m_scrollerX = 0; return true;
    case EVT_CO_SCROLLER_DETACH_Y: m_scrollerY = 0; return true;
    case EVT_CO_SCROLL_STEP_X: StepBy(false, low, high); return true;
    case EVT_CO_SCROLL_STEP_Y: StepBy(true, low, high); return true;
    case EVT_CO_SCROLL_BY_X: ScrollBy(false, Distance(e)); return true;
    case EVT_CO_SCROLL_BY_Y: ScrollBy(true, Distance(e)); return true;
    case EVT_CO_SCROLL_PAGE_Y: PageY(low, high); return true;
    default: return CommonObjectCollection::HandleEvent(e);
    }
}

bool CommonObjectScrollCollection::RequestListEvents(long id)
{
    // Stored with a fixed size of 32 bits, which GetListener checks; it returns 0, meaning no
    // listener, for anything else.
    const int32_t listener = int32_t(id);
    SetAdditionalData("nLiNo", &listener, sizeof listener);
    return true;
}

long CommonObjectScrollCollection::GetListener()
{
    long length = 0;
    const void* stored = GetAdditionalData("nLiNo", &length);
    if (!stored || length != sizeof(int32_t))
        return 0;
    int32_t listener;
    std::memcpy(&listener, stored, sizeof listener);
    return listener;
}

void CommonObjectScrollCollection::SetActive()
{
    if (long listener = GetListener())
        TellOutside(listener, EVT_CO_LIST_ACTIVATED, 1L);
}

void CommonObjectScrollCollection::SetInactive()
{
    if (long listener = GetListener())
        TellOutside(listener, EVT_CO_LIST_DEACTIVATED, 1L);
}

void CommonObjectScrollCollection::SetNextField(TextEdit* field)
{
    m_nextField = field;
}

void CommonObjectScrollCollection::SetNextField(CString name)
{
    m_nextName = name;
}

void CommonObjectScrollCollection::SetPrevField(TextEdit* field)
{
    m_prevField = field;
}

void CommonObjectScrollCollection::SetPrevField(CString name)
{
    m_prevName = name;
}

void CommonObjectScrollCollection::MoveFocus(bool backwards)
{
    MoveFocusAlongChain(this, backwards ? m_prevName : m_nextName, backwards ? m_prevField : m_nextField, backwards);
}

void CommonObjectScrollCollection::ScrollForKey(int request, int hint)
{
    long long target = static_cast<long long>(m_scrollY) + request;
    int current = 0;
    const long listener = GetListener();
    const ControlWatch watch(m_lifeline, this);
    const bool answered = listener && TellOutside(listener, EVT_CO_LIST_GET_CURRENT, &current, 0);
    if (!watch.Stays())
        return;
    if (answered && current > 0) {
        const long long g = static_cast<long long>(m_lineHeight) * (current - 1);
        if (m_scrollY <= g && g <= static_cast<long long>(m_scrollY) + m_height - m_lineHeight)
            target = m_scrollY;
        else if (request < 0 || (request == 0 && hint < 0))
            target = g;
        else if (request > 0 || hint > 0)
            target = static_cast<long long>(m_lineHeight) * current - m_height;
        else
            target = m_scrollY;
    }
    ScrollToY(Clamp(target, 0, MaxScroll(true)), true);
}

int CommonObjectScrollCollection::DispatchKeyboardMessage(unsigned int message, unsigned int key, long data,
                                                          bool& handled)
{
    handled = true;
    // The typed text is taken out and returned only by some paths: a character extends it, a key
    // this switch does not handle restores it, and a navigation key leaves it empty.
    CString taken = m_typeAhead;
    m_typeAhead.Empty();
    const unsigned long now = animTimeGetTime();
    // The unsigned difference stays right when the clock wraps around. After more than two seconds
    // the typed text starts anew.
    if (now - m_lastKeyTime > kTypeAheadMs)
        taken.Empty();
    m_lastKeyTime = now;
    const long listener = GetListener();
    if (message == WM_CHAR) {
        if (key == '\t') {
            MoveFocus(Held(data, VK_SHIFT, -2, -3));
            return 1;
        }
        // Set before the listener is told, so that it can read the whole text through
        // GetTypeAhead.
        m_typeAhead = taken + CString(char(key));
        if (listener)
            TellOutside(listener, EVT_CO_LIST_KEY, long(key));
        return 1;
    }
    if (message != WM_KEYDOWN)
        return 1;
    const bool ctrl = Held(data, VK_CONTROL, -1, -3);
    bool scrolls = true;
    int request = 0, hint = 0;
    switch (key) {
    case VK_BACK:
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_INSERT:
    case VK_DELETE:
    case VK_F5: scrolls = false; break;
    case VK_PRIOR: request = -m_height; break;
    case VK_NEXT: request = m_height; break;
    // Added to the present position this may overshoot; ScrollForKey clamps it to the end.
    case VK_END: request = Clamp(static_cast<long long>(GetViewHeight()) - m_height, INT_MIN, INT_MAX); break;
    case VK_HOME: request = -m_scrollY; break;
    case VK_UP: request = -m_lineHeight; break;
    case VK_DOWN: request = m_lineHeight; break;
    // Left and right do not scroll by themselves; the hint only tells ScrollForKey to which edge a
    // current line out of view is brought.
    case VK_LEFT: hint = -m_lineHeight; break;
    case VK_RIGHT: hint = m_lineHeight; break;
    case 'A':
    case 'C':
    case 'D':
        // Only with Ctrl are these letters passed on as keys; otherwise they are typed text, which
        // arrives as WM_CHAR.
        if (ctrl) {
            scrolls = false;
            break;
        }
        [[fallthrough]];
    default:
        // A letter's key-down comes before its WM_CHAR, so the text typed so far has to survive
        // it.
        m_typeAhead = taken;
        return 1;
    }
    // The listener may delete the collection in response to the key, for instance Return or
    // Escape.
    const ControlWatch watch(m_lifeline, this);
    if (listener)
        TellOutside(listener, EVT_CO_LIST_KEY, long(key));
    if (scrolls && watch.Stays())
        ScrollForKey(request, hint);
    return 1;
}

int CommonObjectScrollCollection::DispatchMouseWheelMessage(unsigned int wParam, long, bool& handled)
{
    handled = true;
    // One notch moves about 70 units but at least one line: 7 lines at a line height of 10, 1 line
    // at 100.
    const int lines = m_lineHeight > 0 ? std::max(1, 70 / m_lineHeight) : 1;
    int delta = short((wParam >> 16) & 0xFFFF);
    // Smaller turns count as a full notch, as the division by 120 would make them 0.
    if (delta > -120 && delta < 0)
        delta = -120;
    else if (delta > 0 && delta < 120)
        delta = 120;
    const long long by = static_cast<long long>(m_lineHeight) * (delta / 120) * lines;
    // A positive delta goes towards the start: one notch at line height 10 takes 100 to 30.
    ScrollToY(Clamp(m_scrollY - by, INT_MIN, INT_MAX), true);
    return 1;
}
