// The sprite data of a true-colour sprite set: a store size, then records of raw bytes, images
// held as files, and mask run streams, copied or expanded into the pixel store. Every length is
// checked against what the stream still holds and every write against the store's size.
#include "runtime/BaseObject.h"

#include "core/BfxMessageBox.h"

#include "ImageLoader.h"
#include "QXDebugMonitor.h"
#include "core/KwStream.h"
#include "imaging/DibRoutines.h"
#include "mfc/CException.h"
#include "win32/MessageBox.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr unsigned kHeaderBytes = 20;
constexpr unsigned kImageFlag = 1;
constexpr unsigned kMaskFlag = 2;

// Reads from the stream, holding back what it has looked at to tell "fewer than 20 bytes
// remain" from the start of a record.
class Input {
public:
    explicit Input(KwInStream* in) : m_in(in) {}

    // Up to n bytes appended to out, in chunks, so a length that lies allocates no more than the
    // data that really follow.
    size_t Read(std::vector<unsigned char>& out, size_t n)
    {
        size_t got = 0;
        while (got < n) {
            // A record claiming 4,000,000,000 bytes with 100 left in the stream grows the vector
            // by one chunk of 65536, shrinks it to the 100 bytes read and stops.
            size_t chunk = std::min<size_t>(n - got, 1 << 16);
            size_t at = out.size();
            out.resize(at + chunk);
            int r = m_in->stRead(out.data() + at, static_cast<unsigned>(chunk));
            size_t read = r > 0 ? static_cast<size_t>(r) : 0;
            out.resize(at + read);
            got += read;
            // A short chunk counts as the end of the stream here, whereas ReadExact keeps asking
            // until a read brings nothing.
            if (read < chunk)
                break;
        }
        return got;
    }

    bool U32(uint32_t& value)
    {
        unsigned char b[4];
        if (ReadExact(b, 4) != 4)
            return false;
        // Lowest byte first: the bytes 10 02 00 00 (hex) give 528. The top byte is widened to
        // unsigned before its shift so that it cannot land in the sign bit of an int.
        value = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
        return true;
    }

    size_t ReadExact(unsigned char* to, size_t n)
    {
        size_t got = 0;
        while (got < n) {
            int r = m_in->stRead(to + got, static_cast<unsigned>(n - got));
            if (r <= 0)
                break;
            got += static_cast<size_t>(r);
        }
        return got;
    }

private:
    KwInStream* m_in;
};

// The pixel store from its base: writes beyond its size are refused.
class Store {
public:
    Store(unsigned char* base, size_t size) : m_base(base), m_size(size) {}

    // Callers ask this before each Put or Skip, so m_at never passes m_size and the subtraction
    // cannot wrap. Testing m_at + n instead could overflow for a huge n.
    bool Fits(size_t n) const { return n <= m_size - m_at; }
    void Put(const unsigned char* bytes, size_t n)
    {
        // The data pointer of an empty vector may be null, which memcpy must not be given even for
        // 0 bytes.
        if (n)
            std::memcpy(m_base + m_at, bytes, n);
        m_at += n;
    }
    void Skip(size_t n) { m_at += n; }
    size_t Written() const { return m_at; }

private:
    unsigned char* m_base;
    size_t m_size;
    size_t m_at = 0;
};

[[noreturn]] void ImageError(int format)
{
    QXDebugMonitor("VivletDLL_Baseobject", "LiveScreen16M::LoadSprites\nError reading Format %d", format);
    BfxMessageBox("LiveScreen16M::LoadSprites\nError reading ", MB_OK, 0);
    AfxThrowUserException();
}

// The part of a record's header that is used. rawLength matters only for format 0; flags, width
// and height only for the other formats.
struct Record {
    uint32_t rawLength;
    unsigned flags;
    unsigned format;
    int width;
    int height;
};

// The bytes of row r, columns from..from+count-1, of a 24-bit bottom-up DIB; columns outside the
// bitmap are black.
void PutPixels(Store& store, BITMAPINFOHEADER* dib, int row, int from, int count)
{
    static const unsigned char black[3] = { 0, 0, 0 };
    // Bitmap rows are padded to a multiple of four bytes: 5 columns take 15 bytes of pixels and a
    // stride of 16. Without a bitmap the stride is 0 and goes unused.
    size_t stride = (static_cast<size_t>(dib ? dib->biWidth : 0) * 3 + 3) / 4 * 4;
    for (int x = from; x < from + count; ++x) {
        if (dib && row < dib->biHeight && x < dib->biWidth)
            store.Put(reinterpret_cast<unsigned char*>(dib + 1) + stride * row + x * 3, 3);
        else
            store.Put(black, 3);
    }
}

