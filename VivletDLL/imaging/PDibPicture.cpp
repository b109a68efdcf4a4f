/*
 * Builds, copies, adopts, crops and recolours bitmap pictures that take one of two forms. In the
 * packed form m_buffer is one malloc block with row tables, headers and pixels; in the adopted
 * form m_buffer is null and the DIBs, perhaps with their row tables, came from the caller.
 * Constructors and Reinit overloads lead either to the packed Reinit or to Adopt, and both rebuild
 * m_flags apart from kFiltered. FreeOwned reads those flags to decide what to release, so they
 * must match the pointers they describe. Pixel operations reach their bytes through the row
 * tables.
 */
#include "imaging/PDibPicture.h"

#include "imaging/PDibLayout.h"
#include "imaging/PictureLog.h"

#include "QXDebugMonitor.h"
#include "mfc/CException.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

PDibPicture::PDibPicture(int depth, int width, int height, int withData, int withMask)
{
    // The constructor limit is stricter than the one Reinit checks again: 9000 x 9000 is
    // 81,000,000 pixels, which Reinit would take but which becomes 0 x 0 here.
    if (!CheckSize(kConstructorLimits, "PDibPicture Constructor", width, height))
        width = height = 0;
    Reinit(depth, width, height, withData, withMask, 0);
}

PDibPicture::PDibPicture(int depth, BITMAPINFOHEADER* data, BITMAPINFOHEADER* mask, int copy, uint8_t** dataRows,
    uint8_t** maskRows, bool owns)
{
    Reinit(depth, data, mask, copy, dataRows, maskRows, owns);
}

PDibPicture::~PDibPicture()
{
    if (!m_buffer && m_name)
        QXDebugMonitor("PDibPicture", "Deleting %s", GetName());
    FreeOwned();
}

// The form decides how memory goes back: packed tables and DIBs are parts of m_buffer and must not
// be freed singly. All pointers are null afterwards, so a second call does no harm even though the
// flags stay.
void PDibPicture::FreeOwned()
{
    if (m_buffer) {
        std::free(m_buffer);
    } else {
        // A table without the caller flag came from CreateRowPointer, which allocates with new[].
        if (!(m_flags & kCallerDataRows))
            delete[] m_dataRows;
        if (!(m_flags & kCallerMaskRows))
            delete[] m_maskRows;
        if (m_flags & kOwnsDibs) {
            DeleteDib(m_dataDib);
            DeleteDib(m_maskDib);
        }
    }
    m_buffer = nullptr;
    m_capacity = 0;
    m_dataRows = m_maskRows = nullptr;
    m_dataDib = m_maskDib = nullptr;
}

void PDibPicture::ReleaseBuffer()
{
    FreeOwned();
}

// Works after ReleaseBuffer too, because size and flags survive it. The pixels are not carried
// over, and the hot spot returns to 0, 0 through SetSize.
void PDibPicture::ReallocateBuffer()
{
    Reinit(Is24Bit() ? 24 : 8, m_width, m_height, !(m_flags & kMaskOnly), !(m_flags & kNoAlpha), 0);
}

void PDibPicture::SwapContents(PDibPicture& other)
{
    std::swap(m_width, other.m_width);
    std::swap(m_height, other.m_height);
    std::swap(m_hotX, other.m_hotX);
    std::swap(m_hotY, other.m_hotY);
    std::swap(m_origWidth, other.m_origWidth);
    std::swap(m_origHeight, other.m_origHeight);
    std::swap(m_origHotX, other.m_origHotX);
    std::swap(m_origHotY, other.m_origHotY);
    // The flags travel with the buffers because FreeOwned needs them to release the right things;
    // only the kFiltered bit is put back on each side.
    uint32_t mine = m_flags & kFiltered, theirs = other.m_flags & kFiltered;
    std::swap(m_flags, other.m_flags);
    m_flags = (m_flags & ~kFiltered) | mine;
    other.m_flags = (other.m_flags & ~kFiltered) | theirs;
    std::swap(m_dataRows, other.m_dataRows);
    std::swap(m_maskRows, other.m_maskRows);
    std::swap(m_paletteScreen, other.m_paletteScreen);
    std::swap(m_capacity, other.m_capacity);
    std::swap(m_buffer, other.m_buffer);
    std::swap(m_dataDib, other.m_dataDib);
    std::swap(m_maskDib, other.m_maskDib);
}

