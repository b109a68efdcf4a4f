#include "../../runtime/tests/ProjectFixture.h"

#include "DisplayInput.h"
#include "backends/headless/DisplayHeadless.h"
#include "PageFrame.h"
#include "PageRecords.h"
#include "TextDrops.h"

#include "imaging/PDibPicture.h"
#include "pages/CDataXferObj.h"
#include "pages/OnButton.h"
#include "pages/Page.h"
#include "runtime/Project.h"

#include "com/DragDrop.h"
#include "win32/Clipboard.h"
#include "win32/GlobalMemory.h"
#include "win32/Input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int W = 80, H = 48;

std::vector<std::string> g_log;

// A button that starts a drag of a text when it begins a left or right drag, and writes what the
// page's drop target asks of it. Its hooks act on the drag as it goes.
class DragButton : public OnButton {
public:
    DragButton(Page* page, std::string name_, int x, Picture* const pictures[kEntries])
        : OnButton(page, x, 10, 5, nullptr, nullptr, pictures, nullptr, Callbacks{}, false), name(std::move(name_))
    {
    }
    bool DoesBeginDrag() override { return starts; }
    bool DoesBeginRDrag() override { return starts; }
    void BeginDrag() override { Start(); }
    void BeginRDrag() override { Start(); }
    int ExecCheckDragDropFunc(IDataObject*, DWORD, POINTL, DWORD* effect) override
    {
        g_log.push_back("check " + name);
        *effect = accepts ? DROPEFFECT_COPY : DROPEFFECT_NONE;
        inDrag = GetPage()->GetOutermostPage()->IsInDrag();
        if (onCheck)
            onCheck();
        return 1;
    }
    void ExecLeaveDragDropFunc() override { g_log.push_back("leave " + name); }
    int ExecDoDragDropFunc(IDataObject* data, DWORD keyState, POINTL, DWORD* effect) override
    {
        g_log.push_back("drop " + name + " " + TextIn(data) + " keys " + std::to_string(keyState));
        *effect = DROPEFFECT_COPY;
        if (onDrop)
            onDrop();
        return 1;
    }

    void Start()
    {
        CDataXferObj* data = TextData("hello");
        // A drag that ends by an exception lets its data go too.
        const std::unique_ptr<CDataXferObj, void (*)(CDataXferObj*)> held(data, [](CDataXferObj* d) { d->Release(); });
        result = GetPage()->DoDragDrop(data, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
        afterDrag = GetPage()->GetOutermostPage()->IsInDrag();
    }

    std::string name;
    bool starts = false;
    bool accepts = true;
    std::function<void()> onCheck;
    std::function<void()> onDrop;
    DWORD result = 0;
    DWORD effect = 99;
    bool inDrag = false;
    bool afterDrag = true;
};

// The page's drop target, noting in the log when the drag leaves its window.
class LeaveNotingTarget : public IDropTarget {
public:
    explicit LeaveNotingTarget(IDropTarget* target) : m_target(target) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override { return m_target->QueryInterface(iid, out); }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL at, DWORD* effect) override
    {
        return m_target->DragEnter(data, keys, at, effect);
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL at, DWORD* effect) override
    {
        return m_target->DragOver(keys, at, effect);
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override
    {
        g_log.push_back("window left");
        return m_target->DragLeave();
    }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL at, DWORD* effect) override
    {
        return m_target->Drop(data, keys, at, effect);
    }

private:
    IDropTarget* m_target;
};

