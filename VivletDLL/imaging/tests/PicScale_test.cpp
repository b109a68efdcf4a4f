/*
 * Checks area scaling against sums written out in floating point. When neither side grows, Scale
 * reduces with Gaussian-weighted windows and then sharpens; when a side grows, it takes a cubic
 * path. Unsharpened captures the plane between reduction and sharpening, and Window rebuilds by
 * formula the source range and weights of a result pixel, so the two stages can be compared
 * separately. Fully transparent pixels must lend no colour on either path. Scale returns 0 on
 * success, -1 for a refused request and 1 for a source too narrow.
 */
#include "imaging/PicScale.h"
#include "FilterFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using filters::At;
using filters::MaskAt;
using filters::Rgb;

// Keeps a copy of the reduced plane as it was before the sharpening.
class Unsharpened : public PicScale {
public:
    // One entry per result row, without row padding, so channel c of pixel i is at 3 * i + c for
    // 24-bit colour.
    std::vector<std::vector<uint8_t>> before;
    // Overrides the virtual step that Scale runs on the reduced rows. The copy has to come before
    // the base call, which sharpens those rows in place; calling the base keeps the final result
    // the same as that of a plain PicScale.
    void Sharpen(uint8_t** rows, int bpp, uint8_t** maskRows) override
    {
        // Drops the rows of an earlier Scale on the same object, which would otherwise stay in
        // front and shift the row numbers.
        before.clear();
        for (int y = 0; y < GetTargetHeight(); ++y)
            before.emplace_back(rows[y], rows[y] + GetTargetWidth() * bpp);
        PicScale::Sharpen(rows, bpp, maskRows);
    }
};

// The window of one result index by the axis rule, in doubles: source indices and weight indices.
struct RefWindow {
    // May be negative: windows at the left or top edge begin outside the source.
    int first;
    // Entry k belongs to source index first + k and is a position in ExpTable, not a weight
    // itself.
    std::vector<int> index;
};

// The window covers two result pixels' worth of source, centred on result pixel i. With f = 0.5, i
// = 0 and alpha = 5 it runs from -1 to 2; the distances of 0.75 and 0.25 result pixels give the
// indices 2880, 320, 320, 2880.
RefWindow Window(int i, double f, double alpha)
{
    const double g = 1 / f;
    RefWindow w;
    w.first = int(std::floor(g * (i - 0.5)));
    const int last = int(std::ceil(g * (i + 1.5))) - 1;
    for (int x = w.first; x <= last; ++x) {
        const double o = f * (x + 0.5) - (i + 0.5);
        // The cap keeps the sum of a row index and a column index within 2 * 10646 = 21292, the
        // highest table position used, where the weight is still 1 and not 0.
        w.index.push_back(std::min(10646, int(1024 * alpha * o * o)));
    }
    return w;
}

TEST(PicScale, TablesAndConstantsOfTheWorkedExamples)
{
    // The table position is 1024 times the exponent. At sharpness 5 a distance of one result pixel
    // is position 5120: 65535 * e^-5 = 441.6, stored as 441; twice that position gives 2.98,
    // stored as 2.
    const int32_t* table = PicScale::ExpTable();
    EXPECT_EQ(table[0], 65535);
    EXPECT_EQ(table[5120], 441);
    EXPECT_EQ(table[10240], 2);
    EXPECT_EQ(table[10646], 1);
    EXPECT_EQ(table[21292], 1);

    int c = 0, n = 0;
    PicScale::SharpeningConstants(0.5, c, n);
    // The centre weight and four neighbour weights add up to 98304 - 4 * 8192 = 65536, which is 1
    // after the shift by 16, so flat areas keep their value. At factor 1 the neighbours weigh 0
    // and nothing is sharpened.
    EXPECT_EQ(c, 98304);
    EXPECT_EQ(n, -8192);
    PicScale::SharpeningConstants(1.0, c, n);
    EXPECT_EQ(c * 1000 + n, 65536000);

    // One entry per result pixel, each with the source index it starts from and four weights.
    std::vector<PicScale::CubicTap> taps = PicScale::CubicTaps(2, 4);
    ASSERT_EQ(taps.size(), 4u);
    EXPECT_EQ(taps[0].index, 0);
    EXPECT_EQ(std::vector<int>({taps[0].w0, taps[0].w1, taps[0].w2, taps[0].w3}),
        std::vector<int>({978, 3511, -291, 0})) << "q = 12: e = 0.24";
    EXPECT_EQ(taps[3].index, 1);
}

