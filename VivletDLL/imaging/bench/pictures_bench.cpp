// Blending a 24-bit picture with an 8-bit mask over a 24-bit screen row by row, against pixman's
// OVER with the same formats, on one seeded full-HD frame; and over a 24-bit picture with a mask of
// its own, against pixman's OVER onto a destination with alpha. Our masks are transparencies (255
// shows the destination); pixman's a8 masks are coverages, so pixman is given 255 - mask, made
// outside the timing, and its output is checked once against ours.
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
    std::vector<uint8_t> src, mask, dst, dstMask, coverage;
    Frame()
        : src(kStride * kHeight), mask(kWidth * kHeight), dst(kStride * kHeight), dstMask(kWidth * kHeight),
          coverage(kWidth * kHeight)
    {
        std::mt19937 rng(1920);
        for (auto& v : src)
            v = static_cast<uint8_t>(rng());
        std::uniform_int_distribution<int> byte(0, 255);
        for (auto& v : mask)
            v = static_cast<uint8_t>(byte(rng));
        for (auto& v : dst)
            v = static_cast<uint8_t>(rng());
        for (auto& v : dstMask)
            v = static_cast<uint8_t>(byte(rng));
        for (size_t k = 0; k < mask.size(); ++k)
            coverage[k] = static_cast<uint8_t>(255 - mask[k]);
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

// pixman's OVER of the source through the coverage onto dst in the destination's format.
void BlendPixman(std::vector<uint8_t>& src, std::vector<uint8_t>& coverage, uint32_t* dst, pixman_format_code_t format,
                 int stride, benchmark::State* state)
{
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_r8g8b8, kWidth, kHeight,
                                                 reinterpret_cast<uint32_t*>(src.data()), kStride);
    pixman_image_t* m = pixman_image_create_bits(PIXMAN_a8, kWidth, kHeight,
                                                 reinterpret_cast<uint32_t*>(coverage.data()), kWidth);
    pixman_image_t* d = pixman_image_create_bits(format, kWidth, kHeight, dst, stride);
    if (!state) {
        pixman_image_composite32(PIXMAN_OP_OVER, s, m, d, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    } else {
        for (auto _ : *state) {
            pixman_image_composite32(PIXMAN_OP_OVER, s, m, d, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
            benchmark::DoNotOptimize(dst);
            benchmark::ClobberMemory();
        }
        state->SetItemsProcessed(state->iterations() * kWidth * kHeight);
    }
    pixman_image_unref(s);
    pixman_image_unref(m);
    pixman_image_unref(d);
}

// pixman's result on the 24-bit screen lies within 1 of ours in every byte.
bool PixmanMatchesOurs(const Frame& f)
{
    std::vector<uint8_t> ours = f.dst;
    BlendOurs(ours, f);
    std::vector<uint8_t> src = f.src, coverage = f.coverage, theirs = f.dst;
    BlendPixman(src, coverage, reinterpret_cast<uint32_t*>(theirs.data()), PIXMAN_r8g8b8, kStride, nullptr);
    for (size_t k = 0; k < ours.size(); ++k)
        if (std::abs(int(ours[k]) - int(theirs[k])) > 1)
            return false;
    return true;
}

void BM_Blend24Mask_Pixman(benchmark::State& state)
{
    const Frame& f = SharedFrame();
    if (!PixmanMatchesOurs(f)) {
        state.SkipWithError("pixman's output differs from ours by more than 1");
        return;
    }
    std::vector<uint8_t> src = f.src, coverage = f.coverage, dst = f.dst;
    BlendPixman(src, coverage, reinterpret_cast<uint32_t*>(dst.data()), PIXMAN_r8g8b8, kStride, &state);
}
BENCHMARK(BM_Blend24Mask_Pixman)->Unit(benchmark::kMillisecond);

// A 24-bit picture with mask over a 24-bit picture with a mask of its own.
void BlendOursOntoMasked(std::vector<uint8_t>& dst, std::vector<uint8_t>& dstMask, const Frame& f)
{
    BitmapRowOp op = BitmapRowOps::Forward(BitmapRowOps::Index(0x0, 0x4));
    for (int y = 0; y < kHeight; ++y)
        op(dst.data() + y * kStride, dstMask.data() + y * kWidth, f.src.data() + y * kStride,
           f.mask.data() + y * kWidth, kWidth, nullptr);
}

void BM_Blend24MaskOntoMask_Ours(benchmark::State& state)
{
    const Frame& f = SharedFrame();
    std::vector<uint8_t> dst = f.dst, dstMask = f.dstMask;
    for (auto _ : state) {
        BlendOursOntoMasked(dst, dstMask, f);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_Blend24MaskOntoMask_Ours)->Unit(benchmark::kMillisecond);

// The same layout for pixman: a destination with alpha (the mask's coverage) beside its colour.
void BM_Blend24MaskOntoMask_Pixman(benchmark::State& state)
{
    const Frame& f = SharedFrame();
    std::vector<uint8_t> src = f.src, coverage = f.coverage;
    std::vector<uint32_t> dst(static_cast<size_t>(kWidth) * kHeight);
    for (size_t k = 0; k < dst.size(); ++k)
        dst[k] = uint32_t(255 - f.dstMask[k]) << 24 | uint32_t(f.dst[3 * k + 2]) << 16 | uint32_t(f.dst[3 * k + 1]) << 8 |
                 f.dst[3 * k];
    BlendPixman(src, coverage, dst.data(), PIXMAN_a8r8g8b8, kWidth * 4, &state);
}
BENCHMARK(BM_Blend24MaskOntoMask_Pixman)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
