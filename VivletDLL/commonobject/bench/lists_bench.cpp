// A standard list of 1,000 and of 10,000 lines: building it from shuffled texts through AddData
// with one arrangement, and on the shown list a click selection, Down inside the window, Page
// Down, a one-letter type-ahead and one page tick, each timed on its own. A line is an icon slot,
// a text, a mask and a background, so 10,000 lines are 40,000 widgets.
#include "commonobject/COStandardList.h"
#include "commonobject/CommonObjectEventManager.h"
#include "commonobject/CommonObjectList.h"
#include "commonobject/ListElementStandardFactory.h"
#include "pages/Page.h"
#include "runtime/ActiveObject.h"
#include "runtime/AnimTime.h"
#include "runtime/AnimateEntryPoints.h"
#include "runtime/Project.h"
#include "win32/Input.h"
#include "win32/Messages.h"

#include "PageFrame.h"
#include "PageRecords.h"
#include "ProjectRecords.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kLineHeight = 20, kWindowHeight = 200; // ten lines visible

class ListScene {
public:
    ListScene()
    {
        const char* home = std::getenv("VIVLET_HOME");
        char folder[] = "/tmp/lists_bench.XXXXXX";
        const std::string path = std::string(home ? home : mkdtemp(folder)) + "/lists.car";
        ProjectSpec spec;
        spec.firstPage = "Lists";
        spec.pages = [](ArchiveWriter& w, ArchiveWriter::Ref project) {
            DynaPageSpec description;
            description.name = "Lists";
            description.project = project;
            description.colorMode = 2;
            description.xSize = 400;
            description.ySize = 300;
            WriteDynaPage(w, description);
        };
        const std::vector<BYTE> bytes = WriteProjectArchive(spec);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        project = _AnimateLoad(nullptr, path.c_str(), -1);
        if (!project)
            std::abort();
        window = std::make_unique<PageFrame>("ListsBenchFrame", true);
        page = Page::CreatePage(window->window, project, nullptr, 0, 0, 0, nullptr, nullptr, "Lists", "",
                                project->GetCurrentPageSlot(), nullptr, true);
        animSetTime(100000);
    }
    ~ListScene()
    {
        Drop();
        page->Delete();
        ActiveObject::FlushDeferredDeletes();
        _AnimateUnload(project);
        window.reset();
        animSetTime(0);
    }

    // Shuffled texts of a fixed seed: "w00042"-like words over 26 first letters.
    static std::vector<std::string> Texts(int count)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < count; ++i) {
            char text[16];
            std::snprintf(text, sizeof text, "%c%05d", 'a' + i % 26, i);
            texts.push_back(text);
        }
        std::shuffle(texts.begin(), texts.end(), std::mt19937(42));
        return texts;
    }

    void Build(const std::vector<std::string>& texts)
    {
        list = new COStandardList(page->GetEventManager());
        list->Init(20, 50, 300, kWindowHeight, "Line", kLineHeight, 0x00FFFFFF, 0x000000FF, -1, -1, false, -1, -1);
        for (const std::string& text : texts)
            list->AddData(text.c_str(), "", 0, false, false);
        list->ArrangeList();
    }
    void Drop()
    {
        delete list;
        list = nullptr;
        Tick();
    }
    void Tick()
    {
        // A tick with nothing moving would first wait for input: the tick is timed, not the wait.
        Page::ClearIdle();
        page->DuringRunLoop(0);
        page->FlushKilledButtons();
        ActiveObject::FlushDeferredDeletes();
    }
    void Key(unsigned message, unsigned key)
    {
        bool handled = false;
        list->DispatchKeyboardMessage(message, key, 0, handled);
    }
    void Click(int line)
    {
        CommonObjectEventManager::staticSendEvent(0, list->GetNthElement(line)->GetMaskID(), EVT_CO_CLICKED,
                                                  nullptr, 0, 0);
    }
    int Selected() { return list->GetSelectedIndex(0, nullptr); }

    Project* project = nullptr;
    std::unique_ptr<PageFrame> window;
    Page* page = nullptr;
    COStandardList* list = nullptr;
};

