// A colour with transparency as one 32-bit value: in memory blue, green, red, transparency
// (0 opaque, 255 fully transparent).
#pragma once

#include <cstdint>

union ColorUnion {
    struct {
        uint8_t blue, green, red, transparency;
    } c;
    uint8_t bytes[4];
    uint32_t value;

    ColorUnion() : value(0) {}
    ColorUnion(uint32_t v) : value(v) {}
    ColorUnion(uint8_t r, uint8_t g, uint8_t b, uint8_t t) : c{b, g, r, t} {}
    bool operator==(const ColorUnion& o) const { return value == o.value; }
};
static_assert(sizeof(ColorUnion) == 4);
