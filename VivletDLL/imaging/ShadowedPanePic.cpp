/*
 * Computes a one-colour pane and its black shadow row by row while drawing, with no stored pixels.
 * The setters keep the picture size equal to the pane plus the shadow, and both blits lead to
 * Draw. Draw clips to the destination and picks HardRow when there is a mask to write or SoftRow
 * when there is none. Transparency runs from 0, opaque, to 255, which leaves the destination
 * unchanged.
 */
#include "imaging/ShadowedPanePic.h"

#include "imaging/BitmapPicture.h"
#include "imaging/PictureLog.h"
#include "imaging/PixelCompose.h"

#include <algorithm>
#include <atomic>

namespace {

constexpr uint8_t kBlack[3] = {0, 0, 0};
constexpr int kHardShadow = 192;
constexpr int kSoftShadow = 180;

} // namespace

ShadowedPanePic::ShadowedPanePic(int width, int height, unsigned char red, unsigned char green, unsigned char blue)
{
    Reinit(width, height, red, green, blue);
}

// Size from the pane and the shadow, hot spots on the pane's lower-left corner.
void ShadowedPanePic::Place()
{
    // Reads the original size, so that must be set before this call.
    m_width = m_origWidth + m_shadowX;
    m_height = m_origHeight + m_shadowY;
    SetHotspot(0, m_shadowY);
    SetOrigHotspot(0, m_shadowY);
}

void ShadowedPanePic::Reinit(int width, int height, unsigned char red, unsigned char green, unsigned char blue)
{
    Picture::SetOrigSize(width, height);
    Place();
    m_red = red;
    m_green = green;
    m_blue = blue;
    // Every Reinit resets the transparency, so a different value has to be set afterwards.
    m_transparency = 100;
    SetChanged();
}

void ShadowedPanePic::SetShadowSize(int sx, int sy)
{
    m_shadowX = sx;
    m_shadowY = sy;
    Place();
    SetChanged();
}

void ShadowedPanePic::SetTrancparency(int t)
{
    // Only the low 8 bits are kept: 256 becomes 0.
    m_transparency = static_cast<uint8_t>(t);
    SetChanged();
}

void ShadowedPanePic::SetOrigSize(int width, int height)
{
    // Worked out before the sizes are overwritten, so setting the same size marks no change. The
    // hot spots depend on the shadow alone and can stay.
    bool differs = width + m_shadowX != m_width || height + m_shadowY != m_height;
    Picture::SetOrigSize(width, height);
    m_width = width + m_shadowX;
    m_height = height + m_shadowY;
    if (differs)
        SetChanged();
}

bool ShadowedPanePic::ParametricResize(int width, int height)
{
    // The size is that of the pane without its shadow: 100 x 50 with a shadow of 4 makes a picture
    // of 104 x 54.
    SetOrigSize(width, height);
    return true;
}

void ShadowedPanePic::Clear()
{
    Place();
    m_transparency = 100;
    SetChanged();
}

int ShadowedPanePic::IsPointWithinPixels(int x, int y, long, CRect2* clip)
{
    return IsPointWithinRect(x, y, clip);
}

void ShadowedPanePic::Blit_(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows, void*)
{
    Draw(dst, dstX, dstY, srcX, srcY, width, rows, false);
}

void ShadowedPanePic::BlitInv_(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows,
    void*)
{
    Draw(dst, dstX, dstY, srcX, srcY, width, rows, true);
}

void ShadowedPanePic::Draw(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows,
    bool mirrored)
{
    static std::atomic<bool> logged{false};
    if (!dst || (dst->GetFlags() & kMaskOnly) || RefusesPaletteColour(dst, logged, "ShadowedPanePic"))
        return;
    if (dstX < 0 || dstY < 0 || dstX >= dst->GetXSize())
        return;
    // Only the destination side is clipped here; srcX and srcY are taken as given.
    width = std::min(width, mirrored ? dstX + 1 : dst->GetXSize() - dstX);
    rows = std::min(rows, dst->GetYSize() - dstY);
    bool hard = !(dst->GetFlags() & kNoAlpha);
    int step = mirrored ? -1 : 1;
    for (int i = 0; i < rows; ++i) {
        uint8_t* d = dst->GetDataRow(dstY + i, dstX);
        if (hard)
            HardRow(d, dst->GetMaskRow(dstY + i, dstX), step, srcX, srcY + i, width);
        else
            SoftRow(d, step, srcX, srcY + i, width);
    }
}

void ShadowedPanePic::HardRow(uint8_t* d, uint8_t* m, int step, int c, int r, int count) const
{
    // In the byte order of a 24-bit row: blue, green, red.
    const uint8_t pane[3] = {m_blue, m_green, m_red};
    const int strip = m_width - m_shadowX;
    for (int k = 0; k < count; ++k, ++c, d += 3 * step, m += step) {
        const uint8_t* colour = pane;
        int t = m_transparency;
        // Set afresh for each pixel, then overruled by the right strip and after that by the
        // bottom band. For a 100 x 50 pane with shadow 4, column 102 is shadow in row 10 and empty
        // in row 52, while row 2 is empty up to column 3 and shadow from column 4 on.
        if (c >= strip) {
            colour = kBlack;
            t = r < m_origHeight ? kHardShadow : 255;
        }
        if (r < m_shadowY) {
            if (c < m_shadowX)
                continue;
            colour = kBlack;
            t = kHardShadow;
        }
        PixelCompose::Masked(d, m, colour, static_cast<unsigned>(t));
    }
}

void ShadowedPanePic::SoftRow(uint8_t* d, int step, int c, int r, int count) const
{
    const uint8_t pane[3] = {m_blue, m_green, m_red};
    // The fade per pixel, used in both directions; the test avoids dividing by a shadow height of
    // 0. A height of 4 gives 32.
    const int k = m_shadowY != 0 ? 130 / m_shadowY : 130;
    const int strip = m_width - m_shadowX;
    const bool band = r < m_shadowY;
    const uint8_t* colour = band ? kBlack : pane;
    // The band fades downwards. With a shadow of 4, row 3 has 180, row 2 has 212, row 1 has 244
    // and row 0 is capped at 255.
    int t = band ? std::min(kSoftShadow + k * (m_shadowY - 1 - r), 255) : m_transparency;
    for (int j = 0; j < count; ++j, ++c, d += 3 * step) {
        if (c >= strip) {
            colour = kBlack;
            // Above the band each column starts again from the base value, giving 180, 212, 244,
            // 255 across a strip of 4. In the band t carries over from column to column, so the
            // corner fades faster: row 3 gives 180, 212, 255, 255.
            if (!band)
                t = kSoftShadow;
            if (!band || t < 255) {
                if (c > strip)
                    t = std::min(t + k * (c - strip), 255);
                if (r >= m_origHeight)
                    t = std::min(t + 2 * k, 255);
            }
        }
        if (band && c < m_shadowX)
            continue;
        PixelCompose::Unmasked(d, colour, static_cast<unsigned>(t));
    }
}
