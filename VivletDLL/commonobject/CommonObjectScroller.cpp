/*
 * Turns a target's scroll figures into a thumb of matching length and place, and turns drags and
 * track clicks back into scroll events. HandleEvent passes visible, total and position to
 * SetScrollInfo, which composes the picture, stores the free range in the button's drag data and
 * moves the drag matrix. A drag arrives in OnPosChanged, which reports the matrix offset to the
 * notify IDs. Both directions share that matrix and the last known offset, so a move set from
 * outside is not echoed. Vertical offsets run from 0 down to a negative minY, and position events
 * carry them negated.
 */
#include "commonobject/CommonObjectScroller.h"

#include "commonobject/OnButtonWithClick.h"
#include "commonobject/WidgetPictures.h"
#include "imaging/PDibPicture.h"
#include "pages/OnButton.h"
#include "pages/Page.h"
#include "runtime/ActiveObject.h"
#include "runtime/AnimTime.h"
#include "runtime/Project.h"
#include "runtime/Sequence.h"
#include "runtime/TransformMatrix.h"

#include <algorithm>
#include <climits>

namespace {
// Thumbs longer than this are never composed: offsets travel as 16-bit halves of a data word.
constexpr int kMaxThumbLength = 0x7FFF;

// Clamps instead of wrapping: a range of 40000 becomes 32767, where a plain cast would give -25536
// and reverse the sign of the range.
short ToShort(long long value)
{
    return short(std::clamp<long long>(value, SHRT_MIN, SHRT_MAX));
}

std::string Copy(const char* name)
{
    return name ? name : "";
}
}

CommonObjectScroller::CommonObjectScroller(CommonObjectEventManager* manager, bool horizontal, bool vertical)
    : CommonObjectButton(manager), m_horizontal(horizontal), m_vertical(vertical)
{
}

CommonObjectScroller::CommonObjectScroller(CommonObjectEventManager* manager, bool horizontal, bool vertical,
                                           const char* buttonPicture, long notifyID, const char* firstEnd,
                                           const char* middle, const char* secondEnd, long notifyID2)
    : CommonObjectButton(manager, KwString(buttonPicture ? buttonPicture : "")), m_horizontal(horizontal),
      m_vertical(vertical)
{
    // The names must be in place before the SetScroller calls below, because Compose looks the
    // pictures up by them. While a focus scroller is being built they are empty, so nothing is
    // composed here.
    m_pieces.names[0] = Copy(firstEnd);
    m_pieces.names[1] = Copy(middle);
    m_pieces.names[2] = Copy(secondEnd);
    m_picture = NewMaskedPicture(0, 0);
    if (vertical)
        SetScrollerHeight(0);
    if (horizontal)
        SetScrollerWidth(0);
    Page* page = GetCurrentPage();
    // Without a button or a page no drag data is set up, which is why the other methods test
    // Drag() for null.
    if (!GetOnButton() || !page) {
        KillObject();
        return;
    }
    RequestPosChangedEvents();
    auto* matrix = new TransformMatrix(0, 0);
    page->AddTransformMatrix(matrix);
    GetOnButton()->SetDragData(new OnButton::DragData(matrix, 0, 0, 0, 0, OnButton::kNoBorder));
    // The base version is called on purpose: the override in this class would find the drag matrix
    // already set and combine it with itself.
    CommonObjectButton::SetTransformMatrix(matrix);
    // The ID is set after the matrix because setting it sends the attach events at once, and a
    // target that answers with scroll information needs the drag data to be ready.
    if (notifyID)
        SetNotifyID(notifyID);
    if (notifyID2)
        m_notifyID2 = notifyID2;
}

CommonObjectScroller::~CommonObjectScroller()
{
    // Sends the detach events while the object is still whole.
    SetNotifyID(0);
    // The base destructor has not run yet, so the button and its sprite may still show this
    // picture; both are passed along with it.
    DeletePictureAfter(m_picture, GetOnButton(), GetActiveObject());
    m_picture = nullptr;
}

