// Nearest-neighbour sampling for scaled pictures: the index maps and the row blenders that read a
// 24-bit source row through a column map.
#pragma once

#include <cstdint>

// One destination row: destination colour and mask, source colour and mask rows, the column map
// from the first drawn column on, and the width. A blender missing a row it needs does nothing.
using ScaledRowOp = void (*)(uint8_t* dstData, uint8_t* dstMask, const uint8_t* srcData,
                             const uint8_t* srcMask, const int* columns, int width);

namespace ScaledRows {

// Fills map[0..length-1] with the source position for each of `length` destination positions over
// a source of `sourceLength`, spreading the rounding evenly (10 over 4 gives 1, 3, 6, 8).
// Nothing for a length below 1.
void BuildMap(int sourceLength, int length, int* map);

// Index: destination has no alpha times 2 plus source has no alpha.
constexpr int Index(uint32_t dstFlags, uint32_t srcFlags)
{
    return static_cast<int>(((dstFlags >> 1) & 1) * 2 + ((srcFlags >> 1) & 1));
}

ScaledRowOp Forward(int index);
ScaledRowOp Mirrored(int index);

} // namespace ScaledRows
