#include "PageProject.h"

#include "ButtonRecords.h"
#include "DisplayInput.h"
#include "FakeCommonObjects.h"
#include "MonitorChild.h"
#include "ScriptRecords.h"

#include "commonobject/CODispatcher.h"
#include "commonobject/CommonObjectEventManager.h"
#include "core/DynaCloneHandler.h"
#include "core/Lifeline.h"

#include "imaging/PDibPicture.h"
#include "imaging/UniPicture.h"
#include "pages/DynaPage.h"
#include "pages/DynaSeq.h"
#include "pages/DynaSeqContinuation.h"
#include "pages/Page.h"
#include "runtime/ActiveObject.h"
#include "runtime/AniWindow.h"
#include "runtime/LiveScreen.h"

#include "backends/DisplayBackend.h"
#include "backends/headless/DisplayHeadless.h"
#include "mfc/CException.h"
#include "win32/DynamicLibrary.h"
#include "win32/Messages.h"
#include "win32/Window.h"

#include "TraceLogStd.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <list>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using SetScriptFunction = void (*)(const char* page, const char* steps);
using EventsFunction = const char* (*)();

// Projects whose pages are navigating pages of the sample page-class library, run in an
// animation window inside a frame window.
class PageRun : public PageProject {
protected:
    void SetUp() override
    {
        PageProject::SetUp();
        library = LoadLibrary("SamplePages1.dll");
        ASSERT_NE(library, nullptr);
        setScript = reinterpret_cast<SetScriptFunction>(reinterpret_cast<void*>(GetProcAddress(library, "SampleSetScript")));
        events = reinterpret_cast<EventsFunction>(reinterpret_cast<void*>(GetProcAddress(library, "SampleEvents")));
        ASSERT_TRUE(setScript && events);
        setScript("", "");
    }

    void TearDown() override
    {
        PageProject::TearDown();
        setScript("", "");
        FreeLibrary(library);
    }

    using Writers = std::map<std::string, std::function<void(ArchiveWriter&)>>;

    // Every name a page of the navigating class, true colour, 64 x 48; the first is the first page.
    // A page may have an init sequence of script commands and named sequences.
    Project* LoadPages(std::vector<const char*> names, const char* firstPage = "", Writers initCommands = {},
        Writers namedSequences = {})
    {
        ProjectSpec spec;
        spec.libraryNames = {"SamplePages1.dll"};
        spec.firstPage = firstPage && !*firstPage ? names.front() : firstPage;
        spec.pages = [names, initCommands, namedSequences](ArchiveWriter& w, ArchiveWriter::Ref project) {
            for (const char* name : names) {
                DynaPageSpec page = Navigator(name, project);
                if (auto commands = initCommands.find(name); commands != initCommands.end())
                    page.initSeq = [commands](ArchiveWriter& w) { WriteDynaSeq(w, [&] { commands->second(w); }); };
                if (auto named = namedSequences.find(name); named != namedSequences.end())
                    page.callbackSequences = named->second;
                WriteDynaPage(w, page);
            }
        };
        return Load(Write(WriteProjectArchive(spec)));
    }

    // A page of the navigating class, true colour, 64 x 48.
    static DynaPageSpec Navigator(const char* name, ArchiveWriter::Ref project)
    {
        DynaPageSpec page;
        page.name = name;
        page.className = "NavigatorPage";
        page.project = project;
        page.colorMode = 2;
        page.xSize = 64;
        page.ySize = 48;
        return page;
    }

    std::string Events() { return events(); }

    HMODULE library = nullptr;
    SetScriptFunction setScript = nullptr;
    EventsFunction events = nullptr;
};

TEST_F(PageRun, NavigationRunsAfterTheTickAndBuildsTheNewPageBeforeTheOldGoes)
{
    Project* project = LoadPages({"Start", "Second", "Sub"});
    ASSERT_NE(project, nullptr);
    setScript("Start", "goto Second");
    setScript("Second", "gosub Sub;wait;abort 40000");
    setScript("Sub", "return 3");

    EXPECT_EQ(_AnimateRun(project, window, nullptr, ""), -25536) << "the abort value as a signed 16-bit number";
    EXPECT_EQ(project->GetCurrentPage(), nullptr);
    EXPECT_EQ(Events(),
        "new Start;init Start;"
        "tick Start goto Second;unlocking Start;new Second;init Second;delete Start;"
        "tick Second gosub Sub;unlocking Second;new Sub;init Sub;"
        "tick Sub return 3;unlocking Sub;delete Sub;"
        "tick Second wait;unlocking Second;"
        "tick Second abort 40000;unlocking Second;delete Second;");
}

TEST_F(PageRun, TheRunEndsWithTheValueOfAReturnWithoutCaller)
{
    struct Case {
        const char* step;
        int result;
    };
    for (Case c : {Case{"return 70000", 4464}, Case{"return 40000", -25536}, Case{"abort 7", 7}}) {
        Project* project = LoadPages({"Start"});
        ASSERT_NE(project, nullptr);
        setScript("", "");
        setScript("Start", c.step);
        EXPECT_EQ(_AnimateRun(project, window, nullptr, ""), c.result) << c.step;
    }
}

TEST_F(PageRun, AGotoToAMissingPageKeepsThePageAndAVariantFindsItsPage)
{
    Project* project = LoadPages({"Start", "Second"});
    ASSERT_NE(project, nullptr);
    setScript("Start", "goto Nowhere;goto Variante1Second");
    setScript("Second", "abort 2");
    EXPECT_EQ(_AnimateRun(project, window, nullptr, ""), 2);
    EXPECT_EQ(Events(),
        "new Start;init Start;"
        "tick Start goto Nowhere;unlocking Start;"
        "tick Start goto Variante1Second;unlocking Start;new Second;init Second;delete Start;"
        "tick Second abort 2;unlocking Second;delete Second;");
}

TEST_F(PageRun, ScriptedJumpsGoToPagesAndReturnToTheCaller)
{
    Project* project = LoadPages({"Start", "Sub", "Second"}, "",
        {{"Start",
             [](ArchiveWriter& w) {
                 WriteDynaWait(w, 20);
                 WriteDynaJump(w, "DynaGosub", "Sub", "from start");
                 WriteDynaWait(w, 20);
                 WriteDynaJump(w, "DynaGoto", "Second");
             }},
            {"Sub",
                [](ArchiveWriter& w) {
                    WriteDynaWait(w, 20);
                    WriteDynaReturn(w);
                }},
            {"Second",
                [](ArchiveWriter& w) {
                    // Nothing to continue and no button to cancel for: the script goes on.
                    WriteDynaCont(w, "Nobody");
                    WriteDynaCancel(w, 2);
                    WriteDynaReturn(w);
                }}});
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(_AnimateRun(project, window, nullptr, ""), 0) << "a return without caller ends the run with 0";
    EXPECT_EQ(project->GetCurrentPage(), nullptr);
    EXPECT_EQ(Events(),
        "new Start;init Start;new Sub;init Sub;delete Sub;new Second;init Second;delete Start;delete Second;");
}

