// Putting one colour with transparency t onto a 24-bit destination pixel, the rule colour panes,
// shapes, pens and shadows share: t = 0 writes, t = 255 leaves, values between blend against the
// destination's own transparency m when it has a mask.
#pragma once

#include <cstdint>

namespace PixelCompose {

// Colour row with mask.
inline void Masked(uint8_t* d, uint8_t* m, const uint8_t* c, unsigned t)
{
    if (t == 0) {
        d[0] = c[0], d[1] = c[1], d[2] = c[2];
        *m = 0;
    } else if (t >= 255) {
    } else if (*m == 0) {
        for (int k = 0; k < 3; ++k)
            d[k] = static_cast<uint8_t>((c[k] * (255 - t) + d[k] * t) / 255);
    } else if (*m == 255) {
        *m = static_cast<uint8_t>(t);
        d[0] = c[0], d[1] = c[1], d[2] = c[2];
    } else {
        unsigned ws = (255 - t) * 255, wd = (255u - *m) * t;
        for (int k = 0; k < 3; ++k)
            d[k] = static_cast<uint8_t>((c[k] * ws + d[k] * wd) / (ws + wd));
        *m = static_cast<uint8_t>(*m * t / 255);
    }
}

// Colour row without mask.
inline void Unmasked(uint8_t* d, const uint8_t* c, unsigned t)
{
    if (t == 0) {
        d[0] = c[0], d[1] = c[1], d[2] = c[2];
    } else if (t < 255) {
        for (int k = 0; k < 3; ++k)
            d[k] = static_cast<uint8_t>((c[k] * (255 - t) + d[k] * t) / 255);
    }
}

// Mask row only: transparencies laid over each other.
inline void MaskOnly(uint8_t* m, unsigned t)
{
    if (t < 255)
        *m = static_cast<uint8_t>(*m * t / 255);
}

} // namespace PixelCompose
