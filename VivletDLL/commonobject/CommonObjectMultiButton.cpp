/*
 * Builds button pictures of any length from named pieces. The constructor creates three empty
 * pictures and assigns them to the button's states; SetWidth or SetHeight, whichever fits the
 * orientation, then goes through Compose to ComposeSet, which redraws a picture when its pieces,
 * fill length or tile offset changed. Size limits and tile offset are just stored, so they have to
 * be set before the composing call. The scroll track adds trigger events: each press event is
 * turned into a click message with the mouse position for the notify target.
 */
#include "commonobject/CommonObjectMultiButton.h"

#include "commonobject/CommonObjectScroller.h"
#include "commonobject/OnButtonWithClick.h"
#include "commonobject/WidgetPictures.h"
#include "imaging/CRectWithZOrder.h"
#include "imaging/PDibPicture.h"
#include "imaging/TiledPicture.h"
#include "pages/OnButton.h"
#include "pages/Page.h"
#include "runtime/Project.h"
#include "runtime/TransformMatrix.h"
#include "win32/Window.h"

#include <algorithm>
#include <climits>

namespace {
// Composed pictures longer than this are refused: widget positions are 16-bit on the bus.
constexpr int kMaxLength = 0x7FFF;
}

CommonObjectMultiButton::CommonObjectMultiButton(CommonObjectEventManager* manager, bool horizontal,
                                                 const char* buttonPicture, long notifyID, const char* const names[9],
                                                 bool plainPosition, bool withDrag)
    : CommonObjectButton(manager, KwString(buttonPicture ? buttonPicture : "")), m_horizontal(horizontal),
      m_plainPosition(plainPosition)
{
    Page* page = GetCurrentPage();
    if (!page)
        return;
    // The index is set * 3 + piece, so 4 is the active middle piece. A null array or entry becomes
    // an empty name, which ComposeSet treats as no piece.
    for (int i = 0; i < 9; ++i)
        m_names[i] = names && names[i] ? names[i] : "";
    for (PDibPicture*& picture : m_pictures)
        picture = NewMaskedPicture(0, 0);
    if (OnButton* button = GetOnButton()) {
        Picture* set0[OnButton::kEntries] = {};
        set0[OnButton::EInactive] = m_pictures[0];
        set0[OnButton::EActive] = m_pictures[1];
        set0[OnButton::EFocus] = m_pictures[2];
        // The state sets share the same three picture objects, so one composition updates them
        // all. Here the focus picture stands in as the inactive one; in the third set the active
        // picture does.
        Picture* set1[OnButton::kEntries] = {};
        set1[OnButton::EInactive] = m_pictures[2];
        set1[OnButton::EActive] = m_pictures[1];
        Picture* set2[OnButton::kEntries] = {};
        set2[OnButton::EInactive] = m_pictures[1];
        button->SetPictures(OnButton::StateSet0, set0);
        button->SetPictures(OnButton::StateSet1, set1);
        button->SetPictures(OnButton::StateSet2, set2);
        if (withDrag && !button->GetDragData()) {
            auto* matrix = new TransformMatrix(0, 0);
            page->AddTransformMatrix(matrix);
            // The range is a single point, so there is no room to drag until SetDragInfo widens
            // it.
            button->SetDragData(new OnButton::DragData(matrix, 0, 0, 0, 0, OnButton::kNoBorder));
            CommonObjectButton::SetTransformMatrix(matrix);
        }
    }
    if (notifyID)
        CommonObjectButton::SetNotifyID(notifyID);
}

CommonObjectMultiButton::~CommonObjectMultiButton()
{
    // The button and sprite are read before KillObject, as the pictures' deletion is tied to both.
    DeletePicturesAfter(m_pictures, 3, GetOnButton(), GetActiveObject());
    KillObject();
    CommonObjectButton::SetNotifyID(0);
}

void CommonObjectMultiButton::SetPos(int x, int y)
{
    OnButton::DragData* drag = GetOnButton() ? GetOnButton()->GetDragData() : nullptr;
    // Apply changes x and y in place: with a matrix that shifts by (5, 0), a call for (100, 20) is
    // passed on as (105, 20).
    if (!m_plainPosition && drag && drag->matrix)
        drag->matrix->Apply(x, y);
    CommonObjectButton::SetPos(x, y);
}

