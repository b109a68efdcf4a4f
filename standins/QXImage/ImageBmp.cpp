// BMP files: core and info headers (up to the fifth version), 1, 4, 8, 16, 24 and 32 bits per
// pixel, uncompressed, with bit fields, or run-length encoded with 8 or 4 bits. Every count and
// offset is checked against the file; what a truncated file does not hold stays black.
#include "ImageDib.h"

#include <array>
#include <cstdint>
#include <cstdlib>

namespace {

// Decodes a BMP held in memory into a new DIB of three bytes a pixel, blue first. ReadBmp has
// ReadHeader bring both header forms into one Header, creates the bitmap from its width and
// height, and passes both to ReadRunLength or ReadUncompressed. The file is read through Reader,
// whose U16 and U32 take little-endian values and check nothing themselves, so a call to Has must
// cover the range first. An unusable header gives a null pointer, whereas pixel data that ends
// early only ends the drawing.
struct Reader {
    const unsigned char* data;
    size_t size;

    // Subtracting avoids the sum at + n, which could wrap round for large values; the first test
    // keeps size - at from going below zero.
    bool Has(size_t at, size_t n) const { return at <= size && n <= size - at; }
    uint16_t U16(size_t at) const { return static_cast<uint16_t>(data[at] | data[at + 1] << 8); }
    uint32_t U32(size_t at) const
    {
        return static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8
            | static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
    }
};

struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;

    explicit Channel(uint32_t m = 0) : mask(m)
    {
        // A zero mask leaves max at 0, which Of answers with 0 instead of dividing by it; the loop
        // below would also never end on it.
        if (!m)
            return;
        // Moves the mask down to bit 0: 0x03E0 gives shift 5 and max 31.
        while (!(m & 1)) {
            m >>= 1;
            ++shift;
        }
        max = m;
    }
    uint8_t Of(uint32_t v) const
    {
        // Scales the field to 0 to 255: with a max of 31, a field of 31 gives 255 and one of 16
        // gives 4080 / 31 = 131.
        return max ? static_cast<uint8_t>(((v & mask) >> shift) * 255u / max) : 0;
    }
};

struct Header {
    long width = 0;
    long height = 0;
    bool topDown = false;
    int bits = 0;
    uint32_t compression = BI_RGB;
    Channel red, green, blue;
    std::array<RGBQUAD, 256> palette{};
    // Number of palette entries in use; a pixel whose index is not below it is not drawn.
    size_t colours = 0;
    size_t pixels = 0; // offset of the pixel data
};

void Put(uint8_t* px, const RGBQUAD& c)
{
    px[0] = c.rgbBlue;
    px[1] = c.rgbGreen;
    px[2] = c.rgbRed;
}

bool ReadHeader(const Reader& in, Header& h)
{
    // Covers the 14-byte file header and the 4-byte info size after it, all that is read before
    // the header form is known.
    if (!in.Has(0, 18))
        return false;
    uint32_t offBits = in.U32(10);
    uint32_t infoSize = in.U32(14);
    size_t entryBytes = 4;
    size_t after;
    uint32_t clrUsed = 0;
    // The core header has 16-bit sizes and palette entries of three bytes, and it ends at 14 + 12
    // = 26.
    if (infoSize == 12) {
        if (!in.Has(14, 12))
            return false;
        h.width = in.U16(18);
        h.height = in.U16(20);
        h.bits = in.U16(24);
        entryBytes = 3;
        after = 26;
    } else if (infoSize >= 40 && infoSize <= 1024) {
        // At least 40 bytes from offset 14 reach up to 53, so the fields read below, the last at
        // 46 to 49, need no check of their own.
        if (!in.Has(14, infoSize))
            return false;
        h.width = static_cast<int32_t>(in.U32(18));
        int32_t height = static_cast<int32_t>(in.U32(22));
        // This value has no positive counterpart in 32 bits, so labs could not return it where
        // long is that wide.
        if (height == INT32_MIN)
            return false;
        h.topDown = height < 0;
        h.height = std::labs(height);
        h.bits = in.U16(28);
        h.compression = in.U32(30);
        clrUsed = in.U32(46);
        after = 14 + infoSize;
        if (h.compression == BI_BITFIELDS) {
            // A header of 52 bytes or more holds the masks itself, at 14 + 40 = 54. After a
            // shorter one they follow as 12 extra bytes, which the palette and pixels then come
            // after.
            size_t masks = infoSize >= 52 ? 54 : after;
            if (!in.Has(masks, 12))
                return false;
            h.red = Channel(in.U32(masks));
            h.green = Channel(in.U32(masks + 4));
            h.blue = Channel(in.U32(masks + 8));
            if (infoSize < 52)
                after += 12;
        }
    } else {
        return false;
    }
    bool supported = false;
    switch (h.compression) {
    case BI_RGB:
        supported = h.bits == 1 || h.bits == 4 || h.bits == 8 || h.bits == 16 || h.bits == 24 || h.bits == 32;
        break;
    case BI_BITFIELDS:
        supported = h.bits == 16 || h.bits == 32;
        break;
    case BI_RLE8:
        // ReadRunLength always fills from the bottom row and ignores topDown, so such files are
        // refused here.
        supported = h.bits == 8 && !h.topDown;
        break;
    case BI_RLE4:
        supported = h.bits == 4 && !h.topDown;
        break;
    }
    if (!supported)
        return false;
    // Without masks in the file, 16 bits mean five for each colour.
    if (h.compression == BI_RGB && h.bits == 16) {
        h.red = Channel(0x7C00);
        h.green = Channel(0x03E0);
        h.blue = Channel(0x001F);
    }
    if (h.bits <= 8) {
        size_t all = size_t(1) << h.bits;
        // A count of 0 or one too large means the full table: at 4 bits, 10 gives 10 entries, but
        // 0 and 20 both give 16. With 8 bits at most, the 256 entries of palette suffice.
        h.colours = clrUsed && clrUsed < all ? clrUsed : all;
        // Entries the file is too short to hold stay black from the initialisation.
        for (size_t i = 0; i < h.colours && in.Has(after + i * entryBytes, entryBytes); ++i) {
            const unsigned char* e = in.data + after + i * entryBytes;
            h.palette[i] = RGBQUAD{ e[0], e[1], e[2], 0 };
        }
        after += h.colours * entryBytes;
    }
    // An offset inside the smallest possible headers or past the end of the file is ignored, and
    // the pixels are taken to follow the palette.
    h.pixels = offBits >= 26 && offBits <= in.size ? offBits : after;
    return true;
}

