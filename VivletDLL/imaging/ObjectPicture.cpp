/*
 * Reads a sprite frame's geometry from an archive, finds its rows in run-length data, and draws or
 * hit-tests them. Serialize comes first, since SetPixelData relies on its size and flags to walk
 * the codes and note in m_rows where each row starts and ends. Blit_ and BlitInv_ go through Draw,
 * which picks a row decoder from the flags of frame and destination; IsPointWithinPixels reads the
 * same rows. The rows point into the sprite data, which must stay in place while they are used.
 */
#include "imaging/ObjectPicture.h"

#include "imaging/BitmapPicture.h"
#include "imaging/PictureLog.h"
#include "imaging/SpriteRowDecoders.h"

#include "core/ArchiveOwnership.h"
#include "core/SchemaVersionRegistry.h"
#include "core/SimpString.h"

#include "mfc/CMap.h"

#include <atomic>

IMPLEMENT_ARCHIVED(ObjectPicture, CObject, 1)

short ObjectPicture::s_schema = -1;
static SchemaVersionRegistry s_registerObjectPicture(&ObjectPicture::s_schema);

namespace {

// Records of schema 10 and 11 keep bits 0 to 2 and 3, 6, 7 in another order: pairs exchanged.
uint32_t FromOlderBitOrder(uint32_t stored)
{
    auto bit = [&](int from, int to) { return ((stored >> from) & 1u) << to; };
    // The mask 0xCF covers the six bits that move; the others stay. A stored 0x50 keeps bit 4 and
    // has bit 6 moved to bit 1, which gives 0x12.
    uint32_t kept = stored & ~0xCFu;
    return kept | bit(3, 0) | bit(0, 3) | bit(6, 1) | bit(1, 6) | bit(7, 2) | bit(2, 7);
}

// Walks the codes of one row from p, up to the width; the triplets of true-colour rows are
// counted (visible pixels, cut at the width) but not walked. A row whose codes run out takes
// the rest of the data.
const uint8_t* WalkCodes(int format, const uint8_t* p, const uint8_t* end, int width, int& visible)
{
    SpriteRow row;
    row.data = row.mask = p;
    row.dataEnd = row.maskEnd = end;
    SpriteRunReader reader(format, row, false);
    SpriteRun run;
    int covered = 0;
    visible = 0;
    // Each run is limited to the pixels still uncovered. In a row of width 10, a transparent run
    // of 4 and a visible one of 6 leave visible at 6.
    while (covered < width && reader.Next(width - covered, run)) {
        covered += run.count;
        if (run.kind != SpriteRun::Transparent)
            visible += run.count;
    }
    return covered < width ? end : reader.Position();
}

const uint8_t* Take(const uint8_t* p, const uint8_t* end, long long bytes)
{
    // The count is compared with the room left before p moves, so the result does not pass the
    // end: 30 bytes wanted with 20 left gives end. A negative count takes nothing.
    return bytes < end - p ? p + (bytes > 0 ? bytes : 0) : end;
}

} // namespace

ObjectPicture::ObjectPicture()
{
    // Starting values that Serialize replaces when the record is read.
    m_flags = kMaskOnly | kNoAlpha | kHotspotCalculated | kOrigSizeCalculated | kSpriteFrame;
    m_origWidth = m_origHeight = -1;
}

ObjectPicture::ObjectPicture(Project*, const char*, const char* dataSource, const char* maskSource)
{
    m_flags = kHotspotCalculated | kOrigSizeCalculated | kSpriteFrame;
    if (!dataSource)
        m_flags |= kMaskOnly;
    if (!maskSource)
        m_flags |= kNoAlpha;
    m_origWidth = m_origHeight = -1;
}

ObjectPicture::~ObjectPicture()
{
    delete[] m_rows;
}

