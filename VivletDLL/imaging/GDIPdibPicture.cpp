/*
 * Holds a colour bitmap and a grey mask in two memory DCs, lends their rows to the base picture,
 * and blends text into both. Reinit builds everything through MakeSections, and FreeSections takes
 * it down. DrawTextA and TextOutA draw with m_font into a temporary GreySection; Sample averages
 * its blocks of m_fontScale pixels and BlendSample mixes each result into a pixel and its mask. In
 * the mask 0 is opaque and 255 transparent. GDI objects have to be selected out of a DC before
 * they are deleted, which dictates most of the order here.
 */
#include "imaging/GDIPdibPicture.h"

#include "QXDebugMonitor.h"
#include "TraceLogStd.h"
#include "win32/Input.h"
#include "win32/LastError.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Rounds towards positive infinity for both signs: with scale 4, 7 gives 2 and -7 gives -1. The
// scale must be positive.
int CeilDiv(int value, int scale)
{
    return value >= 0 ? (value + scale - 1) / scale : -(-value / scale);
}

BITMAPINFO* NewHeader(int bits, int width, int height, bool grey)
{
    // The block is larger than a BITMAPINFO because it always has room for 256 colours, and it is
    // allocated as bytes, so it has to be released through FreeHeader.
    auto* info = reinterpret_cast<BITMAPINFO*>(new uint8_t[sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD)]());
    BITMAPINFOHEADER& h = info->bmiHeader;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bits);
    h.biCompression = BI_RGB;
    // Rows are padded to four bytes: 5 pixels at 24 bits take 15 bytes and occupy 16. MakeSections
    // and Clear rely on this size. The positive height makes the bitmap bottom-up.
    h.biSizeImage = static_cast<DWORD>(((bits * width / 8 + 3) & ~3) * height);
    if (grey) {
        h.biClrUsed = 256;
        for (int i = 0; i < 256; ++i)
            info->bmiColors[i] = { static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0 };
    }
    return info;
}

void FreeHeader(BITMAPINFO*& info)
{
    // Deleting null does nothing and the pointer is reset, so this also suits a state that was
    // only partly built.
    delete[] reinterpret_cast<uint8_t*>(info);
    info = nullptr;
}

// A white 8-bit grey section, bottom-up, selected into a DC until it goes.
struct GreySection {
    GreySection(HDC dc, int width, int height) : dc(dc)
    {
        header.reset(NewHeader(8, width, height, true));
        bitmap = CreateDIBSection(dc, header.get(), DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
        // The bitmap stays null on failure, and users of the struct have to test it before they
        // touch bits.
        if (!bitmap)
            return;
        stride = (width + 3) & ~3;
        // White stands for bare paper: BlendSample ignores 255, so pixels without ink leave the
        // picture alone.
        std::memset(bits, 255, static_cast<size_t>(stride) * height);
        old = SelectObject(dc, bitmap);
    }
    ~GreySection()
    {
        if (bitmap) {
            // A bitmap cannot be deleted while a DC holds it. For the same reason the section must
            // be destroyed before its DC, so the drawing methods keep it in an inner block.
            SelectObject(dc, old);
            DeleteObject(bitmap);
        }
    }
    struct Free {
        void operator()(BITMAPINFO* p) const { FreeHeader(p); }
    };
    HDC dc;
    std::unique_ptr<BITMAPINFO, Free> header;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    uint8_t* bits = nullptr;
    int stride = 0;
};

} // namespace

GDIPdibPicture::GDIPdibPicture(int, int width, int height) : PDibPicture(24, 0, 0, 1, 1)
{
    Reinit(24, width, height, 0, 0);
    // Reinit has just set this flag through SetFont. Drawing goes by m_fontScale, which stays 4,
    // so clearing the flag does not change how text is reduced.
    m_supersample = false;
}

GDIPdibPicture::GDIPdibPicture() : PDibPicture(24, 0, 0, 1, 1)
{
    Reinit(24, 1, 1, 0, 0);
}

GDIPdibPicture::~GDIPdibPicture()
{
    // The DC's first font goes back in so that m_font is free to be deleted; the DC itself has to
    // live until then.
    if (m_font && m_prevFont)
        SelectObject(m_picture.dc, m_prevFont);
    if (m_font)
        DeleteObject(m_font);
    FreeSections(true);
}