// A page whose start goes on after a gosub: what follows waits for the called page's return and
// runs then, on the page that called; a page that called another is never left, freed or
// returned to before that page returned.
TEST_F(PageRun, WhatFollowsAGosubRunsOnceTheCalledPageReturned)
{
    using Commands = std::function<void(ArchiveWriter&)>;
    const auto gosub = [](const char* page) { return [page](ArchiveWriter& w) { WriteDynaJump(w, "DynaGosub", page); }; };
    const auto then = [](std::vector<Commands> commands) {
        return [commands](ArchiveWriter& w) {
            for (const Commands& command : commands)
                command(w);
        };
    };
    const Commands ret = [](ArchiveWriter& w) { WriteDynaReturn(w); };
    const auto call = [](const char* name, const char* value) {
        return [name, value](ArchiveWriter& w) { WriteDynaCall(w, name, value); };
    };
    const auto wait = [](int ms) { return [ms](ArchiveWriter& w) { WriteDynaWait(w, ms); }; };
    const Commands calledPage = then({wait(20), ret});
    const std::string called = "new Start;init Start;new Sub;init Sub;delete Sub;";
    struct Row {
        const char* name;
        Commands start;
        int result;
        std::string events;
    } rows[] = {
        {"return", then({gosub("Sub"), ret}), 0, called + "delete Start;"},
        {"goto", then({gosub("Sub"), [](ArchiveWriter& w) { WriteDynaJump(w, "DynaGoto", "Second"); }}), 6,
            called + "new Second;init Second;delete Start;delete Second;"},
        {"gosub", then({gosub("Sub"), gosub("Other"), call("Finish", "4")}), 4,
            called + "new Other;init Other;delete Other;delete Start;"},
        {"the class's return", then({gosub("Sub"), call("Finish", "9")}), 9, called + "delete Start;"},
        {"the class's end", then({gosub("Sub"), call("End", "7")}), 7, called + "delete Start;"},
        // Due in the tick the page's making runs, before the gosub is worked off.
        {"a wait due before the gosub is worked off",
            then({gosub("Sub"), wait(0), [](ArchiveWriter& w) { WriteDynaJump(w, "DynaGoto", "Second"); }}), 6,
            called + "new Second;init Second;delete Start;delete Second;"},
        {"a wait due after the return", then({gosub("Sub"), wait(30), ret}), 0, called + "delete Start;"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        setScript("", "");
        Project* project = LoadPages({"Start", "Sub", "Other", "Second"}, "",
            {{"Start", row.start}, {"Sub", calledPage}, {"Other", calledPage}, {"Second", call("Finish", "6")}});
        ASSERT_NE(project, nullptr);
        EXPECT_EQ(_AnimateRun(project, window, nullptr, ""), row.result);
        EXPECT_EQ(project->GetCurrentPage(), nullptr);
        EXPECT_EQ(Events(), row.events);
    }

    // The same requests taken in one tick of the page.
    struct Tick {
        const char* start;
        int result;
        std::string events;
    } ticks[] = {
        {"gosub Sub,return 3", 3, "delete Start;"},
        {"gosub Sub,goto Second", 0, "new Second;init Second;delete Start;"},
        {"gosub Sub,gosub Other,abort 5", 5, "new Other;init Other;tick Other return 2;unlocking Other;delete Other;delete Start;"},
    };
    for (const Tick& tick : ticks) {
        SCOPED_TRACE(tick.start);
        setScript("", "");
        Project* project = LoadPages({"Start", "Sub", "Other", "Second"});
        ASSERT_NE(project, nullptr);
        setScript("Start", tick.start);
        setScript("Sub", "return 1");
        setScript("Other", "return 2");
        setScript("Second", "abort 0");
        EXPECT_EQ(_AnimateRun(project, window, nullptr, ""), tick.result);
        EXPECT_EQ(project->GetCurrentPage(), nullptr);
        std::string events = "new Start;init Start;tick Start " + std::string(tick.start) + ";unlocking Start;"
            + "new Sub;init Sub;tick Sub return 1;unlocking Sub;delete Sub;" + tick.events;
        if (std::string(tick.start).find("goto") != std::string::npos)
            events += "tick Second abort 0;unlocking Second;delete Second;";
        EXPECT_EQ(Events(), events);
    }
}

// The same gosub and return in a button's click sequence: the click's return waits for the called
// page's, then ends the run.
TEST_F(PageRun, AClickThatGosubsAndReturnsEndsOnceTheCalledPageReturned)
{
    ProjectSpec spec;
    spec.libraryNames = {"SamplePages1.dll"};
    spec.firstPage = "Start";
    spec.pages = [](ArchiveWriter& w, ArchiveWriter::Ref project) {
        DynaPageSpec start = Navigator("Start", project);
        start.buttons = [](ArchiveWriter& w) {
            ButtonSpec go;
            go.name = "Go";
            go.x = 10, go.y = 10, go.z = 5;
            go.inactive = "go";
            go.sequences["ClickSeq"] = [](ArchiveWriter& w) {
                WriteDynaSeq(w, [&w] {
                    WriteDynaJump(w, "DynaGosub", "Sub");
                    WriteDynaReturn(w);
                });
            };
            WriteDynaButton(w, go);
        };
        WriteDynaPage(w, start);
        DynaPageSpec sub = Navigator("Sub", project);
        sub.initSeq = [](ArchiveWriter& w) {
            WriteDynaSeq(w, [&w] {
                WriteDynaWait(w, 20);
                WriteDynaReturn(w);
            });
        };
        WriteDynaPage(w, sub);
    };
    Project* project = Load(Write(WriteProjectArchive(spec)));
    ASSERT_NE(project, nullptr);
    auto face = std::make_unique<PDibPicture>(24, 16, 16, 1, 0);
    face->SetName("go");
    project->AddPicture(face.get());
    Page* start = Page::CreatePage(window, project, nullptr, 0, 0, 0, nullptr, nullptr, "Start", "",
        project->GetCurrentPageSlot(), nullptr, true);
    ASSERT_NE(start, nullptr);
    ASSERT_NE(start->Button("Go"), nullptr);
    ShowWindow(frame, SW_SHOW);
    vivlet::test::MoveMouse(start->GetPageWindow(), 15, 48 - 1 - 15);
    start->Run();
    vivlet::test::PressMouse(start->GetPageWindow(), 15, 48 - 1 - 15, SDL_BUTTON_LEFT, true);
    vivlet::test::PressMouse(start->GetPageWindow(), 15, 48 - 1 - 15, SDL_BUTTON_LEFT, false);
    // As the project's run does, without waiting for input that does not come.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (project->GetCurrentPage() && std::chrono::steady_clock::now() < until) {
        Page::ClearIdle();
        project->GetCurrentPage()->Run();
    }
    EXPECT_EQ(project->GetCurrentPage(), nullptr);
    EXPECT_EQ(Events(), "new Start;init Start;new Sub;init Sub;delete Sub;delete Start;");
    project->RemovePicture(face.get());
}

