#include "imaging/PicScale.h"


#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

constexpr int kExpEntries = 21293;
constexpr int kLastExp = 10645;
constexpr int kMaxWeightIndex = 10646;

// The taps of a window that fall inside a source of n pixels: [lo, hi).
struct Span {
    int lo, hi;
};

Span InsideOf(const PicScale::Tap& t, int n)
{
    long long lo = std::clamp<long long>(-static_cast<long long>(t.first), 0, t.taps);
    long long hi = std::clamp<long long>(static_cast<long long>(n) - t.first, lo, t.taps);
    return {static_cast<int>(lo), static_cast<int>(hi)};
}

using Wide = __int128;

// Mask sums and weight totals of windows far wider than the source outgrow 64 bits: those of
// windows of more than 2^31 taps are summed in 128.
template <typename Acc>
struct Sums {
    Acc total = 0, mask = 0;
    int64_t weight = 0, c[3] = {0, 0, 0};
};

bool NeedsWide(const PicScale::Tap& col, const PicScale::Tap& row)
{
    return int64_t(col.taps) * row.taps > (int64_t(1) << 31);
}

// The weighted sums of one result pixel, rows outer and columns inner. Large windows scale
// their products down by 8 bits (the masked colour products one by one, the mask per row or
// outside block, the colour-only channels per row, the weights at the end). Taps outside the
// source count as transparent and are summed by their counts per weight index.
template <bool kColour, bool kMask, typename Acc>
Sums<Acc> SumPixel(const PicScale::Tap& col, const PicScale::Tap& row, Span cs, Span rs, const int32_t* table,
    uint8_t** colourRows, uint8_t** maskRows)
{
    Sums<Acc> s;
    const bool reduced = static_cast<int64_t>(col.inside) * row.inside > 255;
    const int shift = reduced ? 8 : 0;
    // The weights of the columns outside the source, on a row of weight index a.
    auto outsideColumns = [&](int32_t a) {
        int64_t sum = 0;
        for (int32_t r = 0; r < col.outsideRuns; ++r)
            sum += col.outside[r].count * table[a + col.outside[r].index];
        return sum;
    };
    // Rows wholly outside the source, as one block.
    auto outsideRows = [&](const PicScale::Run* runs, int32_t count) {
        Acc block = 0;
        for (int32_t r = 0; r < count; ++r) {
            const int32_t a = runs[r].index;
            int64_t across = outsideColumns(a);
            for (int l = cs.lo; l < cs.hi; ++l)
                across += table[a + col.weights[l - cs.lo]];
            block += Acc(runs[r].count) * across;
        }
        s.total += block;
        s.mask += (255 * block) >> shift;
    };
    if (kMask)
        outsideRows(row.before, row.beforeRuns);
    for (int k = rs.lo; k < rs.hi; ++k) {
        const int32_t* w = table + row.weights[k - rs.lo];
        const int y = row.first + k;
        const uint8_t* m = kMask ? maskRows[y] + col.first : nullptr;
        const uint8_t* p = kColour ? colourRows[y] + 3 * static_cast<int64_t>(col.first) : nullptr;
        int64_t rowMask = 0, rowTotal = 0, rc0 = 0, rc1 = 0, rc2 = 0;
        if (kMask) {
            rowTotal = outsideColumns(row.weights[k - rs.lo]);
            rowMask += 255 * rowTotal;
        }
        const int32_t* cw = col.weights;
        for (int l = cs.lo; l < cs.hi; ++l) {
            const int64_t wl = w[*cw++];
            if (kMask) {
                rowTotal += wl;
                rowMask += wl * m[l];
                if (m[l] == 255)
                    continue;
            }
            if (kColour) {
                const uint8_t* px = p + 3 * l;
                if (kMask) {
                    s.c[0] += (wl * px[0]) >> shift;
                    s.c[1] += (wl * px[1]) >> shift;
                    s.c[2] += (wl * px[2]) >> shift;
                } else {
                    rc0 += wl * px[0];
                    rc1 += wl * px[1];
                    rc2 += wl * px[2];
                }
                s.weight += wl;
            }
        }
        if (kMask) {
            s.total += rowTotal;
            s.mask += rowMask >> shift;
        } else {
            s.c[0] += rc0 >> shift;
            s.c[1] += rc1 >> shift;
            s.c[2] += rc2 >> shift;
        }
    }
    if (kMask)
        outsideRows(row.after, row.afterRuns);
    s.total >>= shift;
    s.weight >>= shift;
    return s;
}