// Also resets the original size and the hot spot, so it suits a rebuilt picture and not a crop.
void PDibPicture::SetSize(int width, int height)
{
    m_width = m_origWidth = width;
    m_height = m_origHeight = height;
    m_hotX = m_hotY = 0;
}

void PDibPicture::Reinit(int depth, int width, int height, int withData, int withMask, int keepBuffer)
{
    if (!CheckSize(kReinitLimits, "PDibPicture::Reinit()", width, height))
        width = height = 0;
    if (depth != 8 && depth != 24) {
        PictureLog("PDibPicture::Reinit(): no pictures of depth %d", depth);
        width = height = 0;
    }
    // Adopted DIBs and their tables go now; a packed buffer stays, since it may be reused below.
    if (!m_buffer)
        FreeOwned();
    size_t need = BufferSize(depth, width, height, withData, withMask);
    bool fresh = false;
    // A larger buffer is kept up to one and a half times the need plus 5000 bytes: for a need of
    // 10000, a capacity of 20000 stays and 20001 is replaced. With keepBuffer only a buffer that
    // is too small is replaced.
    if (need > m_capacity || (need + need / 2 + 5000 < m_capacity && !keepBuffer)) {
        // The old block is freed and every pointer to it cleared before the new one is requested,
        // so if the allocation throws, the destructor finds nothing left to free.
        std::free(m_buffer);
        m_buffer = nullptr;
        m_capacity = 0;
        m_dataRows = m_maskRows = nullptr;
        m_dataDib = m_maskDib = nullptr;
        m_width = m_height = 0;
        // malloc(0) may return null, which would look like a failure; hence at least one byte.
        m_buffer = static_cast<uint8_t*>(std::malloc(need ? need : 1));
        if (!m_buffer)
            AfxThrowMemoryException();
        m_capacity = need;
        fresh = true;
    }
    m_flags &= kFiltered;
    size_t h = static_cast<size_t>(height);
    uint8_t* at = m_buffer;
    m_dataRows = m_maskRows = nullptr;
    m_dataDib = m_maskDib = nullptr;
    if (withData) {
        // Each part starts with a table of h row pointers, followed by its DIB. Because the table
        // pointer is already set, CreateRowPointer fills it in place and allocates nothing.
        m_dataRows = reinterpret_cast<uint8_t**>(at);
        m_dataDib = reinterpret_cast<BITMAPINFOHEADER*>(at + sizeof(uint8_t*) * h);
        WriteDib(m_dataDib, depth, width, height);
        CreateRowPointer(static_cast<short>(depth), m_dataDib, &m_dataRows);
        at += PDibLayout::DataPart(depth, static_cast<size_t>(width), h);
    } else {
        m_flags |= kMaskOnly;
    }
    if (withMask) {
        m_maskRows = reinterpret_cast<uint8_t**>(at);
        m_maskDib = reinterpret_cast<BITMAPINFOHEADER*>(at + sizeof(uint8_t*) * h);
        // Writes header fields only, as a mask has no colour table; its pixels therefore begin at
        // m_maskDib + 1 and are still untouched here.
        WriteDib(m_maskDib, -8, width, height);
        // keepBuffer keeps the mask that was there; a new buffer has none to keep.
        if (!keepBuffer || fresh)
            std::memset(m_maskDib + 1, 255, m_maskDib->biSizeImage);
        CreateRowPointer(-8, m_maskDib, &m_maskRows);
    } else {
        m_flags |= kNoAlpha;
    }
    SetSize(width, height);
    SetChanged();
    if (depth == 24)
        m_flags |= k24Bit;
}

void PDibPicture::Reinit(int depth, BITMAPINFOHEADER* data, BITMAPINFOHEADER* mask, int copy, uint8_t** dataRows,
    uint8_t** maskRows, bool owns)
{
    if (copy)
        CopyFrom(depth, data, mask);
    else
        Adopt(depth, data, mask, dataRows, maskRows, owns);
}

