/*
 * Stores an 8-bit shape as run-length codes and draws it in two colours supplied at blit time. The
 * constructors bring a mask, a value bitmap or a glyph into one form, where 0 means the first
 * colour, 255 the second and values between mix them, with row 0 at the bottom for glyphs.
 * EncodeRow packs each row on its own, and m_rowStarts points to the rows' codes inside m_codes.
 * Draw clips the request and runs DrawShapeRow, the decoder for those codes, in the variant that
 * fits the destination.
 */
#include "imaging/ShapePicture.h"

#include "imaging/ColorUnion.h"
#include "imaging/PDibPicture.h"
#include "imaging/PictureLog.h"
#include "imaging/PixelCompose.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace {

size_t RowBound(int width)
{
    // The worst case is single mixed values alternating with single runs, 3 bytes for 2 pixels. A
    // width of 5 can need 8 bytes, and the bound gives 9.
    return static_cast<size_t>(width) * 3 / 2 + 2;
}

// One kernel per destination layout (flags & 3: colour and mask, mask only, colour only), with or
// without a leading skip, forward or mirrored.
using ShapeKernel = void (*)(uint8_t* d, uint8_t* m, const uint8_t* codes, int skip, int width,
    const ColorUnion* colors);

template <int Layout>
inline void Put(uint8_t* d, uint8_t* m, const uint8_t* c, unsigned t)
{
    if constexpr (Layout == 0)
        PixelCompose::Masked(d, m, c, t);
    else if constexpr (Layout == 1)
        PixelCompose::MaskOnly(m, t);
    else
        PixelCompose::Unmasked(d, c, t);
}

template <int Layout, bool Mirrored, bool Offset>
void DrawShapeRow(uint8_t* d, uint8_t* m, const uint8_t* codes, int skip, int width, const ColorUnion* colors)
{
    constexpr int step = Mirrored ? -1 : 1;
    // A plane the layout lacks gets a step of 0, so its pointer, which may be null, is never
    // moved.
    constexpr int dstep = Layout == 1 ? 0 : 3 * step;
    constexpr int mstep = Layout == 2 ? 0 : step;
    const ColorUnion& a = colors[0];
    const ColorUnion& b = colors[1];
    const unsigned ta = a.c.transparency, tb = b.c.transparency;
    if constexpr (!Offset)
        skip = 0;
    while (width > 0) {
        // Below 0x40 the control byte announces that many plus one literal values, from 0x40 a run
        // of 0, from 0x80 a run of 255. So 0x45 is 6 pixels of the first colour and 0x85 is 6 of
        // the second.
        const uint8_t control = *codes++;
        const bool literal = control < 0x40;
        int n = control < 0x80 ? (control & 0x3F) + 1 : (control & 0x7F) + 1;
        // Remembers where the literals start, since codes moves past all of them even if only some
        // are drawn.
        const uint8_t* values = codes;
        if (literal)
            codes += n;
        if (Offset && skip > 0) {
            // Codes can only be read from the start of a row, so skipped pixels are decoded
            // without moving the destination.
            if (skip >= n) {
                skip -= n;
                continue;
            }
            // The skip ends inside this code: skip 10 over codes of 8 and 5 drops 2 of the second
            // and draws 3. For a run the moved pointer is not used.
            values += skip;
            n -= skip;
            skip = 0;
        }
        // The last code may reach past the clipped width.
        n = std::min(n, width);
        width -= n;
        if (!literal) {
            const ColorUnion& run = control < 0x80 ? a : b;
            const unsigned t = run.c.transparency;
            // A fully transparent run changes nothing, so only the pointers advance.
            if (t != 255)
                for (int k = 0; k < n; ++k)
                    Put<Layout>(d + k * dstep, m + k * mstep, run.bytes, t);
        } else {
            for (int k = 0; k < n; ++k) {
                const unsigned s = values[k];
                if (s == 0) {
                    Put<Layout>(d + k * dstep, m + k * mstep, a.bytes, ta);
                } else if (s == 255) {
                    Put<Layout>(d + k * dstep, m + k * mstep, b.bytes, tb);
                } else {
                    // Each colour is weighted by its share and its opacity, so a transparent
                    // colour does not tint the edge. With ta = 0, tb = 255 and s = 100, wb is 0,
                    // the colour is purely the first one and the transparency becomes 100.
                    const unsigned wa = (255 - ta) * (255 - s), wb = (255 - tb) * s, h = wa + wb;
                    // Zero when both colours are fully transparent; leaving here avoids the
                    // division by h.
                    if (h == 0)
                        continue;
                    uint8_t c[3];
                    for (int ch = 0; ch < 3; ++ch)
                        c[ch] = static_cast<uint8_t>((wa * a.bytes[ch] + wb * b.bytes[ch]) / h);
                    Put<Layout>(d + k * dstep, m + k * mstep, c, (ta * (255 - s) + tb * s) / 255);
                }
            }
        }
        d += n * dstep;
        m += n * mstep;
    }
}