OnButton::DragData* CommonObjectScroller::Drag()
{
    return GetOnButton() ? GetOnButton()->GetDragData() : nullptr;
}

// The old target is detached before the new one is attached, so setting the same ID again sends
// both events to it. An ID of 0 only detaches.
long CommonObjectScroller::SetNotifyID(long id)
{
    const long previous = CommonObjectButton::SetNotifyID(id);
    if (previous) {
        if (m_horizontal)
            SendEvent(previous, EVT_CO_SCROLLER_DETACH_X, 0L);
        if (m_vertical)
            SendEvent(previous, EVT_CO_SCROLLER_DETACH_Y, 0L);
    }
    if (id) {
        if (m_horizontal)
            SendEvent(id, EVT_CO_SCROLLER_ATTACH_X, 0L);
        if (m_vertical)
            SendEvent(id, EVT_CO_SCROLLER_ATTACH_Y, 0L);
    }
    return previous;
}

// Unlike SetNotifyID, this sends no attach or detach events and returns 0, not the previous ID.
long CommonObjectScroller::SetNotifyID2(long id)
{
    m_notifyID2 = id;
    return 0;
}

long CommonObjectScroller::GetNotifyID2()
{
    return m_notifyID2;
}

// Stops SetScrollInfo from telling the parent that this child was arranged after a thumb update.
void CommonObjectScroller::UnconventionalMode()
{
    m_conventional = false;
}

// Adds type 4, and type 0 for as long as there is no drag data, as in a bare scroller.
bool CommonObjectScroller::IsObjectType(int type)
{
    return type == 4 || (type == 0 && !Drag()) || CommonObjectButton::IsObjectType(type);
}

// Missing leaves the picture, the remembered pieces and `composed` untouched, so a caller must not
// use the length then. Unchanged still delivers it.
CommonObjectScroller::Composition CommonObjectScroller::Compose(Page* page, ThumbPieces& pieces,
                                                                PDibPicture* picture, bool vertical, int length,
                                                                bool roundUp, int& composed)
{
    Project* project = page ? page->GetProject() : nullptr;
    Picture* piece[3] = {};
    for (int i = 0; i < 3; ++i) {
        if (project && !pieces.names[i].empty())
            piece[i] = project->Pic(pieces.names[i].c_str(), page->GetScreen(), 0);
        if (!piece[i])
            return Composition::Missing;
    }
    auto along = [vertical](Picture* p) { return vertical ? p->GetYSize() : p->GetXSize(); };
    const int a = along(piece[0]), t = along(piece[1]), b = along(piece[2]);
    long long n = 0;
    // With ends of 10 and 10, a middle of 12 and a wanted length of 50, the rest is 30: rounding
    // up gives 3 middles and a thumb of 56, rounding down gives 2 and 44. A middle of zero length
    // is left out, which also avoids dividing by zero.
    if (t > 0) {
        const long long rest = static_cast<long long>(length) - a - b;
        n = roundUp ? (rest - 1) / t + 1 : rest / t;
        // The inner max keeps the upper bound from falling below 0 when the ends alone exceed the
        // limit; std::clamp requires ordered bounds.
        n = std::clamp<long long>(n, 0, std::max(0, (kMaxThumbLength - a - b) / t));
    }
    const int middles = int(n);
    composed = a + b + middles * t;
    // Compares picture pointers, not names, so a name that resolves to another picture leads to a
    // new composition.
    const bool same = pieces.middles == middles && std::equal(piece, piece + 3, pieces.shown);
    if (same)
        return Composition::Unchanged;
    std::copy(piece, piece + 3, pieces.shown);
    pieces.middles = middles;
    // The first end alone sets the thickness of the whole thumb.
    const int across = vertical ? piece[0]->GetXSize() : piece[0]->GetYSize();
    // The vertical thumb is built from y 0 upwards, second end first. In the example of 3 middles
    // they start at 10, 22 and 34, and the first end at 46.
    if (vertical) {
        ResetMaskedPicture(picture, across, composed);
        BlitWithHotspot(picture, piece[2], 0, 0);
        for (int i = 0; i < middles; ++i)
            BlitWithHotspot(picture, piece[1], 0, b + i * t);
        BlitWithHotspot(picture, piece[0], 0, b + middles * t);
    } else {
        ResetMaskedPicture(picture, composed, across);
        BlitWithHotspot(picture, piece[0], 0, 0);
        for (int i = 0; i < middles; ++i)
            BlitWithHotspot(picture, piece[1], a + i * t, 0);
        BlitWithHotspot(picture, piece[2], a + middles * t, 0);
    }
    picture->SetChanged();
    return Composition::Composed;
}