// A page's run that waits (for its posted message, a timer, a flag, the end of a sound or a single
// step) while the page waits for a page it called: the run goes on once, in the page's first tick
// after the return, never while the called page is current; a page that ends first runs none of it.
TEST_F(PageRun, ARunWaitingWhileItsPageWaitsForTheCalledPageGoesOnOnceAfterTheReturn)
{
    using Commands = std::function<void(ArchiveWriter&)>;
    const auto waiter = [](Commands wait) {
        return [wait](ArchiveWriter& w) {
            WriteDynaNamedSeq(w, "Waiter", [&] {
                wait(w);
                WriteDynaCall(w, "Mark", "after");
            });
        };
    };
    // The called page lets a few ticks pass, sets the flags held, steps its caller, and lets the
    // caller's short timer fall due before it ends.
    const auto called = [](Commands end) {
        return [end](ArchiveWriter& w) {
            WriteDynaWait(w, 5);
            WriteDynaCall(w, "Mark", "sub");
            WriteDynaCall(w, "Release");
            WriteDynaCall(w, "StepCaller");
            WriteDynaWait(w, 30);
            end(w);
        };
    };
    const Commands ret = [](ArchiveWriter& w) { WriteDynaReturn(w); };
    const Commands end = [](ArchiveWriter& w) { WriteDynaCall(w, "End", "5"); };
    const Commands message = [](ArchiveWriter& w) { WriteDynaWait(w, -1); };
    struct Row {
        const char* name;
        Commands wait;
        // The steps of the caller and of its child page Kid; the run waits from "run Waiter".
        const char* start;
        const char* kid = "";
        const char* waiting = "Start";
    } rows[] = {
        {"its posted message, the gosub in the same tick", message, "run Waiter,gosub Sub;abort 7"},
        {"its posted message, a gosub left from an earlier tick", message, "gosub Other,gosub Sub;run Waiter;abort 7"},
        {"its posted message, on a child page of the caller", message, "child Kid;gosub Sub;abort 7", "run Waiter",
            "Kid"},
        {"a timer", [](ArchiveWriter& w) { WriteDynaWait(w, 10); }, "run Waiter,gosub Sub;abort 7"},
        {"a flag", [](ArchiveWriter& w) { WriteDynaWaitCall(w, "Hold"); }, "run Waiter,gosub Sub;abort 7"},
        {"the end of a sound", [](ArchiveWriter& w) { WriteDynaWaitSound(w, "Missing"); },
            "run Waiter,gosub Sub;abort 7"},
        {"a single step", [](ArchiveWriter& w) { WriteDynaStepCommand(w, "DynaStartSingleStep"); },
            "run Waiter,gosub Sub;abort 7"},
    };
    for (const Row& row : rows) {
        for (bool returns : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (returns ? ", the called page returns" : ", the pages end first"));
            setScript("", "");
            Project* project = LoadPages({"Start", "Sub", "Other", "Kid"}, "",
                {{"Sub", called(returns ? ret : end)}, {"Other", ret}},
                {{"Start", waiter(row.wait)}, {"Kid", waiter(row.wait)}});
            ASSERT_NE(project, nullptr);
            setScript("Start", row.start);
            setScript("Kid", row.kid);
            // As the project's run does, without waiting for input that does not come.
            Page::ClearIdle();
            EXPECT_EQ(_AnimateRun(project, window, nullptr, ""), returns ? 7 : 5);
            EXPECT_EQ(project->GetCurrentPage(), nullptr);
            const std::string events = Events();
            const std::string mark = "mark " + std::string(row.waiting) + " after;";
            const size_t after = events.find(mark);
            EXPECT_NE(events.find("delete Sub;"), std::string::npos) << events;
            if (returns) {
                EXPECT_NE(after, std::string::npos) << events;
                if (after != std::string::npos) {
                    EXPECT_GT(after, events.find("delete Sub;")) << "not while the called page is current: " << events;
                    EXPECT_EQ(events.find(mark, after + 1), std::string::npos) << "once: " << events;
                }
            } else {
                EXPECT_EQ(after, std::string::npos) << events;
            }
            EXPECT_EQ(DynaSeqContinuation::Count(), 0u) << "no run is kept for a page that is gone";
        }
    }
}

// Runs kept, resumed, stepped, discarded and taken at random, on a page that waits for the page it
// called, its child page and the called page, for the page itself or for a cloned button of it,
// against a model of the kept runs: a run whose page waits is held, a page's look at its held runs
// goes on with its own, in the order they were held, and with no other page's, and the runs taken
// for a sequence are those of its page and clone. The ids come round: past their 32 bits, and back
// to the ids of runs still kept, which a new run never takes.
TEST_F(PageRun, KeptRunsFollowAModelOfRandomHoldsResumptionsAndDiscards)
{
    const char* const marks[] = {"S0", "S1", "S2", "S3", "S4", "S5"};
    Project* project = LoadPages({"Start", "Sub", "Kid"}, "", {}, {{"Start", [&marks](ArchiveWriter& w) {
        for (const char* name : marks)
            WriteDynaNamedSeq(w, name, [&] { WriteDynaCall(w, "Mark", name); });
    }}});
    ASSERT_NE(project, nullptr);
    Page* start = Page::CreatePage(window, project, nullptr, 0, 0, 0, nullptr, nullptr, "Start", "",
        project->GetCurrentPageSlot(), nullptr, true);
    ASSERT_NE(start, nullptr);
    Page* kid = start->ChildPage("Kid", "", 0, 0, 5, nullptr, project, true);
    ASSERT_NE(kid, nullptr);
    std::vector<DynaSeq*> sequences;
    CObList* named = start->GetDynaPage()->QueryDynamicCallbackSequences();
    for (POSITION at = named->GetHeadPosition(); at;)
        sequences.push_back(static_cast<DynaSeq*>(named->GetNext(at)));
    ASSERT_EQ(sequences.size(), std::size(marks));

    struct PlainClone : DynaCloneHandler {
        CString StringReplace(CString text) override { return text; }
    } clones[2];
    DynaCloneHandler* const handlers[] = {nullptr, &clones[0], &clones[1]};
    enum class Held { No, Resume, Step };
    struct Run {
        size_t sequence;
        Page* page;
        DynaCloneHandler* clone;
        Held held = Held::No;
        unsigned long heldAs = 0;
    };
    std::map<unsigned long, Run> model;
    unsigned long lastHeld = 0;
    Page* sub = nullptr; // the page Start called, while it has not returned
    size_t seen = Events().size();
    // The marks among the events since the last look.
    auto newMarks = [&] {
        const std::string all = Events();
        std::istringstream fresh(all.substr(seen));
        seen = all.size();
        std::string made;
        for (std::string event; std::getline(fresh, event, ';');)
            if (event.rfind("mark ", 0) == 0)
                made += event + ";";
        return made;
    };
    auto mark = [&](const Run& run) { return "mark " + std::string(run.page->GetPageName()) + " " + marks[run.sequence] + ";"; };
    // What Resume or Step does to the run of the id in the model; the marks it leaves.
    auto goOn = [&](unsigned long id, Held how) -> std::string {
        auto it = model.find(id);
        if (it == model.end())
            return "";
        if (sub && it->second.page != sub) {
            if (it->second.held == Held::No)
                it->second.heldAs = ++lastHeld;
            it->second.held = how;
            return "";
        }
        const std::string made = mark(it->second);
        model.erase(it);
        return made;
    };
    auto livePages = [&] {
        std::vector<Page*> pages{start, kid};
        if (sub)
            pages.push_back(sub);
        return pages;
    };

    std::mt19937 random(112);
    // The ids go on from where they were once the test is done.
    const unsigned long before =
        DynaSeqContinuation::Add({sequences[0], 0, start, nullptr, DynaSeq::SeqKindGeneral, 0});
    DynaSeqContinuation::Discard(before);
    DynaSeqContinuation::SetLastId(0xFFFFFF00u);
    unsigned long lastAdded = 0;
    size_t skipped = 0; // adds, once the ids came back, that passed ids in use
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        // From step 2000 on, the ids come back now and then to just below those of runs kept.
        if (step >= 2000 && step % 50 == 0 && !model.empty())
            DynaSeqContinuation::SetLastId(static_cast<uint32_t>(model.begin()->first - 1));
        const std::vector<Page*> pages = livePages();
        Page* page = pages[random() % pages.size()];
        const size_t sequence = random() % sequences.size();
        DynaCloneHandler* const clone = handlers[random() % std::size(handlers)];
        // An id of the model, or one that is not kept.
        unsigned long id = model.empty() || random() % 8 == 0 ? 0xFFFFFFF0ul : std::next(model.begin(), long(random() % model.size()))->first;
        std::string expected;
        // Sub comes and goes every twenty steps or so, the runs held meanwhile go on after.
        const unsigned choice = random() % 40;
        switch (choice < 12 ? 0 : choice < 18 ? 2 : choice < 21 ? 3 : choice < 23 ? 4 : choice < 25 ? 5 : choice < 38 ? 6 : 8) {
        case 0: {
            const unsigned long added =
                DynaSeqContinuation::Add({sequences[sequence], 0, page, clone, DynaSeq::SeqKindGeneral, 0});
            ASSERT_NE(added, 0ul);
            ASSERT_LE(added, 0xFFFFFFFFul);
            ASSERT_EQ(model.count(added), 0u) << "a new run takes no id in use";
            skipped += step > 2000 && added > lastAdded + 1;
            lastAdded = added;
            model[added] = Run{sequence, page, clone};
            break;
        }
        case 2:
            expected = goOn(id, Held::Resume);
            DynaSeqContinuation::Resume(id);
            break;
        case 3:
            expected = goOn(id, Held::Step);
            DynaSeqContinuation::Step(id);
            break;
        case 4:
            model.erase(id);
            DynaSeqContinuation::Discard(id);
            break;
        case 5: {
            std::vector<unsigned long> taken;
            for (auto it = model.begin(); it != model.end();) {
                const Run& run = it->second;
                if (run.sequence == sequence && run.page == page && run.clone == clone) {
                    taken.push_back(it->first);
                    it = model.erase(it);
                } else {
                    ++it;
                }
            }
            EXPECT_EQ(DynaSeqContinuation::TakeRuns(sequences[sequence], page, clone), taken);
            break;
        }
        case 6: {
            std::vector<std::pair<unsigned long, unsigned long>> held;
            for (const auto& [runId, run] : model)
                if (run.page == page && run.held != Held::No)
                    held.emplace_back(run.heldAs, runId);
            std::sort(held.begin(), held.end());
            for (const auto& entry : held)
                expected += goOn(entry.second, model.at(entry.second).held);
            DynaSeqContinuation::ResumeHeld(page);
            break;
        }
        default:
            // Start calls Sub, or Sub returns to it; Sub's runs go with it.
            if (sub) {
                sub->Return(0);
                EXPECT_EQ(sub->ProcessNavigation(), 0);
                std::erase_if(model, [&](const auto& entry) { return entry.second.page == sub; });
                sub = nullptr;
            } else {
                start->Gosub("Sub", "");
                start->ProcessNavigation();
                sub = start->GetCalleePage();
                ASSERT_NE(sub, nullptr);
            }
            ASSERT_EQ(project->GetCurrentPage(), sub ? sub : start);
            break;
        }
        ASSERT_EQ(newMarks(), expected);
        ASSERT_EQ(DynaSeqContinuation::Count(), model.size());
        for (const auto& [runId, run] : model)
            ASSERT_EQ(DynaSeqContinuation::GetPage(runId), run.page);
    }
    EXPECT_GT(skipped, 0u);
    start->Delete();
    EXPECT_EQ(DynaSeqContinuation::Count(), 0u) << "the runs go with their pages";
    DynaSeqContinuation::SetLastId(static_cast<uint32_t>(before));
}

