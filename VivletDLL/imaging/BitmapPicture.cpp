/*
 * Gives checked access to the pixel and mask rows of a picture in memory, fills areas of them,
 * tests points against the mask and blits to another picture. The fills cut their area to the
 * picture first and then share FillRows. Both blit directions meet in BlitRows, which picks one
 * row operation from the two pictures' flags, clips the area once and runs the operation row by
 * row.
 */
#include "imaging/BitmapPicture.h"

#include "imaging/BitmapRowOps.h"
#include "imaging/CRect2.h"
#include "imaging/PictureLog.h"

#include <algorithm>
#include <cstring>

uint8_t* BitmapPicture::GetDataRow(int row) const
{
    // A null first row stands for a picture without colour rows, even when the row table itself
    // exists.
    if (row < 0 || row >= m_height || !m_dataRows || !m_dataRows[0])
        return nullptr;
    return m_dataRows[row];
}

uint8_t* BitmapPicture::GetDataRow(int row, int x) const
{
    uint8_t* p = x >= 0 && x < m_width ? GetDataRow(row) : nullptr;
    // The column is scaled to bytes: x = 5 lies 15 bytes into a 24-bit row and 5 bytes into an
    // 8-bit one.
    return p ? p + static_cast<ptrdiff_t>(PixelBytes()) * x : nullptr;
}

uint8_t* BitmapPicture::GetMaskRow(int row) const
{
    if (row < 0 || row >= m_height || !m_maskRows || !m_maskRows[0])
        return nullptr;
    return m_maskRows[row];
}

uint8_t* BitmapPicture::GetMaskRow(int row, int x) const
{
    uint8_t* p = x >= 0 && x < m_width ? GetMaskRow(row) : nullptr;
    return p ? p + x : nullptr;
}

int BitmapPicture::IsPointWithinPixels(int x, int y, long mirror, CRect2* clip)
{
    // Without a usable mask the rectangle alone decides.
    if (IsNoAlpha() || !IsAllocated())
        return IsPointWithinRect(x, y, clip);
    if (!IsPointWithinRect(x, y, clip))
        return 0;
    // Until the mask is loaded, any point inside the rectangle counts as a hit.
    if (!IsLoaded())
        return 1;
    // The hot spot turns the point into picture coordinates before mirroring; with a width of 10,
    // column 2 then reads mask column 7. A point that falls outside the mask is no hit.
    int px = x + m_hotX, py = y + m_hotY;
    if (mirror == 1)
        px = m_width - 1 - px;
    const uint8_t* m = GetMaskRow(py, px);
    return m && *m != 255;
}

void BitmapPicture::FillRows(uint8_t r, uint8_t g, uint8_t b, uint8_t transparency, int left, int bottom, int right,
    int top)
{
    // Both edges are inclusive, hence the + 1; callers pass an area already cut to the picture.
    size_t n = static_cast<size_t>(right - left + 1);
    for (int row = bottom; row <= top; ++row) {
        if (uint8_t* d = GetDataRow(row, left)) {
            // In 8-bit pictures r is the palette index, and in 24-bit ones a grey has three equal
            // bytes, so one memset serves both.
            if (!Is24Bit() || (r == g && g == b)) {
                std::memset(d, r, n * PixelBytes());
            } else {
                for (size_t i = 0; i < n; ++i, d += 3)
                    d[0] = b, d[1] = g, d[2] = r;
            }
        }
        // Colour and mask are filled independently, so a picture that has only one of them is
        // still filled.
        if (uint8_t* m = GetMaskRow(row, left))
            std::memset(m, transparency, n);
    }
}

void BitmapPicture::Clear(uint8_t r, uint8_t g, uint8_t b, uint8_t transparency)
{
    // An empty picture has no last row or column to fill, but is marked as changed all the same.
    if (m_width > 0 && m_height > 0)
        FillRows(r, g, b, transparency, 0, 0, m_width - 1, m_height - 1);
    SetChanged();
}