// A count of -1 matches no real number of middles, so the next Compose is bound to draw again.
void CommonObjectScroller::Empty(ThumbPieces& pieces, PDibPicture* picture)
{
    pieces.middles = -1;
    if (picture->GetXSize() || picture->GetYSize())
        ResetMaskedPicture(picture, 0, 0);
}

// Returns the present length when nothing can be composed, so that the range arithmetic in
// SetScrollInfo stays consistent. A negative length empties the picture and gives 0.
int CommonObjectScroller::ComposeThumb(bool vertical, int length)
{
    const int current = vertical ? GetHeight() : GetWidth();
    Page* page = GetCurrentPage();
    if (!page || !m_picture)
        return current;
    if (length < 0) {
        Empty(m_pieces, m_picture);
        return 0;
    }
    int composed = 0;
    switch (Compose(page, m_pieces, m_picture, vertical, length, true, composed)) {
    case Composition::Missing: return current;
    case Composition::Unchanged: return composed;
    case Composition::Composed: break;
    }
    // The sprite gets a new sequence only after a real composition; an unchanged thumb keeps the
    // one it has.
    if (ActiveObject* sprite = GetActiveObject())
        sprite->SetSequence(new FixedSequence(m_picture, sprite));
    return composed;
}

int CommonObjectScroller::SetScrollerWidth(int length)
{
    return ComposeThumb(false, length);
}

int CommonObjectScroller::SetScrollerHeight(int length)
{
    return ComposeThumb(true, length);
}

// Stores the track as a drag range: a thumb of 56 in a track of 200 gives minY -144. SetScrollInfo
// later recovers the 200 from these two numbers, so the track has to be set before scroll
// information is of use.
void CommonObjectScroller::SetHeight(int height)
{
    if (OnButton::DragData* drag = Drag()) {
        drag->minY = m_vertical ? ToShort(static_cast<long long>(GetHeight()) - height) : 0;
        drag->maxY = 0;
    }
}

void CommonObjectScroller::SetWidth(int width)
{
    if (OnButton::DragData* drag = Drag()) {
        drag->minX = 0;
        drag->maxX = m_horizontal ? ToShort(static_cast<long long>(width) - GetWidth()) : 0;
    }
}

// Recording the offset makes the following OnPosChanged see no change, so the target is not told
// about a move it asked for itself. The combined matrix is built on the drag matrix and is
// therefore checked right after it.
void CommonObjectScroller::MoveThumb(int x, int y)
{
    OnButton::DragData* drag = Drag();
    if (!drag || !drag->matrix)
        return;
    drag->matrix->Reinit(x, y, 2);
    m_lastX = x;
    m_lastY = y;
    if (m_combined) {
        m_combined->CheckChanged();
        m_combined->ResetChanged();
    }
}

