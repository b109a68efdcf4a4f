// Measuring and drawing a paragraph of 12-point text with the FreeType backend: with the glyph
// cache emptied before every pass (cold) and with it filled (warm).
#include "backends/FontBackend.h"
#include "TextSurface.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// 2,000 characters of words from a fixed seed.
std::string Paragraph()
{
    std::string text;
    uint32_t seed = 20261215;
    while (text.size() < 2000) {
        seed = seed * 1664525u + 1013904223u;
        int length = 1 + (seed >> 24) % 9;
        for (int i = 0; i < length && text.size() < 2000; ++i) {
            seed = seed * 1664525u + 1013904223u;
            text += static_cast<char>((i == 0 && (seed >> 20) % 7 == 0 ? 'A' : 'a') + (seed >> 24) % 26);
        }
        if (text.size() < 2000)
            text += (seed >> 16) % 11 == 0 ? ", " : " ";
    }
    text.resize(2000);
    return text;
}

struct Scene {
    Scene() : surface(640, 720, 24, vivlet::test::LogFont("Liberation Sans", -16))
    {
        // The font opens on first use, with the backend of that time.
        if (!vivlet::UseFontBackend("freetype"))
            std::abort();
        RECT all { 0, 0, surface.width, surface.height };
        FillRect(surface.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    // Returns the measured width, so the work cannot be dropped.
    long Pass()
    {
        SIZE extent {};
        GetTextExtentPoint32A(surface.dc, text.data(), static_cast<int>(text.size()), &extent);
        RECT rect { 10, 10, 630, 710 };
        DrawTextA(surface.dc, text.data(), static_cast<int>(text.size()), &rect, DT_WORDBREAK | DT_NOPREFIX);
        return extent.cx;
    }
    // Once, outside the timing: the paragraph was measured and drawn inside its rectangle.
    void Check()
    {
        long width = Pass();
        RECT calc { 10, 10, 630, 710 };
        int height = DrawTextA(surface.dc, text.data(), static_cast<int>(text.size()), &calc,
            DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
        int inked = 0;
        for (int y = 0; y < surface.height; ++y)
            for (int x = 0; x < surface.width * 3; ++x)
                inked += surface.Row(y)[x] != 255;
        if (width < 2000 * 4 || height < 19 * 10 || calc.bottom > 710 || inked == 0) {
            std::fprintf(stderr, "fonts_bench: unexpected output (width %ld, height %d, inked %d)\n", width, height, inked);
            std::abort();
        }
    }
    vivlet::test::TextSurface surface;
    std::string text = Paragraph();
};

void BM_MeasureDraw_Cold(benchmark::State& state)
{
    Scene scene;
    scene.Check();
    for (auto _ : state) {
        state.PauseTiming();
        vivlet::Fonts().FlushGlyphs();
        state.ResumeTiming();
        benchmark::DoNotOptimize(scene.Pass());
    }
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_MeasureDraw_Cold)->Unit(benchmark::kMicrosecond);

void BM_MeasureDraw_Warm(benchmark::State& state)
{
    Scene scene;
    scene.Check();
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.Pass());
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_MeasureDraw_Warm)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
