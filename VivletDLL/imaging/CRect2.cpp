/*
 * Adds a rectangle to a list of disjoint ones by cutting away what each entry covers and appending
 * the remaining parts as new objects.
 */
#include "imaging/CRect2.h"

#include "imaging/CRectWithZOrder.h"

#include <algorithm>
#include <vector>

void CRect2::AddToList(CPtrList* list) const
{
    if (!list)
        return;
    // The new area gives up whatever the list already covers; what is left of it is added.
    std::vector<CRectWithZOrder> parts{
        CRectWithZOrder(left, std::min(top, bottom), right, std::max(top, bottom), 0)};
    if (parts.front().IsEmpty())
        return;
    CRectWithZOrder pieces[4];
    for (POSITION pos = list->GetHeadPosition(); pos && !parts.empty();) {
        const CRect2* e = static_cast<const CRect2*>(list->GetNext(pos));
        CRectWithZOrder entry(e->left, e->bottom, e->right, e->top, 0);
        std::vector<CRectWithZOrder> outside;
        // Against an entry over columns 0 to 4, a part over columns 0 to 9 in the same rows
        // shrinks to 5 to 9; a part wholly covered leaves nothing.
        for (const CRectWithZOrder& part : parts) {
            if (!part.Overlaps(entry)) {
                outside.push_back(part);
                continue;
            }
            int n = part.PiecesOutside(entry, pieces);
            outside.insert(outside.end(), pieces, pieces + n);
        }
        parts.swap(outside);
    }
    // Appending waits until the walk is over, so the new parts are never compared with themselves.
    for (const CRectWithZOrder& part : parts)
        list->AddTail(new CRect2(part.left, part.top, part.right, part.bottom));
}
