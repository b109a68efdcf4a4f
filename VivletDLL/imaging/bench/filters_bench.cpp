// The picture filters on a seeded, smooth 12-megapixel picture: the quality reduction to a tenth
// beside pixman's separable convolution on the same data, and the rotation, the cubic
// enlargement and the quick scaling.
#include "imaging/PDibPicture.h"
#include "imaging/PicQuickScale.h"
#include "imaging/PicRotate.h"
#include "imaging/PicScale.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The small size is a tenth in each direction, so one reduced pixel stands for 100 source pixels.
// The factor 10 given to pixman below must match.
constexpr int kWidth = 4000, kHeight = 3000, kSmallWidth = 400, kSmallHeight = 300;

// Slow waves in each channel, so that any two sensible reductions agree closely.
std::unique_ptr<PDibPicture> Smooth(int width, int height, bool withMask)
{
    auto p = std::make_unique<PDibPicture>(24, width, height, 1, withMask);
    // Coordinates are stretched to the 4000 x 3000 range, so each size shows the same scene: x =
    // 200 at width 400 gives u = 2000.
    const double sx = 4000.0 / width, sy = 3000.0 / height;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = p->GetDataRow(y);
        for (int x = 0; x < width; ++x) {
            const double u = x * sx, v = y * sy;
            // The channels stay within 28 to 228, 38 to 218 and 20 to 220, so the casts to a byte
            // cannot wrap.
            row[3 * x] = static_cast<uint8_t>(128 + 100 * std::sin(u / 310) * std::cos(v / 270));
            row[3 * x + 1] = static_cast<uint8_t>(128 + 90 * std::cos(u / 190 + v / 430));
            row[3 * x + 2] = static_cast<uint8_t>(20 + 200 * (u + v) / 7000);
            // The mask is a chequerboard of 500-pixel squares: (100, 100) gives 60, (600, 100)
            // gives 0, which is opaque.
            if (withMask)
                p->GetMaskRow(y)[x] = static_cast<uint8_t>((x / 500 + y / 500) % 2 ? 0 : 60);
        }
    }
    return p;
}

// Built on the first call and then shared, so callers must not change it; the const_casts below
// only satisfy the filters' parameter types.
const PDibPicture& Large()
{
    static const auto picture = Smooth(kWidth, kHeight, false);
    return *picture;
}

// Runs the same reduction through pixman. The images use the vectors' memory without copying it,
// so the destructor releases them before the vectors go.
struct PixmanReduction {
    std::vector<uint32_t> source, result;
    pixman_image_t* src = nullptr;
    pixman_image_t* dst = nullptr;

    PixmanReduction() : source(size_t(kWidth) * kHeight), result(size_t(kSmallWidth) * kSmallHeight)
    {
        const PDibPicture& large = Large();
        for (int y = 0; y < kHeight; ++y) {
            const uint8_t* row = large.GetDataRow(y);
            // The blue, green, red bytes are packed into one word with full alpha, as a8r8g8b8
            // expects.
            for (int x = 0; x < kWidth; ++x)
                source[size_t(y) * kWidth + size_t(x)] = 0xFF000000u | uint32_t(row[3 * x + 2]) << 16
                    | uint32_t(row[3 * x + 1]) << 8 | row[3 * x];
        }
        src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, source.data(), kWidth * 4);
        dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSmallWidth, kSmallHeight, result.data(), kSmallWidth * 4);
        pixman_transform_t scale;
        // The transform maps result coordinates to source coordinates, so a reduction to a tenth
        // needs 10, not 0.1.
        pixman_transform_init_scale(&scale, pixman_double_to_fixed(10), pixman_double_to_fixed(10));
        pixman_image_set_transform(src, &scale);
        int count = 0;
        // Reconstruction is by impulse and sampling by a linear kernel widened by the scale. The
        // last two arguments are bits: 4 gives 16 subpixel phases per axis.
        pixman_fixed_t* params = pixman_filter_create_separable_convolution(&count, pixman_double_to_fixed(10),
            pixman_double_to_fixed(10), PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_LINEAR,
            PIXMAN_KERNEL_LINEAR, 4, 4);
        pixman_image_set_filter(src, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, count);
        // pixman has copied the parameters by now, so they can be freed.
        std::free(params);
        // Edge pixels are repeated where the kernel reaches past the source; otherwise the border
        // would fade into transparent black.
        pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
    }
    ~PixmanReduction()
    {
        pixman_image_unref(src);
        pixman_image_unref(dst);
    }
    void Run() { pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kSmallWidth, kSmallHeight); }
};

// Takes over `result`, which may be null, and returns whatever picture the filter leaves in the
// pointer. The caller must have given up ownership before the call.
std::unique_ptr<PDibPicture> ReduceOurs(PicScale& filter, PDibPicture* result)
{
    filter.Scale(const_cast<PDibPicture*>(&Large()), &result, kSmallWidth, kSmallHeight);
    return std::unique_ptr<PDibPicture>(result);
}