TEST(PicScale, SameSizeAveragesTheThreeByThreeNeighbourhood)
{
    // At equal size the sharpening constants are neutral, so the final result can be compared with
    // the plain weighted sums.
    auto source = fixture::RandomPicture(24, 5, 4, true, false, 11);
    PicScale f;
    PDibPicture* result = nullptr;
    ASSERT_EQ(f.Scale(source.get(), &result, 0, 0), 0);
    std::unique_ptr<PDibPicture> owned(result);
    ASSERT_EQ(result->GetXSize() * 10 + result->GetYSize(), 54);
    // For f = 1 the window runs from i - 1 to i + 1, one result pixel to either side of the
    // centre.
    ASSERT_EQ(f.ColumnTaps()[2].taps, 3);
    EXPECT_EQ(std::vector<int>(f.ColumnTaps()[2].weights, f.ColumnTaps()[2].weights + 3),
        std::vector<int>({5120, 0, 5120}));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            for (int ch = 0; ch < 3; ++ch) {
                long long sum = 0, weight = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        // Without a mask, taps outside the picture are left out of the sum and of
                        // the divisor alike, so the edges do not darken.
                        if (x + dx < 0 || x + dx > 4 || y + dy < 0 || y + dy > 3)
                            continue;
                        // The two indices are added before the lookup: 0 for the centre, 5120 for
                        // a direct neighbour, 10240 for a diagonal one.
                        int w = dx == 0 && dy == 0 ? 65535 : dx == 0 || dy == 0 ? 441 : 2;
                        sum += w * source->GetDataRow(y + dy, x + dx)[ch];
                        weight += w;
                    }
                // Adding half the divisor rounds to the nearest value.
                ASSERT_EQ(result->GetDataRow(y, x)[ch], (sum + weight / 2) / weight) << x << "," << y;
            }
}

TEST(PicScale, SizesAndHotSpot)
{
    auto source = filters::Uniform(200, 100, {1, 2, 3}, 0, false);
    source->SetHotspot(3, 3);
    // Unlike in PicQuickScale the hot spot scales along: 3 * 0.5 = 1.5 goes down to 1 and 3 * 0.25
    // = 0.75 up to 1. With the height alone given, the width and the hot spot's x stay.
    struct Case {
        int w, h;
        double factor;
        int expectW, expectH, hot;
    } cases[] = {{0, 0, 0.5, 100, 50, 1}, {50, 0, 0, 50, 25, 1}, {0, 60, 0, 200, 60, 3}, {0, 0, 0.0001, 1, 1, 0}};
    for (const Case& c : cases) {
        PicScale f;
        PDibPicture* result = nullptr;
        int code = c.factor > 0 ? f.Scale(source.get(), &result, c.factor) : f.Scale(source.get(), &result, c.w, c.h);
        ASSERT_EQ(code, 0);
        std::unique_ptr<PDibPicture> owned(result);
        EXPECT_EQ(result->GetXSize() * 1000 + result->GetYSize(), c.expectW * 1000 + c.expectH);
        EXPECT_EQ(result->GetHotX(), c.hot) << c.w << " " << c.factor;
        EXPECT_EQ(At(*result, result->GetXSize() - 1, 0), (Rgb{1, 2, 3})) << "uniform stays uniform";
    }
}

