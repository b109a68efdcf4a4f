/*
 * Sizes and positions a collection's children within the layout's rectangle. Anchors and scroll
 * positions both become a fraction of the free room, position over range, so one formula per axis
 * serves them all. The scroll setters only store values; the next ArrangeCollection applies them.
 */
#include "commonobject/COGenericLayout.h"

#include "commonobject/ICommonObject.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

int Fit(int64_t value)
{
    return int(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

} // namespace

COGenericLayout::COGenericLayout(int x, int y, int width, int height) : COLayout(x, y, width, height)
{
}

void COGenericLayout::ArrangeCollection(ICommonObjectCollection* collection)
{
    for (ICommonObject* child = collection->GetFirstLivingChild(); child; child = child->GetNextLivingSibling()) {
        COLayoutInfo info = COLayoutInfo::Of(child);
        const int* o = info.offset;
        // Sizes are redone only for a changed layout, and before the position, which reads the
        // child's size back.
        if (IsChanged()) {
            child->SetWidth(Fit(int64_t(m_width) - o[0] - o[2]));
            child->SetHeight(Fit(int64_t(m_height) - o[1] - o[3]));
        }
        // With -1 left in place by an unknown anchor, the child keeps its coordinate on that axis.
        int h = -1, v = -1;
        switch (info.horizontal) {
        case 'L': h = 0; break;
        case 'C': h = m_hRange / 2; break;
        case 'R': h = m_hRange; break;
        case 'S': h = m_hPos; break;
        default: break;
        }
        switch (info.vertical) {
        case 'B': v = m_vRange; break;
        case 'C': v = m_vRange / 2; break;
        case 'S': v = m_vPos; break;
        case 'T': v = 0; break;
        default: break;
        }
        // In 64 bits: the free room times a scroll position outgrows 32 bits long before either does.
        POINT pos = child->GetPos();
        int64_t x = pos.x, y = pos.y;
        if (h >= 0)
            x = int64_t(m_x) + o[0] +
                (m_hRange ? (int64_t(m_width) - o[0] - o[2] - child->GetWidth()) * h / m_hRange : 0);
        // Here y grows upwards, so the fraction is reversed. With height 100, top offset 10,
        // bottom offset 20 and a child 30 high, 40 are free: 'T' gives m_y + 60, 'B' m_y + 20.
        if (v >= 0)
            y = int64_t(m_y) + o[3] +
                (m_vRange ? (int64_t(m_height) - o[1] - o[3] - child->GetHeight()) * (int64_t(m_vRange) - v) / m_vRange
                          : 0);
        child->SetPos(Fit(x), Fit(y));
    }
    // Cleared after the loop, because each child tests the flag.
    ClearChanged();
}

void COGenericLayout::SetScrollX(int pos, int range)
{
    m_hPos = pos;
    m_hRange = range;
}

void COGenericLayout::SetScrollY(int pos, int range)
{
    m_vPos = pos;
    m_vRange = range;
}

COLayoutFixedWidth::COLayoutFixedWidth(int x, int y, int width, int height) : COGenericLayout(x, y, width, height)
{
}

void COLayoutFixedWidth::SetWidth(int)
{
}
