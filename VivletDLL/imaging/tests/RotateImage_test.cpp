/*
 * Checks the turning and mirroring of 24-bit pictures with their masks: the weight table,
 * refusals, exact quarter turns and resampled turns. A test builds a picture, passes it to
 * SetImage and then asks for a turn, which yields new DIBs or a new picture for the test to
 * release or wrap. SetImage settles the crop box, so the order of settings and calls matters. The
 * hot spot goes in and comes back turned through the same two ints. Pairs of sizes or hot spots
 * are often compared as one number, ten times the first plus the second.
 */
#include "imaging/RotateImage.h"
#include "FilterFixtures.h"

#include "win32/MessageBox.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace {

using filters::At;
using filters::MaskAt;
using filters::Rgb;

// The sample point is given in 64ths of a pixel, and pixel number 2 is the one it lies in. The
// factor 0.000439453125 is 1.8 / 4096, so a neighbour one whole pixel away, 64 units, weighs
// exp(-1.8) of the full 65535.
TEST(RotateImage, WeightTableEntries)
{
    EXPECT_EQ(RotateImage::Weight(0, 0, 2, 2), 65535) << "the sample point on the pixel";
    EXPECT_EQ(RotateImage::Weight(0, 0, 2, 3), int(65535 * std::exp(-1.8)));
    EXPECT_EQ(RotateImage::Weight(32, 32, 2, 2), int(65535 * std::exp(-0.000439453125 * 2048)));
    // Pixel 0 lies two before the sample's own, which makes 63 + 2 * 64 = 191 one way; pixel 5
    // lies three after it, which makes 3 * 64 - 0 = 192 the other way.
    EXPECT_EQ(RotateImage::Weight(63, 0, 0, 5), int(65535 * std::exp(-0.000439453125 * (191.0 * 191 + 192 * 192))));
}

// Collects message box texts while it lives. The hook holds this object's address, so the object
// must not be copied or moved, and the destructor takes the hook out before the vector is gone.
struct Boxes {
    std::vector<std::string> texts;
    Boxes()
    {
        SetMessageBoxHook([this](HWND, const char* text, const char*, UINT) {
            texts.push_back(text);
            return IDOK;
        });
    }
    ~Boxes() { SetMessageBoxHook(nullptr); }
};

TEST(RotateImage, SetImageRefusesWithItsTextsAndForgetsTheImage)
{
    Boxes boxes;
    auto good = filters::Uniform(4, 3, {1, 2, 3}, 0);
    PDibPicture eight(8, 4, 3, 1, 0), wide(24, 5, 3, 0, 1);
    BITMAPINFOHEADER* deep = PDibPicture::CreateDib(24, 4, 3);
    RotateImage r;
    ASSERT_EQ(r.SetImage(good->GetPic(), good->GetMask()), 0);
    EXPECT_EQ(r.SetImage(eight.GetPic(), nullptr), -3);
    // Both start at 1 so that a refused Rotate that wrote to them would show in the check for 11
    // further down.
    int hx = 1, hy = 1;
    BITMAPINFOHEADER *colour = nullptr, *mask = nullptr;
    EXPECT_EQ(r.Rotate(30, hx, hy, colour, mask), -4) << "a failed SetImage forgets the image";
    EXPECT_EQ(r.SetImage(good->GetPic(), wide.GetMask()), -1);
    // The DIB has the right size but 24 bits, so it gets past the size check and fails on its
    // depth.
    EXPECT_EQ(r.SetImage(good->GetPic(), deep), -2);
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"Pic is not TrueColor",
                               "Pic and Mask don't belong together,\n(size is different)",
                               "Mask is not a grayscale picture"}));
    // The refusal just before dropped the image. Without setting a good one again, Rotate would
    // answer -4 as above and the quality and angle refusals would not be reached.
    ASSERT_EQ(r.SetImage(good->GetPic(), good->GetMask()), 0);
    r.SetQuality(1);
    EXPECT_EQ(r.Rotate(30, hx, hy, colour, mask), -5);
    EXPECT_EQ(colour, nullptr);
    EXPECT_EQ(hx * 10 + hy, 11);
    r.SetQuality(0);
    EXPECT_EQ(r.Rotate(std::nan(""), hx, hy, colour, mask), -1);
    PDibPicture::DeleteDib(deep);
}

