// Image files for tests, made from pixels in memory: BMP in several forms, PNG and JPEG.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ImageFiles {

// width x height pixels of blue, green, red, top row first.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bgr;

    uint8_t* At(int x, int yFromTop) { return &bgr[(static_cast<size_t>(yFromTop) * width + x) * 3]; }
};

// Seeded pixels: every channel of every pixel a different value.
Pixels Pattern(int width, int height, uint32_t seed);

// 24 bits, uncompressed; topDown writes a negative height with the top row first.
std::vector<uint8_t> Bmp24(const Pixels& p, bool topDown = false);
// 32 bits with bit fields (blue, green, red masks in the usual byte places).
std::vector<uint8_t> Bmp32Bitfields(const Pixels& p);
// 8 bits with a palette of the image's colours (at most 256 distinct colours); rle compresses
// the rows with the 8-bit run-length scheme.
std::vector<uint8_t> Bmp8(const Pixels& p, bool rle);
// 8-bit run-length coding that skips the pixels of palette index 0 (the top-left pixel's
// colour) with delta codes: right past runs inside a row, up past rows that hold nothing else.
std::vector<uint8_t> Bmp8RleDelta(const Pixels& p);
std::vector<uint8_t> Png(const Pixels& p);
// A PNG file's pixels; throws std::runtime_error when it cannot be read.
Pixels ReadPng(const std::string& path);
std::vector<uint8_t> Jpeg(const Pixels& p, int quality);

} // namespace ImageFiles