ListScene* g_scene = nullptr;

ListScene& Scene()
{
    return *g_scene;
}

// The scene's list with `lines` lines, built once per size.
COStandardList* Shown(int lines)
{
    ListScene& scene = Scene();
    if (!scene.list || scene.list->GetFactory()->GetCountElements() != lines) {
        scene.Drop();
        scene.Build(ListScene::Texts(lines));
        scene.Tick();
    }
    return scene.list;
}

void BM_Build(benchmark::State& state)
{
    ListScene& scene = Scene();
    scene.Drop();
    const std::vector<std::string> texts = ListScene::Texts(int(state.range(0)));
    for (auto _ : state) {
        scene.Build(texts);
        state.PauseTiming();
        scene.Drop();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // Checked once, outside the timing: the lines come out in text order.
    scene.Build(texts);
    std::vector<std::string> sorted = texts;
    std::sort(sorted.begin(), sorted.end());
    if (std::string(scene.list->GetNthElement(1)->GetText()) != sorted.front() ||
        std::string(scene.list->GetNthElement(int(texts.size()))->GetText()) != sorted.back())
        state.SkipWithError("lines out of order");
    scene.Drop();
}

void BM_ClickSelection(benchmark::State& state)
{
    ListScene& scene = Scene();
    Shown(int(state.range(0)));
    int line = 1;
    for (auto _ : state) {
        line = line == 1 ? 2 : 1;
        scene.Click(line);
    }
    if (scene.Selected() != line)
        state.SkipWithError("the clicked line is not selected");
}

void BM_DownInsideTheWindow(benchmark::State& state)
{
    ListScene& scene = Scene();
    Shown(int(state.range(0)));
    scene.Key(WM_KEYDOWN, VK_HOME);
    bool down = true;
    for (auto _ : state) {
        scene.Key(WM_KEYDOWN, down ? VK_DOWN : VK_UP);
        down = !down;
    }
    if (scene.list->GetCOList()->FirstVisibleIndex() != 1)
        state.SkipWithError("the window moved");
}

void BM_PageDown(benchmark::State& state)
{
    ListScene& scene = Scene();
    COStandardList* list = Shown(int(state.range(0)));
    scene.Key(WM_KEYDOWN, VK_HOME);
    for (auto _ : state) {
        // Each key comes in a tick of its own: the page draws what the last one moved.
        state.PauseTiming();
        if (scene.Selected() >= list->GetFactory()->GetCountElements())
            scene.Key(WM_KEYDOWN, VK_HOME);
        scene.Tick();
        state.ResumeTiming();
        scene.Key(WM_KEYDOWN, VK_NEXT);
    }
    if (scene.Selected() < 2)
        state.SkipWithError("Page Down selected nothing");
}

void BM_TypeAhead(benchmark::State& state)
{
    ListScene& scene = Scene();
    Shown(int(state.range(0)));
    char letter = 'a';
    for (auto _ : state) {
        state.PauseTiming();
        animSetTime(animTimeGetTime() + 2500); // each letter starts a search of its own
        letter = letter == 'z' ? 'a' : char(letter + 1);
        scene.Tick();
        state.ResumeTiming();
        scene.Key(WM_CHAR, static_cast<unsigned char>(letter));
    }
    if (scene.list->GetNthElement(scene.Selected())->GetText()[0] != letter)
        state.SkipWithError("the letter found no line");
}

void BM_PageTick(benchmark::State& state)
{
    ListScene& scene = Scene();
    Shown(int(state.range(0)));
    for (auto _ : state)
        scene.Tick();
}

BENCHMARK(BM_Build)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ClickSelection)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DownInsideTheWindow)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageDown)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypeAhead)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageTick)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    g_scene = new ListScene;
    benchmark::RunSpecifiedBenchmarks();
    delete g_scene;
    benchmark::Shutdown();
    return 0;
}
