// The per-pixel composition rules for pictures, written out literally as the reference the row
// operations are checked against. Nothing here calls the engine's row operations.
#pragma once

#include "imaging/AlphaTables.h"

#include <cstdint>
#include <random>
#include <vector>

namespace ref {

// 24-bit colour over 24-bit colour with destination mask.
inline void Blend24Mask(const uint8_t* s, unsigned a, uint8_t* d, uint8_t& b)
{
    if (a == 0) {
        d[0] = s[0], d[1] = s[1], d[2] = s[2];
        b = 0;
    } else if (a == 255) {
    } else if (b == 0) {
        for (int c = 0; c < 3; ++c)
            d[c] = static_cast<uint8_t>(((255 - a) * s[c] + a * d[c]) / 255);
    } else if (b == 255) {
        b = static_cast<uint8_t>(a);
        d[0] = s[0], d[1] = s[1], d[2] = s[2];
    } else {
        unsigned ws = 255 * (255 - a);
        unsigned wd = (255 - b) * a;
        for (int c = 0; c < 3; ++c)
            d[c] = static_cast<uint8_t>((s[c] * ws + d[c] * wd) / (ws + wd));
        b = static_cast<uint8_t>(a * b / 255);
    }
}

// One channel of the rule above, for the exhaustive checks.
inline uint8_t Blend24MaskChannel(unsigned s, unsigned d, unsigned a, unsigned b)
{
    if (a == 0 || (a != 255 && b == 255))
        return static_cast<uint8_t>(s);
    if (a == 255)
        return static_cast<uint8_t>(d);
    if (b == 0)
        return static_cast<uint8_t>(((255 - a) * s + a * d) / 255);
    unsigned ws = 255 * (255 - a);
    unsigned wd = (255 - b) * a;
    return static_cast<uint8_t>((s * ws + d * wd) / (ws + wd));
}

inline uint8_t Blend24MaskResultMask(unsigned a, unsigned b)
{
    if (a == 0)
        return 0;
    if (a == 255)
        return static_cast<uint8_t>(b);
    if (b == 0)
        return 0;
    if (b == 255)
        return static_cast<uint8_t>(a);
    return static_cast<uint8_t>(a * b / 255);
}

// 24-bit colour over 24-bit colour without destination mask.
inline uint8_t Blend24Channel(unsigned s, unsigned d, unsigned a)
{
    if (a == 0)
        return static_cast<uint8_t>(s);
    if (a == 255)
        return static_cast<uint8_t>(d);
    return static_cast<uint8_t>(((255 - a) * s + a * d) / 255);
}

// Palette index over palette index with destination mask; the translucency code is the source
// mask byte, and a code the tables do not hold leaves the pixel.
inline void Blend8Mask(uint8_t s, unsigned a, uint8_t& d, uint8_t& b,
                       const std::vector<uint8_t>& alphaIndex, const std::vector<uint8_t>& alphaAlpha)
{
    if (a == 0) {
        d = s;
        b = 0;
    } else if (a == 255) {
    } else if (b == 0) {
        if ((a - 1) * 256 + d < alphaIndex.size())
            d = alphaIndex[(a - 1) * 256 + d];
    } else if (b == 255) {
        b = static_cast<uint8_t>(a);
    } else {
        unsigned h = a > b ? a : b, l = a > b ? b : a;
        if (h * (h + 1) / 2 + l < alphaAlpha.size())
            b = alphaAlpha[h * (h + 1) / 2 + l];
    }
}

inline void Blend8(uint8_t s, unsigned a, uint8_t& d, const std::vector<uint8_t>& alphaIndex)
{
    if (a == 0)
        d = s;
    else if (a != 255 && (a - 1) * 256 + d < alphaIndex.size())
        d = alphaIndex[(a - 1) * 256 + d];
}

// Seeded translucency tables for `count` codes, kept beside their copy in AlphaTables.
struct Tables {
    std::vector<uint8_t> alphaIndex;
    std::vector<uint8_t> alphaAlpha;
    AlphaTables tables;

    explicit Tables(int count, uint32_t seed = 7)
    {
        std::mt19937 rng(seed);
        alphaIndex.resize(static_cast<size_t>(count) * 256);
        alphaAlpha.resize(static_cast<size_t>(count) * (count + 1) / 2);
        for (auto& v : alphaIndex)
            v = static_cast<uint8_t>(rng());
        for (auto& v : alphaAlpha)
            v = static_cast<uint8_t>(rng());
        tables.Assign(count, alphaIndex, alphaAlpha);
    }
};

// Mask bytes for random rows: the two ends often, everything else too.
inline uint8_t RandomMask(std::mt19937& rng)
{
    switch (rng() % 4) {
    case 0: return 0;
    case 1: return 255;
    default: return static_cast<uint8_t>(rng());
    }
}

inline void Randomize(std::vector<uint8_t>& bytes, std::mt19937& rng)
{
    for (auto& v : bytes)
        v = static_cast<uint8_t>(rng());
}

inline void RandomizeMask(std::vector<uint8_t>& mask, std::mt19937& rng)
{
    for (auto& v : mask)
        v = RandomMask(rng);
}

} // namespace ref
