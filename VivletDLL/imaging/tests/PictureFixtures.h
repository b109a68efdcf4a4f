// Seeded pictures, pixel access, a log recorder, and the reference composition of one bitmap
// blit, written pixel by pixel from the composition rules (no engine row operation is called).
#pragma once

#include "imaging/PDibPicture.h"
#include "ReferenceBlend.h"
#include "TraceLogStd.h"

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace fixture {

// A picture whose colour bytes and mask bytes are seeded random values.
inline std::unique_ptr<PDibPicture> RandomPicture(int depth, int width, int height, bool withData, bool withMask,
    uint32_t seed)
{
    auto p = std::make_unique<PDibPicture>(depth, width, height, withData, withMask);
    std::mt19937 rng(seed);
    for (int y = 0; y < height; ++y) {
        if (uint8_t* d = p->GetDataRow(y))
            for (int i = 0; i < width * p->PixelBytes(); ++i)
                d[i] = static_cast<uint8_t>(rng());
        if (uint8_t* m = p->GetMaskRow(y))
            for (int x = 0; x < width; ++x)
                m[x] = ref::RandomMask(rng);
    }
    return p;
}

// Colour bytes and mask bytes of every pixel, row by row, for whole-picture comparisons.
struct Snapshot {
    std::vector<uint8_t> data, mask;
    bool operator==(const Snapshot&) const = default;
};

inline Snapshot Take(const BitmapPicture& p)
{
    Snapshot s;
    for (int y = 0; y < p.GetYSize(); ++y) {
        if (const uint8_t* d = p.GetDataRow(y))
            s.data.insert(s.data.end(), d, d + p.GetXSize() * p.PixelBytes());
        if (const uint8_t* m = p.GetMaskRow(y))
            s.mask.insert(s.mask.end(), m, m + p.GetXSize());
    }
    return s;
}

// The trace log's most recent line.
inline std::string LastLog()
{
    return TraceLog::GetLastLogEntry();
}

// True when the trace log's most recent line holds the text.
inline bool LastLogHas(const std::string& text)
{
    return LastLog().find(text) != std::string::npos;
}

// What drawing `src` (placed at x, y with its hot spot) does to `dst`, inside the destination
// rectangle [left, right] x [bottom, top]: each covered pixel follows the rule for the two
// formats. Mirrored: destination column c shows source column width - 1 - (c - ox).
inline Snapshot ReferenceBlit(const BitmapPicture& src, const BitmapPicture& dst, int x, int y, bool mirrored,
    int left, int bottom, int right, int top, const ref::Tables* tables)
{
    Snapshot out = Take(dst);
    int ox = x - src.GetHotX(), oy = y - src.GetHotY();
    bool srcColour = !(src.GetFlags() & Picture::kMaskOnly), srcMask = !(src.GetFlags() & Picture::kNoAlpha);
    bool dstColour = !(dst.GetFlags() & Picture::kMaskOnly), dstMask = !(dst.GetFlags() & Picture::kNoAlpha);
    int px = src.PixelBytes(), w = dst.GetXSize();
    for (int r = std::max({0, oy, bottom}); r <= std::min({dst.GetYSize() - 1, oy + src.GetYSize() - 1, top}); ++r) {
        for (int c = std::max({0, ox, left}); c <= std::min({w - 1, ox + src.GetXSize() - 1, right}); ++c) {
            int sx = mirrored ? src.GetXSize() - 1 - (c - ox) : c - ox, sy = r - oy;
            unsigned a = srcMask ? *src.GetMaskRow(sy, sx) : 0;
            uint8_t* d = dstColour ? out.data.data() + (static_cast<size_t>(r) * w + c) * px : nullptr;
            uint8_t scratch = 0;
            uint8_t& b = dstMask ? out.mask[static_cast<size_t>(r) * w + c] : scratch;
            if (!dstColour) {
                b = static_cast<uint8_t>(a);
                continue;
            }
            if (!srcColour)
                continue;
            const uint8_t* s = src.GetDataRow(sy, sx);
            if (px == 3 && dstMask) {
                ref::Blend24Mask(s, a, d, b);
            } else if (px == 3) {
                for (int k = 0; k < 3; ++k)
                    d[k] = ref::Blend24Channel(s[k], d[k], a);
            } else if (dstMask) {
                ref::Blend8Mask(*s, a, *d, b, tables->alphaIndex, tables->alphaAlpha);
            } else {
                ref::Blend8(*s, a, *d, tables->alphaIndex);
            }
        }
    }
    return out;
}

} // namespace fixture