// A picture with a visible box inside a transparent frame (mask 250 counts as hidden at the
// default tolerance 245).
std::unique_ptr<PDibPicture> Framed()
{
    // The box covers columns 2 to 6 and rows 1 to 4, so it is 5 x 4, with mask values 0, 60 and
    // 120. No two pixels share a colour, so a pixel that lands in the wrong place is noticed.
    return filters::Painted(9, 7, [](int x, int y) { return Rgb{uint8_t(x * 20), uint8_t(y * 30), 77}; },
        [](int x, int y) { return x >= 2 && x <= 6 && y >= 1 && y <= 4 ? (x + y) % 3 * 60 : 250; });
}

TEST(RotateImage, QuarterTurnsCropAndTurnExactly)
{
    auto source = Framed();
    RotatePDibPic r(nullptr);
    source->SetHotspot(3, 2);
    ASSERT_EQ(r.SetImage(source.get()), 0);
    PDibPicture* result = nullptr;
    ASSERT_EQ(r.Rotate(90, result), 0);
    std::unique_ptr<PDibPicture> owned(result);
    ASSERT_EQ(result->GetXSize() * 10 + result->GetYSize(), 45) << "the 5 x 4 box turned";
    // With left 2 and high 4, source pixel (3, 1) lands on (4 - 1, 3 - 2) = (3, 1), and the hot
    // spot (3, 2) on (4 - 2, 3 - 2) = (2, 1).
    EXPECT_EQ(At(*result, 4 - 1, 3 - 2), At(*source, 3, 1)) << "(x, y) goes to (high - y, x - left)";
    EXPECT_EQ(result->GetHotX() * 10 + result->GetHotY(), 21);

    // Four quarter turns give the box back.
    auto box = filters::Painted(5, 4, [&](int x, int y) { return At(*source, x + 2, y + 1); },
        [&](int x, int y) { return MaskAt(*source, x + 2, y + 1); });
    // All pixels of the box are visible, so no turn crops anything and the size runs 5 x 4, 4 x 5
    // and back. The pointer is a plain one; the results stay alive in keep because the next round
    // reads from them.
    PDibPicture* current = box.get();
    std::vector<std::unique_ptr<PDibPicture>> keep;
    for (int k = 0; k < 4; ++k) {
        RotatePDibPic turn(nullptr);
        ASSERT_EQ(turn.SetImage(current), 0);
        int hx = 0, hy = 0;
        BITMAPINFOHEADER *c = nullptr, *m = nullptr;
        ASSERT_EQ(turn.RotateSimple(90, hx, hy, c, m), 0);
        keep.push_back(std::make_unique<PDibPicture>(24, c, m, 0, nullptr, nullptr, true));
        current = keep.back().get();
    }
    EXPECT_EQ(fixture::Take(*current), fixture::Take(*box));
}

TEST(RotateImage, ToleranceActsAtTheNextSetImage)
{
    auto source = Framed();
    RotateImage r;
    ASSERT_EQ(r.SetImage(source->GetPic(), source->GetMask()), 0);
    // The crop box was found with the tolerance in force at SetImage, so the turn by 0 that
    // follows still gives 5 x 4.
    r.SetMaskTolerance(255);
    int hx = 0, hy = 0;
    BITMAPINFOHEADER *c = nullptr, *m = nullptr;
    ASSERT_EQ(r.RotateSimple(0, hx, hy, c, m), 0);
    EXPECT_EQ(c->biWidth * 10 + c->biHeight, 54) << "the old box";
    // The caller owns both DIBs, and the same pointers receive the next result, so they are freed
    // first.
    PDibPicture::DeleteDib(c);
    PDibPicture::DeleteDib(m);
    ASSERT_EQ(r.SetImage(source->GetPic(), source->GetMask()), 0);
    ASSERT_EQ(r.RotateSimple(0, hx, hy, c, m), 0);
    EXPECT_EQ(c->biWidth * 10 + c->biHeight, 97) << "mask 250 counts as visible now";
    PDibPicture::DeleteDib(c);
    PDibPicture::DeleteDib(m);
}

