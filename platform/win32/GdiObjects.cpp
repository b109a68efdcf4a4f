/*
 * Keeps GDI objects in one locked handle table and turns device contexts into pixel views, so that
 * bitmaps and window frames are drawn on in the same way. ViewOfDC resolves a DC either to a part
 * of its top-level window's frame or, through ViewOfDib, to its selected bitmap. Drawing code then
 * reads and writes through the view and ends with FinishDrawing, which reports the changed area of
 * a window. A view holds raw pointers, so the frame or bitmap must stay alive and unresized while
 * it is used. Writes test the hidden rectangles but not the clip, so callers must keep their
 * coordinates inside the clip.
 */
#include "win32/GdiObjects.h"

#include "win32/WindowObject.h"

#include <atomic>
#include <climits>
#include <limits>
#include <cstring>
#include <map>
#include <mutex>

namespace vivlet {

namespace {

// Guards the map alone, not the objects in it; it is released before a found object is used.
std::mutex tableMutex;
std::map<HGDIOBJ, std::shared_ptr<GdiObject>>& Table()
{
    // Left allocated for good, so handles can still be looked up while static objects are
    // destroyed at exit.
    static auto* table = new std::map<HGDIOBJ, std::shared_ptr<GdiObject>>;
    return *table;
}
// Handles go up by 0x10 (0x20010, 0x20020, ...) and are not handed out again after removal, so a
// stale handle finds nothing rather than a newer object.
std::atomic<uintptr_t> nextHandle { 0x20010 };

uint32_t Rgb(BYTE r, BYTE g, BYTE b)
{
    return (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | b;
}

} // namespace

HGDIOBJ AddGdiObject(std::shared_ptr<GdiObject> object)
{
    auto handle = reinterpret_cast<HGDIOBJ>(nextHandle.fetch_add(0x10));
    std::lock_guard lock(tableMutex);
    Table()[handle] = std::move(object);
    return handle;
}

// The caller gets a share of the object, which therefore outlives a RemoveGdiObject on another
// thread until the caller lets go.
std::shared_ptr<GdiObject> FindGdiObject(HGDIOBJ handle)
{
    std::lock_guard lock(tableMutex);
    auto it = Table().find(handle);
    return it == Table().end() ? nullptr : it->second;
}

void RemoveGdiObject(HGDIOBJ handle)
{
    std::lock_guard lock(tableMutex);
    Table().erase(handle);
}

std::shared_ptr<GdiDC> FindDC(HDC hdc)
{
    return FindGdi<GdiDC>(reinterpret_cast<HGDIOBJ>(hdc), GdiObject::Kind::DC);
}

uint32_t PixelView::Read(int x, int y) const
{
    const BYTE* row = Row(y);
    switch (bitCount) {
    case 32:
        return (static_cast<uint32_t>(row[x * 4 + 2]) << 16) | (row[x * 4 + 1] << 8) | row[x * 4];
    case 24:
        return Rgb(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
    case 16: {
        unsigned v = row[x * 2] | (row[x * 2 + 1] << 8);
        // Widens 5 bits to 8 by repeating the top bits at the bottom: 31 gives 248 | 7 = 255 and
        // 16 gives 128 | 4 = 132. A shift alone would leave white at 248.
        auto five = [](unsigned c) { return static_cast<BYTE>((c << 3) | (c >> 2)); };
        return Rgb(five((v >> 10) & 31), five((v >> 5) & 31), five(v & 31));
    }
    }
    int i = ReadIndex(x, y);
    // An index beyond the colour table reads as black instead of reaching past the table.
    if (i >= colorCount)
        return 0;
    return Rgb(colors[i].rgbRed, colors[i].rgbGreen, colors[i].rgbBlue);
}

int PixelView::ReadIndex(int x, int y) const
{
    const BYTE* row = Row(y);
    switch (bitCount) {
    case 8:
        return row[x];
    case 4:
        // The left pixel of a pair is in the high four bits.
        return (x & 1) ? row[x / 2] & 0x0F : row[x / 2] >> 4;
    case 1:
        // The leftmost pixel is the top bit: x = 10 is in byte 1, shifted down by 7 - 2 = 5.
        return (row[x / 8] >> (7 - (x & 7))) & 1;
    }
    return 0;
}

bool PixelView::IsHidden(int x, int y) const
{
    for (const RECT& r : hidden)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return true;
    return false;
}

void PixelView::Write(int x, int y, uint32_t rgb) const
{
    if (!hidden.empty() && IsHidden(x, y))
        return;
    BYTE* row = Row(y);
    BYTE r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    switch (bitCount) {
    case 32:
        row[x * 4] = b;
        row[x * 4 + 1] = g;
        row[x * 4 + 2] = r;
        // The unused byte is cleared, so anything stored there is lost when the pixel is written.
        row[x * 4 + 3] = 0;
        return;
    case 24:
        row[x * 3] = b;
        row[x * 3 + 1] = g;
        row[x * 3 + 2] = r;
        return;
    case 16: {
        // Keeps the top five bits of each colour: r = 255, g = 128, b = 0 gives 0x7C00 | 0x0200 =
        // 0x7E00, stored low byte first.
        unsigned v = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
        row[x * 2] = v & 0xFF;
        row[x * 2 + 1] = static_cast<BYTE>(v >> 8);
        return;
    }
    }
    WriteIndex(x, y, NearestIndex(rgb));
}

void PixelView::WriteIndex(int x, int y, int index) const
{
    if (!hidden.empty() && IsHidden(x, y))
        return;
    BYTE* row = Row(y);
    switch (bitCount) {
    case 8:
        row[x] = static_cast<BYTE>(index);
        return;
    case 4:
        // Keeps the neighbour's half of the byte: writing 5 over 0xAB gives 0xA5 for odd x and
        // 0x5B for even x.
        row[x / 2] = (x & 1) ? (row[x / 2] & 0xF0) | (index & 0x0F) : (row[x / 2] & 0x0F) | ((index & 0x0F) << 4);
        return;
    case 1: {
        BYTE bit = static_cast<BYTE>(0x80 >> (x & 7));
        row[x / 8] = index ? row[x / 8] | bit : row[x / 8] & ~bit;
        return;
    }
    }
}

// Picks the smallest squared RGB distance by scanning the whole table. Of equal entries the lowest
// index wins, and an empty table gives 0. To fill with one colour, look the index up once and use
// WriteIndex.
int PixelView::NearestIndex(uint32_t rgb) const
{
    int best = 0;
    long bestDistance = LONG_MAX;
    int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    for (int i = 0; i < colorCount; ++i) {
        long dr = r - colors[i].rgbRed, dg = g - colors[i].rgbGreen, db = b - colors[i].rgbBlue;
        long d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// Rounds a row up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
// units, so 16 bytes. The width must not be negative, as it is cast to an unsigned type.
size_t DibStride(int width, int bitCount)
{
    return ((static_cast<size_t>(width) * bitCount + 31) / 32) * 4;
}

bool DibHeaderValid(const BITMAPINFOHEADER& h)
{
    // At this limit a 32-bit image takes 131072 * 32768 bytes, which is 4 GiB, so image sizes have
    // to be computed in 64 bits.
    constexpr LONG maxSide = 32768;
    int bpp = h.biBitCount;
    bool depth = bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
    // The most negative height has no positive form: refused before it is negated.
    if (h.biHeight == std::numeric_limits<LONG>::min())
        return false;
    LONG height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    return h.biSize >= sizeof(BITMAPINFOHEADER) && depth && h.biCompression == BI_RGB && h.biWidth > 0
        && h.biWidth <= maxSide && height > 0 && height <= maxSide;
}

// The caller must make sure that the bits cover height * stride bytes, since no length is passed
// to check. The view is left as it was on failure. Constness is cast away, so a view over
// read-only bits must not be written through.
bool ViewOfDib(const BITMAPINFOHEADER& header, const RGBQUAD* colors, const void* bits, PixelView& view)
{
    if (!bits || !DibHeaderValid(header))
        return false;
    int height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    ptrdiff_t stride = static_cast<ptrdiff_t>(DibStride(header.biWidth, header.biBitCount));
    view = {};
    view.width = header.biWidth;
    view.height = height;
    view.bitCount = header.biBitCount;
    // Bottom-up DIBs keep their top row last in memory.
    if (header.biHeight > 0) {
        // Starts at the last row in memory and steps backwards: with 3 rows of 8 bytes, row 0 is
        // at offset 16 and row 2 at offset 0.
        view.bits = static_cast<BYTE*>(const_cast<void*>(bits)) + (height - 1) * stride;
        view.stride = -stride;
    } else {
        view.bits = static_cast<BYTE*>(const_cast<void*>(bits));
        view.stride = stride;
    }
    view.colors = colors;
    if (header.biBitCount <= 8) {
        // The count is capped at what the depth can index, and the table passed in must hold that
        // many entries.
        DWORD used = header.biClrUsed ? header.biClrUsed : (1u << header.biBitCount);
        view.colorCount = static_cast<int>(std::min<DWORD>(used, 1u << header.biBitCount));
    }
    view.clip = { 0, 0, view.width, height };
    return true;
}

namespace {

RECT Offset(const RECT& r, LONG dx, LONG dy)
{
    return { r.left + dx, r.top + dy, r.right + dx, r.bottom + dy };
}

// A window draws inside its ancestors' client areas, and not on what they keep for others: its
// visible children when it has WS_CLIPCHILDREN, and, for it and each ancestor with
// WS_CLIPSIBLINGS, the visible siblings above it.
void ClipByRelatives(const WindowObject& w, PixelView& view)
{
    // Moves a window's rectangle from its parent's client coordinates into the view's; parts
    // outside the current clip are dropped.
    auto hideVisible = [&view](HWND h, LONG dx, LONG dy) {
        auto o = FindWindowObject(h);
        if (!o || !(o->style & WS_VISIBLE))
            return;
        RECT r = IntersectRects(Offset(o->rect, dx, dy), view.clip);
        if (!RectIsEmpty(r))
            view.hidden.push_back(r);
    };
    if (w.style & WS_CLIPCHILDREN)
        for (HWND c : w.children)
            hideVisible(c, 0, 0);
    // (dx, dy): where the current window's parent has its client origin, in the view.
    LONG dx = 0, dy = 0;
    std::shared_ptr<WindowObject> held;
    for (const WindowObject* cur = &w; cur->IsChild(); cur = held.get()) {
        auto parent = FindWindowObject(cur->parent);
        if (!parent)
            break;
        // Steps out by one parent: a window at (10, 20) puts its parent's origin at (-10, -20),
        // and a parent at (5, 5) puts the next at (-15, -25).
        dx -= cur->rect.left;
        dy -= cur->rect.top;
        view.clip = IntersectRects(view.clip, { dx, dy, dx + parent->Width(), dy + parent->Height() });
        if (cur->style & WS_CLIPSIBLINGS)
            for (HWND sibling : parent->children) {
                // The children list runs from the top down, so the siblings after this window lie
                // beneath it and hide nothing.
                if (sibling == cur->hwnd)
                    break;
                hideVisible(sibling, dx, dy);
            }
        // Keeps the parent alive, since cur is only a raw pointer to it in the next round.
        held = parent;
    }
}

} // namespace

bool ViewOfDC(HDC hdc, PixelView& view)
{
    auto dc = FindDC(hdc);
    if (!dc)
        return false;
    if (dc->hwnd) {
        POINT origin {};
        HWND top = TopLevelOf(dc->hwnd, &origin);
        auto t = FindWindowObject(top);
        auto w = FindWindowObject(dc->hwnd);
        if (!t || !w || t->frame.empty())
            return false;
        view = {};
        // Moves the start so that (0, 0) is the window's own corner: origin (10, 20) in a frame
        // 640 wide is 20 * 640 * 4 + 10 * 4 = 51240 bytes in. The clip set below keeps drawing
        // inside the frame when the origin is negative.
        view.bits = reinterpret_cast<BYTE*>(t->frame.data()) + origin.y * static_cast<ptrdiff_t>(t->frameWidth) * 4
            + origin.x * 4;
        view.width = w->Width();
        view.height = w->Height();
        view.bitCount = 32;
        view.stride = static_cast<ptrdiff_t>(t->frameWidth) * 4;
        // Only the part of the window inside its top-level window's frame is drawn.
        view.clip = IntersectRects({ 0, 0, w->Width(), w->Height() },
            { -origin.x, -origin.y, t->frameWidth - origin.x, t->frameHeight - origin.y });
        ClipByRelatives(*w, view);
        view.origin = origin;
        view.top = top;
        return true;
    }
    auto bmp = FindGdi<GdiBitmap>(reinterpret_cast<HGDIOBJ>(dc->bitmap), GdiObject::Kind::Bitmap);
    if (!bmp)
        return false;
    return ViewOfDib(bmp->header, bmp->colors.data(), bmp->storage.data(), view);
}

void FinishDrawing(const PixelView& view, const RECT& changed)
{
    // Views over bitmaps have no top-level window, so there is nothing to show.
    if (!view.top)
        return;
    RECT r = IntersectRects(changed, view.clip);
    if (RectIsEmpty(r))
        return;
    MarkFrameDirty(view.top, { r.left + view.origin.x, r.top + view.origin.y, r.right + view.origin.x,
                                  r.bottom + view.origin.y });
}

} // namespace vivlet
