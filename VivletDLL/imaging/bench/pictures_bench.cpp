// Blending a 24-bit picture with an 8-bit mask over a 24-bit screen row by row, against pixman's
// OVER with the same formats, on one seeded full-HD frame.
#include "imaging/BitmapRowOps.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kStride = kWidth * 3;

struct Frame {
    std::vector<uint8_t> src, mask, dst;
    Frame() : src(kStride * kHeight), mask(kWidth * kHeight), dst(kStride * kHeight)
    {
        std::mt19937 rng(1920);
        for (auto& v : src)
            v = static_cast<uint8_t>(rng());
        std::uniform_int_distribution<int> byte(0, 255);
        for (auto& v : mask)
            v = static_cast<uint8_t>(byte(rng));
        for (auto& v : dst)
            v = static_cast<uint8_t>(rng());
    }
};

const Frame& SharedFrame()
{
    static const Frame frame;
    return frame;
}

void BlendOurs(std::vector<uint8_t>& dst, const Frame& f)
{
    BitmapRowOp op = BitmapRowOps::Forward(BitmapRowOps::Index(0x2, 0x4));
    for (int y = 0; y < kHeight; ++y)
        op(dst.data() + y * kStride, nullptr, f.src.data() + y * kStride, f.mask.data() + y * kWidth,
           kWidth, nullptr);
}

// Each channel becomes ((255 - a) * source + a * destination) / 255, a being the mask byte.
bool OursMatchesReference(const Frame& f)
{
    std::vector<uint8_t> out = f.dst;
    BlendOurs(out, f);
    for (size_t k = 0; k < out.size(); ++k) {
        unsigned a = f.mask[k / 3];
        if (out[k] != ((255 - a) * f.src[k] + a * f.dst[k]) / 255)
            return false;
    }
    return true;
}

void BM_Blend24Mask_Ours(benchmark::State& state)
{
    const Frame& f = SharedFrame();
    if (!OursMatchesReference(f)) {
        state.SkipWithError("output differs from the reference");
        return;
    }
    std::vector<uint8_t> dst = f.dst;
    for (auto _ : state) {
        BlendOurs(dst, f);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_Blend24Mask_Ours)->Unit(benchmark::kMillisecond);

void BM_Blend24Mask_Pixman(benchmark::State& state)
{
    const Frame& f = SharedFrame();
    std::vector<uint8_t> src = f.src, mask = f.mask, dst = f.dst;
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_r8g8b8, kWidth, kHeight,
                                                 reinterpret_cast<uint32_t*>(src.data()), kStride);
    pixman_image_t* m = pixman_image_create_bits(PIXMAN_a8, kWidth, kHeight,
                                                 reinterpret_cast<uint32_t*>(mask.data()), kWidth);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_r8g8b8, kWidth, kHeight,
                                                 reinterpret_cast<uint32_t*>(dst.data()), kStride);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, s, m, d, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    pixman_image_unref(s);
    pixman_image_unref(m);
    pixman_image_unref(d);
}
BENCHMARK(BM_Blend24Mask_Pixman)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
