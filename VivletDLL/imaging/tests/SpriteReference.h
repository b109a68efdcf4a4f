// The sprite row encodings and their drawing rules written out literally, pixel by pixel: the
// reference the row decoders, sprite frames and fonts are checked against. Nothing here calls
// the engine's decoders.
#pragma once

#include "ReferenceBlend.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace ref {

struct SpritePixel {
    enum Kind { Opaque, Translucent, Transparent, Alpha, Raw };
    Kind kind = Transparent;
    uint8_t value = 0;
    uint8_t bgr[3] = {0, 0, 0};
};

// What one code means: the kind of its pixels, their number, and whether one value byte (shared)
// or one per pixel (literal) follows it.
struct SpriteCode {
    SpritePixel::Kind kind = SpritePixel::Transparent;
    int count = 0;
    bool shared = false;
    bool literal = false;
};

inline SpriteCode DescribeCode(int format, unsigned c)
{
    using K = SpritePixel::Kind;
    switch (format) {
    case 0:
        if (c <= 0x3F) return {K::Opaque, int(c & 0x3F) + 2, true, false};
        if (c <= 0x7F) return {K::Opaque, int(c & 0x3F) + 1, false, true};
        if (c <= 0x9F) return {K::Translucent, int(c & 0x1F) + 2, true, false};
        if (c <= 0xBF) return {K::Translucent, int(c & 0x1F) + 1, false, true};
        return {K::Transparent, int(c & 0x3F) + 1, false, false};
    case 2:
        if (c <= 0x7F) return {K::Opaque, int(c & 0x7F) + 2, true, false};
        return {K::Opaque, int(c & 0x7F) + 1, false, true};
    case 4:
        if (c <= 0x7F) return {K::Alpha, int(c & 0x7F) + 2, true, false};
        if (c <= 0xBF) return {K::Alpha, int(c & 0x3F) + 1, false, true};
        return {K::Transparent, int(c & 0x3F) + 1, false, false};
    default:
        return {(c & 0x80) ? K::Transparent : K::Opaque, int(c & 0x7F) + 1, false, false};
    }
}

// The pixels of one row, at most `limit` of them. A code whose bytes are incomplete ends the row,
// as do missing triplets; a run crossing the limit takes triplets only for its pixels inside it.
inline std::vector<SpritePixel> ExpandRow(int format, const std::vector<uint8_t>& codes,
    const std::vector<uint8_t>& colors, int limit)
{
    std::vector<SpritePixel> out;
    if (format == 6) {
        for (size_t k = 0; static_cast<int>(out.size()) < limit && 3 * k + 3 <= codes.size(); ++k) {
            SpritePixel p;
            p.kind = SpritePixel::Raw;
            for (int c = 0; c < 3; ++c)
                p.bgr[c] = codes[3 * k + c];
            out.push_back(p);
        }
        return out;
    }
    size_t at = 0;
    size_t color = 0;
    while (static_cast<int>(out.size()) < limit && at < codes.size()) {
        SpriteCode code = DescribeCode(format, codes[at]);
        size_t bytes = code.shared ? 1 : code.literal ? static_cast<size_t>(code.count) : 0;
        if (codes.size() - at - 1 < bytes)
            break;
        int inside = std::min(code.count, limit - static_cast<int>(out.size()));
        if (code.kind == SpritePixel::Alpha && colors.size() - color < 3 * static_cast<size_t>(inside))
            break;
        for (int k = 0; k < inside; ++k) {
            SpritePixel p;
            p.kind = code.kind;
            if (code.shared)
                p.value = codes[at + 1];
            else if (code.literal)
                p.value = codes[at + 1 + static_cast<size_t>(k)];
            if (code.kind == SpritePixel::Alpha) {
                for (int b = 0; b < 3; ++b)
                    p.bgr[b] = colors[color + static_cast<size_t>(b)];
                color += 3;
            }
            out.push_back(p);
        }
        at += 1 + bytes;
    }
    return out;
}

// A destination row: colour (1 or 3 bytes per pixel) and mask; either may be absent.
struct DestRow {
    std::vector<uint8_t> data;
    std::vector<uint8_t> mask;
};