// The Gaussian reduction against a double-precision evaluation of its sums, before the
// sharpening; and the sharpening, exact on the rows it was given.
TEST(PicScale, ReductionMatchesTheSumsWithinOne)
{
    for (bool masked : {false, true}) {
        auto source = masked ? filters::Patchy(61, 47, 5) : fixture::RandomPicture(24, 61, 47, true, false, 5);
        Unsharpened f;
        PDibPicture* result = nullptr;
        const double factor = 0.13;
        ASSERT_EQ(f.Scale(source.get(), &result, factor), 0);
        std::unique_ptr<PDibPicture> owned(result);
        const int32_t* table = PicScale::ExpTable();
        // 61 * 0.13 = 7.93 and 47 * 0.13 = 6.11 round to 8 x 6.
        ASSERT_EQ(result->GetXSize() * 100 + result->GetYSize(), 806);
        int worst = 0;
        for (int j = 0; j < 6; ++j) {
            // The windows follow the requested 0.13, not the 8 / 61 that the rounded width would
            // give.
            RefWindow rw = Window(j, factor, 5.0);
            for (int i = 0; i < 8; ++i) {
                RefWindow cw = Window(i, factor, 5.0);
                double sum[3] = {0, 0, 0}, weight = 0, msum = 0, total = 0;
                for (size_t k = 0; k < rw.index.size(); ++k)
                    for (size_t l = 0; l < cw.index.size(); ++l) {
                        const int x = cw.first + int(l), y = rw.first + int(k);
                        // Adding positions multiplies the Gaussians, since e^-a * e^-b = e^-(a +
                        // b), so one lookup weighs a pixel in both directions.
                        const double w = table[cw.index[l] + rw.index[k]];
                        const bool inside = x >= 0 && x < 61 && y >= 0 && y < 47;
                        // In a masked picture the surroundings count as fully transparent for the
                        // mask, which softens the border of the result.
                        const int m = !masked ? 0 : inside ? *source->GetMaskRow(y, x) : 255;
                        total += w;
                        msum += w * m;
                        if (!inside || m == 255)
                            continue;
                        // Two divisors are kept: total covers the whole window and serves the
                        // mask, weight covers what may lend colour. A partly opaque pixel lends
                        // its colour at full weight; a mask of 255 shuts it out.
                        weight += w;
                        for (int c = 0; c < 3; ++c)
                            sum[c] += w * source->GetDataRow(y, x)[c];
                    }
                for (int c = 0; c < 3; ++c)
                    if (weight > 0)
                        worst = std::max(worst,
                            std::abs(int(f.before[size_t(j)][size_t(3 * i + c)]) - int(std::lround(sum[c] / weight))));
                if (masked)
                    worst = std::max(worst, std::abs(MaskAt(*result, i, j) - int(std::lround(msum / total))));
            }
        }
        EXPECT_LE(worst, 1) << "masked " << masked;

        int C = 0, N = 0;
        PicScale::SharpeningConstants(factor, C, N);
        for (int j = 0; j < 6; ++j)
            for (int i = 0; i < 8; ++i) {
                // Invisible result pixels are not compared, as their colour has no meaning.
                if (masked && MaskAt(*result, i, j) == 255)
                    continue;
                for (int c = 0; c < 3; ++c) {
                    const int v = f.before[size_t(j)][size_t(3 * i + c)];
                    // A neighbour that is transparent or outside a masked picture is replaced by
                    // the centre value v, so it adds no contrast. Without a mask the index is
                    // clamped to the edge, which for a neighbour one step outside is again the
                    // centre.
                    auto at = [&](int x, int y) {
                        bool out = x < 0 || x > 7 || y < 0 || y > 5;
                        if (masked && (out || MaskAt(*result, x, y) == 255))
                            return v;
                        return int(f.before[size_t(std::clamp(y, 0, 5))][size_t(3 * std::clamp(x, 0, 7) + c)]);
                    };
                    // With C = 98304 and N = -8192, a value of 100 among four neighbours of 80
                    // becomes (9830400 - 2621440) >> 16 = 110. The result can leave the byte range
                    // at hard edges and is clamped.
                    int sharp = (C * v + N * (at(i - 1, j) + at(i + 1, j) + at(i, j - 1) + at(i, j + 1))) >> 16;
                    ASSERT_EQ(result->GetDataRow(j, i)[c], std::clamp(sharp, 0, 255)) << i << "," << j;
                }
            }
    }
}

