// A tick of a page that has many suspended script runs beside it: "Sub", called by "Start", shows
// buttons whose init sequences wait and holds child pages whose starts wait. With `held`, Start's
// own run went on waiting while Start waits for Sub (it waited for its page's posted message, which
// Sub's pump took), so one run is held; a tick's look for the held runs of its pages costs what
// those pages keep, whatever the others keep. Arguments: child pages, buttons, held.
#include "pages/DynaSeqContinuation.h"
#include "pages/Page.h"
#include "runtime/AnimateEntryPoints.h"
#include "runtime/Project.h"

#include "ButtonRecords.h"
#include "ElementCommandRecords.h"
#include "PageFrame.h"
#include "PageRecords.h"
#include "ProjectRecords.h"
#include "ScriptRecords.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kLongWait = 10000000;

class CalledPage {
public:
    CalledPage(int panels, int buttons, bool held)
    {
        const char* home = std::getenv("VIVLET_HOME");
        char folder[] = "/tmp/runs_bench.XXXXXX";
        const std::string path = std::string(home ? home : mkdtemp(folder)) + "/runs.car";
        ProjectSpec spec;
        spec.firstPage = "Start";
        spec.pages = [buttons, held](ArchiveWriter& w, ArchiveWriter::Ref project) {
            auto page = [project](const char* name, short width, short height) {
                DynaPageSpec description;
                description.name = name;
                description.project = project;
                description.colorMode = 2;
                description.xSize = width;
                description.ySize = height;
                return description;
            };
            DynaPageSpec start = page("Start", 640, 480);
            start.initSeq = [held](ArchiveWriter& aw) {
                WriteDynaSeq(aw, [&] {
                    // Past Start's making, whose first tick would fire a wait of 0.
                    WriteDynaWait(aw, 30);
                    WriteDynaJump(aw, "DynaGosub", "Sub");
                    if (held)
                        WriteDynaWait(aw, -1);
                });
            };
            WriteDynaPage(w, start);
            DynaPageSpec sub = page("Sub", 640, 480);
            sub.buttons = [buttons](ArchiveWriter& aw) {
                for (int i = 0; i < buttons; ++i) {
                    const std::string name = "B" + std::to_string(i);
                    ButtonSpec button;
                    button.name = name.c_str();
                    button.sequences["InitSeq"] = [](ArchiveWriter& bw) {
                        WriteDynaSeq(bw, [&] { WriteDynaWait(bw, kLongWait); });
                    };
                    WriteDynaButton(aw, button);
                }
            };
            sub.initSeq = [buttons](ArchiveWriter& aw) {
                WriteDynaSeq(aw, [&] {
                    for (int i = 0; i < buttons; ++i)
                        WriteDynaButtonCom(aw, ("B" + std::to_string(i)).c_str());
                });
            };
            WriteDynaPage(w, sub);
            DynaPageSpec panel = page("Panel", 8, 8);
            panel.initSeq = [](ArchiveWriter& aw) { WriteDynaSeq(aw, [&] { WriteDynaWait(aw, kLongWait); }); };
            WriteDynaPage(w, panel);
        };
        const std::vector<BYTE> bytes = WriteProjectArchive(spec);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        project = _AnimateLoad(nullptr, path.c_str(), -1);
        if (!project)
            std::abort();
        frame = std::make_unique<PageFrame>("RunsBenchFrame", false);
        start = Page::CreatePage(frame->window, project, nullptr, 0, 0, 0, nullptr, nullptr, "Start", "",
            project->GetCurrentPageSlot(), nullptr, true);
        // Start's wait fires in a tick, whose end gosubs Sub; the ticks wait for it.
        for (int i = 0; i < 1000 && project->GetCurrentPage() == start; ++i)
            start->Run();
        sub = project->GetCurrentPage();
        if (!sub || sub == start)
            std::abort();
        for (int i = 0; i < panels; ++i)
            sub->ChildPage("Panel", "", (i * 8) % 640, (i * 8 / 640) * 8 % 480, 5, nullptr, project, true);
        Tick(sub);
    }
    ~CalledPage()
    {
        // Sub goes with the page that called it.
        start->Delete();
        _AnimateUnload(project);
        frame.reset();
    }
    // One tick that does not wait for input.
    static void Tick(Page* page)
    {
        page->SetMaxWait(0);
        page->Run();
    }

    Project* project = nullptr;
    std::unique_ptr<PageFrame> frame;
    Page* start = nullptr;
    Page* sub = nullptr;
};

void BM_TickBesideKeptRuns(benchmark::State& state)
{
    const int panels = static_cast<int>(state.range(0));
    const int buttons = static_cast<int>(state.range(1));
    const bool held = state.range(2) != 0;
    CalledPage scene(panels, buttons, held);
    const size_t kept = DynaSeqContinuation::Count();
    for (auto _ : state)
        CalledPage::Tick(scene.sub);
    state.counters["kept runs"] = static_cast<double>(kept);
    // Checked once, outside the timing: every run waits still, Start's held one too.
    const size_t expected = size_t(panels) + size_t(buttons) + (held ? 1 : 0);
    if (kept != expected || DynaSeqContinuation::Count() != expected)
        state.SkipWithError("the runs are not those the pages keep waiting");
    if (scene.project->GetCurrentPage() != scene.sub || scene.sub->GetChildPages().size() != size_t(panels))
        state.SkipWithError("Sub is not the current page with its child pages");
}
BENCHMARK(BM_TickBesideKeptRuns)
    ->ArgNames({"panels", "buttons", "held"})
    ->Args({100, 1000, 0})
    ->Args({100, 1000, 1})
    ->Args({1000, 10000, 0})
    ->Args({1000, 10000, 1})
    ->Unit(benchmark::kMicrosecond);

} // namespace
