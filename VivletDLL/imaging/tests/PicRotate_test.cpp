/*
 * Checks rotation done as a number of quarter turns followed by shears for a remainder of at most
 * 45 degrees. ShearLine moves one line by a fractional distance and blends two neighbouring
 * pixels, so it is tested alone against a floating-point formula. The other tests run whole turns
 * through PicRotate, which keeps a work picture between calls, and check geometry, hot spot,
 * transparency and memory. A refused turn returns -1 and must leave the caller's result untouched.
 * CanTurn predicts from sizes and angle whether a turn is possible.
 */
#include "imaging/PicRotate.h"
#include "AddressSpace.h"
#include "FilterFixtures.h"
#include "ForkedProcesses.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <tuple>

namespace {

using filters::At;
using filters::MaskAt;
using filters::Rgb;
using Pixel = PicRotate::Pixel;

// Passes a null result so that Rotate makes the picture, and hands it on with its ownership.
// EXPECT is used because gtest's ASSERT needs a function that returns void; after a failed turn
// the caller may therefore get a null pointer.
std::unique_ptr<PDibPicture> Rotated(PicRotate& f, PDibPicture& source, double angle)
{
    PDibPicture* result = nullptr;
    EXPECT_EQ(f.Rotate(&source, &result, angle), 0);
    return std::unique_ptr<PDibPicture>(result);
}

TEST(PicRotate, AnglesSplitIntoQuarterTurnsAndARemainderWithin45)
{
    // 45 and -45 both do without a quarter turn, while 46 becomes 90 - 44. Full circles drop out,
    // so 405 counts as 45, and -90 is 3 turns forward.
    struct Case {
        double angle;
        int turns;
        double remainder;
    } cases[] = {{45, 0, 45}, {46, 1, -44}, {-44, 0, -44}, {-45, 0, -45}, {405, 0, 45}, {180, 2, 0}, {-90, 3, 0},
        {300, 3, 30}};
    auto source = filters::Uniform(10, 8, {1, 2, 3}, 0);
    for (const Case& c : cases) {
        PicRotate f;
        auto result = Rotated(f, *source, c.angle);
        EXPECT_EQ(f.GetQuarterTurns(), c.turns) << c.angle;
        // A remainder r is turned by shears of -tan(r / 2) and sin(r). Dividing by 360 here and by
        // 180 below is what makes the first one use half the angle.
        EXPECT_NEAR(f.GetShearX(), -std::tan(c.remainder * M_PI / 360), 1e-12) << c.angle;
        EXPECT_NEAR(f.GetShearY(), std::sin(c.remainder * M_PI / 180), 1e-12) << c.angle;
    }
}

TEST(PicRotate, WholeQuarterTurnsCopyPixelsIntoACentredMargin)
{
    auto source = fixture::RandomPicture(24, 7, 4, true, true, 3);
    source->SetHotspot(2, 1);
    // The hot spot turns as a corner point, not as a pixel: at 90 degrees its x becomes 4 - 1 = 3,
    // where a pixel of row 1 goes to column 3 - 1 = 2. The margin then adds 1 and 3, which gives
    // (4,5).
    struct Case {
        double angle;
        int hotX, hotY;
    } cases[] = {{0, 3, 4}, {90, 4, 5}, {180, 6, 6}, {270, 2, 8}};
    for (const Case& c : cases) {
        PicRotate f;
        auto r = Rotated(f, *source, c.angle);
        const bool odd = int(c.angle) % 180 != 0;
        const int tw = odd ? 4 : 7, th = odd ? 7 : 4;
        // The margin is one column on either side and three rows above and below, so 7 x 4 becomes
        // 9 x 10 and, turned by 90 degrees, 6 x 13.
        ASSERT_EQ(r->GetXSize() * 100 + r->GetYSize(), (tw + 2) * 100 + th + 6) << c.angle;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 7; ++x) {
                // Where source pixel (x, y) lands before the margin is added: at 90 degrees (0,0)
                // goes to (3,0) and (6,3) to (0,6).
                int tx = x, ty = y;
                if (c.angle == 90)
                    tx = 3 - y, ty = x;
                if (c.angle == 180)
                    tx = 6 - x, ty = 3 - y;
                if (c.angle == 270)
                    tx = y, ty = 6 - x;
                ASSERT_EQ(At(*r, tx + 1, ty + 3), At(*source, x, y)) << c.angle;
                ASSERT_EQ(MaskAt(*r, tx + 1, ty + 3), MaskAt(*source, x, y)) << c.angle;
            }
        EXPECT_EQ(MaskAt(*r, 0, 0), 255);
        EXPECT_EQ(MaskAt(*r, tw + 1, th + 5), 255);
        EXPECT_EQ(r->GetHotX() * 100 + r->GetHotY(), c.hotX * 100 + c.hotY) << c.angle;
    }
}

