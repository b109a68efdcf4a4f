// Window-like pages: pages of the page-name table, and the pages inside them, get an animation
// window of their own, placed where their position says and gone with the page.
#include "PageProject.h"

#include "RecordingRunnable.h"
#include "ScriptRecords.h"

#include "imaging/PDibPicture.h"
#include "pages/DynaPage.h"
#include "pages/DynaSeqContinuation.h"
#include "runtime/AnimateEntryPoints.h"
#include "runtime/ActiveObject.h"
#include "runtime/LiveScreen.h"
#include "runtime/LiveScreenChild.h"

#include "backends/DisplayBackend.h"
#include "backends/headless/DisplayHeadless.h"
#include "win32/HelpBackend.h"

#include <array>
#include <vector>
#include <string>

namespace {

using Insets = std::array<int, 4>;
using Edges = std::array<int, 4>;

class PageWindows : public PageProject {
protected:
    void SetUp() override
    {
        PageProject::SetUp();
        // A window is visible when the windows it lies in are.
        ShowWindow(frame, SW_SHOW);
        // "AboutPage" is a popup with insets 19, 24, 19, 24; "ImageBankPage" a child window with
        // insets 0, 1, 4, 0 and the second flag.
        DynaPageSpec start = PlainPage("Start", 64, 48);
        start.contextHelp = "StartTopic";
        DynaPageSpec about = PlainPage("AboutPage", 338, 100);
        about.contextHelp = "AboutTopic";
        about.focusSeq = [](ArchiveWriter& w) { WriteDynaSeq(w, [&] { WriteDynaCall(w, "Focus", "about"); }); };
        // Each waits (for its posted message, for a single step), then returns.
        about.callbackSequences = [](ArchiveWriter& w) {
            WriteDynaNamedSeq(w, "Waiter", [&] {
                WriteDynaWait(w, -1);
                WriteDynaReturn(w);
            });
            WriteDynaNamedSeq(w, "Stepper", [&] {
                WriteDynaStepCommand(w, "DynaStartSingleStep");
                WriteDynaReturn(w);
            });
        };
        DynaPageSpec inner = PlainPage("Inner", 60, 60);
        inner.focusSeq = [](ArchiveWriter& w) { WriteDynaSeq(w, [&] { WriteDynaCall(w, "Focus", "inner"); }); };
        inner.contextHelp = "InnerTopic";
        project = LoadPages({start, about, PlainPage("ImageBankPage", 44, 31), inner,
            PlainPage("SlideShowDescriptorPage", 20, 10), PlainPage("Second", 30, 30)});
        ASSERT_NE(project, nullptr);
        top = MakeTopPage(project, "Start");
        ASSERT_NE(top, nullptr);
    }

    Page* Child(Page* mother, const char* name, int x = 0, int y = 0)
    {
        return mother->ChildPage(name, "", x, y, 0, nullptr, project, true);
    }

    // Left, top, right, bottom of the page's window on the display, or in the given window.
    static Edges WindowRect(Page* page, HWND in = nullptr)
    {
        RECT rect{};
        GetWindowRect(page->GetPageWindow(), &rect);
        if (in)
            MapWindowPoints(nullptr, in, reinterpret_cast<POINT*>(&rect), 2);
        return {rect.left, rect.top, rect.right, rect.bottom};
    }

