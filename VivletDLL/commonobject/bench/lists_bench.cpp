// A standard list of 1,000 and of 10,000 lines: building it from shuffled texts through AddData
// with one arrangement, and on the shown list a click selection, Down inside the window, Page
// Down, a one-letter type-ahead and one page tick, each timed on its own. A line is an icon slot,
// a text, a mask and a background, so 10,000 lines are 40,000 widgets.
// Removals: 1,000 lines taken from the head, the foot or the middle of a shown list of 10,000
// and of 100,000 lines, and a tree folder of 2,000 to 100,000 shown children collapsed; each
// followed by one arrangement of the list, timed with it.
// Inserts into a shown list of 10,000 and of 100,000 lines: 1,000 lines inserted after line 1,
// 1,000 shuffled texts added in their sorted places (each taken out again between rounds),
// 1,000 renames (a line removed and added again in its sorted place), the arrangement after them
// shown apart; and a folder of 10
// children at the top of a tree of that many lines collapsed and expanded again, with the
// arrangements and a page tick.
// Costs that grow with the list where they should not: shuffled children added to one tree
// folder, 1,000 sorted adds after a rename that kept the order, a selection of every line
// enumerated line by line, and 1,000 root lines removed after a large open folder.
#include "commonobject/ListElementTreeViewFactory.h"
#include "imaging/PDibPicture.h"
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
#include <chrono>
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
        // The tree lists' pictures: a picture the project does not know is looked for among all
        // the screen's sprites, and each tree line asks for several.
        for (const char* name : {"icon_treeplus", "icon_treeminus", "icon_treeangle", "icon_treeline", "icon_treecircle"}) {
            auto picture = std::make_unique<PDibPicture>(24, 8, 8, 1, 1);
            picture->Clear(0, 255, 0, 0);
            picture->SetName(name);
            project->AddPicture(picture.get());
            pictures.push_back(std::move(picture));
        }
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
        pictures.clear();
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

    // A shown list of `lines` lines in text order, built by appending (the texts are sorted).
    void BuildSorted(int lines)
    {
        Drop();
        list = new COStandardList(page->GetEventManager());
        list->Init(20, 50, 300, kWindowHeight, "Line", kLineHeight, 0x00FFFFFF, 0x000000FF, -1, -1, false, -1, -1);
        for (int i = 0; i < lines; ++i)
            list->AddData(SortedText(i).c_str(), "", 0, false, false);
        list->ArrangeList();
        Tick();
    }
    static std::string SortedText(int i)
    {
        char text[16];
        std::snprintf(text, sizeof text, "m%07d", i);
        return text;
    }
    // A tree list: roots "a" and "z", "a" expanded with `children` children, all shown.
    COTreeViewList* BuildTree(int children)
    {
        Drop();
        auto* tree = new COTreeViewList(page->GetEventManager());
        list = tree;
        tree->Init(20, 50, 300, kWindowHeight, "Line", kLineHeight, 0x00FFFFFF, 0x000000FF, -1, -1, false, -1, -1);
        folder = new ListElementTreeViewData(nullptr, true, true, "a", "", 0, false, false);
        tree->AddData(folder);
        tree->AddData(new ListElementTreeViewData(nullptr, false, true, "z", "", 0, false, false));
        Expand(children);
        return tree;
    }
    // A tree of `lines` lines: the folder "a" with 10 children at the top, then roots.
    COTreeViewList* BuildTallTree(int lines)
    {
        COTreeViewList* tree = BuildTree(10);
        auto* after = static_cast<ListElementStandardData*>(tree->GetNthElement(tree->GetFactory()->GetCountElements()));
        for (int i = 0; i < lines - 12; ++i)
            after = tree->InsertData(
                new ListElementTreeViewData(nullptr, false, true, ("r" + SortedText(i)).c_str(), "", 0, false, false),
                after);
        tree->ArrangeList();
        Tick();
        return tree;
    }
    // The folder's children, appended after it in their order, then one arrangement and a tick.
    void Expand(int children, bool tick = true)
    {
        ListElementStandardData* after = folder;
        for (int i = 0; i < children; ++i) {
            auto* child = new ListElementTreeViewData(folder, false, false, SortedText(i).c_str(), "", 0, false, false);
            child->SetHasNextSameLevel(i + 1 < children);
            after = list->InsertData(child, after);
        }
        list->ArrangeList();
        if (tick)
            Tick();
    }

    Project* project = nullptr;
    std::vector<std::unique_ptr<PDibPicture>> pictures;
    std::unique_ptr<PageFrame> window;
    Page* page = nullptr;
    COStandardList* list = nullptr;
    ListElementTreeViewData* folder = nullptr;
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

