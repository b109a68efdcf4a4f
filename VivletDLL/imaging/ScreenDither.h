// The fixed colour cube of the 256-colour display and the ordered dither into it.
#pragma once

#include "win32/Gdi.h"

#include <cstdint>

namespace ScreenDither {

// Entries 10 + 36 r + 6 b + g (r, g, b from 0 to 5) hold red 51 r, green 51 g, blue 51 b; all
// others are black.
void ColourCube(RGBQUAD colours[256]);

// 0 to 50: the 8 x 8 Bayer matrix scaled by 51 / 64.
int Threshold(int x, int y);

// The cube index of one pixel at column x, row y.
uint8_t Index(int x, int y, uint8_t red, uint8_t green, uint8_t blue);

} // namespace ScreenDither
