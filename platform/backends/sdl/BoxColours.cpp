#include "backends/sdl/BoxColours.h"

#include <cstdint>

namespace vivlet {

namespace {

// SDL's own colours of a box, in the order of its scheme.
constexpr SDL_MessageBoxColor kSdlColours[SDL_MESSAGEBOX_COLOR_MAX] = {
    { 56, 54, 53 }, // background
    { 209, 207, 205 }, // text
    { 140, 135, 129 }, // button border
    { 105, 102, 99 }, // button background
    { 205, 202, 53 }, // button selected
};

int LowestBit(unsigned long mask)
{
    int shift = 0;
    while (!(mask & 1ul)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// The component's part of the pixel: its 8-bit value scaled to the mask's width, no more than the
// mask's bits below bit 24 hold.
uint32_t Part(uint8_t value, unsigned long mask)
{
    const int shift = LowestBit(mask);
    const unsigned long top = mask >> shift;
    const unsigned long fits = (mask & 0xFFFFFFul) >> shift;
    unsigned long scaled = (value * top + 127) / 255;
    if (scaled > fits)
        scaled = fits;
    return static_cast<uint32_t>(scaled << shift);
}

} // namespace

bool BoxColoursFor(unsigned long redMask, unsigned long greenMask, unsigned long blueMask,
    SDL_MessageBoxColorScheme& scheme)
{
    if (!redMask || !greenMask || !blueMask)
        return false;
    if (redMask == 0xFF0000ul && greenMask == 0xFF00ul && blueMask == 0xFFul)
        return false;
    for (int i = 0; i < SDL_MESSAGEBOX_COLOR_MAX; ++i) {
        const SDL_MessageBoxColor& c = kSdlColours[i];
        const uint32_t pixel = Part(c.r, redMask) | Part(c.g, greenMask) | Part(c.b, blueMask);
        // SDL makes its pixel as r << 16 | g << 8 | b.
        scheme.colors[i] = { static_cast<Uint8>(pixel >> 16), static_cast<Uint8>(pixel >> 8), static_cast<Uint8>(pixel) };
    }
    return true;
}

} // namespace vivlet