void CommonObjectScroller::SetScrollInfo(bool vertical, int visible, int total, int position)
{
    OnButton::DragData* drag = Drag();
    const int old = vertical ? GetHeight() : GetWidth();
    const int range = drag ? (vertical ? -drag->minY : drag->maxX) : 0;
    // Read before composing, because the thumb's length changes below while the track has to stay
    // the same.
    const int track = old + range;
    const unsigned code = vertical ? EVT_CO_CHILD_SCROLLER_Y : EVT_CO_CHILD_SCROLLER_X;
    // These calls are virtual, so a focus scroller composes its three pictures here.
    auto compose = [&](int length) { return vertical ? SetScrollerHeight(length) : SetScrollerWidth(length); };
    auto setRange = [&](int free) {
        if (!drag)
            return;
        if (vertical)
            drag->minY = ToShort(-static_cast<long long>(free));
        else
            drag->maxX = ToShort(free);
    };
    if (visible > 0 && visible < total) {
        // For a track of 200 with 50 of 200 visible, the wanted length is 50. If the pieces make
        // it 56, the free range is 144, and position 75 of a possible 150 puts the thumb at 72.
        // The 64-bit products keep large contents from overflowing.
        const int length = compose(int(static_cast<long long>(track) * visible / total));
        if (length != 0 && old == 0)
            Notify(code, 1L);
        const int free = std::max(0, track - length);
        setRange(free);
        if (drag && drag->matrix) {
            long long g = 0;
            if (free > 0)
                g = std::clamp<long long>(static_cast<long long>(free) * position /
                                              (static_cast<long long>(total) - visible),
                                          0, free);
            if (vertical)
                MoveThumb(drag->matrix->GetOffsetX(), -int(g));
            else
                MoveThumb(int(g), drag->matrix->GetOffsetY());
        }
        if (m_conventional && GetParent())
            GetParent()->OnChildArranged(GetID());
    } else {
        // Nothing to scroll: the thumb shrinks to 0 and the whole track goes into the range, so
        // the next call can still work out the track's length.
        const int length = compose(-1);
        setRange(track - length);
        if (old != 0)
            Notify(code, 0L);
    }
}

void CommonObjectScroller::SetScrollInfoY(int visible, int total, int position)
{
    if (m_vertical)
        SetScrollInfo(true, visible, total, position);
}

void CommonObjectScroller::SetScrollInfoX(int visible, int total, int position)
{
    if (m_horizontal)
        SetScrollInfo(false, visible, total, position);
}

// Called as the thumb moves. The offset is found by sending the point 0,0 through the drag matrix,
// since the arguments are not used.
bool CommonObjectScroller::OnPosChanged(int, int)
{
    if (!GetNotifyID() && !m_notifyID2)
        return true;
    OnButton::DragData* drag = Drag();
    int x = 0, y = 0;
    if (drag && drag->matrix)
        drag->matrix->Apply(x, y);
    if (x == m_lastX && y == m_lastY)
        return true;
    m_lastX = x;
    m_lastY = y;
    const int maxX = drag ? drag->maxX : 0, minY = drag ? drag->minY : 0;
    if (maxX > 0)
        SendToTargets(EVT_CO_SCROLL_POS_X, COPackXY(short(x), short(maxX)), false, false);
    // Targets receive positive numbers: an offset of -30 in a range down to -120 is sent as 30 of
    // 120.
    if (minY < 0)
        SendToTargets(EVT_CO_SCROLL_POS_Y, COPackXY(short(-y), short(-minY)), false, true);
    return true;
}

void CommonObjectScroller::SendToTargets(unsigned code, long value, bool withBy, bool vertical)
{
    // Both IDs are copied into the list before the first event goes out, so a handler that changes
    // them does not affect this round.
    for (long target : {GetNotifyID(), m_notifyID2}) {
        if (!target)
            continue;
        SendEvent(target, code, value);
        if (withBy) {
            // The pointer refers to a local variable and must not be kept by the receiver.
            int none = 0;
            SendEvent(target, vertical ? EVT_CO_SCROLL_BY_Y : EVT_CO_SCROLL_BY_X, &none, 0);
        }
    }
}

