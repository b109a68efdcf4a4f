/*
 * Tests reading, creating, converting, scaling and drawing DIBs held as one block behind a
 * BITMAPINFOHEADER. Most input is built in memory or written by WriteFile under VIVLET_HOME, read
 * back through DibOpenFile, DibReadDib or DibReadMemory, widened with Make24BitDib where the depth
 * varies, and compared pixel by pixel through At. SectionDC supplies a drawing target whose bytes
 * can be read directly. Rows lie bottom up in memory and are padded to 4 bytes, which explains
 * most of the index arithmetic.
 */
#include "imaging/DibRoutines.h"
#include "imaging/PDibPicture.h"
#include "AddressSpace.h"
#include "ForkedProcesses.h"
#include "ImageFiles.h"
#include "win32/File.h"
#include "win32/KernelObject.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

// Lets a unique_ptr own a DIB, which must go back through DibFree rather than delete; a null
// result is never passed on to it.
struct DibDeleter {
    void operator()(BITMAPINFOHEADER* d) const { DibFree(d); }
};
using Dib = std::unique_ptr<BITMAPINFOHEADER, DibDeleter>;

using DibRgb = std::array<int, 3>;

// Pixel (x, y from the top) of a 24-bit DIB.
DibRgb At(BITMAPINFOHEADER* dib, int x, int yFromTop)
{
    // Rounds the row up to a multiple of 4: 7 pixels are 21 bytes and take 24.
    const size_t stride = (static_cast<size_t>(dib->biWidth) * 3 + 3) & ~size_t(3);
    // The top row is the last one in memory. The bytes there run blue, green, red and are returned
    // the other way round.
    const uint8_t* p = DibBits(dib) + (dib->biHeight - 1 - yFromTop) * stride + 3 * x;
    return {p[2], p[1], p[0]};
}

std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes)
{
    std::string path = std::string(std::getenv("VIVLET_HOME")) + "/" + name;
    // The stream is a temporary, so the file is closed before the path is returned and can be
    // opened at once. An older file of that name is replaced.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
}

// "x,y: (r,g,b)" lines of a txt: dump.
std::vector<std::tuple<int, int, DibRgb>> Dump(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::vector<std::tuple<int, int, DibRgb>> out;
    while (std::getline(in, line)) {
        int x, y, r, g, b;
        // Lines that do not give all five numbers, such as a heading, are passed over. A missing
        // file yields an empty list, which the caller's count catches.
        if (std::sscanf(line.c_str(), "%d,%d: (%d,%d,%d", &x, &y, &r, &g, &b) == 5)
            out.emplace_back(x, y, DibRgb{r, g, b});
    }
    return out;
}

TEST(DibOpenFile, FilesFromAnotherWriterGiveTheirDumpedPixels)
{
    struct Case {
        const char* name;
        int bits;
    } cases[] = {{"bits1_v4", 1}, {"bits4_v5", 4}, {"bits8_v5", 8}, {"bits8_rle", 8}, {"bits8_os2", 8},
        {"bits16_565", 16}, {"bits24_v5", 24}, {"bits32_v5", 32}};
    for (const Case& c : cases) {
        const std::string base = std::string(VIVLET_BMP_DIR) + "/" + c.name;
        Dib dib(DibOpenFile((base + ".bmp").c_str()));
        ASSERT_TRUE(dib) << c.name;
        // Whatever header version the file has, the result carries the plain 40-byte one.
        EXPECT_EQ(dib->biSize, 40u);
        EXPECT_EQ(dib->biBitCount, c.bits);
        // 9 * 10 + 6: the images are 9 x 6, which gives the 54 pixels expected from the dump.
        EXPECT_EQ(dib->biWidth * 10 + dib->biHeight, 96);
        Dib full(Make24BitDib(dib.get()));
        ASSERT_TRUE(full);
        auto pixels = Dump(base + ".txt");
        ASSERT_EQ(pixels.size(), 54u) << c.name;
        for (auto& [x, y, rgb] : pixels)
            ASSERT_EQ(At(full.get(), x, y), rgb) << c.name << " at " << x << "," << y;
    }
}

