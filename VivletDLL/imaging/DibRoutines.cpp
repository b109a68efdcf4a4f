/*
 * Reads, creates, converts, scales and paints packed DIBs: one heap block holding the header, then
 * a colour table or three masks, then the pixels. Files and memory go through the same ReadDib by
 * way of a Source, which always produces a 40-byte header and bottom-up rows. DibBits finds the
 * pixels from the header fields alone, so biSize, biCompression and biClrUsed must be right before
 * it is called. The functions that make a DIB return null on failure and otherwise give the caller
 * a block to release with DibFree.
 */
#include "imaging/DibRoutines.h"
#include "imaging/PDibPicture.h"

#include "win32/File.h"
#include "win32/KernelObject.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

// The largest image the reader accepts, in pixels: what a picture may hold, in any shape.
constexpr uint64_t kMaxPixels = PDibPicture::kMaxPixels;
// The largest source area DibScale sums exactly.
constexpr uint64_t kMaxScaledArea = uint64_t(1) << 48;
// A biBitCount that EffectiveBits reads as 8 bits per pixel; as a signed 16-bit number it is -8.
// ColourCount goes by the raw value, so such a DIB has a colour table only if biClrUsed says so.
constexpr uint16_t kMaskBits = 0xFFF8;

// The members are in blue, green, red order, so the second entry is dark red.
constexpr RGBQUAD kStandard16[16] = {
    {0, 0, 0, 0}, {0, 0, 128, 0}, {0, 128, 0, 0}, {0, 128, 128, 0}, {128, 0, 0, 0}, {128, 0, 128, 0},
    {128, 128, 0, 0}, {192, 192, 192, 0}, {128, 128, 128, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}, {0, 255, 255, 0},
    {255, 0, 0, 0}, {255, 0, 255, 0}, {255, 255, 0, 0}, {255, 255, 255, 0},
};

int EffectiveBits(const BITMAPINFOHEADER* h)
{
    return h->biBitCount == kMaskBits ? 8 : h->biBitCount;
}

uint64_t Stride(int bits, uint32_t width)
{
    // Rows are padded to whole 32-bit units: 5 pixels of 24 bits are 120 bits, which need 4 units
    // or 16 bytes. The sum is taken in 64 bits, so no width can overflow it.
    return (static_cast<uint64_t>(static_cast<uint32_t>(bits)) * width + 31) / 32 * 4;
}

uint64_t Stride(const BITMAPINFOHEADER* h)
{
    return Stride(EffectiveBits(h), static_cast<uint32_t>(h->biWidth));
}

uint32_t Rows(const BITMAPINFOHEADER* h)
{
    // Negating as unsigned also works for the smallest LONG, whose positive counterpart does not
    // fit in a LONG.
    return h->biHeight < 0 ? 0u - static_cast<uint32_t>(h->biHeight) : static_cast<uint32_t>(h->biHeight);
}

DWORD ColourCount(const BITMAPINFOHEADER* h)
{
    // An explicit count wins at any depth; otherwise depths up to 8 bits have a full table and
    // deeper ones have none.
    if (h->biClrUsed)
        return h->biClrUsed;
    return h->biBitCount <= 8 ? 1u << h->biBitCount : 0;
}

void Complete(BITMAPINFOHEADER* h)
{
    // Fills in only the fields that were left 0. DibBits multiplies biClrUsed as it stands, so a
    // table that is present but not counted would be taken for pixels.
    if (h->biSizeImage == 0)
        h->biSizeImage = static_cast<DWORD>(Stride(h) * Rows(h));
    if (h->biClrUsed == 0 && h->biBitCount <= 8)
        h->biClrUsed = 1u << h->biBitCount;
}

RGBQUAD* Table(BITMAPINFOHEADER* h)
{
    return reinterpret_cast<RGBQUAD*>(reinterpret_cast<uint8_t*>(h) + h->biSize);
}

