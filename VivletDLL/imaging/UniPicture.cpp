/*
 * Fills or blends one colour, at one transparency, into a rectangle of a destination bitmap. The
 * picture keeps no pixels, so a resize only changes numbers. Constructors and Reinit store the
 * values and then rebuild the mode flags; forward and mirrored blits both end in FillRows, which
 * uses the flags of both pictures to pick one row operation and runs it for each row.
 */
#include "imaging/UniPicture.h"

#include "imaging/BitmapPicture.h"
#include "imaging/PictureLog.h"
#include "imaging/RGBA.h"
#include "imaging/UniRowOps.h"

#include <algorithm>

UniPicture::UniPicture(int width, int height, uint8_t red, uint8_t green, uint8_t blue, uint8_t transparency)
{
    Reinit(width, height, red, green, blue, transparency);
}

UniPicture::UniPicture(int width, int height, uint8_t index, uint8_t transparency)
{
    ResizeKeeping(width, height);
    m_red = index;
    m_transparency = transparency;
    SetMode(false);
    SetChanged();
}

void UniPicture::SetMode(bool color24)
{
    // Both bits are cleared first, so going from transparency 0 to 60 drops kNoAlpha. Call this
    // after m_transparency is stored, because the flag is derived from it.
    m_flags &= ~(k24Bit | kNoAlpha);
    if (color24)
        m_flags |= k24Bit;
    if (m_transparency == 0)
        m_flags |= kNoAlpha;
}

bool UniPicture::ResizeKeeping(int width, int height)
{
    if (width != -1)
        m_width = width;
    if (height != -1)
        m_height = height;
    return width != -1 || height != -1;
}

void UniPicture::Reinit(int width, int height, int red, int green, int blue, int transparency)
{
    bool given = ResizeKeeping(width, height);
    // Only the low byte is stored, so 256 becomes 0. A value equal to the old one still counts as
    // given.
    for (auto [value, field] : {std::pair{red, &m_red}, {green, &m_green}, {blue, &m_blue}, {transparency, &m_transparency}}) {
        if (value != -1) {
            *field = static_cast<uint8_t>(value);
            given = true;
        }
    }
    SetMode(true);
    if (given)
        SetChanged();
}

void UniPicture::Reinit(int width, int height, int index, int transparency)
{
    bool given = ResizeKeeping(width, height);
    for (auto [value, field] : {std::pair{index, &m_red}, {transparency, &m_transparency}}) {
        if (value != -1) {
            *field = static_cast<uint8_t>(value);
            given = true;
        }
    }
    SetMode(false);
    if (given)
        SetChanged();
}

unsigned long UniPicture::GetColor() const
{
    return static_cast<unsigned long>(RGBA(m_red, m_green, m_blue, m_transparency));
}

bool UniPicture::ParametricResize(int width, int height)
{
    if (ResizeKeeping(width, height))
        SetChanged();
    return true;
}

void UniPicture::Blit_(BitmapPicture* dst, int dstX, int dstY, int, int, int width, int rows, void*)
{
    FillRows(dst, dstX, dstY, width, rows, false);
}

void UniPicture::BlitInv_(BitmapPicture* dst, int dstX, int dstY, int, int, int width, int rows, void*)
{
    FillRows(dst, dstX, dstY, width, rows, true);
}

void UniPicture::FillRows(BitmapPicture* dst, int dstX, int dstY, int width, int rows, bool mirrored)
{
    if (!dst)
        return;
    static std::atomic<bool> logged{false};
    bool own24 = (m_flags & k24Bit) != 0;
    // A mask-only destination has no colour depth to match. Otherwise a mismatch would make the
    // row operation step by the wrong pixel size, so nothing is drawn.
    if (!(dst->GetFlags() & kMaskOnly) && dst->Is24Bit() != own24) {
        LogMismatchedDepthOnce(logged, "UniPicture", own24 ? 24 : 8, 8 * dst->PixelBytes());
        return;
    }
    int index = UniRowOps::Index(dst->GetFlags(), m_flags);
    UniRowOp op = mirrored ? UniRowOps::Mirrored(index) : UniRowOps::Forward(index);
    if (!op || dstX < 0 || dstY < 0 || dstX >= dst->GetXSize())
        return;
    // A mirrored row runs left from dstX to column 0: dstX = 4 leaves room for 5 pixels.
    width = std::min(width, mirrored ? dstX + 1 : dst->GetXSize() - dstX);
    // A dstY above the last row gives a count of zero or less, and the loop does not run.
    rows = std::min(rows, dst->GetYSize() - dstY);
    RowKernels::UniformSource color{{m_blue, m_green, m_red}, m_red, m_transparency};
    for (int i = 0; i < rows; ++i)
        op(dst->GetDataRow(dstY + i, dstX), dst->GetMaskRow(dstY + i, dstX), width, color, m_paletteScreen);
}
