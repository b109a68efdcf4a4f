// Typing into a document as the editor does: one character at a time through ReplaceText, the
// caret set behind it, with a recording displayer attached, in the middle of a document of
// 80-character paragraphs. The time per character should not grow with the document.
// Then a ten-page document shown in a picture: laid out and drawn, laid out again whole, and
// laid out after one key, which should cost a small part of the whole. Then edits that change
// paragraphs, through the editor, at two sizes of document. Last, the HTML export of a 1 MB
// document a word processor wrote, in installed faces, from a cold glyph-font cache.
#include "RecordingDisplayer.h"

#include "backends/FontBackend.h"
#include "imaging/CPoint32.h"
#include "imaging/CRect2.h"
#include "imaging/CRectWithZOrder.h"
#include "imaging/PDibPicture.h"
#include "text/FormattedText.h"
#include "text/FormattedTextApplication.h"
#include "text/FormattedTextEdit.h"
#include "text/FormattedTextOnButton.h"
#include "text/FormattedTextPicture.h"
#include "text/LiveFont.h"
#include "win32/Clipboard.h"
#include "win32/GlobalMemory.h"
#include "win32/Input.h"
#include "win32/Messages.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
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

// Deleting all but the first and last of n paragraphs: one step for the whole run, so that
// twice the paragraphs cost twice the time.
void BM_DeleteParagraphs(benchmark::State& state)
{
    vivlet::UseFontBackend("fake");
    const int n = static_cast<int>(state.range(0));
    std::string text;
    for (int i = 0; i < n; ++i)
        text += "ab\n";
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<FormattedText>(nullptr, text.c_str(), TextFont(), nullptr);
        Marker all(Position(0, 1), Position(n - 1, 1), false);
        state.ResumeTiming();
        doc->DeleteRange(all, false);
        state.PauseTiming();
        if (doc->GetNumOfPars() != 2 || std::string(doc->ExtractPlainTextOfRange(Marker(Position(0, 0), Position(1, 0), false))) != "ab\n")
            state.SkipWithError("the deletion left the wrong text");
        doc.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
}
BENCHMARK(BM_DeleteParagraphs)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

// Inserting a text of n paragraphs into the middle of a paragraph through the model: the run
// enters in one step, so that twice the paragraphs cost twice the time.
void BM_InsertParagraphs(benchmark::State& state)
{
    vivlet::UseFontBackend("fake");
    const int n = static_cast<int>(state.range(0));
    std::string text;
    for (int i = 0; i < n; ++i)
        text += "ab\n";
    const auto source = std::make_unique<FormattedText>(nullptr, text.c_str(), TextFont(), nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<FormattedText>(nullptr, "xy\nz", TextFont(), nullptr);
        state.ResumeTiming();
        Marker inserted;
        doc->InsertText(0, 1, *source, inserted);
        state.PauseTiming();
        if (doc->GetNumOfPars() != n + 2 || inserted.end != Position(n, 0))
            state.SkipWithError("the insertion left the wrong text");
        doc.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
}
BENCHMARK(BM_InsertParagraphs)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

// The heap an RTF of n empty paragraphs takes, per paragraph beyond the paragraph object itself
// (counter bytes_beyond_sizeof), and the time to read it.
void BM_EmptyParagraphs(benchmark::State& state)
{
    vivlet::UseFontBackend("fake");
    const int n = static_cast<int>(state.range(0));
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0 ";
    for (int i = 0; i < n; ++i)
        rtf += "\\par\n";
    rtf += "}";
    double beyond = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        auto doc = std::make_unique<FormattedText>(nullptr, rtf.c_str(), false, nullptr, false, nullptr, -1, 1.0);
        state.PauseTiming();
        const size_t after = mallinfo2().uordblks;
        if (doc->GetNumOfPars() != n + 1)
            state.SkipWithError("the paragraphs were not all read");
        beyond = (static_cast<double>(after) - static_cast<double>(before)) / n
            - static_cast<double>(sizeof(FormattedText::Absatz));
        doc.reset();
        state.ResumeTiming();
    }
    state.counters["bytes_beyond_sizeof"] = beyond;
}
BENCHMARK(BM_EmptyParagraphs)->Arg(300000)->Iterations(3)->Unit(benchmark::kMillisecond);