TEST_F(PageRun, WithoutAFirstPageTheRunEndsAtOnce)
{
    EXPECT_EQ(_AnimateRun(nullptr, window, nullptr, ""), -1);
    Project* project = LoadPages({"Start"}, nullptr);
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(_AnimateRun(project, window, nullptr, ""), -1);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Project::Run - No first page given!\n"}));
    EXPECT_EQ(_AnimateRun(project, window, "Nowhere", ""), 0) << "a first page that cannot be made";
    EXPECT_EQ(project->GetCurrentPage(), nullptr);
}

TEST_F(PageRun, ADestroyedWindowEndsTheRunWithZeroAndDeletesTheCallerChain)
{
    Project* project = LoadPages({"Start", "Sub"});
    ASSERT_NE(project, nullptr);
    setScript("Start", "gosub Sub");
    setScript("Sub", "close");
    EXPECT_EQ(_AnimateRun(project, window, nullptr, ""), 0);
    EXPECT_EQ(project->GetCurrentPage(), nullptr) << "the slot is cleared on the window-destroyed path too";
    EXPECT_EQ(Events(),
        "new Start;init Start;tick Start gosub Sub;unlocking Start;new Sub;init Sub;"
        "tick Sub close;unlocking Sub;delete Sub;delete Start;");
    EXPECT_FALSE(IsWindow(frame));
}

// A page whose start gosubs itself calls itself again from every copy: the chain of callers stops
// at the depth pages go to, with one line, and the run that the window's end ends deletes it all.
TEST_F(PageRun, APageThatGosubsItselfStopsAtTheDepthOfPagesAndItsChainGoesWithTheWindow)
{
    if (InMonitorChild()) {
        Project* project = LoadPages({"Start"}, "",
            {{"Start", [](ArchiveWriter& w) { WriteDynaJump(w, "DynaGosub", "Start"); }}});
        ASSERT_NE(project, nullptr);
        // One step a tick of whichever page is current, which makes the next page in its tick:
        // once the chain has stopped, the last page closes the window.
        std::string steps;
        for (int i = 0; i <= Page::kMaxPageDepth; ++i)
            steps += "wait;";
        setScript("Start", (steps + "close").c_str());
        EXPECT_EQ(_AnimateRun(project, window, nullptr, ""), 0);
        EXPECT_EQ(project->GetCurrentPage(), nullptr);
        const std::string events = Events();
        auto count = [&events](const std::string& what) {
            size_t n = 0;
            for (size_t at = events.find(what); at != std::string::npos; at = events.find(what, at + 1))
                ++n;
            return n;
        };
        EXPECT_EQ(count("new Start;"), size_t(Page::kMaxPageDepth));
        EXPECT_EQ(count("delete Start;"), size_t(Page::kMaxPageDepth));
        EXPECT_NE(events.find("tick Start close;"), std::string::npos);
        return;
    }
    std::string out;
    ASSERT_TRUE(RunInMonitorChild("VivletDLL_Page",
        "PageRun.APageThatGosubsItselfStopsAtTheDepthOfPagesAndItsChainGoesWithTheWindow", out)) << out;
    const std::string line = "VivletDLL_Page: Page Start not opened: its callers are too deep";
    const size_t at = out.find(line);
    EXPECT_NE(at, std::string::npos) << out;
    EXPECT_EQ(out.find(line, at + 1), std::string::npos) << "once";
}

TEST_F(PageRun, AWindowDestroyedInTheMiddleOfATickEndsTheRunOnceTheTickLetsGoOfThePage)
{
    for (const char* step : {"destroy", "destroy timer"}) {
        SCOPED_TRACE(step);
        PageFrame another("DestroyedFrame", false);
        Project* project = LoadPages({"Start", "Sub"});
        ASSERT_NE(project, nullptr);
        setScript("", "");
        setScript("Start", "gosub Sub");
        setScript("Sub", step);
        EXPECT_EQ(_AnimateRun(project, another.window, nullptr, ""), 0);
        EXPECT_EQ(project->GetCurrentPage(), nullptr);
        EXPECT_EQ(Events(),
            "new Start;init Start;tick Start gosub Sub;unlocking Start;new Sub;init Sub;"
            "tick Sub " + std::string(step) + ";delete Sub;delete Start;")
            << "the rest of the tick is skipped";
        EXPECT_FALSE(IsWindow(another.frame));
    }
}