// Pages by one thumb length towards the click and does nothing for a click on the thumb itself.
// Only events are sent; the matrix stays as it is until the thumb is moved by other means.
void CommonObjectScroller::TrackClick(const TrackClickData& click)
{
    OnButton::DragData* drag = Drag();
    int ox = 0, oy = 0;
    if (drag && drag->matrix)
        drag->matrix->Apply(ox, oy);
    const POINT track = GetPos();
    int nx = ox, ny = oy;
    if (click.horizontal) {
        const int w = GetWidth();
        if (click.x > track.x + ox + w)
            nx = ox + w;
        else if (click.x < track.x + ox)
            nx = ox - w;
    } else {
        const int h = GetHeight();
        if (click.y > track.y + oy + h)
            ny = oy + h;
        else if (click.y < track.y + oy)
            ny = oy - h;
    }
    if (nx == ox && ny == oy)
        return;
    const int maxX = drag ? drag->maxX : 0, minY = drag ? drag->minY : 0;
    // Horizontally the new offset itself is sent, clamped to the range.
    if (maxX > 0)
        SendToTargets(EVT_CO_SCROLL_POS_X, COPackXY(short(std::clamp(nx, 0, maxX)), short(maxX)), true, false);
    if (minY < 0) {
        ny = std::clamp(ny, minY, 0);
        // Vertically only the direction is sent, in the low half: a thumb of 40 at offset -50 that
        // is clicked above goes to -10, which gives 1. If clamping leaves the offset where it was,
        // the direction is 0.
        const int direction = ny > oy ? 1 : ny < oy ? -1 : 0;
        SendToTargets(EVT_CO_SCROLL_PAGE_Y, long((0xFFFFL << 16) | (direction & 0xFFFF)), true, true);
    }
}

// Scroller events count as handled even when their data is refused or the axis does not apply;
// they do not reach the button.
bool CommonObjectScroller::HandleEvent(COEvent* e)
{
    OnButton::DragData* drag = Drag();
    const bool matrix = drag && drag->matrix;
    // A block shorter than three ints is refused; a bare pointer (length 0) is taken as sent.
    const bool info = e->Pointer() && (e->length == 0 || e->length >= int(3 * sizeof(int)));
    switch (e->code) {
    case EVT_CO_SCROLL_INFO_X:
        if (info) {
            const int* v = static_cast<const int*>(e->Pointer());
            SetScrollInfoX(v[0], v[1], v[2]);
        }
        return true;
    case EVT_CO_SCROLL_INFO_Y:
        if (info) {
            const int* v = static_cast<const int*>(e->Pointer());
            SetScrollInfoY(v[0], v[1], v[2]);
        }
        return true;
    // The offset of the other axis is read back from the matrix and passed on unchanged.
    case EVT_CO_SET_SCROLLER_X:
        if (m_horizontal && matrix)
            MoveThumb(int(e->data), drag->matrix->GetOffsetY());
        return true;
    case EVT_CO_SET_SCROLLER_Y:
        if (m_vertical && matrix)
            MoveThumb(drag->matrix->GetOffsetX(), -int(e->data));
        return true;
    case EVT_CO_TRACK_CLICK:
        if ((GetNotifyID() || m_notifyID2) && e->Pointer() &&
            (e->length == 0 || e->length >= int(sizeof(TrackClickData))))
            TrackClick(*static_cast<const TrackClickData*>(e->Pointer()));
        return true;
    default: return CommonObjectButton::HandleEvent(e);
    }
}

POINT CommonObjectScroller::GetPos()
{
    ActiveObject* sprite = GetActiveObject();
    if (!sprite)
        return CommonObjectButton::GetPos(); // the place kept from the sprite
    const CPoint32 p = sprite->GetNextPosition(animTimeGetTime());
    int x = p.x, y = p.y;
    OnButton::DragData* drag = Drag();
    // The sprite's position includes the drag offset; taking it out leaves the track's place,
    // which TrackClick relies on.
    if (drag && drag->matrix)
        drag->matrix->ApplyInverse(x, y);
    if (Picture* picture = ShownPicture()) {
        x -= picture->GetHotX();
        y -= picture->GetHotY();
    }
    return POINT{x, y};
}