TEST(RotateImage, GaussianRotationLendsNoTransparentColourAndKeepsUniformColour)
{
    // The two inputs share their masks and differ only in the colour beneath fully transparent
    // pixels. If that colour were weighted in, the visible pixels of the two results would differ.
    auto source = filters::Patchy(21, 15, 2);
    auto recoloured = filters::RecolourTransparent(*source, 3);
    for (double angle : {30.0, 200.0}) {
        std::unique_ptr<PDibPicture> results[2];
        PDibPicture* inputs[2] = {source.get(), recoloured.get()};
        for (int k = 0; k < 2; ++k) {
            RotatePDibPic r(nullptr);
            inputs[k]->SetHotspot(10, 7);
            ASSERT_EQ(r.SetImage(inputs[k]), 0);
            PDibPicture* result = nullptr;
            ASSERT_EQ(r.Rotate(angle, result), 0);
            results[k].reset(result);
        }
        PDibPicture& a = *results[0];
        for (int y = 0; y < a.GetYSize(); ++y)
            for (int x = 0; x < a.GetXSize(); ++x) {
                ASSERT_EQ(MaskAt(a, x, y), MaskAt(*results[1], x, y));
                // Colour beneath a mask of 255 is not seen, so it is left out of the comparison.
                if (MaskAt(a, x, y) < 255) {
                    ASSERT_EQ(At(a, x, y), At(*results[1], x, y));
                }
            }
    }
    // A weighted mean of equal colours gives that colour back only when it is divided by the same
    // weights that were summed. One colour under a patchy mask therefore exposes a wrong divisor
    // or a rounding loss at the edges.
    auto uniform = filters::Patchy(21, 15, 4);
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 21; ++x)
            std::memcpy(uniform->GetDataRow(y, x), "\x11\x22\x33", 3);
    RotatePDibPic r(nullptr);
    ASSERT_EQ(r.SetImage(uniform.get()), 0);
    PDibPicture* result = nullptr;
    ASSERT_EQ(r.Rotate(30, result), 0);
    std::unique_ptr<PDibPicture> owned(result);
    EXPECT_EQ(At(*result, 0, 0), (Rgb{255, 255, 255})) << "where nothing contributed: white";
    EXPECT_EQ(MaskAt(*result, 0, 0), 255);
    for (int y = 0; y < result->GetYSize(); ++y)
        for (int x = 0; x < result->GetXSize(); ++x) {
            if (MaskAt(*result, x, y) < 255) {
                ASSERT_EQ(At(*result, x, y), (Rgb{0x11, 0x22, 0x33}));
            }
        }
}

TEST(RotateImage, WithoutMaskTheBorderLightensAndTheResultHasAMask)
{
    auto source = filters::Uniform(12, 12, {0, 0, 0}, 0, false);
    RotateImage r;
    ASSERT_EQ(r.SetImage(source->GetPic(), nullptr), 0);
    int hx = 6, hy = 6;
    BITMAPINFOHEADER *c = nullptr, *m = nullptr;
    ASSERT_EQ(r.Rotate(30, hx, hy, c, m), 0);
    ASSERT_NE(m, nullptr);
    PDibPicture result(24, c, m, 0, nullptr, nullptr, true);
    // After the turn hx and hy point at the place where the source's (6, 6) went, well inside the
    // black square.
    EXPECT_EQ(At(result, hx, hy), (Rgb{0, 0, 0}));
    EXPECT_EQ(MaskAt(result, hx, hy), 0);
    // Scans the row through the hot spot for a partly covered edge pixel. Black source pixels
    // alone would leave blue at 0, so anything above it comes from the white outside.
    bool lighter = false;
    for (int x = 0; x < result.GetXSize(); ++x)
        lighter = lighter || (MaskAt(result, x, hy) > 0 && MaskAt(result, x, hy) < 255 && At(result, x, hy).b > 0);
    EXPECT_TRUE(lighter);
}

