/*
 * Maps 24-bit colours to a fixed 6 x 6 x 6 cube in a 256-entry palette, using a position-dependent
 * threshold to choose between neighbouring levels.
 */
#include "imaging/ScreenDither.h"

#include <array>

namespace {

// B(2n) = [[4B, 4B + 2], [4B + 3, 4B + 1]] from B(1) = [[0]].
constexpr std::array<std::array<int, 8>, 8> Bayer()
{
    std::array<std::array<int, 8>, 8> b{};
    for (int n = 1; n < 8; n *= 2)
        for (int y = n - 1; y >= 0; --y)
            for (int x = n - 1; x >= 0; --x) {
                // Read before the quadrant is overwritten in place, since all four new values
                // derive from it.
                int v = 4 * b[y][x];
                b[y][x] = v;
                b[y][x + n] = v + 2;
                b[y + n][x] = v + 3;
                b[y + n][x + n] = v + 1;
            }
    return b;
}

constexpr auto kBayer = Bayer();

} // namespace

namespace ScreenDither {

void ColourCube(RGBQUAD colours[256])
{
    // The cube fills entries 10 to 225, so the rest need this black.
    for (int i = 0; i < 256; ++i)
        colours[i] = {0, 0, 0, 0};
    for (int r = 0; r < 6; ++r)
        for (int b = 0; b < 6; ++b)
            for (int g = 0; g < 6; ++g)
                colours[10 + 36 * r + 6 * b + g] = {BYTE(51 * b), BYTE(51 * g), BYTE(51 * r), 0};
}

int Threshold(int x, int y)
{
    return kBayer[y & 7][x & 7] * 51 / 64;
}

uint8_t Index(int x, int y, uint8_t red, uint8_t green, uint8_t blue)
{
    int t = Threshold(x, y);
    // The remainder decides whether to step up: 100 is level 1 with 49 left, so it becomes 2 for
    // thresholds below 49. 255 leaves no remainder and stays at 5.
    auto level = [t](int v) { return v / 51 + (v % 51 > t ? 1 : 0); };
    return static_cast<uint8_t>(10 + 36 * level(red) + 6 * level(blue) + level(green));
}

} // namespace ScreenDither
