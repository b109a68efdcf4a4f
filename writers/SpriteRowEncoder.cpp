/*
 * Packs one row into bytes by walking it left to right and greedily taking a run or, where the
 * format has them, a literal. The top bits of a code tell its kind, and the low bits hold the
 * length less the shortest one that kind can have. LiteralLength is asked only after RunLength
 * finds no repeat, and callers pass the longest length their code bits can hold.
 */
#include "SpriteRowEncoder.h"

#include <algorithm>

namespace {

// Pixels from i on that equal pixel i, at most `most`.
template <class Same>
size_t RunLength(size_t i, size_t n, size_t most, Same same)
{
    // Pixel i itself counts, so the result is at least 1 and the caller must have i < n.
    size_t k = i + 1;
    while (k < n && k - i < most && same(i, k))
        ++k;
    return k - i;
}

// Pixels from i on that belong to a literal: same class, no run of two starting inside.
template <class SameClass, class Same>
size_t LiteralLength(size_t i, size_t n, size_t most, SameClass sameClass, Same same)
{
    size_t k = i + 1;
    // Pixel i is not tested, because callers come here only when it does not start a run. For 5 6
    // 7 7 7 the literal stops after two pixels, since the first 7 starts a run.
    while (k < n && k - i < most && sameClass(i, k) && !(k + 1 < n && same(k, k + 1)))
        ++k;
    return k - i;
}

} // namespace

namespace SpriteRowEncoder {

std::vector<uint8_t> Palette(const std::vector<SpritePalettePixel>& row)
{
    std::vector<uint8_t> out;
    const size_t n = row.size();
    auto sameClass = [&](size_t a, size_t b) { return row[a].cls == row[b].cls; };
    auto same = [&](size_t a, size_t b) {
        // Transparent pixels match whatever value they carry, as none is written for them.
        return sameClass(a, b) && (row[a].cls == SpritePalettePixel::Transparent || row[a].value == row[b].value);
    };
    for (size_t i = 0; i < n;) {
        const SpritePalettePixel& p = row[i];
        if (p.cls == SpritePalettePixel::Transparent) {
            size_t len = RunLength(i, n, 64, same);
            out.push_back(static_cast<uint8_t>(0xC0 | (len - 1)));
            i += len;
            continue;
        }
        bool opaque = p.cls == SpritePalettePixel::Opaque;
        // Opaque codes have 6 length bits and translucent ones 5, hence the limits. 66 equal
        // opaque pixels give 0x3F and the value, then the one left over as the literal 0x40 and
        // the value.
        size_t run = RunLength(i, n, opaque ? 65 : 33, same);
        if (run >= 2) {
            out.push_back(static_cast<uint8_t>((opaque ? 0x00 : 0x80) | (run - 2)));
            out.push_back(p.value);
            i += run;
            continue;
        }
        size_t len = LiteralLength(i, n, opaque ? 64 : 32, sameClass, same);
        out.push_back(static_cast<uint8_t>((opaque ? 0x40 : 0xA0) | (len - 1)));
        for (size_t k = i; k < i + len; ++k)
            out.push_back(row[k].value);
        i += len;
    }
    return out;
}

std::vector<uint8_t> OpaquePalette(const std::vector<uint8_t>& indices)
{
    std::vector<uint8_t> out;
    const size_t n = indices.size();
    auto same = [&](size_t a, size_t b) { return indices[a] == indices[b]; };
    for (size_t i = 0; i < n;) {
        // The longest run gives 129 - 2 = 127, which keeps the top bit clear; a set top bit marks
        // a literal.
        size_t run = RunLength(i, n, 129, same);
        if (run >= 2) {
            out.push_back(static_cast<uint8_t>(run - 2));
            out.push_back(indices[i]);
            i += run;
            continue;
        }
        size_t len = LiteralLength(i, n, 128, [](size_t, size_t) { return true; }, same);
        out.push_back(static_cast<uint8_t>(0x80 | (len - 1)));
        out.insert(out.end(), indices.begin() + static_cast<long>(i), indices.begin() + static_cast<long>(i + len));
        i += len;
    }
    return out;
}

std::vector<uint8_t> Coverage(const std::vector<bool>& covered)
{
    std::vector<uint8_t> out;
    const size_t n = covered.size();
    for (size_t i = 0; i < n;) {
        size_t len = RunLength(i, n, 128, [&](size_t a, size_t b) { return covered[a] == covered[b]; });
        // Three covered pixels and one uncovered give 0x02, 0x80.
        out.push_back(static_cast<uint8_t>((covered[i] ? 0x00 : 0x80) | (len - 1)));
        i += len;
    }
    return out;
}

TrueColorRow TrueColor(const std::vector<uint8_t>& mask, const std::vector<uint8_t>& bgr)
{
    TrueColorRow out;
    const size_t n = mask.size();
    auto visible = [&](size_t a, size_t b) { return (mask[a] == 255) == (mask[b] == 255); };
    auto same = [&](size_t a, size_t b) { return mask[a] == mask[b]; };
    auto colors = [&](size_t from, size_t len) {
        out.colors.insert(out.colors.end(), bgr.begin() + static_cast<long>(3 * from),
            bgr.begin() + static_cast<long>(3 * (from + len)));
    };
    // Masks 0 0 255 10 20 give the codes 00 00 C0 81 0A 14 and four triplets, none for the 255
    // pixel.
    for (size_t i = 0; i < n;) {
        if (mask[i] == 255) {
            size_t len = RunLength(i, n, 64, same);
            out.codes.push_back(static_cast<uint8_t>(0xC0 | (len - 1)));
            i += len;
            continue;
        }
        // Equal masks are enough for a run. The colours may differ within it, so the triplet of
        // each pixel is stored.
        size_t run = RunLength(i, n, 129, same);
        if (run >= 2) {
            out.codes.push_back(static_cast<uint8_t>(run - 2));
            out.codes.push_back(mask[i]);
            colors(i, run);
            i += run;
            continue;
        }
        size_t len = LiteralLength(i, n, 64, visible, same);
        out.codes.push_back(static_cast<uint8_t>(0x80 | (len - 1)));
        out.codes.insert(out.codes.end(), mask.begin() + static_cast<long>(i), mask.begin() + static_cast<long>(i + len));
        colors(i, len);
        i += len;
    }
    return out;
}

} // namespace SpriteRowEncoder
