// Update rectangles: areas of a screen to repaint, each with the depth of what is drawn there.
#pragma once

#include "imaging/RectPool.h"
#include "mfc/CList.h"

#include <cstddef>
#include <cstdint>

class CRectWithZOrder;

// An update list owns its rectangles: they go back to their pool when cut away or when the
// owner empties the list.
using UpdateRectList = CList<CRectWithZOrder*, CRectWithZOrder*>;

// Edges are inclusive; rows count from the bottom (top is the larger row). A larger z is nearer
// the viewer; kBackground marks an area whose background must be repainted because something
// with transparency lies there. Allocated from a pool of its own.
class CRectWithZOrder : public PooledRect<CRectWithZOrder, 3270> {
public:
    static constexpr int16_t kBackground = -32768;

    int32_t left = 0;
    int32_t bottom = 0;
    int32_t right = -1;
    int32_t top = -1;
    int16_t z = 0;

    CRectWithZOrder() = default;
    CRectWithZOrder(long l, long b, long r, long t, short depth)
        : left(static_cast<int32_t>(l)), bottom(static_cast<int32_t>(b)), right(static_cast<int32_t>(r)),
          top(static_cast<int32_t>(t)), z(depth)
    {
    }

    bool IsEmpty() const { return right < left || top < bottom; }

    bool Overlaps(const CRectWithZOrder& o) const
    {
        return right >= o.left && o.right >= left && top >= o.bottom && o.top >= bottom;
    }

    // The parts of this rectangle outside `cut`, at this rectangle's depth: the full-width bands
    // below and above, then the pieces left and right in the shared rows. Returns how many of
    // the at most four pieces have area.
    int PiecesOutside(const CRectWithZOrder& cut, CRectWithZOrder pieces[4]) const;

    // Returns a rectangle to its pool; null is ignored.
    static void Kill(CRectWithZOrder* rect) { delete rect; }

    // Inserts `rect` (not empty) and keeps the list disjoint: where rectangles overlap, the one
    // of lower depth gives up the shared area; at equal depth the one that leaves fewer pieces
    // does. The list takes `rect` over; it may already be deleted when this returns.
    static void AddRectWithZOrder(UpdateRectList* list, CRectWithZOrder* rect);

    // Removes the area from every entry: an overlapping entry is replaced by its pieces outside
    // the area. A depth of -32767 makes the call do nothing.
    static void RemoveArea(UpdateRectList* list, long left, long bottom, long right, long top, short z);

    // Returns every rectangle of the list to the pool and empties it.
    static void KillAll(UpdateRectList* list);
};