void ObjectPicture::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    short schema = SchemaVersionRegistry::Read(ar, s_schema, 6, 10, 14);
    short flags, width, height, hotX, hotY;
    ar >> flags >> width >> height >> hotX >> hotY;
    // The stored word is signed, so its bit 15 spreads into the upper half: 0x8001 becomes
    // 0xFFFF8001.
    m_flags = static_cast<uint32_t>(static_cast<int32_t>(flags));
    if (schema <= 11)
        m_flags = FromOlderBitOrder(m_flags);
    m_width = width;
    m_height = height;
    m_hotX = hotX;
    m_hotY = hotY;
    m_poolName = SimpString::LoadPooled(ar);
    if (schema <= 13) {
        // The files the frame was made from; only whether a mask file was named still matters.
        // Frames may share them, so none owns them: the load's tracking hands them to whoever
        // takes what nobody owns (the project).
        CObject* data = ArchiveOwnership::ReadReference(ar, "SourceFile");
        // Both references are read even though neither is kept, because the original size follows
        // them in the record. Data without a mask puts the hot spot at (0, 0).
        CObject* mask = ArchiveOwnership::ReadReference(ar, "SourceFile");
        if (data && !mask)
            m_hotX = m_hotY = 0;
    }
    short origWidth, origHeight;
    ar >> origWidth >> origHeight;
    m_origWidth = origWidth;
    m_origHeight = origHeight;
}

const char* ObjectPicture::GetName()
{
    return m_poolName;
}

CString ObjectPicture::GetNameAsString()
{
    return CString(m_poolName ? m_poolName : "");
}

int ObjectPicture::IsLoaded()
{
    if (m_width == 0 && m_height == 0)
        return 1;
    // The first row answers for the whole frame: SetPixelData points its data or mask part into
    // the sprite data, and Unload clears just that row's pointers.
    return m_rows && (m_rows[0].data || m_rows[0].mask);
}

void ObjectPicture::SetPixelData(const AlphaTables* screen, int trueColour, const unsigned char** cursor,
    const unsigned char* end)
{
    if (trueColour) {
        m_flags |= k24Bit;
        m_paletteScreen = nullptr;
    } else {
        m_flags &= ~k24Bit;
        m_paletteScreen = screen;
    }
    // Taken only after the depth flag above is settled, because the format comes from the same
    // flags.
    const int format = static_cast<int>(m_flags & 7);
    // Such a frame takes nothing from the data, and the cursor stays where it was.
    if ((m_width == 0 && m_height == 0) || m_height <= 0 || (format & 3) == 3)
        return;
    // The table only grows; one that is large enough is filled again.
    if (m_rowCount < m_height) {
        delete[] m_rows;
        m_rows = new SpriteRow[static_cast<size_t>(m_height)];
        m_rowCount = m_height;
    }
    // A null cursor, or one past the end, makes the rows below empty at the end of the data.
    const uint8_t* p = *cursor;
    if (!p || p > end)
        p = end;
    for (int i = 0; i < m_height; ++i) {
        SpriteRow& row = m_rows[i];
        row = SpriteRow();
        int visible = 0;
        // The format decides which part of the row holds the codes and whether colour triplets
        // follow. Each case leaves p behind its row, where the next one starts.
        switch (format) {
        case 1:
        case 5:
            row.mask = p;
            p = row.maskEnd = WalkCodes(format, p, end, m_width, visible);
            break;
        // The codes come first, then triplets for the visible pixels alone: 6 visible pixels out
        // of 10 take 18 bytes.
        case 4:
            row.mask = p;
            p = row.maskEnd = WalkCodes(format, p, end, m_width, visible);
            row.data = p;
            p = row.dataEnd = Take(p, end, 3LL * visible);
            break;
        // No codes here: a row of width 10 is simply 30 bytes.
        case 6:
            row.data = p;
            p = row.dataEnd = Take(p, end, 3LL * m_width);
            break;
        default:
            row.data = p;
            p = row.dataEnd = WalkCodes(format, p, end, m_width, visible);
            break;
        }
    }
    *cursor = p;
}

