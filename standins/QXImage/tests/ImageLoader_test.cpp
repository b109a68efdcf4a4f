/*
 * Checks the loader end to end: small pictures are encoded by the ImageFiles helpers, decoded
 * through ImageLoader, and compared pixel by pixel with the source. Other tests cover loading by
 * file name, keeping the bitmap after the loader is gone, refusing damaged or oversized files, and
 * BMP data that end early. Source pixels are addressed from the top while the bitmap starts with
 * its bottom row, so PixelOf does the flip for the comparisons.
 */
#include "ImageLoader.h"

#include "ImageFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

namespace {

using ImageFiles::Pixels;


// The pixel (x, y counted from the top) of a decoded 24-bit bottom-up DIB.
const uint8_t* PixelOf(BITMAPINFOHEADER* dib, int x, int yFromTop)
{
    // Worked out here apart from ImageDib::Stride, so a wrong stride there shows up: 13 pixels
    // take 39 bytes, padded to 40.
    size_t stride = (static_cast<size_t>(dib->biWidth) * 3 + 3) / 4 * 4;
    return reinterpret_cast<uint8_t*>(dib + 1) + stride * (dib->biHeight - 1 - yFromTop) + x * 3;
}

// Largest difference of any channel between the image and the decoded DIB.
int MaxDifference(Pixels& p, BITMAPINFOHEADER* dib)
{
    // The loops run over the source's size, so the bitmap must be at least that large.
    int worst = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(p.At(x, y)[c] - PixelOf(dib, x, y)[c]));
    return worst;
}

// Few colours, in 8 x 8 blocks, so palettes and JPEG blocks hold them well.
Pixels Blocks(int width, int height)
{
    Pixels p{ width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3) };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The index runs from 0 to 3 along the diagonals, giving four colours in total;
            // neighbouring blocks always differ.
            int block = (x / 8 + y / 8) % 4;
            uint8_t* px = p.At(x, y);
            px[0] = static_cast<uint8_t>(40 + block * 50);
            px[1] = static_cast<uint8_t>(200 - block * 30);
            px[2] = static_cast<uint8_t>(block * 60);
        }
    return p;
}

// One row of the format table: how to encode the picture, which picture suits the format, and the
// largest channel difference allowed, 0 for the lossless ones.
struct FormatCase {
    const char* name;
    std::function<std::vector<uint8_t>(const Pixels&)> encode;
    Pixels (*pixels)(int, int);
    int tolerance;
};

Pixels Seeded(int width, int height)
{
    return ImageFiles::Pattern(width, height, 7);
}