TEST(PicScale, TransparentPixelsLendNoColourOnEitherPath)
{
    // From a width of 15, 9 takes the reduction and 30 the cubic enlargement.
    for (int size : {9, 30}) {
        auto source = filters::Patchy(15, 12, 3);
        auto recoloured = filters::RecolourTransparent(*source, 4);
        PicScale f;
        PDibPicture *a = nullptr, *b = nullptr;
        ASSERT_EQ(f.Scale(source.get(), &a, size, 0), 0);
        ASSERT_EQ(f.Scale(recoloured.get(), &b, size, 0), 0);
        std::unique_ptr<PDibPicture> ownA(a), ownB(b);
        for (int y = 0; y < a->GetYSize(); ++y)
            for (int x = 0; x < a->GetXSize(); ++x) {
                ASSERT_EQ(MaskAt(*a, x, y), MaskAt(*b, x, y));
                if (MaskAt(*a, x, y) < 255) {
                    ASSERT_EQ(At(*a, x, y), At(*b, x, y)) << size << ": " << x << "," << y;
                }
            }
    }
}

TEST(PicScale, UniformColourStaysUniformUnderAnyMask)
{
    // Again one reduction and one enlargement, here from a width of 20.
    for (int size : {7, 40}) {
        auto source = filters::Patchy(20, 16, 8);
        // The colour is written under the transparent pixels too. The weights then differ from
        // pixel to pixel with the mask, and the result stays exact if each sum is divided by the
        // weights that went into it.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 20; ++x)
                std::memcpy(source->GetDataRow(y, x), "\x20\x90\xF0", 3);
        PicScale f;
        PDibPicture* result = nullptr;
        ASSERT_EQ(f.Scale(source.get(), &result, size, 0), 0);
        std::unique_ptr<PDibPicture> owned(result);
        for (int y = 0; y < result->GetYSize(); ++y)
            for (int x = 0; x < result->GetXSize(); ++x)
                if (MaskAt(*result, x, y) < 255) {
                    ASSERT_EQ(At(*result, x, y), (Rgb{0x20, 0x90, 0xF0})) << size << ": " << x << "," << y;
                }
    }
}

TEST(PicScale, OpaqueMaskAndMaskOnlySources)
{
    auto colourOnly = fixture::RandomPicture(24, 12, 10, true, false, 21);
    auto opaque = filters::Uniform(12, 10, {0, 0, 0}, 0);
    // 36 bytes are 12 pixels of 3 bytes, a full row that needs no padding.
    for (int y = 0; y < 10; ++y)
        std::memcpy(opaque->GetDataRow(y), colourOnly->GetDataRow(y), 36);
    PicScale f;
    PDibPicture *a = nullptr, *b = nullptr;
    ASSERT_EQ(f.Scale(colourOnly.get(), &a, 5, 4), 0);
    ASSERT_EQ(f.Scale(opaque.get(), &b, 5, 4), 0);
    std::unique_ptr<PDibPicture> ownA(a), ownB(b);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            ASSERT_EQ(At(*a, x, y), At(*b, x, y));
            // A fully opaque mask stays 0 up to the border, although in a picture with transparent
            // pixels the surroundings count as 255.
            ASSERT_EQ(MaskAt(*b, x, y), 0);
        }

    // A fresh mask is 255 throughout, so the reduced mask must be too, and no colour part may
    // appear.
    PDibPicture maskOnly(24, 12, 10, 0, 1);
    PDibPicture* m = nullptr;
    ASSERT_EQ(f.Scale(&maskOnly, &m, 3, 3), 0);
    std::unique_ptr<PDibPicture> ownM(m);
    EXPECT_EQ(m->GetPic(), nullptr);
    EXPECT_EQ(MaskAt(*m, 1, 1), 255);
}