void ObjectPicture::Unload()
{
    if (m_rows)
        m_rows[0].data = m_rows[0].mask = nullptr;
}

void ObjectPicture::AddToNameMap(CMapStringToOb* map)
{
    if (map)
        map->SetAt(m_poolName ? m_poolName : "", this);
}

int ObjectPicture::IsPointWithinPixels(int x, int y, long mirror, CRect2* clip)
{
    if (m_flags & kNoAlpha)
        return IsPointWithinRect(x, y, clip);
    if (!IsPointWithinRect(x, y, clip))
        return 0;
    // While no rows are attached, the rectangle test alone decides, and the point counts as a hit.
    if (!IsLoaded())
        return 1;
    // The point is relative to the hot spot. With hotX 5 and width 20, x = 3 is column 8, or
    // column 11 when mirrored.
    int column = x + m_hotX;
    const int row = y + m_hotY;
    if (mirror == 1)
        column = m_width - 1 - column;
    if (!m_rows || row < 0 || row >= m_rowCount)
        return 0;
    SpriteRunReader reader(static_cast<int>(m_flags & 7), m_rows[row], false);
    SpriteRun run;
    // Stops at the first run that reaches past the column. After a transparent run of 4 and a
    // visible one of 6, column 5 falls in the second and is a hit. A row whose codes end too early
    // gives a miss.
    for (int pos = 0; pos < m_width && reader.Next(m_width - pos, run); pos += run.count)
        if (column < pos + run.count)
            return run.kind != SpriteRun::Transparent;
    return 0;
}

void ObjectPicture::Blit_(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows, void*)
{
    Draw(dst, dstX, dstY, srcX, srcY, width, rows, false);
}

void ObjectPicture::BlitInv_(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows, void*)
{
    Draw(dst, dstX, dstY, srcX, srcY, width, rows, true);
}

void ObjectPicture::Draw(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows,
    bool mirrored)
{
    // The piece has to lie wholly within the frame's width; it is not cut to fit. Subtracting the
    // width instead of adding it to srcX avoids an overflow.
    if (!dst || !m_rows || width <= 0 || srcX < 0 || srcX > m_width - width)
        return;
    // Mirrored drawing runs left from dstX: with dstX 30 and width 10 it covers columns 21 to 30.
    const int firstColumn = mirrored ? dstX - (width - 1) : dstX;
    if (firstColumn < 0 || firstColumn > dst->GetXSize() - width)
        return;
    const uint32_t dstFlags = dst->GetFlags();
    // The decoders write pixels of the frame's depth into a destination with colour.
    static std::atomic<bool> logged{false};
    // The exclusive or leaves the depth bit set when the two depths differ. A mask-only
    // destination has no colour to match and passes.
    if (!(dstFlags & kMaskOnly) && ((dstFlags ^ m_flags) & k24Bit)) {
        LogMismatchedDepthOnce(logged, "ObjectPicture", (m_flags & k24Bit) ? 24 : 8, (dstFlags & k24Bit) ? 24 : 8);
        return;
    }
    const int index = SpriteRowDecoders::Index(dstFlags, m_flags);
    // The skip tables serve pieces that start inside a row. A null entry means that nothing is
    // drawn for this pairing of flags.
    RowDecoder decode = mirrored ? (srcX ? BlitInvSkipDecoders : BlitInvDecoders)[index]
                                 : (srcX ? BlitSkipDecoders : BlitDecoders)[index];
    if (!decode)
        return;
    for (int i = 0; i < rows; ++i) {
        const int row = srcY + i;
        // Rows outside the table are passed over one by one, so the remaining rows keep their
        // places in the destination.
        if (row < 0 || row >= m_rowCount)
            continue;
        decode(m_paletteScreen, dst->GetDataRow(dstY + i, dstX), dst->GetMaskRow(dstY + i, dstX), m_rows[row],
            srcX, width);
    }
}
