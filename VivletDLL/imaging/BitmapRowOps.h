// The row operations of bitmap blits, chosen once per blit by the formats of both sides.
#pragma once

#include <cstdint>

class AlphaTables;

// One row of a blit: destination colour and mask, source colour and mask, the width in pixels
// and the source's translucency tables (8-bit blends only). A side without colour or mask passes
// null; an operation that needs a null pointer does nothing.
using BitmapRowOp = void (*)(uint8_t* dstData, uint8_t* dstMask, const uint8_t* srcData,
                             const uint8_t* srcMask, int width, const AlphaTables* tables);

namespace BitmapRowOps {

// Index into the tables: destination flags & 3 (mask only, no alpha) times 8, plus source
// flags & 7 (mask only, no alpha, 24-bit).
constexpr int Index(uint32_t dstFlags, uint32_t srcFlags)
{
    return static_cast<int>((dstFlags & 3) * 8 + (srcFlags & 7));
}

// Operation `index` (0 to 31) walking the destination to the right, or null.
BitmapRowOp Forward(int index);
// The same operation walking the destination to the left from its first pixel, or null.
BitmapRowOp Mirrored(int index);

} // namespace BitmapRowOps