// Ten pages: 300 paragraphs of 240 characters, three to four lines each at 500 pixels.
constexpr int kPageWidth = 500;

std::unique_ptr<FormattedText> TenPages()
{
    std::string text;
    const std::string sentence = "The quick brown fox jumps over the lazy dog, and then some more words follow. ";
    for (int p = 0; p < 300; ++p) {
        for (int s = 0; s < 3; ++s)
            text += sentence;
        text.back() = '\n';
    }
    auto doc = std::make_unique<FormattedText>(nullptr, text.c_str(), TextFont(), nullptr);
    doc->EnsureLastCR();
    return doc;
}

std::unique_ptr<FormattedTextPicture> Shown(FormattedText& doc)
{
    return std::make_unique<FormattedTextPicture>(&doc, kPageWidth, 100, 0, false, 0);
}

bool LaidOutWhole(FormattedText& doc, FormattedTextPicture& picture)
{
    if (picture.GetNumOfParagraphLayouts() != doc.GetNumOfPars())
        return false;
    for (int p = 0; p + 1 < doc.GetNumOfPars(); ++p) {
        const auto* layout = picture.GetParagraphLayout(p);
        if (layout->lines.size() < 3 || layout->lines.back().last != doc.GetPar(p)->GetNumOfChars() - 1)
            return false;
    }
    return true;
}

void BM_LayoutDraw(benchmark::State& state)
{
    vivlet::UseFontBackend("fake");
    auto doc = TenPages();
    std::unique_ptr<FormattedTextPicture> picture = Shown(*doc);
    if (!LaidOutWhole(*doc, *picture)) {
        state.SkipWithError("the document is not laid out whole");
        return;
    }
    PDibPicture page(24, picture->GetXSize(), picture->GetYSize(), 1, 0);
    for (auto _ : state) {
        picture = Shown(*doc);
        picture->Blit(&page, picture->GetHotX(), picture->GetHotY(), nullptr);
    }
    picture.reset();
}

void BM_Layout(benchmark::State& state)
{
    vivlet::UseFontBackend("fake");
    auto doc = TenPages();
    auto picture = Shown(*doc);
    for (auto _ : state)
        picture->SetOrigSize(kPageWidth, 100);
    if (!LaidOutWhole(*doc, *picture))
        state.SkipWithError("the document is not laid out whole");
}

// A key typed in the middle of the document and taken back: two edits per iteration.
void BM_RelayoutAfterKey(benchmark::State& state)
{
    vivlet::UseFontBackend("fake");
    auto doc = TenPages();
    auto picture = Shown(*doc);
    const FormattedText::Font font = TextFont();
    const Position middle(doc->GetNumOfPars() / 2, 120);
    auto key = [&] {
        doc->SetMarker(Marker(middle, middle, false), 0);
        Marker inserted;
        KwString old;
        doc->ReplaceText("x", font, inserted, old, 1);
        Marker typed(middle, inserted.end, false);
        doc->DeleteRange(typed, true);
    };
    key();
    auto fresh = Shown(*doc);
    doc->RemoveDisplayer(fresh.get());
    if (!LaidOutWhole(*doc, *picture) || picture->GetYSize() != fresh->GetYSize()) {
        state.SkipWithError("a key left the layout unlike a fresh one");
        return;
    }
    for (auto _ : state)
        key();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2);
}

BENCHMARK(BM_LayoutDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Layout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelayoutAfterKey)->Unit(benchmark::kMicrosecond);

