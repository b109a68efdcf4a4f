// Reads arbitrary bytes as a bitmap file and converts what it accepts to 24 bits, touching
// every byte of the result.
#include "imaging/DibRoutines.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BITMAPINFOHEADER* dib = DibReadMemory(data, size);
    if (!dib)
        return 0;
    if (dib->biHeight <= 0 || dib->biWidth <= 0 || dib->biSize != 40)
        std::abort();
    BITMAPINFOHEADER* full = Make24BitDib(dib);
    if (!full)
        std::abort();
    unsigned sum = 0;
    for (DWORD i = 0; i < full->biSizeImage; ++i)
        sum += DibBits(full)[i];
    DibFree(full);
    DibFree(dib);
    return static_cast<int>(sum & 0);
}
