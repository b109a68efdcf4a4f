// Reading a 1 MB RTF file into a document: the file VIVLET_RTF_BENCH_FILE names, else the body of
// the word-processor letter of the RTF corpus repeated to 1 MB, so that runs, fields and font
// changes come as densely as in real files.
#include "backends/FontBackend.h"
#include "text/FormattedText.h"
#include "text/LiveFont.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

std::string Load(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    if (!in || out.str().empty())
        throw std::runtime_error("cannot read " + path);
    return out.str();
}

// The letter's header, its body (from the first paragraph to the closing brace) repeated to 1 MB,
// and the closing brace; the count of paragraphs each copy adds.
std::string BenchInput(int& paragraphsPerCopy, int& copies)
{
    if (const char* file = std::getenv("VIVLET_RTF_BENCH_FILE")) {
        copies = 0;
        return Load(file);
    }
    const std::string letter = Load(std::string(RTF_CORPUS) + "/letter.rtf");
    const size_t start = letter.find("\\pard\\plain");
    const size_t end = letter.rfind('}');
    const std::string body = letter.substr(start, end - start);
    paragraphsPerCopy = 0;
    for (size_t at = body.find("\\par "); at != std::string::npos; at = body.find("\\par ", at + 1))
        ++paragraphsPerCopy;
    std::string rtf = letter.substr(0, start);
    for (copies = 0; rtf.size() < (1u << 20); ++copies)
        rtf += body;
    return rtf + "}";
}

void BM_RtfImport(benchmark::State& state)
{
    vivlet::UseFontBackend("freetype");
    int perCopy = 0, copies = 0;
    const std::string rtf = BenchInput(perCopy, copies);
    {
        FormattedText check(nullptr, rtf.c_str(), true, nullptr, false, nullptr, -1, 1.0);
        if (copies && check.GetNumOfPars() != perCopy * copies + 1) {
            state.SkipWithError("the document has the wrong number of paragraphs");
            return;
        }
    }
    for (auto _ : state) {
        FormattedText text(nullptr, rtf.c_str(), true, nullptr, false, nullptr, -1, 1.0);
        benchmark::DoNotOptimize(text.GetNumOfPars());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(rtf.size()));
}
BENCHMARK(BM_RtfImport)->Unit(benchmark::kMillisecond);

// The 1 MB file a word processor writes from a generated report (rtf_corpus/report.rtf): runs in
// several faces, sizes and colours, bullets and links, so that formats change often.
void BM_RtfImportWriterFile(benchmark::State& state)
{
    vivlet::UseFontBackend("freetype");
    const std::string rtf = Load(std::string(RTF_CORPUS) + "/report.rtf");
    {
        FormattedText check(nullptr, rtf.c_str(), true, nullptr, false, nullptr, -1, 1.0);
        if (check.GetNumOfPars() < 1000) {
            state.SkipWithError("the document has too few paragraphs");
            return;
        }
    }
    for (auto _ : state) {
        FormattedText text(nullptr, rtf.c_str(), true, nullptr, false, nullptr, -1, 1.0);
        benchmark::DoNotOptimize(text.GetNumOfPars());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(rtf.size()));
}
BENCHMARK(BM_RtfImportWriterFile)->Unit(benchmark::kMillisecond);

// An RTF whose font table names n faces no other run uses, each face used once: the import's
// cost per face should not grow with the number of faces before it.
void BM_RtfImportManyFaces(benchmark::State& state)
{
    vivlet::UseFontBackend("fake");
    const int faces = static_cast<int>(state.range(0));
    static int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Fonts of earlier runs would make this one run warm.
        LiveFont::FlushCache();
        const std::string prefix = "Face" + std::to_string(faces) + "r" + std::to_string(run++) + "n";
        std::string rtf = "{\\rtf1\\ansi{\\fonttbl";
        for (int i = 0; i < faces; ++i)
            rtf += "{\\f" + std::to_string(i) + "\\fswiss " + prefix + std::to_string(i) + ";}";
        rtf += "}";
        for (int i = 0; i < faces; ++i)
            rtf += "\\f" + std::to_string(i) + " x";
        rtf += "}";
        state.ResumeTiming();
        FormattedText text(nullptr, rtf.c_str(), true, nullptr, false, nullptr, -1, 1.0);
        state.PauseTiming();
        if (text.GetNumOfFonts() < faces || text.GetPar(0)->GetNumOfChars() != faces + 1)
            state.SkipWithError("the faces were not all read");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * faces);
}
BENCHMARK(BM_RtfImportManyFaces)->Arg(10000)->Arg(20000)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