// Presses Escape on the window unless the drag under test ends first: a drag that never reaches
// the target ends, and the test fails instead of waiting for ever.
class Watchdog {
public:
    explicit Watchdog(HWND window)
    {
        SDL_Event escape{};
        escape.type = SDL_KEYDOWN;
        escape.key.windowID = vivlet::DisplaySurfaceOf(window);
        escape.key.state = SDL_PRESSED;
        escape.key.keysym.sym = SDLK_ESCAPE;
        m_thread = std::thread([this, escape] {
            std::unique_lock lock(m_mutex);
            if (!m_wake.wait_for(lock, std::chrono::seconds(10), [this] { return m_over; }))
                vivlet::HeadlessDisplay()->Inject(escape);
        });
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_over = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_over = false;
    std::thread m_thread;
};

// A shown top page with three buttons side by side: A (which starts drags), B and C.
class PageDrag : public ProjectFixture {
public:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        frame = std::make_unique<PageFrame>("PageDragFrame", true);
        project = LoadStart("project.car");
        ASSERT_NE(project, nullptr);
        page = MakePage(frame->window, project);
        AddButtons();
    }
    // A, B and C on the page, A starting drags.
    void AddButtons()
    {
        Picture* set[OnButton::kEntries] = {};
        set[OnButton::EInactive] = &square;
        a = Add(page, "A", 2, set);
        b = Add(page, "B", 26, set);
        c = Add(page, "C", 50, set);
        a->starts = true;
        Tick();
        g_log.clear();
    }
    void TearDown() override
    {
        vivlet::test::PressMouse(page ? page->GetPageWindow() : frame->frame, 0, 0, SDL_BUTTON_LEFT, false);
        vivlet::test::PressMouse(page ? page->GetPageWindow() : frame->frame, 0, 0, SDL_BUTTON_RIGHT, false);
        vivlet::test::PressKey(frame->frame, SDLK_ESCAPE, false);
        vivlet::test::DispatchPending();
        if (page)
            page->Delete();
        ProjectFixture::TearDown();
        frame.reset();
    }
    // A project whose one page "Start" is the first.
    Project* LoadStart(const std::string& file)
    {
        DynaPageSpec description;
        description.name = "Start";
        description.colorMode = 2;
        description.xSize = W;
        description.ySize = H;
        ProjectSpec spec;
        spec.firstPage = "Start";
        spec.pages = [description](ArchiveWriter& w, ArchiveWriter::Ref project) {
            DynaPageSpec page = description;
            page.project = project;
            WriteDynaPage(w, page);
        };
        return Load(Write(WriteProjectArchive(spec), file));
    }
    // The project's current page, the top page of the window.
    static Page* MakePage(AniWindow* window, Project* of)
    {
        return Page::CreatePage(window, of, nullptr, 0, 0, 0, nullptr, nullptr, "Start", "", of->GetCurrentPageSlot(),
            nullptr, true);
    }
    static DragButton* Add(Page* on, const char* name, int x, Picture* const set[OnButton::kEntries])
    {
        return static_cast<DragButton*>(on->SetOnButton(new DragButton(on, name, x, set)));
    }
    void Tick()
    {
        page->DuringRunLoop(0);
        page->FlushKilledButtons();
    }
    // Page coordinates (y upward) of the page's window.
    void Press(int x, int y, Uint8 button, bool down)
    {
        vivlet::test::PressMouse(page->GetPageWindow(), x, H - 1 - y, button, down);
    }
    void Move(int x, int y) { vivlet::test::MoveMouse(page->GetPageWindow(), x, H - 1 - y); }
    // A text dropped from another program at the last pointer position of the page's window.
    void DropText(const char* text)
    {
        SDL_Event drop{};
        drop.type = SDL_DROPTEXT;
        drop.drop.windowID = vivlet::DisplaySurfaceOf(page->GetPageWindow());
        drop.drop.file = const_cast<char*>(text);
        vivlet::HeadlessDisplay()->Inject(drop);
    }
    // The left button held on A and the pointer on B, outside a tick; A begins no drag itself.
    void HoldOnAOverB()
    {
        a->starts = false;
        Move(8, 15);
        Press(8, 15, SDL_BUTTON_LEFT, true);
        Tick();
        Move(32, 15);
        vivlet::test::DispatchPending();
    }
    // Presses A with the button and moves onto B: A begins its drag in that tick.
    void DragFromAOntoB(Uint8 button)
    {
        Move(8, 15);
        Press(8, 15, button, true);
        Tick();
        Move(32, 15);
        Tick();
    }

    // The page went with its window, and a page made next in a new frame starts and ticks as any
    // page does.
    void ExpectThePageGoneAndTheNextToStart()
    {
        EXPECT_EQ(project->GetCurrentPage(), nullptr) << "the page went with its window";
        page = nullptr;
        frame.reset();
        frame = std::make_unique<PageFrame>("PageDragFrame", true);
        Page* next = nullptr;
        EXPECT_NO_THROW(next = MakePage(frame->window, project));
        ASSERT_NE(next, nullptr);
        page = next;
        EXPECT_NO_THROW(Tick());
    }

    std::unique_ptr<PageFrame> frame;
    Project* project = nullptr;
    Page* page = nullptr;
    PDibPicture square{24, 16, 16, 1, 0};
    DragButton* a = nullptr;
    DragButton* b = nullptr;
    DragButton* c = nullptr;
};

} // namespace

TEST_F(PageDrag, ADragFromAAcrossBToCLeavesBBeforeCheckingCAndDropsTheTextOnC)
{
    // Each event waits for the drag to have seen the one before.
    b->onCheck = [this] {
        if (g_log.size() == 1)
            Move(56, 15);
    };
    c->onCheck = [this] { Press(56, 15, SDL_BUTTON_LEFT, false); };
    DragFromAOntoB(SDL_BUTTON_LEFT);
    EXPECT_TRUE(b->inDrag) << "the top page is in a drag while it runs";
    EXPECT_FALSE(a->afterDrag);
    EXPECT_EQ(a->result, DWORD(DRAGDROP_S_DROP));
    EXPECT_EQ(a->effect, DWORD(DROPEFFECT_COPY));
    ASSERT_GE(g_log.size(), 4u);
    EXPECT_EQ(g_log.front(), "check B");
    auto leave = std::find(g_log.begin(), g_log.end(), "leave B");
    auto checkC = std::find(g_log.begin(), g_log.end(), "check C");
    EXPECT_LT(leave, checkC) << "B is left before C is asked";
    EXPECT_EQ(g_log.back(), "drop C hello keys 1");
    EXPECT_EQ(page->GetLPressedButton(), nullptr) << "the page had the release of the left button";
}