// Counts the taps from .. to - 1 by weight index into runs, one run per index. The offset o of a
// tap grows with the tap, so its index falls until o turns non-negative and rises after: taps
// of one index lie together on either side, and each run is found by searching its end.
template <typename Offset, typename Index>
void CountTaps(int64_t from, int64_t to, Offset offsetOf, Index indexOf, std::vector<PicScale::Run>& runs)
{
    if (from >= to)
        return;
    const size_t start = runs.size();
    int64_t lo = from, hi = to;
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (offsetOf(mid) >= 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    const int64_t turn = lo;
    auto walk = [&](int64_t a, int64_t b) {
        for (int64_t l = a; l < b;) {
            const int32_t v = indexOf(l);
            int64_t same = l, step = 1;
            while (same + step < b && indexOf(same + step) == v) {
                same += step;
                step *= 2;
            }
            int64_t other = std::min(same + step, b);
            while (other - same > 1) {
                const int64_t mid = same + (other - same) / 2;
                if (indexOf(mid) == v)
                    same = mid;
                else
                    other = mid;
            }
            runs.push_back({v, same - l + 1});
            l = same + 1;
        }
    };
    walk(from, turn);
    walk(turn, to);
    std::sort(runs.begin() + std::ptrdiff_t(start), runs.end(),
        [](const PicScale::Run& a, const PicScale::Run& b) { return a.index < b.index; });
    size_t kept = start;
    for (size_t r = start; r < runs.size(); ++r) {
        if (kept > start && runs[kept - 1].index == runs[r].index)
            runs[kept - 1].count += runs[r].count;
        else
            runs[kept++] = runs[r];
    }
    runs.resize(kept);
}

template <typename T>
uint8_t Divide(T sum, T weight)
{
    return static_cast<uint8_t>(std::clamp<T>((sum + weight / 2) / weight, 0, 255));
}

} // namespace

PicScale::PicScale(double sharpness) : m_sharpness(sharpness > 0 ? sharpness : 0)
{
    ExpTable();
}

const int32_t* PicScale::ExpTable()
{
    // Never destroyed: the filter worker may still calculate while the process ends.
    static const std::vector<int32_t>* const table = [] {
        auto* t = new std::vector<int32_t>(kExpEntries, 1);
        for (int n = 0; n <= kLastExp; ++n)
            (*t)[size_t(n)] = static_cast<int32_t>(65535.0 * std::exp(-n / 1024.0));
        return t;
    }();
    return table->data();
}

void PicScale::SharpeningConstants(double factor, int& centre, int& neighbour)
{
    const double s = (1 - factor) / 4;
    const double c = 1 + 4 * s;
    const double l = 1 / (c - 4 * s);
    centre = static_cast<int>(c * l * 65536);
    neighbour = static_cast<int>(-s * l * 65536);
}