// One shear line against a double-precision two-tap reference with the quantised weights.
TEST(PicRotate, ShearLineFollowsTheTwoTapReference)
{
    // The fixed seed gives the same 400 lines on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    int worst = 0;
    for (int trial = 0; trial < 400; ++trial) {
        const int n = 1 + int(rng() % 12);
        std::vector<Pixel> in(static_cast<size_t>(n)), out(static_cast<size_t>(n) + 1);
        for (Pixel& p : in) {
            // Three of the four choices are fixed masks, so equal neighbours and fully transparent
            // pairs turn up often enough to reach the special cases below.
            const uint8_t masks[] = {0, 255, 128, uint8_t(rng())};
            p = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), masks[rng() % 4]};
        }
        const double t = (int(rng() % 2000) - 1000) / 97.0;
        int shift = 0;
        const int written = PicRotate::ShearLine(in.data(), n, t, out.data(), shift);
        // P is the whole part of the move, G the fraction in 1/16384, rounded, and k the fraction
        // in 1/32, cut off. A move of 2.3 gives P = 2, G = 4915 and k = 9.
        const double f = std::fabs(t) - std::trunc(std::fabs(t));
        const int G = int(f * 16384 + 0.5), k = int(f * 32);
        const int P = int(std::fabs(t));
        // A fraction that rounds to 0 is a whole move: no pixel is split, so the line does not
        // grow by one.
        if (G == 0) {
            ASSERT_EQ(written, n);
            ASSERT_EQ(shift, t >= 0 ? P : -P);
            continue;
        }
        ASSERT_EQ(written, n + 1);
        // A line moved left by a fraction begins one pixel earlier: t = -1.5 spreads its first
        // pixel over positions -2 and -1, so the shift is -2.
        ASSERT_EQ(shift, t >= 0 ? P : -P - 1);
        const Pixel outside{255, 255, 255, 255};
        auto get = [&](int q) { return q >= 0 && q < n ? in[size_t(q)] : outside; };
        for (int q = 0; q <= n; ++q) {
            // Pixel a arrives by the whole part of the move, b reaches this position through the
            // fraction. So b is the pixel before a when moving right and the one after it when
            // moving left.
            const Pixel a = t >= 0 ? get(q) : get(q - 1), b = t >= 0 ? get(q - 1) : get(q);
            const double wb = G / 16384.0, wa = 1 - wb;
            const double oa = 255 - a.m, ob = 255 - b.m;
            const Pixel& o = out[size_t(q)];
            // Two invisible pixels have no colour to weigh: the opacity formula below would divide
            // 0 by 0, so the mask alone is checked.
            if (oa * wa + ob * wb == 0) {
                ASSERT_EQ(o.m, 255);
                continue;
            }
            worst = std::max(worst, std::abs(o.m - int(std::lround(a.m * wa + b.m * wb))));
            const uint8_t *pa = &a.b, *pb = &b.b, *po = &o.b;
            for (int c = 0; c < 3; ++c) {
                // With equal masks the opacities cancel out and the coarse weight k is used.
                // Otherwise each colour counts by its opacity, which keeps the colour of a
                // transparent neighbour out of the blend.
                const double ref = a.m == b.m ? pa[c] + (pb[c] - pa[c]) * k / 32.0
                                              : (oa * wa * pa[c] + ob * wb * pb[c]) / (oa * wa + ob * wb);
                worst = std::max(worst, std::abs(po[c] - int(std::lround(ref))));
            }
        }
    }
    // One step of difference is allowed for the rounding of integer weights.
    EXPECT_LE(worst, 1);
}

TEST(PicRotate, AWholeMoveOfAPartlyOpaquePixelIntoTransparencyIsTransparent)
{
    const Pixel in[1] = {{10, 20, 30, 100}};
    Pixel out[2];
    int shift = 0;
    // 0.99999 * 16384 + 0.5 is cut to 16384, so the move is still fractional, with full weight on
    // the neighbour. The first position gets opacity 155 * 0 from the pixel and 0 * 1 from
    // outside, hence mask 255; the second gets the pixel whole.
    ASSERT_EQ(PicRotate::ShearLine(in, 1, 0.99999, out, shift), 2) << "G = 16384: D = 0 at the first position";
    EXPECT_EQ(out[0], (Pixel{10, 20, 30, 255}));
    EXPECT_EQ(out[1], (Pixel{10, 20, 30, 100}));
}

