// Sequences a page finds along its description's super-page chain, the edit-field callbacks
// that end a waiting into or out-of sequence, and sequences that run one another on the stack.
#include "PageProject.h"

#include "ButtonRecords.h"
#include "ElementCommandRecords.h"
#include "PageElementRecords.h"
#include "RecordingRunnable.h"
#include "ScriptRecords.h"

#include "pages/DynaEdit.h"
#include "pages/DynaPage.h"
#include "pages/DynaSeqContinuation.h"
#include "pages/PageWaitFlag.h"
#include "imaging/PDibPicture.h"
#include "runtime/LiveScreen.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_cancelled;

void Cancelled(unsigned long data)
{
    g_cancelled.push_back(std::to_string(data));
}

void Fired(unsigned long) { }

// A sequence that calls the page function "Run" with the argument.
RecordWriter Runs(const char* argument)
{
    return [argument](ArchiveWriter& w) { WriteDynaSeq(w, [&] { WriteDynaCall(w, "Run", argument); }); };
}

class PageSequences : public PageProject {
protected:
    void SetUp() override
    {
        PageProject::SetUp();
        g_cancelled.clear();
        ProjectSpec spec;
        spec.firstPage = "Start";
        spec.pages = [](ArchiveWriter& w, ArchiveWriter::Ref project) {
            DynaPageSpec base;
            base.name = "Base";
            base.project = project;
            base.clickSeq = Runs("base click");
            base.rClickSeq = Runs("base rclick");
            ArchiveWriter::Ref baseRef = WriteDynaPage(w, base);
            DynaPageSpec start;
            start.name = "Start";
            start.project = project;
            start.colorMode = 2;
            start.superPage = [baseRef](ArchiveWriter& w) { w.Reference(baseRef); };
            start.rClickSeq = Runs("own rclick");
            start.edits = [](ArchiveWriter& w) {
                DynaEditSpec edit;
                edit.name = "Field";
                edit.inSeq = Runs("in");
                edit.outSeq = Runs("out");
                WriteDynaEdit(w, edit);
            };
            WriteDynaPage(w, start);
        };
        Project* project = Load(Write(WriteProjectArchive(spec)));
        ASSERT_NE(project, nullptr);
        page = MakeTopPage(project, "Start");
        ASSERT_NE(page, nullptr);
        page->COMAddAnimRunnable("recorder", &runnable);
    }

    std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> taken;
        taken.swap(calls);
        return taken;
    }

    Page* page = nullptr;
    std::vector<std::string> calls;
    RecordingRunnable runnable{calls, "r"};
};

TEST_F(PageSequences, PageClicksComeFromTheNearestDescriptionThatHasOne)
{
    DynaPage* start = page->GetDynaPage();
    DynaPage* base = start->GetSuperPage();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(Page::FindClickSequence(start), base->GetClickSequence());
    EXPECT_EQ(Page::FindRClickSequence(start), start->GetRClickSequence());
    EXPECT_EQ(Page::FindRClickSequence(base), base->GetRClickSequence());
    EXPECT_EQ(Page::FindClickSequence(nullptr), nullptr);
}

TEST_F(PageSequences, EnteringOrLeavingAFieldEndsTheOtherSequencesWaitFirst)
{
    auto* field = static_cast<DynaEdit*>(page->GetDynaPage()->SearchEdit("Field"));
    ASSERT_NE(field, nullptr);
    Page::TimerCallback* outWait = page->SetTimerDirect(500, Fired, 1, Cancelled);
    page->SetTimerToKillOnInto(outWait, field->GetOutSeq());
    Page::TimerCallback* inWait = page->SetTimerDirect(500, Fired, 2, Cancelled);
    page->SetTimerToKillOnOutof(inWait, field->GetInSeq());

    page->DynaIntoEdit(field);
    EXPECT_EQ(g_cancelled, std::vector<std::string>{"1"});
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"r Run(in) 4"});
    page->DynaIntoEdit(field);
    EXPECT_EQ(g_cancelled.size(), 1u) << "the entry went with its timer";

    page->DynaOutofEdit(field);
    EXPECT_EQ(g_cancelled, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"r Run(in) 4", "r Run(out) 4"}));
}

