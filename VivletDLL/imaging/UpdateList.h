// Insertion into and removal from update lists, written over the list interface of the update
// list (positions, AddTail, InsertBefore, GetPrev, GetNext, GetAt, RemoveAt), so the one
// algorithm serves every list of rectangle pointers. The list owns its rectangles.
#pragma once

#include "imaging/CRectWithZOrder.h"

#include <vector>

namespace UpdateList {

// Inserts `rect` (not empty) and keeps the list disjoint: where rectangles overlap, the one of
// lower depth gives up the shared area; at equal depth the one that leaves fewer pieces does.
// The list takes `rect` over; it may already be deleted when this returns.
template <class List>
void Add(List& list, CRectWithZOrder* rect)
{
    // A rectangle standing at `at` that still has to be compared with the entries from `next`
    // towards the front of the list.
    struct Pending {
        decltype(list.GetTailPosition()) at, next;
    };
    std::vector<Pending> work;
    auto at = list.AddTail(rect);
    auto next = at;
    list.GetPrev(next);
    work.push_back({at, next});
    CRectWithZOrder pieces[4], otherPieces[4];
    while (!work.empty()) {
        Pending p = work.back();
        work.pop_back();
        CRectWithZOrder* n = list.GetAt(p.at);
        auto pos = p.next;
        while (pos) {
            auto entryAt = pos;
            CRectWithZOrder* e = list.GetPrev(pos);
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
                    work.push_back({list.AddTail(new CRectWithZOrder(pieces[i])), pos});
                list.RemoveAt(p.at);
                n->Kill();
                break;
            }
            for (int i = 0; i < eCount; ++i)
                list.InsertBefore(entryAt, new CRectWithZOrder(otherPieces[i]));
            // Pieces still waiting to be compared from this entry on start from its own pieces.
            auto replacement = entryAt;
            list.GetPrev(replacement);
            for (Pending& w : work)
                if (w.next == entryAt)
                    w.next = replacement;
            list.RemoveAt(entryAt);
            e->Kill();
        }
    }
}

// Removes the area (left, bottom, right, top) from every entry: an overlapping entry is replaced
// by its pieces outside the area. A depth of -32767 makes the call do nothing.
template <class List>
void RemoveArea(List& list, long left, long bottom, long right, long top, short z)
{
    if (z == -32767 || list.IsEmpty())
        return;
    CRectWithZOrder area(left, bottom, right, top, z);
    CRectWithZOrder pieces[4];
    auto pos = list.GetHeadPosition();
    while (pos) {
        auto entryAt = pos;
        CRectWithZOrder* e = list.GetNext(pos);
        if (!e->Overlaps(area))
            continue;
        int count = e->PiecesOutside(area, pieces);
        for (int i = 0; i < count; ++i)
            list.InsertBefore(entryAt, new CRectWithZOrder(pieces[i]));
        list.RemoveAt(entryAt);
        e->Kill();
    }
}

} // namespace UpdateList
