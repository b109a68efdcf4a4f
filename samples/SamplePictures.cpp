/*
 * Computes the sample's artwork in code and packs it for the archive. An Image starts wholly
 * clear, and the shape functions Set just the pixels they cover, with 0 in the mask for solid and
 * 255 for clear. Glyphs fills Images the same way from FreeType's rendering of a font that
 * fontconfig finds. FrameOf and KwcOf then turn a finished Image into records, and both ask Opaque
 * whether it needs mask codes. Photograph stands apart: it returns bare pixels without a mask.
 */
#include "SamplePictures.h"

#include "ImageFiles.h"
#include "SpriteRowEncoder.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace Sample {

namespace {

uint32_t Mix(uint32_t a, uint32_t b, double t)
{
    // Callers pass factors above 1, such as Ball's light * 1.4; unclamped, a channel could leave
    // 0..255 and spill into its neighbour.
    t = std::clamp(t, 0.0, 1.0);
    uint32_t out = 0;
    for (int shift : {0, 8, 16}) {
        double ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        out |= static_cast<uint32_t>(std::lround(ca + (cb - ca) * t)) << shift;
    }
    return out;
}

// Mask value of a pixel at signed distance d from an edge (negative inside): soft over a pixel.
uint8_t EdgeMask(double d)
{
    if (d <= -0.5)
        return 0;
    if (d >= 0.5)
        return 255;
    // Scaling by 254 keeps 255 for pixels wholly outside, which callers skip by testing for it. An
    // edge through the pixel's centre, d = 0, gives 127.
    return static_cast<uint8_t>(std::lround((d + 0.5) * 254));
}

} // namespace

// The mask starts at 255, so whatever a drawing function skips stays clear. The hot spot defaults
// to the middle.
Image::Image(std::string name, int width, int height)
    : name(std::move(name))
    , width(width)
    , height(height)
    , hotX(width / 2)
    , hotY(height / 2)
    , bgr(static_cast<size_t>(width) * height * 3)
    , mask(static_cast<size_t>(width) * height, 255)
{
}

// Takes 0xRRGGBB and stores it blue first. Nothing checks the range: x and y must lie inside the
// picture, as an x past the width would land in the next row.
void Image::Set(int x, int y, uint32_t rgb, uint8_t maskValue)
{
    size_t at = static_cast<size_t>(y) * width + x;
    bgr[at * 3] = static_cast<uint8_t>(rgb);
    bgr[at * 3 + 1] = static_cast<uint8_t>(rgb >> 8);
    bgr[at * 3 + 2] = static_cast<uint8_t>(rgb >> 16);
    mask[at] = maskValue;
}

bool Image::Opaque() const
{
    return std::all_of(mask.begin(), mask.end(), [](uint8_t m) { return m == 0; });
}

Image Gradient(const char* name, int width, int height, uint32_t top, uint32_t bottom)
{
    Image image(name, width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // A faint diagonal sheen: band swings between 0 and 1 about every 314 pixels of x + y
            // and adds at most 8% white.
            double band = 0.5 + 0.5 * std::sin((x + y) * 0.02);
            // The last row gets exactly the bottom colour; the max keeps a picture one row high
            // from dividing by zero.
            uint32_t base = Mix(top, bottom, static_cast<double>(y) / std::max(1, height - 1));
            image.Set(x, y, Mix(base, 0xFFFFFF, 0.08 * band));
        }
    return image;
}

// The phase counts whole turns of the highlight along a flat ellipse in the upper half, so phases
// 0 and 1 give the same picture and steps between them make a loop.
Image Ball(const char* name, int diameter, uint32_t rgb, double phase)
{
    Image image(name, diameter, diameter);
    double r = diameter / 2.0;
    double lightX = r + std::cos(phase * 2 * std::numbers::pi) * r * 0.45;
    double lightY = r * 0.6 + std::sin(phase * 2 * std::numbers::pi) * r * 0.2;
    for (int y = 0; y < diameter; ++y)
        for (int x = 0; x < diameter; ++x) {
            double cx = x + 0.5, cy = y + 0.5;
            // The added half pixel pulls the soft rim inward, so the mask reaches 255 exactly at
            // radius r and the rim is not cut off by the picture's sides.
            double d = std::hypot(cx - r, cy - r) - r + 0.5;
            uint8_t m = EdgeMask(d);
            if (m == 255)
                continue;
            double light = std::hypot(cx - lightX, cy - lightY) / diameter;
            uint32_t shade = Mix(Mix(rgb, 0xFFFFFF, 0.7), Mix(rgb, 0x000000, 0.55), light * 1.4);
            image.Set(x, y, shade, m);
        }
    return image;
}