// A cancel command may carry the whole record of its button, written where the command stands,
// before the page's own list refers back to it; or it may be the only one that holds it.
TEST_F(PageProject, AButtonWrittenWholeInsideACancelCommandLoadsOnce)
{
    for (bool listed : {true, false}) {
        SCOPED_TRACE(listed ? "the page lists it" : "only the command holds it");
        auto held = std::make_shared<ArchiveWriter::Ref>();
        DynaPageSpec start;
        start.name = "Start";
        start.initSeq = [held](ArchiveWriter& w) {
            WriteDynaSeq(w, [&] {
                WriteDynaCancel(w, 2, [&] {
                    ButtonSpec button;
                    button.name = "Held";
                    *held = WriteDynaButton(w, button);
                });
            });
        };
        if (listed)
            start.buttons = [held](ArchiveWriter& w) { w.Reference(*held); };
        Project* project = LoadPages({start});
        ASSERT_NE(project, nullptr);
        DynaPage* description = project->GetPage("Start");
        ASSERT_NE(description, nullptr);
        EXPECT_EQ(description->SearchButton("Held") != nullptr, listed);
        Page* page = MakeTopPage(project, "Start");
        ASSERT_NE(page, nullptr) << "the cancel for the button runs in the page's start";
    }
}

// Buttons whose init sequences show buttons whose init sequences show the first again, itself or
// through others, once or several times: a sequence is not started again for a button whose run of it
// is still on the stack, and what one run leads to is bounded, so the host lives on and the page's
// other buttons still run their sequences.
TEST_F(PageProject, ButtonsWhoseInitSequencesShowOneAnotherRunABoundedNumberOfSequences)
{
    // The init sequence calls "Run" with the button's name, then shows each of the next buttons.
    // The name stays where it is given until the project is written.
    auto button = [](const char* name, std::vector<std::string> next) {
        ButtonSpec b;
        b.name = name;
        b.sequences["InitSeq"] = [name, next](ArchiveWriter& w) {
            WriteDynaSeq(w, [&] {
                WriteDynaCall(w, "Run", name);
                for (const std::string& shown : next)
                    WriteDynaButtonCom(w, shown.c_str());
            });
        };
        return b;
    };
    std::vector<ButtonSpec> buttons = {button("Self", {"Self"}), button("Ping", {"Pong"}),
                                       button("Pong", {"Ping"}), button("Twice", {"Twice", "Twice"}),
                                       button("Tick", {"Tock", "Tock"}), button("Tock", {"Tick", "Tick"}),
                                       button("Other", {})};
    // Twelve buttons each showing all the others: no run is on the stack twice, yet the runs would
    // multiply along every order of the twelve.
    std::vector<std::string> mesh;
    for (int i = 0; i < 12; ++i)
        mesh.push_back("Mesh" + std::to_string(i));
    for (const std::string& name : mesh) {
        std::vector<std::string> others;
        std::copy_if(mesh.begin(), mesh.end(), std::back_inserter(others), [&](const std::string& o) { return o != name; });
        buttons.push_back(button(name.c_str(), others));
    }
    DynaPageSpec start;
    start.name = "Start";
    start.buttons = [buttons](ArchiveWriter& w) {
        for (const ButtonSpec& b : buttons)
            WriteDynaButton(w, b);
    };
    Project* project = LoadPages({start});
    ASSERT_NE(project, nullptr);
    Page* page = MakeTopPage(project, "Start");
    ASSERT_NE(page, nullptr);
    std::vector<std::string> calls;
    RecordingRunnable runnable(calls, "r");
    page->COMAddAnimRunnable("r", &runnable);
    // The page functions the sequences called since the last look, without the ticks' calls.
    auto ran = [&calls] {
        std::vector<std::string> functions;
        for (const std::string& call : calls)
            if (call.rfind("r Run(", 0) == 0)
                functions.push_back(call);
        calls.clear();
        return functions;
    };
    auto tick = [page] {
        // A page with nothing moving would wait for input on every tick.
        Page::ClearIdle();
        page->DuringRunLoop(0);
        page->FlushKilledButtons();
    };

    auto called = [](std::vector<std::string> names) {
        for (std::string& name : names)
            name = "r Run(" + name + ") 4";
        return names;
    };
    struct Row {
        const char* shown;
        std::vector<std::string> ran;
    } rows[] = {{"Self", {"Self"}},
                {"Ping", {"Ping", "Pong"}},
                {"Twice", {"Twice"}},
                {"Tick", {"Tick", "Tock", "Tock"}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shown);
        EXPECT_NE(page->Button(row.shown), nullptr);
        tick();
        EXPECT_EQ(ran(), called(row.ran)) << "a button's sequence does not start again inside its own run";
        EXPECT_NE(page->GetOnButton(row.shown), nullptr);

        EXPECT_NE(page->Button("Other"), nullptr);
        tick();
        EXPECT_EQ(ran(), called({"Other"})) << "the page goes on running sequences";
    }

    EXPECT_NE(page->Button("Mesh0"), nullptr);
    tick();
    const std::vector<std::string> runs = ran();
    EXPECT_GE(runs.size(), mesh.size()) << "each button of the mesh ran once at least";
    EXPECT_LE(runs.size(), 4096u + mesh.size()) << "the runs one run leads to again are bounded";
    for (const std::string& name : mesh)
        EXPECT_NE(page->GetOnButton(name.c_str()), nullptr) << name;
    EXPECT_NE(page->Button("Other"), nullptr);
    tick();
    EXPECT_EQ(ran(), called({"Other"})) << "the page goes on running sequences";
    page->COMRemoveAnimRunnable("r");
}

