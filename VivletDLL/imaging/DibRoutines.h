// Flat functions on packed device-independent bitmaps: one block holding a BITMAPINFOHEADER,
// the colour table (or, with BI_BITFIELDS, three 32-bit masks), then the rows, bottom-up, each
// padded to 4 bytes. The header's address is the DIB. They keep no state and take no locks;
// failures give null or 0 and nothing is thrown.
#pragma once

#include "win32/Gdi.h"

#include <cstddef>
#include <cstdint>

extern "C" {

// Reads a bitmap file (file header optional, 40-byte, larger or 12-byte info header, 1 to 32
// bits, RLE8) of any shape a picture may hold: null for a file that is not one, holds more
// pixels, or is cut short.
BITMAPINFOHEADER* DibOpenFile(const char* name);
// No module resources exist here: always null.
BITMAPINFOHEADER* DibOpenFromModule(const char* name, HMODULE module);
// The bitmap at that byte offset of an open file, which stays open.
BITMAPINFOHEADER* DibReadDib(HANDLE file, long offset);
// Fills the colour table with palette indices (usage DIB_PAL_COLORS) or the palette's colours;
// null palette: the stock default palette.
int DibSetUsage(BITMAPINFOHEADER* dib, HPALETTE palette, int usage);
// Header and colour table set (the standard 16 colours, repeated), bits zeroed.
BITMAPINFOHEADER* DibCreate(int bits, int width, int height);
BITMAPINFOHEADER* DibCreateEx(int bits, int width, int height, int extra);
void DibFree(BITMAPINFOHEADER* dib);
// Re-maps a 4- or 8-bit DIB to the palette in place; a palette with more entries than the table
// is refused.
void DibMapToPalette(BITMAPINFOHEADER* dib, HPALETTE palette);
int DIBPaint(BITMAPINFOHEADER* dib, HDC dc, int x, int y);
// The DIB's size as a bitmap file (completes the header first).
DWORD DIBFileSize(BITMAPINFOHEADER* dib);
// Draws the DIB's area (sourceColumn, 0, width, height) at (x, y) through an 8-bit mask DIB
// (0 opaque, 255 transparent; null: opaque); opaqueOnly leaves partly transparent pixels.
void DIBDrawWithMask(HDC dc, BITMAPINFOHEADER* dib, BITMAPINFOHEADER* mask, int x, int y, int width, int height,
    int sourceColumn, int unused, int opaqueOnly);
// Mirrors every row left to right, one byte per pixel.
int DibMirrorRows(BITMAPINFOHEADER* dib);
// 24-bit DIB to an 8-bit grey DIB.
BITMAPINFOHEADER* GolorGray(BITMAPINFOHEADER* dib);
BITMAPINFOHEADER* Make24BitDib(BITMAPINFOHEADER* dib);
// Area-averaging resample of a 24-bit DIB, of any sides from 1 whose sums stay exact, both
// shrinking (or equal) or both growing; null when the result finds no memory.
BITMAPINFOHEADER* DibScale(BITMAPINFOHEADER* dib, int width, int height);
// Mask array (rows top-down, unpadded, 0 opaque) to an 8-bit DIB holding the inverse; null for
// a fully opaque array.
BITMAPINFOHEADER* ConvertMaskArrayToDib(const uint8_t* mask, int width, int height);
uint8_t* ConvertMaskDibToArray(BITMAPINFOHEADER* dib);

} // extern "C"

// The reader over bytes in memory, as DibReadDib reads a file from its offset.
BITMAPINFOHEADER* DibReadMemory(const uint8_t* data, size_t size);
// Why the reader refused a file: it could not be opened, it is not a bitmap the reader takes,
// it holds more pixels than a picture may (in whatever shape), it is shorter than its header
// says, or its pixels find no memory.
enum class DibRefusal { None, CannotOpen, NotABitmap, TooManyPixels, CutShort, NoMemory };
// DibOpenFile, telling why it refused.
BITMAPINFOHEADER* DibOpenFile(const char* name, DibRefusal& why);
// The first pixel's bits of a DIB: behind the masks with BI_BITFIELDS, else behind the table.
uint8_t* DibBits(BITMAPINFOHEADER* dib);