// Edits that change paragraphs, through the editor of an active picture whose changed areas a
// screen takes after every stroke, in documents of 300 and 3,000 paragraphs (three to four lines
// each): Enter near the top, Backspace joining two paragraphs there, select all and copy; and in
// documents of 3,000 and 30,000 paragraphs a paste of as many paragraphs as the document has, in
// the middle, the Delete key over half the document, and select all with Delete. Each should
// cost what the document's size makes linear work cost, not its square.
class EditedDocument {
public:
    explicit EditedDocument(int paragraphs) : m_picture(FormattedTextApplication::GetDefault())
    {
        std::string text;
        const std::string sentence = "The quick brown fox jumps over the lazy dog, and then some more words follow. ";
        for (int p = 0; p < paragraphs; ++p) {
            for (int s = 0; s < 3; ++s)
                text += sentence;
            text.back() = '\n';
        }
        m_picture.SetAlign(0);
        m_picture.SetOrigSize(kPageWidth, 100);
        m_picture.SetText(text.c_str(), TextFont(), nullptr);
        m_length = text.size();
        m_editor = new FormattedTextEdit(nullptr, &m_picture, 0, 0, 3, false);
        m_editor->SetActive();
        Drain();
    }
    ~EditedDocument()
    {
        delete m_editor->GetOnButton();
        delete m_editor;
        CRectWithZOrder::KillAll(&m_screen);
    }

    FormattedText& Text() { return *m_editor->GetFormattedText(); }
    size_t Length() const { return m_length; }
    FormattedTextEdit& Editor() { return *m_editor; }

    void Caret(Position at) { Text().SetMarker(Marker(at, at, false), 0); }
    void Key(unsigned int message, unsigned int key)
    {
        bool handled = false;
        m_editor->DispatchKeyboardMessage(message, key, 1, handled);
    }
    // What a screen does after a stroke: asks what changed and takes the areas into its list.
    void Drain()
    {
        unsigned int wait = ~0u;
        const Picture::eChanged change = m_picture.Changed(m_version, wait);
        if (change != Picture::Unchanged) {
            CRect2 placed;
            m_picture.SetRects(&m_screen, nullptr, &placed, CPoint32 { 0, 0 }, 3, nullptr, change);
        }
        m_areas = static_cast<int>(m_screen.GetCount());
        CRectWithZOrder::KillAll(&m_screen);
    }
    int Areas() const { return m_areas; }
    bool HeightMatchesLayout()
    {
        FormattedTextPicture fresh(&Text(), kPageWidth, 100, 0, false, 0); // top-aligned, as the document
        fresh.SetDisplaysCursors(true);
        Text().RemoveDisplayer(&fresh);
        return fresh.GetYSize() == m_picture.GetYSize() && fresh.GetXSize() == m_picture.GetXSize();
    }

private:
    FormattedTextPicture m_picture;
    FormattedTextEdit* m_editor = nullptr;
    UpdateRectList m_screen;
    int m_version = 0;
    int m_areas = 0;
    size_t m_length = 0;
};

const Position kNearTop(2, 0);

void BM_EnterNearTheTop(benchmark::State& state)
{
    vivlet::UseFontBackend("fake");
    EditedDocument doc(static_cast<int>(state.range(0)));
    const int before = doc.Text().GetNumOfPars();
    auto enter = [&] {
        doc.Caret(kNearTop);
        doc.Key(WM_CHAR, 13);
        doc.Drain();
    };
    auto back = [&] {
        doc.Key(WM_KEYDOWN, VK_BACK);
        doc.Drain();
    };
    enter();
    if (doc.Text().GetNumOfPars() != before + 1 || doc.Text().GetMarker(0).start != Position(3, 0)
        || !doc.HeightMatchesLayout()) {
        state.SkipWithError("Enter did not split the paragraph");
        return;
    }
    back();
    for (auto _ : state) {
        enter();
        state.PauseTiming();
        back();
        state.ResumeTiming();
    }
}

void BM_BackspaceJoining(benchmark::State& state)
{
    vivlet::UseFontBackend("fake");
    EditedDocument doc(static_cast<int>(state.range(0)));
    const int before = doc.Text().GetNumOfPars();
    const Position start(kNearTop.paragraph, 0);
    auto back = [&] {
        doc.Caret(start);
        doc.Key(WM_KEYDOWN, VK_BACK);
        doc.Drain();
    };
    back();
    if (doc.Text().GetNumOfPars() != before - 1 || !doc.HeightMatchesLayout()) {
        state.SkipWithError("Backspace did not join the paragraphs");
        return;
    }
    doc.Key(WM_CHAR, 13);
    doc.Drain();
    for (auto _ : state) {
        back();
        state.PauseTiming();
        doc.Key(WM_CHAR, 13);
        doc.Drain();
        state.ResumeTiming();
    }
}

