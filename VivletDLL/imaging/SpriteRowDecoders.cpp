/*
 * Turns one run-length row into pixels of a destination row, in variants fixed at compile time by
 * destination kind, source format, direction and start offset. MakeTable lays the variants out by
 * SpriteRowDecoders::Index, so the flags select a function by plain lookup. Decode walks the runs
 * of a SpriteRunReader and hands their visible part to DrawPalette or DrawTrueColor. In the mask
 * plane 0 is opaque and 255 is empty. No state is kept between rows.
 */
#include "imaging/SpriteRowDecoders.h"

#include "imaging/AlphaTables.h"
#include "imaging/RowKernels.h"

#include <cstring>

namespace {

enum Destination { ColorMask = 0, MaskOnly = 1, ColorOnly = 2 };

// Plain stores, whole runs in one stroke. Step -1 pointers address the rightmost pixel.
template <int Step>
inline void Fill(uint8_t* p, int n, uint8_t value)
{
    // With Step -1 the run ends at p, and memset must start at its lowest address: p at column 20
    // and n = 5 fills columns 16 to 20.
    std::memset(Step > 0 ? p : p - (n - 1), value, static_cast<size_t>(n));
}

template <int Step>
inline void CopyBytes(uint8_t* p, const uint8_t* s, int n)
{
    if constexpr (Step > 0) {
        std::memcpy(p, s, static_cast<size_t>(n));
    } else {
        // The source still runs left to right while the target moves left, so the bytes come out
        // reversed, which memcpy cannot do.
        for (int k = 0; k < n; ++k)
            p[-k] = s[k];
    }
}

template <int Step>
inline void CopyTriplets(uint8_t* p, const uint8_t* s, int n)
{
    if constexpr (Step > 0) {
        std::memcpy(p, s, 3 * static_cast<size_t>(n));
    } else {
        // Mirroring reverses the order of the pixels, not of the three bytes inside one.
        for (int k = 0; k < n; ++k) {
            uint8_t* q = p - 3 * k;
            q[0] = s[3 * k];
            q[1] = s[3 * k + 1];
            q[2] = s[3 * k + 2];
        }
    }
}

// The values of pixels from..from+n-1 of a run as a mask store.
template <int Step>
inline void StoreValues(uint8_t* m, const SpriteRun& r, int from, int n)
{
    // Stride 0 means one value shared by the whole run, so the offset must not be added: values[0]
    // is its only byte.
    if (r.stride == 0)
        Fill<Step>(m, n, r.values[0]);
    else
        CopyBytes<Step>(m, r.values + from, n);
}

// Lets the RowKernels blends fetch colour and mask value by index, where 0 is the first pixel
// drawn, not the first of the run.
struct RunSource {
    const uint8_t* values;
    int stride;
    const uint8_t* colors;
    const uint8_t* Color(int i) const { return colors + 3 * i; }
    unsigned Alpha(int i) const { return values[i * stride]; }
};

// Palette and coverage runs. d and m address the stretch's first destination pixel.
template <int Dst, int Step>
inline void DrawPalette(const AlphaTables* t, uint8_t* d, uint8_t* m, const SpriteRun& r, int from, int n)
{
    switch (r.kind) {
    case SpriteRun::Opaque:
        if constexpr (Dst == MaskOnly) {
            Fill<Step>(m, n, 0);
        } else {
            StoreValues<Step>(d, r, from, n);
            if constexpr (Dst == ColorMask)
                Fill<Step>(m, n, 0);
        }
        break;
    case SpriteRun::Translucent:
        if constexpr (Dst == MaskOnly) {
            // A mask-only destination gets 127 whatever the code is; its former content is
            // overwritten, not combined.
            Fill<Step>(m, n, 127);
        } else {
            // Codes the tables do not hold, or a frame without tables, leave the colour alone.
            for (int k = 0; k < n; ++k) {
                uint8_t v = r.Value(from + k);
                uint8_t* p = d + Step * k;
                uint8_t* q = Dst == ColorMask ? m + Step * k : nullptr;
                // ColorOnly must be tested first, since q is null there. Otherwise the mask
                // decides: at 0 the colour is changed through the tables, at 255 the empty pixel
                // just takes the code, and anything else merges two codes into one.
                if (Dst == ColorOnly || *q == 0) {
                    if (t)
                        t->Through(v, *p, *p);
                } else if (*q == 255) {
                    *q = v;
                } else if (t) {
                    t->Combine(*q, v, *q);
                }
            }
        }
        break;
    default:
        // Mask-only rows are replaced outright, so a transparent run writes 255; the other
        // destinations keep what they held.
        if constexpr (Dst == MaskOnly)
            Fill<Step>(m, n, 255);
        break;
    }
}

template <int Dst, int Step>
inline void DrawTrueColor(uint8_t* d, uint8_t* m, const SpriteRun& r, int from, int n)
{
    switch (r.kind) {
    case SpriteRun::Raw:
        if constexpr (Dst == MaskOnly) {
            Fill<Step>(m, n, 0);
        } else {
            CopyTriplets<Step>(d, r.colors + 3 * from, n);
            if constexpr (Dst == ColorMask)
                Fill<Step>(m, n, 0);
        }
        break;
    case SpriteRun::Alpha:
        if constexpr (Dst == MaskOnly) {
            StoreValues<Step>(m, r, from, n);
        } else {
            RunSource src{r.values + from * r.stride, r.stride, r.colors + 3 * from};
            // A shared value of 0 or 255 needs no blending: 0 copies the triplets, 255 leaves both
            // planes alone.
            if (r.stride == 0 && r.values[0] == 0) {
                CopyTriplets<Step>(d, src.colors, n);
                if constexpr (Dst == ColorMask)
                    Fill<Step>(m, n, 0);
            } else if (r.stride == 0 && r.values[0] == 255) {
            } else if constexpr (Dst == ColorMask) {
                RowKernels::Blend24Mask<Step>(d, m, n, src);
            } else {
                RowKernels::Blend24<Step>(d, n, src);
            }
        }
        break;
    default:
        if constexpr (Dst == MaskOnly)
            Fill<Step>(m, n, 255);
        break;
    }
}

template <int Dst, int Format, int Step, bool Skip>
void Decode(const AlphaTables* t, uint8_t* d, uint8_t* m, const SpriteRow& row, int skip, int width)
{
    constexpr bool trueColor = Format == 4 || Format == 6;
    constexpr int px = trueColor ? 3 : 1;
    if (width <= 0)
        return;
    if ((Dst != MaskOnly && !d) || (Dst != ColorOnly && !m))
        return;
    if (!Skip || skip < 0)
        skip = 0;
    SpriteRunReader reader(Format, row);
    // Positions count from the row start, and Next cuts runs at the limit, so writing stays within
    // width. With skip 5 and width 10, a run of 8 draws its last 3 pixels at j = 0, and a
    // following run of 20 is cut to 7 and drawn at j = 3.
    const int limit = skip + width;
    int pos = 0;
    SpriteRun r;
    // A row whose data ends early stops the loop and leaves the rest of the destination as it was.
    while (pos < limit && reader.Next(limit - pos, r)) {
        int from = 0;
        if (Skip && pos < skip) {
            from = skip - pos;
            // A run wholly before the start offset still has to be read, because the place of
            // later codes and triplets depends on it.
            if (from >= r.count) {
                pos += r.count;
                continue;
            }
        }
        const int j = pos + from - skip;
        const int n = r.count - from;
        uint8_t* dd = Dst != MaskOnly ? d + Step * j * px : nullptr;
        uint8_t* mm = Dst != ColorOnly ? m + Step * j : nullptr;
        if constexpr (trueColor)
            DrawTrueColor<Dst, Step>(dd, mm, r, from, n);
        else
            DrawPalette<Dst, Step>(t, dd, mm, r, from, n);
        pos += r.count;
    }
}

// Opaque frames, and frames with nothing to draw, onto a mask-only destination.
template <int Step>
void OpaqueMask(const AlphaTables*, uint8_t*, uint8_t* m, const SpriteRow&, int, int width)
{
    if (m && width > 0)
        Fill<Step>(m, width, 0);
}

template <int Step, bool Skip>
constexpr std::array<RowDecoder, 32> MakeTable()
{
    // Unset entries stay null: a mask-only source has no colour for a destination that wants it.
    // Entry 12, for example, is 1 * 8 + 4, a mask-only destination with a true-colour frame.
    std::array<RowDecoder, 32> t{};
    t[0] = &Decode<ColorMask, 0, Step, Skip>;
    t[2] = &Decode<ColorMask, 2, Step, Skip>;
    t[4] = &Decode<ColorMask, 4, Step, Skip>;
    t[6] = &Decode<ColorMask, 6, Step, Skip>;
    t[8] = &Decode<MaskOnly, 0, Step, Skip>;
    t[9] = &Decode<MaskOnly, 1, Step, Skip>;
    // With the no-alpha bit set the row counts as opaque, so the mask is filled without reading
    // any codes.
    t[10] = &OpaqueMask<Step>;
    t[11] = &OpaqueMask<Step>;
    t[12] = &Decode<MaskOnly, 4, Step, Skip>;
    t[13] = &Decode<MaskOnly, 5, Step, Skip>;
    t[14] = &OpaqueMask<Step>;
    t[15] = &OpaqueMask<Step>;
    t[16] = &Decode<ColorOnly, 0, Step, Skip>;
    t[18] = &Decode<ColorOnly, 2, Step, Skip>;
    t[20] = &Decode<ColorOnly, 4, Step, Skip>;
    t[22] = &Decode<ColorOnly, 6, Step, Skip>;
    return t;
}

} // namespace

// The extern declarations in the header give these const arrays external linkage; without them
// they would be private to this source file.
const std::array<RowDecoder, 32> BlitSkipDecoders = MakeTable<1, true>();
const std::array<RowDecoder, 32> BlitDecoders = MakeTable<1, false>();
const std::array<RowDecoder, 32> BlitInvDecoders = MakeTable<-1, false>();
const std::array<RowDecoder, 32> BlitInvSkipDecoders = MakeTable<-1, true>();