// range(0) lines; range(1): 0 removes the first line, 1 the last, 2 the middle one, 1,000 times.
void BM_Remove1000(benchmark::State& state)
{
    ListScene& scene = Scene();
    const int lines = int(state.range(0)), where = int(state.range(1));
    constexpr int kRemovals = 1000;
    scene.BuildSorted(lines);
    COStandardList* list = scene.list;
    double removing = 0, arranging = 0; // the two parts, in ms over all iterations
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRemovals; ++i) {
            const int count = list->GetFactory()->GetCountElements();
            list->RemoveElement(list->GetNthElement(where == 0 ? 1 : where == 1 ? count : (count + 1) / 2));
        }
        const auto removed = std::chrono::steady_clock::now();
        list->ArrangeList();
        const auto arranged = std::chrono::steady_clock::now();
        state.PauseTiming();
        removing += std::chrono::duration<double, std::milli>(removed - start).count();
        arranging += std::chrono::duration<double, std::milli>(arranged - removed).count();
        if (list->GetFactory()->GetCountElements() != lines - kRemovals)
            state.SkipWithError("a removal failed");
        scene.BuildSorted(lines);
        list = scene.list;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRemovals);
    state.counters["lines"] = double(lines);
    state.counters["removing_ms"] = removing / double(state.iterations());
    state.counters["arranging_ms"] = arranging / double(state.iterations());
    scene.Drop();
}

// range(0) shown children of one folder, removed at once as the folder collapses.
void BM_CollapseFolder(benchmark::State& state)
{
    ListScene& scene = Scene();
    const int children = int(state.range(0));
    COTreeViewList* tree = scene.BuildTree(children);
    for (auto _ : state) {
        const int removed = tree->RemoveTreeChilds(scene.folder, true);
        state.PauseTiming();
        if (removed != children || tree->GetFactory()->GetCountElements() != 2)
            state.SkipWithError("the collapse left children");
        scene.Expand(children);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * children);
    scene.Drop();
}

// range(0) lines; range(1): 0 inserts 1,000 lines after line 1, 1 adds 1,000 shuffled texts in
// their sorted places. The list is given back its lines by removing the inserted ones, not built
// again: a user inserts into a list that lives on, and building a list of 100,000 lines anew
// leaves the allocator sorting what the old one freed for thousands of small requests after it.
// A first round, not timed, brings it to the state the inserts and removals leave.
void BM_Insert1000(benchmark::State& state)
{
    ListScene& scene = Scene();
    const int lines = int(state.range(0));
    const bool sorted = state.range(1) != 0;
    constexpr int kInserts = 1000;
    const std::vector<std::string> texts = ListScene::Texts(kInserts);
    scene.BuildSorted(lines);
    COStandardList* list = scene.list;
    ListElementData* first = list->GetNthElement(1);
    std::vector<ListElementData*> inserted;
    const auto insert = [&] {
        for (const std::string& text : texts)
            inserted.push_back(sorted ? list->AddData(text.c_str(), "", 0, false, false)
                                      : list->InsertData(text.c_str(), "", 0, false, false, first));
    };
    const auto restore = [&] {
        for (ListElementData* data : inserted)
            list->RemoveElement(data);
        inserted.clear();
        list->ArrangeList();
        scene.Tick();
    };
    insert();
    list->ArrangeList();
    restore();
    double inserting = 0, arranging = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        insert();
        const auto inserted_at = std::chrono::steady_clock::now();
        state.PauseTiming();
        // Shown, not timed: scattered lines move every line between them.
        list->ArrangeList();
        const auto arranged = std::chrono::steady_clock::now();
        inserting += std::chrono::duration<double, std::milli>(inserted_at - start).count();
        arranging += std::chrono::duration<double, std::milli>(arranged - inserted_at).count();
        const bool placed = list->GetFactory()->GetCountElements() == lines + kInserts &&
                            (sorted || std::string(list->GetNthElement(2)->GetText()) == texts.back());
        restore();
        if (!placed || list->GetFactory()->GetCountElements() != lines ||
            list->GetNthElement(1) != first || (sorted && !list->GetFactory()->InTextOrder())) {
            state.SkipWithError(placed ? "a removal went astray" : "an insert went astray");
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kInserts);
    state.counters["inserting_ms"] = inserting / double(state.iterations());
    state.counters["arranging_ms"] = arranging / double(state.iterations());
    scene.Drop();
}

