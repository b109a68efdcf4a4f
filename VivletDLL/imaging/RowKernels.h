// Per-row pixel kernels shared by the bitmap, uniform and scaled pictures' row operations.
//
// Each kernel walks `width` destination pixels, to the right (Step +1) or to the left (Step -1)
// from the first destination pixel, while the source always walks to the right. The source is a
// small accessor: a bitmap row, one uniform colour, or a row sampled through a column map.
// Masks hold one byte per pixel, 0 opaque and 255 fully transparent; colours are blue, green, red.
#pragma once

#include "imaging/AlphaTables.h"

#include <cstdint>
#include <cstring>

// Row operations that blend are built for several instruction sets and picked when the library
// loads; the kernels below are written so that the compiler vectorises them. Clang takes no clones
// of templates: its builds (the fuzzers) use the baseline set.
#if defined(__clang__)
#define VIVLET_ROW_CLONES
#else
#define VIVLET_ROW_CLONES __attribute__((target_clones("avx2", "ssse3", "default")))
#endif

namespace RowKernels {

// floor(x / 255) for 0 <= x <= 65534, without a division.
constexpr unsigned Div255(unsigned x)
{
    return (x + 1 + (x >> 8)) >> 8;
}

// A bitmap row: 3 bytes per pixel for colours (1 for palette indices) and one mask byte.
struct RowSource {
    const uint8_t* data;
    const uint8_t* mask;
    const uint8_t* Color(int i) const { return data + 3 * i; }
    uint8_t Index(int i) const { return data[i]; }
    unsigned Alpha(int i) const { return mask[i]; }
};

// One colour (blue, green, red) or palette index with one transparency for every pixel.
struct UniformSource {
    uint8_t color[3];
    uint8_t index;
    unsigned alpha;
    const uint8_t* Color(int) const { return color; }
    uint8_t Index(int) const { return index; }
    unsigned Alpha(int) const { return alpha; }
};

// A bitmap row read through a column map (nearest-neighbour scaling).
struct SampledSource {
    const uint8_t* data;
    const uint8_t* mask;
    const int* columns;
    const uint8_t* Color(int i) const { return data + 3 * columns[i]; }
    unsigned Alpha(int i) const { return mask[columns[i]]; }
};

// Colour over colour with mask: a = 0 copies and makes the pixel opaque, a = 255 leaves it, and
// otherwise the weights 255 * (255 - a) for the source and (255 - b) * a for the destination give
// the colour and a * b / 255 the new transparency. The single formula covers every case but
// a = b = 255 (no weight at all), where the destination weight is made 1 to keep the pixel. The
// quotient is exact: both operands are exact doubles and the true quotient lies at least 1/65025
// from the next integer above it, far more than the rounding error.
template <int Step, class Src>
[[gnu::always_inline]] inline void Blend24Mask(uint8_t* d, uint8_t* m, int width, Src src)
{
    for (int i = 0; i < width; ++i) {
        const uint8_t* s = src.Color(i);
        unsigned a = src.Alpha(i);
        uint8_t* p = d + Step * 3 * i;
        uint8_t* q = m + Step * i;
        unsigned b = *q;
        unsigned ws = 255 * (255 - a);
        unsigned wd = (255 - b) * a;
        unsigned none = (ws + wd) == 0;
        wd += none;
        double total = ws + wd;
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<uint8_t>(static_cast<int>((s[c] * ws + p[c] * wd) / total));
        *q = static_cast<uint8_t>(Div255(a * b));
    }
}

// The same for a bitmap row drawn left to right, the hot path of drawing onto a picture with a
// mask: both masks are spread to one byte per colour byte, chunk by chunk, so that weights and
// blend are one flat loop the vectoriser takes. The quotient is taken in single precision, and stays exact: both sums are integers below
// 2^24, so exact floats; a true quotient below an integer n <= 255 lies at least 1/65026 under it,
// more than the spacing of the floats there (at most 2^-16), so the rounded quotient stays under n
// and truncation gives the same floor as the double quotient above.
[[gnu::always_inline]] inline void Blend24MaskForward(uint8_t* d, uint8_t* m, int width, const uint8_t* s,
                                                      const uint8_t* mask)
{
    constexpr int kChunk = 128;
    uint8_t spreadA[3 * kChunk], spreadB[3 * kChunk];
    for (int first = 0; first < width; first += kChunk) {
        const int n = width - first < kChunk ? width - first : kChunk;
        const uint8_t* a = mask + first;
        uint8_t* b = m + first;
        for (int i = 0; i < n; ++i) {
            spreadA[3 * i] = spreadA[3 * i + 1] = spreadA[3 * i + 2] = a[i];
            spreadB[3 * i] = spreadB[3 * i + 1] = spreadB[3 * i + 2] = b[i];
        }
        uint8_t* dd = d + 3 * first;
        const uint8_t* ss = s + 3 * first;
        for (int j = 0; j < 3 * n; ++j) {
            const int ws = 255 * (255 - spreadA[j]);
            int wd = (255 - spreadB[j]) * spreadA[j];
            wd += (ws + wd) == 0;
            const float x = float(ss[j]) * float(ws) + float(dd[j]) * float(wd);
            dd[j] = static_cast<uint8_t>(static_cast<int>(x / float(ws + wd)));
        }
        for (int i = 0; i < n; ++i)
            b[i] = static_cast<uint8_t>(Div255(unsigned(a[i]) * b[i]));
    }
}

// One channel of colour over colour without destination mask: ((255 - a) * s + a * d) / 255, a
// copy for a = 0 and no change for a = 255. Every step fits 16 bits, which lets the vectoriser use
// 16-bit lanes.
[[gnu::always_inline]] inline uint8_t Blend24Channel(uint16_t s, uint16_t d, uint16_t a)
{
    uint16_t x = static_cast<uint16_t>(static_cast<uint16_t>(255 - a) * s + a * d);
    return static_cast<uint8_t>(static_cast<uint16_t>(x + 1 + (x >> 8)) >> 8);
}

template <int Step, class Src>
[[gnu::always_inline]] inline void Blend24(uint8_t* d, int width, Src src)
{
    for (int i = 0; i < width; ++i) {
        const uint8_t* s = src.Color(i);
        uint16_t a = static_cast<uint16_t>(src.Alpha(i));
        uint8_t* p = d + Step * 3 * i;
        for (int c = 0; c < 3; ++c)
            p[c] = Blend24Channel(s[c], p[c], a);
    }
}

// Blends a stretch of a bitmap row drawn left to right: the mask is first spread to one byte per
// colour byte, chunk by chunk, so that the blend is one flat byte loop the vectoriser takes.
[[gnu::always_inline]] inline void Blend24Stretch(uint8_t* d, int width, const uint8_t* s, const uint8_t* mask)
{
    constexpr int kChunk = 128;
    uint8_t spread[3 * kChunk];
    for (int first = 0; first < width; first += kChunk) {
        int n = width - first < kChunk ? width - first : kChunk;
        const uint8_t* m = mask + first;
        for (int i = 0; i < n; ++i)
            spread[3 * i] = spread[3 * i + 1] = spread[3 * i + 2] = m[i];
        uint8_t* dd = d + 3 * first;
        const uint8_t* ss = s + 3 * first;
        for (int j = 0; j < 3 * n; ++j)
            dd[j] = Blend24Channel(ss[j], dd[j], spread[j]);
    }
}

// Sixteen bytes, and the same as eight 16-bit lanes or two 64-bit halves.
typedef uint8_t Bytes16 __attribute__((vector_size(16)));
typedef uint16_t Words8 __attribute__((vector_size(16)));
typedef uint64_t Halves2 __attribute__((vector_size(16)));

// Blend24Channel on eight channels in 16-bit lanes: (255 - a) * s + a * d is taken as
// 255 * s + a * (d - s) in wrapping 16-bit arithmetic, one product instead of two; the true value
// fits 16 bits, so the wrapped one is the same.
[[gnu::always_inline]] inline Words8 Blend24Lanes(Words8 s, Words8 d, Words8 a)
{
    const Words8 x = (s << 8) - s + a * (d - s);
    return (x + 1 + (x >> 8)) >> 8;
}

// Blends eight pixels (24 colour bytes) whose eight mask bytes are `mask`, in registers: shuffles
// widen colours and mask bytes to 16-bit lanes (an index of 16 picks a zero byte) and narrow the
// results back. Every load and store is of whole 16- or 8-byte blocks within the 24 bytes.
[[gnu::always_inline]] inline void Blend24Group(uint8_t* __restrict d, const uint8_t* __restrict s, uint64_t mask)
{
    const Bytes16 z = {};
    const Bytes16 m = reinterpret_cast<Bytes16>(Halves2{mask, 0});
    Bytes16 s01, d01;
    uint64_t s2, d2;
    std::memcpy(&s01, s, 16);
    std::memcpy(&d01, d, 16);
    std::memcpy(&s2, s + 16, 8);
    std::memcpy(&d2, d + 16, 8);
    auto low = [&z](Bytes16 v) {
        return reinterpret_cast<Words8>(__builtin_shufflevector(v, z, 0, 16, 1, 16, 2, 16, 3, 16, 4, 16, 5, 16, 6, 16, 7, 16));
    };
    auto high = [&z](Bytes16 v) {
        return reinterpret_cast<Words8>(
            __builtin_shufflevector(v, z, 8, 16, 9, 16, 10, 16, 11, 16, 12, 16, 13, 16, 14, 16, 15, 16));
    };
    auto even = [](Words8 a, Words8 b) {
        return __builtin_shufflevector(reinterpret_cast<Bytes16>(a), reinterpret_cast<Bytes16>(b), 0, 2, 4, 6, 8, 10, 12,
                                       14, 16, 18, 20, 22, 24, 26, 28, 30);
    };
    // Each mask byte once for each of its pixel's three colour bytes.
    const Words8 a0 = reinterpret_cast<Words8>(__builtin_shufflevector(m, z, 0, 16, 0, 16, 0, 16, 1, 16, 1, 16, 1, 16, 2, 16, 2, 16));
    const Words8 a1 = reinterpret_cast<Words8>(__builtin_shufflevector(m, z, 2, 16, 3, 16, 3, 16, 3, 16, 4, 16, 4, 16, 4, 16, 5, 16));
    const Words8 a2 = reinterpret_cast<Words8>(__builtin_shufflevector(m, z, 5, 16, 5, 16, 6, 16, 6, 16, 6, 16, 7, 16, 7, 16, 7, 16));
    const Words8 r0 = Blend24Lanes(low(s01), low(d01), a0);
    const Words8 r1 = Blend24Lanes(high(s01), high(d01), a1);
    const Words8 r2 = Blend24Lanes(low(reinterpret_cast<Bytes16>(Halves2{s2, 0})), low(reinterpret_cast<Bytes16>(Halves2{d2, 0})), a2);
    const Bytes16 out01 = even(r0, r1);
    const uint64_t out2 = reinterpret_cast<Halves2>(even(r2, r2))[0];
    std::memcpy(d, &out01, 16);
    std::memcpy(d + 16, &out2, 8);
}

// The same for a whole row drawn left to right, the hot path of every frame. Sprites have wide
// fully transparent and fully opaque parts: a group of eight pixels whose mask bytes are all 255
// is left as it is, one whose bytes are all 0 is copied (both give exactly what the blend gives).
// Each run of other groups is blended as one stretch, whose loop runs at full vector width; a
// short run (the rims of a sprite) is blended group by group in registers instead where byte
// shuffles are instructions of the machine (`groups`). The last pixels of a row that make no whole
// group join the stretch before them, or make one of their own.
[[gnu::always_inline]] inline void Blend24Forward(uint8_t* d, int width, const uint8_t* s, const uint8_t* mask,
                                                  bool groups)
{
    constexpr uint64_t kClear = ~uint64_t{0};
    constexpr int kLongRun = 64;
    auto group = [mask](int i) {
        uint64_t bytes;
        std::memcpy(&bytes, mask + i, 8);
        return bytes;
    };
    int i = 0;
    while (i + 8 <= width) {
        const uint64_t g = group(i);
        if (g == kClear) {
            i += 8;
            continue;
        }
        if (g == 0) {
            std::memcpy(d + 3 * i, s + 3 * i, 24);
            i += 8;
            continue;
        }
        int end = i + 8;
        while (end + 8 <= width && group(end) != kClear && group(end) != 0)
            end += 8;
        if (groups && end - i < kLongRun) {
            for (; i < end; i += 8)
                Blend24Group(d + 3 * i, s + 3 * i, group(i));
            continue;
        }
        if (end + 8 > width)
            end = width;
        Blend24Stretch(d + 3 * i, end - i, s + 3 * i, mask + i);
        i = end;
    }
    if (i < width)
        Blend24Stretch(d + 3 * i, width - i, s + 3 * i, mask + i);
}

template <int Step, class Src>
[[gnu::always_inline]] inline void Copy24(uint8_t* d, int width, Src src)
{
    for (int i = 0; i < width; ++i) {
        const uint8_t* s = src.Color(i);
        uint8_t* p = d + Step * 3 * i;
        p[0] = s[0];
        p[1] = s[1];
        p[2] = s[2];
    }
}

template <int Step, class Src>
[[gnu::always_inline]] inline void Copy8(uint8_t* d, int width, Src src)
{
    for (int i = 0; i < width; ++i)
        d[Step * i] = src.Index(i);
}

template <int Step>
[[gnu::always_inline]] inline void FillMask(uint8_t* m, int width, uint8_t value)
{
    for (int i = 0; i < width; ++i)
        m[Step * i] = value;
}

template <int Step, class Src>
[[gnu::always_inline]] inline void CopyMask(uint8_t* m, int width, Src src)
{
    for (int i = 0; i < width; ++i)
        m[Step * i] = static_cast<uint8_t>(src.Alpha(i));
}

// Palette index over palette index with mask. A translucency code a over an opaque pixel shows
// the index the alpha-index table gives for code a; over a transparent pixel it only sets the
// code; over another code the alpha-alpha table combines both. Codes the tables do not hold
// leave the pixel as it is.
template <int Step, class Src>
[[gnu::always_inline]] inline void Blend8Mask(uint8_t* d, uint8_t* m, int width, Src src, const AlphaTables* tables)
{
    for (int i = 0; i < width; ++i) {
        unsigned a = src.Alpha(i);
        uint8_t* p = d + Step * i;
        uint8_t* q = m + Step * i;
        if (a == 0) {
            *p = src.Index(i);
            *q = 0;
        } else if (a != 255) {
            if (*q == 0) {
                if (tables)
                    tables->Through(a, *p, *p);
            } else if (*q == 255) {
                *q = static_cast<uint8_t>(a);
            } else if (tables) {
                tables->Combine(a, *q, *q);
            }
        }
    }
}

template <int Step, class Src>
[[gnu::always_inline]] inline void Blend8(uint8_t* d, int width, Src src, const AlphaTables* tables)
{
    for (int i = 0; i < width; ++i) {
        unsigned a = src.Alpha(i);
        uint8_t* p = d + Step * i;
        if (a == 0)
            *p = src.Index(i);
        else if (a != 255 && tables)
            tables->Through(a, *p, *p);
    }
}

} // namespace RowKernels
