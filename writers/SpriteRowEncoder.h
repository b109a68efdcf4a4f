// Encodes sprite rows the way the sprite and screen data files hold them: runs where pixels
// repeat, literals between them, every code within its length range.
#pragma once

#include <cstdint>
#include <vector>

// One pixel of a palette frame: an opaque palette index, a translucency code, or nothing.
struct SpritePalettePixel {
    enum Class : uint8_t { Opaque, Translucent, Transparent };
    Class cls = Transparent;
    uint8_t value = 0;
};

namespace SpriteRowEncoder {

// Palette rows (format 0).
std::vector<uint8_t> Palette(const std::vector<SpritePalettePixel>& row);
// Opaque palette rows (format 2).
std::vector<uint8_t> OpaquePalette(const std::vector<uint8_t>& indices);
// Coverage rows (formats 1 and 5).
std::vector<uint8_t> Coverage(const std::vector<bool>& covered);

// True-colour rows (format 4): the mask codes, then the triplets of the pixels outside
// transparent runs. Mask 255 becomes a transparent run; bgr holds three bytes per pixel.
struct TrueColorRow {
    std::vector<uint8_t> codes;
    std::vector<uint8_t> colors;
};
TrueColorRow TrueColor(const std::vector<uint8_t>& mask, const std::vector<uint8_t>& bgr);

} // namespace SpriteRowEncoder