// range(0) lines; 1,000 lines spread over the list each removed and added again in their sorted
// place, as a rename does, then one arrangement.
void BM_Rename1000(benchmark::State& state)
{
    ListScene& scene = Scene();
    const int lines = int(state.range(0));
    constexpr int kRenames = 1000;
    scene.BuildSorted(lines);
    std::mt19937 random(42);
    for (auto _ : state) {
        COStandardList* list = scene.list;
        for (int i = 0; i < kRenames; ++i) {
            const int n = int(random() % unsigned(lines)) + 1;
            const std::string text = list->GetNthElement(n)->GetText();
            list->RemoveElement(list->GetNthElement(n));
            list->AddData(text.c_str(), "", 0, false, false);
        }
        state.PauseTiming();
        list->ArrangeList(); // not timed, as for the inserts
        if (list->GetFactory()->GetCountElements() != lines || !list->GetFactory()->InTextOrder())
            state.SkipWithError("a rename went astray");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRenames);
    scene.Drop();
}

// range(0) lines of a tree; its first folder of 10 children collapsed and expanded again, each
// with the arrangement, then a page tick.
void BM_TreeToggle(benchmark::State& state)
{
    ListScene& scene = Scene();
    const int lines = int(state.range(0));
    COTreeViewList* tree = scene.BuildTallTree(lines);
    double collapsing = 0, expanding = 0, ticking = 0; // the parts, in ms over all iterations
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        tree->RemoveTreeChilds(scene.folder, true);
        const auto collapsed = std::chrono::steady_clock::now();
        scene.Expand(10, false);
        const auto expanded = std::chrono::steady_clock::now();
        scene.Tick();
        const auto ticked = std::chrono::steady_clock::now();
        collapsing += std::chrono::duration<double, std::milli>(collapsed - start).count();
        expanding += std::chrono::duration<double, std::milli>(expanded - collapsed).count();
        ticking += std::chrono::duration<double, std::milli>(ticked - expanded).count();
    }
    state.counters["collapsing_ms"] = collapsing / double(state.iterations());
    state.counters["expanding_ms"] = expanding / double(state.iterations());
    state.counters["ticking_ms"] = ticking / double(state.iterations());
    if (tree->GetFactory()->GetCountElements() != lines ||
        std::string(tree->GetNthElement(2)->GetText()) != ListScene::SortedText(0))
        state.SkipWithError("the toggle lost lines");
    state.SetItemsProcessed(state.iterations());
    scene.Drop();
}

// range(0) shuffled children added with AddData to one folder of a tree, then one arrangement.
void BM_TreeAdd(benchmark::State& state)
{
    ListScene& scene = Scene();
    const int children = int(state.range(0));
    const std::vector<std::string> texts = ListScene::Texts(children);
    for (auto _ : state) {
        state.PauseTiming();
        COTreeViewList* tree = scene.BuildTree(0);
        state.ResumeTiming();
        for (const std::string& text : texts)
            tree->AddData(new ListElementTreeViewData(scene.folder, false, false, text.c_str(), "", 0, false, false));
        tree->ArrangeList();
        state.PauseTiming();
        ListElementData* first = tree->GetNthElement(2);
        ListElementData* last = tree->GetNthElement(children + 1);
        std::vector<std::string> sorted = texts;
        std::sort(sorted.begin(), sorted.end());
        if (tree->GetFactory()->GetCountElements() != children + 2 || !first || !last ||
            first->GetText() != sorted.front() || last->GetText() != sorted.back() ||
            std::string(tree->GetNthElement(children + 2)->GetText()) != "z")
            state.SkipWithError("the children are out of order");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * children);
    scene.Drop();
}

