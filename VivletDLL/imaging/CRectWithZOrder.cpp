#include "imaging/CRectWithZOrder.h"

#include <algorithm>
#include <vector>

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

void CRectWithZOrder::AddRectWithZOrder(UpdateRectList* list, CRectWithZOrder* rect)
{
    if (!list || !rect)
        return;
    // A rectangle standing at `at` that still has to be compared with the entries from `next`
    // towards the front of the list.
    struct Pending {
        POSITION at, next;
    };
    // Reused from call to call: an insertion allocates no container of its own.
    thread_local std::vector<Pending> work;
    work.clear();
    POSITION at = list->AddTail(rect);
    POSITION next = at;
    list->GetPrev(next);
    work.push_back({at, next});
    CRectWithZOrder pieces[4], otherPieces[4];
    while (!work.empty()) {
        Pending p = work.back();
        work.pop_back();
        CRectWithZOrder* n = list->GetAt(p.at);
        POSITION pos = p.next;
        while (pos) {
            POSITION entryAt = pos;
            CRectWithZOrder* e = list->GetPrev(pos);
            if (!e->Overlaps(*n))
                continue;
            int nCount = n->PiecesOutside(*e, pieces);
            bool newGivesUp = e->z > n->z;
            int eCount = 0;
            if (e->z == n->z) {
                eCount = e->PiecesOutside(*n, otherPieces);
                newGivesUp = nCount < eCount;
            } else if (!newGivesUp) {
                eCount = e->PiecesOutside(*n, otherPieces);
            }
            if (newGivesUp) {
                for (int i = 0; i < nCount; ++i)
                    work.push_back({list->AddTail(new CRectWithZOrder(pieces[i])), pos});
                list->RemoveAt(p.at);
                Kill(n);
                break;
            }
            if (eCount > 0) {
                // The entry gives way to its pieces, in order, before the place where it stood; the
                // last piece takes over the entry's own place and rectangle, so that nothing is
                // allocated for it and pieces still waiting to be compared from this entry on
                // start from that last piece, as from every other.
                for (int i = 0; i + 1 < eCount; ++i)
                    list->InsertBefore(entryAt, new CRectWithZOrder(otherPieces[i]));
                *e = otherPieces[eCount - 1];
                continue;
            }
            // Pieces still waiting to be compared from this entry on start from the one before it.
            POSITION replacement = entryAt;
            list->GetPrev(replacement);
            for (Pending& w : work)
                if (w.next == entryAt)
                    w.next = replacement;
            list->RemoveAt(entryAt);
            Kill(e);
        }
    }
}

void CRectWithZOrder::RemoveArea(UpdateRectList* list, long left, long bottom, long right, long top, short z)
{
    if (!list || z == -32767 || list->IsEmpty())
        return;
    CRectWithZOrder area(left, bottom, right, top, z);
    CRectWithZOrder pieces[4];
    POSITION pos = list->GetHeadPosition();
    while (pos) {
        POSITION entryAt = pos;
        CRectWithZOrder* e = list->GetNext(pos);
        if (!e->Overlaps(area))
            continue;
        int count = e->PiecesOutside(area, pieces);
        for (int i = 0; i < count; ++i)
            list->InsertBefore(entryAt, new CRectWithZOrder(pieces[i]));
        list->RemoveAt(entryAt);
        Kill(e);
    }
}

void CRectWithZOrder::KillAll(UpdateRectList* list)
{
    if (!list)
        return;
    while (!list->IsEmpty())
        Kill(list->RemoveHead());
}