// Takes the size from the colour DIB, or from the mask without one, and raises a zero or negative
// side to 1. The DIBs must not lie in this picture's own memory, because Reinit may free or
// overwrite it before they are read.
void PDibPicture::CopyFrom(int depth, BITMAPINFOHEADER* data, BITMAPINFOHEADER* mask)
{
    BITMAPINFOHEADER* size = data ? data : mask;
    int width = size ? std::max<LONG>(size->biWidth, 1) : 1;
    int height = size ? std::max<LONG>(size->biHeight, 1) : 1;
    Reinit(depth, width, height, data != nullptr, mask != nullptr, 0);
    // Row by row, each copy bounded by both sides, so a DIB of another shape cannot overrun.
    auto copyRows = [this](BITMAPINFOHEADER* from, BITMAPINFOHEADER* to, uint8_t** rows) {
        // A height of 0 means that Reinit refused the size or depth, so there are no rows to fill.
        if (!from || !to || m_height == 0)
            return;
        // With colour 10 pixels wide and a mask 8 wide, the mask strides are 12 and 8: 8 bytes of
        // each row are copied and the rest keeps the 255 from Reinit.
        size_t fromStride = PDibLayout::Stride(from->biBitCount, from->biWidth);
        size_t n = std::min(fromStride, PDibLayout::Stride(to->biBitCount, to->biWidth));
        size_t count = std::min(PDibLayout::Rows(from), static_cast<size_t>(m_height));
        // A biSizeImage of 0 is allowed for uncompressed DIBs and sets no limit; otherwise 60
        // bytes at a stride of 12 allow 5 rows.
        if (from->biSizeImage && fromStride)
            count = std::min<size_t>(count, from->biSizeImage / fromStride);
        const uint8_t* src = PDibLayout::FirstRow(from);
        for (size_t i = 0; i < count; ++i, src += fromStride)
            std::memcpy(rows[i], src, n);
    };
    if (data && m_dataDib) {
        // The source table is found by stepping back from the first row. Entries the source lacks
        // keep the default colours from WriteDib.
        size_t colours = std::min(PDibLayout::Colours(data), PDibLayout::Colours(m_dataDib));
        std::memcpy(m_dataDib + 1, PDibLayout::FirstRow(data) - PDibLayout::Colours(data) * sizeof(RGBQUAD),
            colours * sizeof(RGBQUAD));
        copyRows(data, m_dataDib, m_dataRows);
    }
    copyRows(mask, m_maskDib, m_maskRows);
}

// Takes the DIBs without copying pixels. With owns set they belong to the picture from the call
// on, even when they are refused.
void PDibPicture::Adopt(int depth, BITMAPINFOHEADER* data, BITMAPINFOHEADER* mask, uint8_t** dataRows,
    uint8_t** maskRows, bool owns)
{
    FreeOwned();
    m_flags &= kFiltered;
    BITMAPINFOHEADER* size = data ? data : mask;
    int width = size ? size->biWidth : 0;
    long long rows = size ? static_cast<long long>(PDibLayout::Rows(size)) : 0;
    // A row count too large for int becomes -1, which CheckSize refuses.
    int height = rows > 0x7FFFFFFF ? -1 : static_cast<int>(rows);
    // The row operations walk width pixels of the picture's depth in every row of both DIBs.
    bool fits = CheckSize(kReinitLimits, "PDibPicture::Reinit()", width, height)
        && (!data || data->biBitCount == depth) && (depth == 8 || depth == 24)
        && (!mask || PDibLayout::Bits(mask->biBitCount) == 8)
        && (!data || !mask || (mask->biWidth == data->biWidth && PDibLayout::Rows(mask) == PDibLayout::Rows(data)));
    if (!fits) {
        PictureLog("PDibPicture::Reinit(): DIBs of depth %d and size %d x %d not taken", depth,
            width, height);
        // The caller has already given these DIBs up, so they are freed here; the picture then
        // becomes an empty packed one with the same parts.
        if (owns) {
            DeleteDib(data);
            DeleteDib(mask);
        }
        Reinit(depth == 24 ? 24 : 8, 0, 0, data != nullptr, mask != nullptr, 0);
        return;
    }
    m_dataDib = data;
    m_maskDib = mask;
    if (data) {
        // This flag keeps FreeOwned from deleting a table that belongs to the caller. Without one,
        // the null in m_dataRows makes CreateRowPointer allocate it.
        if (dataRows)
            m_flags |= kCallerDataRows;
        m_dataRows = dataRows;
        if (!dataRows)
            CreateRowPointer(static_cast<short>(depth), data, &m_dataRows);
    } else {
        m_flags |= kMaskOnly;
    }
    if (mask) {
        if (maskRows)
            m_flags |= kCallerMaskRows;
        m_maskRows = maskRows;
        if (!maskRows)
            CreateRowPointer(-8, mask, &m_maskRows);
    } else {
        m_flags |= kNoAlpha;
    }
    if (owns)
        m_flags |= kOwnsDibs;
    if (depth == 24)
        m_flags |= k24Bit;
    SetSize(width, height);
    SetChanged();
}