TEST(DibOpenFile, TestWritersFormsAndDamagedFiles)
{
    ImageFiles::Pixels p = ImageFiles::Pattern(7, 5, 3);
    // Spreads the first pixel's colour over a third of the image and the whole of row 2, so that
    // the run-length writers meet both short repeats and a full-width run.
    for (int x = 0; x < 7; ++x)
        for (int y = 0; y < 5; ++y)
            if ((x + y) % 3 == 0 || y == 2)
                std::copy(p.At(0, 0), p.At(0, 0) + 3, p.At(x, y));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"delta.bmp", ImageFiles::Bmp8RleDelta(p)},
        {"runs.bmp", ImageFiles::Bmp8(p, true)},
        {"topdown.bmp", ImageFiles::Bmp24(p, true)},
        {"fields.bmp", ImageFiles::Bmp32Bitfields(p)},
    };
    for (const Case& c : cases) {
        Dib dib(DibOpenFile(WriteFile(c.name, c.bytes).c_str()));
        ASSERT_TRUE(dib) << c.name;
        Dib full(Make24BitDib(dib.get()));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                ASSERT_EQ(At(full.get(), x, y), (DibRgb{p.At(x, y)[2], p.At(x, y)[1], p.At(x, y)[0]}))
                    << c.name << " " << x << "," << y;
    }

    const std::vector<uint8_t> good = ImageFiles::Bmp8(p, false);
    // Positions count from the start of the file, whose own header takes 14 bytes: the width is at
    // 14 + 4 = 18, the bit count at 14 + 14 = 28 and the colour count at 14 + 32 = 46.
    auto damaged = [&](size_t at, std::vector<uint8_t> value) {
        std::vector<uint8_t> b = good;
        std::copy(value.begin(), value.end(), b.begin() + at);
        return b;
    };
    const std::vector<std::vector<uint8_t>> refused = {
        std::vector<uint8_t>(good.begin(), good.end() - 1), // bits cut short
        std::vector<uint8_t>(good.begin(), good.begin() + 30), // header cut short
        damaged(14, {39, 0, 0, 0}), // header size
        damaged(18, {0, 0, 0, 0}), // width 0
        damaged(18, {0xFF, 0xFF, 0xFF, 0x7F}), // width beyond any image
        damaged(28, {7, 0}), // bit count
        damaged(30, {2, 0, 0, 0}), // 4-bit run-length coding with 8 bits
        damaged(46, {1, 1, 0, 0}), // 257 colours
        damaged(10, {0xFF, 0xFF, 0, 0}), // bits offset past the end
        [&] { // run-length codes said to be far longer than any coding of the image: refused
            std::vector<uint8_t> b = ImageFiles::Bmp8(p, true); // before anything is allocated for them
            // Lowest byte first this is 0xFDFFFF11, over four thousand million bytes of codes for
            // a 7 x 5 image.
            const uint8_t size[] = {0x11, 0xFF, 0xFF, 0xFD};
            std::copy(size, size + 4, b.begin() + 34);
            return b;
        }(),
    };
    // Run-length codes without a declared size run to the end of the file; bits placed beyond
    // the end leave none, wherever the bytes lie.
    std::vector<uint8_t> openRuns = ImageFiles::Bmp8(p, true);
    // Bytes 34 to 37 hold the size of the image data, and 0 leaves it undeclared.
    std::fill(openRuns.begin() + 34, openRuns.begin() + 38, 0);
    auto placed = [&](uint32_t offBits) {
        std::vector<uint8_t> b = openRuns;
        for (int k = 0; k < 4; ++k)
            b[10 + k] = static_cast<uint8_t>(offBits >> 8 * k);
        return b;
    };
    // The first offset would be negative as a signed 32-bit number; the second misses the end by a
    // single byte.
    const std::vector<std::vector<uint8_t>> refusedAnywhere = {
        placed(0x80000000u), placed(static_cast<uint32_t>(openRuns.size()) + 1)};
    for (size_t i = 0; i < refused.size(); ++i)
        EXPECT_EQ(DibOpenFile(WriteFile("bad.bmp", refused[i]).c_str()), nullptr) << i;
    for (size_t i = 0; i < refusedAnywhere.size(); ++i) {
        EXPECT_EQ(DibOpenFile(WriteFile("bad.bmp", refusedAnywhere[i]).c_str()), nullptr) << i;
        EXPECT_EQ(DibReadMemory(refusedAnywhere[i].data(), refusedAnywhere[i].size()), nullptr) << i;
    }
    // The counterpart to the refusals: only the offset differs, so these codes are not what was
    // refused above.
    Dib open(DibReadMemory(openRuns.data(), openRuns.size()));
    EXPECT_TRUE(open) << "the same codes where the header puts them";
    EXPECT_EQ(DibOpenFile("no such file.bmp"), nullptr);
    EXPECT_EQ(DibOpenFromModule("X", nullptr), nullptr);

    // A bare info header: the bits follow the colour table.
    std::vector<uint8_t> bare(good.begin() + 14, good.end());
    Dib fromBare(DibReadMemory(bare.data(), bare.size()));
    ASSERT_TRUE(fromBare);
    // The bits are the last biSizeImage bytes of the file; 8 bytes are one row of 7 pixels with
    // its padding.
    EXPECT_EQ(std::memcmp(DibBits(fromBare.get()), good.data() + good.size() - fromBare->biSizeImage, 8), 0);
}