// A run that ends by a failure other than its window's end (a child page that fails as it is made,
// as memory that runs out does) takes the current page along before the failure goes on to the
// host, which then unloads the project the pages are made of.
TEST_F(PageRun, ARunThatFailsTakesItsPagesAlong)
{
    Project* project = LoadPages({"Start", "Kid", "FailingKid"});
    ASSERT_NE(project, nullptr);
    setScript("Start", "child Kid,child FailingKid");
    bool failed = false;
    try {
        _AnimateRun(project, window, nullptr, "");
    } catch (CException* e) {
        e->Delete();
        failed = true;
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(project->GetCurrentPage(), nullptr);
    EXPECT_EQ(Events(), "new Start;init Start;tick Start child Kid,child FailingKid;new Kid;init Kid;"
                        "new FailingKid;init FailingKid;delete FailingKid;delete Start;delete Kid;");
}

// A page whose start destroys the frame around its window while it is made, outside any tick: the
// page goes once its making has let go of it, never while its start still runs, and the run ends
// with no page left.
TEST_F(PageRun, APageWhoseWindowGoesWhileItStartsGoesOnceItsMakingHasEnded)
{
    const auto destroys = [](ArchiveWriter& w) { WriteDynaCall(w, "DestroyFrame", ""); };
    {
        SCOPED_TRACE("the first page");
        PageFrame another("DestroyedFrame", false);
        Project* project = LoadPages({"Start"}, "", {{"Start", destroys}});
        ASSERT_NE(project, nullptr);
        EXPECT_EQ(_AnimateRun(project, another.window, nullptr, ""), 0);
        EXPECT_EQ(project->GetCurrentPage(), nullptr);
        EXPECT_EQ(Events(), "new Start;init Start;delete Start;");
        EXPECT_FALSE(IsWindow(another.frame));
    }
    // Opened by a goto or a gosub, the page that went takes the page that opened it along.
    const std::pair<std::string, std::string> opened[] = {
        {"goto Next", "delete Start;delete Next;"}, {"gosub Next", "delete Next;delete Start;"}};
    for (const auto& [step, deleted] : opened) {
        SCOPED_TRACE(step);
        setScript("", "");
        PageFrame another("DestroyedFrame", false);
        Project* project = LoadPages({"Start", "Next"}, "", {{"Next", destroys}});
        ASSERT_NE(project, nullptr);
        setScript("Start", step.c_str());
        EXPECT_EQ(_AnimateRun(project, another.window, nullptr, ""), 0);
        EXPECT_EQ(project->GetCurrentPage(), nullptr);
        EXPECT_EQ(Events(), "new Start;init Start;tick Start " + step + ";unlocking Start;new Next;init Next;" + deleted);
        EXPECT_FALSE(IsWindow(another.frame));
    }
}

// A top page made directly, for the pump and the page structure.
class PageTick : public PageRun {
protected:
    Page* Make(const char* name = "Start")
    {
        Project* project = LoadPages({"Start", "Kid", "Failing"});
        if (!project)
            return nullptr;
        return Page::CreatePage(window, project, nullptr, 0, 0, 0, nullptr, nullptr, name, "", project->GetCurrentPageSlot(),
            nullptr, true);
    }

    // Pages K1 .. Kn whose starts each open the next one as a child page, `opens` times, after a
    // wait of `waitFirst` ms when one is given; the last one's start waits.
    Project* LoadOpeningChain(int levels, int opens, int waitFirst = -1)
    {
        std::vector<std::string> chain;
        for (int i = 1; i <= levels; ++i)
            chain.push_back("K" + std::to_string(i));
        return LoadOpeningChain(std::move(chain), opens, waitFirst);
    }

    // The same with the pages named.
    Project* LoadOpeningChain(std::vector<std::string> chain, int opens, int waitFirst)
    {
        names = std::move(chain);
        std::vector<const char*> pages;
        Writers starts;
        for (size_t i = 0; i < names.size(); ++i) {
            pages.push_back(names[i].c_str());
            if (i + 1 == names.size()) {
                starts[names[i]] = [](ArchiveWriter& w) { WriteDynaWait(w, 100000); };
                continue;
            }
            const std::string next = names[i + 1];
            starts[names[i]] = [next, opens, waitFirst](ArchiveWriter& w) {
                if (waitFirst >= 0)
                    WriteDynaWait(w, waitFirst);
                for (int n = 0; n < opens; ++n)
                    WriteDynaCall(w, "OpenChild", next.c_str());
            };
        }
        return LoadPages(pages, "", starts);
    }

    // The page and the pages inside it.
    static int PagesIn(Page* page)
    {
        int n = 1;
        for (Page* child : page->GetChildPages())
            if (child)
                n += PagesIn(child);
        return n;
    }

    // The trace log, and how often it holds `line`.
    static std::pair<size_t, std::string> LogLines(const std::string& line)
    {
        std::ifstream log(TraceLog::GetLogFileName());
        const std::string all((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        size_t n = 0;
        for (size_t at = all.find(line); at != std::string::npos; at = all.find(line, at + 1))
            ++n;
        return {n, all};
    }

    std::vector<std::string> names;
};

TEST_F(PageTick, APageThatFailsWhileItIsMadeGoesAndTheExceptionGoesOn)
{
    Page* page = Make();
    ASSERT_NE(page, nullptr);
    Project* project = page->GetProject();
    const size_t objects = page->GetScreen()->GetObjects().size();
    setScript("", "");
    auto failed = [](auto step) {
        try {
            step();
        } catch (CException* e) {
            e->Delete();
            return true;
        }
        return false;
    };
    page->Goto("Failing", "");
    EXPECT_TRUE(failed([&] { page->ProcessNavigation(); }));
    EXPECT_EQ(project->GetCurrentPage(), page) << "the slot is as it was";
    EXPECT_EQ(page->GetScreen()->GetObjects().size(), objects) << "the page's sprites are back";
    EXPECT_EQ(page->ProcessNavigation(), 0) << "the failed goto is not tried again";

    page->Gosub("Failing", "");
    EXPECT_TRUE(failed([&] { page->ProcessNavigation(); }));
    EXPECT_EQ(project->GetCurrentPage(), page);
    EXPECT_TRUE(failed([&] { page->ChildPage("Failing", "", 0, 0, 1, nullptr, project, true); }));
    EXPECT_EQ(page->ProcessNavigation(), 0);
    EXPECT_TRUE(page->GetChildPages().empty());
    EXPECT_EQ(Events(), "new Failing;init Failing;delete Failing;new Failing;init Failing;delete Failing;"
                        "new Failing;init Failing;delete Failing;");
    page->Delete();
}

// A page whose start opens it again as a child page, through its super page, would nest pages
// without end: the page asked for inside its own start is refused, as a page not found is, and the
// start goes on. Chains of child pages end at the depth pages go to.
TEST_F(PageTick, APageThatOpensItselfWhileItStartsIsRefusedAndChainsEndAtTheirDepth)
{
    ProjectSpec spec;
    spec.libraryNames = {"SamplePages1.dll"};
    spec.firstPage = "Opener";
    spec.pages = [](ArchiveWriter& w, ArchiveWriter::Ref project) {
        ArchiveWriter::Ref opener;
        DynaPageSpec first = Navigator("Opener", project);
        first.self = &opener;
        first.initSeq = [](ArchiveWriter& w) { WriteDynaSeq(w, [&] { WriteDynaCall(w, "OpenChild", "Panel"); }); };
        WriteDynaPage(w, first);
        DynaPageSpec panel = Navigator("Panel", project);
        panel.className = "";
        panel.superPage = [&opener](ArchiveWriter& w) { w.Reference(opener); };
        WriteDynaPage(w, panel);
        WriteDynaPage(w, Navigator("Kid", project));
    };
    Project* project = Load(Write(WriteProjectArchive(spec)));
    ASSERT_NE(project, nullptr);
    Page* page = Page::CreatePage(window, project, nullptr, 0, 0, 0, nullptr, nullptr, "Opener", "",
        project->GetCurrentPageSlot(), nullptr, true);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->GetChildPages().size(), 1u);
    Page* panel = page->GetChildPages().front();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetChildPages(), (std::list<Page*>{nullptr})) << "the panel's own start opened no panel";
    EXPECT_EQ(Events(), "new Opener;new Panel;init Panel;init Opener;");

    // Opened one inside the other after their starts, pages nest up to the depth, and no further.
    int depth = 2;
    for (Page* at = panel; (at = at->ChildPage("Kid", "", 0, 0, 5, nullptr, project, true)) != nullptr;) {
        ++depth;
        ASSERT_LE(depth, Page::kMaxPageDepth);
        EXPECT_EQ(at->GetOutermostPage(), page);
    }
    EXPECT_EQ(depth, Page::kMaxPageDepth);
    page->Delete();
}

// Pages whose starts each open the next one twice would make 2^levels pages inside the first page's
// making: the pages one making makes stop at a bound, told once in the log with their count, and the
// making after it has the whole bound again.
TEST_F(PageTick, PagesThatEachOpenTheNextTwiceStopAtTheBoundOfOneMaking)
{
    Project* project = LoadOpeningChain(16, 2);
    ASSERT_NE(project, nullptr);
    const size_t before = LogLines("pages made in one tick or run").first;
    Page* page = Page::CreatePage(window, project, nullptr, 0, 0, 0, nullptr, nullptr, "K1", "",
        project->GetCurrentPageSlot(), nullptr, true);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(PagesIn(page), DynaSeq::kMaxPagesMadePerOutermost);
    const auto [after, log] = LogLines("pages made in one tick or run");
    EXPECT_EQ(after, before + 1) << "told once";
    EXPECT_NE(log.find(std::to_string(DynaSeq::kMaxPagesMadePerOutermost) + " pages made in one tick or run"),
        std::string::npos);

    EXPECT_NE(page->ChildPage("K16", "", 0, 0, 5, nullptr, project, true), nullptr)
        << "the next making has the bound anew";
    page->Delete();
}

// Pages that each wait and then open the next one twice make a few pages a tick, each tick within
// the bound of one making, and would grow without end over ticks: the child pages open in all stop
// at their bound, and the pages with a window of their own (each a window on the desktop) at a far
// lower bound of their own, each told once in the log. A goto of a page at the bound takes its
// place and adds none; a page that goes gives its places back.
TEST_F(PageTick, PagesThatOpenPagesTickAfterTickStopAtTheBoundsOfLivePages)
{
    struct Case {
        const char* what;
        std::vector<std::string> chain;
        int bound;
        std::string told;
    };
    // Past the first page, the windowed chain's pages have windows of their own: its pages are in the
    // table of such pages, and the last one is a child of one of them.
    const Case cases[] = {
        {"child pages", {"K1", "K2", "K3", "K4", "K5", "K6", "K7", "K8", "K9", "K10", "K11", "K12", "K13"},
            Page::kMaxLiveChildPages, "child pages are open; page"},
        {"pages with windows",
            {"Start", "AboutPage", "EnterNumberPage", "AlignAllPage", "AutoNumberingPage", "ChoosePrinterPage",
                "ChooseSitePage", "EditDateTimePage", "ExistingPixPage", "Kid"},
            Page::kMaxLiveWindowPages, "pages with a window of their own are open; page"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Project* project = LoadOpeningChain(c.chain, 2, 1);
        ASSERT_NE(project, nullptr);
        const std::string& last = c.chain.back();
        // Ticks the tree from the first page until a page was refused (the watchdog only catches a
        // hang), and on, for the starts of the pages made last, which wait before they open theirs.
        auto grow = [&] {
            Page* page = Page::CreatePage(window, project, nullptr, 0, 0, 0, nullptr, nullptr, c.chain[0].c_str(), "",
                project->GetCurrentPageSlot(), nullptr, true);
            const size_t before = LogLines(c.told).first;
            const auto watchdog = std::chrono::steady_clock::now() + std::chrono::minutes(2);
            for (int after = 10; page && after > 0; after -= LogLines(c.told).first > before) {
                page->SetMaxWait(0);
                page->DuringRunLoop(0);
                if (std::chrono::steady_clock::now() > watchdog)
                    break;
            }
            page->ProcessNavigation(); // the entries of the pages refused go
            return page;
        };
        for (const char* round : {"first", "after a tree went"}) {
            SCOPED_TRACE(round);
            const size_t before = LogLines(c.told).first;
            Page* page = grow();
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(PagesIn(page), 1 + c.bound);
            const auto [after, log] = LogLines(c.told);
            EXPECT_EQ(after, before + 1) << "told once";
            EXPECT_NE(log.find(std::to_string(c.bound) + " " + c.told), std::string::npos);
            EXPECT_EQ(page->ChildPage(c.chain[1].c_str(), "", 0, 0, 5, nullptr, project, true), nullptr)
                << "no place is left";

            // The deepest page goes to another in its place.
            Page* leaf = page;
            for (bool deeper = true; deeper;) {
                deeper = false;
                for (Page* child : leaf->GetChildPages())
                    if (child) {
                        leaf = child;
                        deeper = true;
                        break;
                    }
            }
            ASSERT_NE(leaf, page);
            Page* mother = leaf->GetMother();
            const LifeWatch left(leaf->GetLifeline());
            leaf->Goto(last.c_str(), "");
            page->ProcessNavigation();
            EXPECT_FALSE(left.Alive()) << "the goto took the page's place";
            ASSERT_FALSE(mother->GetChildPages().empty());
            EXPECT_TRUE(std::any_of(mother->GetChildPages().begin(), mother->GetChildPages().end(),
                [&](Page* child) { return child && last == child->GetPageName(); }));
            EXPECT_EQ(PagesIn(page), 1 + c.bound);
            EXPECT_EQ(LogLines(c.told).first, after) << "the goto was not refused";

            Page* first = page->GetChildPages().front();
            ASSERT_NE(first, nullptr);
            const int gone = PagesIn(first);
            first->Delete();
            page->ProcessNavigation();
            EXPECT_EQ(PagesIn(page), 1 + c.bound - gone);
            EXPECT_NE(page->ChildPage(c.chain[1].c_str(), "", 0, 0, 5, nullptr, project, true), nullptr)
                << "the pages that went gave their places back";
            page->Delete();
        }
    }
}

// A tree of child pages opened from their starts, inside one making, is drawn once: the window is
// redrawn whole by the making of the outermost page made in it, not by each page of the tree.
TEST_F(PageTick, ATreeOfPagesOpenedFromStartsRedrawsTheWindowOnceNotForEveryPage)
{
    Project* project = LoadOpeningChain(6, 2);
    ASSERT_NE(project, nullptr);
    // A window is visible, and presents what is drawn in it, when the windows it lies in are.
    ShowWindow(pageFrame->frame, SW_SHOW);
    Page* top = Page::CreatePage(window, project, nullptr, 0, 0, 0, nullptr, nullptr, "K6", "",
        project->GetCurrentPageSlot(), nullptr, true);
    ASSERT_NE(top, nullptr);
    vivlet::DisplayHeadless* display = vivlet::HeadlessDisplay();
    ASSERT_NE(display, nullptr);
    const uint32_t surface = vivlet::DisplaySurfaceOf(top->GetPageWindow());
    display->TakePresented(surface);
    Page* tree = top->ChildPage("K1", "", 0, 0, 5, nullptr, project, true);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(PagesIn(tree), 63);
    // Each page's first tick presents what it changed; a redraw of the window for each page made
    // presented the page's whole area once more for every one of them.
    EXPECT_LE(display->TakePresented(surface).size(), 63u);
    auto frame = [&] {
        std::vector<uint32_t> pixels;
        int width = 0, height = 0;
        EXPECT_TRUE(display->ReadFrame(surface, pixels, width, height));
        return pixels;
    };
    const std::vector<uint32_t> made = frame();
    top->Redraw(nullptr);
    EXPECT_EQ(frame(), made) << "the window shows the whole tree as a redraw does";
    top->Delete();
}

// The first ticks of pages made while the program is idle take what is waiting without waiting for
// input, and leave the wait the outermost page's timers asked for its next tick.
std::vector<unsigned long> g_pumpWaits;

TEST_F(PageTick, APageMadeWhileTheProgramIsIdleDoesNotWaitForInput)
{
    Project* project = LoadOpeningChain(10, 1);
    ASSERT_NE(project, nullptr);
    Page* top = Page::CreatePage(window, project, nullptr, 0, 0, 0, nullptr, nullptr, "K10", "",
        project->GetCurrentPageSlot(), nullptr, true);
    ASSERT_NE(top, nullptr);
    // Ticks that take nothing make the program idle.
    for (int i = 0; i < 100 && !Page::GetIdleState(); ++i) {
        top->SetMaxWait(0);
        top->DuringRunLoop(0);
    }
    ASSERT_TRUE(Page::GetIdleState());
    top->SetMaxWait(250);
    Page::SetPumpWaitObserver([](unsigned long wait) { g_pumpWaits.push_back(wait); });
    g_pumpWaits.clear();
    Page* chain = top->ChildPage("K1", "", 0, 0, 5, nullptr, project, true);
    Page::SetPumpWaitObserver(nullptr);
    ASSERT_NE(chain, nullptr);
    EXPECT_GE(g_pumpWaits.size(), 10u) << "each page of the chain had its first tick";
    EXPECT_EQ(g_pumpWaits, std::vector<unsigned long>(g_pumpWaits.size(), 0ul));
    EXPECT_LE(top->GetMaxWait(), 250u) << "the next tick waits no longer than the page asked";
    top->Delete();
}

// What a page asked for while it waited for the page it called (the requests after its gosub, a
// run held meanwhile) goes on in the tick straight after the wait ended: that tick's pump takes
// what is there and does not wait for input, however the wait ended; while the called page is
// current the pump waits as the timers let it.
TEST_F(PageTick, TheTickAfterACalledPageEndsDoesNotWaitBeforeTheCallerGoesOn)
{
    const auto waiter = [](ArchiveWriter& w) {
        WriteDynaNamedSeq(w, "Waiter", [&] {
            WriteDynaWait(w, -1);
            WriteDynaCall(w, "Mark", "after");
        });
    };
    struct Row {
        const char* name;
        // The steps of the caller Start and of its child page Kid.
        const char* start;
        const char* kid;
        const char* callee;
        // The called page's start, the event that ends the wait, and what the caller does after.
        const char* called;
        const char* ended;
        const char* after;
    } rows[] = {
        {"a return, a run waits", "run Waiter,gosub Sub", "", "wait;wait;return 1", "init Sub;", "delete Sub;",
            "mark Start after;"},
        {"a return, a request waits", "gosub Sub,goto Second", "", "wait;wait;return 1", "init Sub;", "delete Sub;",
            "new Second;"},
        {"a goto whose page returns, a run waits", "run Waiter,gosub Sub", "", "wait;goto Second", "init Sub;",
            "delete Second;", "mark Start after;"},
        {"a goto whose page returns, a request waits", "gosub Sub,gosub Other", "", "wait;goto Second", "init Sub;",
            "delete Second;", "new Other;"},
        {"a child page's called page returns, a run waits", "child Kid", "run Waiter,gosub Sub", "wait;wait;return 1",
            "init Sub;", "delete Sub;", "mark Kid after;"},
        {"a child page's called page returns, a request waits", "child Kid", "gosub Sub,gosub Other",
            "wait;wait;return 1", "init Sub;", "delete Sub;", "new Other;"},
        {"a page with a window of its own returns, a run waits", "run Waiter,gosub AboutPage", "", "",
            "init AboutPage;", "delete AboutPage;", "mark Start after;"},
        {"a page with a window of its own returns, a request waits", "gosub AboutPage,gosub Other", "", "",
            "init AboutPage;", "delete AboutPage;", "new Other;"},
    };
    constexpr unsigned long kTimerWait = 40;
    constexpr unsigned long kIdleWait = 500;
    // The wait of an idle pump that the timers let wait `maxWait`: a first pump, woken by a
    // message, sets the page's wait afresh.
    const auto pumpWait = [](Page* page, unsigned long maxWait) {
        PostMessage(page->GetPageWindow(), WM_USER + 7, 0, 0);
        page->PumpMessages(true);
        page->SetMaxWait(maxWait);
        g_pumpWaits.clear();
        Page::SetPumpWaitObserver([](unsigned long wait) { g_pumpWaits.push_back(wait); });
        page->PumpMessages(true);
        Page::SetPumpWaitObserver(nullptr);
        return g_pumpWaits.size() == 1 ? g_pumpWaits.front() : ~0ul;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        setScript("", "");
        Project* project = LoadPages({"Start", "Sub", "Second", "Other", "Kid", "AboutPage"}, "", {},
            {{"Start", waiter}, {"Kid", waiter}});
        ASSERT_NE(project, nullptr);
        setScript("Start", row.start);
        setScript("Kid", row.kid);
        setScript("Sub", row.callee);
        setScript("Second", "wait;return 2");
        setScript("Other", "wait;wait;return 3");
        setScript("AboutPage", "wait;wait;return 4");
        Page* start = Page::CreatePage(window, project, nullptr, 0, 0, 0, nullptr, nullptr, "Start", "",
            project->GetCurrentPageSlot(), nullptr, true);
        ASSERT_NE(start, nullptr);
        int waitedTicks = 0;
        // A watchdog against a hang only: the pages take a few ticks.
        for (int tick = 0; tick < 10000 && Events().find(row.ended) == std::string::npos; ++tick) {
            Page* current = project->GetCurrentPage();
            ASSERT_NE(current, nullptr) << Events();
            if (Events().find(row.called) != std::string::npos) {
                ++waitedTicks;
                EXPECT_EQ(pumpWait(current, kTimerWait), kTimerWait) << "the called page is current";
            }
            Page::ClearIdle();
            current->Run();
        }
        ASSERT_NE(Events().find(row.ended), std::string::npos) << Events();
        EXPECT_GT(waitedTicks, 0) << "the caller waited for the called page";
        ASSERT_EQ(project->GetCurrentPage(), start);
        EXPECT_EQ(Events().find(row.after), std::string::npos);
        EXPECT_EQ(pumpWait(start, kIdleWait), 0ul) << "the tick after the end of the wait does not wait";
        start->Run();
        EXPECT_NE(Events().find(row.after), std::string::npos) << Events();
        if (Page* current = project->GetCurrentPage())
            current->Delete();
        EXPECT_EQ(DynaSeqContinuation::Count(), 0u);
    }
}

TEST_F(PageTick, ATopPageThatHadTheFocusTellsThePageDispatcherItWent)
{
    // The page's manager is the bus's last: the event outlives it all the same.
    CODispatcher dispatcher("PageEventDispatcher");
    RecordingObject listener;
    dispatcher.AddReceiver(listener.GetID());
    Page* page = Make();
    ASSERT_NE(page, nullptr);
    page->SetActivePage(page);
    page->Delete();
    CommonObjectEventManager::staticDispatchEvents(1);
    ASSERT_EQ(listener.seen.size(), 1u);
    EXPECT_EQ(listener.seen[0].code, EVT_PAGE_DESTROYED);
}

TEST_F(PageTick, ATopPageFillsItsSlotAndHasAnchorsAndAScreen)
{
    Page* page = Make();
    ASSERT_NE(page, nullptr);
    Project* project = page->GetProject();
    EXPECT_EQ(project->GetCurrentPage(), page);
    EXPECT_EQ(page->GetInitState(), 2);
    ASSERT_NE(page->GetScreen(), nullptr);
    EXPECT_EQ(page->GetScreen()->GetSizeX(), 64);
    EXPECT_STREQ(page->GetScreen()->GetPageName(), page->GetPageName());
    EXPECT_EQ(project->GetColorMode(), Project::TrueColor);
    EXPECT_NE(page->GetTransformMatrix("$RT"), nullptr);
    int insets[4] = {1, 1, 1, 1};
    EXPECT_FALSE(page->IsWinWinPage(&insets[0], &insets[1], &insets[2], &insets[3]));
    EXPECT_EQ(std::vector<int>(insets, insets + 4), (std::vector<int>{0, 0, 0, 0}));
    page->Delete();
    EXPECT_EQ(project->GetCurrentPage(), nullptr) << "a deleted page leaves its slot empty";
}

TEST_F(PageTick, ChildPagesStayInDescendingZOrderAndGoWithTheirMother)
{
    Page* page = Make();
    ASSERT_NE(page, nullptr);
    Page* six = page->ChildPage("Kid", "", 0, 0, 6, nullptr, page->GetProject(), true);
    Page* firstFive = page->ChildPage("Kid", "", 0, 0, 5, nullptr, page->GetProject(), true);
    Page* secondFive = page->ChildPage("Kid", "", 0, 0, 5, nullptr, page->GetProject(), true);
    EXPECT_EQ(page->ChildPage("Nowhere", "", 0, 0, 1, nullptr, page->GetProject(), true), nullptr);
    ASSERT_TRUE(six && firstFive && secondFive);
    EXPECT_EQ(six->GetMotherPage(), page);
    EXPECT_EQ(page->GetChildPages(), (std::list<Page*>{six, secondFive, firstFive, nullptr}));
    EXPECT_EQ(page->ProcessNavigation(), 0);
    EXPECT_EQ(page->GetChildPages().size(), 3u) << "the entry of the page that was not made goes at the tick's end";
    page->Delete();
    EXPECT_EQ(Events(),
        "new Start;init Start;new Kid;init Kid;new Kid;init Kid;new Kid;init Kid;"
        "delete Start;delete Kid;delete Kid;delete Kid;");
}

TEST_F(PageTick, TheIdlePumpWaitsForInputAndABusyTickMakesTheNextOneNotWait)
{
    Page* page = Make();
    ASSERT_NE(page, nullptr);
    HWND hwnd = page->GetPageWindow();

    page->PumpMessages(false);
    EXPECT_EQ(page->GetMaxWait(), 0u) << "a tick that was not idle makes the next pump not wait";
    page->PumpMessages(true);
    EXPECT_EQ(page->GetMaxWait(), Page::kDefaultMaxWait);

    Page::SetQuiet();
    page->SetMaxWait(60000);
    std::thread poster([hwnd] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        PostMessage(hwnd, WM_USER + 7, 0, 0);
    });
    page->PumpMessages(true);
    poster.join();
    EXPECT_FALSE(Page::IsQuiet()) << "the wait ended with the message and the pump took it";
    page->Delete();
}

TEST_F(PageTick, APendingCallbackFromAnotherThreadWakesThePump)
{
    Page* page = Make();
    ASSERT_NE(page, nullptr);
    page->PumpMessages(true);
    Page::SetQuiet();
    page->SetMaxWait(60000);
    std::thread raiser([page] { page->SetCallbacksPending(); });
    page->PumpMessages(true);
    raiser.join();
    EXPECT_TRUE(page->GetCallbacksPending());
    EXPECT_FALSE(Page::IsQuiet()) << "the pending callback posted a wake-up";
    page->Delete();
}

TEST_F(PageTick, TheEntryPointsPutSpritesAndTextsOnThePageScreen)
{
    Page* page = Make();
    ASSERT_NE(page, nullptr);
    Project* project = page->GetProject();
    UniPicture picture(8, 8, 255, 0, 0, 0);
    ActiveObject* object = _AnimateCreateActiveObjectFromPicture(page, 5, 6, &picture, 3);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetScreen(), page->GetScreen());
    EXPECT_EQ(object->GetZOrder(), 3);
    EXPECT_EQ(_AnimateSetObjectFlags(object, 0x12345), object);
    EXPECT_EQ(object->GetFlags(), 0x2345) << "the low 16 bits";
    EXPECT_EQ(_AnimateCreateActiveObject(project, page, 0, 0, "NoSuchPicture", 1), nullptr);
    EXPECT_EQ(_AnimateCreateActiveObject(nullptr, page, 0, 0, "NoSuchPicture", 1), nullptr);
    EXPECT_EQ(_AnimateCreateActiveObjectFromPicture(nullptr, 0, 0, &picture, 1), nullptr);
    _AnimateKillActObj(object);
    EXPECT_NE(object->GetKillState(), 0);
    EXPECT_EQ(_AnimateGetObjectAt(nullptr, 0, 0), nullptr);
    EXPECT_EQ(_AnimateGetFont(project, "NoSuchFont"), nullptr);
    EXPECT_EQ(_AnimateCreateTextObject(page, reinterpret_cast<Font*>(&picture), "x", 0, 0, 3, 1), nullptr)
        << "an alignment other than 0, 1 or 2 makes nothing";
    EXPECT_EQ(_AnimateCreateTextObject(page, nullptr, "x", 0, 0, 0, 1), nullptr);
    page->Delete();
}

