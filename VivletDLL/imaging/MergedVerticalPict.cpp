/*
 * Stacks up to three pictures into this picture's own bitmap. The constructor and SetHeight both
 * lead to Compose, which works out the common hot-spot column and the width, resizes and clears
 * the bitmap, and draws bottom, middle and top in that order.
 */
#include "imaging/MergedVerticalPict.h"

#include "imaging/CRectWithZOrder.h"

#include <algorithm>
#include <climits>

MergedVerticalPict::MergedVerticalPict(Picture* top, Picture* bottom, Picture* middle, int height)
    : PDibPicture(24, top ? top->GetXSize() : 0, height, 0, 0)
    , m_top(top)
    , m_bottom(bottom)
    , m_middle(middle)
    , m_requestedHeight(height)
{
    Compose();
}

void MergedVerticalPict::SetHeight(int height)
{
    // An unchanged height returns without drawing, so the bitmap keeps the pieces as they looked
    // at the last Compose.
    if (height == m_requestedHeight)
        return;
    m_requestedHeight = height;
    Compose();
}

void MergedVerticalPict::Compose()
{
    Picture* pieces[] = {m_bottom, m_middle, m_top};
    int minHot = INT_MAX, maxHot = INT_MIN;
    for (Picture* p : pieces) {
        if (p) {
            minHot = std::min(minHot, p->GetHotX());
            maxHot = std::max(maxHot, p->GetHotX());
        }
    }
    // Without pieces the limits are still at their extremes; zeroing them keeps the subtraction
    // below from overflowing.
    if (maxHot < minHot)
        minHot = maxHot = 0;
    m_deltaX = maxHot - minHot;
    // Hot spots 5 and 8 with widths 10 and 12 put the left edges at 3 and 0, so the width is 13.
    long long width = 0;
    for (Picture* p : pieces)
        if (p)
            width = std::max(width, static_cast<long long>(maxHot) - p->GetHotX() + p->GetXSize());
    const int height = m_requestedHeight;
    Reinit(24, static_cast<int>(std::min<long long>(width, INT_MAX)), height, 1, 1, 0);
    BitmapPicture::Clear(0, 0, 0, 255);

    // Placed with its hot spot at column maxHot, a piece's left edge lands at maxHot - its own.
    auto draw = [&](Picture* p, int row, CRectWithZOrder* area) {
        if (p)
            p->Blit(this, maxHot, row + p->GetHotY(), nullptr, area);
    };
    int l = m_bottom ? m_bottom->GetYSize() : 0;
    draw(m_bottom, 0, nullptr);
    const int middleHeight = m_middle ? m_middle->GetYSize() : 0;
    const int topHeight = m_top ? m_top->GetYSize() : 0;
    // A middle piece of height 0 would keep the loop from advancing.
    if (middleHeight > 0) {
        // With height 100, bottom 20, middle 30 and top 10, whole copies start at rows 20 and 50;
        // the one at 80 is drawn through an area from 80 to 90, where the top begins.
        for (; l < height - middleHeight; l += middleHeight)
            draw(m_middle, l, nullptr);
        CRectWithZOrder rest(0, l, m_width, height - topHeight, CRectWithZOrder::kBackground);
        if (height - topHeight >= l)
            draw(m_middle, l, &rest);
    }
    m_topOffset = height - topHeight;
    draw(m_top, m_topOffset, nullptr);
}
