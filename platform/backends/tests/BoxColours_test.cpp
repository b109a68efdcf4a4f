// The colours of message boxes on X displays whose visual is not of 8 bits a colour at bits 16, 8
// and 0: the pixel SDL makes of each colour (r << 16 | g << 8 | b) shows that colour in the visual.
#include "backends/sdl/BoxColours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

struct Masks {
    unsigned long red, green, blue;
};

int Shift(unsigned long mask)
{
    return __builtin_ctzl(mask);
}

// A component of the pixel as a fraction of its full value.
double Component(uint32_t pixel, unsigned long mask)
{
    return static_cast<double>((pixel & mask) >> Shift(mask)) / static_cast<double>(mask >> Shift(mask));
}

uint32_t PixelOf(const SDL_MessageBoxColor& c)
{
    return (static_cast<uint32_t>(c.r) << 16) | (static_cast<uint32_t>(c.g) << 8) | c.b;
}

// The relative luminance of the pixel as the visual shows it (sRGB).
double Luminance(uint32_t pixel, const Masks& m)
{
    auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(Component(pixel, m.red)) + 0.7152 * linear(Component(pixel, m.green))
        + 0.0722 * linear(Component(pixel, m.blue));
}

// SDL's own background and text.
constexpr double kSdlBackground[3] = { 56 / 255.0, 54 / 255.0, 53 / 255.0 };
constexpr double kSdlText[3] = { 209 / 255.0, 207 / 255.0, 205 / 255.0 };

} // namespace

TEST(BoxColours, EachColourShowsInTheVisualAsNearlyAsTwentyFourBitsHoldIt)
{
    struct Row {
        const char* name;
        Masks masks;
        bool redClipped; // the visual's red lies above bit 24
    } rows[] = {
        { "16 bits, 5-6-5", { 0xF800, 0x07E0, 0x001F }, false },
        { "15 bits, 5-5-5", { 0x7C00, 0x03E0, 0x001F }, false },
        { "24 bits, blue highest", { 0x0000FF, 0x00FF00, 0xFF0000 }, false },
        { "30 bits, 10-10-10", { 0x3FF00000, 0x000FFC00, 0x000003FF }, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SDL_MessageBoxColorScheme scheme {};
        ASSERT_TRUE(vivlet::BoxColoursFor(row.masks.red, row.masks.green, row.masks.blue, scheme));
        const uint32_t background = PixelOf(scheme.colors[SDL_MESSAGEBOX_COLOR_BACKGROUND]);
        const uint32_t text = PixelOf(scheme.colors[SDL_MESSAGEBOX_COLOR_TEXT]);
        const double step = 1.0 / static_cast<double>(row.masks.green >> Shift(row.masks.green));
        for (int i = 0; i < 3; ++i) {
            const unsigned long mask = i == 0 ? row.masks.red : i == 1 ? row.masks.green : row.masks.blue;
            if (i == 0 && row.redClipped) {
                EXPECT_LE(Component(text, mask), 15.0 / 1023.0);
                continue;
            }
            const double exact = std::max(step, 1.0 / static_cast<double>(mask >> Shift(mask)));
            EXPECT_NEAR(Component(background, mask), kSdlBackground[i], exact) << "component " << i;
            EXPECT_NEAR(Component(text, mask), kSdlText[i], exact) << "component " << i;
        }
        // The text stands out from its background as a reader needs (4.5:1 at the least).
        const double light = Luminance(text, row.masks), dark = Luminance(background, row.masks);
        EXPECT_GE((light + 0.05) / (dark + 0.05), 4.5);
    }
}

TEST(BoxColours, SdlsOwnColoursStandWhereTheyShowAsTheyAre)
{
    SDL_MessageBoxColorScheme scheme {};
    EXPECT_FALSE(vivlet::BoxColoursFor(0xFF0000, 0x00FF00, 0x0000FF, scheme));
    // A visual of a colour map has no masks.
    EXPECT_FALSE(vivlet::BoxColoursFor(0, 0, 0, scheme));
}