TEST_F(PageDrag, ADragIntoAnotherWindowsPageLeavesTheFirstWindowsButtonAndDropsThere)
{
    // The top page of a second project in a window of its own, beside the first. (A top page
    // draws its project's current page: a second top page of the same project would show the
    // first one's screen and never its own buttons.)
    Project* other = LoadStart("other.car");
    ASSERT_NE(other, nullptr);
    PageFrame beside("PageDragFrameBeside", true);
    MoveWindow(beside.frame, 900, 0, 800, 600, TRUE);
    Page* second = MakePage(beside.window, other);
    ASSERT_NE(second, nullptr);
    const std::unique_ptr<Page, void (*)(Page*)> ends(second, [](Page* p) { p->Delete(); });
    Picture* set[OnButton::kEntries] = {};
    set[OnButton::EInactive] = &square;
    DragButton* d = Add(second, "D", 26, set);
    second->DuringRunLoop(0);

    HWND here = page->GetPageWindow(), there = second->GetPageWindow();
    LeaveNotingTarget noting(&page->GetDropTarget());
    ASSERT_EQ(RevokeDragDrop(here), S_OK);
    ASSERT_EQ(RegisterDragDrop(here, &noting), S_OK);
    b->onCheck = [there] {
        if (g_log.size() == 1)
            vivlet::test::MoveMouse(there, 32, H - 1 - 15);
    };
    d->onCheck = [there] { vivlet::test::PressMouse(there, 32, H - 1 - 15, SDL_BUTTON_LEFT, false); };
    {
        Watchdog watchdog(frame->frame);
        DragFromAOntoB(SDL_BUTTON_LEFT);
    }
    RevokeDragDrop(here);
    EXPECT_EQ(a->result, DWORD(DRAGDROP_S_DROP));
    ASSERT_FALSE(g_log.empty());
    EXPECT_EQ(g_log.front(), "check B");
    auto left = std::find(g_log.begin(), g_log.end(), "window left");
    auto leave = std::find(g_log.begin(), g_log.end(), "leave B");
    auto checkD = std::find(g_log.begin(), g_log.end(), "check D");
    ASSERT_NE(left, g_log.end()) << "the first window's target is left";
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "window left"), 1);
    EXPECT_LT(left, leave) << "and leaves its button";
    EXPECT_LT(leave, checkD) << "before the other window's button is asked";
    EXPECT_EQ(g_log.back(), "drop D hello keys 1");
    EXPECT_EQ(second->GetLPressedButton(), nullptr);
}

TEST_F(PageDrag, ARightButtonDragDropsWithTheRightButtonBit)
{
    c->onCheck = [this] { Press(56, 15, SDL_BUTTON_RIGHT, false); };
    b->onCheck = [this] { Move(56, 15); };
    DragFromAOntoB(SDL_BUTTON_RIGHT);
    EXPECT_EQ(a->result, DWORD(DRAGDROP_S_DROP));
    EXPECT_EQ(g_log.back(), "drop C hello keys 2");
    EXPECT_EQ(page->GetRPressedButton(), nullptr) << "the page had the release of the right button";
}

TEST_F(PageDrag, EscapeCancelsAndLeavesTheButtonUnderTheDrag)
{
    b->onCheck = [this] { vivlet::test::PressKey(frame->frame, SDLK_ESCAPE, true); };
    DragFromAOntoB(SDL_BUTTON_LEFT);
    EXPECT_EQ(a->result, DWORD(DRAGDROP_S_CANCEL));
    EXPECT_EQ(a->effect, DWORD(DROPEFFECT_NONE));
    EXPECT_EQ(g_log.back(), "leave B");
    EXPECT_EQ(page->GetLPressedButton(), nullptr);
}

TEST_F(PageDrag, TheTargetPagesTimersFireWhileTheDragRests)
{
    static PageDrag* self;
    self = this;
    page->SetTimerDirect(120, [](unsigned long) {
        g_log.push_back("timer");
        self->Press(32, 15, SDL_BUTTON_LEFT, false);
    }, 0, nullptr);
    DragFromAOntoB(SDL_BUTTON_LEFT);
    ASSERT_NE(std::find(g_log.begin(), g_log.end(), "timer"), g_log.end());
    EXPECT_EQ(g_log.back(), "drop B hello keys 1");
}

TEST_F(PageDrag, AButtonRemovedUnderTheDragByATimerIsForgottenAndItsSuccessorTakesTheDrop)
{
    static PageDrag* self;
    self = this;
    page->SetTimerDirect(120, [](unsigned long) {
        self->page->RemoveButton(self->b);
        Picture* set[OnButton::kEntries] = {};
        set[OnButton::EInactive] = &self->square;
        DragButton* d = Add(self->page, "D", 26, set);
        d->onCheck = [] { self->Press(32, 15, SDL_BUTTON_LEFT, false); };
        self->b = nullptr;
    }, 0, nullptr);
    DragFromAOntoB(SDL_BUTTON_LEFT);
    EXPECT_EQ(a->result, DWORD(DRAGDROP_S_DROP));
    EXPECT_EQ(g_log.back(), "drop D hello keys 1");
    EXPECT_EQ(std::find(g_log.begin(), g_log.end(), "leave B"), g_log.end()) << "a removed button hears nothing";
}

