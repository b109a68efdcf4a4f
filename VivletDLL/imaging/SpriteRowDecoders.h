// The row decoders that draw one run-length row of a sprite frame into one destination row.
#pragma once

#include "imaging/SpriteRunReader.h"

#include <array>
#include <cstdint>

class AlphaTables;

// Draws `width` pixels of a row, after passing over its first `skip` pixels (the decoders of the
// tables without a start offset are given 0). Forward decoders write from the destination
// pointers rightwards, mirrored ones leftwards (the pointers then address the rightmost column);
// the source is always read left to right. A destination without colour or mask passes null;
// the decoders touch only the planes their formats need. `tables` are the translucency tables of
// the palette screen the frame was loaded for (8-bit frames), or null. The caller keeps skip and
// width inside the frame and the destination; the row's own bytes are checked as they are read.
using RowDecoder = void (*)(const AlphaTables* tables, uint8_t* dstData, uint8_t* dstMask, const SpriteRow& row,
    int skip, int width);

namespace SpriteRowDecoders {

// Destination flags & 3 (mask only, no alpha) times 8, plus the frame's flags & 7.
constexpr int Index(uint32_t dstFlags, uint32_t srcFlags)
{
    return static_cast<int>((dstFlags & 3) * 8 + (srcFlags & 7));
}

} // namespace SpriteRowDecoders

// Forward with a start offset, forward from the row start, mirrored from the row start, mirrored
// with a start offset. Empty entries are null.
extern const std::array<RowDecoder, 32> BlitSkipDecoders;
extern const std::array<RowDecoder, 32> BlitDecoders;
extern const std::array<RowDecoder, 32> BlitInvDecoders;
extern const std::array<RowDecoder, 32> BlitInvSkipDecoders;