// A page whose start shows 5,000 buttons, each of which shows a button of its own from its init
// sequence: every init sequence runs once, however many there are.
TEST_F(PageProject, APageShowingFiveThousandScriptedButtonsRunsEveryInitSequence)
{
    constexpr int kButtons = 5000;
    DynaPageSpec start;
    start.name = "Start";
    start.buttons = [](ArchiveWriter& w) {
        for (int i = 0; i < kButtons; ++i) {
            const std::string name = "B" + std::to_string(i), shown = "CB" + std::to_string(i);
            ButtonSpec b;
            b.name = name.c_str();
            b.sequences["InitSeq"] = [&shown](ArchiveWriter& aw) {
                WriteDynaSeq(aw, [&] { WriteDynaButtonCom(aw, shown.c_str()); });
            };
            WriteDynaButton(w, b);
            ButtonSpec c;
            c.name = shown.c_str();
            WriteDynaButton(w, c);
        }
    };
    start.initSeq = [](ArchiveWriter& w) {
        WriteDynaSeq(w, [&] {
            for (int i = 0; i < kButtons; ++i)
                WriteDynaButtonCom(w, ("B" + std::to_string(i)).c_str());
        });
    };
    Project* project = LoadPages({start});
    ASSERT_NE(project, nullptr);
    Page* page = MakeTopPage(project, "Start");
    ASSERT_NE(page, nullptr);
    int shown = 0;
    for (int i = 0; i < kButtons; ++i)
        shown += page->GetOnButton(("CB" + std::to_string(i)).c_str()) != nullptr;
    EXPECT_EQ(shown, kButtons) << "every init sequence ran";
}

// A component's waiting call that is done at once: its flag is set before the call returns.
class HoldingRunnable : public RecordingRunnable {
public:
    using RecordingRunnable::RecordingRunnable;
    HRESULT STDMETHODCALLTYPE CallFunction(const char* function, const char* argument, void* data, int size,
                                           int* result) override
    {
        if (std::strcmp(function, "Hold") != 0 || !data)
            return RecordingRunnable::CallFunction(function, argument, data, size, result);
        static_cast<PageWaitFlag*>(data)->Set();
        *result = 0;
        return S_OK;
    }
};