// The window of result index i holds the source pixels whose centres lie within one result
// pixel of its centre; the result hot spot is the source's scaled, halves rounded down.
bool PicScale::BuildAxis(int source, int target, double f, int hot, std::vector<Tap>& taps,
    std::vector<int32_t>& weights, std::vector<Run>& runs, int32_t& resultHot)
{
    const double g = 1 / f;
    const double hp = -std::floor(0.5 - hot * f);
    if (!(std::fabs(hp) < INT_MAX))
        return false;
    resultHot = static_cast<int32_t>(hp);
    taps.assign(size_t(std::max(target, 0)), Tap{});
    size_t total = 0;
    for (int i = 0; i < target; ++i) {
        const double first = std::floor(g * (i - hp - 0.5)) + hot;
        const double last = std::ceil(g * (i - hp + 1.5)) + hot - 1;
        if (!(std::fabs(first) < INT_MAX / 2 && std::fabs(last) < INT_MAX / 2 && last >= first))
            return false;
        Tap& t = taps[size_t(i)];
        t.first = static_cast<int32_t>(first);
        t.taps = static_cast<int32_t>(last - first + 1);
        t.skip = t.first < 0 ? -t.first : 0;
        t.inside = static_cast<int32_t>(std::min<double>(last, source - 1.0) - first + 1);
        const Span in = InsideOf(t, source);
        total += size_t(in.hi - in.lo);
    }
    weights.resize(total);
    runs.clear();
    // Where each tap's runs start in `runs`: before, after, outside, end.
    std::vector<size_t> runAt(size_t(std::max(target, 0)) * 3 + 1, 0);
    const double alpha = 1024 * m_sharpness;
    size_t at = 0;
    for (int i = 0; i < target; ++i) {
        Tap& t = taps[size_t(i)];
        const double centre = i - hp + 0.5;
        auto offsetOf = [&](int64_t l) { return f * (double(t.first) + double(l) - hot + 0.5) - centre; };
        auto indexOf = [&](int64_t l) {
            const double o = offsetOf(l);
            const double index = alpha * o * o;
            return index >= kMaxWeightIndex ? kMaxWeightIndex : static_cast<int32_t>(index);
        };
        const Span in = InsideOf(t, source);
        t.weights = weights.data() + at;
        for (int l = in.lo; l < in.hi; ++l)
            weights[at++] = indexOf(l);
        runAt[size_t(i) * 3] = runs.size();
        CountTaps(0, in.lo, offsetOf, indexOf, runs);
        runAt[size_t(i) * 3 + 1] = runs.size();
        CountTaps(in.hi, t.taps, offsetOf, indexOf, runs);
        runAt[size_t(i) * 3 + 2] = runs.size();
        // Both sides together, merged by index.
        std::vector<Run> both(runs.begin() + std::ptrdiff_t(runAt[size_t(i) * 3]), runs.end());
        std::sort(both.begin(), both.end(), [](const Run& a, const Run& b) { return a.index < b.index; });
        for (const Run& r : both) {
            if (runs.size() > runAt[size_t(i) * 3 + 2] && runs.back().index == r.index)
                runs.back().count += r.count;
            else
                runs.push_back(r);
        }
        runAt[size_t(i) * 3 + 3] = runs.size();
    }
    for (int i = 0; i < target; ++i) {
        Tap& t = taps[size_t(i)];
        const size_t* r = runAt.data() + size_t(i) * 3;
        t.before = runs.data() + r[0];
        t.beforeRuns = static_cast<int32_t>(r[1] - r[0]);
        t.after = runs.data() + r[1];
        t.afterRuns = static_cast<int32_t>(r[2] - r[1]);
        t.outside = runs.data() + r[2];
        t.outsideRuns = static_cast<int32_t>(r[3] - r[2]);
    }
    return true;
}

int PicScale::NeedDestSize(BITMAPINFOHEADER* colour, uint8_t**, BITMAPINFOHEADER* mask, uint8_t**, int hotX,
    int hotY, int, int, int& bits, int& width, int& height, int& withData, int& withMask)
{
    if (!SettleSizes(colour, mask))
        return -1;
    // An enlargement resamples with the cubic kernel, which needs two source columns: without
    // them the call fails as the cubic path would, before any result is made.
    if ((m_targetWidth > m_sourceWidth || m_targetHeight > m_sourceHeight) && m_sourceWidth < 2)
        return 1;
    if (!BuildAxis(m_sourceWidth, m_targetWidth, m_columnFactor, hotX, m_columnTaps, m_columnWeights, m_columnRuns,
            m_resultHotX)
        || !BuildAxis(m_sourceHeight, m_targetHeight, m_factor, hotY, m_rowTaps, m_rowWeights, m_rowRuns, m_resultHotY))
        return -1;
    bits = 24;
    width = std::max(m_targetWidth, 1);
    height = std::max(m_targetHeight, 1);
    withData = colour != nullptr;
    withMask = mask != nullptr;
    return 0;
}

int PicScale::SetNewHotspot(int, int, int& newHotX, int& newHotY)
{
    newHotX = m_resultHotX;
    newHotY = m_resultHotY;
    return 0;
}

int PicScale::Calculate(BITMAPINFOHEADER*, uint8_t** colourRows, BITMAPINFOHEADER*, uint8_t** maskRows,
    BITMAPINFOHEADER*, uint8_t** resultColourRows, BITMAPINFOHEADER*, uint8_t** resultMaskRows)
{
    if (!resultColourRows)
        colourRows = nullptr;
    if (!resultMaskRows)
        maskRows = nullptr;
    if (m_targetWidth > m_sourceWidth || m_targetHeight > m_sourceHeight)
        return Enlarge(colourRows, maskRows, resultColourRows, resultMaskRows) ? 0 : 1;
    return Reduce(colourRows, maskRows, resultColourRows, resultMaskRows) ? 0 : 1;
}

