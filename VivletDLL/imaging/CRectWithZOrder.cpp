#include "imaging/CRectWithZOrder.h"

#include <algorithm>

int CRectWithZOrder::PiecesOutside(const CRectWithZOrder& cut, CRectWithZOrder pieces[4]) const
{
    int n = 0;
    if (bottom < cut.bottom)
        pieces[n++] = CRectWithZOrder(left, bottom, right, cut.bottom - 1, z);
    if (top > cut.top)
        pieces[n++] = CRectWithZOrder(left, cut.top + 1, right, top, z);
    int32_t low = std::max(bottom, cut.bottom), high = std::min(top, cut.top);
    if (left < cut.left)
        pieces[n++] = CRectWithZOrder(left, low, cut.left - 1, high, z);
    if (right > cut.right)
        pieces[n++] = CRectWithZOrder(cut.right + 1, low, right, high, z);
    return n;
}