bool BitmapPicture::FillArea(uint8_t r, uint8_t g, uint8_t b, uint8_t transparency, const CRectWithZOrder& rect)
{
    // With a width of 100, columns -5 to 120 become 0 to 99; a rectangle wholly outside ends up
    // with crossed edges and is refused.
    int left = std::max(rect.left, 0), bottom = std::max(rect.bottom, 0);
    int right = std::min(rect.right, m_width - 1), top = std::min(rect.top, m_height - 1);
    if (right < left || top < bottom)
        return false;
    FillRows(r, g, b, transparency, left, bottom, right, top);
    return true;
}

void BitmapPicture::Clear(uint8_t r, uint8_t g, uint8_t b, uint8_t transparency, CRectWithZOrder* rect)
{
    if (rect && FillArea(r, g, b, transparency, *rect))
        SetChanged();
}

void BitmapPicture::Clear(uint8_t r, uint8_t g, uint8_t b, uint8_t transparency, UpdateRectList* list)
{
    if (!list)
        return;
    for (POSITION pos = list->GetHeadPosition(); pos;) {
        CRectWithZOrder* e = list->GetNext(pos);
        if (e->z == CRectWithZOrder::kBackground)
            FillArea(r, g, b, transparency, *e);
    }
}

void BitmapPicture::Blit_(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows, void*)
{
    BlitRows(dst, dstX, dstY, srcX, srcY, width, rows, false);
}

void BitmapPicture::BlitInv_(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows, void*)
{
    BlitRows(dst, dstX, dstY, srcX, srcY, width, rows, true);
}

void BitmapPicture::BlitRows(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows,
    bool mirrored)
{
    if (!dst)
        return;
    static std::atomic<bool> logged{false};
    // Depths only have to agree when both sides carry colour. The operation is chosen by the
    // source's depth alone, so a 24-bit source would write three bytes per pixel into an 8-bit
    // row.
    bool bothColour = !(dst->m_flags & kMaskOnly) && !(m_flags & kMaskOnly);
    if (bothColour && dst->Is24Bit() != Is24Bit()) {
        LogMismatchedDepthOnce(logged, "BitmapPicture", 8 * PixelBytes(), 8 * dst->PixelBytes());
        return;
    }
    BitmapRowOp op = mirrored ? BitmapRowOps::Mirrored(BitmapRowOps::Index(dst->m_flags, m_flags))
                              : BitmapRowOps::Forward(BitmapRowOps::Index(dst->m_flags, m_flags));
    if (!op)
        return;
    // Every row stays inside both pictures whatever the caller passed.
    if (dstX < 0 || dstY < 0 || srcX < 0 || srcY < 0 || dstX >= dst->m_width)
        return;
    // Mirrored rows start at dstX and run left, so dstX = 4 leaves room for five pixels, columns 4
    // to 0; forward in a picture 10 wide it leaves six. A source column or a row beyond its
    // picture makes a size zero or negative, which ends the blit.
    width = std::min({width, m_width - srcX, mirrored ? dstX + 1 : dst->m_width - dstX});
    rows = std::min({rows, m_height - srcY, dst->m_height - dstY});
    if (width <= 0 || rows <= 0)
        return;
    // The rows are known to be inside both pictures: their starts come straight from the row
    // tables, and a picture without colour or mask rows passes null for every row.
    const size_t dstStep = dst->PixelBytes(), srcStep = PixelBytes();
    uint8_t* const* dstData = dst->m_dataRows && dst->m_dataRows[0] ? dst->m_dataRows : nullptr;
    uint8_t* const* dstMask = dst->m_maskRows && dst->m_maskRows[0] ? dst->m_maskRows : nullptr;
    uint8_t* const* srcData = m_dataRows && m_dataRows[0] ? m_dataRows : nullptr;
    uint8_t* const* srcMask = m_maskRows && m_maskRows[0] ? m_maskRows : nullptr;
    for (int i = 0; i < rows; ++i)
        op(dstData ? dstData[dstY + i] + dstStep * dstX : nullptr, dstMask ? dstMask[dstY + i] + dstX : nullptr,
            srcData ? srcData[srcY + i] + srcStep * srcX : nullptr, srcMask ? srcMask[srcY + i] + srcX : nullptr,
            width, m_paletteScreen);
}
