// Measuring and drawing a paragraph of 12-point text with the FreeType backend: with the glyph
// cache emptied before every pass (cold) and with it filled (warm). And the glyph measures of a
// 4096-pixel font (ABC widths, glyph metrics, outlines), each pass with the cache emptied.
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

// A 4096-pixel font: what a caller that sizes huge text asks of every character.
struct HugeFont {
    HugeFont() : surface(16, 16, 24, vivlet::test::LogFont("Liberation Sans", -4096))
    {
        if (!vivlet::UseFontBackend("freetype"))
            std::abort();
    }
    long Abc()
    {
        ABC widths[256];
        if (!GetCharABCWidthsA(surface.dc, 0, 255, widths))
            std::abort();
        long sum = 0;
        for (const ABC& abc : widths)
            sum += abc.abcA + long(abc.abcB) + abc.abcC;
        return sum;
    }
    long Glyphs(UINT format)
    {
        const MAT2 identity { { 0, 1 }, { 0, 0 }, { 0, 0 }, { 0, 1 } };
        long sum = 0;
        for (UINT code = 32; code < 256; ++code) {
            GLYPHMETRICS gm {};
            DWORD size = GetGlyphOutlineA(surface.dc, code, format, &gm, 0, nullptr, &identity);
            if (size == GDI_ERROR)
                std::abort();
            sum += long(gm.gmBlackBoxX) + gm.gmCellIncX + long(size);
        }
        return sum;
    }
    // Once, outside the timing: the letters are as wide as a 4096-pixel font makes them.
    void Check()
    {
        ABC m {};
        GetCharABCWidthsA(surface.dc, 'M', 'M', &m);
        if (m.abcB < 2000 || m.abcA + long(m.abcB) + m.abcC < 3000 || Glyphs(GGO_NATIVE) <= Glyphs(GGO_METRICS)) {
            std::fprintf(stderr, "fonts_bench: unexpected glyph measures (M: %d %u %d)\n", m.abcA, m.abcB, m.abcC);
            std::abort();
        }
    }
    vivlet::test::TextSurface surface;
};

template <typename Pass>
void ColdHuge(benchmark::State& state, Pass pass)
{
    HugeFont font;
    font.Check();
    for (auto _ : state) {
        state.PauseTiming();
        vivlet::Fonts().FlushGlyphs();
        state.ResumeTiming();
        benchmark::DoNotOptimize(pass(font));
    }
}

void BM_Huge_AbcWidths(benchmark::State& state)
{
    ColdHuge(state, [](HugeFont& f) { return f.Abc(); });
}
BENCHMARK(BM_Huge_AbcWidths)->Unit(benchmark::kMillisecond);

void BM_Huge_GlyphMetrics(benchmark::State& state)
{
    ColdHuge(state, [](HugeFont& f) { return f.Glyphs(GGO_METRICS); });
}
BENCHMARK(BM_Huge_GlyphMetrics)->Unit(benchmark::kMillisecond);

void BM_Huge_GlyphOutlines(benchmark::State& state)
{
    ColdHuge(state, [](HugeFont& f) { return f.Glyphs(GGO_NATIVE); });
}
BENCHMARK(BM_Huge_GlyphOutlines)->Unit(benchmark::kMillisecond);

void BM_Huge_TextExtent(benchmark::State& state)
{
    ColdHuge(state, [](HugeFont& f) {
        std::string all;
        for (int c = 32; c < 256; ++c)
            all += static_cast<char>(c);
        SIZE extent {};
        GetTextExtentPoint32A(f.surface.dc, all.data(), static_cast<int>(all.size()), &extent);
        return long(extent.cx);
    });
}
BENCHMARK(BM_Huge_TextExtent)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