TEST(ImageLoader, EveryFormatGivesBottomUp24BitRows)
{
    const FormatCase cases[] = {
        { "bmp24", [](const Pixels& p) { return ImageFiles::Bmp24(p); }, Seeded, 0 },
        { "bmp24 top-down", [](const Pixels& p) { return ImageFiles::Bmp24(p, true); }, Seeded, 0 },
        { "bmp32 bit fields", ImageFiles::Bmp32Bitfields, Seeded, 0 },
        { "bmp8", [](const Pixels& p) { return ImageFiles::Bmp8(p, false); }, Blocks, 0 },
        { "bmp8 run-length", [](const Pixels& p) { return ImageFiles::Bmp8(p, true); }, Blocks, 0 },
        { "png", ImageFiles::Png, Seeded, 0 },
        // Chroma subsampling blurs block edges; swapped channels or rows would miss by 50 or more.
        { "jpeg", [](const Pixels& p) { return ImageFiles::Jpeg(p, 100); }, Blocks, 32 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An odd width forces a padding byte in each row, and both sides exceed 8, so the picture
        // spans more than one block each way.
        Pixels p = c.pixels(13, 9);
        std::vector<uint8_t> bytes = c.encode(p);
        QXMemoryFile file{ bytes.data(), bytes.size() };
        ImageLoader loader(&file, 1);
        BITMAPINFOHEADER* dib = loader.ImageDIB();
        ASSERT_NE(dib, nullptr);
        EXPECT_EQ(dib->biBitCount, 24);
        EXPECT_EQ(dib->biWidth, 13);
        EXPECT_EQ(dib->biHeight, 9);
        EXPECT_EQ(dib->biSizeImage, 40u * 9);
        EXPECT_LE(MaxDifference(p, dib), c.tolerance);
    }
}

TEST(ImageLoader, ReadsFilesByNameAndKeepsTheBitmapWhenAsked)
{
    Pixels p = Seeded(4, 4);
    std::vector<uint8_t> bytes = ImageFiles::Png(p);
    std::string path = std::string(std::getenv("VIVLET_HOME")) + "/picture.png";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // loader opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());

    // The pointer outlives the inner scope: the loader's destructor has run by the time the pixels
    // are compared, and the test frees the block itself.
    BITMAPINFOHEADER* kept;
    {
        ImageLoader loader(path.c_str(), 0);
        kept = loader.ImageDIB();
        ASSERT_NE(kept, nullptr);
        loader.KeepDibMemory();
    }
    EXPECT_EQ(MaxDifference(p, kept), 0);
    QXImageDibFree(kept);

    ImageLoader missing((path + ".gone").c_str(), 0);
    EXPECT_EQ(missing.ImageDIB(), nullptr);
}

TEST(ImageLoader, RefusesDamagedAndOversizedFiles)
{
    Pixels p = Seeded(6, 6);
    std::vector<uint8_t> bmp = ImageFiles::Bmp24(p);
    std::vector<uint8_t> png = ImageFiles::Png(p);
    std::vector<uint8_t> jpeg = ImageFiles::Jpeg(p, 90);
    // Takes the file by value, so each case damages its own copy; the patch must fit inside the
    // file, as it overwrites and never extends.
    auto patched = [](std::vector<uint8_t> b, size_t at, std::vector<uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), b.begin() + at);
        return b;
    };
    // The BMP patches hit width at offset 18, height at 22, bit count at 28 and compression at 30,
    // low byte first: 0x40, 0x9C is 40000, above kMaxSide, and 0xFA, 0xFF, 0xFF, 0xFF is -6. The
    // PNG width at 16 is high byte first, so 0, 1, 0x86, 0xA0 is 100000.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        { "empty", {} },
        { "unknown signature", { 'G', 'I', 'F', '8', '9', 'a' } },
        { "bmp header cut", std::vector<uint8_t>(bmp.begin(), bmp.begin() + 20) },
        { "bmp 7 bits", patched(bmp, 28, { 7, 0 }) },
        { "bmp 40000 wide", patched(bmp, 18, { 0x40, 0x9C, 0, 0 }) },
        { "bmp 20000 x 20000", patched(patched(bmp, 18, { 0x20, 0x4E, 0, 0 }), 22, { 0x20, 0x4E, 0, 0 }) },
        { "bmp negative width", patched(bmp, 18, { 0xFA, 0xFF, 0xFF, 0xFF }) },
        { "bmp run-length upside down", patched(patched(bmp, 30, { 1, 0, 0, 0 }), 22, { 0xFA, 0xFF, 0xFF, 0xFF }) },
        { "png cut", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2) },
        { "png 100000 wide", patched(png, 16, { 0, 1, 0x86, 0xA0 }) },
        { "jpeg header only", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 20) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QXMemoryFile file{ c.bytes.data(), c.bytes.size() };
        ImageLoader loader(&file, 1);
        EXPECT_EQ(loader.ImageDIB(), nullptr);
    }
}

TEST(ImageLoader, TruncatedBmpRowsStayBlack)
{
    Pixels p = Seeded(4, 3);
    std::vector<uint8_t> bmp = ImageFiles::Bmp24(p);
    // Four pixels take 12 bytes with no padding, and a bottom-up file stores its top row last, so
    // exactly that row is lost.
    bmp.resize(bmp.size() - 12); // the top row
    QXMemoryFile file{ bmp.data(), bmp.size() };
    ImageLoader loader(&file, 1);
    BITMAPINFOHEADER* dib = loader.ImageDIB();
    ASSERT_NE(dib, nullptr);
    for (int x = 0; x < 4; ++x) {
        // The three channels joined by OR give 0 only when each of them is 0.
        EXPECT_EQ(PixelOf(dib, x, 0)[0] | PixelOf(dib, x, 0)[1] | PixelOf(dib, x, 0)[2], 0);
        // The bottom row comes first in the file and must still be decoded.
        EXPECT_EQ(PixelOf(dib, x, 2)[1], p.At(x, 2)[1]);
    }
}

} // namespace