// One source pixel (null where the row has none) onto one destination pixel. Destination kind:
// 0 colour and mask, 1 mask only, 2 colour only; d or m is null where the kind has no such plane.
inline void ApplyPixel(int destKind, int format, const SpritePixel* p, const Tables* tables, uint8_t* d, uint8_t* m)
{
    if (destKind == 1 && (format & 2)) {
        *m = 0;
        return;
    }
    if (!p)
        return;
    if (destKind == 1) {
        switch (p->kind) {
        case SpritePixel::Opaque: *m = 0; break;
        case SpritePixel::Translucent: *m = 127; break;
        case SpritePixel::Alpha: *m = p->value; break;
        default: *m = 255; break;
        }
        return;
    }
    switch (p->kind) {
    case SpritePixel::Opaque:
        *d = p->value;
        if (m)
            *m = 0;
        break;
    case SpritePixel::Raw:
        d[0] = p->bgr[0], d[1] = p->bgr[1], d[2] = p->bgr[2];
        if (m)
            *m = 0;
        break;
    case SpritePixel::Translucent: {
        unsigned v = p->value;
        if (!m || *m == 0) {
            if (tables && v >= 1 && (v - 1) * 256 + *d < tables->alphaIndex.size())
                *d = tables->alphaIndex[(v - 1) * 256 + *d];
        } else if (*m == 255) {
            *m = static_cast<uint8_t>(v);
        } else if (tables) {
            unsigned h = std::max<unsigned>(*m, v), l = std::min<unsigned>(*m, v);
            if (h * (h + 1) / 2 + l < tables->alphaAlpha.size())
                *m = tables->alphaAlpha[h * (h + 1) / 2 + l];
        }
        break;
    }
    case SpritePixel::Alpha:
        if (m)
            Blend24Mask(p->bgr, p->value, d, *m);
        else
            for (int c = 0; c < 3; ++c)
                d[c] = Blend24Channel(p->bgr[c], d[c], p->value);
        break;
    default:
        break;
    }
}

// Draws pixels skip..skip+width-1 (as far as the row has them) at column `base`, rightwards or
// leftwards.
inline void DrawRow(int destKind, int format, bool mirrored, const std::vector<SpritePixel>& pixels, int skip,
    int width, const Tables* tables, DestRow& dst, int base)
{
    const int px = (format & 4) ? 3 : 1;
    for (int k = 0; k < width; ++k) {
        int x = mirrored ? base - k : base + k;
        uint8_t* d = destKind == 1 ? nullptr : &dst.data[static_cast<size_t>(x) * px];
        uint8_t* m = destKind == 2 ? nullptr : &dst.mask[static_cast<size_t>(x)];
        size_t at = static_cast<size_t>(skip + k);
        ApplyPixel(destKind, format, at < pixels.size() ? &pixels[at] : nullptr, tables, d, m);
    }
}

// A random row of valid codes covering at least `width` pixels (the last run may overshoot),
// short runs mostly, with the triplets of format 4 counted as the cut rule counts them.
inline void RandomRow(int format, int width, std::mt19937& rng, std::vector<uint8_t>& codes, std::vector<uint8_t>& colors)
{
    codes.clear();
    colors.clear();
    auto byte = [&] { return static_cast<uint8_t>(rng()); };
    if (format == 6) {
        for (int k = 0; k < 3 * width; ++k)
            codes.push_back(byte());
        return;
    }
    for (int covered = 0; covered < width;) {
        uint8_t c = byte();
        if (rng() % 4 != 0)
            c = static_cast<uint8_t>((c & 0xE0) | (c & 0x07));
        SpriteCode code = DescribeCode(format, c);
        codes.push_back(c);
        int values = code.shared ? 1 : code.literal ? code.count : 0;
        for (int k = 0; k < values; ++k)
            codes.push_back(format == 4 ? RandomMask(rng) : byte());
        if (code.kind == SpritePixel::Alpha)
            for (int k = 0; k < 3 * std::min(code.count, width - covered); ++k)
                colors.push_back(byte());
        covered += code.count;
    }
}

} // namespace ref