// A 1-bit bitmap file of that size, its rows a hole of zeros: small on disk whatever its size.
std::string SparseBitmap(const std::string& name, int32_t width, int32_t height)
{
    // One bit per pixel, rounded up to 32-bit units: 40000 pixels take 1250 units or 5000 bytes.
    // The offset leaves room for both headers and two colours of 4 bytes.
    const uint32_t stride = (static_cast<uint32_t>(width) + 31) / 32 * 4, offset = 14 + 40 + 8;
    std::vector<uint8_t> head(offset, 0);
    auto put = [&](size_t at, uint32_t value, int bytes) {
        for (int k = 0; k < bytes; ++k)
            head[at + size_t(k)] = static_cast<uint8_t>(value >> (8 * k));
    };
    head[0] = 'B', head[1] = 'M';
    put(2, offset + stride * static_cast<uint32_t>(height), 4);
    put(10, offset, 4);
    put(14, 40, 4);
    put(18, static_cast<uint32_t>(width), 4);
    put(22, static_cast<uint32_t>(height), 4);
    put(26, 1, 2);
    put(28, 1, 2);
    // The second colour is white, at 54 + 4. The zero rows all point at the first, which stays
    // black.
    put(58, 0xFFFFFF, 4);
    std::string path = WriteFile(name, head);
    // Only the header is written; extending the file supplies the rows as zeros without storing
    // them.
    std::filesystem::resize_file(path, offset + uint64_t(stride) * static_cast<uint32_t>(height));
    return path;
}

// The reader takes every image a picture can hold, in any shape, and none it cannot: one limit
// for both, and the refusal says it is the pixel count.
TEST(DibOpenFile, TakesWhatAPictureCanHold)
{
    // 8192 x 8192, 32768 x 2048 and 67108864 x 1 are the same pixel count in different shapes, and
    // several others pass it by one row or one pixel. The limit is not written here: the reader,
    // IsLegalSize and kMaxPixels only have to agree on it.
    const struct {
        int width, height;
    } sizes[] = { { 8192, 8192 }, { 32768, 2048 }, { 8192, 8193 }, { 32768, 2049 }, { 40000, 1600 },
        { 65536, 1 }, { 1, 65536 }, { 67108864, 1 }, { 67108865, 1 }, { 65536, 1025 } };
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        DibRefusal why = DibRefusal::None;
        Dib dib(DibOpenFile(SparseBitmap("large.bmp", size.width, size.height).c_str(), why));
        EXPECT_EQ(bool(dib), PDibPicture::IsLegalSize(size.width, size.height));
        // Widened before multiplying, so the product cannot overflow an int.
        EXPECT_EQ(bool(dib), int64_t(size.width) * size.height <= PDibPicture::kMaxPixels);
        EXPECT_EQ(why, dib ? DibRefusal::None : DibRefusal::TooManyPixels);
        if (dib) {
            EXPECT_EQ(dib->biWidth, size.width);
            EXPECT_EQ(dib->biHeight, size.height);
        }
    }
}

// Each refusal names its own reason.
TEST(DibOpenFile, TellsWhyItRefuses)
{
    ImageFiles::Pixels p = ImageFiles::Pattern(5, 3, 2);
    std::vector<uint8_t> good = ImageFiles::Bmp24(p);
    // Five bytes less leave the headers whole but the pixels incomplete, which is a different
    // reason from a wrong header.
    std::vector<uint8_t> cut(good.begin(), good.end() - 5);
    std::vector<uint8_t> notBitmap(good);
    notBitmap[28] = 7; // a depth the reader does not take
    const struct {
        const char* name;
        std::string path;
        DibRefusal why;
    } rows[] = { { "readable", WriteFile("good.bmp", good), DibRefusal::None },
        { "cut short", WriteFile("cut.bmp", cut), DibRefusal::CutShort },
        { "not a bitmap", WriteFile("seven.bmp", notBitmap), DibRefusal::NotABitmap },
        { "text", WriteFile("text.bmp", std::vector<uint8_t>(80, 'x')), DibRefusal::NotABitmap },
        { "missing", "no such file.bmp", DibRefusal::CannotOpen } };
    for (const auto& row : rows) {
        // Starts at a reason no row expects, so a call that never sets it fails the check, even
        // for the readable file.
        DibRefusal why = DibRefusal::NoMemory;
        Dib dib(DibOpenFile(row.path.c_str(), why));
        EXPECT_EQ(why, row.why) << row.name;
        EXPECT_EQ(bool(dib), row.why == DibRefusal::None) << row.name;
    }
}