// At angle 0 a point faces right; y runs downward, so larger angles turn the star clockwise.
Image Star(const char* name, int size, uint32_t rgb, double angle)
{
    Image image(name, size, size);
    double r = size / 2.0;
    double turn = angle * std::numbers::pi / 180;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double dx = x + 0.5 - r, dy = y + 0.5 - r;
            double a = std::atan2(dy, dx) - turn;
            // The star's outline as a radius per angle: five points between 0.45 and 1.
            double spike = std::fabs(std::fmod(a * 5 / (2 * std::numbers::pi) + 100.5, 1.0) - 0.5) * 2;
            // The spike is 0 at a point and 1 midway between two, 36 degrees on. With size 42, r -
            // 1 is 20, so the outline runs from 19.4 at a point to 8.4 in a notch.
            double edge = (0.42 + 0.55 * (1 - spike)) * (r - 1);
            double dist = std::hypot(dx, dy);
            uint8_t m = EdgeMask(dist - edge);
            if (m == 255)
                continue;
            image.Set(x, y, Mix(0xFFFFF0, rgb, dist / r + 0.2), m);
        }
    return image;
}

// State 1 is a lighter face with a white rim, state 2 a darker one with its shading reversed; any
// other value gives the plain face. The width must be at least the height, or the clamp below gets
// its bounds in the wrong order.
Image ButtonFace(const char* name, int width, int height, uint32_t rgb, int state)
{
    Image image(name, width, height);
    double radius = height / 2.0 - 1;
    uint32_t top = state == 1 ? Mix(rgb, 0xFFFFFF, 0.55) : Mix(rgb, 0xFFFFFF, 0.35);
    uint32_t bottom = state == 2 ? Mix(rgb, 0x000000, 0.5) : Mix(rgb, 0x000000, 0.2);
    if (state == 2)
        std::swap(top, bottom);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Measuring from the nearest point of a middle segment rounds the ends. At 100 by 40
            // the radius is 19 and cx stays within 20..80, so a pixel at x = 5 is measured from
            // 20.
            double cx = std::clamp(x + 0.5, radius + 1, width - radius - 1);
            double d = std::hypot(x + 0.5 - cx, y + 0.5 - height / 2.0) - radius;
            uint8_t m = EdgeMask(d);
            if (m == 255)
                continue;
            uint32_t fill = Mix(top, bottom, static_cast<double>(y) / height);
            if (d > -2.5)
                fill = state == 1 ? 0xFFFFFF : Mix(fill, 0x000000, 0.35);
            image.Set(x, y, fill, m);
        }
    return image;
}

namespace {

// The file of the bold sans-serif font fontconfig picks; empty when there is none.
std::string BoldSansFile()
{
    std::string file;
    FcConfig* config = FcInitLoadConfigAndFonts();
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Liberation Sans:bold"));
    if (config && pattern) {
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        // The match is the closest font installed, so another family may come back where the named
        // one is absent. Both substitutions must come before it.
        FcPattern* match = FcFontMatch(config, pattern, &result);
        FcChar8* path = nullptr;
        if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
            file = reinterpret_cast<const char*>(path);
        // The path belongs to the match, so it had to be copied into the string before this.
        if (match)
            FcPatternDestroy(match);
    }
    if (pattern)
        FcPatternDestroy(pattern);
    if (config)
        FcConfigDestroy(config);
    return file;
}

Image Glyph(const std::string& name, FT_GlyphSlot slot)
{
    const FT_Bitmap& bitmap = slot->bitmap;
    const int width = static_cast<int>(bitmap.width), rows = static_cast<int>(bitmap.rows);
    Image image(name, std::max(width, 1), std::max(rows, 1));
    // The hot spot is the pen's origin on the baseline, with hotY counted up from the bottom row:
    // 14 rows with a top of 10 give 4. A blank glyph such as the space becomes one clear pixel
    // that still carries its advance.
    image.hotX = width ? -slot->bitmap_left : 0;
    image.hotY = rows ? rows - slot->bitmap_top : 0;
    // FreeType advances are in 64ths of a pixel; adding 32 rounds to the nearest, so 680 becomes
    // 11.
    image.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t coverage = bitmap.buffer[static_cast<long>(y) * bitmap.pitch + x];
            if (coverage)
                image.Set(x, y, 0xFFFFFF, static_cast<uint8_t>(255 - coverage));
        }
    return image;
}

} // namespace

std::string GlyphName(const std::string& prefix, unsigned char c)
{
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", c);
    return prefix + hex;
}

// The set comes back empty when no font is found or opened. A character that fails to render is
// left out of both lists, so characters and glyphs keep matching indexes.
GlyphSet Glyphs(const std::string& prefix, int pixelSize)
{
    GlyphSet set;
    std::string file = BoldSansFile();
    FT_Library library = nullptr;
    if (file.empty() || FT_Init_FreeType(&library))
        return set;
    FT_Face face = nullptr;
    if (!FT_New_Face(library, file.c_str(), 0, &face) && !FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize))) {
        set.ascent = static_cast<int>(face->size->metrics.ascender >> 6);
        // The descender is negative below the baseline and is negated before the shift: -256 gives
        // 4.
        set.descent = static_cast<int>(-face->size->metrics.descender >> 6);
        set.lineSpacing = static_cast<int>(face->size->metrics.height >> 6);
        for (unsigned char c = ' '; c <= '~'; ++c) {
            if (FT_Load_Char(face, c, FT_LOAD_RENDER) || face->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
                continue;
            set.characters += static_cast<char>(c);
            // Glyph copies the pixels out at once, because the next FT_Load_Char reuses the face's
            // slot.
            set.glyphs.push_back(Glyph(GlyphName(prefix, c), face->glyph));
        }
    }
    if (face)
        FT_Done_Face(face);
    FT_Done_FreeType(library);
    return set;
}

