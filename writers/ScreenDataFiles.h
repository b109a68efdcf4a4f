// Writers of the two sprite data files: ".KWC" (the sprites of one sprite set for true-colour
// screens) and ".KWA" (palette, sprite data and translucency tables of a palette screen).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace ScreenDataFiles {

// One ".KWC" record. Format 0 copies `raw`; otherwise flag bit 0 adds `image` (an image file,
// maybe empty) and flag bit 1 adds `mask` (the run stream).
struct KwcRecord {
    uint8_t flags = 0;
    uint8_t format = 0;
    int16_t width = 0;
    int16_t height = 0;
    std::vector<uint8_t> raw;
    std::vector<uint8_t> image;
    std::vector<uint8_t> mask;
    // Written in place of raw.size() when set.
    int64_t rawLength = -1;
};

// The inflated content: the store size, then the records.
std::vector<uint8_t> KwcContent(uint32_t storeSize, const std::vector<KwcRecord>& records);
// The file: 4 bytes, then the content compressed.
std::vector<uint8_t> Kwc(uint32_t storeSize, const std::vector<KwcRecord>& records);

struct Kwa {
    // Blue, green, red of each colour.
    std::array<std::array<uint8_t, 3>, 256> palette{};
    uint8_t background = 0;
    std::vector<uint8_t> spriteData;
    uint16_t levels = 0;
    // As stored (raw when N x 256 bytes, else code set 1); without tables, A is 2.
    bool withTables = false;
    std::vector<uint8_t> alphaIndex;
    std::vector<uint8_t> alphaAlpha;
};

std::vector<uint8_t> KwaContent(const Kwa& file);
std::vector<uint8_t> KwaFile(const Kwa& file);

// zlib-compressed bytes, as the readers inflate them.
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& bytes);

} // namespace ScreenDataFiles
