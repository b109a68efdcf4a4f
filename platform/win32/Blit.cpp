// Copies between DCs and from packed DIBs: nearest-neighbour stretching, mirroring for negative
// sizes, raster operations, and palette indices kept as they are between equal colour tables.
#include "win32/Gdi.h"

#include "win32/GdiObjects.h"
#include "win32/WindowObject.h"

#include <cstdlib>
#include <cstring>

using namespace vivlet;

namespace {

// Works on palette indices or 0xRRGGBB colours alike; all has the bits a pixel may use and keeps a
// complement inside them: with 4-bit indices, NOTSRCCOPY turns 3 into ~3 & 15 = 12. SRCCOPY and
// operations not listed give the source.
uint32_t Apply(DWORD rop, uint32_t d, uint32_t s, uint32_t p, uint32_t all)
{
    switch (rop) {
    case SRCPAINT: return d | s;
    case SRCAND: return d & s;
    case SRCINVERT: return d ^ s;
    case NOTSRCCOPY: return ~s & all;
    case DSTINVERT: return ~d & all;
    case PATCOPY: return p;
    case BLACKNESS: return 0;
    case WHITENESS: return all;
    }
    return s;
}

// Must agree with Apply: an operation that falls through to the source there has to count as using
// it here, since Copy otherwise gets no source and reads 0.
bool UsesSource(DWORD rop)
{
    return rop != DSTINVERT && rop != PATCOPY && rop != BLACKNESS && rop != WHITENESS;
}

// Equal tables let Copy move indices without turning them into colours, so two entries of the same
// colour stay distinct. Comparing the pointers first spares the memcmp where both views share one
// table.
bool SameColors(const PixelView& a, const PixelView& b)
{
    return a.bitCount <= 8 && b.bitCount <= 8 && a.colorCount == b.colorCount
        && (a.colors == b.colors || std::memcmp(a.colors, b.colors, a.colorCount * sizeof(RGBQUAD)) == 0);
}

// Copies the source rectangle onto the destination rectangle. A negative size mirrors: the
// rectangle then ends at its given corner, which it includes (x = width - 1, width = -width).
void Copy(const PixelView& dst, int dx, int dy, int dw, int dh, const PixelView* src, int sx, int sy, int sw, int sh,
    DWORD rop, uint32_t pattern)
{
    // Taken before the sizes are made positive below; mirroring both source and destination
    // cancels out.
    bool flipX = (dw < 0) != (sw < 0);
    bool flipY = (dh < 0) != (sh < 0);
    if (dw < 0) {
        // The given corner is the last pixel: dx = 9 with dw = -10 becomes dx = 0 with dw = 10.
        dx += dw + 1;
        dw = -dw;
    }
    if (dh < 0) {
        dy += dh + 1;
        dh = -dh;
    }
    if (sw < 0) {
        sx += sw + 1;
        sw = -sw;
    }
    if (sh < 0) {
        sy += sh + 1;
        sh = -sh;
    }
    if (dw == 0 || dh == 0 || (src && (sw == 0 || sh == 0)))
        return;
    // Just the loop is clipped. The mapping below still counts from the unclipped dx and dy, so a
    // partly hidden copy keeps its scale and position.
    RECT r = IntersectRects({ dx, dy, dx + dw, dy + dh }, dst.clip);
    bool indices = src && SameColors(dst, *src);
    uint32_t all = indices ? (1u << dst.bitCount) - 1 : 0xFFFFFF;
    for (LONG y = r.top; y < r.bottom; ++y) {
        // Each destination row takes the source row at its scaled offset, rounded down: with sh =
        // 4 and dh = 8, row 5 takes 5 * 4 / 8 = 2, or 4 - 1 - 2 = 1 when flipped. Columns work the
        // same way.
        long v = static_cast<long>(y - dy) * sh / dh;
        int srcY = sy + static_cast<int>(flipY ? sh - 1 - v : v);
        for (LONG x = r.left; x < r.right; ++x) {
            uint32_t s = 0;
            if (src) {
                long u = static_cast<long>(x - dx) * sw / dw;
                int srcX = sx + static_cast<int>(flipX ? sw - 1 - u : u);
                // Where the source has no pixel, the destination keeps its own.
                if (srcX < 0 || srcY < 0 || srcX >= src->width || srcY >= src->height)
                    continue;
                s = indices ? src->ReadIndex(srcX, srcY) : src->Read(srcX, srcY);
            }
            if (indices) {
                // SRCCOPY ignores the old pixel, so reading it is skipped.
                int d = rop == SRCCOPY ? 0 : dst.ReadIndex(x, y);
                dst.WriteIndex(x, y, static_cast<int>(Apply(rop, d, s, 0, all)));
            } else {
                uint32_t d = rop == SRCCOPY ? 0 : dst.Read(x, y);
                dst.Write(x, y, Apply(rop, d, s, pattern, all));
            }
        }
    }
    FinishDrawing(dst, r);
}

// The DC's brush colour as 0xRRGGBB, the order PixelView uses; a COLORREF has red in its low byte,
// so RGB(255, 0, 0) = 0x0000FF becomes 0xFF0000. Without a brush the pattern is 0, black.
uint32_t BrushPattern(HDC hdc)
{
    auto dc = FindDC(hdc);
    auto b = dc ? FindGdi<GdiBrush>(reinterpret_cast<HGDIOBJ>(dc->brush), GdiObject::Kind::Brush) : nullptr;
    if (!b)
        return 0;
    return (GetRValue(b->color) << 16) | (GetGValue(b->color) << 8) | GetBValue(b->color);
}

// A packed DIB as a view, its colour table resolved for DIB_PAL_COLORS.
bool DibView(HDC hdc, const BITMAPINFO* info, UINT usage, const void* bits, PixelView& view, std::vector<RGBQUAD>& colors)
{
    if (!info || !DibHeaderValid(info->bmiHeader))
        return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const RGBQUAD* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(info) + h.biSize);
    if (h.biBitCount <= 8 && usage == DIB_PAL_COLORS) {
        // A biClrUsed of 0 stands for the full table, 256 entries at 8 bits; a larger count than
        // the depth allows is cut to that.
        DWORD count = h.biClrUsed ? std::min<DWORD>(h.biClrUsed, 1u << h.biBitCount) : 1u << h.biBitCount;
        auto dc = FindDC(hdc);
        auto pal = dc ? FindGdi<GdiPalette>(reinterpret_cast<HGDIOBJ>(dc->palette), GdiObject::Kind::Palette) : nullptr;
        auto indices = reinterpret_cast<const WORD*>(table);
        // With DIB_PAL_COLORS the table holds WORD indices into the DC's palette. Entries start
        // black and stay so where there is no palette or the index lies past its end. The vector
        // belongs to the caller, so the resolved table outlives this call.
        colors.assign(count, RGBQUAD {});
        for (DWORD i = 0; i < count; ++i)
            if (pal && indices[i] < pal->entries.size())
                colors[i] = { pal->entries[indices[i]].peBlue, pal->entries[indices[i]].peGreen,
                    pal->entries[indices[i]].peRed, 0 };
        table = colors.data();
    }
    return ViewOfDib(h, table, bits, view);
}

} // namespace

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
    int srcHeight, DWORD rop)
{
    std::lock_guard lock(WindowLock());
    PixelView d, s;
    if (!ViewOfDC(dst, d))
        return FindDC(dst) != nullptr; // the screen and empty DCs take the drawing and show nothing
    // Decided before src is looked at, so a fill such as PATCOPY works with a null source DC.
    if (!UsesSource(rop)) {
        Copy(d, x, y, width, height, nullptr, 0, 0, 0, 0, rop, BrushPattern(dst));
        return TRUE;
    }
    if (!ViewOfDC(src, s))
        return FALSE;
    Copy(d, x, y, width, height, &s, srcX, srcY, srcWidth, srcHeight, rop, BrushPattern(dst));
    return TRUE;
}

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop)
{
    return StretchBlt(dst, x, y, width, height, src, srcX, srcY, width, height, rop);
}