// Both reductions agree within a few levels on the smooth picture.
bool ReductionsAgree()
{
    PicScale filter;
    auto ours = ReduceOurs(filter, nullptr);
    PixmanReduction pixman;
    pixman.Run();
    int worst = 0;
    // Two pixels along each edge are left out, because there the kernels reach beyond the source.
    for (int y = 2; y < kSmallHeight - 2; ++y)
        for (int x = 2; x < kSmallWidth - 2; ++x) {
            const uint32_t p = pixman.result[size_t(y) * kSmallWidth + size_t(x)];
            const uint8_t* o = ours->GetDataRow(y, x);
            // Shifting by 0, 8 and 16 bits yields blue, green and red, the byte order of our rows.
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(int(o[c]) - int((p >> (8 * c)) & 0xFF)));
        }
    return worst <= 4;
}

void BM_Reduce_Ours(benchmark::State& state)
{
    // The comparison runs before timing starts, so a wrong result reports an error instead of a
    // speed.
    if (!ReductionsAgree()) {
        state.SkipWithError("the reductions differ by more than 4 levels");
        return;
    }
    PicScale filter;
    auto result = ReduceOurs(filter, nullptr);
    for (auto _ : state) {
        // release() empties `result` before the call, so reset() deletes nothing even if the same
        // picture comes back.
        result.reset(ReduceOurs(filter, result.release()).release());
        benchmark::DoNotOptimize(result->GetDataRow(0));
    }
    // Source pixels are counted here and in the pixman run, so the two rates can be compared
    // directly.
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_Reduce_Ours)->Unit(benchmark::kMillisecond);

void BM_Reduce_Pixman(benchmark::State& state)
{
    // Packing the source and building the filter happen here, outside the timed loop.
    PixmanReduction pixman;
    for (auto _ : state) {
        pixman.Run();
        benchmark::DoNotOptimize(pixman.result.data());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_Reduce_Pixman)->Unit(benchmark::kMillisecond);

void BM_Rotate_Ours(benchmark::State& state)
{
    PicRotate filter;
    PDibPicture* result = nullptr;
    // The centre of the rotated picture must be opaque, with mask 0; the mask is only read if the
    // call returned 0.
    if (filter.Rotate(const_cast<PDibPicture*>(&Large()), &result, 30) != 0
        || *result->GetMaskRow(result->GetYSize() / 2, result->GetXSize() / 2) != 0) {
        state.SkipWithError("unexpected rotation result");
        return;
    }
    // `owned` keeps the first result while the loop passes the raw pointer, so this relies on the
    // filter reusing the picture it is given.
    std::unique_ptr<PDibPicture> owned(result);
    for (auto _ : state) {
        filter.Rotate(const_cast<PDibPicture*>(&Large()), &result, 30);
        benchmark::DoNotOptimize(result->GetDataRow(0));
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_Rotate_Ours)->Unit(benchmark::kMillisecond);

void BM_Enlarge_Ours(benchmark::State& state)
{
    // The small picture has a mask, so the enlargement has a mask to process as well as colour.
    auto small = Smooth(kSmallWidth, kSmallHeight, true);
    PicScale filter;
    PDibPicture* result = nullptr;
    if (filter.Scale(small.get(), &result, kWidth, kHeight) != 0 || result->GetXSize() != kWidth) {
        state.SkipWithError("the cubic path did not run");
        return;
    }
    std::unique_ptr<PDibPicture> owned(result);
    for (auto _ : state) {
        filter.Scale(small.get(), &result, kWidth, kHeight);
        benchmark::DoNotOptimize(result->GetDataRow(0));
    }
    // Result pixels are counted here, unlike in the reductions.
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_Enlarge_Ours)->Unit(benchmark::kMillisecond);

// A filtered picture brought to its display size: 12 megapixels with a mask to 1600 x 1200.
void BM_QuickScale_Ours(benchmark::State& state)
{
    static const auto masked = Smooth(kWidth, kHeight, true);
    PicQuickScale filter;
    PDibPicture* result = nullptr;
    // The ratio is 4000 / 1600 = 5 / 2. Result row 7 must come from source row 35 / 2 + 1 = 18 and
    // column 9 from 45 / 2 + 1 = 23, the source pixel under the result pixel's centre. The three
    // bytes must be equal, so a filter that averages neighbours would generally fail here.
    if (filter.Scale(masked.get(), &result, 1600, 1200) != 0
        || std::memcmp(result->GetDataRow(7, 9), masked->GetDataRow(7 * 5 / 2 + 1, 9 * 5 / 2 + 1), 3) != 0) {
        state.SkipWithError("unexpected quick scale result");
        return;
    }
    std::unique_ptr<PDibPicture> owned(result);
    for (auto _ : state) {
        filter.Scale(masked.get(), &result, 1600, 1200);
        benchmark::DoNotOptimize(result->GetDataRow(0));
    }
    state.SetItemsProcessed(state.iterations() * 1600 * 1200);
}
BENCHMARK(BM_QuickScale_Ours)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