// A page whose screen cannot be activated goes again before the failure reaches the caller.
class FailingPage : public PageProject {};

TEST_F(FailingPage, APageWhoseScreenCannotBeActivatedIsDeletedBeforeTheFailureGoesOn)
{
    ProjectSpec spec;
    spec.firstPage = "Start";
    spec.pages = [](ArchiveWriter& w, ArchiveWriter::Ref project) {
        DynaPageSpec page;
        page.name = "Start";
        page.project = project;
        page.colorMode = 1;
        page.xSize = 64;
        page.ySize = 48;
        page.screenFileName = "missing";
        WriteDynaPage(w, page);
    };
    Project* project = Load(Write(WriteProjectArchive(spec)));
    ASSERT_NE(project, nullptr);
    try {
        MakeTopPage(project, "Start");
        ADD_FAILURE() << "a screen without its file was activated";
    } catch (CUserException* e) {
        CExceptionGuard guard(e);
    }
    EXPECT_EQ(project->GetCurrentPage(), nullptr) << "the page went, and its slot with it";
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().find("not available"), std::string::npos) << boxes.back();
}

TEST(PageStatics, ActiveThreadsNeverCountBelowZero)
{
    EXPECT_EQ(Page::DecrementActiveThreads(), 0);
    EXPECT_EQ(Page::IncrementActiveThreads(), 1);
    EXPECT_FALSE(Page::GetIdleState());
    EXPECT_EQ(Page::DecrementActiveThreads(), 0);
    EXPECT_EQ(Page::DecrementActiveThreads(), 0);
}

} // namespace
