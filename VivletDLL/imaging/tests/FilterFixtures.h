// Pictures and DIBs for the filter tests: seeded and uniform pictures, pixel access, and a
// picture whose original size counts as calculated.
#pragma once

#include "imaging/PDibPicture.h"
#include "PictureFixtures.h"

#include <cstring>
#include <functional>
#include <memory>

namespace filters {

struct Rgb {
    uint8_t b, g, r;
    bool operator==(const Rgb&) const = default;
};

inline Rgb At(const PDibPicture& p, int x, int y)
{
    const uint8_t* d = p.GetDataRow(y, x);
    return {d[0], d[1], d[2]};
}

inline int MaskAt(const PDibPicture& p, int x, int y)
{
    return *p.GetMaskRow(y, x);
}

inline std::unique_ptr<PDibPicture> Uniform(int width, int height, Rgb colour, int mask, bool withMask = true)
{
    auto p = std::make_unique<PDibPicture>(24, width, height, 1, withMask);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* d = p->GetDataRow(y, x);
            d[0] = colour.b, d[1] = colour.g, d[2] = colour.r;
            if (withMask)
                *p->GetMaskRow(y, x) = static_cast<uint8_t>(mask);
        }
    return p;
}

// Every pixel's colour from f(x, y), mask from m(x, y).
inline std::unique_ptr<PDibPicture> Painted(int width, int height, std::function<Rgb(int, int)> f,
    std::function<int(int, int)> m = nullptr)
{
    auto p = std::make_unique<PDibPicture>(24, width, height, 1, m != nullptr);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Rgb c = f(x, y);
            uint8_t* d = p->GetDataRow(y, x);
            d[0] = c.b, d[1] = c.g, d[2] = c.r;
            if (m)
                *p->GetMaskRow(y, x) = static_cast<uint8_t>(m(x, y));
        }
    return p;
}

// The same colour bytes with every mask-255 pixel's colour replaced, for the property that
// fully transparent pixels lend no colour.
inline std::unique_ptr<PDibPicture> RecolourTransparent(const PDibPicture& p, uint32_t seed)
{
    auto q = std::make_unique<PDibPicture>(24, p.GetXSize(), p.GetYSize(), 1, 1);
    std::mt19937 rng(seed);
    for (int y = 0; y < p.GetYSize(); ++y) {
        std::memcpy(q->GetDataRow(y), p.GetDataRow(y), size_t(p.GetXSize()) * 3);
        std::memcpy(q->GetMaskRow(y), p.GetMaskRow(y), size_t(p.GetXSize()));
        for (int x = 0; x < p.GetXSize(); ++x)
            if (*p.GetMaskRow(y, x) == 255)
                for (int c = 0; c < 3; ++c)
                    q->GetDataRow(y, x)[c] = static_cast<uint8_t>(rng());
    }
    q->SetHotspot(p.GetHotX(), p.GetHotY());
    return q;
}

// A seeded picture whose masks are a mix of 0, 255 and levels between, in patches.
inline std::unique_ptr<PDibPicture> Patchy(int width, int height, uint32_t seed)
{
    auto p = fixture::RandomPicture(24, width, height, true, true, seed);
    std::mt19937 rng(seed + 1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int zone = ((x / 3) + (y / 3) * 7 + int(seed)) % 4;
            uint8_t* m = p->GetMaskRow(y, x);
            *m = zone == 0 ? 255 : zone == 1 ? 0 : *m;
        }
    return p;
}

class CalculatedOrigSize : public PDibPicture {
public:
    CalculatedOrigSize(int width, int height, int origWidth, int origHeight) : PDibPicture(24, width, height, 1, 1)
    {
        m_origWidth = origWidth;
        m_origHeight = origHeight;
        m_flags |= kOrigSizeCalculated;
    }
};

} // namespace filters