// A visible box one pixel wide turns like a wider one: told by the angle, not by its corners.
TEST(RotateImage, AOnePixelColumnTurnsByItsAngle)
{
    // Columns of 100 visible pixels, one and two wide, about the middle of the column.
    auto column = [](int wide) {
        return filters::Painted(
            30, 120, [](int, int) { return Rgb{10, 20, 30}; },
            [wide](int x, int y) { return x >= 15 && x < 15 + wide && y >= 10 && y < 110 ? 0 : 255; });
    };
    struct Shape {
        int width, height;
        bool rising; // visible pixels further right lie further up
    };
    // Measures the pixels that are more than half visible: their bounding box, and the sign of the
    // covariance of x and y, which tells the lean. With no such pixel the width comes out hugely
    // negative without overflowing, and the size checks fail.
    auto shape = [](PDibPicture& p) {
        int left = INT_MAX, right = -1, low = INT_MAX, high = -1;
        double sx = 0, sy = 0, sxy = 0, n = 0;
        for (int y = 0; y < p.GetYSize(); ++y)
            for (int x = 0; x < p.GetXSize(); ++x)
                if (MaskAt(p, x, y) < 128) {
                    left = std::min(left, x), right = std::max(right, x);
                    low = std::min(low, y), high = std::max(high, y);
                    sx += x, sy += y, sxy += double(x) * y, ++n;
                }
        return Shape{right - left + 1, high - low + 1, n > 0 && sxy - sx * sy / n > 0};
    };
    // The angles lie on both sides of 45 and include one past 90. An upright column turns towards
    // (-sin, cos), so it leans left at 10 to 60 degrees and is rising only at 135, where both
    // parts are negative.
    for (double angle : {10.0, 30.0, 44.0, 46.0, 60.0, 135.0}) {
        SCOPED_TRACE(angle);
        Shape shapes[2];
        for (int wide = 1; wide <= 2; ++wide) {
            auto source = column(wide);
            source->SetHotspot(15, 60);
            RotatePDibPic r(nullptr);
            ASSERT_EQ(r.SetImage(source.get()), 0);
            PDibPicture* result = nullptr;
            ASSERT_EQ(r.Rotate(angle, result), 0);
            std::unique_ptr<PDibPicture> owned(result);
            shapes[wide - 1] = shape(*result);
        }
        const double t = angle * 3.14159265358979 / 180;
        // The centres of 100 pixels in a line are 99 apart from end to end, plus one pixel for the
        // ends. At 30 degrees that is 99 * 0.5 + 1 = 50.5 wide and about 86.7 high.
        EXPECT_NEAR(shapes[0].width, 99 * std::fabs(std::sin(t)) + 1, 3);
        EXPECT_NEAR(shapes[0].height, 99 * std::fabs(std::cos(t)) + 1, 3);
        EXPECT_EQ(shapes[0].rising, shapes[1].rising) << "turned the same way as a wider column";
        EXPECT_NEAR(shapes[0].width, shapes[1].width, 2);
    }
}

// A turn whose result would exceed the size a picture may have is refused with its own code,
// the arguments left as they were.
TEST(RotateImage, AResultBeyondThePictureSizeLimitIsRefused)
{
    // At 45 degrees the strip needs about 28286 pixels each way, some 2.4 billion bytes in 24
    // bits. At 0.02 degrees it only gains about 14 rows.
    auto strip = filters::Uniform(40000, 3, {1, 2, 3}, 0);
    RotateImage r;
    ASSERT_EQ(r.SetImage(strip->GetPic(), strip->GetMask()), 0);
    int hx = 7, hy = 1;
    BITMAPINFOHEADER *c = nullptr, *m = nullptr;
    EXPECT_EQ(r.Rotate(45, hx, hy, c, m), RotateImage::kResultTooLarge);
    EXPECT_EQ(hx * 10 + hy, 71);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(m, nullptr);
    ASSERT_EQ(r.Rotate(0.02, hx, hy, c, m), 0) << "a slight turn still fits";
    PDibPicture::DeleteDib(c);
    PDibPicture::DeleteDib(m);
}