TEST(PicScale, CubicEnlargement)
{
    // Opaque colour next to transparent: the colour keeps its value; all-transparent windows
    // give mask 255 and colour 0; a uniform picture stays exactly uniform.
    auto half = filters::Painted(4, 2, [](int, int) { return Rgb{10, 200, 90}; },
        [](int x, int) { return x < 2 ? 0 : 255; });
    PicScale f;
    PDibPicture* result = nullptr;
    // The columns grow by 4, so result columns 12 to 15 lie on source column 3, which is
    // transparent.
    ASSERT_EQ(f.Scale(half.get(), &result, 16, 8), 0);
    std::unique_ptr<PDibPicture> owned(result);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            if (MaskAt(*result, x, y) < 255) {
                ASSERT_EQ(At(*result, x, y), (Rgb{10, 200, 90})) << x << "," << y;
            }
            if (x >= 12) {
                ASSERT_EQ(MaskAt(*result, x, y), 255);
                ASSERT_EQ(At(*result, x, y), (Rgb{0, 0, 0}));
            }
        }
    // The corner stays fully opaque: nothing beyond the border has been mixed in as transparent.
    EXPECT_EQ(MaskAt(*result, 0, 0), 0);

    // Growing one side only still takes the cubic path (the other side shrinks).
    auto uniform = filters::Uniform(6, 9, {7, 8, 9}, 0, false);
    PDibPicture* wide = nullptr;
    ASSERT_EQ(f.Scale(uniform.get(), &wide, 13, 4), 0);
    std::unique_ptr<PDibPicture> ownWide(wide);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 13; ++x)
            ASSERT_EQ(At(*wide, x, y), (Rgb{7, 8, 9}));

    // Ringing is clamped: a hard edge between 0 and 255.
    auto edge = filters::Painted(4, 1, [](int x, int) { return x < 2 ? Rgb{0, 0, 0} : Rgb{255, 255, 255}; });
    PDibPicture* rung = nullptr;
    // Cubic weights can be negative, so values near the edge may overshoot 0 or 255; stored in a
    // byte unclamped they would wrap round. The height of 1 is accepted, as the lower limit of 2
    // concerns the width.
    ASSERT_EQ(f.Scale(edge.get(), &rung, 16, 1), 0);
    std::unique_ptr<PDibPicture> ownRung(rung);
    EXPECT_EQ(At(*rung, 0, 0).b, 0);
    EXPECT_EQ(At(*rung, 15, 0).b, 255);

    // A source narrower than 2 pixels fails before any result is made, in every form.
    PDibPicture narrow(24, 1, 3, 1, 1);
    PDibPicture* none = nullptr;
    // Code 1 sets this case apart from the -1 of refused arguments.
    EXPECT_EQ(f.Scale(&narrow, &none, 4, 4), 1) << "a source narrower than 2 pixels";
    EXPECT_EQ(none, nullptr);
    PDibPicture existing(24, 2, 2, 1, 1);
    PDibPicture* kept = &existing;
    EXPECT_EQ(f.Scale(&narrow, &kept, 4, 4), 1);
    EXPECT_EQ(existing.GetXSize() * 10 + existing.GetYSize(), 22) << "left as it was";
    BITMAPINFOHEADER *colour = nullptr, *mask = nullptr;
    // The form that delivers DIBs must fail before it allocates, or the caller would have
    // something to free after an error.
    EXPECT_EQ(f.Scale(&narrow, &colour, &mask, 4.0), 1);
    EXPECT_EQ(colour, nullptr);
    EXPECT_EQ(mask, nullptr);
}

