// The enlarging path of PicScale: separable cubic convolution (a = -0.5) in 12-bit fixed point,
// rows first into an intermediate buffer, then its columns into the result. Colours are weighted
// by opacity, so transparent pixels lend none.
#include "imaging/PicScale.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>

namespace {

// The intermediate holds at most this many pixels (4 bytes each).
constexpr size_t kMaxIntermediate = 100000000;

// The kernel is 1 at 0 and 0 at 1 and 2, so a sample exactly on a pixel centre takes that pixel
// alone. Between 1 and 2 it is negative, -0.0625 at 1.5, so sums can leave 0 .. 255 and must be
// clamped.
double Kernel(double x)
{
    const double t = std::fabs(x);
    if (t < 1)
        return 1.5 * t * t * t - 2.5 * t * t + 1;
    if (t < 2)
        return -0.5 * t * t * t + 2.5 * t * t - 4 * t + 2;
    return 0;
}

enum class Planes { Colour, Mask, Both };

// Pixels are 4 bytes here: blue, green, red, mask. p holds the four taps.
template <Planes kPlanes>
void Sample(const uint8_t* const p[4], const PicScale::CubicTap& t, uint8_t* out)
{
    const int w[4] = {t.w0, t.w1, t.w2, t.w3};
    // The four weights need not add up to 4096, so plain colours and the mask are divided by their
    // real sum, with half of it added first to round.
    int weight = w[0] + w[1] + w[2] + w[3];
    if (weight == 0)
        weight = 1;
    auto clamp = [](int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
    if (kPlanes == Planes::Colour) {
        for (int c = 0; c < 3; ++c)
            out[c] = clamp((weight / 2 + w[0] * p[0][c] + w[1] * p[1][c] + w[2] * p[2][c] + w[3] * p[3][c]) / weight);
        return;
    }
    // A mask value of 255 is fully transparent, so it is turned into opacity before weighting. The
    // products below stay near 4096 * 255 * 255, about 266 million, and fit an int.
    int a[4], opacity = 0;
    for (int k = 0; k < 4; ++k) {
        a[k] = 255 - p[k][3];
        opacity += w[k] * a[k];
    }
    out[3] = static_cast<uint8_t>(255 - clamp((weight / 2 + opacity) / weight));
    if (kPlanes == Planes::Mask)
        return;
    // Dividing by the weighted opacity keeps colours from darkening at an edge. With weights 978,
    // 3511, -291, 0 and only the second tap opaque, of value 100, opacity is 895,305 and the
    // colour stays 100 while the mask becomes 42. Four transparent taps would divide by zero; with
    // 1 instead they give black.
    const int v = opacity != 0 ? opacity : 1;
    for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int k = 0; k < 4; ++k)
            sum += w[k] * a[k] * p[k][c];
        out[c] = clamp((v / 2 + sum) / v);
    }
}

