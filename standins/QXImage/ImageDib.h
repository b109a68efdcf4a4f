// The 24-bit bottom-up DIB every decoder of the image library writes into.
#pragma once

#include "win32/Gdi.h"

#include <cstddef>
#include <cstdint>

namespace ImageDib {

// Bytes of one 24-bit row, padded to 4.
inline size_t Stride(int width)
{
    return (static_cast<size_t>(width) * 24 + 31) / 32 * 4;
}

// A zeroed DIB of that size, or null when the size is not accepted (see ImageLoader limits).
BITMAPINFOHEADER* Create(long width, long height);
// Row r counted from the bottom.
uint8_t* Row(BITMAPINFOHEADER* dib, long r);
void Free(BITMAPINFOHEADER* dib);

} // namespace ImageDib

// The decoders: null when the data are not a readable image of their format.
BITMAPINFOHEADER* ReadBmp(const unsigned char* data, size_t size);
BITMAPINFOHEADER* ReadPng(const unsigned char* data, size_t size);
BITMAPINFOHEADER* ReadJpeg(const unsigned char* data, size_t size);