ObjectPictureRecord FrameOf(const Image& image)
{
    ObjectPictureRecord frame;
    frame.name = image.name.c_str();
    frame.width = static_cast<short>(image.width);
    frame.height = static_cast<short>(image.height);
    frame.hotX = static_cast<short>(image.hotX);
    frame.hotY = static_cast<short>(image.hotY);
    frame.flags = image.Opaque() ? 6 : 4; // true-colour rows, plain or with mask codes
    // The record's origWidth carries the advance, not a width of the picture.
    frame.origWidth = static_cast<short>(image.advance);
    return frame;
}

// Adds to storeBytes rather than setting it, so one counter can total many pictures; it counts
// unpacked colours and mask codes, not the PNG's size.
ScreenDataFiles::KwcRecord KwcOf(const Image& image, uint32_t& storeBytes)
{
    ScreenDataFiles::KwcRecord record;
    record.format = 1;
    record.width = static_cast<int16_t>(image.width);
    record.height = static_cast<int16_t>(image.height);
    record.image = ImageFiles::Png(ImageFiles::Pixels{image.width, image.height, image.bgr});
    if (image.Opaque()) {
        record.flags = 1;
        storeBytes += static_cast<uint32_t>(image.bgr.size());
        return record;
    }
    record.flags = 3;
    // The store takes the bitmap's rows bottom up, the way the image file becomes a bitmap, and
    // each row's mask codes must describe the same row.
    for (int y = image.height - 1; y >= 0; --y) {
        // Index of the row's first pixel; colours sit at three times that. With width 4, row 2
        // takes mask 8..11 and colour bytes 24..35.
        auto from = static_cast<long>(y) * image.width;
        std::vector<uint8_t> mask(image.mask.begin() + from, image.mask.begin() + from + image.width);
        std::vector<uint8_t> bgr(image.bgr.begin() + from * 3, image.bgr.begin() + (from + image.width) * 3);
        SpriteRowEncoder::TrueColorRow row = SpriteRowEncoder::TrueColor(mask, bgr);
        record.mask.insert(record.mask.end(), row.codes.begin(), row.codes.end());
        // The row's colours are just counted here, since the PNG already holds them.
        storeBytes += static_cast<uint32_t>(row.codes.size() + row.colors.size());
    }
    return record;
}

// The grain starts from a fixed seed, so the same size gives the same picture on each run.
ImageFiles::Pixels Photograph(int width, int height)
{
    ImageFiles::Pixels p;
    p.width = width;
    p.height = height;
    p.bgr.resize(static_cast<size_t>(width) * height * 3);
    uint32_t grain = 0x2545F491;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
            double hill = 0.55 + 0.08 * std::sin(u * 7.0) + 0.05 * std::sin(u * 17.0 + 1.3);
            double r, g, b;
            if (v < hill) {
                double sun = std::hypot(u - 0.72, v - 0.22);
                r = 120 + 100 * v, g = 160 + 70 * v, b = 235 - 30 * v;
                if (sun < 0.09)
                    r = 255, g = 236, b = 150;
                else if (sun < 0.2)
                    r += (255 - r) * (0.2 - sun) * 4, g += (230 - g) * (0.2 - sun) * 4;
            } else if (v < 0.8) {
                // The hill line stays between 0.42 and 0.68, so this divisor never comes near
                // zero.
                double shade = (v - hill) / (0.8 - hill);
                r = 60 + 40 * shade, g = 130 - 50 * shade, b = 50 + 10 * shade;
            } else {
                double ripple = 0.5 + 0.5 * std::sin(x * 0.4 + y * 1.7);
                r = 40 + 20 * ripple, g = 90 + 30 * ripple, b = 150 + 40 * ripple;
            }
            grain = grain * 1103515245 + 12345;
            // One noise value from -6 to 6 goes to all three channels, varying brightness rather
            // than hue; the clamps catch sums such as 255 + 6.
            int noise = static_cast<int>((grain >> 16) % 13) - 6;
            uint8_t* px = p.At(x, y);
            px[0] = static_cast<uint8_t>(std::clamp(static_cast<int>(b) + noise, 0, 255));
            px[1] = static_cast<uint8_t>(std::clamp(static_cast<int>(g) + noise, 0, 255));
            px[2] = static_cast<uint8_t>(std::clamp(static_cast<int>(r) + noise, 0, 255));
        }
    }
    return p;
}

} // namespace Sample