// One row of mask codes followed by the pixels of its stored runs; false when the codes run out.
bool PutMaskedRow(Store& store, const std::vector<unsigned char>& mask, size_t& at, BITMAPINFOHEADER* dib, int row,
    int width)
{
    struct Run {
        int from, count;
    };
    std::vector<Run> stored;
    int covered = 0;
    // Codes below 80 hex cover code + 2 columns with one byte behind them; 80 to BF cover 1 to 64
    // columns with one byte for each; C0 and up cover 1 to 64 columns that have neither bytes nor
    // pixels. For a width of 10, the codes 03 xx, 81 aa bb, C2 cover 5 + 2 + 3 columns, and the
    // row is written as those 6 bytes followed by 7 * 3 = 21 bytes of pixels.
    while (covered < width) {
        if (at >= mask.size())
            return false;
        unsigned code = mask[at];
        int n;
        size_t extra;
        bool pixels = true;
        if (code < 0x80) {
            n = static_cast<int>(code & 0x7F) + 2;
            extra = 1;
        } else if (code < 0xC0) {
            n = static_cast<int>(code & 0x3F) + 1;
            extra = static_cast<size_t>(n);
        } else {
            n = static_cast<int>(code & 0x3F) + 1;
            extra = 0;
            pixels = false;
        }
        // If the mask ends inside a run, only the bytes that exist are copied. The position may
        // then lie past the end, which the test at the top of the loop catches before this
        // subtraction is made again.
        size_t size = std::min(1 + extra, mask.size() - at);
        if (!store.Fits(size))
            return false;
        store.Put(mask.data() + at, size);
        at += 1 + extra;
        // A run reaching over the right edge is cut there; its rest is not carried into the next
        // row, which begins with a new code.
        n = std::min(n, width - covered);
        if (pixels)
            stored.push_back({ covered, n });
        covered += n;
    }
    // The pixels come behind all codes of the row, which is why the runs were collected first.
    for (const Run& r : stored) {
        if (!store.Fits(static_cast<size_t>(r.count) * 3))
            return false;
        PutPixels(store, dib, row, r.from, r.count);
    }
    return true;
}

} // namespace

size_t BaseObject::ReadSpriteData(KwInStream* in)
{
    Input input(in);
    uint32_t storeSize;
    if (!input.U32(storeSize))
        return 0;
    // Tested before any memory is asked for, since the size comes straight from the file.
    if (storeSize > kMaxPixelStore) {
        QXDebugMonitor("VivletDLL_Baseobject", "BaseObject %s - pixel store of %u bytes refused",
            m_name ? m_name : "", storeSize);
        return 0;
    }
    unsigned char* base = EnsurePixelStore(storeSize);
    if (!base)
        return 0;
    Store store(base, storeSize);
    // Ends when fewer than 20 bytes are left or at a record that is cut short or does not fit.
    // What earlier records wrote stays and is counted in the result.
    for (;;) {
        unsigned char h[kHeaderBytes];
        if (input.ReadExact(h, kHeaderBytes) < kHeaderBytes)
            break;
        // Width and height are signed 16-bit values, and a negative one becomes 0: the bytes FF FF
        // mean -1, so the row loops do not run.
        Record r{ static_cast<uint32_t>(h[0] | h[1] << 8 | h[2] << 16 | static_cast<uint32_t>(h[3]) << 24), h[8],
            h[9], std::max<int>(static_cast<int16_t>(h[10] | h[11] << 8), 0),
            std::max<int>(static_cast<int16_t>(h[12] | h[13] << 8), 0) };
        if (r.format == 0) {
            std::vector<unsigned char> raw;
            input.Read(raw, r.rawLength);
            if (!store.Fits(raw.size()))
                break;
            store.Put(raw.data(), raw.size());
            // Fewer bytes than announced means that the stream is at its end; the part that came
            // has been kept.
            if (raw.size() < r.rawLength)
                break;
            continue;
        }
        BITMAPINFOHEADER* dib = nullptr;
        // Refers to the variable, not its present null, so a bitmap assigned further down is freed
        // on each way out of this pass, exceptions included.
        struct DibGuard {
            BITMAPINFOHEADER*& dib;
            ~DibGuard() { DibFree(dib); }
        } guard{ dib };
        if (r.flags & kImageFlag) {
            uint32_t length;
            std::vector<unsigned char> blob;
            if (!input.U32(length) || input.Read(blob, length) < length)
                break;
            if (r.format != 1)
                ImageError(static_cast<int>(r.format));
            if (length) {
                QXMemoryFile file{ blob.data(), blob.size() };
                ImageLoader loader(&file, 1);
                dib = loader.ImageDIB();
                // PutPixels takes three bytes per pixel and rows stored from the bottom up, which
                // a positive height stands for.
                if (!dib || dib->biBitCount != 24 || dib->biHeight <= 0)
                    ImageError(static_cast<int>(r.format));
                // The bitmap is needed after the loader goes out of scope at the end of this
                // block; from here on the guard frees it.
                loader.KeepDibMemory();
            }
        }
        std::vector<unsigned char> mask;
        if (r.flags & kMaskFlag) {
            uint32_t length;
            if (!input.U32(length) || input.Read(mask, length) < length)
                break;
        }
        bool complete = true;
        if ((r.flags & kImageFlag) && (r.flags & kMaskFlag)) {
            size_t at = 0;
            for (int row = 0; row < r.height && complete; ++row)
                complete = PutMaskedRow(store, mask, at, dib, row, r.width);
        } else if (r.flags & kImageFlag) {
            // Rows in the store are not padded, so 5 columns take 15 bytes. A record whose image
            // has length 0 still uses up the space of its rows, which keeps later records in their
            // places.
            size_t rowBytes = static_cast<size_t>(r.width) * 3;
            for (int row = 0; row < r.height && complete; ++row) {
                complete = store.Fits(rowBytes);
                if (complete && dib)
                    PutPixels(store, dib, row, 0, r.width);
                else if (complete)
                    store.Skip(rowBytes);
            }
        } else if (r.flags & kMaskFlag) {
            // Without an image the codes are copied as they are, neither decoded nor checked
            // against width and height.
            complete = store.Fits(mask.size());
            if (complete)
                store.Put(mask.data(), mask.size());
        }
        if (!complete) {
            QXDebugMonitor("VivletDLL_Baseobject", "BaseObject %s - sprite record that does not fit its data or the pixel store refused",
                m_name ? m_name : "");
            break;
        }
    }
    return store.Written();
}
