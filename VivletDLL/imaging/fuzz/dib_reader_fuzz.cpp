// Reads arbitrary bytes as a bitmap file, from memory and from a file, and converts what it
// accepts to 24 bits, touching the result. Both paths must agree. A large image is compared by a
// sample and converted by a band of its rows, so that it costs a run what a small one does.
#include "imaging/DibRoutines.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The bytes as a file that lives in memory only, so the runs write nothing anywhere.
std::string AsFile(const uint8_t* data, size_t size)
{
    static const int fd = memfd_create("dib_reader_fuzz", 0);
    if (fd < 0 || ftruncate(fd, 0) != 0 || (size && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)))
        std::abort();
    return "/proc/self/fd/" + std::to_string(fd);
}

// Bytes of a result a run looks at whole; of a larger one about that many, so a picture of a
// hundred megabytes costs a run what a small one does.
constexpr size_t kWhole = 1 << 20;

size_t HeadBytes(BITMAPINFOHEADER* dib)
{
    return static_cast<size_t>(DibBits(dib) - reinterpret_cast<uint8_t*>(dib));
}

// The DIB itself when small; else a copy of its header, table and its first and last rows, as
// many as kWhole bytes hold (at least one of each), which converts as those rows of the whole do.
BITMAPINFOHEADER* Band(BITMAPINFOHEADER* dib)
{
    const size_t stride = (static_cast<size_t>(dib->biBitCount) * static_cast<uint32_t>(dib->biWidth) + 31) / 32 * 4;
    const size_t rows = static_cast<size_t>(dib->biHeight);
    if (stride * rows <= kWhole)
        return dib;
    const size_t kept = std::max<size_t>(2, std::min(rows, kWhole / stride)), first = kept / 2, last = kept - first;
    const size_t head = HeadBytes(dib);
    auto* band = static_cast<BITMAPINFOHEADER*>(std::malloc(head + kept * stride));
    if (!band)
        std::abort();
    std::memcpy(band, dib, head);
    band->biHeight = static_cast<LONG>(kept);
    band->biSizeImage = static_cast<DWORD>(kept * stride);
    std::memcpy(DibBits(band), DibBits(dib), first * stride);
    std::memcpy(DibBits(band) + first * stride, DibBits(dib) + (rows - last) * stride, last * stride);
    return band;
}

unsigned Touch(BITMAPINFOHEADER* dib)
{
    if (dib->biHeight <= 0 || dib->biWidth <= 0 || dib->biSize != 40)
        std::abort();
    BITMAPINFOHEADER* band = Band(dib);
    BITMAPINFOHEADER* full = Make24BitDib(band);
    if (!full)
        std::abort();
    unsigned sum = 0;
    const uint8_t* bits = DibBits(full);
    for (DWORD i = 0; i < full->biSizeImage; ++i)
        sum += bits[i];
    DibFree(full);
    if (band != dib)
        DibFree(band);
    return sum;
}

// Both readings hold the same bytes: all of a small image; of a large one its first and last
// kWhole / 2 bytes and a few thousand between, so that the run touches few of its pages.
bool Same(BITMAPINFOHEADER* a, BITMAPINFOHEADER* b)
{
    const size_t size = a->biSizeImage;
    if (size != b->biSizeImage || HeadBytes(a) != HeadBytes(b) || std::memcmp(a, b, HeadBytes(a)) != 0)
        return false;
    const uint8_t *x = DibBits(a), *y = DibBits(b);
    if (size <= kWhole)
        return std::memcmp(x, y, size) == 0;
    constexpr size_t kEnds = kWhole / 2, kBetween = 4096;
    if (std::memcmp(x, y, kEnds) != 0 || std::memcmp(x + size - kEnds, y + size - kEnds, kEnds) != 0)
        return false;
    for (size_t i = kEnds; i < size - kEnds; i += (size - 2 * kEnds) / kBetween + 1)
        if (x[i] != y[i])
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BITMAPINFOHEADER* fromMemory = DibReadMemory(data, size);
    BITMAPINFOHEADER* fromFile = DibOpenFile(AsFile(data, size).c_str());
    if ((fromMemory == nullptr) != (fromFile == nullptr))
        std::abort();
    if (!fromMemory)
        return 0;
    if (!Same(fromMemory, fromFile))
        std::abort();
    unsigned sum = Touch(fromMemory);
    DibFree(fromFile);
    DibFree(fromMemory);
    return static_cast<int>(sum & 0);
}