// A DC without a surface still reports success. For a bottom-up DIB of 100 rows, srcY = 10 and
// srcHeight = 20 select the rows from 70 on, counted from the top.
int StretchDIBits(HDC dst, int x, int y, int width, int height, int srcX, int srcY, int srcWidth, int srcHeight,
    const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop)
{
    std::lock_guard lock(WindowLock());
    PixelView d, s;
    std::vector<RGBQUAD> colors;
    if (!FindDC(dst) || !DibView(dst, info, usage, bits, s, colors))
        return 0;
    // The source rectangle of a bottom-up DIB counts its rows from the bottom.
    int top = info->bmiHeader.biHeight > 0 ? s.height - srcY - srcHeight : srcY;
    if (ViewOfDC(dst, d))
        Copy(d, x, y, width, height, &s, srcX, top, srcWidth, srcHeight, rop, BrushPattern(dst));
    return std::abs(srcHeight);
}

int SetDIBitsToDevice(HDC dst, int x, int y, DWORD width, DWORD height, int srcX, int srcY, UINT startScan,
    UINT scanLines, const void* bits, const BITMAPINFO* info, UINT usage)
{
    if (!info || !DibHeaderValid(info->bmiHeader) || scanLines == 0)
        return 0;
    BITMAPINFOHEADER band = info->bmiHeader;
    LONG fullHeight = band.biHeight < 0 ? -band.biHeight : band.biHeight;
    if (band.biHeight < 0 || (startScan == 0 && static_cast<LONG>(scanLines) >= fullHeight)) {
        // Top-down DIBs and whole images: one copy.
        return StretchDIBits(dst, x, y, static_cast<int>(width), static_cast<int>(height), srcX, srcY,
                   static_cast<int>(width), static_cast<int>(height), bits, info, usage, SRCCOPY)
            ? static_cast<int>(scanLines)
            : 0;
    }
    // The bits hold rows startScan .. startScan + scanLines - 1, counted from the bottom.
    LONG first = std::max<LONG>(srcY, static_cast<LONG>(startScan));
    // The rows wanted and the rows supplied overlap in first .. last - 1. A band outside the
    // wanted rows draws nothing but still counts as handled.
    LONG last = std::min<LONG>(srcY + static_cast<LONG>(height), static_cast<LONG>(startScan + scanLines));
    if (first >= last)
        return static_cast<int>(scanLines);
    const BITMAPINFOHEADER& h = info->bmiHeader;
    size_t tableEntries = h.biBitCount <= 8 ? (h.biClrUsed ? std::min<DWORD>(h.biClrUsed, 1u << h.biBitCount) : 1u << h.biBitCount) : 0;
    // Palette indices take two bytes an entry, colours four.
    size_t tableBytes = tableEntries * (usage == DIB_PAL_COLORS ? sizeof(WORD) : sizeof(RGBQUAD));
    std::vector<BYTE> header(reinterpret_cast<const BYTE*>(info), reinterpret_cast<const BYTE*>(info) + h.biSize + tableBytes);
    auto* bandInfo = reinterpret_cast<BITMAPINFO*>(header.data());
    // The caller's header is const and gives the whole image's height, so a copy with its table
    // describes the band as a bottom-up DIB of its own.
    bandInfo->bmiHeader.biHeight = static_cast<LONG>(scanLines);
    int rows = last - first;
    // Rows count upwards, so the band's last row lands highest: with y = 0, srcY = 0, height = 100
    // and a band of rows 20 to 39, last is 40 and destY is 60.
    int destY = y + srcY + static_cast<int>(height) - last;
    return StretchDIBits(dst, x, destY, static_cast<int>(width), rows, srcX, first - static_cast<LONG>(startScan),
               static_cast<int>(width), rows, bits, bandInfo, usage, SRCCOPY)
        ? static_cast<int>(scanLines)
        : 0;
}

COLORREF GetPixel(HDC hdc, int x, int y)
{
    std::lock_guard lock(WindowLock());
    PixelView v;
    // The right and bottom edges of the clip lie outside it.
    if (!ViewOfDC(hdc, v) || x < v.clip.left || y < v.clip.top || x >= v.clip.right || y >= v.clip.bottom)
        return CLR_INVALID;
    uint32_t rgb = v.Read(x, y);
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color)
{
    std::lock_guard lock(WindowLock());
    PixelView v;
    if (!ViewOfDC(hdc, v) || x < v.clip.left || y < v.clip.top || x >= v.clip.right || y >= v.clip.bottom)
        return CLR_INVALID;
    v.Write(x, y, (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color));
    FinishDrawing(v, { x, y, x + 1, y + 1 });
    // The result is what the surface gives back after the write, not the colour passed in.
    uint32_t rgb = v.Read(x, y);
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}
