// One tick of the sample project's busiest page at 1920 x 1080 on the headless display: the sky,
// five columns of bubbles, the parade with its stars and the touring ball, every node tree
// running. Composing (cycle, preparation, drawing) and presenting (the copy to the window) are
// reported as separate counters.
#include "SampleProject.h"

#include "runtime/ActiveObject.h"
#include "runtime/AniWindow.h"
#include "runtime/AnimTime.h"
#include "runtime/AnimateEntryPoints.h"
#include "runtime/BaseObject.h"
#include "runtime/LiveScreen16M.h"
#include "runtime/NodeSequence.h"
#include "runtime/Project.h"
#include "runtime/Sequence.h"
#include "runtime/SimplePaths.h"

#include "imaging/BitmapPicture.h"
#include "imaging/ObjectPicture.h"
#include "win32/Windows.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr const char kBusiestPage[] = "Garden";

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
    unsigned long time = 1000;
    animSetTime(time);
    {
        RECT rect{0, 0, kWidth, kHeight};
        AniWindow window(nullptr, WS_POPUP | WS_VISIBLE, &rect, nullptr, 0, true);
        LiveScreen16M screen(project, kWidth, kHeight, nullptr);
        screen.Activate(&project->GetBaseObjectList(), "", nullptr);
        auto* set = static_cast<BaseObject*>(project->GetBaseObjectList().GetHead());
        for (const Sample::PageObject& o : Sample::PageObjects(kBusiestPage, kWidth, kHeight)) {
            auto* object = new ActiveObject(&screen, o.z);
            object->SetPath(new ImmediatePath(CPoint32{o.x, o.y}));
            if (ObjectPicture* picture = set->Pic(o.shows))
                object->SetSequence(new FixedSequence(picture, object));
            else
                object->SetSequence(new NodeSequence(time, set->Frames(o.shows), object));
        }

        double composeSeconds = 0, presentSeconds = 0;
        auto tick = [&](bool timed) {
            animSetTime(time += 16);
            UpdateRectList list;
            auto t0 = std::chrono::steady_clock::now();
            screen.UpdateObjects(&list, screen.GetPicture(), time);
            auto t1 = std::chrono::steady_clock::now();
            screen.PaintRects(window.GetHwnd(), &list);
            auto t2 = std::chrono::steady_clock::now();
            CRectWithZOrder::KillAll(&list);
            if (timed) {
                composeSeconds += std::chrono::duration<double>(t1 - t0).count();
                presentSeconds += std::chrono::duration<double>(t2 - t1).count();
            }
        };
        tick(false);
        for (auto _ : state)
            tick(true);
        state.counters["compose_ms"] = benchmark::Counter(composeSeconds * 1000, benchmark::Counter::kAvgIterations);
        state.counters["present_ms"] = benchmark::Counter(presentSeconds * 1000, benchmark::Counter::kAvgIterations);

        // The sky fills the page: its top corner is not the white of an empty screen.
        const uint8_t* corner = screen.GetPicture()->GetDataRow(kHeight - 1, 0);
        if (!corner || (corner[0] == 255 && corner[1] == 255 && corner[2] == 255))
            state.SkipWithError("the page's sky is not drawn");
        if (screen.GetObjects().size() < Sample::PageObjects(kBusiestPage, kWidth, kHeight).size())
            state.SkipWithError("sprites of the page are missing");
    }
    ActiveObject::FlushDeferredDeletes();
    _AnimateUnload(project);
}

BENCHMARK(BM_SampleTick)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("VIVLET_DISPLAY", "headless", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