// A drag that an exception ends, out of a button's check function or out of the tick of a page
// whose window a timer destroyed, leaves no drag behind: the page is out of its drag, no window
// holds the mouse for it, a later mouse move goes where it belongs, and the next drag runs.
TEST_F(PageDrag, ADragEndedByAnExceptionLeavesNoDragBehind)
{
    auto dragEndsByException = [this] {
        try {
            DragFromAOntoB(SDL_BUTTON_LEFT);
        } catch (Page::Exception& e) {
            EXPECT_EQ(e.result, 0);
            return true;
        }
        return false;
    };
    auto nothingHeld = [this](const char* shape) {
        SCOPED_TRACE(shape);
        HWND held = GetCapture();
        EXPECT_TRUE(!held || (page && held == page->GetPageWindow())) << "the drag's capture went";
        // A move over another window after the drag: nothing of the drag hears it.
        PageFrame other("PageDragOther", true);
        vivlet::test::MoveMouse(other.frame, 5, 5);
        vivlet::test::DispatchPending();
    };
    auto nextDragDrops = [this] {
        a->starts = true;
        b->onCheck = [this] { Press(32, 15, SDL_BUTTON_LEFT, false); };
        Watchdog watchdog(frame->frame);
        DragFromAOntoB(SDL_BUTTON_LEFT);
        EXPECT_EQ(a->result, DWORD(DRAGDROP_S_DROP));
        EXPECT_EQ(g_log.back(), "drop B hello keys 1");
        EXPECT_FALSE(page->IsInDrag());
    };

    // The check function of the button under the drag fails: the cancelled drag leaves B.
    b->onCheck = [] { throw Page::Exception{0, 0}; };
    ASSERT_TRUE(dragEndsByException());
    EXPECT_EQ(g_log.back(), "leave B");
    EXPECT_EQ(page->GetDropTarget().GetButton(), nullptr);
    EXPECT_FALSE(page->IsInDrag());
    EXPECT_EQ(page->GetLPressedButton(), nullptr) << "the page had the release of the left button";
    nothingHeld("check function");
    nextDragDrops();

    // A page timer destroys the page's window while the drag rests over B: the tick that ends
    // deletes the page.
    static PageDrag* self;
    self = this;
    b->onCheck = nullptr;
    page->SetTimerDirect(200, [](unsigned long) { DestroyWindow(self->page->GetPageWindow()); }, 0, nullptr);
    Press(8, 15, SDL_BUTTON_LEFT, false);
    Tick();
    {
        Watchdog watchdog(frame->frame);
        ASSERT_TRUE(dragEndsByException());
    }
    EXPECT_EQ(project->GetCurrentPage(), nullptr) << "the page went with its window";
    page = nullptr;
    nothingHeld("window destroyed");
    frame.reset();
    frame = std::make_unique<PageFrame>("PageDragFrame", true);
    page = MakePage(frame->window, project);
    ASSERT_NE(page, nullptr);
    Picture* set[OnButton::kEntries] = {};
    set[OnButton::EInactive] = &square;
    a = Add(page, "A", 2, set);
    b = Add(page, "B", 26, set);
    Tick();
    nextDragDrops();
}

// A host begins a drag outside the page's tick, with the left button down over A, and a page timer
// destroys the page's window while the drag rests over B: the page goes once the drag is over,
// never inside it.
TEST_F(PageDrag, APageWhoseWindowGoesDuringADragBegunOutsideATickGoesAfterIt)
{
    static PageDrag* self;
    self = this;
    HoldOnAOverB();
    page->SetTimerDirect(200, [](unsigned long) { DestroyWindow(self->page->GetPageWindow()); }, 0, nullptr);
    CDataXferObj* data = TextData("hello");
    bool thrown = false;
    {
        Watchdog watchdog(frame->frame);
        DWORD effect = 0;
        try {
            page->DoDragDrop(data, DROPEFFECT_COPY, &effect);
        } catch (Page::Exception&) {
            thrown = true;
        }
    }
    data->Release();
    EXPECT_TRUE(thrown);
    EXPECT_EQ(project->GetCurrentPage(), nullptr) << "the page went with its window";
    page = nullptr;
}

// A drag asked for while one runs is refused and changes nothing: the running drag stays the
// page's drag and drops on the release.
TEST_F(PageDrag, ADragAskedForWhileOneRunsIsRefusedAndChangesNothing)
{
    HRESULT nested = S_OK;
    bool inDragAfter = false;
    size_t logged = 0;
    int checks = 0;
    b->onCheck = [&] {
        if (++checks > 1) {
            Press(32, 15, SDL_BUTTON_LEFT, false);
            return;
        }
        CDataXferObj* data = TextData("nested");
        DWORD effect = 0;
        logged = g_log.size();
        nested = HRESULT(page->DoDragDrop(data, DROPEFFECT_COPY, &effect));
        data->Release();
        inDragAfter = page->IsInDrag();
        logged = g_log.size() - logged;
    };
    Watchdog watchdog(frame->frame);
    DragFromAOntoB(SDL_BUTTON_LEFT);
    EXPECT_TRUE(FAILED(nested));
    EXPECT_TRUE(inDragAfter);
    EXPECT_EQ(logged, 0u) << "no button heard anything of the refused drag";
    EXPECT_EQ(a->result, DWORD(DRAGDROP_S_DROP));
    EXPECT_EQ(g_log.back(), "drop B hello keys 1");
}