void CommonObjectMultiButton::SetMaxSize(int width, int height)
{
    m_maxWidth = width;
    m_maxHeight = height;
}

void CommonObjectMultiButton::SetDragInfo(int minX, int minY, int maxX, int maxY, int x, int y)
{
    OnButton* button = GetOnButton();
    OnButton::DragData* drag = button ? button->GetDragData() : nullptr;
    if (!drag)
        return;
    button->SetDragMinMax(minX, minY, maxX, maxY);
    // The offset is held inside the new range: x = 120 with a range of 0 to 80 gives 80. If the
    // minimum exceeds the maximum, the maximum wins.
    if (drag->matrix)
        drag->matrix->Reinit(std::min(maxX, std::max(x, minX)), std::min(maxY, std::max(y, minY)), 2);
}

void CommonObjectMultiButton::GetDragInfo(int* minX, int* minY, int* maxX, int* maxY, int* x, int* y)
{
    OnButton::DragData* drag = GetOnButton() ? GetOnButton()->GetDragData() : nullptr;
    int ox = 0, oy = 0;
    // Sending the origin through the matrix yields its offset. Without drag data all six values
    // are 0.
    if (drag && drag->matrix)
        drag->matrix->Apply(ox, oy);
    const int values[6] = {drag ? drag->minX : 0, drag ? drag->minY : 0, drag ? drag->maxX : 0,
                           drag ? drag->maxY : 0, ox, oy};
    int* out[6] = {minX, minY, maxX, maxY, x, y};
    for (int i = 0; i < 6; ++i)
        if (out[i])
            *out[i] = values[i];
}

void CommonObjectMultiButton::SetWidth(int width)
{
    if (m_horizontal)
        Compose(true, width);
}

void CommonObjectMultiButton::SetHeight(int height)
{
    if (!m_horizontal)
        Compose(false, height);
}

void CommonObjectMultiButton::Compose(bool horizontal, int length)
{
    if (!GetCurrentPage() || !m_pictures[0])
        return;
    const int maximum = horizontal ? m_maxWidth : m_maxHeight;
    if (maximum && length > maximum)
        length = maximum;
    // A set without its middle piece ends the loop and skips the redraw; sets composed before it
    // keep their new content.
    for (int set = 0; set < 3; ++set)
        if (!ComposeSet(set, horizontal, length))
            return;
    Redraw();
}