TEST(DibReadDib, ReadsAtAnOffsetAndRefusesAShortFile)
{
    // Ten bytes of filler put the bitmap at offset 10; starting at 11 misses its first byte and
    // must fail.
    std::vector<uint8_t> bytes(10, 0xAA);
    ImageFiles::Pixels p = ImageFiles::Pattern(3, 2, 1);
    std::vector<uint8_t> bmp = ImageFiles::Bmp24(p);
    bytes.insert(bytes.end(), bmp.begin(), bmp.end());
    std::string path = WriteFile("at10.bin", bytes);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    Dib dib(DibReadDib(file, 10));
    ASSERT_TRUE(dib);
    EXPECT_EQ(At(dib.get(), 2, 1), (DibRgb{p.At(2, 1)[2], p.At(2, 1)[1], p.At(2, 1)[0]}));
    EXPECT_EQ(DibReadDib(file, 11), nullptr);
    CloseHandle(file);
    EXPECT_EQ(DibReadDib(INVALID_HANDLE_VALUE, 0), nullptr);
    // A row of 3 pixels is 9 bytes padded to 12, so losing even two bytes at the end of the last
    // row is enough for a refusal.
    std::string cut = WriteFile("cut.bin", std::vector<uint8_t>(bytes.begin(), bytes.end() - 2));
    file = CreateFileA(cut.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(DibReadDib(file, 10), nullptr);
    CloseHandle(file);
}

TEST(DibCreate, SizesTablesAndRefusals)
{
    struct Case {
        int bits, width, height;
        DWORD sizeImage, colours;
        LONG storedWidth;
    } cases[] = {{4, 5, 2, 8, 16, 5}, {8, 3, 3, 12, 256, 3}, {8, -4, 3, 0, 256, 0}, {24, 3, 2, 24, 0, 3}};
    for (const Case& c : cases) {
        Dib dib(DibCreate(c.bits, c.width, c.height));
        ASSERT_TRUE(dib);
        EXPECT_EQ(dib->biSizeImage, c.sizeImage) << c.bits;
        EXPECT_EQ(dib->biClrUsed, c.colours);
        EXPECT_EQ(dib->biWidth, c.storedWidth);
    }
    Dib eight(DibCreate(8, 3, 3));
    const auto* table = reinterpret_cast<const RGBQUAD*>(eight.get() + 1);
    // Expects 192 at entries 7 and 23, which lie 16 apart, and 255 at the last entry.
    EXPECT_EQ(table[7].rgbRed + table[23].rgbRed + table[255].rgbBlue, 192 * 2 + 255);
    EXPECT_EQ(table[1].rgbRed * 1000 + table[1].rgbBlue, 128000) << "dark red";
    // Unlike DibCreate above, DibCreateEx refuses a negative width, and a negative number of extra
    // bytes as well.
    EXPECT_EQ(DibCreateEx(8, -1, 3, 0), nullptr);
    EXPECT_EQ(DibCreateEx(8, 3, 3, -1), nullptr);
    // A row takes 210000 bytes, so 70000 rows make 14.7 thousand million, more than a 32-bit size
    // can hold.
    EXPECT_EQ(DibCreate(24, 70000, 70000), nullptr) << "a size that overflows";
    Dib extra(DibCreateEx(24, 2, 2, 100));
    EXPECT_TRUE(extra);

    Dib ten(DibCreate(8, 10, 10));
    // 14 + 40 for the headers, 1024 for 256 colours and 10 rows of 12 bytes: 1198.
    EXPECT_EQ(DIBFileSize(ten.get()), 1198u);
    EXPECT_EQ(DibSetUsage(nullptr, nullptr, 1), 0);
    EXPECT_EQ(DibSetUsage(ten.get(), nullptr, DIB_PAL_COLORS), 1);
    const auto* indices = reinterpret_cast<const WORD*>(ten.get() + 1);
    // The colour table now holds 16-bit numbers equal to their own positions: 0 + 200 + 255 = 455.
    EXPECT_EQ(indices[0] + indices[200] + indices[255], 455);
    Dib deep(DibCreate(24, 2, 2));
    BITMAPINFOHEADER before = *deep;
    // 24-bit images have no colour table, so the call succeeds and the header stays as it was.
    EXPECT_EQ(DibSetUsage(deep.get(), nullptr, DIB_PAL_COLORS), 1);
    EXPECT_EQ(std::memcmp(&before, deep.get(), sizeof before), 0);
}

TEST(Make24BitDib, DepthsAndRefusals)
{
    Dib sixteen(DibCreate(16, 2, 1));
    uint8_t* bits = DibBits(sixteen.get());
    // Two 16-bit pixels, low byte first: 0x7FFF and 0x0001, with 5 bits per colour. 31 must become
    // 255 and 1 become 8; merely shifting left by three would leave 31 at 248.
    bits[0] = 0xFF, bits[1] = 0x7F, bits[2] = 0x01, bits[3] = 0x00;
    Dib full(Make24BitDib(sixteen.get()));
    EXPECT_EQ(At(full.get(), 0, 0), (DibRgb{255, 255, 255}));
    EXPECT_EQ(At(full.get(), 1, 0), (DibRgb{0, 0, 8}));

    Dib four(DibCreate(4, 3, 1));
    // The high half of a byte is the left pixel: 9 and 12, then 15. The last half byte belongs to
    // no pixel in a row of 3.
    DibBits(four.get())[0] = 0x9C, DibBits(four.get())[1] = 0xF0;
    Dib fromFour(Make24BitDib(four.get()));
    EXPECT_EQ(At(fromFour.get(), 0, 0), (DibRgb{255, 0, 0}));
    EXPECT_EQ(At(fromFour.get(), 1, 0), (DibRgb{0, 0, 255}));
    EXPECT_EQ(At(fromFour.get(), 2, 0), (DibRgb{255, 255, 255}));

    Dib two(DibCreate(8, 2, 1));
    // Lowered before the bits are written, so that the writing and the conversion go by the same
    // table length.
    two->biClrUsed = 2;
    DibBits(two.get())[0] = 1, DibBits(two.get())[1] = 200;
    Dib fromTwo(Make24BitDib(two.get()));
    EXPECT_EQ(At(fromTwo.get(), 1, 0), (DibRgb{0, 0, 0})) << "an index beyond the table is black";

    Dib odd(DibCreate(12, 2, 1));
    EXPECT_EQ(Make24BitDib(odd.get()), nullptr);
    EXPECT_EQ(Make24BitDib(nullptr), nullptr);
    EXPECT_EQ(GolorGray(sixteen.get()), nullptr);
    Dib grey(GolorGray(full.get()));
    // The result has one byte per pixel: white stays 255, and blue 8 alone becomes 2, as the plain
    // mean 8 / 3 gives.
    EXPECT_EQ(DibBits(grey.get())[0] * 1000 + DibBits(grey.get())[1], 255002);
}

// An RLE8 file of about 1 KB that declares 8192 x 8192 pixels: its codes are decoded as they are
// read, so reading it needs the image and little more, through memory and through a file; a
// declared code size beyond the data is refused.
TEST(DibOpenFile, ALargeDeclaredRle8ImageCostsItsImageOnly)
{
    auto le32 = [](std::vector<uint8_t>& b, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            b.push_back(static_cast<uint8_t>(v >> (8 * k)));
    };
    auto file = [&](uint32_t declared) {
        // 255 pixels of colour 1, end of row, a move of 5 right and 16 up, three pixels of colour
        // 2, end of image. The row end leads to row 1, so the move lands on row 17, column 5.
        const std::vector<uint8_t> codes = {255, 1, 0, 0, 0, 2, 5, 16, 3, 2, 0, 1};
        std::vector<uint8_t> b = {'B', 'M'};
        le32(b, 14 + 40 + 1024 + static_cast<uint32_t>(codes.size()));
        le32(b, 0);
        le32(b, 14 + 40 + 1024);
        for (uint32_t v : {40u, 8192u, 8192u})
            le32(b, v);
        b.insert(b.end(), {1, 0, 8, 0});
        for (uint32_t v : {uint32_t(BI_RLE8), declared, 0u, 0u, 256u, 0u})
            le32(b, v);
        for (int i = 0; i < 256; ++i)
            le32(b, static_cast<uint32_t>(i * 0x010101));
        b.insert(b.end(), codes.begin(), codes.end());
        return b;
    };
    auto check = [](BITMAPINFOHEADER* dib) {
        if (!dib || dib->biWidth != 8192 || dib->biHeight != 8192 || dib->biCompression != BI_RGB)
            return false;
        const uint8_t* bits = DibBits(dib);
        // 8192 is a multiple of 4, so rows have no padding and row 17 starts at 17 * 8192. The
        // neighbours of both runs must be 0, as pixels the codes skip are cleared.
        const bool right = bits[0] == 1 && bits[254] == 1 && bits[255] == 0 && bits[17 * 8192 + 4] == 0
            && bits[17 * 8192 + 5] == 2 && bits[17 * 8192 + 7] == 2 && bits[17 * 8192 + 8] == 0;
        DibFree(dib);
        return right;
    };
    // The codes are 12 bytes long: undeclared, declared exactly, and declared one byte too long.
    const std::vector<uint8_t> open = file(0), exact = file(12), beyond = file(13);
    const std::string path = WriteFile("large.bmp", open);
    EXPECT_EQ(DibReadMemory(beyond.data(), beyond.size()), nullptr);
    EXPECT_TRUE(check(DibReadMemory(exact.data(), exact.size())));
    // Sanitizers reserve a great deal of address space themselves, so the limit below would not
    // measure the reader.
    if (VIVLET_UNDER_SANITIZER)
        return;
    EXPECT_TRUE(RunInChildren(1, [&](int) {
        // The image takes 64 MiB, so 96 more than the process holds leaves no room for a second
        // copy. The limit is set in a child process to spare the other tests, and check frees the
        // first image before the file is read. The return value tells which step failed.
        if (!LimitAddressSpaceToHeldAnd(rlim_t(96) << 20))
            return 1;
        if (!check(DibReadMemory(open.data(), open.size())))
            return 2;
        return check(DibOpenFile(path.c_str())) ? 0 : 3;
    }));
}

TEST(DibScale, IdentityMeansAndRefusals)
{
    ImageFiles::Pixels p = ImageFiles::Pattern(6, 4, 9);
    auto bytes = ImageFiles::Bmp24(p);
    Dib src(DibReadMemory(bytes.data(), bytes.size()));
    Dib same(DibScale(src.get(), 6, 4));
    ASSERT_TRUE(same);
    EXPECT_EQ(std::memcmp(DibBits(same.get()), DibBits(src.get()), src->biSizeImage), 0);
    Dib half(DibScale(src.get(), 3, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int k = 0; k < 4; ++k)
                    sum += At(src.get(), 2 * x + k % 2, 2 * y + k / 2)[c];
                // Halving takes the mean of each 2 x 2 block, found through k % 2 and k / 2, with
                // the fraction dropped.
                EXPECT_EQ(At(half.get(), x, y)[c], sum / 4) << x << "," << y;
            }
    Dib twice(DibScale(src.get(), 12, 8));
    ASSERT_TRUE(twice);
    // Doubling repeats each pixel: column 11 and row 7 fall to 5 and 3.
    EXPECT_EQ(At(twice.get(), 11, 7), At(src.get(), 5, 3));
    EXPECT_EQ(At(twice.get(), 4, 2), At(src.get(), 2, 1));
    // Besides empty, negative and overflowing sizes, the last two are refused for shrinking one
    // side while enlarging the other. One call goes in one direction only.
    for (auto [w, h] : {std::pair{0, 2}, {3, -1}, {INT_MAX, 8}, {3, 8}, {12, 2}})
        EXPECT_EQ(DibScale(src.get(), w, h), nullptr) << w << "x" << h;
}

// A uniform picture stays uniform at any factor and any side: the area sums are exact, however
// many source pixels fall into one result pixel or however few.
TEST(DibScale, AUniformPictureKeepsItsValueAtAnyFactor)
{
    // Reductions and enlargements, several with a side beyond 65535. Products such as 65536 *
    // 24900 pass 32 bits once multiplied by a colour value, so narrow sums would show.
    struct Case {
        int sw, sh, dw, dh;
    } cases[] = {{5000, 1, 1, 1}, {5000, 1, 10, 1}, {3, 4000, 1, 1}, {4999, 7, 3, 2}, {3, 2, 7, 5}, {7, 3, 65535, 4},
        {65536, 1, 24900, 1}, {70001, 3, 7, 2}, {1, 70000, 1, 33333}, {2, 3, 70000, 4}};
    for (const Case& c : cases)
        for (int value : {255, 100, 1}) {
            Dib src(DibCreate(24, c.sw, c.sh));
            ASSERT_TRUE(src);
            std::memset(DibBits(src.get()), value, src->biSizeImage);
            Dib out(DibScale(src.get(), c.dw, c.dh));
            ASSERT_TRUE(out);
            for (int y = 0; y < c.dh; ++y)
                for (int x = 0; x < c.dw; x += 1 + c.dw / 64)
                    ASSERT_EQ(At(out.get(), x, y), (DibRgb{value, value, value}))
                        << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh << " at " << x << "," << y;
        }
}

TEST(MaskConversions, InvertAndFlipAndRefuseOpaque)
{
    const uint8_t opaque[6] = {0, 0, 0, 0, 0, 0};
    // A mask without any transparency is not worth a DIB, so callers must take null as fully
    // opaque and not just as a failure.
    EXPECT_EQ(ConvertMaskArrayToDib(opaque, 3, 2), nullptr);
    EXPECT_EQ(ConvertMaskArrayToDib(opaque, 3, 0), nullptr);
    const uint8_t hard[6] = {0, 255, 0, 0, 0, 255};
    Dib hardDib(ConvertMaskArrayToDib(hard, 3, 2));
    ASSERT_TRUE(hardDib) << "fully transparent values are transparency too";
    const uint8_t mask[6] = {1, 2, 3, 4, 5, 128};
    Dib dib(ConvertMaskArrayToDib(mask, 3, 2));
    ASSERT_TRUE(dib);
    // The second row of the array is the first in memory: 255 - 128 = 127. The rows take 4 bytes
    // each, so index 4 starts the array's first row: 255 - 1 = 254.
    EXPECT_EQ(DibBits(dib.get())[2], 127) << "top row last: the bottom row in memory";
    EXPECT_EQ(DibBits(dib.get())[4], 254);
    // The array comes from the DIB allocator, so it is released with DibFree despite its type.
    std::unique_ptr<uint8_t, void (*)(uint8_t*)> back(ConvertMaskDibToArray(dib.get()), [](uint8_t* a) {
        DibFree(reinterpret_cast<BITMAPINFOHEADER*>(a));
    });
    EXPECT_EQ(std::vector<uint8_t>(back.get(), back.get() + 6), std::vector<uint8_t>(mask, mask + 6));
    Dib colour(DibCreate(24, 3, 2));
    EXPECT_EQ(ConvertMaskDibToArray(colour.get()), nullptr);
}

TEST(DibMirrorRows, MirrorsEveryRow)
{
    Dib dib(DibCreate(8, 3, 2));
    uint8_t* b = DibBits(dib.get());
    // Bytes 3 and 7 are row padding, so they are left out here and must not be drawn into the
    // mirroring.
    b[0] = 1, b[1] = 2, b[2] = 3, b[4] = 4, b[5] = 5, b[6] = 6;
    EXPECT_EQ(DibMirrorRows(dib.get()), 1);
    EXPECT_EQ((std::vector<int>{b[0], b[1], b[2], b[4], b[5], b[6]}), (std::vector<int>{3, 2, 1, 6, 5, 4}));
    EXPECT_EQ(DibMirrorRows(nullptr), 0);
}

} // namespace