// Two texts dropped from the desktop on C before the page's next tick: the first drop's target
// runs the page's loop, which delivers no drop inside it; both reach C in order, each with its text.
TEST_F(PageDrag, TwoDesktopDropsPendingAtOnceArriveOneAfterAnotherWithTheirTexts)
{
    Move(56, 15);
    Tick();
    ASSERT_EQ(page->GetMouseOverButton(), c);
    g_log.clear();
    for (const char* text : {"first", "second"}) {
        SDL_Event drop{};
        drop.type = SDL_DROPTEXT;
        drop.drop.windowID = vivlet::DisplaySurfaceOf(page->GetPageWindow());
        drop.drop.file = const_cast<char*>(text);
        vivlet::HeadlessDisplay()->Inject(drop);
    }
    Tick();
    EXPECT_EQ(g_log, (std::vector<std::string>{"check C", "drop C first keys 1", "check C", "drop C second keys 1"}));
}

// A text dropped from another program on C, the pointer moving on before the page's tick: C, the
// button under the drop's own point, checks it and, when it accepts, takes it; wherever the
// pointer went, no other button hears of it.
TEST_F(PageDrag, ADesktopDropGoesToTheButtonUnderItsOwnPointWhereverThePointerWent)
{
    struct Row {
        const char* shape;
        int pointerX; // where the pointer goes after the drop
        bool bAccepts, cAccepts;
        std::vector<std::string> log;
    } rows[] = {
        {"onto B, which accepts", 32, true, true, {"check C", "drop C dropped keys 1"}},
        {"onto B, which refuses", 32, false, true, {"check C", "drop C dropped keys 1"}},
        {"onto no button", 46, true, true, {"check C", "drop C dropped keys 1"}},
        {"C refuses", 32, true, false, {"check C", "leave C"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shape);
        b->accepts = row.bAccepts;
        c->accepts = row.cAccepts;
        Move(56, 15);
        Tick();
        g_log.clear();
        DropText("dropped");
        Move(row.pointerX, 15);
        Tick();
        Tick();
        EXPECT_EQ(g_log, row.log);
    }
}

// The user presses A and drags onto B while a desktop drop for C is delivered: each drag keeps its
// own data and button. B takes the drag from A; C still checks and takes the desktop's text.
TEST_F(PageDrag, ADragBegunWhileADesktopDropIsDeliveredKeepsItsOwnDataAndButton)
{
    b->onCheck = [this] { Press(32, 15, SDL_BUTTON_LEFT, false); };
    Move(56, 15);
    Tick();
    g_log.clear();
    DropText("dropped");
    Move(8, 15);
    Press(8, 15, SDL_BUTTON_LEFT, true);
    Move(32, 15);
    {
        Watchdog watchdog(frame->frame);
        Tick();
        Tick();
    }
    EXPECT_EQ(a->result, DWORD(DRAGDROP_S_DROP)) << "A's drag ran inside the delivery";
    ASSERT_NE(std::find(g_log.begin(), g_log.end(), "drop B hello keys 1"), g_log.end());
    EXPECT_EQ(std::find(g_log.begin(), g_log.end(), "check A"), g_log.end());
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "check C"), 1) << "C checked the desktop's text once";
    EXPECT_EQ(g_log.back(), "drop C dropped keys 1");
    EXPECT_EQ(std::count_if(g_log.begin(), g_log.end(), [](const std::string& line) { return line.rfind("drop", 0) == 0; }),
        2) << "each drag dropped once";
}

// A desktop drop delivered outside the page's tick, whose check or drop function destroys the
// page's window: the delivery counts as a tick, so the page goes once it has ended, never inside
// it, and the next page starts as any page does.
TEST_F(PageDrag, APageWhoseWindowGoesDuringADesktopDropOutsideATickGoesAfterIt)
{
    static PageDrag* self;
    self = this;
    for (const bool inDrop : {false, true}) {
        SCOPED_TRACE(inDrop ? "in the drop function" : "in the check function");
        Move(56, 15);
        Tick();
        (inDrop ? c->onDrop : c->onCheck) = [] { DestroyWindow(self->page->GetPageWindow()); };
        DropText("dropped");
        try {
            vivlet::test::DispatchPending();
        } catch (Page::Exception&) {
            // The page's loop after the check ends the page.
        }
        const std::vector<std::string> heard = inDrop ? std::vector<std::string>{"check C", "drop C dropped keys 1"}
                                                      : std::vector<std::string>{"check C"};
        EXPECT_EQ(g_log, heard);
        ExpectThePageGoneAndTheNextToStart();
        AddButtons();
    }
}

