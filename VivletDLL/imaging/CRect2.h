// The plain rectangle of the picture interfaces: placed areas and clip rectangles.
#pragma once

#include "imaging/RectPool.h"

#include <cstddef>
#include <cstdint>

class CPtrList;

// Edges are inclusive; rows count from the bottom, so top is the larger row. Empty when
// right < left or top < bottom. Allocated from a pool of its own.
class CRect2 : public PooledRect<CRect2, 4087> {
public:
    int32_t left = 0;
    int32_t top = -1;
    int32_t right = -1;
    int32_t bottom = 0;

    CRect2() = default;
    CRect2(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}

    bool IsEmpty() const { return right < left || top < bottom; }
    void SetEmpty() { left = 0, top = -1, right = -1, bottom = 0; }

    // Adds the area of this rectangle (top and bottom put in order) to a list of disjoint
    // CRect2 pointers, which then covers the union of its old entries and this rectangle, still
    // with disjoint entries. The list owns the copies it receives.
    void AddToList(CPtrList* list) const;
};
