// Typing into a document as the editor does: one character at a time through ReplaceText, the
// caret set behind it, with a recording displayer attached, in the middle of a document of
// 80-character paragraphs. The time per character should not grow with the document.
#include "RecordingDisplayer.h"

#include "backends/FontBackend.h"
#include "text/FormattedText.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int kTyped = 1000;

FormattedText::Font TextFont()
{
    return FormattedText::Font(12, "Arial", 0, 0, false, false, false, false, nullptr, KwString(), KwString(), 1033,
        false, false, 0);
}

std::unique_ptr<FormattedText> Document(size_t bytes)
{
    std::string text;
    text.reserve(bytes + 80);
    const std::string line = std::string("The quick brown fox jumps over the lazy dog, and then some more words fol") + "lows.\n";
    while (text.size() < bytes)
        text += line.substr(0, 79) + "\n";
    auto doc = std::make_unique<FormattedText>(nullptr, text.c_str(), TextFont(), nullptr);
    doc->EnsureLastCR();
    return doc;
}

using Position = FormattedText::Position;
using Marker = FormattedText::Marker;

// Types the characters at the position; returns where the caret ends.
Position Type(FormattedText& doc, Position at, const FormattedText::Font& font)
{
    doc.SetMarker(Marker(at, at, false), 0);
    for (int i = 0; i < kTyped; ++i) {
        Marker inserted;
        KwString old;
        doc.ReplaceText("x", font, inserted, old, 1);
        doc.SetMarker(Marker(inserted.end, inserted.end, false), 0);
    }
    return doc.GetMarker(0).end;
}

void BM_TypeIntoDocument(benchmark::State& state, size_t bytes)
{
    vivlet::UseFontBackend("fake");
    auto doc = Document(bytes);
    vivlet::test::RecordingDisplayer displayer;
    displayer.keep = 4096;
    doc->AddDisplayer(&displayer);
    const FormattedText::Font font = TextFont();
    const Position middle(doc->GetNumOfPars() / 2, 40);

    Position end = Type(*doc, middle, font);
    std::string typed(doc->ExtractPlainTextOfRange(Marker(middle, end, false)));
    if (typed != std::string(kTyped, 'x') || end != Position(middle.paragraph, middle.index + kTyped)) {
        state.SkipWithError("the typed text is not where it was typed");
        return;
    }
    Marker back(middle, end, false);
    doc->DeleteRange(back, true);

    for (auto _ : state) {
        end = Type(*doc, middle, font);
        state.PauseTiming();
        Marker typedRange(middle, end, false);
        doc->DeleteRange(typedRange, true);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kTyped);
    doc->RemoveDisplayer(&displayer);
}

BENCHMARK_CAPTURE(BM_TypeIntoDocument, 10KB, size_t(10) << 10)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TypeIntoDocument, 1MB, size_t(1) << 20)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