void GDIPdibPicture::DeleteDCChecked(HDC dc, const char* channel, const char* line)
{
    if (DeleteDC(dc))
        return;
    // On this channel the line is plain text. On others it serves as the format string and has to
    // take exactly one integer, the error code.
    if (std::strcmp(channel, "Beep") == 0) {
        QXDebugMonitor(channel, "%s", line);
        MessageBeep(0);
    } else {
        QXDebugMonitor(channel, line, static_cast<int>(GetLastError()));
    }
}

void GDIPdibPicture::FreeSections(bool destroying)
{
    for (DCState* s : { &m_picture, &m_mask }) {
        FreeHeader(s->header);
        delete[] s->rows;
        s->rows = nullptr;
        if (s->dc) {
            // Putting the earlier bitmap back releases the section, which is deleted further down
            // once the DC is gone.
            SelectObject(s->dc, s->bitmap);
            if (!destroying)
                DeleteDCChecked(s->dc, "VivletDLL_Error", "GdiPdibPicture: Error Code %d");
            else if (s == &m_picture)
                DeleteDCChecked(s->dc, "Beep", "GDIPdibPicture::~GDIPdibPicture() - DeleteDC(m_hdcPicture) failed");
            else
                DeleteDCChecked(s->dc, "Beep", "GDIPdibPicture::~GDIPdibPicture() - DeleteDC(m_hdcMask) failed");
        }
        if (s->section)
            DeleteObject(s->section);
        *s = {};
    }
    // This handle came from the deleted DC. Left set, it would be selected into the next DC by
    // SetFont or the destructor.
    m_prevFont = nullptr;
}

void GDIPdibPicture::Reinit(int depth, int width, int height, int, int, int)
{
    // The last three arguments have no effect; a colour section and a mask are made whatever they
    // say.
    Reinit(depth, width, height, 0, 0);
}

void GDIPdibPicture::Reinit(int bits, int width, int height, int, int)
{
    // An impossible size only writes a log line; the picture keeps its present sections and
    // contents.
    if (width < 1 || height < 1) {
        TraceLog().Format(1, "***** Critical Error in GDIPdibPicture::Reinit : Allocating a Image with Size < 0");
        return;
    }
    if (m_picture.header) {
        const BITMAPINFOHEADER& h = m_picture.header->bmiHeader;
        // Size and depth alone are not enough: after the DIB overload has put other rows in place,
        // m_picture.rows is null and the row tables differ, so the sections are built anew.
        if (h.biWidth == width && h.biHeight == height && h.biBitCount == bits && m_picture.rows == m_dataRows) {
            Clear();
            return;
        }
        // The old sections go; the font stays and is selected into the new DC below.
        if (m_font && m_prevFont)
            SelectObject(m_picture.dc, m_prevFont);
        FreeSections(false);
    }
    if (!MakeSections(bits, width, height)) {
        // Without sections the picture has no pixels.
        PDibPicture::Reinit(24, 0, 0, 1, 1, 0);
        return;
    }
    // The first build has no font yet and makes the default one. Later builds reuse m_font, but
    // measure it again because MakeSections has reset m_descent.
    if (!m_font) {
        SetFont(nullptr, true);
    } else {
        m_prevFont = SelectObject(m_picture.dc, m_font);
        TakeFontMetrics();
    }
}

