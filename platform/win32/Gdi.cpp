// Device contexts, object selection, stock objects, brushes and the device's capabilities.
#include "win32/Gdi.h"

#include "backends/DisplayBackend.h"
#include "win32/GdiObjects.h"
#include "win32/LastError.h"
#include "win32/WindowObject.h"

#include <cstring>
#include <mutex>

using namespace vivlet;

namespace {

// The table is filled on first use, and call_once makes concurrent first callers wait until it is
// complete. Later calls return the same handles, which stay valid because DeleteObject keeps stock
// objects. An index outside the table, or a slot nothing was stored in, gives null.
HGDIOBJ Stock(int index)
{
    static HGDIOBJ stock[DEFAULT_PALETTE + 1] = {};
    static std::once_flag once;
    std::call_once(once, [] {
        const COLORREF grays[] = { RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128), RGB(64, 64, 64),
            RGB(0, 0, 0) };
        for (int i = WHITE_BRUSH; i <= NULL_BRUSH; ++i) {
            auto b = std::make_shared<GdiBrush>();
            b->stock = true;
            b->hollow = i == NULL_BRUSH;
            // grays covers the five solid brushes only. NULL_BRUSH comes right after them, so it
            // must not be used as an index into the array.
            b->color = i == NULL_BRUSH ? 0 : grays[i];
            stock[i] = AddGdiObject(b);
        }
        // Stock pens hold no colour or style; their handles alone tell them apart.
        for (int i = WHITE_PEN; i <= NULL_PEN; ++i) {
            auto p = std::make_shared<GdiObject>(GdiObject::Kind::Pen);
            p->stock = true;
            stock[i] = AddGdiObject(p);
        }
        auto pal = std::make_shared<GdiPalette>();
        pal->stock = true;
        pal->entries.assign(staticColors, staticColors + 20);
        stock[DEFAULT_PALETTE] = AddGdiObject(pal);
        // Every DC starts with the system font: a bold face with a 16-pixel cell.
        auto font = std::make_shared<GdiFont>();
        font->stock = true;
        font->logFont.lfHeight = 16;
        font->logFont.lfWeight = FW_BOLD;
        std::strcpy(font->logFont.lfFaceName, "System");
        stock[SYSTEM_FONT] = AddGdiObject(font);
    });
    return index >= 0 && index <= DEFAULT_PALETTE ? stock[index] : nullptr;
}

// Fills the slots that SelectObject swaps, so the first selection of a brush, pen or font returns
// a stock handle the caller can later put back. The handles come from Stock, so deleting the DC
// leaves them alone.
HDC NewDC(HWND hwnd, bool screen)
{
    auto dc = std::make_shared<GdiDC>();
    dc->hwnd = hwnd;
    dc->screen = screen;
    dc->palette = reinterpret_cast<HPALETTE>(Stock(DEFAULT_PALETTE));
    dc->brush = reinterpret_cast<HBRUSH>(Stock(WHITE_BRUSH));
    dc->pen = Stock(BLACK_PEN);
    dc->font = reinterpret_cast<HFONT>(Stock(SYSTEM_FONT));
    return reinterpret_cast<HDC>(AddGdiObject(dc));
}

// The colour of a brush; system colours may stand for brushes as their index plus one.
bool BrushColor(HBRUSH brush, COLORREF& color)
{
    // Small values are tested before any handle lookup, so a real brush handle must never be 31 or
    // less. COLOR_WINDOW is 5, so a brush value of 6 gives white. A hollow, null or unknown brush
    // returns false and leaves color unset.
    uintptr_t value = reinterpret_cast<uintptr_t>(brush);
    if (value > 0 && value <= 31) {
        switch (value - 1) {
        case COLOR_WINDOW:
        case COLOR_BACKGROUND:
            color = RGB(255, 255, 255);
            return true;
        case COLOR_WINDOWTEXT:
            color = RGB(0, 0, 0);
            return true;
        default:
            color = RGB(192, 192, 192);
            return true;
        }
    }
    auto b = FindGdi<GdiBrush>(reinterpret_cast<HGDIOBJ>(brush), GdiObject::Kind::Brush);
    if (!b || b->hollow)
        return false;
    color = b->color;
    return true;
}

} // namespace