// A drag begun by a host outside a tick, whose drop function destroys the page's window: the page
// goes when the drag ends, and the next page made starts as any page does.
TEST_F(PageDrag, APageWhoseWindowGoesInADropFunctionLeavesNothingForTheNextPage)
{
    static PageDrag* self;
    self = this;
    HoldOnAOverB();
    b->onCheck = [] { self->Press(32, 15, SDL_BUTTON_LEFT, false); };
    b->onDrop = [] { DestroyWindow(self->page->GetPageWindow()); };
    CDataXferObj* data = TextData("hello");
    {
        Watchdog watchdog(frame->frame);
        DWORD effect = 0;
        try {
            page->DoDragDrop(data, DROPEFFECT_COPY, &effect);
        } catch (Page::Exception&) {
        }
    }
    data->Release();
    EXPECT_EQ(g_log.back(), "drop B hello keys 1");
    ExpectThePageGoneAndTheNextToStart();
}

// A host destroys the page's window between two ticks, outside any tick, drag or drop: the page
// goes at once, and the next page made starts and ticks as any page does.
TEST_F(PageDrag, APageWhoseWindowGoesOutsideATickLeavesNothingForTheNextPage)
{
    DestroyWindow(page->GetPageWindow());
    ExpectThePageGoneAndTheNextToStart();
}

// A page's timer destroys its own window and that of a page in another window, in one tick: both
// pages go when the tick ends.
TEST_F(PageDrag, TwoPageWindowsDestroyedInOneTickTakeBothPages)
{
    Project* other = LoadStart("other.car");
    ASSERT_NE(other, nullptr);
    auto beside = std::make_unique<PageFrame>("PageDragFrameBeside", true);
    Page* second = MakePage(beside->window, other);
    ASSERT_NE(second, nullptr);
    static HWND windows[2];
    windows[0] = second->GetPageWindow();
    windows[1] = page->GetPageWindow();
    page->SetTimerDirect(0, [](unsigned long) {
        DestroyWindow(windows[0]);
        DestroyWindow(windows[1]);
    }, 0, nullptr);
    EXPECT_THROW(
        {
            Tick();
            Tick();
        },
        Page::Exception);
    EXPECT_EQ(other->GetCurrentPage(), nullptr) << "the other window's page went too";
    ExpectThePageGoneAndTheNextToStart();
}

TEST_F(PageDrag, ThePageRegistersItsWindowOnceAndNoTargetOutlivesIt)
{
    HWND window = page->GetPageWindow();
    auto registered = [window]() -> IDropTarget* {
        IDropTarget* target = FindDropTarget(window);
        if (target)
            target->Release();
        return target;
    };
    EXPECT_EQ(registered(), &page->GetDropTarget()) << "registered at construction";
    EXPECT_EQ(page->EnableDragAndDrop(), 1);
    EXPECT_EQ(registered(), &page->GetDropTarget());
    page->LeavePage();
    EXPECT_EQ(registered(), nullptr);
    page->Reactivate(nullptr, nullptr);
    EXPECT_EQ(registered(), &page->GetDropTarget());
    page->Delete();
    page = nullptr;
    EXPECT_EQ(registered(), nullptr) << "a page that ends without leaving revokes its window";
}

TEST_F(PageDrag, WithoutAMouseButtonDownNoDragRuns)
{
    DWORD effect = 7;
    EXPECT_EQ(page->DoDragDrop(nullptr, DROPEFFECT_COPY, &effect), DWORD(DRAGDROP_S_CANCEL));
    EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE));
    EXPECT_FALSE(page->IsInDrag());
}