bool GDIPdibPicture::MakeSections(int bits, int width, int height)
{
    // A rebuild also sets the text colour back to black, so a host has to call SetColor again
    // after changing the size. The same-size path in Reinit does not come here and keeps the
    // colour.
    m_red = m_green = m_blue = 0;
    m_descent = 0;
    QXDebugMonitor("VivletDLL_Info", "before GetDC");
    HDC screen = GetDC(nullptr);
    QXDebugMonitor("VivletDLL_Info", "After GetDC Before CreateCompatibleDC");
    m_mask.dc = CreateCompatibleDC(screen);
    m_picture.dc = CreateCompatibleDC(m_mask.dc);
    QXDebugMonitor("VivletDLL_Info", "%lxl hcdPicture", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(m_picture.dc)));
    ReleaseDC(nullptr, screen);

    m_picture.header = NewHeader(bits, width, height, false);
    m_mask.header = NewHeader(8, width, height, true);
    m_picture.section = CreateDIBSection(m_picture.dc, m_picture.header, DIB_RGB_COLORS,
        reinterpret_cast<void**>(&m_picture.bits), nullptr, 0);
    // A failure leaves the DCs, headers and any finished section in the two states, where
    // FreeSections can still release them.
    if (!m_picture.section) {
        TraceLog().Format(1, "***** Critical Error in GDIPdibPicture::Reinit : Allocating a Image Failed");
        return false;
    }
    std::memset(m_picture.bits, 0, m_picture.header->bmiHeader.biSizeImage);
    m_picture.bitmap = SelectObject(m_picture.dc, m_picture.section);
    m_mask.section = CreateDIBSection(m_mask.dc, m_mask.header, DIB_RGB_COLORS,
        reinterpret_cast<void**>(&m_mask.bits), nullptr, 0);
    if (!m_mask.section) {
        TraceLog().Format(1, "***** Critical Error in GDIPdibPicture::Reinit : Allocating a Image Failed");
        return false;
    }
    // 255 makes the whole new picture transparent until something is drawn.
    std::memset(m_mask.bits, 255, m_mask.header->bmiHeader.biSizeImage);
    m_mask.bitmap = SelectObject(m_mask.dc, m_mask.section);

    for (DCState* s : { &m_picture, &m_mask }) {
        // A 5 x 2 picture at 24 bits has 32 bytes, hence 16 a row. Row 0 is the bottom row, so
        // rows[i] lies i rows above it.
        size_t stride = s->header->bmiHeader.biSizeImage / static_cast<DWORD>(height);
        s->rows = new uint8_t*[height];
        for (int i = 0; i < height; ++i)
            s->rows[i] = s->bits + i * stride;
    }
    // The base only borrows the headers and row tables, hence false for owns. The call must stay
    // qualified: this class's own override would delete the row tables just made.
    PDibPicture::Reinit(bits, &m_picture.header->bmiHeader, &m_mask.header->bmiHeader, 0, m_picture.rows,
        m_mask.rows, false);
    return true;
}

void GDIPdibPicture::Reinit(int bits, BITMAPINFOHEADER* data, BITMAPINFOHEADER* mask, int copy,
    unsigned char** dataRows, unsigned char** maskRows)
{
    Reinit(bits, data, mask, copy, dataRows, maskRows, false);
}

void GDIPdibPicture::Reinit(int depth, BITMAPINFOHEADER* data, BITMAPINFOHEADER* mask, int copy, uint8_t** dataRows,
    uint8_t** maskRows, bool owns)
{
    // The picture's own row tables go; the base then forgets them without freeing.
    for (DCState* s : { &m_picture, &m_mask }) {
        delete[] s->rows;
        s->rows = nullptr;
    }
    m_dataRows = m_maskRows = nullptr;
    PDibPicture::Reinit(depth, data, mask, copy, dataRows, maskRows, owns);
}

void GDIPdibPicture::SetColor(int red, int green, int blue)
{
    m_red = red;
    m_green = green;
    m_blue = blue;
}

void GDIPdibPicture::SetFont(LOGFONTA* font, bool supersample)
{
    // Without a DC there is nothing to measure or select a font in, so the earlier font and flag
    // stay.
    if (!m_picture.dc)
        return;
    // The cap at 96 keeps text from growing in pixels on displays with a higher resolution.
    int resolutionY = std::min(96, GetDeviceCaps(m_picture.dc, LOGPIXELSY));
    LOGFONTA fallback {};
    if (!font) {
        // The current face name is the fallback: if the enumeration finds no Arial, the callback
        // never runs and this name remains.
        GetTextFaceA(m_picture.dc, LF_FACESIZE, fallback.lfFaceName);
        TEXTMETRICA current {};
        ::GetTextMetricsA(m_picture.dc, &current);
        EnumFontFamiliesA(
            m_picture.dc, "Arial",
            [](const LOGFONTA* found, const TEXTMETRICA*, DWORD, LPARAM out) {
                *reinterpret_cast<LOGFONTA*>(out) = *found;
                // Zero ends the enumeration, so the first match is kept.
                return 0;
            },
            reinterpret_cast<LPARAM>(&fallback));
        // Pixels become points, because the common code below expects points: a height of 16 at 96
        // dots per inch gives 12. The fields after it replace whatever the enumeration copied in.
        fallback.lfHeight = MulDiv(72, current.tmHeight, resolutionY);
        fallback.lfItalic = fallback.lfStrikeOut = fallback.lfUnderline = 0;
        fallback.lfWidth = 0;
        fallback.lfQuality = ANTIALIASED_QUALITY;
        font = &fallback;
    }
    int scale = supersample ? 4 : 1;
    m_supersample = supersample;
    m_fontSize = font->lfHeight;
    font->lfQuality = ANTIALIASED_QUALITY;
    m_logFont = *font;
    // Sizes far beyond any the font backend draws (it stops at 4096 pixels) are cut before they
    // are multiplied, so no extreme size overflows.
    auto scaled = [scale](LONG size) {
        constexpr long long kLargest = 1 << 20;
        return static_cast<int>(std::clamp<long long>(static_cast<long long>(size) * scale, -kLargest, kLargest));
    };
    // Points become enlarged pixels: 12 at scale 4 is 48, and 48 * 96 / 72 = 64, four times a
    // 16-pixel font. A negative height asks Windows for character height without internal leading.
    m_logFont.lfHeight = -MulDiv(scaled(m_fontSize), resolutionY, 72);
    m_logFont.lfWidth = scaled(font->lfWidth);

    // The old font has to leave the DC before it can be deleted. This also means the SelectObject
    // below returns the DC's first font again, not the deleted one.
    if (m_prevFont)
        SelectObject(m_picture.dc, m_prevFont);
    if (m_font && !DeleteObject(m_font))
        QXDebugMonitor("VivletDLL_Error", "GdiPdibPicture: Error Code %d", static_cast<int>(GetLastError()));
    m_font = CreateFontIndirectA(&m_logFont);
    m_prevFont = SelectObject(m_picture.dc, m_font);
    // The scale must be set before the metrics are taken, since they are divided by it.
    m_fontScale = scale;
    TakeFontMetrics();
}

