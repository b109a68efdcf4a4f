/*
 * Fills an area of a given size with copies of a source picture, or with a plain-coloured overlay
 * in the tiles where the repeat mode shows no image. The Blit overloads go through PlaceArea,
 * which places and clips the area, then PaintArea, which finds the first tile to draw, then
 * PaintTiles, which walks the grid. The grid stays anchored at the unclipped corner, so partial
 * redraws line up. Changed polls both inner pictures through the stamps kept here.
 */
#include "imaging/TiledPicture.h"

#include "imaging/BitmapPicture.h"
#include "imaging/CRect2.h"
#include "imaging/RGBA.h"
#include "imaging/UniPicture.h"

#include <algorithm>

// The placed area in destination columns and rows, inclusive.
struct TiledPicture::Area {
    // The unclipped corner, negative when the area starts outside the destination. Tile positions
    // are measured from it, so clipping must not move it.
    long long ax, ay;
    long long left, bottom, right, top;
};

TiledPicture::TiledPicture(Picture* source, int width, int height)
    : m_source(source)
{
    m_width = width;
    m_height = height;
}

TiledPicture::~TiledPicture()
{
    // The source is only pointed to and not freed here, so it has to stay alive as long as this
    // picture uses it.
    delete m_overlay;
}

// A null source or a size of -1 keeps the present one.
int TiledPicture::Reinit(Picture* source, int width, int height)
{
    bool changed = false;
    if (source && source != m_source) {
        m_source = source;
        changed = true;
    }
    if (width != -1 && width != m_width) {
        m_width = width;
        changed = true;
    }
    if (height != -1 && height != m_height) {
        m_height = height;
        changed = true;
    }
    if (changed)
        SetChanged();
    // The stamp may now belong to another picture's counter, so it is dropped.
    m_sourceStamp = 0;
    if (m_overlay && m_source) {
        // The overlay stands in for whole tiles and has to follow the source's size.
        m_overlay->Reinit(m_source->GetOrigXSize(), m_source->GetOrigYSize(), -1, -1, -1, -1);
        unsigned int ms = 0;
        // Called for the stamp alone, which goes in by reference; the result and ms are thrown
        // away.
        m_overlay->Changed(m_overlayStamp, ms);
    }
    return 1;
}

void TiledPicture::SetSize(int width, int height)
{
    bool changed = (width != -1 && width != m_width) || (height != -1 && height != m_height);
    if (width != -1)
        m_width = width;
    if (height != -1)
        m_height = height;
    if (changed)
        SetChanged();
}

// Unlike in SetSize, -1 has no special meaning here and is stored as given.
bool TiledPicture::ParametricResize(int width, int height)
{
    bool changed = width != m_width || height != m_height;
    m_width = width;
    m_height = height;
    if (changed)
        SetChanged();
    return true;
}

Picture::eChanged TiledPicture::Changed(int& lastVersion, unsigned int& msToNextChange)
{
    // Inner changes are passed on to this picture before the base class is asked. When the source
    // reports one, the overlay is not polled, so its own change stays pending until a later call.
    if (m_source && m_source->Changed(m_sourceStamp, msToNextChange))
        SetChanged();
    else if (m_overlay && m_overlay->Changed(m_overlayStamp, msToNextChange))
        SetChanged();
    return Picture::Changed(lastVersion, msToNextChange);
}

void TiledPicture::Clear()
{
    if (m_source)
        m_source->Clear();
    if (m_overlay)
        m_overlay->Clear();
}

void TiledPicture::SetRepeat(RepeatImage mode, int r, int g, int b)
{
    bool modeChanged = mode != m_mode;
    m_mode = mode;
    if (mode != RepeatAll) {
        auto byte = [](int v) { return static_cast<uint8_t>(v); };
        if (!m_overlay) {
            m_overlay = new UniPicture(m_source ? m_source->GetOrigXSize() : 0, m_source ? m_source->GetOrigYSize() : 0,
                byte(r), byte(g), byte(b), 0);
            m_overlayStamp = 0;
            // This also covers a changed mode, hence the return before the check at the end.
            SetChanged();
            return;
        }
        if (m_overlay->GetColor() != static_cast<unsigned long>(RGBA(byte(r), byte(g), byte(b), 0))) {
            m_overlay->Reinit(-1, -1, r, g, b, -1);
            unsigned int ms = 0;
            m_overlay->Changed(m_overlayStamp, ms);
            SetChanged();
            return;
        }
    } else if (m_overlay) {
        // RepeatAll shows no plain tiles. The pointer must be cleared, since Changed, Clear and
        // PaintTiles test it before use.
        delete m_overlay;
        m_overlay = nullptr;
        m_overlayStamp = 0;
    }
    if (modeChanged)
        SetChanged();
}

bool TiledPicture::PlaceArea(BitmapPicture* dst, int x, int y, Area& area) const
{
    // Every overload needs a destination and tiles with an area.
    if (!dst || !m_source || m_source->GetOrigXSize() <= 0 || m_source->GetOrigYSize() <= 0)
        return false;
    area.ax = static_cast<long long>(x) - m_hotX;
    area.ay = static_cast<long long>(y) - m_hotY;
    // With x 10, hot spot 30, width 100 and a destination 50 wide, ax is -20, left 0 and right 49.
    // The sums are done in long long, so large positions do not overflow.
    area.left = std::max(area.ax, 0LL);
    area.bottom = std::max(area.ay, 0LL);
    area.right = std::min<long long>(area.ax + m_width, dst->GetXSize()) - 1;
    area.top = std::min<long long>(area.ay + m_height, dst->GetYSize()) - 1;
    return area.right >= area.left && area.top >= area.bottom;
}