// Buttons whose init sequences wait (for the page's queue, or for a call its component is done
// with at once) and then show each other twice: each run resumed in a tick starts two more that
// wait, so the runs would double with each message or each tick, and the page's pump would never
// empty its queue. What one tick leads to is bounded, also across the runs the tick resumes, and
// the page goes on.
TEST_F(PageProject, ButtonsThatShowEachOtherTwiceAfterAWaitRunABoundedNumberOfSequencesATick)
{
    using Wait = void (*)(ArchiveWriter&);
    auto button = [](const char* name, const char* next, Wait wait) {
        ButtonSpec b;
        b.name = name;
        b.sequences["InitSeq"] = [name, next, wait](ArchiveWriter& w) {
            WriteDynaSeq(w, [&] {
                WriteDynaCall(w, "Run", name);
                if (next) {
                    wait(w);
                    WriteDynaButtonCom(w, next);
                    WriteDynaButtonCom(w, next);
                }
            });
        };
        return b;
    };
    const Wait queue = [](ArchiveWriter& w) { WriteDynaWait(w, -1); };
    const Wait call = [](ArchiveWriter& w) { WriteDynaWaitCall(w, "Hold"); };
    DynaPageSpec start;
    start.name = "Start";
    start.buttons = [&](ArchiveWriter& w) {
        for (const ButtonSpec& b : {button("Ping", "Pong", queue), button("Pong", "Ping", queue),
                                    button("Tick", "Tock", call), button("Tock", "Tick", call),
                                    button("Other", nullptr, nullptr)})
            WriteDynaButton(w, b);
    };
    Project* project = LoadPages({start});
    ASSERT_NE(project, nullptr);
    Page* page = MakeTopPage(project, "Start");
    ASSERT_NE(page, nullptr);
    std::vector<std::string> calls;
    HoldingRunnable runnable(calls, "r");
    page->COMAddAnimRunnable("r", &runnable);
    auto runs = [&calls] {
        const size_t n = size_t(std::count_if(calls.begin(), calls.end(),
                                              [](const std::string& call) { return call.rfind("r Run(", 0) == 0; }));
        calls.clear();
        return n;
    };
    auto tick = [page] {
        Page::ClearIdle();
        page->DuringRunLoop(0);
        page->FlushKilledButtons();
    };

    // Without a bound the queue's runs never end the first tick, and the calls' runs pass 4096
    // by the thirteenth.
    for (const char* shown : {"Ping", "Tick"}) {
        SCOPED_TRACE(shown);
        EXPECT_NE(page->Button(shown), nullptr);
        for (int i = 0; i < 14; ++i) {
            tick();
            EXPECT_LE(runs(), 4096u) << "tick " << i;
        }
        EXPECT_LE(DynaSeqContinuation::Count(), 8192u) << "the runs left waiting are bounded too";
    }
    EXPECT_NE(page->Button("Other"), nullptr);
    tick();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "r Run(Other) 4"), 1) << "the page goes on running sequences";
    page->COMRemoveAnimRunnable("r");
}

// Buttons whose init sequences wait (a time, the page's queue, a call its component is done with at
// once) and then show each other twice, ticked some hundreds of times: the second show starts the
// button's sequence anew in place of the run still waiting from the first, so one run is left
// waiting, and each show adds the one button it makes (the button shown before stays on the page).
TEST_F(PageProject, ButtonsThatShowEachOtherTwiceAfterAWaitLeaveOneRunWaiting)
{
    using Wait = void (*)(ArchiveWriter&);
    struct Row {
        const char* name;
        Wait wait;
    } rows[] = {
        {"a wait of 0", [](ArchiveWriter& w) { WriteDynaWait(w, 0); }},
        {"the page's queue", [](ArchiveWriter& w) { WriteDynaWait(w, -1); }},
        {"a call done at once", [](ArchiveWriter& w) { WriteDynaWaitCall(w, "Hold"); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto button = [wait = row.wait](const char* name, const char* next) {
            ButtonSpec b;
            b.name = name;
            b.inactive = "face";
            b.sequences["InitSeq"] = [name, next, wait](ArchiveWriter& w) {
                WriteDynaSeq(w, [&] {
                    WriteDynaCall(w, "Run", name);
                    wait(w);
                    WriteDynaButtonCom(w, next);
                    WriteDynaButtonCom(w, next);
                });
            };
            return b;
        };
        DynaPageSpec start;
        start.name = "Start";
        start.buttons = [&](ArchiveWriter& w) {
            WriteDynaButton(w, button("Ping", "Pong"));
            WriteDynaButton(w, button("Pong", "Ping"));
        };
        Project* project = LoadPages({start});
        ASSERT_NE(project, nullptr);
        PDibPicture face(24, 4, 4, 1, 0);
        face.SetName("face");
        project->AddPicture(&face);
        Page* page = MakeTopPage(project, "Start");
        ASSERT_NE(page, nullptr);
        std::vector<std::string> calls;
        HoldingRunnable runnable(calls, "r");
        page->COMAddAnimRunnable("r", &runnable);
        const size_t objects = page->GetScreen()->GetObjects().size();
        EXPECT_NE(page->Button("Ping"), nullptr);
        size_t runs = 0;
        for (int i = 0; i < 300; ++i) {
            Page::ClearIdle();
            page->DuringRunLoop(0);
            page->FlushKilledButtons();
            ASSERT_LE(DynaSeqContinuation::Count(), 1u) << "tick " << i;
        }
        runs = size_t(std::count_if(calls.begin(), calls.end(), [](const std::string& call) { return call.rfind("r Run(", 0) == 0; }));
        EXPECT_GE(runs, 300u) << "the buttons went on showing each other";
        EXPECT_LE(page->GetScreen()->GetObjects().size() - objects, 2 * runs) << "each run shows two buttons";
        page->COMRemoveAnimRunnable("r");
        page->Delete();
        project->RemovePicture(&face);
    }
}

} // namespace