void GDIPdibPicture::TakeFontMetrics()
{
    TEXTMETRICA tm {};
    ::GetTextMetricsA(m_picture.dc, &tm);
    // TextOutA lowers its bitmap by this descent to put the base line on the requested row.
    m_descent = CeilDiv(tm.tmDescent, m_fontScale);
    m_lineHeight = CeilDiv(tm.tmHeight, m_fontScale);
}

BOOL GDIPdibPicture::GetTextMetricsA(TEXTMETRICA* metrics)
{
    BOOL ok = ::GetTextMetricsA(m_picture.dc, metrics);
    if (ok) {
        // Fields outside this list keep the values of the enlarged font.
        for (LONG* v : { &metrics->tmHeight, &metrics->tmAscent, &metrics->tmDescent, &metrics->tmInternalLeading,
                 &metrics->tmExternalLeading, &metrics->tmAveCharWidth, &metrics->tmMaxCharWidth })
            *v = CeilDiv(*v, m_fontScale);
    }
    return ok;
}

BOOL GDIPdibPicture::GetTextExtentPoint32A(const char* text, int count, SIZE* size)
{
    // The picture's DC holds the enlarged font, so the raw width is in enlarged pixels. The log
    // line prints text as a string, so it needs a terminating zero whatever count says.
    BOOL ok = ::GetTextExtentPoint32A(m_picture.dc, text, count, size);
    if (ok) {
        size->cx = CeilDiv(size->cx, m_fontScale);
        size->cy = m_lineHeight;
        QXDebugMonitor("VivletDLL_Info", "StringSize: %s %d %d", text, static_cast<int>(size->cx),
            static_cast<int>(size->cy));
    }
    return ok;
}

int GDIPdibPicture::Sample(const uint8_t* bits, int stride, int column, int line, int scale)
{
    int sum = 0;
    for (int y = 0; y < scale; ++y) {
        // Both line and y count upwards, as the rows of the grey bitmap do. The whole block must
        // lie inside the bitmap, since there is no check here.
        const uint8_t* row = bits + static_cast<ptrdiff_t>(line * scale + y) * stride + column * scale;
        for (int x = 0; x < scale; ++x)
            sum += row[x];
    }
    // With scale 4, a block with 4 black and 12 white pixels gives 12 * 255 / 16 = 191, a light
    // touch of ink.
    return sum / (scale * scale);
}