// A hot spot at the ends of the int range: turned, it either still fits an int, or the turn is
// refused with its own code and the arguments left as they were; in both routines.
TEST(RotateImage, HotspotsAtTheIntEdgesTurnOrAreRefused)
{
    // Held as a double so that the expected values and differences below cannot overflow an int.
    constexpr double kHigh = INT_MAX;
    struct Row {
        const char* what;
        double degrees;
        int hotX, hotY;
        int code;
        // Compared only where code is 0; the zeros in the refused rows are not read.
        double turnedX, turnedY;
    } rows[] = {
        { "quarter turn, from the low end", 90, 0, INT_MIN, RotateImage::kHotspotTooFar, 0, 0 },
        { "quarter turn, from the high end", 90, 0, INT_MAX, 0, -kHigh, 0 },
        { "half turn, from the low end", 180, INT_MIN, 0, RotateImage::kHotspotTooFar, 0, 0 },
        { "half turn, from the high end", 180, INT_MAX, INT_MAX, 0, -kHigh, -kHigh },
        { "a slight turn is none", 1e-9, 0, INT_MAX, 0, 0, kHigh },
        { "resampled, still in range", 30, 0, INT_MAX, 0, -kHigh / 2 + 2, kHigh * std::sqrt(3) / 2 + 2 },
        { "resampled, out of range", 45, INT_MAX, INT_MAX, RotateImage::kHotspotTooFar, 0, 0 },
        { "resampled, out of range below", 45, INT_MIN, INT_MIN, RotateImage::kHotspotTooFar, 0, 0 },
    };
    // With a single pixel, left and high are 0 and a quarter turn takes y to -y. INT_MAX becomes
    // -INT_MAX, which fits, while INT_MIN would become INT_MAX + 1. At 45 degrees (INT_MAX,
    // INT_MAX) turns to a y of about 1.41 * INT_MAX.
    auto dot = filters::Uniform(1, 1, {9, 8, 7}, 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        RotateImage r;
        ASSERT_EQ(r.SetImage(dot->GetPic(), dot->GetMask()), 0);
        int hx = row.hotX, hy = row.hotY;
        BITMAPINFOHEADER *c = nullptr, *m = nullptr;
        ASSERT_EQ(r.Rotate(row.degrees, hx, hy, c, m), row.code);
        if (row.code != 0) {
            EXPECT_EQ(hx, row.hotX);
            EXPECT_EQ(hy, row.hotY);
            EXPECT_EQ(c, nullptr);
            continue;
        }
        EXPECT_NEAR(hx, row.turnedX, 2);
        EXPECT_NEAR(hy, row.turnedY, 2);
        PDibPicture::DeleteDib(c);
        PDibPicture::DeleteDib(m);
    }
}

TEST(MirrorImage, TwiceGivesTheBitmapBack)
{
    auto source = fixture::RandomPicture(24, 5, 3, true, true, 8);
    auto before = fixture::Take(*source);
    MirrorImage(source->GetPic(), source->GetMask());
    // The snapshot holds rows without padding, so in a width of 5 pixel (2, 1) is number 1 * 5 + 2
    // = 7. Bytes 12 to 14 are column 4 of row 0, and mask byte 10 is column 0 of row 2.
    EXPECT_EQ(At(*source, 2, 1), (Rgb{before.data[3 * 7], before.data[3 * 7 + 1], before.data[3 * 7 + 2]}))
        << "the middle column stays";
    EXPECT_EQ(At(*source, 0, 0), (Rgb{before.data[12], before.data[13], before.data[14]}));
    EXPECT_EQ(MaskAt(*source, 4, 2), before.mask[10]);
    MirrorImage(source->GetPic(), source->GetMask());
    EXPECT_EQ(fixture::Take(*source), before);

    PDibPicture eight(8, 3, 1, 1, 0);
    eight.GetDataRow(0)[0] = 1, eight.GetDataRow(0)[2] = 3;
    MirrorImage(eight.GetPic(), nullptr);
    EXPECT_EQ(eight.GetDataRow(0)[0], 3);
    BITMAPINFOHEADER* four = PDibPicture::CreateDib(4, 4, 1);
    // The pixels start behind the 40-byte header and the 16 palette entries of 4 bytes. One byte
    // holds two pixels here, 1 and 2, which a mirrored row of four would move into its second
    // byte.
    uint8_t* row = reinterpret_cast<uint8_t*>(four) + 40 + 64;
    row[0] = 0x12;
    MirrorImage(four, nullptr);
    EXPECT_EQ(row[0], 0x12) << "other depths stay";
    PDibPicture::DeleteDib(four);
}

} // namespace
