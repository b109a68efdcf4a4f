// Reads arbitrary bytes as a bitmap file, from memory and from a file, and converts what it
// accepts to 24 bits, touching the result. Both paths must agree.
#include "imaging/DibRoutines.h"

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

unsigned Touch(BITMAPINFOHEADER* dib)
{
    if (dib->biHeight <= 0 || dib->biWidth <= 0 || dib->biSize != 40)
        std::abort();
    BITMAPINFOHEADER* full = Make24BitDib(dib);
    if (!full)
        std::abort();
    // Every byte of a result up to a megabyte; of a larger one a sample of that many, the last
    // byte among them, so a picture of a hundred megabytes costs a run what a small one does.
    constexpr DWORD kTouched = 1 << 20;
    const DWORD size = full->biSizeImage;
    const DWORD step = size > kTouched ? size / kTouched : 1;
    unsigned sum = 0;
    const uint8_t* bits = DibBits(full);
    for (DWORD i = 0; i < size; i += step)
        sum += bits[i];
    if (size)
        sum += bits[size - 1];
    DibFree(full);
    return sum;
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
    unsigned sum = Touch(fromMemory) ^ Touch(fromFile);
    if (fromMemory->biSizeImage != fromFile->biSizeImage
        || std::memcmp(DibBits(fromMemory), DibBits(fromFile), fromMemory->biSizeImage) != 0)
        std::abort();
    DibFree(fromFile);
    DibFree(fromMemory);
    return static_cast<int>(sum & 0);
}