namespace {

// A memory DC over a 24-bit section of w x h pixels, every byte `fill`.
struct SectionDC {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = nullptr;
    uint8_t* bits = nullptr;
    int w, h;
    SectionDC(int width, int height, uint8_t fill) : w(width), h(height)
    {
        // The positive height makes the section bottom up, like the DIBs it is compared with.
        BITMAPINFO info{{40, w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0}, {}};
        void* p = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint8_t*>(p);
        std::memset(bits, fill, Stride() * h);
        SelectObject(dc, bitmap);
    }
    ~SectionDC()
    {
        // The DC goes first, because a bitmap still selected into one cannot be deleted.
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    size_t Stride() const { return (size_t(w) * 3 + 3) & ~size_t(3); }
    // Blue byte of (x, y from the bottom).
    int Blue(int x, int yFromBottom) const { return bits[yFromBottom * Stride() + 3 * x]; }
};

TEST(DIBDrawWithMask, BlendsRowsInPlaceClippedToDibAndMask)
{
    Dib dib(DibCreate(24, 4, 3));
    for (int r = 0; r < 3; ++r)
        for (int x = 0; x < 4; ++x)
            DibBits(dib.get())[r * 12 + 3 * x] = static_cast<uint8_t>(10 * r + x);
    {
        SectionDC target(6, 5, 200);
        // The area is 10 x 10 at (1, 1), reading from source column 1. Target column 3 thus shows
        // source column 3, and column 4 has no source left.
        DIBDrawWithMask(target.dc, dib.get(), nullptr, 1, 1, 10, 10, 1, 0, 0);
        // Area (1, 1) from the top: rows 1-3 from the top are rows 3..1 from the bottom.
        EXPECT_EQ(target.Blue(1, 3), 20 + 1) << "the DIB's top row, in place";
        EXPECT_EQ(target.Blue(1, 1), 0 + 1) << "its bottom row";
        EXPECT_EQ(target.Blue(3, 1), 3);
        EXPECT_EQ(target.Blue(4, 1), 200) << "clipped to the DIB's width from the source column";
        EXPECT_EQ(target.Blue(1, 0), 200);
    }
    // Built from 255 because an array of zeros would give no DIB at all.
    Dib mask(ConvertMaskArrayToDib(std::vector<uint8_t>(12, 255).data(), 4, 3));
    // The mask DIB holds the inverse: set it to the drawing convention, 255 transparent.
    for (int i = 0; i < 12; ++i)
        DibBits(mask.get())[i] = 255;
    {
        SectionDC target(6, 5, 200);
        DIBDrawWithMask(target.dc, dib.get(), mask.get(), 0, 0, 4, 3, 0, 0, 0);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x)
                ASSERT_EQ(target.Blue(x, y), 200);
    }
    // Bottom row only: the first pixel becomes opaque and the second one fifth transparent, while
    // the rest stay hidden.
    DibBits(mask.get())[0] = 0, DibBits(mask.get())[1] = 51;
    for (int opaqueOnly : {0, 1}) {
        SectionDC target(4, 3, 200);
        DIBDrawWithMask(target.dc, dib.get(), mask.get(), 0, 0, 4, 3, 0, 0, opaqueOnly);
        EXPECT_EQ(target.Blue(0, 0), 0);
        // (200 * 51 + 1 * 204) / 255 is 40.8, cut to 40. With opaqueOnly set, a partly transparent
        // pixel is skipped and not blended.
        EXPECT_EQ(target.Blue(1, 0), opaqueOnly ? 200 : (200 * 51 * 255 + 1 * 204 * 255) / 65025);
    }
    Dib eight(DibCreate(8, 2, 1));
    DibBits(eight.get())[0] = 9;
    SectionDC target(2, 1, 0);
    DIBDrawWithMask(target.dc, eight.get(), nullptr, 0, 0, 2, 1, 0, 0, 0);
    EXPECT_EQ(target.bits[2], 255) << "8 bits are converted first: entry 9 is red";
}

TEST(DibMapToPalette, RemapsSmallerPalettesAndRefusesLargerOnes)
{
    Dib dib(DibCreate(8, 3, 1));
    dib->biClrUsed = 4;
    RGBQUAD* table = reinterpret_cast<RGBQUAD*>(dib.get() + 1);
    // RGBQUAD runs blue, green, red, so this is almost red and the next almost white. They should
    // find the palette's pure red and white, entries 1 and 2.
    table[2] = {0, 0, 250, 0};
    table[3] = {250, 250, 250, 0};
    uint8_t* bits = DibBits(dib.get());
    bits[0] = 3, bits[1] = 2, bits[2] = 0;
    // LOGPALETTE declares room for a single entry, so a struct of the same layout holds three.
    struct {
        WORD version, count;
        PALETTEENTRY e[3];
    } two{0x300, 3, {{0, 0, 0, 0}, {255, 0, 0, 0}, {255, 255, 255, 0}}};
    HPALETTE palette = CreatePalette(reinterpret_cast<LOGPALETTE*>(&two));
    DibMapToPalette(dib.get(), palette);
    EXPECT_EQ(dib->biClrUsed, 3u);
    // Fetched again because the table is now shorter, so the check does not rest on the earlier
    // address.
    bits = DibBits(dib.get());
    EXPECT_EQ((std::vector<int>{bits[0], bits[1], bits[2]}), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(table[1].rgbRed, 255);

    Dib small(DibCreate(4, 2, 1));
    small->biClrUsed = 2;
    BITMAPINFOHEADER before = *small;
    struct {
        WORD version, count;
        PALETTEENTRY e[3];
    } three{0x300, 3, {}};
    HPALETTE larger = CreatePalette(reinterpret_cast<LOGPALETTE*>(&three));
    DibMapToPalette(small.get(), larger);
    // Three palette entries are more than the two colours of this DIB, so the call must leave its
    // header alone.
    EXPECT_EQ(std::memcmp(&before, small.get(), sizeof before), 0);
    DeleteObject(palette);
    DeleteObject(larger);
}

TEST(DIBPaint, CopiesTheDibAndCountsItsLines)
{
    Dib dib(DibCreate(24, 2, 2));
    DibBits(dib.get())[0] = 77;
    SectionDC target(3, 3, 0);
    // The result is the number of rows copied. Placed at (1, 1), the 2 x 2 image fills the lower
    // right of the 3 x 3 target.
    EXPECT_EQ(DIBPaint(dib.get(), target.dc, 1, 1), 2);
    EXPECT_EQ(target.Blue(1, 0), 77) << "the DIB's bottom row at the area's bottom";
    EXPECT_EQ(DIBPaint(nullptr, target.dc, 0, 0), 0);
}

} // namespace