TEST(PicRotate, TransparentColoursStayOutAndUniformStaysUniform)
{
    // -17 degrees needs shears alone, 133 is one quarter turn plus 43 degrees, so shears are tried
    // with and without a turn before them.
    for (double angle : {30.0, -17.0, 133.0}) {
        auto source = filters::Patchy(23, 17, 9);
        source->SetHotspot(5, 4);
        auto recoloured = filters::RecolourTransparent(*source, 10);
        PicRotate f;
        auto a = Rotated(f, *source, angle), b = Rotated(f, *recoloured, angle);
        for (int y = 0; y < a->GetYSize(); ++y)
            for (int x = 0; x < a->GetXSize(); ++x) {
                ASSERT_EQ(MaskAt(*a, x, y), MaskAt(*b, x, y));
                // Where the result is invisible its colour carries no meaning and may differ
                // between the two.
                if (MaskAt(*a, x, y) < 255) {
                    ASSERT_EQ(At(*a, x, y), At(*b, x, y)) << angle;
                }
            }
        auto uniform = filters::Uniform(23, 17, {40, 50, 60}, 0, false);
        auto u = Rotated(f, *uniform, angle);
        int opaque = 0;
        for (int y = 0; y < u->GetYSize(); ++y)
            for (int x = 0; x < u->GetXSize(); ++x)
                if (MaskAt(*u, x, y) < 255) {
                    ASSERT_EQ(At(*u, x, y), (Rgb{40, 50, 60})) << angle << ": " << x << "," << y;
                    // Counts the fully opaque pixels; without the minimum demanded below, a result
                    // that is transparent all over would pass.
                    opaque += MaskAt(*u, x, y) == 0;
                }
        EXPECT_GT(opaque, 23 * 17 / 2);
        EXPECT_EQ(MaskAt(*u, 0, 0), 255) << "corners of the box are transparent";
    }
}

TEST(PicRotate, KeepsALargerResultAndReusesItsWorkPicture)
{
    auto source = filters::Uniform(10, 10, {1, 2, 3}, 0);
    PicRotate f;
    // Larger than the turn needs: Rotate keeps its 40 x 40, and what lies beyond the turned
    // picture is transparent.
    PDibPicture big(24, 40, 40, 1, 1);
    PDibPicture* result = &big;
    ASSERT_EQ(f.Rotate(source.get(), &result, 30), 0);
    EXPECT_EQ(result->GetXSize() * 100 + result->GetYSize(), 4040);
    EXPECT_EQ(MaskAt(big, 39, 39), 255);
    const PDibPicture* work = f.GetWorkPicture();
    auto small = Rotated(f, *source, 10);
    EXPECT_EQ(f.GetWorkPicture(), work) << "a smaller rotation reuses the work picture";
    EXPECT_LT(small->GetXSize(), 40);

    // A much smaller turn gives back what a large one took.
    auto large = filters::Uniform(300, 200, {1, 2, 3}, 0);
    Rotated(f, *large, 30);
    // The size is taken as a number at once, since the next turn may replace or resize the work
    // picture behind the pointer.
    const int64_t largeWork = int64_t(f.GetWorkPicture()->GetXSize()) * f.GetWorkPicture()->GetYSize();
    Rotated(f, *source, 30);
    const int64_t smallWork = int64_t(f.GetWorkPicture()->GetXSize()) * f.GetWorkPicture()->GetYSize();
    EXPECT_GT(largeWork, 300 * 200);
    EXPECT_LT(smallWork * 100, largeWork);
}

// Without the memory for its work picture a turn is refused as any other is, nothing thrown, and
// says it ran out of memory; the rotator turns a small picture afterwards. The child process gets
// 64 MB more address space than it holds: a 3000 x 3000 picture turned by 30 degrees needs some 200 MB of work picture.
TEST(PicRotate, ATurnWithoutMemoryForItsWorkIsRefused)
{
    if (VIVLET_UNDER_SANITIZER)
        GTEST_SKIP() << "a sanitizer's shadow memory does not fit an address-space limit";
    // The limit would also bind the tests that follow in the same process, so a child takes it.
    // Its return value names the step that failed, 0 meaning none.
    EXPECT_TRUE(RunInChildren(1, [](int) {
        // Both sources are made before the limit is set, so what runs short is the memory asked
        // for during the turn itself.
        auto large = filters::Uniform(3000, 3000, {1, 2, 3}, 0);
        auto small = filters::Uniform(10, 10, {1, 2, 3}, 0);
        PicRotate f;
        if (!LimitAddressSpaceToHeldAnd(rlim_t(64) << 20))
            return 1;
        try {
            PDibPicture* result = nullptr;
            if (f.Rotate(large.get(), &result, 30) != -1 || result || !f.RanOutOfMemory())
                return 2;
            // The same rotator must recover: the small turn succeeds and the out-of-memory flag of
            // the turn before is cleared.
            if (f.Rotate(small.get(), &result, 30) != 0 || !result || f.RanOutOfMemory())
                return 3;
            delete result;
        } catch (...) {
            return 4;
        }
        return 0;
    }));
}