void BM_SelectAllCopy(benchmark::State& state)
{
    vivlet::UseFontBackend("fake");
    EditedDocument doc(static_cast<int>(state.range(0)));
    auto copy = [&] {
        doc.Caret(kNearTop);
        doc.Drain();
        doc.Editor().SelectAll(true);
        doc.Drain();
        return doc.Editor().Copy();
    };
    std::string copied;
    if (copy() && OpenClipboard(nullptr)) {
        if (HANDLE block = GetClipboardData(CF_TEXT)) {
            copied = static_cast<const char*>(GlobalLock(block));
            GlobalUnlock(block);
        }
        CloseClipboard();
    }
    // The text's last line break ends the paragraph before the empty final one, which a copy
    // leaves out with its end mark.
    if (copied.size() + 1 != doc.Length()) {
        state.SkipWithError("the clipboard does not hold the text");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(copy());
}

// Times an edit of a fresh document of as many paragraphs as the state's argument, prepared
// outside the timing. The edit is done and checked once before the timed runs; that first run
// also gives the process the memory the timed runs reuse, as a program that has shown a document
// has it: the first touch of fresh pages costs what the machine makes it cost (here tens of
// microseconds a page), which the edit's own work does not tell.
void TimeEdit(benchmark::State& state, const std::function<void(EditedDocument&)>& prepare,
    const std::function<void(EditedDocument&)>& edit, const std::function<bool(EditedDocument&)>& check,
    const char* failure)
{
    vivlet::UseFontBackend("fake");
    const int paragraphs = static_cast<int>(state.range(0));
    auto doc = std::make_unique<EditedDocument>(paragraphs);
    prepare(*doc);
    edit(*doc);
    if (!check(*doc) || !doc->HeightMatchesLayout()) {
        state.SkipWithError(failure);
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        doc.reset();
        doc = std::make_unique<EditedDocument>(paragraphs);
        prepare(*doc);
        state.ResumeTiming();
        edit(*doc);
    }
}

// A paste of as many paragraphs as the document has, in the middle.
void BM_PasteParagraphs(benchmark::State& state)
{
    const int paragraphs = static_cast<int>(state.range(0));
    std::string pasted;
    for (int p = 0; p < paragraphs; ++p)
        pasted += "A pasted line of a few words, " + std::to_string(p) + ".\n";
    TimeEdit(
        state, [&](EditedDocument& doc) { doc.Caret(Position(paragraphs / 2, 40)); },
        [&](EditedDocument& doc) {
            doc.Editor().Paste(pasted.c_str());
            doc.Drain();
        },
        [&](EditedDocument& doc) { return doc.Text().GetNumOfPars() == 2 * paragraphs + 1; },
        "the paste did not insert its paragraphs");
}

// The Delete key over a selection of half the document's paragraphs, from a quarter in.
void BM_DeleteSelection(benchmark::State& state)
{
    const int paragraphs = static_cast<int>(state.range(0));
    TimeEdit(
        state,
        [&](EditedDocument& doc) {
            doc.Text().SetMarker(Marker(Position(paragraphs / 4, 40), Position(3 * paragraphs / 4, 40), false), 0);
            doc.Drain();
        },
        [](EditedDocument& doc) {
            doc.Key(WM_KEYDOWN, VK_DELETE);
            doc.Drain();
        },
        [&](EditedDocument& doc) { return doc.Text().GetNumOfPars() == paragraphs - paragraphs / 2 + 1; },
        "the deletion did not take the selected paragraphs");
}

// Ctrl+A, then Delete: the whole text goes, the empty final paragraph stays.
void BM_SelectAllDelete(benchmark::State& state)
{
    TimeEdit(
        state, [](EditedDocument& doc) { doc.Drain(); },
        [](EditedDocument& doc) {
            doc.Editor().SelectAll(true);
            doc.Key(WM_KEYDOWN, VK_DELETE);
            doc.Drain();
        },
        [](EditedDocument& doc) { return doc.Text().GetNumOfPars() == 2 && doc.Text().GetPar(0)->GetNumOfChars() == 1; },
        "select all and delete did not empty the text");
}

BENCHMARK(BM_EnterNearTheTop)->Arg(300)->Arg(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BackspaceJoining)->Arg(300)->Arg(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SelectAllCopy)->Arg(300)->Arg(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PasteParagraphs)->Arg(3000)->Arg(30000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeleteSelection)->Arg(3000)->Arg(30000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SelectAllDelete)->Arg(3000)->Arg(30000)->Unit(benchmark::kMicrosecond);

// The whole document exported 600 pixels wide, as a host asks for it: every glyph of every face
// and size it uses is measured afresh in each run.
void BM_HtmlExportOfWriterFile(benchmark::State& state)
{
    vivlet::UseFontBackend("freetype");
    std::ifstream in(std::string(RTF_CORPUS) + "/report.rtf", std::ios::binary);
    std::ostringstream rtf;
    rtf << in.rdbuf();
    FormattedTextApplication app;
    FormattedText text(&app, rtf.str().c_str(), true, nullptr, false, nullptr, -1, 1.0);
    auto exportWhole = [&] {
        text.MarkAll();
        return text.ExtractHTMLText(true, nullptr, 600, nullptr, nullptr, false, 0);
    };
    const KwString html = exportWhole();
    const std::string page(html, static_cast<size_t>(html.GetLength()));
    if (rtf.str().size() < (1u << 20) || text.GetNumOfPars() < 2000 || page.find("<table") == std::string::npos
        || page.find("Part 50:") == std::string::npos) {
        state.SkipWithError(("the document did not export whole: " + std::to_string(rtf.str().size()) + " bytes, "
            + std::to_string(text.GetNumOfPars()) + " paragraphs, " + std::to_string(page.size()) + " bytes of HTML")
                                .c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        LiveFont::FlushCache();
        state.ResumeTiming();
        benchmark::DoNotOptimize(exportWhole().GetLength());
    }
    LiveFont::FlushCache();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(rtf.str().size()));
}
BENCHMARK(BM_HtmlExportOfWriterFile)->Unit(benchmark::kMillisecond);

// A page of 300 font requests in rotation (three faces, fifty sizes, plain and bold) exported 600
// pixels wide from an empty glyph-font cache: more requests than the font backend keeps faces
// for, so that each glyph font made again finds its face where the backend keeps it.
void BM_HtmlExportOfManyRequests(benchmark::State& state)
{
    vivlet::UseFontBackend("freetype");
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}{\\f1 Arial;}{\\f2 Courier New;}}\\pard ";
    for (int r = 0; r < 300; ++r)
        rtf += "{\\f" + std::to_string(r % 3) + "\\fs" + std::to_string(16 + r / 3 % 50 * 2) + (r / 150 ? "\\b" : "")
            + " Word" + std::to_string(r) + " quick brown fox }";
    rtf += "\\par}";
    FormattedTextApplication app;
    FormattedText text(&app, rtf.c_str(), true, nullptr, false, nullptr, -1, 1.0);
    text.MarkAll();
    const KwString html = text.ExtractHTMLText(false, nullptr, 600, nullptr, nullptr, false, 0);
    if (std::string(html).find("Word299") == std::string::npos) {
        state.SkipWithError("the page did not export whole");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        LiveFont::FlushCache();
        state.ResumeTiming();
        benchmark::DoNotOptimize(text.ExtractHTMLText(false, nullptr, 600, nullptr, nullptr, false, 0).GetLength());
    }
    LiveFont::FlushCache();
}
BENCHMARK(BM_HtmlExportOfManyRequests)->Unit(benchmark::kMillisecond);

} // namespace

// The allocator keeps what is freed, in the heap and within its reach, so that a timed run does
// not pay the kernel again for pages a run before it gave back: on a virtual machine a fresh page
// can cost tens of microseconds, which would time the machine, not the edit.
int main(int argc, char** argv)
{
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
