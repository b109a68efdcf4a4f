/*
 * Encodes small pictures as BMP, PNG and JPEG in memory and reads PNG files back. All of them
 * share Pixels, which holds packed blue, green, red bytes with the top row first. The BMP writers
 * put out headers, then masks or a palette, then the rows, and call Finish last, because it needs
 * the final size. The 8-bit forms first turn the colours into palette indices through Index.
 */
#include "ImageFiles.h"

#include "LittleEndian.h"

#include <png.h>
#include <cstdio>
#include <jpeglib.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <stdexcept>

namespace ImageFiles {

namespace {

using LittleEndian::Put16;
using LittleEndian::Put32;

// File header and a 40-byte info header; the file size and data offset are patched afterwards.
std::vector<uint8_t> Headers(const Pixels& p, int height, int bits, uint32_t compression, uint32_t colours)
{
    std::vector<uint8_t> out{ 'B', 'M' };
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(p.width));
    // A negative height becomes its two's complement here, which marks a BMP as stored top row
    // first.
    Put32(out, static_cast<uint32_t>(height));
    Put16(out, 1);
    Put16(out, static_cast<uint32_t>(bits));
    Put32(out, compression);
    Put32(out, 0);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, colours);
    Put32(out, 0);
    return out;
}

void Finish(std::vector<uint8_t>& out, size_t dataOffset)
{
    auto patch = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    // These are the places of the file size and the data offset in the 14-byte file header, both
    // little-endian.
    patch(2, static_cast<uint32_t>(out.size()));
    patch(10, static_cast<uint32_t>(dataOffset));
}

void Pad(std::vector<uint8_t>& out, size_t rowStart)
{
    // Measured from the row's start, as the 54 bytes of headers are not a multiple of four. A
    // 24-bit row of 3 pixels has 9 bytes and gets 3 more.
    while ((out.size() - rowStart) % 4)
        out.push_back(0);
}

} // namespace

Pixels Pattern(int width, int height, uint32_t seed)
{
    Pixels p{ width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3) };
    // The generator's sequence is fixed by the standard, so a seed gives the same picture on every
    // platform.
    std::mt19937 random(seed);
    for (auto& b : p.bgr)
        b = static_cast<uint8_t>(random());
    return p;
}

std::vector<uint8_t> Bmp24(const Pixels& p, bool topDown)
{
    std::vector<uint8_t> out = Headers(p, topDown ? -p.height : p.height, 24, 0, 0);
    size_t offset = out.size();
    for (int i = 0; i < p.height; ++i) {
        // Bottom-up files start with the last row: at height 3, i = 0 takes row 2.
        int row = topDown ? i : p.height - 1 - i;
        size_t start = out.size();
        const uint8_t* src = &p.bgr[static_cast<size_t>(row) * p.width * 3];
        out.insert(out.end(), src, src + p.width * 3);
        Pad(out, start);
    }
    Finish(out, offset);
    return out;
}

std::vector<uint8_t> Bmp32Bitfields(const Pixels& p)
{
    std::vector<uint8_t> out = Headers(p, p.height, 32, 3, 0);
    // The red, green and blue masks follow the info header, so the pixels start at 54 + 12 = 66.
    // Rows of 4-byte pixels need no padding.
    Put32(out, 0x00FF0000);
    Put32(out, 0x0000FF00);
    Put32(out, 0x000000FF);
    size_t offset = out.size();
    for (int row = p.height - 1; row >= 0; --row)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* px = &p.bgr[(static_cast<size_t>(row) * p.width + x) * 3];
            out.insert(out.end(), { px[0], px[1], px[2], 0 });
        }
    Finish(out, offset);
    return out;
}

namespace {

// Palette indices of the pixels (top row first) by first appearance, and the palette.
struct Indexed {
    std::vector<uint8_t> indices;
    // Each colour has blue in its lowest byte, so Put32 gives the blue, green, red, zero order of
    // a BMP palette.
    std::vector<uint32_t> palette;
};

Indexed Index(const Pixels& p)
{
    std::map<uint32_t, uint8_t> index;
    Indexed out;
    for (size_t i = 0; i < p.bgr.size(); i += 3) {
        uint32_t c = p.bgr[i] | p.bgr[i + 1] << 8 | p.bgr[i + 2] << 16;
        auto [it, added] = index.emplace(c, static_cast<uint8_t>(index.size()));
        // The 257th colour's index would wrap to 0 in the cast, but the size is then 257 and this
        // throws before the index is used.
        if (added && index.size() > 256)
            throw std::invalid_argument("more than 256 colours");
        out.indices.push_back(it->second);
    }
    out.palette.resize(index.size());
    // The map is ordered by colour, so each entry is placed by its index and not by its turn in
    // the loop.
    for (auto [c, i] : index)
        out.palette[i] = c;
    return out;
}

// Runs of equal indices as (count, index) pairs.
void PutRuns(std::vector<uint8_t>& out, const uint8_t* src, int from, int to)
{
    for (int x = from; x < to;) {
        int n = 1;
        // The count must fit a byte and never be 0, which starts an escape in RLE8. A run of 300
        // becomes pairs of 255 and 45.
        while (x + n < to && n < 255 && src[x + n] == src[x])
            ++n;
        out.push_back(static_cast<uint8_t>(n));
        out.push_back(src[x]);
        x += n;
    }
}

} // namespace

