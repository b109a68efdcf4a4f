// One tick of the sample project's busiest page (Page::Run: pump, timers, node trees, the screen's
// composing and its copy to the window, the end of the tick) at 1920 x 1080 on the headless
// display, with the engine clock fixed and moved on 16 ms per tick. The page's script moves on to
// another page after a few seconds, so the page is made anew, outside the timing, before that.
// Composing and presenting are reported as separate counters.
#include "SampleProject.h"

#include "pages/Page.h"
#include "runtime/ActiveObject.h"
#include "runtime/AniWindow.h"
#include "runtime/AnimTime.h"
#include "runtime/AnimateEntryPoints.h"
#include "runtime/LiveScreen.h"
#include "runtime/Project.h"

#include "imaging/BitmapPicture.h"
#include "win32/Windows.h"

#include "ScreenTickTiming.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr const char kBusiestPage[] = "Garden";
constexpr unsigned long kTick = 16;
// The page's ticks from its start that are timed: all of its sprites are out by the first, and
// its script has not yet moved on at the last.
constexpr unsigned long kTimedFrom = 1000, kTimedUntil = 3300;

std::string Folder()
{
    const char* home = std::getenv("VIVLET_HOME");
    std::string folder = std::string(home ? home : std::filesystem::temp_directory_path().c_str()) + "/e2e_bench";
    std::filesystem::create_directories(folder);
    return folder;
}

void BM_SampleTick(benchmark::State& state)
{
    std::string folder = Folder();
    if (!Sample::WriteSampleProject(folder, kWidth, kHeight)) {
        state.SkipWithError("the sample project cannot be written");
        return;
    }
    Project* project = _AnimateLoad(nullptr, (folder + "/" + Sample::kArchiveName).c_str(), -1);
    if (!project) {
        state.SkipWithError("the sample project does not load");
        return;
    }
    unsigned long time = 1000, pageStart = 0;
    RECT rect{0, 0, kWidth, kHeight};
    auto* window = new AniWindow(nullptr, WS_POPUP | WS_VISIBLE, &rect, nullptr, 0, true);
    Page* page = nullptr;
    auto tick = [&] {
        animSetTime(time += kTick);
        page->Run();
    };
    // A new page, run untimed until its sprites are all out.
    auto start = [&] {
        if (page)
            page->Delete();
        ActiveObject::FlushDeferredDeletes();
        animSetTime(time);
        page = Page::CreatePage(window, project, nullptr, 0, 0, 0, nullptr, nullptr, kBusiestPage, "",
            project->GetCurrentPageSlot(), nullptr, true);
        pageStart = time;
        while (page && time - pageStart < kTimedFrom)
            tick();
    };
    start();
    if (page && std::strcmp(page->GetPageName(), kBusiestPage) == 0) {
        TimeScreenTicks(state, [&]() -> const LiveScreen* {
            if (time - pageStart >= kTimedUntil) {
                state.PauseTiming();
                start();
                state.ResumeTiming();
            }
            tick();
            return project->GetCurrentPage() == page ? page->GetScreen() : nullptr;
        });
        // Still the same page, its sky drawn over the whole screen, every sprite of it out.
        if (project->GetCurrentPage() != page)
            state.SkipWithError("the page moved on while it was timed");
        else if (const uint8_t* corner = page->GetScreen()->GetPicture()->GetDataRow(kHeight - 1, 0);
                 !corner || (corner[0] == 255 && corner[1] == 255 && corner[2] == 255))
            state.SkipWithError("the page's sky is not drawn");
        else if (page->GetScreen()->GetObjects().size() < Sample::PageObjects(kBusiestPage, kWidth, kHeight).size())
            state.SkipWithError("sprites of the page are missing");
    } else {
        state.SkipWithError("the busiest page cannot be made");
    }
    if (Page* current = project->GetCurrentPage())
        current->Delete();
    ActiveObject::FlushDeferredDeletes();
    delete window;
    animSetTime(0);
    _AnimateUnload(project);
}

BENCHMARK(BM_SampleTick)->Unit(benchmark::kMillisecond);

} // namespace