TEST(PageFaces, TheUnknownAnswersItsDropTargetAndSourceAndNeverFreesThePage)
{
    Page* page = new Page(nullptr, nullptr, nullptr, 0, 0, 0, nullptr, "", nullptr, nullptr, nullptr, nullptr);
    void* out = &out;
    EXPECT_EQ(page->QueryInterface(IID_IDropTarget, &out), S_OK);
    EXPECT_EQ(out, static_cast<IDropTarget*>(&page->GetDropTarget()));
    EXPECT_EQ(page->QueryInterface(IID_IDropSource, &out), S_OK);
    EXPECT_EQ(out, static_cast<IDropSource*>(&page->GetDropSource()));
    EXPECT_EQ(page->QueryInterface(IID_IUnknown, &out), S_OK);
    EXPECT_EQ(out, static_cast<IUnknown*>(page));
    EXPECT_EQ(page->QueryInterface(IID_IDataObject, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(page->AddRef(), 4u) << "the parts count on the page";
    for (ULONG left = 3; left > 0; --left)
        EXPECT_EQ(page->GetDropTarget().Release(), left);
    EXPECT_EQ(page->Release(), 0u);
    EXPECT_EQ(page->Release(), ULONG(-1)) << "the count never frees the page";
    page->Delete();
}

TEST(PageFaces, TheEntryEffectFollowsModifiersAllowedEffectsAndAcceptance)
{
    struct Case {
        DWORD keys, allowed;
        bool moveCopy, link;
        DWORD effect;
    } cases[] = {
        {0, DROPEFFECT_COPY, true, false, DROPEFFECT_COPY},
        {0, DROPEFFECT_LINK, true, false, DROPEFFECT_NONE},
        {0, DROPEFFECT_COPY | DROPEFFECT_MOVE, true, false, DROPEFFECT_MOVE},
        {0, DROPEFFECT_LINK, true, true, DROPEFFECT_LINK},
        {MK_CONTROL, DROPEFFECT_COPY | DROPEFFECT_MOVE, true, false, DROPEFFECT_COPY},
        {MK_SHIFT, DROPEFFECT_COPY | DROPEFFECT_MOVE, true, false, DROPEFFECT_MOVE},
        {MK_SHIFT, DROPEFFECT_COPY, true, false, DROPEFFECT_NONE},
        {MK_CONTROL | MK_SHIFT, DROPEFFECT_LINK | DROPEFFECT_COPY, true, false, DROPEFFECT_NONE},
        {MK_CONTROL | MK_SHIFT, DROPEFFECT_LINK, true, true, DROPEFFECT_LINK},
        {0, DROPEFFECT_COPY, false, false, DROPEFFECT_NONE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PageDropTarget::EffectFor(c.keys, c.allowed, c.moveCopy, c.link), c.effect)
            << "keys " << c.keys << " allowed " << c.allowed;
}

namespace {

// A release owner that counts its releases.
struct CountingOwner : IUnknown {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ++releases;
        return --refs;
    }
    ULONG refs = 1;
    int releases = 0;
};

FORMATETC Format(CLIPFORMAT format)
{
    return FORMATETC{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

STGMEDIUM Block(const char* text, IUnknown* owner = nullptr)
{
    STGMEDIUM medium{};
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = GlobalAlloc(GMEM_MOVEABLE, std::strlen(text) + 1);
    std::strcpy(static_cast<char*>(GlobalLock(medium.hGlobal)), text);
    GlobalUnlock(medium.hGlobal);
    medium.pUnkForRelease = owner;
    return medium;
}

std::string Text(const STGMEDIUM& medium)
{
    std::string text = static_cast<const char*>(GlobalLock(medium.hGlobal));
    GlobalUnlock(medium.hGlobal);
    return text;
}

} // namespace

TEST(DataXfer, EntriesAnswerInOrderAndOwnedMediaAreReleasedOnceWithTheObject)
{
    CountingOwner owner;
    CDataXferObj* data = CDataXferObj::Create();
    EXPECT_EQ(data->AddRef(), 1u);
    FORMATETC text = Format(CF_TEXT), other = Format(CF_HDROP);
    STGMEDIUM first = Block("first", &owner), second = Block("second");
    HGLOBAL firstBlock = first.hGlobal;
    EXPECT_EQ(data->SetData(&text, &first, TRUE), S_OK);
    EXPECT_EQ(data->SetData(&text, &second, TRUE), S_OK);
    STGMEDIUM kept = Block("kept");
    EXPECT_EQ(data->SetData(&other, &kept, FALSE), S_OK);
    ReleaseStgMedium(&kept); // the caller frees its own block: the entry has a copy

    STGMEDIUM got{};
    ASSERT_EQ(data->GetData(&text, &got), S_OK);
    EXPECT_EQ(Text(got), "first") << "the first entry of a format wins";
    EXPECT_EQ(got.pUnkForRelease, static_cast<IUnknown*>(data));
    STGMEDIUM copy{};
    ASSERT_EQ(data->GetData(&other, &copy), S_OK);
    EXPECT_EQ(Text(copy), "kept");
    EXPECT_EQ(data->SetData(&other, &copy, TRUE), S_OK) << "our own medium back: only its reference goes";
    ReleaseStgMedium(&got); // releases the data object, not the block
    EXPECT_EQ(Text(STGMEDIUM{TYMED_HGLOBAL, {firstBlock}, nullptr}), "first");

    FORMATETC missing = Format(CF_DIB);
    EXPECT_EQ(data->QueryGetData(&text), S_OK);
    EXPECT_EQ(data->QueryGetData(&missing), DV_E_FORMATETC);
    EXPECT_EQ(data->GetData(&missing, &got), DV_E_FORMATETC);
    EXPECT_EQ(data->GetDataHere(&text, &got), DV_E_FORMATETC);
    FORMATETC canonical = text;
    canonical.ptd = reinterpret_cast<DVTARGETDEVICE*>(&canonical);
    EXPECT_EQ(data->GetCanonicalFormatEtc(&text, &canonical), E_NOTIMPL);
    EXPECT_EQ(canonical.ptd, nullptr);
    EXPECT_EQ(data->DAdvise(&text, 0, nullptr, nullptr), OLE_E_ADVISENOTSUPPORTED);
    EXPECT_EQ(owner.releases, 0);
    EXPECT_EQ(data->Release(), 0u);
    EXPECT_EQ(owner.releases, 1) << "the owned medium went once, with the object";
}

// A medium of the object's own given back under another format is stored there, with a block of
// its own; given back by the caller or kept, the object's references come out even.
TEST(DataXfer, OwnMediaGivenBackUnderAnotherFormatAreStoredThere)
{
    for (BOOL release : {TRUE, FALSE}) {
        SCOPED_TRACE(release ? "handed over" : "kept by the caller");
        CDataXferObj* data = CDataXferObj::Create();
        data->AddRef();
        FORMATETC text = Format(CF_TEXT), other = Format(CF_HDROP);
        STGMEDIUM medium = Block("mine");
        ASSERT_EQ(data->SetData(&text, &medium, TRUE), S_OK);
        STGMEDIUM got{};
        ASSERT_EQ(data->GetData(&text, &got), S_OK);
        EXPECT_EQ(data->SetData(&other, &got, release), S_OK);
        if (!release)
            ReleaseStgMedium(&got);
        STGMEDIUM again{};
        ASSERT_EQ(data->GetData(&other, &again), S_OK);
        EXPECT_EQ(Text(again), "mine");
        ReleaseStgMedium(&again);
        ASSERT_EQ(data->GetData(&text, &again), S_OK);
        EXPECT_NE(again.hGlobal, nullptr);
        ReleaseStgMedium(&again);
        EXPECT_EQ(data->Release(), 0u) << "no reference of the media left behind";
    }
}

TEST(DataXfer, AnEmptyBlockKeptByTheCallerComesBackEmpty)
{
    CDataXferObj* data = CDataXferObj::Create();
    data->AddRef();
    FORMATETC text = Format(CF_TEXT);
    STGMEDIUM empty{};
    empty.tymed = TYMED_HGLOBAL;
    empty.hGlobal = GlobalAlloc(GMEM_MOVEABLE, 0);
    EXPECT_EQ(data->SetData(&text, &empty, FALSE), S_OK);
    ReleaseStgMedium(&empty);
    STGMEDIUM got{};
    ASSERT_EQ(data->GetData(&text, &got), S_OK);
    EXPECT_EQ(GlobalSize(got.hGlobal), 0u) << "no byte that a reader would take for text";
    ReleaseStgMedium(&got);
    data->Release();
}

TEST(DataXfer, TheEnumeratorWalksCopiesOfTheFormats)
{
    CDataXferObj* data = CDataXferObj::Create();
    data->AddRef();
    IEnumFORMATETC* formats = nullptr;
    EXPECT_EQ(data->EnumFormatEtc(DATADIR_SET, &formats), E_NOTIMPL);
    for (CLIPFORMAT f : {CLIPFORMAT(CF_TEXT), CLIPFORMAT(CF_HDROP), CLIPFORMAT(CF_DIB)}) {
        FORMATETC format = Format(f);
        STGMEDIUM medium = Block("x");
        data->SetData(&format, &medium, TRUE);
    }
    ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
    data->Release(); // the enumerator holds copies, not the object
    FORMATETC out[5] = {};
    ULONG fetched = 9;
    EXPECT_EQ(formats->Next(2, out, nullptr), E_POINTER);
    EXPECT_EQ(formats->Next(1, out, &fetched), S_OK);
    EXPECT_EQ(out[0].cfFormat, CF_TEXT);
    IEnumFORMATETC* clone = nullptr;
    ASSERT_EQ(formats->Clone(&clone), S_OK);
    EXPECT_EQ(formats->Next(5, out, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 2u) << "five asked, two left";
    EXPECT_EQ(out[1].cfFormat, CF_DIB);
    EXPECT_EQ(formats->Next(1, out, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(clone->Next(1, out, nullptr), S_OK) << "the clone goes on from where it was made";
    EXPECT_EQ(out[0].cfFormat, CF_HDROP);
    EXPECT_EQ(clone->Skip(5), S_FALSE);
    EXPECT_EQ(clone->Reset(), S_OK);
    EXPECT_EQ(clone->Skip(3), S_OK);
    clone->Release();
    EXPECT_EQ(formats->Release(), 0u);

    // A format stored with a target device comes back without it: the caller freed the device.
    CDataXferObj* devices = CDataXferObj::Create();
    devices->AddRef();
    {
        auto device = std::make_unique<long[]>(4);
        FORMATETC format = Format(CF_TEXT);
        format.ptd = reinterpret_cast<DVTARGETDEVICE*>(device.get());
        STGMEDIUM medium = Block("x");
        devices->SetData(&format, &medium, TRUE);
    }
    ASSERT_EQ(devices->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
    ASSERT_EQ(formats->Next(1, out, nullptr), S_OK);
    EXPECT_EQ(out[0].cfFormat, CF_TEXT);
    EXPECT_EQ(out[0].ptd, nullptr);
    formats->Release();
    devices->Release();

    // An object without entries enumerates nothing, and says so in the count.
    CDataXferObj* empty = CDataXferObj::Create();
    empty->AddRef();
    ASSERT_EQ(empty->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
    fetched = 9;
    EXPECT_EQ(formats->Next(1, out, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    formats->Release();
    empty->Release();
}