// Adds the drag offset that GetPos takes out, so moving the track carries the thumb along.
void CommonObjectScroller::SetPos(int x, int y)
{
    OnButton::DragData* drag = Drag();
    if (drag && drag->matrix)
        drag->matrix->Apply(x, y);
    CommonObjectButton::SetPos(x, y);
}

// A matrix from outside must not replace the drag matrix, or dragging would no longer move the
// sprite. The two are combined instead, and null goes back to the drag matrix alone.
void CommonObjectScroller::SetTransformMatrix(TransformMatrix* matrix)
{
    OnButton::DragData* drag = Drag();
    Page* page = GetCurrentPage();
    if (!drag || !drag->matrix || !page) {
        CommonObjectButton::SetTransformMatrix(matrix);
        return;
    }
    if (!matrix) {
        m_combined = nullptr;
        CommonObjectButton::SetTransformMatrix(drag->matrix);
        return;
    }
    m_combined = new TransformMatrix(drag->matrix, matrix);
    // The page is given each combined matrix; this class only drops its pointer and never deletes
    // one.
    page->AddTransformMatrix(m_combined);
    CommonObjectButton::SetTransformMatrix(m_combined);
}

CommonObjectFocusScroller::CommonObjectFocusScroller(CommonObjectEventManager* manager, bool horizontal,
                                                     bool vertical, const char* buttonPicture, long notifyID,
                                                     const char* const names[9], long notifyID2)
    : CommonObjectScroller(manager, horizontal, vertical, buttonPicture, notifyID, nullptr, nullptr, nullptr,
                           notifyID2)
{
    // The base constructor may have given up already; the pictures then stay null, which
    // ComposeAll checks.
    if (!GetCurrentPage() || !GetOnButton())
        return;
    for (int set = 0; set < 3; ++set) {
        for (int i = 0; i < 3; ++i)
            m_pieces[set].names[i] = Copy(names ? names[set * 3 + i] : nullptr);
        m_pictures[set] = NewMaskedPicture(0, 0);
    }
    Picture* entries[OnButton::kEntries] = {};
    entries[OnButton::EInactive] = m_pictures[0];
    entries[OnButton::EActive] = m_pictures[1];
    entries[OnButton::EFocus] = m_pictures[2];
    // Installed once, because composing later changes these same pictures in place.
    GetOnButton()->SetPictures(OnButton::StateSet0, entries);
}

CommonObjectFocusScroller::~CommonObjectFocusScroller()
{
    DeletePicturesAfter(m_pictures, 3, GetOnButton(), GetActiveObject());
    KillObject();
}

// Rounds down, unlike the plain scroller, and reports the length of the inactive set. If a set
// lacks a piece, the present length is returned, though earlier sets may already be redrawn.
int CommonObjectFocusScroller::ComposeAll(bool vertical, int length)
{
    const int current = vertical ? GetHeight() : GetWidth();
    Page* page = GetCurrentPage();
    if (!page || !m_pictures[0])
        return current;
    if (length < 0) {
        for (int set = 0; set < 3; ++set)
            Empty(m_pieces[set], m_pictures[set]);
        return 0;
    }
    int result = 0;
    for (int set = 0; set < 3; ++set) {
        int composed = 0;
        if (Compose(page, m_pieces[set], m_pictures[set], vertical, length, false, composed) ==
            Composition::Missing)
            return current;
        if (set == 0)
            result = composed;
    }
    return result;
}

// For an axis it does not scroll along, it returns the present size and leaves the pictures alone,
// as both axes would draw into the same three.
int CommonObjectFocusScroller::SetScrollerWidth(int length)
{
    return IsHorizontal() ? ComposeAll(false, length) : GetWidth();
}

int CommonObjectFocusScroller::SetScrollerHeight(int length)
{
    return IsVertical() ? ComposeAll(true, length) : GetHeight();
}