void TiledPicture::PaintArea(BitmapPicture* dst, const Area& area, long long left, long long bottom, long long right,
    long long top, void* param)
{
    left = std::max(left, area.left);
    bottom = std::max(bottom, area.bottom);
    right = std::min(right, area.right);
    top = std::min(top, area.top);
    if (right < left || top < bottom)
        return;
    long long tw = m_source->GetOrigXSize(), th = m_source->GetOrigYSize();
    long long offX = 0, offY = 0;
    if (!(m_flags & kIgnoreHotspot)) {
        // The remainder takes the sign of its dividend: for tiles 32 wide a hot spot of 5 gives
        // -5, while -5 gives 5 and is then moved to -27. The offset thus lies between -(tw - 1)
        // and 0.
        offX = -static_cast<long long>(m_source->GetHotX()) % tw;
        offY = -static_cast<long long>(m_source->GetHotY()) % th;
        if (offX > 0)
            offX -= tw;
        if (offY > 0)
            offY -= th;
    }
    // Skips tile columns left of the destination, in whole multiples of tw so that column 0 keeps
    // its meaning in PaintTiles. With ax -70, tw 32 and offX 0 this is 32 * (101 / 32 - 1) = 64,
    // and the first tile starts at column -6.
    long long startX = tw * ((tw - area.ax + offX - 1) / tw - 1);
    long long startY = th * ((th - area.ay + offY - 1) / th - 1);
    // Measured from ax, not from the visible edge, to match the tile positions: ax -20 and right
    // 49 give 70.
    long long w = std::min<long long>(std::min<long long>(dst->GetXSize() - 1, right) - area.ax + 1, m_width);
    long long h = std::min<long long>(std::min<long long>(dst->GetYSize() - 1, top) - area.ay + 1, m_height);
    CRectWithZOrder clip(left, bottom, right, top, 0);
    PaintTiles(dst, static_cast<int>(area.ax), static_cast<int>(area.ay), static_cast<int>(startX),
        static_cast<int>(startY), static_cast<int>(w), static_cast<int>(h), param, &clip);
}

void TiledPicture::Blit(BitmapPicture* dst, int x, int y, void* param)
{
    Area area;
    if (PlaceArea(dst, x, y, area))
        PaintArea(dst, area, area.left, area.bottom, area.right, area.top, param);
}

void TiledPicture::Blit(BitmapPicture* dst, int x, int y, void* param, CRectWithZOrder* rect)
{
    Area area;
    if (!PlaceArea(dst, x, y, area))
        return;
    if (!rect)
        PaintArea(dst, area, area.left, area.bottom, area.right, area.top, param);
    else
        PaintArea(dst, area, rect->left, rect->bottom, rect->right, rect->top, param);
}

void TiledPicture::Blit(BitmapPicture* dst, int x, int y, void* param, short z, UpdateRectList* list, CRect2* clip)
{
    Area area;
    // A missing list draws nothing, whereas a missing rectangle in the overload above draws the
    // whole visible area.
    if (!list || !PlaceArea(dst, x, y, area))
        return;
    // Narrows the edges only; if nothing remains, PaintArea returns early.
    if (clip) {
        area.left = std::max<long long>(area.left, clip->left);
        area.bottom = std::max<long long>(area.bottom, clip->bottom);
        area.right = std::min<long long>(area.right, clip->right);
        area.top = std::min<long long>(area.top, clip->top);
    }
    for (POSITION pos = list->GetHeadPosition(); pos;) {
        const CRectWithZOrder* e = list->GetNext(pos);
        // Entries above the given z are passed over: z 5 paints those of 3 and 5, not 7.
        if (e->z <= z)
            PaintArea(dst, area, e->left, e->bottom, e->right, e->top, param);
    }
}

void TiledPicture::PaintTiles(BitmapPicture* dst, int ax, int ay, int sx, int sy, int w, int h, void* param,
    CRectWithZOrder* clip)
{
    int tw = m_source->GetOrigXSize(), th = m_source->GetOrigYSize();
    if (tw <= 0 || th <= 0)
        return;
    // The counterpart of the subtraction in PlaceArea: a Blit position names the hot spot, so
    // adding it puts the tile's corner at ax + tx.
    int hx = m_source->GetHotX(), hy = m_source->GetHotY();
    auto tile = [&](Picture* picture, int tx, int ty) {
        // Without an overlay its tiles are left unpainted.
        if (picture)
            picture->Blit(dst, ax + hx + tx, ay + hy + ty, param, clip);
    };
    // The single image column of the picture is its own first tile column (tx = 0), which lies
    // left of the area drawn when the area starts left of the destination.
    auto rowOf = [&](int ty, bool imageAtFirst, bool imageEverywhere) {
        for (int tx = sx; tx < w; tx += tw) {
            bool image = imageEverywhere || (imageAtFirst && tx == 0);
            tile(image ? m_source : static_cast<Picture*>(m_overlay), tx, ty);
        }
    };
    switch (m_mode) {
    case RepeatAll:
    case ColorOnly:
        for (int ty = sy; ty < h; ty += th)
            rowOf(ty, false, m_mode == RepeatAll);
        break;
    case ImageLeftColumn:
        for (int ty = sy; ty < h; ty += th)
            rowOf(ty, true, false);
        break;
    case ImageTopRow:
    case ImageTopLeft: {
        // Rows run upwards, so the image row is the first one at or above m_height - th. With
        // height 96 and tiles of 32, rows 0 and 32 are plain and 64 holds the image; if h is cut
        // to 60, the loop leaves with ty 64 and no image row is drawn.
        int limit = std::min(h, m_height - th);
        int ty = sy;
        for (; ty < limit; ty += th)
            rowOf(ty, false, false);
        if (ty < h)
            rowOf(ty, m_mode == ImageTopLeft, m_mode == ImageTopRow);
        break;
    }
    }
}