std::vector<uint8_t> Bmp8(const Pixels& p, bool rle)
{
    Indexed ix = Index(p);
    std::vector<uint8_t> out = Headers(p, p.height, 8, rle ? 1 : 0, static_cast<uint32_t>(ix.palette.size()));
    for (uint32_t c : ix.palette)
        Put32(out, c);
    size_t offset = out.size();
    for (int row = p.height - 1; row >= 0; --row) {
        const uint8_t* src = &ix.indices[static_cast<size_t>(row) * p.width];
        if (!rle) {
            size_t start = out.size();
            out.insert(out.end(), src, src + p.width);
            Pad(out, start);
            continue;
        }
        PutRuns(out, src, 0, p.width);
        // The pair 0, 0 ends a row and 0, 1 ends the bitmap; encoded rows are not padded.
        out.insert(out.end(), { 0, 0 });
    }
    if (rle)
        out.insert(out.end(), { 0, 1 });
    Finish(out, offset);
    return out;
}

// Leaves out pixels of index 0, the colour of the top left pixel, by moving the position with
// delta escapes (0, 2, right, down). The picture comes out whole only if the reader takes skipped
// pixels as index 0.
std::vector<uint8_t> Bmp8RleDelta(const Pixels& p)
{
    Indexed ix = Index(p);
    std::vector<uint8_t> out = Headers(p, p.height, 8, 1, static_cast<uint32_t>(ix.palette.size()));
    for (uint32_t c : ix.palette)
        Put32(out, c);
    size_t offset = out.size();
    for (int row = p.height - 1; row >= 0; --row) {
        const uint8_t* src = &ix.indices[static_cast<size_t>(row) * p.width];
        int end = p.width;
        // Zeros at the end of a row need no delta, since the end-of-row escape passes over them.
        while (end > 0 && src[end - 1] == 0)
            --end;
        if (end == 0) {
            // Moves down one row without an end of row; the column is already 0, because every row
            // before ended there.
            out.insert(out.end(), { 0, 2, 0, 1 });
            continue;
        }
        for (int x = 0; x < end;) {
            int n = 0;
            // A delta also holds at most 255, so a gap of 300 takes two rounds, 255 and then 45.
            while (x + n < end && n < 255 && src[x + n] == 0)
                ++n;
            if (n > 0) {
                out.insert(out.end(), { 0, 2, static_cast<uint8_t>(n), 0 });
                x += n;
                continue;
            }
            int m = 0;
            while (x + m < end && src[x + m] != 0)
                ++m;
            // Here at least one pixel is not 0, so the loop always moves on.
            PutRuns(out, src, x, x + m);
            x += m;
        }
        out.insert(out.end(), { 0, 0 });
    }
    out.insert(out.end(), { 0, 1 });
    Finish(out, offset);
    return out;
}

std::vector<uint8_t> Png(const Pixels& p)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(p.width);
    image.height = static_cast<png_uint_32>(p.height);
    image.format = PNG_FORMAT_BGR;
    png_alloc_size_t size = 0;
    // With a null buffer this call only works out the size; the second one writes.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, p.bgr.data(), 0, nullptr))
        throw std::runtime_error("png size");
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, p.bgr.data(), 0, nullptr))
        throw std::runtime_error("png write");
    out.resize(size);
    return out;
}

Pixels ReadPng(const std::string& path)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        throw std::runtime_error("png read: " + path);
    image.format = PNG_FORMAT_BGR;
    Pixels p;
    p.width = static_cast<int>(image.width);
    p.height = static_cast<int>(image.height);
    // The size depends on the format, so the format must be set first. The zeroed buffer also
    // serves as the background: with none given, libpng composes transparent pixels onto it, which
    // makes them black.
    p.bgr.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, p.bgr.data(), 0, nullptr)) {
        png_image_free(&image);
        throw std::runtime_error("png decode: " + path);
    }
    return p;
}

std::vector<uint8_t> Jpeg(const Pixels& p, int quality)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(p.width);
    info.image_height = static_cast<JDIMENSION>(p.height);
    info.input_components = 3;
    info.in_color_space = JCS_EXT_BGR;
    // The defaults are derived from the input colour space, so that is set before, and the quality
    // after, since this call would reset it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // The library's row type is not const, but compression only reads the row.
        JSAMPROW row = const_cast<uint8_t*>(&p.bgr[static_cast<size_t>(info.next_scanline) * p.width * 3]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The buffer and size are final only after jpeg_finish_compress. The library allocated the
    // buffer with malloc and leaves it to the caller, hence the free below.
    std::vector<uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

} // namespace ImageFiles
