/*
 * Assembles a window frame from masks, tiled fills and a clip, and lets two handles drive it. A
 * handle's move arrives in OnChildPosChanged: the resize handle leads to SetFrame, which gives the
 * parts new rectangles, and the drag handle to SetPos, which shifts the whole collection. The
 * frame's rectangle is kept in its own fields, apart from what the children cover, and is updated
 * after the parts are placed.
 */
#include "commonobject/CommonObjectFrame.h"

#include "commonobject/COLayoutFill.h"
#include "commonobject/CommonObjectClip.h"
#include "commonobject/CommonObjectMask.h"
#include "commonobject/CommonObjectTiledObject.h"

#include <algorithm>

namespace {
constexpr short kBorderZ = 1, kBackgroundZ = 2, kHandleZ = 3;

void Place(ICommonObject* part, int x, int y, int width, int height)
{
    part->SetPos(x, y);
    part->SetWidth(width);
    part->SetHeight(height);
}
}

CommonObjectFrame::CommonObjectFrame(CommonObjectEventManager* manager, ICommonObject* content, int x, int y,
                                     int width, int height)
    : CommonObjectCollection(manager)
{
    width = std::max(width, kMinSize);
    height = std::max(height, kMinSize);
    const int ix = x + kBorder, iy = y + kBorder, iw = width - 2 * kBorder, ih = height - 2 * kBorder;
    m_background = new CommonObjectTiledObject(manager, kBackgroundZ, ix, iy, iw, ih, 230, 220, 210, 0);
    m_inner = new CommonObjectMask(manager, kHandleZ, false, false, false, true, ix, iy, iw, ih, false);
    m_border = new CommonObjectTiledObject(manager, kBorderZ, x, y, width, height, 128, 128, 128, 0);
    m_dragHandle = new CommonObjectMask(manager, kHandleZ, true, true, false, false, x, y, width, height, false);
    m_resizeHandle = new CommonObjectMask(manager, kHandleZ, true, true, false, false, x + width - kBorder, y,
                                          kBorder, kBorder, false);
    m_clip = new CommonObjectClip(manager, ix, iy, iw, ih, true);
    m_clip->SetLayout(new CONoLayout(ix, iy, iw, ih));
    if (content)
        m_clip->AddObject(content);
    // The casts give the braced list a single element type, which the loop needs to deduce it.
    for (ICommonObject* part : {static_cast<ICommonObject*>(m_background), static_cast<ICommonObject*>(m_inner),
                                static_cast<ICommonObject*>(m_border), static_cast<ICommonObject*>(m_dragHandle),
                                static_cast<ICommonObject*>(m_resizeHandle), static_cast<ICommonObject*>(m_clip)})
        AddObject(part);
    m_dragHandle->RequestPosChangedEvents();
    m_resizeHandle->RequestPosChangedEvents();
    m_clip->Arrange();
    m_x = x, m_y = y, m_width = width, m_height = height;
}

void CommonObjectFrame::SetPos(int x, int y)
{
    const POINT children = CommonObjectCollection::GetPos();
    // Moves by distance, because the children's corner can differ from the frame's: children at
    // 95, the frame at 100 and a new x of 110 send the children to 105.
    CommonObjectCollection::SetPos(children.x + x - m_x, children.y + y - m_y);
    m_x = x;
    m_y = y;
}

void CommonObjectFrame::SetFrame(int x, int y, int width, int height)
{
    width = std::max(width, kMinSize);
    height = std::max(height, kMinSize);
    const int ix = x + kBorder, iy = y + kBorder, iw = width - 2 * kBorder, ih = height - 2 * kBorder;
    Place(m_background, ix, iy, iw, ih);
    Place(m_inner, ix, iy, iw, ih);
    Place(m_border, x, y, width, height);
    Place(m_dragHandle, x, y, width, height);
    Place(m_resizeHandle, x + width - kBorder, y, kBorder, kBorder);
    Place(m_clip, ix, iy, iw, ih);
    m_clip->Arrange();
    m_x = x, m_y = y, m_width = width, m_height = height;
}

bool CommonObjectFrame::OnChildPosChanged(long child, int x, int y)
{
    if (child == m_resizeHandle->GetID() && m_resizeHandle->IsActive()) {
        // The handle's left side lies kBorder inside the frame's right side, and its y is the
        // frame's bottom. A position that matches the current rectangle changes nothing.
        if (x - m_x + kBorder != m_width || y != m_y) {
            // The top edge stays: a handle dragged above it gives the smallest frame below it.
            const int top = m_y + m_height;
            // For a frame at (100, 50) sized 200 by 100, top is 150: a handle at (250, 145) gives
            // width 155 and bottom 139, so the height is 11.
            const int width = std::max(x - m_x + kBorder, kMinSize);
            const int bottom = std::min(y, top - kMinSize);
            SetFrame(m_x, bottom, width, top - bottom);
        }
        return true;
    }
    if (child == m_dragHandle->GetID() && m_dragHandle->IsActive()) {
        if (x != m_x || y != m_y) {
            SetPos(x, y);
            // SetPos shifts the handle with the other parts although the drag had already moved
            // it: dragged from 100 to 110, it would stand at 120 without this.
            m_dragHandle->SetPos(x, y);
        }
        return true;
    }
    return true;
}