template <bool Mirrored, bool Offset>
constexpr ShapeKernel kKernels[3] = {
    DrawShapeRow<0, Mirrored, Offset>, DrawShapeRow<1, Mirrored, Offset>, DrawShapeRow<2, Mirrored, Offset>};

ShapeKernel Kernel(int layout, bool mirrored, bool offset)
{
    // The variant without an offset ignores skip, so it may be chosen only when drawing starts at
    // column 0.
    if (mirrored)
        return offset ? kKernels<true, true>[layout] : kKernels<true, false>[layout];
    return offset ? kKernels<false, true>[layout] : kKernels<false, false>[layout];
}

bool RowHasShape(const uint8_t* row, int from, int to)
{
    for (int x = from; x < to; ++x)
        if (row[x] != 255)
            return true;
    return false;
}

} // namespace

// Packs one row and returns the number of bytes written; out must have room for RowBound(width).
// The values 0, 0, 0, 200, 255, 255 become 0x42, 0x00, 0xC8, 0x81.
size_t ShapePicture::EncodeRow(const uint8_t* values, int width, uint8_t* out)
{
    uint8_t* start = out;
    for (int x = 0; x < width;) {
        const uint8_t v = values[x];
        int n = 1;
        if (v == 0 || v == 255) {
            // The length field has 6 bits for runs of 0 and 7 for runs of 255; longer runs are
            // split, 200 pixels of 255 into 128 and 72.
            const int limit = v == 0 ? 64 : 128;
            while (x + n < width && n < limit && values[x + n] == v)
                ++n;
            *out++ = static_cast<uint8_t>((v == 0 ? 0x40 : 0x80) | (n - 1));
        } else {
            // Literals stop at the first 0 or 255, even a single one, which then gets its own run
            // code.
            while (x + n < width && n < 64 && values[x + n] != 0 && values[x + n] != 255)
                ++n;
            *out++ = static_cast<uint8_t>(n - 1);
            std::memcpy(out, values + x, static_cast<size_t>(n));
            out += n;
        }
        x += n;
    }
    return static_cast<size_t>(out - start);
}

ShapePicture::ShapePicture(PDibPicture* picture)
{
    // Returning early leaves the row table null, which Draw takes as nothing to draw.
    if (!picture || !picture->GetMaskRowTable())
        return;
    m_width = picture->GetXSize();
    m_height = picture->GetYSize();
    SetHotspot(picture->GetHotX(), picture->GetHotY());
    Picture::SetOrigSize(picture->GetOrigXSize(), picture->GetOrigYSize());
    uint8_t** rows = picture->GetMaskRowTable();
    // Sized for the worst case, then copied into a block of the exact length. This constructor
    // does not trim, so size and hot spot stay those of the picture.
    std::vector<uint8_t> scratch(static_cast<size_t>(m_height) * RowBound(m_width));
    std::vector<size_t> ends(static_cast<size_t>(m_height));
    size_t used = 0;
    for (int r = 0; r < m_height; ++r)
        ends[r] = used += EncodeRow(rows[r], m_width, scratch.data() + used);
    m_codes = new uint8_t[std::max<size_t>(used, 1)];
    std::memcpy(m_codes, scratch.data(), used);
    m_rowStarts = new uint8_t*[m_height];
    for (int r = 0; r < m_height; ++r)
        m_rowStarts[r] = m_codes + (r ? ends[r - 1] : 0);
}

ShapePicture::ShapePicture(BITMAPINFOHEADER* header, unsigned char* values, int hotX, int hotY, int origWidth,
    int origHeight)
{
    if (!header || !values || header->biWidth <= 0 || header->biHeight <= 0)
        return;
    m_width = header->biWidth;
    m_height = header->biHeight;
    SetHotspot(hotX, hotY);
    Picture::SetOrigSize(origWidth, origHeight);
    // Rows are padded to 4 bytes, so a width of 10 has a pitch of 12. The values are only read and
    // stay with the caller.
    Values v{values, (static_cast<long>(m_width) + 3) & ~3L};
    Trim(v);
    Encode(v);
}