// A sorted list of range(0) lines, one line renamed in place keeping the order, then 1,000
// shuffled texts added in their sorted places (taken out again between rounds).
void BM_AddAfterRename(benchmark::State& state)
{
    ListScene& scene = Scene();
    const int lines = int(state.range(0));
    constexpr int kAdds = 1000;
    const std::vector<std::string> texts = ListScene::Texts(kAdds);
    scene.BuildSorted(lines);
    COStandardList* list = scene.list;
    ListElementData* renamed = list->GetNthElement(lines / 2);
    renamed->SetText((std::string(renamed->GetText()) + "x").c_str());
    std::vector<ListElementData*> added;
    for (auto _ : state) {
        for (const std::string& text : texts)
            added.push_back(list->AddData(text.c_str(), "", 0, false, false));
        state.PauseTiming();
        const bool sorted = list->GetFactory()->InTextOrder();
        for (ListElementData* data : added)
            list->RemoveElement(data);
        added.clear();
        if (!sorted || list->GetFactory()->GetCountElements() != lines)
            state.SkipWithError("an add went astray");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kAdds);
    scene.Drop();
}

// A tree whose first folder shows range(0) children, followed by 1,000 root lines removed first to
// last: each removed line has the open folder for its previous sibling, which takes over its flag
// for a later sibling. Then one arrangement, timed with the removals.
void BM_TreeRemoveAfterFolder(benchmark::State& state)
{
    ListScene& scene = Scene();
    const int children = int(state.range(0));
    constexpr int kRoots = 1000;
    double removing = 0, arranging = 0; // the two parts, in ms over all iterations
    for (auto _ : state) {
        state.PauseTiming();
        COTreeViewList* tree = scene.BuildTree(children); // "a" with its children, then "z"
        auto* after = static_cast<ListElementStandardData*>(tree->GetNthElement(children + 2));
        for (int i = 0; i < kRoots - 1; ++i)
            after = tree->InsertData(new ListElementTreeViewData(nullptr, false, true,
                                                                 ("r" + ListScene::SortedText(i)).c_str(), "", 0,
                                                                 false, false),
                                     after);
        tree->ArrangeList();
        scene.Tick();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRoots; ++i)
            tree->RemoveElement(tree->GetNthElement(children + 2));
        const auto removed = std::chrono::steady_clock::now();
        tree->ArrangeList();
        const auto arranged = std::chrono::steady_clock::now();
        state.PauseTiming();
        removing += std::chrono::duration<double, std::milli>(removed - start).count();
        arranging += std::chrono::duration<double, std::milli>(arranged - removed).count();
        if (tree->GetFactory()->GetCountElements() != children + 1 || scene.folder->HasNextSameLevel())
            state.SkipWithError("the removals left roots or a sibling flag");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRoots);
    state.counters["removing_ms"] = removing / double(state.iterations());
    state.counters["arranging_ms"] = arranging / double(state.iterations());
    scene.Drop();
}

// range(0) lines, all selected, enumerated line by line with GetSelectedIndex.
void BM_EnumerateSelection(benchmark::State& state)
{
    ListScene& scene = Scene();
    const int lines = int(state.range(0));
    scene.Drop();
    auto* list = new COStandardList(scene.page->GetEventManager());
    scene.list = list;
    list->Init(20, 50, 300, kWindowHeight, "Line", kLineHeight, 0x00FFFFFF, 0x000000FF, -1, -1, true, -1, -1);
    for (int i = 0; i < lines; ++i)
        list->AddData(ListScene::SortedText(i).c_str(), "", 0, false, false);
    list->SelectAll(true);
    int seen = 0;
    for (auto _ : state) {
        seen = 0;
        for (int i = list->GetSelectedIndex(0, nullptr); i; i = list->GetSelectedIndex(i, nullptr))
            ++seen;
    }
    if (seen != lines)
        state.SkipWithError("the enumeration missed lines");
    state.SetItemsProcessed(state.iterations() * lines);
    scene.Drop();
}

BENCHMARK(BM_Build)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ClickSelection)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DownInsideTheWindow)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageDown)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypeAhead)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageTick)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Remove1000)
    ->ArgsProduct({{10000, 100000}, {0, 1, 2}})
    ->ArgNames({"lines", "at"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_CollapseFolder)
    ->Arg(2000)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_Insert1000)
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->ArgNames({"lines", "sorted"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_Rename1000)->ArgName("lines")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TreeAdd)->ArgName("lines")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AddAfterRename)->ArgName("lines")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EnumerateSelection)->ArgName("lines")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeRemoveAfterFolder)
    ->ArgName("lines")
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_TreeToggle)->ArgName("lines")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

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
