// The bare DIB helpers of PDibPicture and the size checks every entry makes before it allocates.
#include "imaging/PDibPicture.h"
#include "imaging/PDibLayout.h"

#include "imaging/PictureLog.h"
#include "mfc/CException.h"

#include <cstdlib>
#include <cstring>

// An area above illegal is refused, one above suspicious is only logged; an area equal to a limit
// still passes.
struct PDibPicture::SizeLimits {
    long long illegal;
    long long suspicious;
};

const PDibPicture::SizeLimits PDibPicture::kConstructorLimits{kMaxPixels, 10000000};
const PDibPicture::SizeLimits PDibPicture::kReinitLimits{100000000, 30000000};

// The product is formed in 64 bits, as 50000 x 50000 would overflow an int. A size of 0 x
// 200000000 counts as 200,000,000 and is refused by both limits.
bool PDibPicture::CheckSize(const SizeLimits& limits, const char* entry, int width, int height)
{
    // A zero side still needs its row table or row step, so the product counts it as 1.
    long long area = static_cast<long long>(width > 1 ? width : 1) * (height > 1 ? height : 1);
    if (width < 0 || height < 0 || area > limits.illegal) {
        PictureLog("####### %s called with illegal size %d x %d #######", entry, width, height);
        return false;
    }
    if (area > limits.suspicious)
        PictureLog("####### %s called with suspicious size %d x %d #######", entry, width,
            height);
    return true;
}

// Repeats the arithmetic of CheckSize against the constructor limit without logging; the two must
// stay in step.
bool PDibPicture::IsLegalSize(int width, int height)
{
    long long area = static_cast<long long>(width > 1 ? width : 1) * (height > 1 ? height : 1);
    return width >= 0 && height >= 0 && area <= kConstructorLimits.illegal;
}

bool PDibPicture::SizeAllowed(const char* entry, int width, int height)
{
    return CheckSize(kReinitLimits, entry, width, height);
}

// Writes the header and colour table but no rows, which lets Reinit keep existing pixels. The
// memory must already hold both.
void PDibPicture::WriteDib(BITMAPINFOHEADER* dib, int depth, int width, int height)
{
    static const RGBQUAD kVga[16] = {{0, 0, 0, 0}, {0, 0, 128, 0}, {0, 128, 0, 0}, {0, 128, 128, 0},
        {128, 0, 0, 0}, {128, 0, 128, 0}, {128, 128, 0, 0}, {192, 192, 192, 0}, {128, 128, 128, 0},
        {0, 0, 255, 0}, {0, 255, 0, 0}, {0, 255, 255, 0}, {255, 0, 0, 0}, {255, 0, 255, 0}, {255, 255, 0, 0},
        {255, 255, 255, 0}};
    std::memset(dib, 0, sizeof(BITMAPINFOHEADER));
    dib->biSize = sizeof(BITMAPINFOHEADER);
    dib->biWidth = width;
    dib->biHeight = height;
    dib->biPlanes = 1;
    dib->biBitCount = static_cast<WORD>(depth);
    dib->biCompression = BI_RGB;
    dib->biSizeImage = static_cast<DWORD>(PDibLayout::Stride(depth, width) * static_cast<size_t>(height));
    size_t colours = PDibLayout::ColourTableBytes(depth) / sizeof(RGBQUAD);
    dib->biClrUsed = static_cast<DWORD>(colours);
    auto* table = reinterpret_cast<RGBQUAD*>(dib + 1);
    // The 16 colours repeat through a 256-entry table, so entry 17 equals entry 1. RGBQUAD starts
    // with blue, which makes {0, 0, 128, 0} a dark red.
    for (size_t i = 0; i < colours; ++i)
        table[i] = kVga[i % 16];
}

// An illegal size gives a DIB without rows, not null. calloc sets the pixels to 0, so a mask made
// here starts opaque, unlike the 255 of a fresh mask from Reinit.
BITMAPINFOHEADER* PDibPicture::CreateDib(int depth, int width, int height)
{
    if (!CheckSize(kConstructorLimits, "PDibPicture::CreateDib()", width, height))
        width = height = 0;
    size_t bytes = sizeof(BITMAPINFOHEADER) + PDibLayout::ColourTableBytes(depth)
        + PDibLayout::Stride(depth, width) * static_cast<size_t>(height);
    auto* dib = static_cast<BITMAPINFOHEADER*>(std::calloc(1, bytes));
    if (!dib)
        AfxThrowMemoryException();
    WriteDib(dib, depth, width, height);
    return dib;
}

// Pairs with the calloc in CreateDib and accepts null; DIBs inside a packed buffer must never come
// here.
void PDibPicture::DeleteDib(BITMAPINFOHEADER* dib)
{
    std::free(dib);
}

// Nothing is reallocated, so the block must already be large enough for the new depth and size.
void PDibPicture::ReinitDib(BITMAPINFOHEADER* dib, int depth, int width, int height)
{
    if (!CheckSize(kReinitLimits, "PDibPicture::ReinitDib()", width, height))
        width = height = 0;
    if (dib)
        WriteDib(dib, depth, width, height);
}

// A table passed in needs an entry for each row; one allocated here is released with delete[].
// Entry 0 is the first row in memory, and the step follows the depth argument: 10 pixels of 24
// bits give 32 bytes.
void PDibPicture::CreateRowPointer(short depth, BITMAPINFOHEADER* dib, uint8_t*** table)
{
    if (!dib || !table)
        return;
    size_t rows = PDibLayout::Rows(dib);
    if (!*table)
        *table = new uint8_t*[rows ? rows : 1];
    uint8_t* row = PDibLayout::FirstRow(dib);
    size_t step = PDibLayout::Stride(depth, dib->biWidth);
    for (size_t i = 0; i < rows; ++i, row += step)
        (*table)[i] = row;
}

// Must add up the same parts that Reinit lays out, where the mask part follows DataPart bytes
// after the colour part.
size_t PDibPicture::BufferSize(int depth, int width, int height, int withData, int withMask)
{
    size_t w = width > 0 ? static_cast<size_t>(width) : 0, h = height > 0 ? static_cast<size_t>(height) : 0;
    size_t need = 0;
    if (withData)
        need += PDibLayout::DataPart(depth, w, h);
    if (withMask)
        need += PDibLayout::MaskPart(w, h);
    return need;
}
