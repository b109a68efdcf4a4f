// Byte arithmetic of DIBs and of the packed buffer of a PDibPicture.
#pragma once

#include "win32/Gdi.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace PDibLayout {

// Bits per pixel of a depth or biBitCount; the mask depth -8 (0xFFF8 as a word) counts as 8.
inline size_t Bits(int depth)
{
    if (depth == -8 || depth == 0xFFF8)
        return 8;
    return depth > 0 ? static_cast<size_t>(depth) : 0;
}

// Bytes of one row, a multiple of 4.
inline size_t Stride(int depth, long width)
{
    return width > 0 ? (Bits(depth) * static_cast<size_t>(width) + 31) / 32 * 4 : 0;
}

inline size_t ColourTableBytes(int depth)
{
    return depth == 8 ? 1024 : depth == 4 ? 64 : 0;
}

inline size_t Align(size_t bytes, size_t to)
{
    return (bytes + to - 1) / to * to;
}

// The row tables hold pointers: each part is padded so that the next table is aligned.
inline size_t DataPart(int depth, size_t width, size_t height)
{
    return sizeof(uint8_t*) * height
        + Align(sizeof(BITMAPINFOHEADER) + ColourTableBytes(depth) + Stride(depth, static_cast<long>(width)) * height,
            sizeof(uint8_t*));
}

inline size_t MaskPart(size_t width, size_t height)
{
    return sizeof(uint8_t*) * height + sizeof(BITMAPINFOHEADER) + Align(width, 4) * height;
}

inline size_t Rows(const BITMAPINFOHEADER* dib)
{
    return static_cast<size_t>(std::llabs(static_cast<long long>(dib->biHeight)));
}

// Colour entries in front of the rows: biClrUsed, or all of them for 8 bits and fewer.
inline size_t Colours(const BITMAPINFOHEADER* dib)
{
    size_t bits = dib->biBitCount == 0xFFF8 ? 0 : dib->biBitCount;
    size_t all = bits >= 1 && bits <= 8 ? size_t(1) << bits : 256;
    size_t used = dib->biClrUsed ? dib->biClrUsed : (bits >= 1 && bits <= 8 ? all : 0);
    return used < all ? used : all;
}

// The first pixel byte: behind the header, the three bit-field masks if any, and the colours.
inline uint8_t* FirstRow(BITMAPINFOHEADER* dib)
{
    size_t masks = dib->biCompression == BI_BITFIELDS ? 12 : 0;
    return reinterpret_cast<uint8_t*>(dib) + dib->biSize + masks + Colours(dib) * sizeof(RGBQUAD);
}

} // namespace PDibLayout
