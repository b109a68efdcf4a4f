/*
 * Checks brightness, shrink, scale and rotate filters on small generated pictures, comparing the
 * return code, the result's size and selected pixels. A filter takes its input as a picture or as
 * colour and mask bitmaps, and hands back either kind through out-pointers; `RunForm` and the call
 * structs reduce these combinations to one picture that a test can inspect. An out-pointer is also
 * an input: what it points to beforehand may be reused, rebuilt or left alone. The tests cover all
 * three outcomes, along with refused input, exhausted memory and an abort halfway. A code of -1
 * means failure, while the meaning of 1 depends on the filter.
 */
#include "imaging/PicBrightness.h"
#include "imaging/PicShrink.h"
#include "FilterFixtures.h"
#include "AddressSpace.h"
#include "ForkedProcesses.h"
#include "imaging/PicQuickScale.h"
#include "imaging/PicRotate.h"
#include "imaging/PicScale.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <functional>

namespace {

using filters::At;
using filters::MaskAt;
using filters::Rgb;

// The four forms of one filter call, each giving its result as a picture for comparison.
enum class Form { PictureToPicture, DibsToPicture, PictureToDibs, DibsToDibs };
const Form kForms[] = {Form::PictureToPicture, Form::DibsToPicture, Form::PictureToDibs, Form::DibsToDibs};

// The argument types at each `call` select the overload, so a functor must offer all four
// signatures. The code is stored before the result is looked at, so a failing call still reports
// it and then yields null. Bitmap results are wrapped in a picture with the depth fixed at 24,
// which leaves 8-bit sources to be tested without this helper.
template <typename Call>
std::unique_ptr<PDibPicture> RunForm(Form form, PDibPicture& source, Call call, int* code = nullptr)
{
    PDibPicture* result = nullptr;
    BITMAPINFOHEADER *colour = nullptr, *mask = nullptr;
    int c = 0;
    switch (form) {
    case Form::PictureToPicture: c = call(&source, &result); break;
    case Form::DibsToPicture: c = call(source.GetPic(), source.GetMask(), &result); break;
    case Form::PictureToDibs: c = call(&source, &colour, &mask); break;
    case Form::DibsToDibs: c = call(source.GetPic(), source.GetMask(), &colour, &mask); break;
    }
    if (code)
        *code = c;
    if (result)
        return std::unique_ptr<PDibPicture>(result);
    // A colour bitmap without a mask still counts as a result; only the absence of both means that
    // the call produced nothing.
    if (!colour && !mask)
        return nullptr;
    return std::make_unique<PDibPicture>(24, colour, mask, 0, nullptr, nullptr, true);
}

// Binds a filter and its offset so that `RunForm` can supply just the source and the out-pointers.
// The filter is held by reference and must outlive the call.
struct BrightnessCall {
    PicBrightness& f;
    int offset;
    int operator()(PDibPicture* s, PDibPicture** r) { return f.Brightness(s, r, offset); }
    int operator()(BITMAPINFOHEADER* c, BITMAPINFOHEADER* m, PDibPicture** r) { return f.Brightness(c, m, r, offset); }
    int operator()(PDibPicture* s, BITMAPINFOHEADER** c, BITMAPINFOHEADER** m) { return f.Brightness(s, c, m, offset); }
    int operator()(BITMAPINFOHEADER* c, BITMAPINFOHEADER* m, BITMAPINFOHEADER** rc, BITMAPINFOHEADER** rm)
    {
        return f.Brightness(c, m, rc, rm, offset);
    }
};

// The reference matters here: `Shrink` leaves the box it found in the filter, and the test reads
// it from the same object with `GetOffsets` after `RunForm` has returned.
struct ShrinkCall {
    PicShrink& f;
    int threshold;
    int operator()(PDibPicture* s, PDibPicture** r) { return f.Shrink(s, r, threshold); }
    int operator()(BITMAPINFOHEADER* c, BITMAPINFOHEADER* m, PDibPicture** r) { return f.Shrink(c, m, r, threshold); }
    int operator()(PDibPicture* s, BITMAPINFOHEADER** c, BITMAPINFOHEADER** m) { return f.Shrink(s, c, m, threshold); }
    int operator()(BITMAPINFOHEADER* c, BITMAPINFOHEADER* m, BITMAPINFOHEADER** rc, BITMAPINFOHEADER** rm)
    {
        return f.Shrink(c, m, rc, rm, threshold);
    }
};

// The code tells whether a colour byte ended at 0 or 255, not whether a value was cut off. That is
// why an offset of 0 gives 1 for {0, 20, 30}, where nothing changes. With -15, {10, 20, 30}
// becomes {0, 5, 15} because 10 - 15 stops at 0; with 20, the 240 stops at 255.
TEST(PicBrightness, ShiftsEveryColourByteAndReportsClipping)
{
    struct Case {
        Rgb colour;
        int offset;
        Rgb expected;
        int clipped;
    } cases[] = {
        {{10, 20, 30}, 0, {10, 20, 30}, 0},
        {{0, 20, 30}, 0, {0, 20, 30}, 1},
        {{10, 255, 30}, 0, {10, 255, 30}, 1},
        {{10, 20, 30}, 15, {25, 35, 45}, 0},
        {{10, 20, 30}, -15, {0, 5, 15}, 1},
        {{200, 240, 30}, 20, {220, 255, 50}, 1},
    };
    for (const Case& c : cases)
        for (Form form : kForms) {
            // The picture is 5 x 3, so the pixel read below at (4, 2) is the last one of the last
            // row, and a loop that stops early in either direction would be noticed.
            auto source = filters::Uniform(5, 3, c.colour, 77);
            PicBrightness f;
            int code = 0;
            auto result = RunForm(form, *source, BrightnessCall{f, c.offset}, &code);
            ASSERT_TRUE(result);
            EXPECT_EQ(code, c.clipped) << c.offset << " form " << int(form);
            EXPECT_EQ(At(*result, 4, 2), c.expected);
            EXPECT_EQ(MaskAt(*result, 4, 2), 77) << "the mask is copied, not shifted";
        }
}

TEST(PicBrightness, EightBitIndicesMoveToo)
{
    PDibPicture source(8, 4, 2, 1, 0);
    // The added 1 keeps the smallest index at 1, since a byte ending at a limit would turn the
    // code into 1. Pixel (3, 1) holds 30 + 1 + 1 = 32 and must become 35.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            *source.GetDataRow(y, x) = static_cast<uint8_t>(10 * x + y + 1);
    PicBrightness f;
    PDibPicture* result = nullptr;
    EXPECT_EQ(f.Brightness(&source, &result, 3), 0);
    std::unique_ptr<PDibPicture> owned(result);
    EXPECT_EQ(result->GetFlags() & Picture::k24Bit, 0u);
    EXPECT_EQ(*result->GetDataRow(1, 3), 35);
}

// Passing the source bitmap as the result asks for the shift to be done in its own bytes, so both
// the pointer and the row fetched beforehand must stay valid.
TEST(PicBrightness, WorksInPlaceThroughTheBitmapForm)
{
    BITMAPINFOHEADER* colour = PDibPicture::CreateDib(24, 3, 2);
    std::unique_ptr<PDibPicture> keep(new PDibPicture(24, colour, nullptr, 0, nullptr, nullptr, true));
    uint8_t* row = keep->GetDataRow(1);
    // A row has 3 x 3 = 9 colour bytes, so these are its first and last. The untouched bytes start
    // at 0 and go to 5 in the first call, which therefore reports no clipping; shifting by -5
    // brings them back to 0 and gives the code 1.
    row[0] = 100, row[8] = 7;
    BITMAPINFOHEADER* resultColour = colour;
    BITMAPINFOHEADER* resultMask = nullptr;
    PicBrightness f;
    EXPECT_EQ(f.Brightness(colour, nullptr, &resultColour, &resultMask, 5), 0);
    EXPECT_EQ(resultColour, colour) << "the bitmap is kept";
    EXPECT_EQ(resultMask, nullptr);
    EXPECT_EQ(row[0], 105);
    EXPECT_EQ(row[8], 12);
    // The picture form on itself likewise.
    PDibPicture* self = keep.get();
    EXPECT_EQ(f.Brightness(self, &self, -5), 1) << "the bytes that were 0 clip again";
    EXPECT_EQ(self, keep.get());
    EXPECT_EQ(row[0], 100);
}

TEST(PictureCalc, ReusesAMatchingResultAndRemakesAnyOther)
{
    auto source = filters::Uniform(6, 4, {1, 2, 3}, 0);
    PicBrightness f;
    PDibPicture same(24, 6, 4, 1, 1);
    // The row table's address serves as evidence: had the buffers been made anew, it would be
    // expected to differ even though the picture object is the same.
    uint8_t** rows = same.GetDataRowTable();
    same.SetHotspot(9, 9);
    PDibPicture* result = &same;
    ASSERT_EQ(f.Brightness(source.get(), &result, 1), 0);
    EXPECT_EQ(result, &same);
    EXPECT_EQ(same.GetDataRowTable(), rows) << "buffers kept";
    EXPECT_EQ(At(same, 5, 3), (Rgb{2, 3, 4}));
    EXPECT_EQ(same.GetHotX(), 0) << "hot spot from the source";

    // Each of these differs from the wanted result in one respect: height, missing mask or depth.
    // The object must survive with its contents rebuilt, because the caller's pointer still refers
    // to it. The sum 6 x 100 + 4 = 604 checks width and height together.
    PDibPicture taller(24, 6, 5, 1, 1), noMask(24, 6, 4, 1, 0), eightBit(8, 6, 4, 1, 1);
    for (PDibPicture* other : {&taller, &noMask, &eightBit}) {
        PDibPicture* r = other;
        ASSERT_EQ(f.Brightness(source.get(), &r, 1), 0);
        EXPECT_EQ(r, other);
        EXPECT_EQ(r->GetXSize() * 100 + r->GetYSize(), 604);
        EXPECT_NE(r->GetMask(), nullptr);
        EXPECT_TRUE(r->Is24Bit());
    }

    // Bitmap results: a matching bitmap stays, a wrong one is replaced, an unwanted one freed.
    auto opaque = filters::Uniform(6, 4, {1, 2, 3}, 0, false);
    PDibPicture opaqueResult(24, 6, 4, 1, 0);
    PDibPicture* r = &opaqueResult;
    EXPECT_EQ(f.Brightness(opaque.get(), &r, 1), 0) << "two absent masks are not one shared plane";
    EXPECT_EQ(At(opaqueResult, 0, 0), (Rgb{2, 3, 4}));
    BITMAPINFOHEADER* colour = PDibPicture::CreateDib(24, 6, 4);
    // An opaque source has no mask to give, so this bitmap has to go and its pointer must become
    // null; a stale pointer would look like a valid mask to the caller.
    BITMAPINFOHEADER* mask = PDibPicture::CreateDib(8, 6, 4);
    BITMAPINFOHEADER* kept = colour;
    ASSERT_EQ(f.Brightness(opaque.get(), &colour, &mask, 0), 0);
    EXPECT_EQ(colour, kept);
    EXPECT_EQ(mask, nullptr);
    // Both pointers may change in this call: the 2 x 2 bitmap gives way to a 6 x 4 one, and the
    // null mask is filled in. The bitmaps deleted at the end are therefore the ones the pointers
    // hold by then.
    BITMAPINFOHEADER* small = PDibPicture::CreateDib(24, 2, 2);
    ASSERT_EQ(f.Brightness(source.get(), &small, &mask, 0), 0);
    EXPECT_EQ(small->biWidth * 100 + small->biHeight, 604);
    ASSERT_NE(mask, nullptr);
    for (BITMAPINFOHEADER* dib : {colour, small, mask})
        PDibPicture::DeleteDib(dib);
}

// Both sources are 4 x 3 and carry an original size of 40 x 30, but merely storing it with
// `SetOrigSize` is not enough. The first result reports 4030, that is 40 x 30, while the second
// falls back on its own size and reports 403.
TEST(PictureCalc, OriginalSizePassesOnOnlyWhenCalculated)
{
    PicBrightness f;
    filters::CalculatedOrigSize calculated(4, 3, 40, 30);
    PDibPicture plain(24, 4, 3, 1, 1);
    plain.SetOrigSize(40, 30);
    PDibPicture* a = nullptr;
    PDibPicture* b = nullptr;
    f.Brightness(&calculated, &a, 0);
    f.Brightness(&plain, &b, 0);
    std::unique_ptr<PDibPicture> ownA(a), ownB(b);
    EXPECT_EQ(a->GetOrigXSize() * 100 + a->GetOrigYSize(), 4030);
    EXPECT_EQ(b->GetOrigXSize() * 100 + b->GetOrigYSize(), 403);
}

// A refusal must come before the result is touched. `existing` is 2 wide with hot spot x at 5, so
// 2 x 10 + 5 = 25 afterwards, together with the unchanged row table, shows that it was neither
// resized nor given the source's hot spot.
TEST(PictureCalc, RefusedInputLeavesTheResultAlone)
{
    PicBrightness bright;
    PicShrink shrink;
    PDibPicture maskOnly(24, 4, 4, 0, 1);
    auto noMask = filters::Uniform(4, 4, {1, 2, 3}, 0, false);
    auto good = filters::Uniform(4, 4, {1, 2, 3}, 0);
    BITMAPINFOHEADER* wideMask = PDibPicture::CreateDib(-8, 5, 4);
    BITMAPINFOHEADER* deepMask = PDibPicture::CreateDib(24, 4, 4);
    BITMAPINFOHEADER* fourBit = PDibPicture::CreateDib(4, 4, 4);

    PDibPicture existing(24, 2, 2, 1, 1);
    existing.SetHotspot(5, 6);
    PDibPicture* result = &existing;
    uint8_t** rows = existing.GetDataRowTable();
    EXPECT_EQ(bright.Brightness(&maskOnly, &result, 1), -1) << "no colour";
    EXPECT_EQ(shrink.Shrink(&maskOnly, &result, 1), -1);
    EXPECT_EQ(shrink.Shrink(noMask.get(), &result, 1), -1) << "shrink needs a mask";
    EXPECT_EQ(bright.Brightness(good->GetPic(), wideMask, &result, 1), -1) << "mask of another size";
    EXPECT_EQ(bright.Brightness(good->GetPic(), deepMask, &result, 1), -1) << "mask not 8 bits";
    EXPECT_EQ(bright.Brightness(fourBit, nullptr, &result, 1), -1) << "4-bit colour";
    EXPECT_EQ(result, &existing);
    EXPECT_EQ(existing.GetDataRowTable(), rows);
    EXPECT_EQ(existing.GetXSize() * 10 + existing.GetHotX(), 25);
    // Shrinking changes the size, so unlike a brightness shift it is refused when source and
    // result are the same picture.
    result = good.get();
    EXPECT_EQ(shrink.Shrink(good.get(), &result, 255), -1) << "only brightness takes its own source as result";

    BITMAPINFOHEADER* colour = nullptr;
    EXPECT_EQ(bright.Brightness(good.get(), &colour, nullptr, 0), -1) << "no out-pointer for the mask";
    EXPECT_EQ(colour, nullptr);
    for (BITMAPINFOHEADER* dib : {wideMask, deepMask, fourBit})
        PDibPicture::DeleteDib(dib);
}

// Without the memory for its result a filter fails and leaves the out-pointers null (an existing
// result picture is left empty); nothing is thrown and nothing made is kept. The child process gets
// a little more address space than it holds: room for no plane of a 7000 x 7000 result, or for the
// colour plane (147 MB) but not the mask besides it.
TEST(PictureCalc, AResultWithoutMemoryLeavesTheOutPointersNull)
{
    if (VIVLET_UNDER_SANITIZER)
        GTEST_SKIP() << "a sanitizer's shadow memory does not fit an address-space limit";
    auto source = filters::Uniform(4, 4, {1, 2, 3}, 0);
    // The colour plane needs 7000 x 7000 x 3 bytes, about 140 MiB, and the mask about 47 MiB. At
    // 64 the colour plane cannot fit; at 170 it can, but not together with the mask, so the
    // failure comes with one plane possibly already made.
    for (rlim_t room : {rlim_t(64) << 20, rlim_t(170) << 20}) {
        SCOPED_TRACE(room >> 20);
        // The limit applies to the whole process, so it is set in a child to spare the later
        // tests. Each step returns its own number on failure, and 0 means that all of them passed.
        EXPECT_TRUE(RunInChildren(1, [&](int) {
            PDibPicture existing(24, 1, 1, 1, 1);
            if (!LimitAddressSpaceToHeldAnd(room))
                return 1;
            try {
                // Tries three kinds of out-pointer in turn: a null picture, an existing picture
                // and a pair of bitmaps. The existing picture keeps its address but must have lost
                // its colour plane.
                auto fails = [&](auto& f, auto scale) {
                    PDibPicture* result = nullptr;
                    if (scale(f, &result) != -1 || result)
                        return false;
                    result = &existing;
                    if (scale(f, &result) != -1 || result != &existing || existing.GetPic())
                        return false;
                    BITMAPINFOHEADER *colour = nullptr, *mask = nullptr;
                    return scale(f, &colour, &mask) == -1 && !colour && !mask;
                };
                PicScale scale;
                PicQuickScale quick;
                // The pack takes either one picture pointer or two bitmap pointers, so a single
                // lambda reaches both overloads of `Scale`.
                auto to7000 = [&](auto& f, auto... out) { return f.Scale(source.get(), out..., 7000, 7000); };
                if (!fails(scale, to7000))
                    return 2;
                if (!fails(quick, to7000))
                    return 3;
                // What failed was given back: the memory is there for a smaller result.
                PDibPicture* small = nullptr;
                // This result needs 12 MB for colour and 4 MB for the mask, which fits under
                // either limit if the failed attempts left nothing behind.
                if (quick.Scale(source.get(), &small, 2000, 2000) != 0 || !small)
                    return 4;
                delete small;
            } catch (...) {
                return 5;
            }
            return 0;
        }));
    }
}

// The visible pixels span columns 2 to 4 and rows 1 to 3, so the result is 3 x 3. The hot spot
// moves by the box's corner, from (3, 3) to (1, 2). Colours encode their source coordinates, so
// result pixel (0, 0) must read {2, 1, 9}.
TEST(PicShrink, CropsToTheVisibleBoxAndMovesTheHotSpot)
{
    // Visible (mask below 100): (2, 1) and (4, 3); (6, 2) only at mask 100.
    auto source = filters::Painted(8, 5, [](int x, int y) { return Rgb{uint8_t(x), uint8_t(y), 9}; },
        [](int x, int y) { return (x == 2 && y == 1) || (x == 4 && y == 3) ? 99 : x == 6 && y == 2 ? 100 : 255; });
    source->SetHotspot(3, 3);
    for (Form form : kForms) {
        PicShrink f;
        auto result = RunForm(form, *source, ShrinkCall{f, 100});
        ASSERT_TRUE(result);
        ASSERT_EQ(result->GetXSize() * 100 + result->GetYSize(), 303);
        EXPECT_EQ(At(*result, 0, 0), (Rgb{2, 1, 9}));
        EXPECT_EQ(At(*result, 2, 2), (Rgb{4, 3, 9}));
        EXPECT_EQ(MaskAt(*result, 1, 1), 255);
        int left, low, right, high;
        f.GetOffsets(left, low, right, high);
        EXPECT_EQ(std::vector<int>({left, low, right, high}), std::vector<int>({2, 1, 4, 3}));
        // A bitmap header has no field for a hot spot, so only the form with pictures on both
        // sides is checked for it.
        if (form == Form::PictureToPicture) {
            EXPECT_EQ(result->GetHotX() * 10 + result->GetHotY(), 12);
        }
    }
}

// Visibility needs a mask strictly below the threshold: none is below 0, and 200 is not below 200.
// The offsets then come out reversed, with left 7 above right 0 and low 4 above high 3, which lets
// a caller recognise the empty box.
TEST(PicShrink, NothingVisibleGivesAnUnwrittenOnePixelResult)
{
    auto source = filters::Uniform(7, 4, {1, 2, 3}, 200);
    for (int threshold : {0, 200}) {
        PicShrink f;
        PDibPicture* result = nullptr;
        ASSERT_EQ(f.Shrink(source.get(), &result, threshold), 0);
        std::unique_ptr<PDibPicture> owned(result);
        EXPECT_EQ(result->GetXSize() * 10 + result->GetYSize(), 11);
        EXPECT_EQ(MaskAt(*result, 0, 0), 255) << "a fresh result stays transparent";
        int left, low, right, high;
        f.GetOffsets(left, low, right, high);
        EXPECT_EQ(std::vector<int>({left, low, right, high}), std::vector<int>({7, 4, 0, 3}));
    }
}

// The long filters ask their abort check between the result's rows (the turn between the lines of
// its shears) and stop at the first answer of true: no row is worked after it, and the call
// answers 1.
TEST(PictureCalc, ALongFilterStopsAtTheRowItIsAbortedAt)
{
    auto source = filters::Patchy(100, 80, 7);
    const struct {
        const char* name;
        // These casts are unchecked, so the filter created in the loop must be of the class its
        // row expects. The choice there goes by the name "a turn", and renaming that row means
        // changing the comparison too.
        std::function<int(PictureCalc&, PDibPicture**)> run;
    } rows[] = {
        { "a reduction", [&](PictureCalc& f, PDibPicture** r) { return static_cast<PicScale&>(f).Scale(source.get(), r, 50, 40); } },
        { "an enlargement", [&](PictureCalc& f, PDibPicture** r) { return static_cast<PicScale&>(f).Scale(source.get(), r, 160, 90); } },
        { "a turn", [&](PictureCalc& f, PDibPicture** r) { return static_cast<PicRotate&>(f).Rotate(source.get(), r, 30); } },
    };
    for (const auto& row : rows) {
        for (int abortAt : { 1, 5 }) {
            SCOPED_TRACE(std::string(row.name) + ", aborted at check " + std::to_string(abortAt));
            std::unique_ptr<PictureCalc> filter;
            if (std::string(row.name) == "a turn")
                filter = std::make_unique<PicRotate>();
            else
                filter = std::make_unique<PicScale>();
            int asked = 0;
            // The answer stays true from the chosen check onwards while the counter keeps running,
            // so any further question would push `asked` past `abortAt`.
            filter->SetAbortCheck([&] { return ++asked >= abortAt; });
            PDibPicture* result = nullptr;
            EXPECT_EQ(row.run(*filter, &result), 1);
            EXPECT_EQ(asked, abortAt) << "rows worked after the abort";
            delete result;
            // The check holds a reference to `asked`, so it is removed before the second run. That
            // run uses the same filter object, showing that an abort leaves no lasting state.
            filter->SetAbortCheck(nullptr);
            result = nullptr;
            EXPECT_EQ(row.run(*filter, &result), 0) << "without the check it runs to its end";
            delete result;
        }
    }
}

} // namespace