void GDIPdibPicture::BlendSample(int x, int y, int a)
{
    // Here a is the share of background that shows through: 0 is full ink, and 255 changes
    // nothing. Points outside the picture are dropped, so callers may pass any position.
    if (a == 255 || x < 0 || x >= m_width || y < 0 || y >= m_height || !m_dataRows || !m_maskRows)
        return;
    uint8_t& m = m_maskRows[y][x];
    int bytes = PixelBytes();
    uint8_t* d = m_dataRows[y] + x * bytes;
    const int colour[3] = { m_blue, m_green, m_red };
    // Three-byte pixels are stored blue, green, red. Other depths get one channel, written from
    // m_red.
    int channels = bytes == 3 ? 3 : 1;
    const int* c = bytes == 3 ? colour : &m_red;
    // Full ink hides the old colour, and a transparent pixel has none worth mixing. The text
    // colour is stored unmixed and the sample becomes the mask.
    if (a == 0 || m == 255) {
        for (int i = 0; i < channels; ++i)
            d[i] = static_cast<uint8_t>(c[i]);
        m = static_cast<uint8_t>(a);
    } else if (m == 0) {
        // The pixel stays opaque. Colour 200 over 100 with a = 51 gives (200 * 204 + 100 * 51) /
        // 255 = 180.
        for (int i = 0; i < channels; ++i)
            d[i] = static_cast<uint8_t>((c[i] * (255 - a) + d[i] * a) / 255);
    } else {
        // Ink and old colour are weighted by how much of each shows. With a = 102 and m = 51, g is
        // 39015 and h is 20808, so 200 over 100 gives 165 and the mask becomes 20. Since a is
        // below 255 here, g is positive and the division is defined.
        int g = (255 - a) * 255, h = a * (255 - m);
        for (int i = 0; i < channels; ++i)
            d[i] = static_cast<uint8_t>((c[i] * g + d[i] * h) / (g + h));
        m = static_cast<uint8_t>(a * m / 255);
    }
}

int GDIPdibPicture::DrawTextA(const char* text, RECT* rect, unsigned format)
{
    if (!text || !*text || !rect)
        return 0;
    int scale = m_fontScale;
    HDC hdc = CreateCompatibleDC(nullptr);
    if (!hdc)
        return 0;
    SetMapMode(hdc, MM_TEXT);
    HGDIOBJ oldFont = SelectObject(hdc, m_font);
    RECT given = *rect;
    // Measuring happens in enlarged pixels to match the font. Left and top are divided plainly and
    // right and bottom rounded up, so a partly covered pixel at the far edges still counts.
    RECT measured { given.left * scale, given.top * scale, given.right * scale, given.bottom * scale };
    DRAWTEXTPARAMS params { sizeof params, 4, 0, 0, 0 };
    if (DrawTextExA(hdc, const_cast<char*>(text), -1, &measured, format | DT_CALCRECT, &params)) {
        rect->left = measured.left / scale;
        rect->top = measured.top / scale;
        rect->right = CeilDiv(measured.right, scale);
        rect->bottom = CeilDiv(measured.bottom, scale);
    }
    // For a measuring call the updated rectangle is the whole result, and the picture is not
    // touched.
    if (format & DT_CALCRECT) {
        SelectObject(hdc, oldFont);
        DeleteDCChecked(hdc, "Beep", "GDIPdibPicture::DrawText(...).1 - DeleteDC(hdcText) failed");
        return 1;
    }
    // The grey bitmap spans the given rectangle as well as the measured one, so that centred and
    // right-aligned text lands inside it.
    int width = std::max(rect->right - rect->left, given.right - given.left);
    int height = std::max(rect->bottom - rect->top, given.bottom - given.top);
    {
        // The extra block on each axis leaves a margin and keeps the bitmap from having zero size,
        // even for an empty or inverted rectangle.
        GreySection grey(hdc, scale * std::max(width, 0) + scale, scale * std::max(height, 0) + scale);
        if (grey.bitmap) {
            SetTextColor(hdc, RGB(0, 0, 0));
            SetBkMode(hdc, TRANSPARENT);
            // The area starts at 0, 0 because the offset of the rectangle is added when blending.
            // It keeps the given size so that alignment flags in format work against the caller's
            // rectangle.
            RECT area { 0, 0, (given.right - given.left) * scale, (given.bottom - given.top) * scale };
            DrawTextExA(hdc, const_cast<char*>(text), -1, &area, format, &params);
            int sectionWidth = grey.header->bmiHeader.biWidth, sectionHeight = grey.header->bmiHeader.biHeight;
            // Block row j, counted from the bottom of the grey bitmap, lands j rows above the
            // line below the rectangle; every block is blended, clipped to the picture.
            int last = given.top + height;
            for (int j = 0; j < sectionHeight / scale; ++j) {
                // With m_height 100, top 10 and height 20, last is 30. Block row 0 lands on
                // picture row 69, just below the rectangle, and block row 20 lands on row 89,
                // which is window row 10.
                int row = m_height - 1 - (last - j);
                if (row < 0 || row >= m_height)
                    continue;
                for (int i = 0; i < sectionWidth / scale; ++i)
                    BlendSample(given.left + i, row, Sample(grey.bits, grey.stride, i, j, scale));
            }
        }
    }
    SelectObject(hdc, oldFont);
    DeleteDCChecked(hdc, "Beep", "GDIPdibPicture::DrawText(...).2 - DeleteDC(hdcText) failed");
    SetChanged();
    return 1;
}