TEST(PicScale, RefusalsLeaveTheResultAlone)
{
    auto source = filters::Uniform(10, 10, {1, 2, 3}, 0);
    PDibPicture eight(8, 10, 10, 1, 1);
    PicScale f(-3.0);
    PDibPicture existing(24, 2, 2, 1, 1);
    // Passing an existing picture shows that a refusal neither resizes nor replaces it.
    PDibPicture* result = &existing;
    for (double factor : {0.0, -0.5, std::nan(""), std::numeric_limits<double>::infinity(), 1e8})
        EXPECT_EQ(f.Scale(source.get(), &result, factor), -1) << factor;
    EXPECT_EQ(f.Scale(source.get(), &result, 3, -1), -1);
    EXPECT_EQ(f.Scale(&eight, &result, 3, 3), -1);
    EXPECT_EQ(existing.GetXSize(), 2);
    ASSERT_EQ(f.Scale(source.get(), &result, 0, 0), 0) << "a negative sharpness counts as 0";
    EXPECT_EQ(At(existing, 0, 0), (Rgb{1, 2, 3}));
    // Sharpness 0 makes every position 1024 * 0 * o * o = 0, so the taps all weigh 65535 and the
    // window becomes a plain average.
    EXPECT_EQ(f.ColumnTaps()[0].weights[0], 0);
}

// Windows far wider than the source: the taps outside it are counted by weight index, not
// visited, so a 64 x 64 picture reduces to one pixel at any factor. The sums agree with a
// tap-by-tap evaluation in doubles (over the whole window where that is feasible, over the
// source's own taps for the colour otherwise).
TEST(PicScale, WindowsFarWiderThanTheSourceAgreeWithTheTapByTapSums)
{
    auto source = filters::Patchy(64, 64, 3);
    const int32_t* table = PicScale::ExpTable();
    for (double factor : {0.01, 0.002, 1e-5, 1e-7}) {
        SCOPED_TRACE(factor);
        Unsharpened f;
        PDibPicture* result = nullptr;
        ASSERT_EQ(f.Scale(source.get(), &result, factor), 0);
        std::unique_ptr<PDibPicture> owned(result);
        // 64 * 0.01 = 0.64 rounds to 1, and the smaller factors are raised to 1.
        ASSERT_EQ(result->GetXSize() * 10 + result->GetYSize(), 11);
        // The weight index of source index x in the window of result pixel 0.
        auto index = [&](int x) {
            // The same distance as in Window for i = 0. At the smallest factors it is close to
            // -0.5 for the whole source, position about 1280 per axis, so the source pixels weigh
            // nearly the same.
            const double o = factor * (x + 0.5) - 0.5;
            return std::min(10646, int(1024 * 5.0 * o * o));
        };
        double sum[3] = {0, 0, 0}, weight = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const int m = *source->GetMaskRow(y, x);
                if (m == 255)
                    continue;
                const double w = table[index(x) + index(y)];
                weight += w;
                for (int c = 0; c < 3; ++c)
                    sum[c] += w * source->GetDataRow(y, x)[c];
            }
        // Guards the division below: a source without a visible pixel would leave no colour to
        // compare.
        ASSERT_GT(weight, 0);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(f.before[0][size_t(c)], sum[c] / weight, 1.0) << c;
        // At 1e-5 one result pixel spans 100000 source widths of one pixel, and the picture fills
        // 64 of them, so the transparent surroundings decide the mask. Visiting such a window tap
        // by tap would also take far too long.
        if (factor < 1e-3) {
            EXPECT_EQ(MaskAt(*result, 0, 0), 255) << "the outside outweighs the source";
            continue;
        }
        // The window is square and the result a single pixel, so one set of positions serves rows
        // and columns.
        RefWindow window = Window(0, factor, 5.0);
        double msum = 0, total = 0;
        for (size_t k = 0; k < window.index.size(); ++k)
            for (size_t l = 0; l < window.index.size(); ++l) {
                const int x = window.first + int(l), y = window.first + int(k);
                const bool inside = x >= 0 && x < 64 && y >= 0 && y < 64;
                const double w = table[window.index[l] + window.index[k]];
                total += w;
                msum += w * (inside ? *source->GetMaskRow(y, x) : 255);
            }
        EXPECT_NEAR(MaskAt(*result, 0, 0), msum / total, 1.0);
    }
}

} // namespace