TEST(PicRotate, RefusalsLeaveTheResultAlone)
{
    auto source = filters::Uniform(6, 6, {1, 2, 3}, 0);
    // Turning needs 24-bit colour. A picture with a mask alone is refused here, although both
    // scalers accept one.
    PDibPicture eight(8, 6, 6, 1, 1), maskOnly(24, 6, 6, 0, 1);
    PDibPicture existing(24, 3, 3, 1, 1);
    PDibPicture* result = &existing;
    PicRotate f;
    for (double angle : {std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_EQ(f.Rotate(source.get(), &result, angle), -1);
    EXPECT_EQ(f.Rotate(&eight, &result, 10), -1);
    EXPECT_EQ(f.Rotate(&maskOnly, &result, 10), -1);
    // A hot spot so far out that its place after the turn has no int is refused, not wrapped.
    constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
    // At 180 degrees y becomes 6 - hotY; for the smallest int that is 6 + 2147483648, past the
    // largest int of 2147483647.
    for (auto [hotX, hotY, angle] : {std::tuple{kMin, kMin, 90.0}, {kMin, kMin, 127.0}, {kMax, kMin, 180.0},
             {kMax, kMin, 270.0}, {kMax, 0, 180.0}, {0, kMin, 180.0}, {0, kMax, 1e-9}, {kMax, 0, 1e-9}}) {
        SCOPED_TRACE(std::to_string(hotX) + ", " + std::to_string(hotY) + " at " + std::to_string(angle));
        source->SetHotspot(hotX, hotY);
        EXPECT_EQ(f.Rotate(source.get(), &result, angle), -1);
    }
    // Without this reset the last hot spot would get the turn below refused as well.
    source->SetHotspot(0, 0);
    EXPECT_EQ(existing.GetXSize(), 3);
    BITMAPINFOHEADER *colour = nullptr, *mask = nullptr;
    ASSERT_EQ(f.Rotate(source->GetPic(), nullptr, &colour, &mask, 90), 0) << "a source without mask is opaque";
    // The picture takes over both new DIBs and frees them.
    PDibPicture fromDibs(24, colour, mask, 0, nullptr, nullptr, true);
    // (1,3) is the first pixel inside the margin of one column and three rows.
    EXPECT_EQ(MaskAt(fromDibs, 1, 3), 0);
}

// A picture can be turned when its result and the work picture its shears need are sizes a
// picture may have: a wide panorama whose result fits may still need a work picture that does
// not. What it answers is what a turn does.
TEST(PicRotate, CanTurnAnswersWhatATurnDoes)
{
    int width = 0, height = 0;
    ASSERT_TRUE(PicRotate::CanTurn(40, 30, 30, &width, &height));
    auto source = filters::Patchy(40, 30, 3);
    PicRotate f;
    auto turned = Rotated(f, *source, 30);
    ASSERT_TRUE(turned);
    // The predicted size has to equal the one Rotate builds, its margin included.
    EXPECT_EQ(width, turned->GetXSize());
    EXPECT_EQ(height, turned->GetYSize());
    EXPECT_TRUE(PicRotate::CanTurn(8000, 1500, 30));
    EXPECT_FALSE(PicRotate::CanTurn(16384, 1024, 30, &width, &height));
    // The turned box is about 10750 * cos 30 + 1000 * sin 30 = 9810 wide and 6241 high, which a
    // picture may have, so it is the shears in between that rule the turn out.
    EXPECT_FALSE(PicRotate::CanTurn(10750, 1000, 30, &width, &height)) << "its shears need more than a picture holds";
    // Reads width and height after a false answer, so CanTurn has to store the size even when it
    // refuses.
    EXPECT_TRUE(PDibPicture::IsLegalSize(width, height)) << "though its result fits";
    EXPECT_FALSE(PicRotate::CanTurn(40, 30, std::numeric_limits<double>::infinity()));
    // Sides no picture may have are refused without adding to them.
    for (auto [w, h] : { std::pair { INT_MAX, 1 }, { 1, INT_MAX }, { INT_MAX, INT_MAX }, { INT_MAX - 3, 0 } })
        EXPECT_FALSE(PicRotate::CanTurn(w, h, 30)) << w << " x " << h;
}

} // namespace