uint32_t Le32(const uint8_t* p)
{
    // Put together from bytes, so neither alignment nor the host's byte order matters. The top
    // byte is made unsigned first because shifting it as an int could reach the sign bit.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t Le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Where the reader takes its bytes from. A place beyond the end is refused, wherever the bytes
// lie, so a file and the same bytes in memory give the same answer.
class Source {
public:
    virtual ~Source() = default;
    virtual size_t Read(void* out, size_t bytes) = 0;
    virtual uint64_t Tell() = 0;
    bool ReadAll(void* out, size_t bytes) { return Read(out, bytes) == bytes; }
    // A position exactly at the end is accepted; the next read then finds nothing.
    bool Seek(uint64_t position) { return position <= Size() && MoveTo(position); }
    // Whether that many bytes are left to read.
    bool Holds(uint64_t bytes)
    {
        const uint64_t at = Tell(), size = Size();
        // The order matters: the subtraction would wrap round if the position lay beyond the end.
        return at <= size && size - at >= bytes;
    }

protected:
    virtual uint64_t Size() = 0;
    virtual bool MoveTo(uint64_t position) = 0;
};

class FileSource : public Source {
public:
    explicit FileSource(HANDLE file) : m_file(file) {}
    size_t Read(void* out, size_t bytes) override
    {
        DWORD got = 0;
        // ReadFile counts in 32 bits, so a larger request reads nothing. A failed read looks the
        // same as the end of the data.
        if (bytes > 0xFFFFFFFFu || !ReadFile(m_file, out, static_cast<DWORD>(bytes), &got, nullptr))
            return 0;
        return got;
    }
    uint64_t Tell() override { return SetFilePointer(m_file, 0, nullptr, FILE_CURRENT); }

protected:
    uint64_t Size() override
    {
        DWORD high = 0;
        const DWORD low = GetFileSize(m_file, &high);
        // When the size cannot be had it counts as 0, which makes Seek refuse any position but the
        // start.
        return low == INVALID_FILE_SIZE ? 0 : uint64_t(high) << 32 | low;
    }
    bool MoveTo(uint64_t position) override
    {
        // The distance is passed as a signed 32-bit LONG, so positions above 0x7FFFFFFF are
        // refused instead of turning negative.
        return position <= 0x7FFFFFFF &&
            SetFilePointer(m_file, static_cast<LONG>(position), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
    }

private:
    // Not closed here: DibOpenFile closes the handle it opened, and DibReadDib leaves it to its
    // caller.
    HANDLE m_file;
};

class MemorySource : public Source {
public:
    MemorySource(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    size_t Read(void* out, size_t bytes) override
    {
        // The subtraction cannot wrap, since Seek and this method both keep m_at within m_size.
        size_t n = std::min(bytes, m_size - m_at);
        if (n)
            std::memcpy(out, m_data + m_at, n);
        m_at += n;
        return n;
    }
    uint64_t Tell() override { return m_at; }

protected:
    uint64_t Size() override { return m_size; }
    bool MoveTo(uint64_t position) override
    {
        m_at = static_cast<size_t>(position);
        return true;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// The codes of an RLE8 image, taken from the source a block at a time: at most `budget` bytes,
// never more than the source holds, and never all in memory at once.
class CodeReader {
public:
    CodeReader(Source& in, uint64_t budget) : m_in(in), m_left(budget) {}
    // False at the end of the codes.
    bool Next(uint8_t& byte)
    {
        // A new block is fetched only once the last one is used up, so the source may stand well
        // past the codes handed out so far.
        if (m_at == m_have && !Fill())
            return false;
        byte = m_block[m_at++];
        return true;
    }
    // Reads what is left of the budget, a block at a time, and answers whether it was all there.
    bool Drain()
    {
        // Bytes still unread in the block were taken off the budget when they were fetched, so
        // only the remainder has to be read.
        while (m_left > 0)
            if (!Fill())
                return false;
        return true;
    }

private:
    bool Fill()
    {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof m_block, m_left));
        m_have = want ? m_in.Read(m_block, want) : 0;
        m_at = 0;
        // Counts what really arrived. A short read still succeeds, and the end shows when a read
        // brings nothing.
        m_left -= m_have;
        return m_have > 0;
    }

    Source& m_in;
    uint64_t m_left;
    // The reader is a local variable of ReadDib, so these 64 KB lie on the stack.
    uint8_t m_block[65536];
    size_t m_have = 0, m_at = 0;
};

// RLE8 into rows of `stride` bytes: runs, end of line, end of bitmap, deltas (right dx, up dy)
// and literal runs. Nothing is written outside the rows; the decoder stops at the codes' end.
void ExpandRle8(CodeReader& in, uint8_t* out, uint32_t width, uint32_t height, uint64_t stride)
{
    // Held in 64 bits, because overlong runs and deltas go on counting past the row's end.
    uint64_t x = 0, y = 0;
    auto put = [&](uint8_t v) {
        // Pixels beyond the row are dropped but still move x on, so a long run does not spill into
        // the next row.
        if (x < width && y < height)
            out[y * stride + x] = v;
        ++x;
    };
    uint8_t count, value;
    // Codes come in pairs: 3 7 writes three pixels of 7, 0 0 ends the line, 0 1 ends the bitmap, 0
    // 2 5 1 moves right 5 and up 1, and 0 3 is followed by three literal pixels. Pixels that are
    // skipped keep the 0 from calloc.
    while (y < height && in.Next(count) && in.Next(value)) {
        if (count > 0) {
            for (int k = 0; k < count; ++k)
                put(value);
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            uint8_t dx, dy;
            if (!in.Next(dx) || !in.Next(dy))
                break;
            x += dx;
            y += dy;
        } else {
            uint8_t literal = 0;
            for (int k = 0; k < value && in.Next(literal); ++k)
                put(literal);
            // Literal runs are padded to an even length, so after an odd one a byte is read and
            // dropped; otherwise the pairs that follow would be out of step.
            if (value & 1)
                in.Next(literal);
        }
    }
}

// Bit-field masks of the standard layouts, which need no masks in memory.
bool PlainMasks(int bits, const uint32_t masks[3])
{
    // For 16 bits only the 5-5-5 layout is plain; 5-6-5 is not, so ReadDib keeps its masks.
    if (bits == 32)
        return masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF;
    return masks[0] == 0x7C00 && masks[1] == 0x3E0 && masks[2] == 0x1F;
}

// The file header (optional), the info header and the colour table, then the bits: a new DIB
// with a completed 40-byte header, or null for anything that is not a readable bitmap, with the
// reason in `why`.
BITMAPINFOHEADER* ReadDib(Source& in, DibRefusal& why)
{
    // The reason is set in advance for each stage: not a bitmap until the header is accepted, cut
    // short from then on, and none at the very end. Early returns therefore need not set it.
    why = DibRefusal::NotABitmap;
    // The data need not begin at position 0, as with DibReadDib's offset, and the pixel offset
    // counts from here.
    const uint64_t start = in.Tell();
    uint8_t file[14];
    if (!in.ReadAll(file, sizeof file))
        return nullptr;
    uint64_t offBits = 0;
    // Without the letters BM the 14 bytes are given back and the data is read as a bare info
    // header.
    if (file[0] == 'B' && file[1] == 'M')
        offBits = Le32(file + 10);
    else if (!in.Seek(start))
        return nullptr;

    uint8_t raw[124] = {};
    if (!in.ReadAll(raw, 4))
        return nullptr;
    const uint32_t size = Le32(raw);
    BITMAPINFOHEADER h{};
    uint32_t masks[3] = {};
    // The 12-byte header has 16-bit sizes, so no negative height, and colour entries of 3 bytes
    // instead of 4.
    const bool core = size == 12;
    if (core) {
        if (!in.ReadAll(raw + 4, 8))
            return nullptr;
        h.biWidth = Le16(raw + 4);
        h.biHeight = Le16(raw + 6);
        h.biPlanes = Le16(raw + 8);
        h.biBitCount = Le16(raw + 10);
    } else {
        if (size < 40 || size > 1024 || !in.ReadAll(raw + 4, 36))
            return nullptr;
        h.biWidth = static_cast<LONG>(Le32(raw + 4));
        h.biHeight = static_cast<LONG>(Le32(raw + 8));
        h.biPlanes = Le16(raw + 12);
        h.biBitCount = Le16(raw + 14);
        h.biCompression = Le32(raw + 16);
        h.biSizeImage = Le32(raw + 20);
        h.biXPelsPerMeter = static_cast<LONG>(Le32(raw + 24));
        h.biYPelsPerMeter = static_cast<LONG>(Le32(raw + 28));
        h.biClrUsed = Le32(raw + 32);
        h.biClrImportant = Le32(raw + 36);
        // Larger headers hold the masks themselves; a 40-byte one has them behind it.
        std::vector<uint8_t> rest(size > 40 ? size - 40 : (h.biCompression == BI_BITFIELDS ? 12 : 0));
        if (!rest.empty() && !in.ReadAll(rest.data(), rest.size()))
            return nullptr;
        if (h.biCompression == BI_BITFIELDS) {
            // A header of 41 to 51 bytes claims masks but has no room for three.
            if (rest.size() < 12)
                return nullptr;
            for (int k = 0; k < 3; ++k)
                masks[k] = Le32(rest.data() + 4 * k);
        }
    }
    // The result always gets a 40-byte header whatever was read, and Table and DibBits count from
    // this value.
    h.biSize = 40;

    const int bits = h.biBitCount;
    const bool depth = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    const bool compression = h.biCompression == BI_RGB || (h.biCompression == BI_RLE8 && bits == 8) ||
        (h.biCompression == BI_BITFIELDS && (bits == 16 || bits == 32));
    const bool topDown = h.biHeight < 0;
    const uint64_t width = h.biWidth > 0 ? static_cast<uint64_t>(h.biWidth) : 0;
    // Negated in 64 bits, where even the smallest LONG has a positive counterpart.
    const uint64_t rows = topDown ? 0 - static_cast<int64_t>(h.biHeight) : static_cast<uint64_t>(h.biHeight);
    if (!depth || !compression || width == 0 || rows == 0 || h.biClrUsed > 256 ||
        (topDown && h.biCompression == BI_RLE8))
        return nullptr;
    // Neither factor exceeds 2 to the 31st, so the 64-bit product cannot overflow.
    if (width * rows > kMaxPixels) {
        why = DibRefusal::TooManyPixels;
        return nullptr;
    }
    why = DibRefusal::CutShort;

    const DWORD colours = ColourCount(&h);
    std::vector<RGBQUAD> table(colours);
    for (RGBQUAD& q : table) {
        uint8_t e[4] = {};
        if (!in.ReadAll(e, core ? 3 : 4))
            return nullptr;
        q = {e[0], e[1], e[2], 0};
    }
    // A stated offset overrides the current position, so a gap after the table is skipped; 0 means
    // that the pixels follow at once.
    if (offBits != 0 && !in.Seek(start + offBits))
        return nullptr;

    const uint64_t stride = Stride(bits, static_cast<uint32_t>(width));
    const uint64_t image = stride * rows;
    const bool keepMasks = h.biCompression == BI_BITFIELDS && !PlainMasks(bits, masks);
    // Masks and table never appear together, which is what DibBits expects; when the masks are
    // kept, a table that was read is dropped.
    const size_t head = 40 + (keepMasks ? 12 : 4 * static_cast<size_t>(colours));
    // Rows that are not there are refused before the image is made, so that a short file costs
    // what it holds, not the size it declares.
    if (h.biCompression != BI_RLE8 && !in.Holds(image))
        return nullptr;
    auto* dib = static_cast<BITMAPINFOHEADER*>(std::calloc(1, head + image));
    if (!dib) {
        why = DibRefusal::NoMemory;
        return nullptr;
    }
    uint8_t* out = reinterpret_cast<uint8_t*>(dib) + head;
    bool ok = true;
    if (h.biCompression == BI_RLE8) {
        // A compressed size cannot sensibly exceed a literal coding; without one, the codes run
        // to the end of the file. The codes are decoded as they are read, so what a file costs
        // follows from its own length, not from the size it declares; a declared size must be
        // there in full.
        const uint64_t limit = 2 * image + 4 * rows + 64;
        // For 10 by 2 pixels a row takes 12 bytes and the image 24, so up to 48 + 8 + 64 = 120
        // bytes of codes are accepted.
        ok = h.biSizeImage <= limit;
        if (ok) {
            CodeReader codes(in, h.biSizeImage ? h.biSizeImage : limit);
            ExpandRle8(codes, out, static_cast<uint32_t>(width), static_cast<uint32_t>(rows), stride);
            // Decoding may stop before the declared size is used up, so the rest is read just to
            // find out whether it is there.
            ok = !h.biSizeImage || codes.Drain();
        }
    } else if (topDown) {
        for (uint64_t r = 0; r < rows && ok; ++r)
            ok = in.ReadAll(out + (rows - 1 - r) * stride, stride);
    } else {
        ok = in.ReadAll(out, image);
    }
    if (!ok) {
        std::free(dib);
        return nullptr;
    }
    // From here on the header describes the block as built: rows bottom-up, no compression, and a
    // table count that agrees with `head`.
    h.biHeight = static_cast<LONG>(rows);
    h.biSizeImage = static_cast<DWORD>(image);
    h.biCompression = keepMasks ? BI_BITFIELDS : BI_RGB;
    h.biClrUsed = keepMasks ? 0 : colours;
    *dib = h;
    if (keepMasks)
        std::memcpy(dib + 1, masks, sizeof masks);
    else if (colours)
        std::memcpy(dib + 1, table.data(), 4 * static_cast<size_t>(colours));
    why = DibRefusal::None;
    return dib;
}

BITMAPINFOHEADER* CreateBlock(int bits, int width, int height, uint64_t extra)
{
    // Sizes of 0 are allowed and give a block without pixels.
    if (bits <= 0 || bits > 32 || width < 0 || height < 0)
        return nullptr;
    const uint64_t stride = Stride(bits, static_cast<uint32_t>(width));
    const uint64_t image = stride * static_cast<uint64_t>(height);
    // biSizeImage has 32 bits, so a larger image could not be described.
    if (image > 0xFFFFFFFFu || extra > 0xFFFFFFFFu)
        return nullptr;
    // Room for 256 table entries of 4 bytes is set aside at any depth, and `extra` comes on top of
    // that.
    auto* dib = static_cast<BITMAPINFOHEADER*>(std::calloc(1, 40 + 1024 + image + extra));
    if (!dib)
        return nullptr;
    *dib = BITMAPINFOHEADER{40, width, height, 1, static_cast<WORD>(bits), BI_RGB, static_cast<DWORD>(image), 0, 0,
        bits == 4 ? 16u : bits == 8 ? 256u : 0u, 0};
    RGBQUAD* table = Table(dib);
    // At 8 bits the sixteen colours repeat through all 256 entries, so entry 17 equals entry 1.
    for (DWORD i = 0; i < dib->biClrUsed; ++i)
        table[i] = kStandard16[i % 16];
    return dib;
}

// The n bits of a masked channel spread over 8 bits by repeating them from the top.
uint8_t Widen(uint32_t value, int n)
{
    if (n <= 0)
        return 0;
    // A channel of 8 bits or more keeps its top 8.
    if (n >= 8)
        return static_cast<uint8_t>(value >> (n - 8));
    // The five bits 10110 become 10110 followed by its first three, 10110101. Repeating rather
    // than padding with zeros makes a full 31 come out as 255.
    uint32_t out = 0;
    for (int filled = 0; filled < 8; filled += n)
        out |= value << (8 - n) >> filled;
    return static_cast<uint8_t>(out);
}

struct Channel {
    uint32_t mask;
    int shift, bits;
    explicit Channel(uint32_t m) : mask(m), shift(0), bits(0)
    {
        // An empty mask leaves a channel that always reads 0; without this return the search for
        // its lowest bit would never end.
        if (!m)
            return;
        while (!((m >> shift) & 1))
            ++shift;
        // The limit of 32 stops the count for masks that reach the top bit. The mask 0x7E0 gives
        // shift 5 and 6 bits.
        while (shift + bits < 32 && ((m >> (shift + bits)) & 1))
            ++bits;
    }
    uint8_t Of(uint32_t pixel) const { return Widen((pixel & mask) >> shift, bits); }
};

// Sizes of DibScale's area-averaging tables: for each of N entries the weights (w0, w1) of the
// part in the current and of the part in the next cell; w1 -1 ends a cell exactly. The weights
// are the parts themselves (an entry weighs m, a cell n), so a result pixel's weights add up to
// the source's width times its height whatever the factor, and the sums stay exact.
std::vector<std::pair<int32_t, int32_t>> DibScaleTable(uint32_t n, uint32_t m)
{
    // Expects m to be no larger than n. For n = 3 and m = 2 the entries are (2, 0), (1, 1) and (2,
    // -1): the first cell gets 2 + 1 and the second 1 + 2, so both add up to 3.
    std::vector<std::pair<int32_t, int32_t>> table(n);
    uint64_t d = 0;
    for (auto& entry : table) {
        const uint64_t e = d + m;
        if (e > n) {
            entry = {static_cast<int32_t>(n - d), static_cast<int32_t>(e - n)};
            d = e - n;
        } else {
            entry = {static_cast<int32_t>(m), e == n ? -1 : 0};
            d = e == n ? 0 : e;
        }
    }
    return table;
}

void DibScaleDown(const uint8_t* src, uint64_t srcStride, uint32_t sw, uint32_t sh, uint8_t* dst,
    uint64_t dstStride, uint32_t dw, uint32_t dh)
{
    // One entry for each source column and row, saying how its weight is split between the result
    // cell it falls in and the next one.
    const auto th = DibScaleTable(sw, dw), tv = DibScaleTable(sh, dh);
    // A result pixel's weights add up to sw x sh.
    const uint64_t cell = uint64_t(sw) * sh;
    // `current` gathers the result row being filled and `next` what spills into the one after it.
    // The spare column keeps the access at dx + 1 inside the vector.
    std::vector<uint64_t> current(3 * (size_t(dw) + 1)), next(current.size());
    uint32_t dy = 0;
    for (uint32_t sy = 0; sy < sh; ++sy) {
        const uint8_t* s = src + sy * srcStride;
        const auto [w0v, w1v] = tv[sy];
        uint32_t dx = 0;
        for (uint32_t sx = 0; sx < sw; ++sx, s += 3) {
            const auto [w0h, w1h] = th[sx];
            for (int c = 0; c < 3; ++c) {
                // A source pixel can touch up to four result pixels, and its weight in each is the
                // product of the column and row parts. The tests for > 0 also keep out the -1,
                // which marks an exact end and is no weight.
                current[3 * size_t(dx) + c] += uint64_t(w0h) * uint64_t(w0v) * s[c];
                if (w1h > 0)
                    current[3 * (size_t(dx) + 1) + c] += uint64_t(w1h) * uint64_t(w0v) * s[c];
                if (w1v > 0)
                    next[3 * size_t(dx) + c] += uint64_t(w0h) * uint64_t(w1v) * s[c];
                if (w1h > 0 && w1v > 0)
                    next[3 * (size_t(dx) + 1) + c] += uint64_t(w1h) * uint64_t(w1v) * s[c];
            }
            // Anything but 0 means that the cell is finished, whether the entry spilled over or
            // ended exactly. The second test keeps dx on the last column.
            if (w1h != 0 && dx + 1 < dw)
                ++dx;
        }
        // The result row is complete: it is written, then `next` takes its place with the spilled
        // shares already in it, and the old buffer is cleared for the row to come.
        if (w1v != 0) {
            if (dy < dh) {
                uint8_t* d = dst + dy * dstStride;
                for (size_t k = 0; k < 3 * size_t(dw); ++k)
                    d[k] = static_cast<uint8_t>(current[k] / cell);
            }
            ++dy;
            current.swap(next);
            std::fill(next.begin(), next.end(), 0);
        }
    }
}

void DibScaleUp(const uint8_t* src, uint64_t srcStride, uint32_t sw, uint32_t sh, uint8_t* dst, uint64_t dstStride,
    uint32_t dw, uint32_t dh)
{
    // The roles are swapped: the entries belong to result pixels and say how much of each lies in
    // the current source pixel and in the next. Going from 2 to 3 columns, the middle one has (1,
    // 1) and takes half from either.
    const auto th = DibScaleTable(dw, sw), tv = DibScaleTable(dh, sh);
    const uint64_t cell = uint64_t(sw) * sh;
    uint32_t sy = 0;
    for (uint32_t dy = 0; dy < dh; ++dy) {
        const auto [w0v, w1v] = tv[dy];
        const uint8_t* row = src + sy * srcStride;
        // Null when the result row lies within one source row or there is none above, so nothing
        // is read past the last row.
        const uint8_t* above = w1v > 0 && sy + 1 < sh ? row + srcStride : nullptr;
        uint8_t* d = dst + dy * dstStride;
        uint32_t sx = 0;
        for (uint32_t dx = 0; dx < dw; ++dx, d += 3) {
            const auto [w0h, w1h] = th[dx];
            const bool right = w1h > 0 && sx + 1 < sw;
            for (int c = 0; c < 3; ++c) {
                uint64_t sum = uint64_t(w0h) * uint64_t(w0v) * row[3 * size_t(sx) + c];
                if (right)
                    sum += uint64_t(w1h) * uint64_t(w0v) * row[3 * (size_t(sx) + 1) + c];
                if (above)
                    sum += uint64_t(w0h) * uint64_t(w1v) * above[3 * size_t(sx) + c];
                if (right && above)
                    sum += uint64_t(w1h) * uint64_t(w1v) * above[3 * (size_t(sx) + 1) + c];
                // The horizontal weights add up to sw and the vertical ones to sh, so dividing by
                // their product gives the average, rounded down.
                d[c] = static_cast<uint8_t>(sum / cell);
            }
            if (w1h != 0 && sx + 1 < sw)
                ++sx;
        }
        if (w1v != 0 && sy + 1 < sh)
            ++sy;
    }
}

} // namespace

uint8_t* DibBits(BITMAPINFOHEADER* dib)
{
    uint8_t* base = reinterpret_cast<uint8_t*>(dib) + dib->biSize;
    // With bit fields the 12 bytes of masks stand in place of the table. Changing biClrUsed moves
    // the address this returns, which DibMapToPalette has to allow for.
    return dib->biCompression == BI_BITFIELDS ? base + 12 : base + 4 * static_cast<size_t>(dib->biClrUsed);
}

BITMAPINFOHEADER* DibReadMemory(const uint8_t* data, size_t size)
{
    if (!data)
        return nullptr;
    // The pixels are copied into a new block, so the caller's bytes are not needed afterwards.
    MemorySource in(data, size);
    DibRefusal why;
    return ReadDib(in, why);
}

BITMAPINFOHEADER* DibOpenFile(const char* name, DibRefusal& why)
{
    why = DibRefusal::CannotOpen;
    if (!name)
        return nullptr;
    HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
        nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    FileSource in(file);
    BITMAPINFOHEADER* dib = ReadDib(in, why);
    // Closed whether or not reading succeeded, since the DIB does not refer to the file.
    CloseHandle(file);
    return dib;
}

extern "C" {

BITMAPINFOHEADER* DibOpenFile(const char* name)
{
    DibRefusal why;
    return DibOpenFile(name, why);
}

BITMAPINFOHEADER* DibOpenFromModule(const char*, HMODULE)
{
    return nullptr;
}

BITMAPINFOHEADER* DibReadDib(HANDLE file, long offset)
{
    // Reading starts at the offset and moves the handle's position; the handle stays open for the
    // caller.
    if (!file || file == INVALID_HANDLE_VALUE || offset < 0 ||
        SetFilePointer(file, static_cast<LONG>(offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
        return nullptr;
    FileSource in(file);
    DibRefusal why;
    return ReadDib(in, why);
}

int DibSetUsage(BITMAPINFOHEADER* dib, HPALETTE palette, int usage)
{
    if (!dib)
        return 0;
    DWORD n = ColourCount(dib);
    // With no table to fill there is nothing to do, and that still counts as success.
    if ((n == 3 && dib->biCompression == BI_BITFIELDS) || n == 0)
        return 1;
    if (usage == DIB_PAL_COLORS) {
        // In this mode the table holds 16-bit palette indices in place of colours, here simply 0,
        // 1, 2 and so on.
        auto* indices = reinterpret_cast<WORD*>(Table(dib));
        for (DWORD i = 0; i < n; ++i)
            indices[i] = static_cast<WORD>(i);
        return 1;
    }
    n = std::min<DWORD>(n, 256);
    // Zeroed first, so that entries the palette does not supply come out black.
    PALETTEENTRY entries[256] = {};
    HPALETTE source = palette ? palette : static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    GetPaletteEntries(source, 0, n, entries);
    RGBQUAD* table = Table(dib);
    for (DWORD i = 0; i < n; ++i)
        table[i] = {entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
    return 1;
}

BITMAPINFOHEADER* DibCreate(int bits, int width, int height)
{
    // Negative sizes count as 0 here, whereas DibCreateEx refuses them.
    BITMAPINFOHEADER* dib = CreateBlock(bits, std::max(width, 0), std::max(height, 0), 14);
    return dib;
}

BITMAPINFOHEADER* DibCreateEx(int bits, int width, int height, int extra)
{
    return extra < 0 ? nullptr : CreateBlock(bits, width, height, static_cast<uint64_t>(extra));
}

void DibFree(BITMAPINFOHEADER* dib)
{
    // The DIBs made here come from malloc or calloc, which this matches; null does nothing.
    std::free(dib);
}

void DibMapToPalette(BITMAPINFOHEADER* dib, HPALETTE palette)
{
    if (!dib || !palette || (dib->biBitCount != 4 && dib->biBitCount != 8) || dib->biCompression != BI_RGB)
        return;
    // With no buffer the call answers how many entries the palette has.
    const DWORD m = GetPaletteEntries(palette, 0, 0, nullptr);
    const DWORD n = ColourCount(dib);
    // The table may only shrink or keep its size, because the pixels are moved down within the
    // same block.
    if (m == 0 || m > n || n > 256)
        return;
    Complete(dib);
    PALETTEENTRY entries[256] = {};
    GetPaletteEntries(palette, 0, m, entries);
    uint8_t map[256] = {};
    const RGBQUAD* table = Table(dib);
    // Each old index is matched to its nearest palette colour now, while the old table is intact;
    // the move below may overwrite it.
    for (DWORD i = 0; i < n; ++i)
        map[i] = static_cast<uint8_t>(GetNearestPaletteIndex(palette, RGB(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue)));
    // Taken before biClrUsed changes, since DibBits depends on it. Going from 256 entries to 16,
    // the pixels move from byte 1064 to byte 104.
    uint8_t* oldBits = DibBits(dib);
    dib->biClrUsed = m;
    uint8_t* bits = DibBits(dib);
    // The two ranges can overlap, which memcpy would not allow.
    std::memmove(bits, oldBits, dib->biSizeImage);
    // At 4 bits a byte holds two pixels, so both halves are mapped separately. Padding bytes are
    // mapped as well, which does not show.
    for (DWORD k = 0; k < dib->biSizeImage; ++k)
        bits[k] = dib->biBitCount == 8 ? map[bits[k]] : static_cast<uint8_t>(map[bits[k] >> 4] << 4 | map[bits[k] & 15]);
    RGBQUAD* out = Table(dib);
    for (DWORD i = 0; i < m; ++i)
        out[i] = {entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
}

int DIBPaint(BITMAPINFOHEADER* dib, HDC dc, int x, int y)
{
    if (!dib)
        return 0;
    const int rows = static_cast<int>(Rows(dib));
    return StretchDIBits(dc, x, y, dib->biWidth, rows, 0, 0, dib->biWidth, rows, DibBits(dib),
        reinterpret_cast<BITMAPINFO*>(dib), DIB_RGB_COLORS, SRCCOPY);
}

DWORD DIBFileSize(BITMAPINFOHEADER* dib)
{
    if (!dib)
        return 0;
    // The sum below needs the image size and colour count filled in. An 8-bit DIB of 10 by 10
    // gives 40 + 1024 + 120 + 14 = 1198, the 14 being the length of the file header that ReadDib
    // looks for.
    Complete(dib);
    return dib->biSize + 4 * ColourCount(dib) + dib->biSizeImage + 14;
}

void DIBDrawWithMask(HDC dc, BITMAPINFOHEADER* dib, BITMAPINFOHEADER* mask, int x, int y, int width, int height,
    int sourceColumn, int, int opaqueOnly)
{
    if (!dib || !dc || sourceColumn < 0 || (mask && EffectiveBits(mask) != 8))
        return;
    BITMAPINFOHEADER* converted = EffectiveBits(dib) == 24 ? nullptr : Make24BitDib(dib);
    BITMAPINFOHEADER* src = converted ? converted : dib;
    // This also catches a failed conversion: src is then still the original, which does not have
    // 24 bits.
    if (EffectiveBits(src) != 24 || src->biHeight <= 0 || (mask && mask->biHeight <= 0)) {
        DibFree(converted);
        return;
    }
    // Clipped to what is left of the row after sourceColumn, in 64 bits so that the subtraction
    // cannot overflow.
    width = static_cast<int>(std::min<int64_t>(width, int64_t(src->biWidth) - sourceColumn));
    // Row 0 is the bottom one, so a smaller height leaves out the picture's top rows.
    height = std::min<int>(height, src->biHeight);
    if (mask) {
        width = static_cast<int>(std::min<int64_t>(width, int64_t(mask->biWidth) - sourceColumn));
        height = std::min<int>(height, mask->biHeight);
    }
    // With nothing to draw there is no memory context, and the steps that depend on it are passed
    // over down to the clean-up.
    HDC memory = width > 0 && height > 0 ? CreateCompatibleDC(dc) : nullptr;
    // The positive height makes the section bottom-up, so its row r matches row r of the source
    // and the mask.
    BITMAPINFO info{{40, width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0}, {}};
    void* sectionBits = nullptr;
    HBITMAP section = memory ? CreateDIBSection(memory, &info, DIB_RGB_COLORS, &sectionBits, nullptr, 0) : nullptr;
    if (section && sectionBits) {
        HGDIOBJ old = SelectObject(memory, section);
        // The target's pixels are fetched first, because partly transparent pixels blend with them
        // and clear ones must keep them.
        BitBlt(memory, 0, 0, width, height, dc, x, y, SRCCOPY);
        const uint64_t sectionStride = Stride(24, static_cast<uint32_t>(width)), srcStride = Stride(src);
        const uint64_t maskStride = mask ? Stride(mask) : 0;
        // Without a mask one row of zeros stands in for each mask row, and 0 means opaque.
        const std::vector<uint8_t> opaque(static_cast<size_t>(width), 0);
        for (int r = 0; r < height; ++r) {
            const uint8_t* s = DibBits(src) + r * srcStride + 3 * size_t(sourceColumn);
            const uint8_t* m = mask ? DibBits(mask) + r * maskStride + sourceColumn : opaque.data();
            uint8_t* d = static_cast<uint8_t*>(sectionBits) + r * sectionStride;
            for (int k = 0; k < width; ++k, s += 3, d += 3) {
                // 0 copies the source and 255 keeps the background. Between them the two mix, so a
                // = 51 over background 100 with source 200 gives 180; with opaqueOnly set such
                // pixels keep the background instead.
                const unsigned a = m[k];
                if (a == 0)
                    d[0] = s[0], d[1] = s[1], d[2] = s[2];
                else if (a != 255 && !opaqueOnly)
                    for (int c = 0; c < 3; ++c)
                        d[c] = static_cast<uint8_t>((d[c] * a * 255 + s[c] * (255 - a) * 255) / 65025);
            }
        }
        BitBlt(dc, x, y, width, height, memory, 0, 0, SRCCOPY);
        // The former bitmap goes back first, since GDI does not delete one that is still selected.
        SelectObject(memory, old);
    }
    if (section)
        DeleteObject(section);
    if (memory)
        DeleteDC(memory);
    DibFree(converted);
}

int DibMirrorRows(BITMAPINFOHEADER* dib)
{
    if (!dib)
        return 0;
    const uint64_t stride = Stride(dib);
    const uint32_t width = static_cast<uint32_t>(std::max<LONG>(dib->biWidth, 0));
    uint8_t* bits = DibBits(dib);
    // Reverses single bytes, which mirrors pixels of 8 bits. Only the first `width` bytes take
    // part, so the padding stays at the row's end.
    for (uint32_t r = 0; r < Rows(dib); ++r)
        std::reverse(bits + r * stride, bits + r * stride + std::min<uint64_t>(width, stride));
    return 1;
}

BITMAPINFOHEADER* GolorGray(BITMAPINFOHEADER* dib)
{
    if (!dib || dib->biBitCount != 24 || dib->biHeight < 0)
        return nullptr;
    BITMAPINFOHEADER* grey = DibCreate(8, dib->biWidth, dib->biHeight);
    if (!grey)
        return nullptr;
    RGBQUAD* table = Table(grey);
    // An even grey ramp, so that a pixel's index is its brightness and the loop below can store
    // plain averages.
    for (int i = 0; i < 256; ++i)
        table[i] = {static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    const uint64_t srcStride = Stride(dib), dstStride = Stride(grey);
    for (LONG r = 0; r < grey->biHeight; ++r) {
        const uint8_t* s = DibBits(dib) + r * srcStride;
        uint8_t* d = DibBits(grey) + r * dstStride;
        for (LONG k = 0; k < grey->biWidth; ++k, s += 3)
            d[k] = static_cast<uint8_t>((s[0] + s[1] + s[2]) / 3);
    }
    return grey;
}

BITMAPINFOHEADER* Make24BitDib(BITMAPINFOHEADER* dib)
{
    if (!dib || dib->biHeight < 0 || dib->biWidth < 0)
        return nullptr;
    const int bits = dib->biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return nullptr;
    Complete(dib);
    if (bits == 24) {
        // Header, table and image together, so the copy keeps a 24-bit DIB's optional table. The
        // caller gets a block of its own in this case too.
        const size_t bytes = static_cast<size_t>(DibBits(dib) - reinterpret_cast<uint8_t*>(dib)) + dib->biSizeImage;
        auto* copy = static_cast<BITMAPINFOHEADER*>(std::malloc(bytes));
        if (copy)
            std::memcpy(copy, dib, bytes);
        return copy;
    }
    BITMAPINFOHEADER* out = DibCreate(24, dib->biWidth, dib->biHeight);
    if (!out)
        return nullptr;
    const RGBQUAD* table = Table(dib);
    // Indices at or beyond this count are drawn black, so a short table is never read past its
    // end.
    const DWORD colours = bits <= 8 ? std::min<DWORD>(dib->biClrUsed, 256) : 0;
    const bool masked = dib->biCompression == BI_BITFIELDS;
    const uint32_t* m = reinterpret_cast<const uint32_t*>(reinterpret_cast<uint8_t*>(dib) + dib->biSize);
    // The shifts and widths are worked out once for the whole image. Without bit fields the masks
    // are 0 and the channels are not used.
    const Channel red(masked ? m[0] : 0), green(masked ? m[1] : 0), blue(masked ? m[2] : 0);
    const uint64_t srcStride = Stride(dib), dstStride = Stride(out);
    for (LONG r = 0; r < dib->biHeight; ++r) {
        const uint8_t* s = DibBits(dib) + r * srcStride;
        uint8_t* d = DibBits(out) + r * dstStride;
        for (LONG x = 0; x < dib->biWidth; ++x, d += 3) {
            if (bits <= 8) {
                // The leftmost pixel sits in the highest bits: at 4 bits, column 3 is the low half
                // of byte 1; at 1 bit, column 0 is the top bit of byte 0.
                const unsigned index = bits == 8 ? s[x] : bits == 4 ? (s[x / 2] >> (x & 1 ? 0 : 4)) & 15
                                                                      : (s[x / 8] >> (7 - x % 8)) & 1;
                const RGBQUAD q = index < colours ? table[index] : RGBQUAD{0, 0, 0, 0};
                d[0] = q.rgbBlue, d[1] = q.rgbGreen, d[2] = q.rgbRed;
            } else if (masked) {
                const uint32_t p = bits == 16 ? Le16(s + 2 * x) : Le32(s + 4 * x);
                d[0] = blue.Of(p), d[1] = green.Of(p), d[2] = red.Of(p);
            } else if (bits == 16) {
                const uint16_t p = Le16(s + 2 * x);
                // Five bits are scaled so that 31 becomes 255; 16 becomes 131.
                d[0] = static_cast<uint8_t>((p & 31) * 255 / 31);
                d[1] = static_cast<uint8_t>((p >> 5 & 31) * 255 / 31);
                d[2] = static_cast<uint8_t>((p >> 10 & 31) * 255 / 31);
            } else {
                // The first three bytes are already blue, green and red, and the fourth is
                // dropped.
                std::memcpy(d, s + 4 * x, 3);
            }
        }
    }
    return out;
}

BITMAPINFOHEADER* DibScale(BITMAPINFOHEADER* dib, int width, int height)
{
    if (!dib || dib->biBitCount != 24 || width <= 0 || height <= 0 || dib->biWidth <= 0 || dib->biHeight <= 0)
        return nullptr;
    const uint32_t sw = static_cast<uint32_t>(dib->biWidth), sh = static_cast<uint32_t>(dib->biHeight);
    const uint32_t dw = static_cast<uint32_t>(width), dh = static_cast<uint32_t>(height);
    // Both directions have to shrink or both have to grow, so 100 by 100 to 50 by 200 is refused.
    // An unchanged width counts as shrinking, and the height may then not grow.
    const bool down = dw <= sw;
    // A result pixel's sums reach the source's area times 255, which must stay within 64 bits.
    if ((down ? dh > sh : dh < sh) || uint64_t(sw) * sh > kMaxScaledArea)
        return nullptr;
    BITMAPINFOHEADER* out = DibCreate(24, width, height);
    if (!out)
        return nullptr;
    // The weight tables and row sums are vectors and may fail to allocate. Catching that here
    // frees the result and keeps the exception from passing through a C interface.
    try {
        if (down)
            DibScaleDown(DibBits(dib), Stride(dib), sw, sh, DibBits(out), Stride(out), dw, dh);
        else
            DibScaleUp(DibBits(dib), Stride(dib), sw, sh, DibBits(out), Stride(out), dw, dh);
    } catch (const std::bad_alloc&) {
        DibFree(out);
        return nullptr;
    }
    return out;
}

BITMAPINFOHEADER* ConvertMaskArrayToDib(const uint8_t* mask, int width, int height)
{
    if (!mask || height <= 0 || width <= 0)
        return nullptr;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // An array of zeros gives null just as a failure does, so a caller cannot tell the two apart.
    if (std::all_of(mask, mask + count, [](uint8_t v) { return v == 0; }))
        return nullptr;
    BITMAPINFOHEADER* dib = DibCreate(8, width, height);
    if (!dib)
        return nullptr;
    const uint64_t stride = Stride(dib);
    for (int i = 0; i < height; ++i) {
        // The array starts with the top row and the DIB with the bottom one, so row 0 goes to slot
        // height - 1.
        uint8_t* d = DibBits(dib) + uint64_t(height - 1 - i) * stride;
        // The two forms use opposite scales, so 0 in the array becomes 255 in the DIB;
        // ConvertMaskDibToArray turns it back the same way.
        for (int x = 0; x < width; ++x)
            d[x] = static_cast<uint8_t>(255 - mask[size_t(i) * width + x]);
    }
    return dib;
}

uint8_t* ConvertMaskDibToArray(BITMAPINFOHEADER* dib)
{
    if (!dib || EffectiveBits(dib) != 8 || dib->biWidth <= 0 || dib->biHeight <= 0)
        return nullptr;
    const size_t width = static_cast<size_t>(dib->biWidth), height = static_cast<size_t>(dib->biHeight);
    // The result is width times height bytes without row padding, from malloc, and the caller has
    // to free it.
    auto* out = static_cast<uint8_t*>(std::malloc(width * height));
    if (!out)
        return nullptr;
    const uint64_t stride = Stride(dib);
    for (size_t i = 0; i < height; ++i) {
        // Reads from the last stored row downwards, so the array begins with the top row again.
        const uint8_t* s = DibBits(dib) + (height - 1 - i) * stride;
        for (size_t x = 0; x < width; ++x)
            out[i * width + x] = static_cast<uint8_t>(255 - s[x]);
    }
    return out;
}

} // extern "C"