    Project* project = nullptr;
    Page* top = nullptr;
};

TEST_F(PageWindows, TableRowsAndPagesInsideThemGetAMarkedWindowWithTheRowsInsets)
{
    Page* about = Child(top, "AboutPage");
    ASSERT_NE(about, nullptr);
    struct Case {
        const char* name;
        Page* mother;
        bool windowed;
        Insets insets;
        DWORD flags;
    } cases[] = {
        {"AboutPage", top, true, {19, 24, 19, 24}, 0},
        {"ImageBankPage", top, true, {0, 1, 4, 0}, 0x101},
        {"Inner", about, true, {19, 24, 19, 24}, 0},
        {"SlideShowDescriptorPage", about, false, {0, 0, 0, 0}, 0},
        {"Inner", top, false, {0, 0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.mother == top ? " on the top page" : " inside a window page"));
        Page* page = c.mother == about && std::string(c.name) == "AboutPage" ? about : Child(c.mother, c.name);
        ASSERT_NE(page, nullptr);
        Insets insets{-1, -1, -1, -1};
        EXPECT_EQ(page->IsWinWinPage(&insets[0], &insets[1], &insets[2], &insets[3]), c.windowed);
        EXPECT_EQ(insets, c.insets);
        HWND hwnd = page->GetPageWindow();
        if (!c.windowed) {
            EXPECT_EQ(hwnd, c.mother->GetPageWindow()) << "drawn into its mother's window";
            if (c.mother == top) {
                EXPECT_EQ(top->GetActivePage(), page) << "and takes the window's input focus";
            }
            continue;
        }
        EXPECT_NE(hwnd, c.mother->GetPageWindow());
        EXPECT_EQ(static_cast<DWORD>(GetWindowLong(hwnd, GWL_USERDATA)), Page::PageWindowMarker);
        EXPECT_EQ(static_cast<DWORD>(GetWindowLong(hwnd, 12)), c.flags);
        ASSERT_NE(page->GetScreen(), nullptr);
        EXPECT_EQ(page->GetScreen()->GetSizeX(), static_cast<int>(page->GetDynaPage()->GetXSize()));
        EXPECT_STREQ(page->GetScreen()->GetPageName(), page->GetPageName()) << "a window page's screen too";
        EXPECT_EQ(page->GetAniWindow()->GetWantedWidth(), page->GetScreen()->GetSizeX() - c.insets[0] - c.insets[2]);
        EXPECT_EQ(page->GetAniWindow()->GetWantedHeight(), page->GetScreen()->GetSizeY() - c.insets[1] - c.insets[3]);
    }
}

// A popup of 300 x 52 (AboutPage without its insets) counts its position upward from the bottom of
// the display and keeps 70 pixels of itself on the display, unless placed far out on purpose.
TEST_F(PageWindows, APopupIsPlacedFromItsPositionAndKeptOnTheDisplay)
{
    const int height = GetSystemMetrics(SM_CYSCREEN);
    const int band = height - GetSystemMetrics(SM_CYFULLSCREEN) - 19;
    struct Case {
        int x, y;
        int left, top;
    } cases[] = {
        {30, 200, 30, height - 200 - 52},
        {-500, 200, 70 - 300, height - 200 - 52},
        {10000, 200, 10000, height - 200 - 52},
        {30, -100, 30, height - band - 52},
        {30, height, 30, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        Page* about = Child(top, "AboutPage", c.x, c.y);
        ASSERT_NE(about, nullptr);
        about->DuringRunLoop(0);
        EXPECT_EQ(WindowRect(about), (Edges{c.left, c.top, c.left + 300, c.top + 52}));
        about->Abort(0);
        top->ProcessNavigation();
    }
}

// A popup does not wait for its mother's tick to take its place and its size (the page size less
// its insets): AboutPage is 300 x 52, Inner inside it 22 x 12 and counted from AboutPage's window.
TEST_F(PageWindows, APopupHasItsPlaceAndSizeAsSoonAsItIsCreated)
{
    const int height = GetSystemMetrics(SM_CYSCREEN);
    Page* about = Child(top, "AboutPage", 30, 200);
    ASSERT_NE(about, nullptr);
    Page* inner = Child(about, "Inner", 3, 4);
    ASSERT_NE(inner, nullptr);
    struct Case {
        Page* page;
        Edges rect;
    } cases[] = {
        {about, {30, height - 200 - 52, 330, height - 200}},
        {inner, {33, height - 204 - 12, 55, height - 204}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowRect(c.page), c.rect) << c.page->GetPageName() << " after its creation";
    top->DuringRunLoop(0);
    for (const Case& c : cases)
        EXPECT_EQ(WindowRect(c.page), c.rect) << c.page->GetPageName() << " after the first tick";
}

TEST_F(PageWindows, AChildWindowIsPlacedInItsMothersWindowFromTheBottomOfTheMothersScreen)
{
    Page* bank = Child(top, "ImageBankPage", 5, 6);
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(WindowRect(bank, top->GetPageWindow()), (Edges{5, 48 - 6 - 30, 45, 48 - 6})) << "placed by the tick that its creation runs";
    auto* screen = dynamic_cast<LiveScreenWinChild*>(bank->GetScreen());
    ASSERT_NE(screen, nullptr);
    EXPECT_STREQ(screen->GetChildPageName(), "ImageBankPage");
}

TEST_F(PageWindows, ALeavingWindowPageHidesItsWindowOffTheDisplayAndTheTickDeletesIt)
{
    Page* about = Child(top, "AboutPage", 30, 200);
    ASSERT_NE(about, nullptr);
    about->DuringRunLoop(0);
    HWND hwnd = about->GetPageWindow();
    about->Abort(0);
    EXPECT_FALSE(IsWindowVisible(hwnd));
    EXPECT_EQ(WindowRect(about), (Edges{9000, 9000, 9300, 9052}));
    about->DuringRunLoop(0);
    EXPECT_EQ(WindowRect(about)[0], 9000) << "a hidden window stays where it went";
    EXPECT_EQ(top->ProcessNavigation(), 0);
    EXPECT_TRUE(top->GetChildPages().empty());
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(PageWindows, ADestroyedWindowReturnsItsPageWhichTheMothersTickDeletes)
{
    Page* bank = Child(top, "ImageBankPage", 5, 6);
    ASSERT_NE(bank, nullptr);
    DestroyWindow(bank->GetPageWindow());
    EXPECT_EQ(top->GetChildPages().size(), 1u) << "the page goes at the end of the tick";
    EXPECT_EQ(top->ProcessNavigation(), 0);
    EXPECT_TRUE(top->GetChildPages().empty());
}

TEST_F(PageWindows, AChildPageTakesItsScreenAndCursorOffItsMother)
{
    const size_t objects = top->GetScreen()->GetObjects().size();
    Page* inner = Child(top, "Inner");
    ASSERT_NE(inner, nullptr);
    inner->CreateDefaultCursor("arrow", 2, 3, 0);
    ActiveObject* sprite = inner->GetCursorSprite();
    ASSERT_NE(sprite, nullptr);
    bool died = false;
    sprite->SetKillCallback([](void* died, ActiveObject*, bool, void*) { *static_cast<bool*>(died) = true; }, &died);
    inner->Abort(0);
    EXPECT_EQ(top->ProcessNavigation(), 0);
    ASSERT_TRUE(top->GetChildPages().empty());
    // The sprite would follow the gone page's mouse path in these ticks.
    top->DuringRunLoop(0);
    top->DuringRunLoop(0);
    EXPECT_TRUE(died) << "no cursor of a gone page stays on the screens";
    EXPECT_EQ(top->GetScreen()->GetObjects().size(), objects) << "the drawn screen of a gone page";
}

TEST_F(PageWindows, AWindowPageWhoseWindowGetsTheFocusBecomesTheActivePage)
{
    Page* about = Child(top, "AboutPage", 30, 200);
    ASSERT_NE(about, nullptr);
    std::vector<std::string> calls;
    RecordingRunnable runnable(calls, "r");
    about->COMAddAnimRunnable("recorder", &runnable);
    // The page took the focus as it opened; the top page takes it back.
    EXPECT_EQ(top->GetActivePage(), about);
    top->SetActivePage(top);
    PostMessage(about->GetPageWindow(), WM_SETFOCUS, 0, 0);
    top->PumpMessages(false);
    EXPECT_EQ(top->GetActivePage(), about);
    EXPECT_TRUE(top->HasFocus());
    EXPECT_EQ(calls, std::vector<std::string>{"r Focus(about) 4"}) << "with the page's focus sequence";
    about->COMRemoveAnimRunnable("recorder");
}

TEST_F(PageWindows, AWindowPageRunsItsTimersAndComponentsOncePerTickOfItsMother)
{
    Page* about = Child(top, "AboutPage", 30, 200);
    ASSERT_NE(about, nullptr);
    std::vector<std::string> calls;
    RecordingRunnable runnable(calls, "r");
    about->COMAddAnimRunnable("recorder", &runnable);
    static int fired;
    fired = 0;
    auto count = [](unsigned long) { ++fired; };
    about->SetTimerDirect(0, count, 0, nullptr);
    about->SetTimerDirect(0, count, 0, nullptr);
    top->DuringRunLoop(5);
    EXPECT_EQ(fired, 1) << "one timer per tick";
    EXPECT_EQ(calls, (std::vector<std::string>{"r before 5", "r after 5"}));
    about->COMRemoveAnimRunnable("recorder");
}

TEST_F(PageWindows, AReturnToACallerGivesItTheFocusWithItsFocusSequences)
{
    Page* inner = Child(top, "Inner");
    ASSERT_NE(inner, nullptr);
    ASSERT_EQ(top->GetActivePage(), inner);
    std::vector<std::string> calls;
    RecordingRunnable runnable(calls, "r");
    inner->COMAddAnimRunnable("recorder", &runnable);
    inner->Gosub("Second", "");
    EXPECT_EQ(top->ProcessNavigation(), 0);
    ASSERT_EQ(top->GetChildPages().size(), 1u);
    Page* second = top->GetChildPages().front();
    ASSERT_EQ(top->GetActivePage(), second);
    second->Return(0);
    // The page takes the focus again before its return is carried out.
    top->SetActivePage(second);
    calls.clear();
    EXPECT_EQ(top->ProcessNavigation(), 0);
    EXPECT_EQ(top->GetActivePage(), inner);
    EXPECT_EQ(calls, std::vector<std::string>{"r Focus(inner) 4"});
    inner->COMRemoveAnimRunnable("recorder");
}

// A window page that calls a page with a window of its own leaves its own window without a
// handler until the return: the continue or single-step message queued for its window before
// still reaches the run, which goes on once the called page has returned.
TEST_F(PageWindows, AWindowPageThatCalledAnotherWindowPageGoesOnWithItsWaitAfterTheReturn)
{
    struct Row {
        const char* sequence;
        // Posts the message the run waits for, when the run does not post it itself.
        bool step;
    } rows[] = {{"Waiter", false}, {"Stepper", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sequence);
        const size_t kept = DynaSeqContinuation::Count();
        Page* about = Child(top, "AboutPage", 30, 200);
        ASSERT_NE(about, nullptr);
        about->CallNodeCallback(row.sequence, 0);
        top->Run();
        if (row.step)
            PostMessage(about->GetPageWindow(), Page::kSingleStepMessage, 0, 0);
        // The message is still queued when the gosub is worked off.
        about->Gosub("ImageBankPage", "");
        EXPECT_EQ(top->ProcessNavigation(), 0);
        ASSERT_EQ(top->GetChildPages().size(), 1u);
        Page* called = top->GetChildPages().front();
        ASSERT_EQ(about->GetCalleePage(), called);
        ASSERT_NE(called->GetPageWindow(), about->GetPageWindow());
        for (int tick = 0; tick < 3; ++tick)
            top->Run();
        EXPECT_EQ(DynaSeqContinuation::Count(), kept + 1) << "the run waits for the return";
        ASSERT_EQ(top->GetChildPages().front(), called);
        called->Return(0);
        top->Run();
        ASSERT_EQ(top->GetChildPages().front(), about);
        top->Run();
        EXPECT_TRUE(top->GetChildPages().empty()) << "what followed the wait ran: the page returned";
        EXPECT_EQ(DynaSeqContinuation::Count(), kept);
        for (Page* child : top->GetChildPages())
            child->Delete();
        top->Run();
    }
}

TEST_F(PageWindows, AWindowPageRedrawsItsOwnScreenNotTheTopPages)
{
    Page* about = Child(top, "AboutPage", 30, 200);
    ASSERT_NE(about, nullptr);
    about->DuringRunLoop(0);
    auto* display = vivlet::HeadlessDisplay();
    ASSERT_NE(display, nullptr);
    const uint32_t surface = vivlet::DisplaySurfaceOf(about->GetPageWindow());
    display->TakePresented(surface);
    about->Redraw(nullptr);
    about->DuringRunLoop(0);
    std::vector<RECT> presented = display->TakePresented(surface);
    ASSERT_FALSE(presented.empty());
    for (const RECT& r : presented)
        EXPECT_FALSE(r.right - r.left == 64 && r.bottom - r.top == 48) << "the top page's screen";
}

TEST_F(PageWindows, APressOnAnEmptySpotOfAWindowPageGoesOnToItsMothersWindow)
{
    Page* about = Child(top, "AboutPage", 30, 200);
    ASSERT_NE(about, nullptr);
    SendMessage(about->GetPageWindow(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(about->GetNumberOfLDowns(), 1);
    EXPECT_EQ(top->GetNumberOfLDowns(), 1) << "the mother counted the forwarded press";
    EXPECT_EQ(top->GetActivePage(), top) << "and took the focus with it";
}

TEST_F(PageWindows, AMotherTakesItsWindowPagesAndTheirWindowsWithIt)
{
    Page* about = Child(top, "AboutPage", 30, 200);
    ASSERT_NE(about, nullptr);
    Page* inner = Child(about, "Inner");
    ASSERT_NE(inner, nullptr);
    HWND aboutWindow = about->GetPageWindow();
    HWND innerWindow = inner->GetPageWindow();
    top->Delete();
    EXPECT_FALSE(IsWindow(aboutWindow));
    EXPECT_FALSE(IsWindow(innerWindow));
    EXPECT_EQ(project->GetCurrentPage(), nullptr);
}

// An object of a window page is drawn shifted by the page window's left and top insets (kept in
// its window longs 4 and 8 with the right and bottom ones) and hit with y lifted by the top and
// bottom insets; a change of the longs counts once the screen refreshes its objects' offsets.
TEST_F(PageWindows, ObjectsOfAWindowPageAreHitLiftedByTheWindowsInsets)
{
    Page* about = Child(top, "AboutPage", 30, 200);
    ASSERT_NE(about, nullptr);
    auto* picture = new PDibPicture(24, 4, 4, 1, 0);
    ActiveObject* sprite = _AnimateCreateActiveObjectFromPicture(about, 100, 60, picture, 5);
    ASSERT_NE(sprite, nullptr);
    about->DuringRunLoop(0);
    // Insets 19, 24, 19, 24: drawn at (81, 84), hit 48 higher.
    EXPECT_EQ(sprite->HitTest(82, 37, false), sprite);
    EXPECT_EQ(sprite->HitTest(82, 85, false), nullptr);
    SetWindowLong(about->GetPageWindow(), 4, MAKELONG(19, 10));
    SetWindowLong(about->GetPageWindow(), 8, MAKELONG(19, 5));
    EXPECT_EQ(sprite->HitTest(82, 37, false), sprite) << "until the offsets are refreshed";
    about->GetScreen()->RefreshAllWindowsOffsets();
    EXPECT_EQ(sprite->HitTest(82, 85 - 15, false), sprite);
    EXPECT_EQ(sprite->HitTest(82, 37, false), nullptr);
    _AnimateKillActObj(sprite);
    ActiveObject::FlushDeferredDeletes();
    delete picture;
}

// A window page takes the keys of its own window whichever page has the focus: F1 there shows its
// own help topic, never its mother's. In the mother's window F1 shows the mother's topic only
// while the mother has the focus.
TEST_F(PageWindows, F1InAWindowPagesWindowShowsItsOwnTopicNotItsMothers)
{
    Page* about = Child(top, "AboutPage", 30, 200);
    ASSERT_NE(about, nullptr);
    Page* inner = Child(about, "Inner", 3, 4);
    ASSERT_NE(inner, nullptr);
    std::vector<std::string> asked;
    SetHelpBackend([&](const HelpRequest& r) { asked.push_back(r.address); });
    struct Case {
        const char* what;
        Page* focus;
        Page* pressedIn;
        const char* topic; // null: no help shown
    } cases[] = {
        {"a window page with the focus", about, about, "AboutTopic"},
        {"a window page without the focus", top, about, "AboutTopic"},
        {"a window page inside a window page", about, inner, "InnerTopic"},
        {"the mother with the focus", top, top, "StartTopic"},
        {"the mother while its window page has the focus", about, top, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        top->SetActivePage(c.focus);
        asked.clear();
        SendMessage(c.pressedIn->GetPageWindow(), WM_KEYDOWN, VK_F1, 0);
        if (!c.topic) {
            EXPECT_TRUE(asked.empty()) << asked.front();
            continue;
        }
        EXPECT_EQ(asked.size(), 1u);
        if (!asked.empty()) {
            EXPECT_NE(asked[0].find(c.topic), std::string::npos) << asked[0];
        }
    }
    SetHelpBackend(nullptr);
}

} // namespace