ShapePicture::ShapePicture(BITMAPINFOHEADER* header, unsigned char* values, int hotX, int hotY, int origWidth,
    int origHeight, int wideWidth)
{
    if (!header || !values || header->biWidth <= 0 || header->biHeight <= 0)
        return;
    // Unlike the constructor above, this one reads rows of exactly biWidth bytes, without padding.
    const long pitch = header->biWidth;
    // Each 4 x 4 block becomes one pixel and incomplete blocks are dropped: a wideWidth of 30
    // gives 7 columns.
    m_width = std::clamp<int>(wideWidth, 0, header->biWidth) / 4;
    m_height = header->biHeight / 4;
    SetHotspot(hotX, hotY);
    Picture::SetOrigSize(origWidth, origHeight);
    if (m_width == 0 || m_height == 0) {
        m_width = m_height = 0;
        return;
    }
    std::vector<uint8_t> small(static_cast<size_t>(m_width) * m_height);
    for (int i = 0; i < m_height; ++i) {
        for (int j = 0; j < m_width; ++j) {
            // Starting at 8 rounds the average of 16 values. A block of all 255 sums to 4088 and
            // stays 255, so empty areas still count as empty in Trim.
            unsigned sum = 8;
            for (int y = 4 * i; y < 4 * i + 4; ++y)
                for (int x = 4 * j; x < 4 * j + 4; ++x)
                    sum += values[y * pitch + x];
            small[static_cast<size_t>(i) * m_width + j] = static_cast<uint8_t>(sum >> 4);
        }
    }
    Values v{small.data(), m_width};
    Trim(v);
    Encode(v);
}

ShapePicture::ShapePicture(GLYPHMETRICS* metrics, char* bits, bool grey)
{
    if (!metrics || !bits || metrics->gmBlackBoxX == 0 || metrics->gmBlackBoxY == 0 ||
        metrics->gmBlackBoxX > 0x7FFF || metrics->gmBlackBoxY > 0x7FFF)
        return;
    m_width = static_cast<int>(metrics->gmBlackBoxX);
    m_height = static_cast<int>(metrics->gmBlackBoxY);
    // The glyph origin is measured upwards to the top row, but rows here count from the bottom: a
    // box 10 high with origin 8 puts the hot spot in row 1.
    SetHotspot(-metrics->gmptGlyphOrigin.x, m_height - metrics->gmptGlyphOrigin.y - 1);
    Picture::SetOrigSize(metrics->gmCellIncX, metrics->gmCellIncY);
    // Grey glyphs use a byte per pixel and others a bit, both padded to 4 bytes: a width of 33
    // takes 36 or 8 bytes.
    const long pitch = grey ? (m_width + 3L) & ~3L : (m_width + 31L) / 32 * 4;
    const auto* glyph = reinterpret_cast<const uint8_t*>(bits);
    std::vector<uint8_t> values(static_cast<size_t>(m_width) * m_height);
    for (int i = 0; i < m_height; ++i) {
        // Glyph bitmaps start with the top row, so the rows are turned over.
        const uint8_t* row = glyph + (m_height - 1 - i) * pitch;
        uint8_t* out = values.data() + static_cast<size_t>(i) * m_width;
        for (int x = 0; x < m_width; ++x) {
            if (grey) {
                const unsigned level = std::min<unsigned>(row[x], 64);
                // Grey levels run from 0 to 64 and are inverted: 0 gives 255, 32 gives 127 and 64
                // gives 0.
                out[x] = static_cast<uint8_t>(255 - (255 * level + 32) / 64);
            } else {
                // The leftmost pixel is the highest bit of its byte.
                out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 0 : 255;
            }
        }
    }
    Encode(Values{values.data(), m_width});
}

ShapePicture::~ShapePicture()
{
    delete[] m_codes;
    delete[] m_rowStarts;
}

