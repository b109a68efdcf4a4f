// Any bytes as an image file held in memory: a bitmap of the declared size or none.
#include "ImageLoader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QXMemoryFile file{ data, size };
    ImageLoader loader(&file, 1);
    if (BITMAPINFOHEADER* dib = loader.ImageDIB()) {
        if (dib->biBitCount != 24 || dib->biWidth <= 0 || dib->biHeight <= 0)
            std::abort();
        // Touch the last byte of the rows.
        volatile uint8_t last = reinterpret_cast<uint8_t*>(dib + 1)[dib->biSizeImage - 1];
        (void)last;
    }
    return 0;
}
