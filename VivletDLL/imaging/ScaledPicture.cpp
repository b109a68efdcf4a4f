/*
 * Draws a source bitmap at another size without making a scaled copy. Reinit and ParametricResize
 * settle source and size, BuildMaps turns them into one source index per column and row, and both
 * blits go through BlendRows, which reads the source through those maps. Changed passes a change
 * of the source on as a change of this picture. An owned source is deleted when it is replaced or
 * when the picture dies.
 */
#include "imaging/ScaledPicture.h"

#include "imaging/PDibPicture.h"
#include "imaging/PictureLog.h"
#include "imaging/ScaledRows.h"

#include <algorithm>

ScaledPicture::ScaledPicture(BitmapPicture* source, int width, int height, bool ownsSource)
{
    Reinit(source, width, height, ownsSource);
}

ScaledPicture::~ScaledPicture()
{
    if (m_ownsSource)
        delete m_source;
}

void ScaledPicture::Reinit(BitmapPicture* source, int width, int height, bool ownsSource)
{
    bool changed = m_ownsSource || source != m_source;
    // Passing the source already held keeps it alive, even when it is owned.
    if (m_ownsSource && source != m_source)
        delete m_source;
    m_source = source;
    m_ownsSource = ownsSource;
    // A successful resize has already built the maps. If the size is unchanged or refused, a new
    // source still needs maps at the old size, which the next branch builds.
    bool resized = (width != m_width || height != m_height) && ParametricResize(width, height);
    if (!resized && changed) {
        BuildMaps();
        m_sourceStamp = 0;
        SetChanged();
    }
}

bool ScaledPicture::ParametricResize(int width, int height)
{
    if (width == m_width && height == m_height)
        return true;
    // The maps are allocated only for a size a picture may have.
    if (width < 0 || height < 0 || !PDibPicture::SizeAllowed("ScaledPicture::ParametricResize()", width, height))
        return false;
    m_width = width;
    m_height = height;
    BuildMaps();
    m_sourceStamp = 0;
    SetChanged();
    return true;
}

void ScaledPicture::BuildMaps()
{
    m_mappedWidth = m_source ? m_source->GetXSize() : 0;
    m_mappedHeight = m_source ? m_source->GetYSize() : 0;
    m_columnMap.assign(static_cast<size_t>(m_width), 0);
    m_rowMap.assign(static_cast<size_t>(m_height), 0);
    ScaledRows::BuildMap(m_mappedWidth, m_width, m_columnMap.data());
    ScaledRows::BuildMap(m_mappedHeight, m_height, m_rowMap.data());
}

Picture::eChanged ScaledPicture::Changed(int& lastVersion, unsigned int& msToNextChange)
{
    // The source is asked first, so its change is already marked when the base class compares
    // versions.
    if (m_source && m_source->Changed(m_sourceStamp, msToNextChange))
        SetChanged();
    return Picture::Changed(lastVersion, msToNextChange);
}

void ScaledPicture::Clear()
{
    auto* empty = new PDibPicture(24, 1, 1, 1, 1);
    empty->BitmapPicture::Clear(0, 0, 0, 255);
    Reinit(empty, m_width, m_height, true);
}

void ScaledPicture::Blit_(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows, void*)
{
    BlendRows(dst, dstX, dstY, srcX, srcY, width, rows, false);
}

void ScaledPicture::BlitInv_(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows, void*)
{
    BlendRows(dst, dstX, dstY, srcX, srcY, width, rows, true);
}

void ScaledPicture::BlendRows(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows,
    bool mirrored)
{
    if (!dst || !m_source)
        return;
    static std::atomic<bool> logged{false};
    if (!dst->Is24Bit() || !m_source->Is24Bit()) {
        LogMismatchedDepthOnce(logged, "ScaledPicture", 8 * m_source->PixelBytes(), 8 * dst->PixelBytes());
        return;
    }
    // Must come before the row loop, as old maps could point past the edge of a source that has
    // shrunk.
    if (m_mappedWidth != m_source->GetXSize() || m_mappedHeight != m_source->GetYSize())
        BuildMaps();
    int index = ScaledRows::Index(dst->GetFlags(), m_source->GetFlags());
    ScaledRowOp op = mirrored ? ScaledRows::Mirrored(index) : ScaledRows::Forward(index);
    if (!op || dstX < 0 || dstY < 0 || srcX < 0 || srcY < 0 || dstX >= dst->GetXSize() || m_mappedWidth < 1)
        return;
    // Mirrored rows run leftwards from dstX, so dstX = 10 leaves room for 11 columns.
    width = std::min({width, m_width - srcX, mirrored ? dstX + 1 : dst->GetXSize() - dstX});
    rows = std::min({rows, m_height - srcY, dst->GetYSize() - dstY});
    for (int i = 0; i < rows; ++i) {
        int row = m_rowMap[static_cast<size_t>(srcY + i)];
        // The column map starts at srcX while the source row starts at column 0, because map
        // entries are absolute source columns.
        op(dst->GetDataRow(dstY + i, dstX), dst->GetMaskRow(dstY + i, dstX), m_source->GetDataRow(row),
            m_source->GetMaskRow(row), m_columnMap.data() + srcX, width);
    }
}
