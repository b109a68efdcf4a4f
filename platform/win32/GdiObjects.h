// Internal: GDI objects behind their handles, and pixel views over bitmaps and window frames.
#pragma once

#include "win32/Font.h"

#include <memory>
#include <vector>

namespace vivlet {

struct GdiObject {
    enum class Kind { DC, Bitmap, Palette, Brush, Pen, Font, Other };
    explicit GdiObject(Kind k) : kind(k) { }
    virtual ~GdiObject() = default;
    Kind kind;
    bool stock = false;
};

struct GdiBitmap : GdiObject {
    GdiBitmap() : GdiObject(Kind::Bitmap) { }
    BITMAPINFOHEADER header {};
    std::vector<RGBQUAD> colors;
    std::vector<BYTE> storage;
    size_t stride = 0;
    int selectedIn = 0;
    int Height() const { return header.biHeight < 0 ? -header.biHeight : header.biHeight; }
};

struct GdiPalette : GdiObject {
    GdiPalette() : GdiObject(Kind::Palette) { }
    std::vector<PALETTEENTRY> entries;
};

struct GdiBrush : GdiObject {
    GdiBrush() : GdiObject(Kind::Brush) { }
    COLORREF color = 0;
    bool hollow = false;
};

class FontBackend;
class FontFace;

struct GdiFont : GdiObject {
    GdiFont() : GdiObject(Kind::Font) { }
    LOGFONTA logFont {};
    // Opened on first use, under FontLock(), by the backend of that time.
    std::shared_ptr<FontFace> face;
    FontBackend* backend = nullptr;
};

struct GdiDC : GdiObject {
    GdiDC() : GdiObject(Kind::DC) { }
    HWND hwnd = nullptr; // window DCs
    bool screen = false; // the screen's DC (GetDC of no window)
    HBITMAP bitmap = nullptr;
    HPALETTE palette = nullptr;
    HBRUSH brush = nullptr;
    HGDIOBJ pen = nullptr;
    HFONT font = nullptr;
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = 2; // OPAQUE
    int mapMode = 1; // MM_TEXT
    UINT textAlign = 0;
    // Objects of kinds this layer does not draw with; kept so selecting one back works.
    HGDIOBJ other = nullptr;
};

// Registers an object and returns its handle.
HGDIOBJ AddGdiObject(std::shared_ptr<GdiObject> object);
std::shared_ptr<GdiObject> FindGdiObject(HGDIOBJ handle);
void RemoveGdiObject(HGDIOBJ handle);
template <class T> std::shared_ptr<T> FindGdi(HGDIOBJ handle, GdiObject::Kind kind)
{
    auto o = FindGdiObject(handle);
    return o && o->kind == kind ? std::static_pointer_cast<T>(o) : nullptr;
}
std::shared_ptr<GdiDC> FindDC(HDC hdc);
// The font a DC's text uses, opened; null when the DC has none that opens. Call under FontLock().
std::shared_ptr<FontFace> FaceOfDC(const GdiDC& dc, LOGFONTA* logFont = nullptr);
// The twenty colours every palette device reserves, the first ten and the last ten.
extern const PALETTEENTRY staticColors[20];

// A rectangle of pixels to read or write. Rows count from the top; colours are 0x00RRGGBB.
struct PixelView {
    BYTE* bits = nullptr;
    int width = 0;
    int height = 0;
    int bitCount = 0;
    ptrdiff_t stride = 0; // from one row to the next one below it
    const RGBQUAD* colors = nullptr;
    int colorCount = 0;
    RECT clip {};         // writes stay inside
    // Window frames: parts inside the clip that belong to other windows (clipped children or
    // siblings above); writes skip them.
    std::vector<RECT> hidden;
    // For window frames: the window's origin in the frame, and the top-level window.
    POINT origin {};
    HWND top = nullptr;

    BYTE* Row(int y) const { return bits + y * stride; }
    bool IsHidden(int x, int y) const;
    uint32_t Read(int x, int y) const;
    int ReadIndex(int x, int y) const;
    void Write(int x, int y, uint32_t rgb) const;
    void WriteIndex(int x, int y, int index) const;
    int NearestIndex(uint32_t rgb) const;
};

// The view a DC draws on; false when it has no pixels (a DC without bitmap, the screen).
bool ViewOfDC(HDC hdc, PixelView& view);
// A view over packed DIB bits; false when the header is not one this layer reads.
bool ViewOfDib(const BITMAPINFOHEADER& header, const RGBQUAD* colors, const void* bits, PixelView& view);
size_t DibStride(int width, int bitCount);
bool DibHeaderValid(const BITMAPINFOHEADER& header);
// After drawing on a window's DC, its frame goes to the screen.
void FinishDrawing(const PixelView& view, const RECT& changed);

} // namespace vivlet