bool PicScale::Reduce(uint8_t** colourRows, uint8_t** maskRows, uint8_t** resultColourRows, uint8_t** resultMaskRows)
{
    const int32_t* table = ExpTable();
    const int w = m_targetWidth, h = m_targetHeight;
    if (colourRows && maskRows) {
        bool opaque = true;
        for (int y = 0; y < m_sourceHeight && opaque; ++y)
            for (int x = 0; x < m_sourceWidth && opaque; ++x)
                opaque = maskRows[y][x] == 0;
        if (opaque) {
            for (int y = 0; y < h; ++y)
                std::memset(resultMaskRows[y], 0, size_t(w));
            maskRows = nullptr;
        }
    }
    for (int j = 0; j < h; ++j) {
        if (Aborted())
            return false;
        const Tap& row = m_rowTaps[size_t(j)];
        const Span rs = InsideOf(row, m_sourceHeight);
        for (int i = 0; i < w; ++i) {
            const Tap& col = m_columnTaps[size_t(i)];
            const Span cs = InsideOf(col, m_sourceWidth);
            uint8_t* out = colourRows ? resultColourRows[j] + 3 * i : nullptr;
            auto finish = [&](const auto& s) {
                if (out && s.weight != 0)
                    for (int c = 0; c < 3; ++c)
                        out[c] = Divide(s.c[c], s.weight);
                if (maskRows)
                    resultMaskRows[j][i] = s.total != 0 ? Divide(s.mask, s.total) : 255;
            };
            auto sum = [&](auto zero) {
                using Acc = decltype(zero);
                if (colourRows && maskRows)
                    finish(SumPixel<true, true, Acc>(col, row, cs, rs, table, colourRows, maskRows));
                else if (colourRows)
                    finish(SumPixel<true, false, Acc>(col, row, cs, rs, table, colourRows, nullptr));
                else
                    finish(SumPixel<false, true, Acc>(col, row, cs, rs, table, nullptr, maskRows));
            };
            if (NeedsWide(col, row))
                sum(Wide(0));
            else
                sum(int64_t(0));
        }
    }
    if (colourRows)
        Sharpen(resultColourRows, 3, maskRows ? resultMaskRows : nullptr);
    else
        Sharpen(resultMaskRows, 1, nullptr);
    return true;
}

// v' = (C v + N (up + down + left + right)) >> 16 on every byte, read from copies of the rows as
// they were. Without a mask the edge pixels stand in for the world outside; with one, a
// transparent or outside neighbour stands in as the pixel itself and transparent pixels stay.
void PicScale::Sharpen(uint8_t** rows, int bytesPerPixel, uint8_t** maskRows)
{
    int centre = 0, neighbour = 0;
    SharpeningConstants(m_factor, centre, neighbour);
    const int w = m_targetWidth, h = m_targetHeight, bpp = bytesPerPixel;
    if (neighbour == 0 && centre == 65536)
        return;
    const size_t bytes = size_t(w) * size_t(bpp);
    std::vector<uint8_t> prev(bytes), cur(bytes);
    for (int y = 0; y < h; ++y) {
        std::swap(prev, cur);
        std::memcpy(cur.data(), rows[y], bytes);
        const uint8_t* below = y > 0 ? prev.data() : cur.data();
        const uint8_t* above = y + 1 < h ? rows[y + 1] : cur.data();
        const uint8_t* m = maskRows ? maskRows[y] : nullptr;
        for (int x = 0; x < w; ++x) {
            if (m && m[x] == 255)
                continue;
            const int xl = x > 0 ? x - 1 : 0, xr = x + 1 < w ? x + 1 : x;
            bool useL = true, useR = true, useD = y > 0, useU = y + 1 < h;
            if (m) {
                useL = x > 0 && m[xl] != 255;
                useR = x + 1 < w && m[xr] != 255;
                useD = useD && maskRows[y - 1][x] != 255;
                useU = useU && maskRows[y + 1][x] != 255;
            }
            for (int c = 0; c < bpp; ++c) {
                const int v = cur[size_t(x * bpp + c)];
                // The clamped indices already give the edge pixel where there is no mask.
                auto pick = [&](bool use, int value) { return use || !m ? value : v; };
                const int l = pick(useL, cur[size_t(xl * bpp + c)]);
                const int r = pick(useR, cur[size_t(xr * bpp + c)]);
                const int d = pick(useD, below[x * bpp + c]);
                const int u = pick(useU, above[x * bpp + c]);
                const int64_t value = (int64_t(centre) * v + int64_t(neighbour) * (u + d + l + r)) >> 16;
                rows[y][x * bpp + c] = static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255));
            }
        }
    }
}