namespace vivlet {

// The order is the index order of the default palette, as Stock copies all 20 entries into it.
// Each entry is red, green, blue, flags, so index 1 is dark red. Stock's copy uses the literal 20,
// which has to change with the size here.
const PALETTEENTRY staticColors[20] = { { 0, 0, 0, 0 }, { 128, 0, 0, 0 }, { 0, 128, 0, 0 }, { 128, 128, 0, 0 },
    { 0, 0, 128, 0 }, { 128, 0, 128, 0 }, { 0, 128, 128, 0 }, { 192, 192, 192, 0 }, { 192, 220, 192, 0 },
    { 166, 202, 240, 0 }, { 255, 251, 240, 0 }, { 160, 160, 164, 0 }, { 128, 128, 128, 0 }, { 255, 0, 0, 0 },
    { 0, 255, 0, 0 }, { 255, 255, 0, 0 }, { 0, 0, 255, 0 }, { 255, 0, 255, 0 }, { 0, 255, 255, 0 },
    { 255, 255, 255, 0 } };

} // namespace vivlet

// A null window and the desktop window both give a screen DC with no window attached. Each call
// creates a new DC, so each needs its own ReleaseDC.
HDC GetDC(HWND hwnd)
{
    if (hwnd && !FindWindowObject(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return NewDC(hwnd == GetDesktopWindow() ? nullptr : hwnd, !hwnd || hwnd == GetDesktopWindow());
}

// DCs are not pooled, so releasing one destroys it; the window argument plays no part.
int ReleaseDC(HWND, HDC hdc)
{
    return DeleteDC(hdc);
}

// With neither a window nor the screen flag, this is the kind of DC into which SelectObject
// accepts a bitmap.
HDC CreateCompatibleDC(HDC)
{
    return NewDC(nullptr, false);
}

BOOL DeleteDC(HDC hdc)
{
    auto dc = FindDC(hdc);
    if (!dc)
        return FALSE;
    // Gives back the count SelectObject took. Without this, DeleteObject would go on refusing the
    // bitmap after its DC is gone.
    if (auto bmp = FindGdi<GdiBitmap>(reinterpret_cast<HGDIOBJ>(dc->bitmap), GdiObject::Kind::Bitmap))
        bmp->selectedIn--;
    RemoveGdiObject(reinterpret_cast<HGDIOBJ>(hdc));
    return TRUE;
}

// The object's own kind decides which slot is swapped, and the previous occupant is returned so
// the caller can restore it. Null means that nothing changed or that the slot was empty.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object)
{
    auto dc = FindDC(hdc);
    auto o = FindGdiObject(object);
    if (!dc || !o)
        return nullptr;
    HGDIOBJ old = nullptr;
    switch (o->kind) {
    case GdiObject::Kind::Bitmap: {
        if (dc->hwnd || dc->screen)
            return nullptr;
        old = reinterpret_cast<HGDIOBJ>(dc->bitmap);
        // The old bitmap is released before the new one is counted, so selecting the same bitmap
        // again goes from 1 to 0 and back to 1.
        if (auto prev = FindGdi<GdiBitmap>(old, GdiObject::Kind::Bitmap))
            prev->selectedIn--;
        std::static_pointer_cast<GdiBitmap>(o)->selectedIn++;
        dc->bitmap = reinterpret_cast<HBITMAP>(object);
        break;
    }
    case GdiObject::Kind::Brush:
        old = reinterpret_cast<HGDIOBJ>(dc->brush);
        dc->brush = reinterpret_cast<HBRUSH>(object);
        break;
    case GdiObject::Kind::Pen:
        old = dc->pen;
        dc->pen = object;
        break;
    case GdiObject::Kind::Palette:
        return nullptr; // palettes are selected with SelectPalette
    case GdiObject::Kind::Font:
        old = reinterpret_cast<HGDIOBJ>(dc->font);
        dc->font = reinterpret_cast<HFONT>(object);
        break;
    // Kinds without a slot of their own share this one, so selecting one displaces another.
    default:
        old = dc->other;
        dc->other = object;
        break;
    }
    return old;
}

// DCs are refused because DeleteDC must release their bitmap first. Deleting a stock object
// reports success but keeps it, since every DC and later GetStockObject calls rely on the shared
// handle.
BOOL DeleteObject(HGDIOBJ object)
{
    auto o = FindGdiObject(object);
    if (!o || o->kind == GdiObject::Kind::DC)
        return FALSE;
    if (o->stock)
        return TRUE;
    if (o->kind == GdiObject::Kind::Bitmap && std::static_pointer_cast<GdiBitmap>(o)->selectedIn > 0)
        return FALSE;
    RemoveGdiObject(object);
    return TRUE;
}

HGDIOBJ GetStockObject(int index)
{
    return Stock(index);
}

// For palettes and fonts, a null or too small buffer returns the size needed and writes nothing. A
// bitmap answers the size query only for a null buffer, and returns 0 when the buffer cannot hold
// even a BITMAP. Kinds other than these three give 0.
int GetObject(HGDIOBJ object, int size, LPVOID out)
{
    auto o = FindGdiObject(object);
    if (!o)
        return 0;
    if (o->kind == GdiObject::Kind::Palette) {
        if (!out || size < static_cast<int>(sizeof(WORD)))
            return sizeof(WORD);
        *static_cast<WORD*>(out) = static_cast<WORD>(std::static_pointer_cast<GdiPalette>(o)->entries.size());
        return sizeof(WORD);
    }
    if (o->kind == GdiObject::Kind::Font) {
        if (!out || size < static_cast<int>(sizeof(LOGFONTA)))
            return sizeof(LOGFONTA);
        std::memcpy(out, &std::static_pointer_cast<GdiFont>(o)->logFont, sizeof(LOGFONTA));
        return sizeof(LOGFONTA);
    }
    if (o->kind != GdiObject::Kind::Bitmap)
        return 0;
    auto bmp = std::static_pointer_cast<GdiBitmap>(o);
    DIBSECTION ds {};
    // The bits pointer refers to the bitmap's own storage, not a copy, so it is good only while
    // the bitmap exists.
    ds.dsBm = { 0, bmp->header.biWidth, bmp->Height(), static_cast<LONG>(bmp->stride), 1, bmp->header.biBitCount,
        bmp->storage.data() };
    ds.dsBmih = bmp->header;
    if (!out)
        return sizeof(DIBSECTION);
    // The larger structure is tried first; a buffer that fits just a BITMAP gets the leading part
    // alone.
    if (size >= static_cast<int>(sizeof(DIBSECTION))) {
        std::memcpy(out, &ds, sizeof ds);
        return sizeof(DIBSECTION);
    }
    if (size >= static_cast<int>(sizeof(BITMAP))) {
        std::memcpy(out, &ds.dsBm, sizeof ds.dsBm);
        return sizeof(BITMAP);
    }
    return 0;
}

int GetObjectA(HGDIOBJ object, int size, LPVOID out)
{
    return GetObject(object, size, out);
}

int GetDeviceCaps(HDC hdc, int index)
{
    if (!FindDC(hdc))
        return 0;
    SIZE screen = Display().ScreenSize();
    switch (index) {
    case TECHNOLOGY:
        return DT_RASDISPLAY;
    case HORZRES:
        return screen.cx;
    case VERTRES:
        return screen.cy;
    case HORZSIZE:
        // Millimetres at 96 pixels per inch: pixels × 25.4 / 96, scaled by ten to stay in
        // integers. A width of 1920 gives 508, and a height of 1080 gives 285 after truncation.
        return screen.cx * 254 / 960;
    case VERTSIZE:
        return screen.cy * 254 / 960;
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    case NUMCOLORS:
        return -1;
    case RASTERCAPS:
        return RC_BITBLT | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    case COLORRES:
        return 24;
    case SIZEPALETTE:
    case NUMRESERVED:
        return 0;
    }
    return 0;
}

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD)
{
    // Cleared before any check, so the caller sees null bits on every failure path.
    if (bits)
        *bits = nullptr;
    if (!info || section || !DibHeaderValid(info->bmiHeader)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto bmp = std::make_shared<GdiBitmap>();
    bmp->header = info->bmiHeader;
    // Only the basic header is kept, so its size field is reset in case the caller passed a larger
    // one. The image size is likewise recomputed from stride and height, whatever the caller
    // supplied.
    bmp->header.biSize = sizeof(BITMAPINFOHEADER);
    bmp->stride = DibStride(bmp->header.biWidth, bmp->header.biBitCount);
    bmp->header.biSizeImage = static_cast<DWORD>(bmp->stride * bmp->Height());
    if (bmp->header.biBitCount <= 8) {
        // Zero colours used means a full table, 16 entries at 4 bits. A larger claim is capped, so
        // 300 at 8 bits becomes 256.
        DWORD count = bmp->header.biClrUsed ? std::min<DWORD>(bmp->header.biClrUsed, 1u << bmp->header.biBitCount)
                                            : 1u << bmp->header.biBitCount;
        bmp->header.biClrUsed = count;
        bmp->colors.resize(count);
        if (usage == DIB_PAL_COLORS) {
            // The colour table holds indices into the DC's palette.
            auto dc = FindDC(hdc);
            auto pal = dc ? FindGdi<GdiPalette>(reinterpret_cast<HGDIOBJ>(dc->palette), GdiObject::Kind::Palette) : nullptr;
            auto indices = reinterpret_cast<const WORD*>(info->bmiColors);
            for (DWORD i = 0; i < count; ++i) {
                // An index past the palette's end, or a missing DC or palette, leaves the entry at
                // zero, which is black.
                if (pal && indices[i] < pal->entries.size()) {
                    const auto& e = pal->entries[indices[i]];
                    bmp->colors[i] = { e.peBlue, e.peGreen, e.peRed, 0 };
                }
            }
        } else {
            std::memcpy(bmp->colors.data(), info->bmiColors, count * sizeof(RGBQUAD));
        }
    }
    try {
        bmp->storage.assign(bmp->header.biSizeImage, 0);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The caller draws straight through this pointer, so storage must not be resized or reassigned
    // after this point.
    if (bits)
        *bits = bmp->storage.data();
    return reinterpret_cast<HBITMAP>(AddGdiObject(bmp));
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height)
{
    BITMAPINFO info {};
    // The negative height makes the rows run top down: 100 by 50 is stored with a height of -50.
    // The format is 32 bits whatever the DC holds, matching BITSPIXEL, so no colour table is read
    // from info.
    info.bmiHeader = { sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0 };
    return CreateDIBSection(hdc, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
}

UINT GetDIBColorTable(HDC hdc, UINT start, UINT count, RGBQUAD* colors)
{
    auto dc = FindDC(hdc);
    auto bmp = dc ? FindGdi<GdiBitmap>(reinterpret_cast<HGDIOBJ>(dc->bitmap), GdiObject::Kind::Bitmap) : nullptr;
    // Bitmaps above 8 bits have an empty table and stop here. Checking start first also keeps the
    // unsigned subtraction below from wrapping: with 256 entries, start 250 and count 10, six are
    // copied.
    if (!bmp || !colors || start >= bmp->colors.size())
        return 0;
    count = std::min<UINT>(count, static_cast<UINT>(bmp->colors.size()) - start);
    std::memcpy(colors, bmp->colors.data() + start, count * sizeof(RGBQUAD));
    return count;
}

// Replaces entries in place under the same limits as GetDIBColorTable; the pixels keep their
// indices. Returns the number of entries really written.
UINT SetDIBColorTable(HDC hdc, UINT start, UINT count, const RGBQUAD* colors)
{
    auto dc = FindDC(hdc);
    auto bmp = dc ? FindGdi<GdiBitmap>(reinterpret_cast<HGDIOBJ>(dc->bitmap), GdiObject::Kind::Bitmap) : nullptr;
    if (!bmp || !colors || start >= bmp->colors.size())
        return 0;
    count = std::min<UINT>(count, static_cast<UINT>(bmp->colors.size()) - start);
    std::memcpy(bmp->colors.data() + start, colors, count * sizeof(RGBQUAD));
    return count;
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    auto b = std::make_shared<GdiBrush>();
    // Drops the top byte, which can carry palette flags: 0x020000FF is stored as 0x0000FF, plain
    // red.
    b->color = color & 0xFFFFFF;
    return reinterpret_cast<HBRUSH>(AddGdiObject(b));
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    COLORREF color;
    PixelView view;
    if (!rect || !BrushColor(brush, color))
        return 0;
    // Held until the function returns, so the view is obtained, written and finished under one
    // lock.
    std::lock_guard lock(WindowLock());
    // A valid DC that yields no view counts as success with nothing drawn; only an unknown DC
    // gives 0.
    if (!ViewOfDC(hdc, view))
        return FindDC(hdc) ? 1 : 0;
    RECT r = IntersectRects(*rect, view.clip);
    // A COLORREF keeps red in its low byte, while Write takes it in the high one: RGB(255, 128, 0)
    // is 0x0080FF and becomes 0xFF8000.
    uint32_t rgb = (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color);
    // The right and bottom edges are excluded, so an unclipped rectangle from (0, 0) to (10, 5)
    // fills 50 pixels.
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x)
            view.Write(x, y, rgb);
    FinishDrawing(view, r);
    return 1;
}
