// The row operations that fill or blend one colour into a destination row (uniform pictures).
#pragma once

#include "imaging/RowKernels.h"

#include <cstdint>

// One destination row: colour and mask pointers at the first pixel, the width, the colour with
// its transparency, and the translucency tables for the 8-bit blends.
using UniRowOp = void (*)(uint8_t* dstData, uint8_t* dstMask, int width,
                          const RowKernels::UniformSource& color, const AlphaTables* tables);

namespace UniRowOps {

// Index into the tables: destination flags & 3 (mask only, no alpha) times 4, plus the picture's
// no-alpha and 24-bit flag bits (flags >> 1 & 3).
constexpr int Index(uint32_t dstFlags, uint32_t ownFlags)
{
    return static_cast<int>((dstFlags & 3) * 4 + ((ownFlags >> 1) & 3));
}

// Operation `index` (0 to 15) walking the destination to the right, or null.
UniRowOp Forward(int index);
// The same walking the destination to the left from its first pixel, or null.
UniRowOp Mirrored(int index);

} // namespace UniRowOps