// False when `aborted` answered true between two rows.
template <Planes kPlanes>
bool Resample(int sw, int sh, int dw, int dh, const std::vector<PicScale::CubicTap>& columns,
    const std::vector<PicScale::CubicTap>& rows, uint8_t** colourRows, uint8_t** maskRows,
    uint8_t** resultColourRows, uint8_t** resultMaskRows, const std::function<bool()>& aborted)
{
    const size_t inner = size_t(dw) * 4;
    // Both buffers have one spare place before the source and two after it. Source pixel n sits at
    // n + 1, so places index .. index + 3 are the source pixels index - 1 .. index + 2.
    std::vector<uint8_t> padded(size_t(sw + 3) * 4);
    std::vector<uint8_t> mid(size_t(sh + 3) * inner);
    auto midRow = [&](int r) { return mid.data() + size_t(r) * inner; };
    for (int y = 0; y < sh; ++y) {
        if (aborted())
            return false;
        for (int x = 0; x < sw + 3; ++x) {
            const int sx = std::clamp(x - 1, 0, sw - 1);
            uint8_t* px = padded.data() + 4 * x;
            if (colourRows)
                std::memcpy(px, colourRows[y] + 3 * sx, 3);
            px[3] = maskRows ? maskRows[y][sx] : 0;
        }
        uint8_t* out = midRow(y + 1);
        for (int i = 0; i < dw; ++i) {
            const uint8_t* base = padded.data() + 4 * columns[size_t(i)].index;
            const uint8_t* p[4] = {base, base + 4, base + 8, base + 12};
            Sample<kPlanes>(p, columns[size_t(i)], out + 4 * i);
        }
    }
    // The spare rows are copies of resampled rows, so they come after the row pass, and before the
    // column pass, whose taps reach row sh + 2 when index is sh - 1.
    std::memcpy(midRow(0), midRow(1), inner);
    std::memcpy(midRow(sh + 1), midRow(sh), inner);
    std::memcpy(midRow(sh + 2), midRow(std::max(sh - 1, 1)), inner);
    uint8_t px[4];
    for (int j = 0; j < dh; ++j) {
        if (aborted())
            return false;
        const PicScale::CubicTap& t = rows[size_t(j)];
        for (int i = 0; i < dw; ++i) {
            const uint8_t* p[4];
            for (int k = 0; k < 4; ++k)
                p[k] = midRow(t.index + k) + 4 * i;
            Sample<kPlanes>(p, t, px);
            if (resultColourRows)
                std::memcpy(resultColourRows[j] + 3 * i, px, 3);
            if (resultMaskRows)
                resultMaskRows[j][i] = px[3];
        }
    }
    return true;
}

} // namespace

// Pixel centres lie at k + 0.5, so result pixel i falls at (i + 0.5) * source / result. For source
// 2 and result 4, pixel 0 falls just below 0.25: index 0, q 12, e 0.24, weights 978, 3511, -291
// and 0.
std::vector<PicScale::CubicTap> PicScale::CubicTaps(int source, int result)
{
    std::vector<CubicTap> taps(size_t(std::max(result, 0)));
    const double bias = static_cast<float>(0.00001);
    const double fiftieth = static_cast<float>(0.02);
    for (int i = 0; i < result; ++i) {
        const double p = double(source) / result * (i + 0.5) - bias;
        // The index stays within 0 .. source - 1: the last position lies before the source's end,
        // and a first one that the bias makes slightly negative truncates to 0. Resample reads its
        // buffers without further range checks.
        const int index = static_cast<int>(p);
        const int q = static_cast<int>((p - index) * 50 + 0.5);
        const double e = q * fiftieth;
        taps[size_t(i)] = {index, static_cast<int32_t>(4096 * Kernel(-e - 0.5)),
            static_cast<int32_t>(4096 * Kernel(0.5 - e)), static_cast<int32_t>(4096 * Kernel(1.5 - e)),
            static_cast<int32_t>(4096 * Kernel(2.5 - e))};
    }
    return taps;
}

bool PicScale::Enlarge(uint8_t** colourRows, uint8_t** maskRows, uint8_t** resultColourRows,
    uint8_t** resultMaskRows)
{
    const int sw = m_sourceWidth, sh = m_sourceHeight, dw = m_targetWidth, dh = m_targetHeight;
    if (sw < 2 || sh < 1 || dw < 1 || dh < 1 || (!colourRows && !maskRows))
        return false;
    if (size_t(sh + 3) * size_t(dw) > kMaxIntermediate)
        return false;
    try {
        const std::vector<CubicTap> columns = CubicTaps(sw, dw), rows = CubicTaps(sh, dh);
        const std::function<bool()> aborted = [this] { return Aborted(); };
        if (colourRows && maskRows)
            return Resample<Planes::Both>(sw, sh, dw, dh, columns, rows, colourRows, maskRows, resultColourRows,
                resultMaskRows, aborted);
        // With one plane, Sample leaves the other plane's bytes of px unset, so that plane's
        // result rows are passed as null and stay unwritten.
        if (colourRows)
            return Resample<Planes::Colour>(sw, sh, dw, dh, columns, rows, colourRows, nullptr, resultColourRows,
                nullptr, aborted);
        return Resample<Planes::Mask>(sw, sh, dw, dh, columns, rows, nullptr, maskRows, nullptr, resultMaskRows,
            aborted);
    } catch (const std::bad_alloc&) {
        return false;
    }
}