// False when the middle piece is missing, which ends the whole composition.
bool CommonObjectMultiButton::ComposeSet(int set, bool horizontal, int length)
{
    PDibPicture* picture = m_pictures[set];
    Composed& composed = m_composed[set];
    // A negative length empties the picture. The fresh record's length of -1 never equals a later
    // f, which is at least 0, so the next composition is drawn anew.
    if (length < 0) {
        composed = Composed{};
        if (picture->GetXSize() || picture->GetYSize())
            ResetMaskedPicture(picture, 0, 0);
        return true;
    }
    Page* page = GetCurrentPage();
    Project* project = page->GetProject();
    Picture* piece[3] = {};
    for (int i = 0; i < 3; ++i) {
        const std::string& name = m_names[set * 3 + i];
        if (project && !name.empty())
            piece[i] = project->Pic(name.c_str(), page->GetScreen(), 0);
    }
    Picture* first = piece[0];
    Picture* middle = piece[1];
    Picture* second = piece[2];
    if (!middle)
        return false;
    auto along = [horizontal](Picture* p) { return p ? (horizontal ? p->GetXSize() : p->GetYSize()) : 0; };
    const int a = along(first), b = along(second);
    const int across = horizontal ? middle->GetYSize() : middle->GetXSize();
    // The middle fills what the ends leave. With ends of 10 and 12, length 100 gives f = 78;
    // length 15 gives 0 and a total of 22, as the ends are not shortened; 40000 gives 32745, for a
    // total of 32767.
    const int f = std::clamp(length - a - b, 0, std::max(0, kMaxLength - a - b));
    if (composed.length == f && composed.tileOffset == m_tileOffset && std::equal(piece, piece + 3, composed.pieces))
        return true;
    std::copy(piece, piece + 3, composed.pieces);
    composed.length = f;
    composed.tileOffset = m_tileOffset;
    const int total = a + f + b;
    if (horizontal)
        ResetMaskedPicture(picture, total, across);
    else
        ResetMaskedPicture(picture, across, total);
    // A horizontal button starts with the first end on the left; a vertical one has the second end
    // on top and the first at the bottom.
    BlitWithHotspot(picture, horizontal ? first : second, 0, 0);
    if (f > 0) {
        // The middle piece comes from the project, so its hotspot is zeroed for the tiling and put
        // back afterwards.
        const int hotX = middle->GetHotX(), hotY = middle->GetHotY();
        middle->SetHotspot(0, 0);
        if (horizontal) {
            // Tiling starts m_tileOffset pixels early and the area cuts off the overhang. With a =
            // 10, f = 78 and an offset of 3, the tiles span 7 to 87 and the area keeps 10 to 87.
            TiledPicture tiles(middle, f + m_tileOffset, across);
            CRectWithZOrder area(a, 0, a + f - 1, across - 1, CRectWithZOrder::kBackground);
            tiles.Blit(picture, a - m_tileOffset, 0, nullptr, &area);
        } else {
            TiledPicture tiles(middle, across, f + m_tileOffset);
            CRectWithZOrder area(0, b, across - 1, b + f - 1, CRectWithZOrder::kBackground);
            tiles.Blit(picture, 0, b - m_tileOffset, nullptr, &area);
        }
        middle->SetHotspot(hotX, hotY);
    }
    if (horizontal)
        BlitWithHotspot(picture, second, a + f, 0);
    else
        BlitWithHotspot(picture, first, 0, b + f);
    picture->SetHotspot(0, 0);
    picture->SetChanged();
    return true;
}

CommonObjectScrollSchiene::CommonObjectScrollSchiene(CommonObjectEventManager* manager, bool horizontal,
                                                     const char* buttonPicture, long notifyID,
                                                     const char* const names[9], int triggerA, int triggerB)
    : CommonObjectMultiButton(manager, horizontal, buttonPicture, notifyID, names, true, false),
      m_triggerA(triggerA), m_triggerB(triggerB)
{
    // The base constructor passes the ID straight to CommonObjectButton, bypassing the override
    // below, so the trigger events are requested here.
    if (notifyID)
        RequestTrackEvents();
}

CommonObjectScrollSchiene::~CommonObjectScrollSchiene() = default;

void CommonObjectScrollSchiene::RequestTrackEvents()
{
    RequestTriggerEvents(GetID(), EVT_CO_TRACK_PRESSED, GetID(), m_triggerA, m_triggerB);
}

long CommonObjectScrollSchiene::SetNotifyID(long id)
{
    const long previous = CommonObjectMultiButton::SetNotifyID(id);
    if (id)
        RequestTrackEvents();
    return previous;
}

bool CommonObjectScrollSchiene::HandleEvent(COEvent* e)
{
    if (e->code != EVT_CO_TRACK_PRESSED)
        return CommonObjectMultiButton::HandleEvent(e);
    const long target = GetNotifyID();
    Page* page = GetCurrentPage();
    // With no target the press still counts as handled and goes no further.
    if (!target || !page)
        return true;
    TrackClickData click{IsHorizontal(), page->GetMousePosX(), page->GetMousePosY()};
    // A window-like child page reports the mouse inside its frame: the frame's insets are added.
    if (HWND window = page->GetPageWindow()) {
        // The window's extra bytes at 4 and 8 are read just when the high word of its user data
        // holds the marker. A low word of 3 at offset 4 adds 4 to x.
        const DWORD marker = DWORD(GetWindowLong(window, GWL_USERDATA));
        if ((marker >> 16) == 0xCAFE) {
            click.x += LOWORD(DWORD(GetWindowLong(window, 4))) + 1;
            click.y += HIWORD(DWORD(GetWindowLong(window, 8))) + 1;
        }
    }
    SendEvent(target, EVT_CO_TRACK_CLICK, &click, int(sizeof click));
    return true;
}
