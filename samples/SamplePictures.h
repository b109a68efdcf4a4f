// The sample project's pictures, painted in code: gradients, shaded balls, stars and button faces.
// Each becomes a frame record of the sprite set and a record of its ".KWC" sprite data.
#pragma once

#include "ImageFiles.h"
#include "ScreenDataFiles.h"
#include "SpriteRecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Sample {

// Pixels of blue, green and red, top row first, with a mask per pixel: 0 opaque, 255 clear,
// values between them translucent.
struct Image {
    Image(std::string name, int width, int height);

    std::string name;
    int width;
    int height;
    // The hotspot, counted from the left and from the bottom row.
    int hotX = 0;
    int hotY = 0;
    // How far a glyph moves the pen on; 0 for pictures that are not glyphs.
    int advance = 0;
    std::vector<uint8_t> bgr;
    std::vector<uint8_t> mask;

    void Set(int x, int y, uint32_t rgb, uint8_t maskValue = 0);
    bool Opaque() const;
};

// Top to bottom from one colour to another, with soft diagonal bands.
Image Gradient(const char* name, int width, int height, uint32_t top, uint32_t bottom);
// A lit ball of the given colour; the light turns with phase (0 to 1), so frames spin.
Image Ball(const char* name, int diameter, uint32_t rgb, double phase);
// A five-pointed star turned by the angle in degrees.
Image Star(const char* name, int size, uint32_t rgb, double angle);
// A rounded button face; state 0 normal, 1 under the mouse, 2 pressed.
Image ButtonFace(const char* name, int width, int height, uint32_t rgb, int state);

// The glyphs of a bitmap font for sprite texts: white, the mask their coverage, the hotspot on
// the baseline at the pen's position.
struct GlyphSet {
    // The glyphs of characters, in that order, named prefix + the character's code in hex.
    std::string characters;
    std::vector<Image> glyphs;
    int ascent = 0;
    int descent = 0;
    int lineSpacing = 0;
};
// The printable ASCII characters rendered pixelSize pixels high from the system's bold sans-serif
// font; no glyphs when no such font can be read.
GlyphSet Glyphs(const std::string& prefix, int pixelSize);
std::string GlyphName(const std::string& prefix, unsigned char c);

// A photograph-like landscape: sky, sun, hills and a lake, with fine grain.
ImageFiles::Pixels Photograph(int width, int height);

// The frame record and the sprite-data record of an image, and the bytes it takes in the store.
ObjectPictureRecord FrameOf(const Image& image);
ScreenDataFiles::KwcRecord KwcOf(const Image& image, uint32_t& storeBytes);

} // namespace Sample