void ReadUncompressed(const Reader& in, const Header& h, BITMAPINFOHEADER* dib)
{
    // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, and 151 / 32 * 4 gives 16
    // bytes for the 15 used.
    size_t stride = (static_cast<size_t>(h.width) * h.bits + 31) / 32 * 4;
    for (long r = 0; r < h.height; ++r) {
        size_t at = h.pixels + stride * static_cast<size_t>(r);
        // A row is drawn whole or not at all, and later rows lie further on, so nothing more can
        // be read.
        if (!in.Has(at, stride))
            return;
        const unsigned char* src = in.data + at;
        uint8_t* dst = ImageDib::Row(dib, h.topDown ? h.height - 1 - r : r);
        for (long x = 0; x < h.width; ++x, dst += 3) {
            switch (h.bits) {
            case 1:
            case 4:
            case 8: {
                // Pixels start at the high bits: at 4 bits, x = 2 is bit 8, the upper half of byte
                // 1, and x = 3 is bit 12, its lower half.
                size_t bit = static_cast<size_t>(x) * h.bits;
                unsigned index = (src[bit / 8] >> (8 - h.bits - bit % 8)) & ((1u << h.bits) - 1);
                if (index < h.colours)
                    Put(dst, h.palette[index]);
                break;
            }
            case 16:
            case 32: {
                uint32_t v = h.bits == 16 ? in.U16(at + x * 2) : in.U32(at + x * 4);
                // No masks are set for this format, so the channels would all give 0; the bytes
                // are taken directly and the top one is dropped.
                if (h.compression == BI_RGB && h.bits == 32) {
                    dst[0] = static_cast<uint8_t>(v);
                    dst[1] = static_cast<uint8_t>(v >> 8);
                    dst[2] = static_cast<uint8_t>(v >> 16);
                } else {
                    dst[0] = h.blue.Of(v);
                    dst[1] = h.green.Of(v);
                    dst[2] = h.red.Of(v);
                }
                break;
            }
            case 24:
                dst[0] = src[x * 3];
                dst[1] = src[x * 3 + 1];
                dst[2] = src[x * 3 + 2];
                break;
            }
        }
    }
}

// Run-length data: (count, value) pairs; escapes 0,0 end of row, 0,1 end of image, 0,2,dx,dy
// move, 0,n n literal values padded to a 16-bit boundary.
void ReadRunLength(const Reader& in, const Header& h, BITMAPINFOHEADER* dib)
{
    const bool four = h.bits == 4;
    long x = 0, y = 0;
    size_t at = h.pixels;
    // A move can leave x past the edge, hence the test here. The position advances even when
    // nothing is drawn, so later pixels keep their column.
    auto put = [&](unsigned index) {
        if (x < h.width && y < h.height && index < h.colours)
            Put(ImageDib::Row(dib, y) + x * 3, h.palette[index]);
        ++x;
    };
    while (y < h.height && in.Has(at, 2)) {
        unsigned count = in.data[at], value = in.data[at + 1];
        at += 2;
        if (count) {
            // A run that passes the right edge is cut and does not wrap. With 4 bits the two
            // halves alternate: count 3 and value 0x12 give 1, 2, 1.
            for (unsigned i = 0; i < count && x < h.width; ++i)
                put(four ? (i & 1 ? value & 0xF : value >> 4) : value);
            continue;
        }
        if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            return;
        } else if (value == 2) {
            if (!in.Has(at, 2))
                return;
            x += in.data[at];
            y += in.data[at + 1];
            at += 2;
        } else {
            // Two 4-bit values share a byte, rounded up: 5 values take 3 bytes.
            size_t bytes = four ? (value + 1) / 2 : value;
            if (!in.Has(at, bytes))
                return;
            for (unsigned i = 0; i < value && x < h.width; ++i) {
                unsigned b = in.data[at + (four ? i / 2 : i)];
                put(four ? (i & 1 ? b & 0xF : b >> 4) : b);
            }
            // Skips all the literal bytes even if the edge ended the loop early, plus one to keep
            // the count even: 3 bytes advance by 4.
            at += bytes + (bytes & 1);
        }
    }
}

} // namespace

BITMAPINFOHEADER* ReadBmp(const unsigned char* data, size_t size)
{
    Reader in{ data, size };
    Header h;
    if (!ReadHeader(in, h))
        return nullptr;
    BITMAPINFOHEADER* dib = ImageDib::Create(h.width, h.height);
    // ReadHeader sets no limits on width, so a size that Create refuses ends here.
    if (!dib)
        return nullptr;
    if (h.compression == BI_RLE8 || h.compression == BI_RLE4)
        ReadRunLength(in, h, dib);
    else
        ReadUncompressed(in, h, dib);
    return dib;
}
