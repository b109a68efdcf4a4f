// Colours packed as 32-bit values: transparency in bits 24-31, red 16-23, green 8-15, blue 0-7,
// so that in memory the bytes read blue, green, red, transparency.
#pragma once

#include <cstdint>

// One colour in that packing, as filters and text drawing pass it.
typedef uint32_t ColorRGBA;

inline long RGBA(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return static_cast<long>(static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16
        | static_cast<uint32_t>(g) << 8 | b);
}

inline uint8_t RGBA_B(long color) { return static_cast<uint8_t>(color); }
inline uint8_t RGBA_G(long color) { return static_cast<uint8_t>(color >> 8); }
inline uint8_t RGBA_R(long color) { return static_cast<uint8_t>(color >> 16); }
inline uint8_t RGBA_A(long color) { return static_cast<uint8_t>(color >> 24); }

// The byte of one channel inside a colour held in memory.
inline uint8_t* pRGBA_B(long* color) { return reinterpret_cast<uint8_t*>(color); }
inline uint8_t* pRGBA_G(long* color) { return reinterpret_cast<uint8_t*>(color) + 1; }
inline uint8_t* pRGBA_R(long* color) { return reinterpret_cast<uint8_t*>(color) + 2; }
inline uint8_t* pRGBA_A(long* color) { return reinterpret_cast<uint8_t*>(color) + 3; }