// Cuts empty borders of 255 by moving v.start and shrinking the size, while the pitch stays. It
// must run before Encode, which reads the reduced size. At least one column and one row remain.
void ShapePicture::Trim(Values& v)
{
    auto row = [&](int r) { return v.start + r * v.pitch; };
    // Holds the leftmost used column so far, so each row is searched only left of it. A wholly
    // empty picture leaves the last column.
    int d = m_width - 1;
    for (int r = 0; r < m_height; ++r)
        for (int x = 0; x < d; ++x)
            if (row(r)[x] != 255) {
                d = x;
                break;
            }
    if (d > 0) {
        m_width -= d;
        // The hot spot moves with the cut, so the shape stays in place: with 3 empty columns a
        // hotX of 5 becomes 2.
        m_hotX -= d;
        v.start += d;
    }
    int e = 0;
    for (int r = 0; r < m_height; ++r)
        for (int x = m_width - 1; x > e; --x)
            if (row(r)[x] != 255) {
                e = x;
                break;
            }
    m_width = e + 1;
    int i = 0;
    // Only the bottom cut shifts the hot spot and the start; cutting at the top just lowers the
    // height.
    while (i < m_height - 1 && !RowHasShape(row(i), 0, m_width))
        ++i;
    if (i > 0) {
        m_height -= i;
        m_hotY -= i;
        v.start += i * v.pitch;
    }
    int top = m_height - 1;
    while (top > 0 && !RowHasShape(row(top), 0, m_width))
        --top;
    m_height = top + 1;
    // Nothing but an empty pixel is left, so the hot spot offset has no use.
    if (m_width == 1 && m_height == 1 && v.start[0] == 255)
        SetHotspot(0, 0);
}

void ShapePicture::Encode(const Values& v)
{
    std::vector<uint8_t> scratch(static_cast<size_t>(m_height) * RowBound(m_width));
    std::vector<size_t> starts(static_cast<size_t>(m_height));
    size_t used = 0;
    for (int r = 0; r < m_height; ++r) {
        // Kept as offsets, because the final block is allocated only after its length is known.
        starts[r] = used;
        used += EncodeRow(v.start + r * v.pitch, m_width, scratch.data() + used);
    }
    delete[] m_codes;
    delete[] m_rowStarts;
    m_codes = new uint8_t[std::max<size_t>(used, 1)];
    std::memcpy(m_codes, scratch.data(), used);
    m_rowStarts = new uint8_t*[std::max(m_height, 1)];
    for (int r = 0; r < m_height; ++r)
        m_rowStarts[r] = m_codes + starts[r];
}

void ShapePicture::Clear()
{
    if (m_height <= 0)
        return;
    // One row of empty runs serves the whole picture. A width of 300 is split into 128, 128 and
    // 44, coded 0xFF, 0xFF, 0xAB.
    const int blocks = (m_width + 127) / 128;
    delete[] m_codes;
    m_codes = new uint8_t[std::max(blocks, 1)];
    for (int k = 0; k < blocks; ++k) {
        const int r = std::min(m_width - 128 * k, 128);
        m_codes[k] = static_cast<uint8_t>(0x80 | (r - 1));
    }
    // All rows share the same codes, and the table is reused because the height has not changed.
    for (int r = 0; r < m_height; ++r)
        m_rowStarts[r] = m_codes;
}

void ShapePicture::Blit_(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows,
    void* param)
{
    Draw(dst, dstX, dstY, srcX, srcY, width, rows, param, false);
}

void ShapePicture::BlitInv_(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows,
    void* param)
{
    Draw(dst, dstX, dstY, srcX, srcY, width, rows, param, true);
}

void ShapePicture::Draw(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows,
    void* param, bool mirrored)
{
    static std::atomic<bool> logged{false};
    // param must point to two ColorUnion entries, the colours for 0 and for 255.
    if (!dst || !param || !m_rowStarts || RefusesPaletteColour(dst, logged, "ShapePicture"))
        return;
    const int layout = static_cast<int>(dst->GetFlags() & 3);
    // Layout 3 has neither plane and no entry in the kernel table.
    if (layout == 3 || dstX < 0 || dstY < 0 || dstX >= dst->GetXSize() || srcX < 0 || srcY < 0)
        return;
    // The limit m_width - srcX also keeps the decoder inside the row, as the codes carry no end
    // mark.
    width = std::min({width, mirrored ? dstX + 1 : dst->GetXSize() - dstX, m_width - srcX});
    rows = std::min({rows, dst->GetYSize() - dstY, m_height - srcY});
    const ShapeKernel kernel = Kernel(layout, mirrored, srcX != 0);
    const auto* colors = static_cast<const ColorUnion*>(param);
    for (int r = 0; r < rows; ++r) {
        uint8_t* d = dst->GetDataRow(dstY + r, dstX);
        uint8_t* m = dst->GetMaskRow(dstY + r, dstX);
        if ((layout != 1 && !d) || (layout != 2 && !m))
            return;
        kernel(d, m, m_rowStarts[srcY + r], srcX, width, colors);
    }
}