// Works on packed pictures with both colour and mask; others stay unchanged. Pixels found in rows
// 2 to 5 and columns 3 to 7 give a 5 x 4 picture, and the hot spot moves by -3, -2.
void PDibPicture::Shrink(int threshold, bool move)
{
    if (!m_buffer || !m_dataDib || !m_maskDib)
        return;
    int first = -1, last = -1, left = m_width, right = -1;
    for (int row = 0; row < m_height; ++row) {
        const uint8_t* m = m_maskRows[row];
        for (int x = 0; x < m_width; ++x) {
            if (m[x] < threshold) {
                if (first < 0)
                    first = row;
                last = row;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    // No pixel below the threshold leaves a 0 x 0 picture with the hot spot where it was.
    int width = first < 0 ? 0 : right - left + 1, height = first < 0 ? 0 : last - first + 1;
    if (first < 0)
        first = left = 0;
    size_t px = static_cast<size_t>(PixelBytes());
    if (move) {
        // Rows are packed at the stride of the new width: 5 pixels of 24 bits take 15 bytes,
        // padded to 16, and their mask row takes 8.
        size_t dataStride = PDibLayout::Align(px * static_cast<size_t>(width), 4);
        size_t maskStride = PDibLayout::Align(static_cast<size_t>(width), 4);
        uint8_t* data = PDibLayout::FirstRow(m_dataDib);
        uint8_t* mask = PDibLayout::FirstRow(m_maskDib);
        // Every kept row lands at or below where it was, so copying upwards never overwrites a
        // row still to be read.
        for (int k = 0; k < height; ++k) {
            std::memmove(data + k * dataStride, m_dataRows[first + k] + left * px, px * static_cast<size_t>(width));
            std::memmove(mask + k * maskStride, m_maskRows[first + k] + left, static_cast<size_t>(width));
        }
        for (int k = 0; k < height; ++k) {
            m_dataRows[k] = data + k * dataStride;
            m_maskRows[k] = mask + k * maskStride;
        }
    } else {
        // Pixels stay put and only the table entries move. Going upwards is safe for the table, as
        // entry first + k is read before it can be overwritten. The new header width no longer
        // tells the distance between rows, so they must be reached through the tables.
        for (int k = 0; k < height; ++k) {
            m_dataRows[k] = m_dataRows[first + k] + left * px;
            m_maskRows[k] = m_maskRows[first + k] + left;
        }
    }
    // Set directly, since SetSize would lose the hot spot and the original size.
    m_width = width;
    m_height = height;
    m_hotX -= left;
    m_hotY -= first;
    for (BITMAPINFOHEADER* dib : {m_dataDib, m_maskDib}) {
        dib->biWidth = width;
        dib->biHeight = height;
    }
    SetChanged();
}

// A higher byte is more transparent, so a positive delta fades the picture: 250 plus 10 stops at
// 255. Without a mask no pixel changes.
void PDibPicture::SetTransparency(int delta)
{
    for (int row = 0; row < m_height && m_maskRows; ++row)
        for (int x = 0; x < m_width; ++x)
            m_maskRows[row][x] = static_cast<uint8_t>(std::clamp(m_maskRows[row][x] + delta, 0, 255));
    SetChanged();
}

// Raises bytes below the minimum and leaves the others alone; a minimum of 0 or less changes
// nothing, one above 255 sets every byte to 255.
void PDibPicture::ClipTransparency(int minimum)
{
    for (int row = 0; row < m_height && m_maskRows; ++row)
        for (int x = 0; x < m_width; ++x)
            if (m_maskRows[row][x] < minimum)
                m_maskRows[row][x] = static_cast<uint8_t>(std::clamp(minimum, 0, 255));
    SetChanged();
}

void PDibPicture::ChangeBGR(int blue, int green, int red)
{
    if (!Is24Bit())
        return;
    const int add[3] = {blue, green, red};
    // Walks 3 * m_width bytes, leaving the row padding alone; i % 3 picks the channel in the
    // stored order blue, green, red.
    for (int row = 0; row < m_height && m_dataRows; ++row)
        for (int i = 0; i < 3 * m_width; ++i)
            m_dataRows[row][i] = static_cast<uint8_t>(std::clamp(m_dataRows[row][i] + add[i % 3], 0, 255));
    SetChanged();
}
