// Scrolling a list of 1,000 lines (each a sprite of its own) a line at a time through the page's
// keyboard: every step moves every line and tells the list's focus scroller, which re-composes
// nothing while the thumb's length stays. At the end of the list Home goes back to the top.
#include "commonobject/CommonObjectScrollCollection.h"
#include "commonobject/CommonObjectScroller.h"
#include "commonobject/CommonObjectTiledObject.h"
#include "imaging/PDibPicture.h"
#include "pages/Page.h"
#include "runtime/ActiveObject.h"
#include "runtime/AnimateEntryPoints.h"
#include "runtime/Project.h"
#include "win32/Input.h"

#include "ButtonRecords.h"
#include "PageFrame.h"
#include "PageRecords.h"
#include "ProjectRecords.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A line is 10 high and the window 200, so 20 of the 1,000 lines show at once and the content is
// 10,000 high.
constexpr int kLines = 1000, kLineHeight = 10, kWindow = 200;

// The constructor builds the whole scene and the destructor takes it down. The scene owns the
// list, the scroller and the pictures, while the project and the page hold or use them.
class ScrollList {
public:
    ScrollList()
    {
        const char* home = std::getenv("VIVLET_HOME");
        // mkdtemp writes the folder's final name over the X's, so this has to be a writable array.
        // It is called only when VIVLET_HOME is unset.
        char folder[] = "/tmp/widgets_bench.XXXXXX";
        const std::string path = std::string(home ? home : mkdtemp(folder)) + "/widgets.car";
        ProjectSpec spec;
        spec.firstPage = "List";
        spec.pages = [](ArchiveWriter& w, ArchiveWriter::Ref project) {
            DynaPageSpec description;
            description.name = "List";
            description.project = project;
            description.colorMode = 2;
            description.xSize = 400;
            description.ySize = 300;
            description.buttons = [](ArchiveWriter& w) {
                ButtonSpec thumb;
                thumb.name = "Thumb";
                thumb.x = 300, thumb.y = 250;
                thumb.inactive = "piece";
                WriteDynaButton(w, thumb);
            };
            WriteDynaPage(w, description);
        };
        const std::vector<BYTE> bytes = WriteProjectArchive(spec);
        // The unnamed stream closes at the end of this statement, so the archive is complete on
        // disk before _AnimateLoad opens it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        project = _AnimateLoad(nullptr, path.c_str(), -1);
        if (!project)
            std::abort();
        // The names match those the thumb button and the scroller ask for. The project gets plain
        // pointers, and the vector keeps the pictures alive until the destructor's body has
        // unloaded the project.
        for (const char* name : {"piece", "end", "middle"}) {
            pictures.push_back(std::make_unique<PDibPicture>(24, 8, 4, 1, 1));
            pictures.back()->Clear(90, 90, 90, 0);
            pictures.back()->SetName(name);
            project->AddPicture(pictures.back().get());
        }
        window = std::make_unique<PageFrame>("WidgetsBenchFrame", true);
        page = Page::CreatePage(window->window, project, nullptr, 0, 0, 0, nullptr, nullptr, "List", "",
                                project->GetCurrentPageSlot(), nullptr, true);
        CommonObjectEventManager* manager = page->GetEventManager();
        list = new CommonObjectScrollCollection(manager, 20, 50, 250, kWindow);
        for (int i = 0; i < kLines; ++i)
            list->AddObject(new CommonObjectTiledObject(manager, 4, 20, 250 - kLineHeight * (i + 1), 250, kLineHeight,
                                                        uint8_t(i), uint8_t(i >> 8), 100, 0));
        list->Recalc();
        const char* names[9] = {"end", "middle", "end", "end", "middle", "end", "end", "middle", "end"};
        scroller = new CommonObjectFocusScroller(manager, false, true, "Thumb", 0, names, 0);
        scroller->SetHeight(kWindow);
        // The scroller is tied to the list by its ID, so the list has to be created first.
        scroller->SetNotifyID(list->GetID());
        // This makes the list the page's edit target, which is how the keys sent through
        // DynaKeyDown reach it.
        page->Edit(static_cast<TextEdit*>(list));
        page->DuringRunLoop(0);
    }
    // Scroller and list go while the page whose event manager they were built with still exists.
    // Deferred deletes are flushed before the project is unloaded.
    ~ScrollList()
    {
        delete scroller;
        delete list;
        page->DuringRunLoop(0);
        page->Delete();
        ActiveObject::FlushDeferredDeletes();
        _AnimateUnload(project);
        window.reset();
    }
    void Key(unsigned key)
    {
        // The flag is dropped here, so an ignored key shows only in the scroll position checked
        // after the timing.
        bool handled = false;
        page->DynaKeyDown(key, 1, handled);
    }

    Project* project = nullptr;
    std::vector<std::unique_ptr<PDibPicture>> pictures;
    std::unique_ptr<PageFrame> window;
    Page* page = nullptr;
    CommonObjectScrollCollection* list = nullptr;
    CommonObjectFocusScroller* scroller = nullptr;
};

void BM_ScrollLineByLine(benchmark::State& state)
{
    ScrollList scene;
    // 1,000 * 10 - 200 = 9,800, the position with the last line at the window's foot. From the top
    // that takes 980 Downs, and the next key is Home.
    const int last = kLines * kLineHeight - kWindow;
    long steps = 0;
    for (auto _ : state) {
        scene.Key(scene.list->GetScrollPosY() >= last ? VK_HOME : VK_DOWN);
        ++steps;
    }
    state.SetItemsProcessed(steps);
    state.counters["children"] = kLines;
    // Checked once, outside the timing: a line's place follows the scroll position.
    scene.Key(VK_HOME);
    // Seven steps of 10 scroll to 70, which lifts the first line from 240 to 310. Home comes first
    // because the timed loop can stop at any position.
    for (int i = 0; i < 7; ++i)
        scene.Key(VK_DOWN);
    ICommonObject* first = scene.list->GetChild();
    if (scene.list->GetScrollPosY() != 70 || first->GetPos().y != 250 - kLineHeight + 70)
        state.SkipWithError("the lines are not where seven steps put them");
}
BENCHMARK(BM_ScrollLineByLine)->Unit(benchmark::kMicrosecond);

} // namespace