int GDIPdibPicture::TextOutA(int x, int y, const char* text)
{
    if (!text)
        return 0;
    int scale = m_fontScale;
    QXDebugMonitor("VivletDLL_Info", "before CreateCompatibleDC");
    HDC hdc = CreateCompatibleDC(m_picture.dc);
    if (!hdc) {
        QXDebugMonitor("VivletDLL_Error", "GdiPdibPicture: Error Code %d", static_cast<int>(GetLastError()));
        return 0;
    }
    HGDIOBJ oldFont = SelectObject(hdc, m_font);
    int length = static_cast<int>(std::strlen(text));
    SIZE space {}, extent {};
    if (!::GetTextExtentPoint32A(hdc, " ", 1, &space))
        space = { 100, 100 };
    ::GetTextExtentPoint32A(hdc, text, length, &extent);
    bool drawn = false;
    {
        // One space more than the text's width leaves room for the shift below and for a last
        // glyph that overhangs.
        GreySection grey(hdc, space.cx + extent.cx, std::max<LONG>(extent.cy, 1));
        if (grey.bitmap) {
            SetTextColor(hdc, RGB(0, 0, 0));
            SetBkMode(hdc, TRANSPARENT);
            int left = 0;
            ABC abc {};
            // A negative A width means the first glyph starts left of the pen and would be cut off
            // at the bitmap's edge. If the call fails, the text is drawn unshifted.
            if (length > 0 && GetCharABCWidthsA(hdc, static_cast<BYTE>(text[0]), static_cast<BYTE>(text[0]), &abc)
                && abc.abcA < 0) {
                // With abcA -6 and scale 4 the text moves 6 grey pixels right and x moves 1 left
                // to make up for it: 10 becomes 9, while 0 stays 0 and -3 stays -3.
                left = -abc.abcA;
                // The shift takes x no further left than 0; text placed left of it stays there.
                x = std::max(std::min(x, 0), x - left / scale);
            }
            ::TextOutA(hdc, left, 1, text, length);
            // Pixels beyond the last whole block are ignored; a height of 73 at scale 4 gives 18
            // rows.
            int rows = grey.header->bmiHeader.biHeight / scale, columns = grey.header->bmiHeader.biWidth / scale;
            // Block row 0 is the bottom of the grey bitmap and goes to row y - m_descent: for y 20
            // and descent 4, blending starts at row 16 and goes up.
            for (int j = 0; j < rows; ++j)
                for (int k = 0; k < columns; ++k)
                    BlendSample(x + k, y - m_descent + j, Sample(grey.bits, grey.stride, k, j, scale));
            drawn = true;
        }
    }
    SelectObject(hdc, oldFont);
    DeleteDCChecked(hdc, "Beep", "GDIPdibPicture::TextOut(...) - DeleteDC(hdcText) failed");
    QXDebugMonitor("VivletDLL_Info", "CompatibleDC delete");
    SetChanged();
    return drawn ? 1 : 0;
}

int GDIPdibPicture::WinCoordTextOut(int x, int y, const char* text)
{
    return TextOutA(x, m_height - y, text);
}

void GDIPdibPicture::Clear()
{
    // The section's memory is cleared directly, row padding included. The test covers a picture
    // whose sections could not be made.
    if (m_picture.bits)
        std::memset(m_picture.bits, 0, m_picture.header->bmiHeader.biSizeImage);
    if (m_mask.bits)
        std::memset(m_mask.bits, 255, m_mask.header->bmiHeader.biSizeImage);
    SetChanged();
}

void GDIPdibPicture::Shrink(int, bool)
{
    if (!m_maskRows)
        return;
    int right = 0;
    for (int y = 0; y < m_origHeight; ++y) {
        // Each row is searched from the right and only as far as the best column so far. If the
        // rightmost marks are in columns 12 and 30, the width becomes 31; a fully transparent
        // picture gets width 1.
        for (int x = m_origWidth - 1; x > right; --x) {
            if (m_maskRows[y][x] != 255) {
                right = x;
                break;
            }
        }
    }
    // The scan runs over the original width, which stays unchanged, so a later call can widen the
    // picture again. BlendSample clips to the new width.
    m_width = right + 1;
}
