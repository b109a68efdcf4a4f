// Child pages on their mother: the button that shows each one passes the mouse on to the child's
// own buttons, drags the whole child page from an empty spot of it, brings it to the front and
// hands it the input focus; window child pages are hit in their whole window and wait off the
// display while their button is hidden.
#include "PageProject.h"

#include "ButtonRecords.h"
#include "DisplayInput.h"
#include "FakeTextEdit.h"
#include "TextDrops.h"

#include "imaging/PDibPicture.h"
#include "pages/CDataXferObj.h"
#include "pages/ChildPageOnButton.h"
#include "pages/DynaPage.h"
#include "backends/DisplayBackend.h"
#include "runtime/ActiveObject.h"
#include "runtime/LiveScreen.h"
#include "win32/DynamicLibrary.h"

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

constexpr int W = 200, H = 150;

DynaPageSpec Described(const char* name, short width, short height, std::vector<ButtonSpec> buttons = {})
{
    DynaPageSpec page;
    page.name = name;
    page.xSize = width;
    page.ySize = height;
    page.buttons = [buttons](ArchiveWriter& w) {
        for (const ButtonSpec& b : buttons)
            WriteDynaButton(w, b);
    };
    return page;
}

ButtonSpec Knob(short drag = 0)
{
    ButtonSpec b;
    b.name = "Inner";
    b.x = 10, b.y = 10, b.z = 5;
    b.inactive = "knob";
    if (drag) {
        b.drag[0] = b.rDrag[0] = -drag, b.drag[1] = b.rDrag[1] = -drag;
        b.drag[2] = b.rDrag[2] = drag, b.drag[3] = b.rDrag[3] = drag;
    }
    return b;
}

std::pair<int, int> Position(OnButton* button)
{
    int x = 0, y = 0;
    button->GetXY(&x, &y);
    return {x, y};
}

class ChildPages : public PageProject {
protected:
    void SetUp() override
    {
        PageProject::SetUp();
        ShowWindow(frame, SW_SHOW);
        DynaPageSpec placed = Described("Placed", 60, 40);
        placed.className = "PlacedPage";
        const std::vector<DynaPageSpec> pages{Described("Start", W, H), Described("Child", 60, 40, {Knob()}),
            Described("DragKnob", 60, 40, {Knob(100)}), Described("Outer", 80, 60), Described("Plain", 60, 40),
            Described("AboutPage", 338, 100), placed};
        // The sample page-class library gives the class of "Placed".
        ProjectSpec spec;
        spec.libraryNames = {"SamplePages1.dll"};
        spec.firstPage = "Start";
        spec.pages = [pages](ArchiveWriter& w, ArchiveWriter::Ref of) {
            for (DynaPageSpec page : pages) {
                page.project = of;
                page.colorMode = 2;
                WriteDynaPage(w, page);
            }
        };
        project = Load(Write(WriteProjectArchive(spec)));
        ASSERT_NE(project, nullptr);
        for (auto [name, width, height] : {std::tuple{"bg", 60, 40}, {"knob", 16, 16}, {"small", 20, 10}}) {
            auto picture = std::make_unique<PDibPicture>(24, width, height, 1, 0);
            picture->SetName(name);
            project->AddPicture(picture.get());
            pictures.push_back(std::move(picture));
        }
        top = MakeTopPage(project, "Start");
        ASSERT_NE(top, nullptr);
    }

    // A child page at (x, y) of the mother with its background and its description's button.
    Page* Child(Page* mother, const char* name, int x, int y, const char* background = "bg")
    {
        Page* child = mother->ChildPage(name, "", x, y, 0, nullptr, project, true);
        if (!child)
            return nullptr;
        if (background)
            child->AddObject(background, background, 0, 0, nullptr, 0, 0, 0, 0, nullptr);
        if (child->GetDynaPage()->SearchButton("Inner"))
            child->Button("Inner");
        return child;
    }
    static ChildPageOnButton* Shower(Page* child)
    {
        return dynamic_cast<ChildPageOnButton*>(child->GetMyOnButton());
    }
    // The child's button, which drags the child page 100 pixels every way with that button.
    static ChildPageOnButton* Draggable(Page* child, bool right)
    {
        ChildPageOnButton* shower = Shower(child);
        if (shower && right)
            shower->SetRDragMinMax(-100, -100, 100, 100);
        else if (shower)
            shower->SetDragMinMax(-100, -100, 100, 100);
        return shower;
    }

    // Positions on the top page (y upward).
    void Move(int x, int y)
    {
        vivlet::test::MoveMouse(top->GetPageWindow(), x, H - 1 - y);
        Tick();
    }
    void Press(int x, int y, bool down, Uint8 button = SDL_BUTTON_LEFT)
    {
        vivlet::test::MoveMouse(top->GetPageWindow(), x, H - 1 - y);
        vivlet::test::PressMouse(top->GetPageWindow(), x, H - 1 - y, button, down);
        Tick();
    }
    void Tick()
    {
        top->DuringRunLoop(0);
        top->FlushKilledButtons();
    }

    Project* project = nullptr;
    Page* top = nullptr;
    std::vector<std::unique_ptr<PDibPicture>> pictures;
};

TEST_F(ChildPages, APressOverAChildsButtonPressesThatButtonAndLeavesTheChildPageButtonAsItWas)
{
    Page* child = Child(top, "Child", 50, 50);
    ASSERT_NE(child, nullptr);
    ChildPageOnButton* shower = Shower(child);
    ASSERT_NE(shower, nullptr);
    EXPECT_FALSE(shower->IsWinChildPage());
    OnButton* inner = child->GetOnButton("Inner");
    ASSERT_NE(inner, nullptr);
    Tick();
    Move(65, 65);
    const OnButton::State before = shower->GetState();
    Press(65, 65, true);
    EXPECT_EQ(child->GetNumberOfLDowns(), 1);
    EXPECT_EQ(child->GetLPressedButton(), inner);
    EXPECT_EQ(inner->GetState(), OnButton::Active);
    EXPECT_EQ(shower->GetState(), before) << "the child-page button itself is not pressed";
    Press(65, 65, false);
    EXPECT_EQ(child->GetLPressedButton(), nullptr);
    EXPECT_EQ(inner->GetState(), OnButton::Focus) << "released over the button";
    EXPECT_EQ(top->GetActivePage(), child);
}

// The right button as the left: a press over a child's button presses that button, a press on an
// empty spot the child-page button; the release reaches the child.
TEST_F(ChildPages, APressOnAnEmptySpotDragsTheWholeChildPageAndAHeldChildButtonDragsOnlyItself)
{
    for (Uint8 button : {Uint8(SDL_BUTTON_LEFT), Uint8(SDL_BUTTON_RIGHT)}) {
        const bool right = button == SDL_BUTTON_RIGHT;
        SCOPED_TRACE(right ? "right" : "left");
        Page* child = Child(top, "DragKnob", 50, 50);
        ASSERT_NE(child, nullptr);
        ChildPageOnButton* shower = Draggable(child, right);
        OnButton* inner = child->GetOnButton("Inner");
        auto held = [&] { return right ? child->GetRPressedButton() : child->GetLPressedButton(); };
        Tick();

        // The knob at (60, 60) .. (75, 75) is held: moving drags it, the page stays.
        const OnButton::State before = shower->GetState();
        Press(65, 65, true, button);
        ASSERT_EQ(held(), inner);
        EXPECT_EQ(inner->GetState(), right ? OnButton::RActive : OnButton::Active);
        EXPECT_EQ(shower->GetState(), before) << "the child-page button itself is not pressed";
        EXPECT_TRUE(right ? shower->IsRDragging() : shower->IsDragging()) << "the held child button's drag";
        Press(85, 75, false, button);
        EXPECT_EQ(held(), nullptr) << "the release reached the child";
        EXPECT_EQ(Position(inner), std::make_pair(20, 10));
        EXPECT_EQ(Position(shower), std::make_pair(50, 50));

        // An empty spot of the background: the child-page button is pressed and drags the page.
        Press(100, 55, true, button);
        EXPECT_EQ(shower->GetState(), right ? OnButton::RActive : OnButton::Active);
        EXPECT_EQ(held(), nullptr);
        Press(130, 75, false, button);
        EXPECT_EQ(Position(shower), std::make_pair(30, 20));
        EXPECT_EQ(shower->GetCurrentActObj()->GetPathPosition(0).x, 30) << "the child screen moved with it";

        child->Return(0);
        top->ProcessNavigation();
        Tick();
    }
}

// A child page that its mother moves hears its new place.
TEST_F(ChildPages, ADraggedChildPageHearsWhereItStands)
{
    HMODULE library = LoadLibrary("SamplePages1.dll");
    ASSERT_NE(library, nullptr);
    const std::unique_ptr<std::remove_pointer_t<HMODULE>, BOOL (*)(HMODULE)> loaded(library, FreeLibrary);
    auto setScript = reinterpret_cast<void (*)(const char*, const char*)>(
        reinterpret_cast<void*>(GetProcAddress(library, "SampleSetScript")));
    auto events = reinterpret_cast<const char* (*)()>(reinterpret_cast<void*>(GetProcAddress(library, "SampleEvents")));
    ASSERT_TRUE(setScript && events);
    Page* child = Child(top, "Placed", 50, 50);
    ASSERT_NE(child, nullptr);
    Draggable(child, false);
    Tick();
    setScript("", "");
    Press(100, 55, true);
    Press(130, 75, false);
    ASSERT_EQ(Position(Shower(child)), std::make_pair(30, 20));
    const std::string heard = events();
    ASSERT_NE(heard.find("position Placed"), std::string::npos) << heard;
    EXPECT_EQ(heard.substr(heard.rfind("position")), "position Placed 30 20;") << "the last place is where it stands";
}

// An OLE drag over a child page asks the child's button under the mouse, through the child-page
// button, whether it takes the drop, and drops on it.
TEST_F(ChildPages, AnOleDragOverAChildPageReachesTheChildsButtonFunctions)
{
    struct Catcher : OnButton {
        Catcher(Page* page, Picture* const pictures[kEntries])
            : OnButton(page, 10, 10, 5, nullptr, nullptr, pictures, nullptr, Callbacks{}, false)
        {
        }
        int ExecCheckDragDropFunc(IDataObject*, DWORD, POINTL, DWORD* effect) override
        {
            log.push_back("check");
            *effect = DROPEFFECT_COPY;
            return 1;
        }
        int ExecDoDragDropFunc(IDataObject* data, DWORD, POINTL, DWORD* effect) override
        {
            log.push_back("drop " + TextIn(data));
            *effect = DROPEFFECT_COPY;
            return 1;
        }
        std::vector<std::string> log;
    };
    Page* child = Child(top, "Plain", 50, 50);
    ASSERT_NE(child, nullptr);
    Picture* set[OnButton::kEntries] = {};
    set[OnButton::EInactive] = pictures[1].get();
    auto* catcher = static_cast<Catcher*>(child->SetOnButton(new Catcher(child, set)));
    top->EnableDragAndDrop();
    Tick();
    // Held on an empty spot of the mother, then over the child's button, where the drag ends.
    Press(10, 10, true);
    Move(65, 65);
    ASSERT_EQ(child->GetMouseOverButton(), catcher);
    // What the drag meets: a move over the child's button, then the release there.
    vivlet::test::MoveMouse(top->GetPageWindow(), 66, H - 1 - 65);
    vivlet::test::PressMouse(top->GetPageWindow(), 66, H - 1 - 65, SDL_BUTTON_LEFT, false);
    CDataXferObj* data = TextData("hello");
    DWORD effect = 0;
    EXPECT_EQ(top->DoDragDrop(data, DROPEFFECT_COPY, &effect), DWORD(DRAGDROP_S_DROP));
    data->Release();
    EXPECT_EQ(effect, DWORD(DROPEFFECT_COPY));
    ASSERT_FALSE(catcher->log.empty());
    EXPECT_EQ(catcher->log.front(), "check");
    EXPECT_EQ(catcher->log.back(), "drop hello");
}

// A child-page button that is hidden takes the mouse-over from every button of its child, even
// one the mouse still stands on.
TEST_F(ChildPages, AHiddenChildPageButtonChecksOutTheChildsButtons)
{
    Page* child = Child(top, "Child", 50, 50);
    ASSERT_NE(child, nullptr);
    OnButton* inner = child->GetOnButton("Inner");
    ASSERT_NE(inner, nullptr);
    Tick();
    Move(65, 65);
    Move(66, 65);
    ASSERT_EQ(inner->GetState(), OnButton::Focus);
    ASSERT_EQ(child->GetMouseOverButton(), inner);
    Shower(child)->SetState(OnButton::Hidden);
    Move(65, 65);
    EXPECT_EQ(inner->GetState(), OnButton::Inactive);
    EXPECT_EQ(child->GetMouseOverButton(), nullptr);
    Shower(child)->SetState(OnButton::Inactive);
    Move(66, 65);
    EXPECT_EQ(inner->GetState(), OnButton::Focus) << "shown again, the child's button is entered again";
}

// A release that reaches a child page's button while the top page runs an OLE drag (the drag's
// own release, sent as it ends) does not drag the child page: the right button as the left.
TEST_F(ChildPages, AReleaseDuringAnOleDragDoesNotDragTheChildPage)
{
    for (Uint8 button : {Uint8(SDL_BUTTON_LEFT), Uint8(SDL_BUTTON_RIGHT)}) {
        const bool right = button == SDL_BUTTON_RIGHT;
        SCOPED_TRACE(right ? "right" : "left");
        Page* child = Child(top, "Plain", 50, 50);
        ASSERT_NE(child, nullptr);
        ChildPageOnButton* shower = Draggable(child, right);
        Tick();
        HWND window = top->GetPageWindow();
        vivlet::test::MoveMouse(window, 60, H - 1 - 60);
        vivlet::test::PressMouse(window, 60, H - 1 - 60, button, true);
        Tick();
        ASSERT_EQ(shower->GetState(), right ? OnButton::RActive : OnButton::Active);
        Tick();
        // Where the held button's own drag has the page: the release must not take it elsewhere.
        const std::pair<int, int> held = Position(shower);
        // The drag that the page runs hears the button come up; the release the drag sends the
        // page as it ends carries no position of its own.
        vivlet::test::PressMouse(window, 60, H - 1 - 60, button, false);
        CDataXferObj* data = CDataXferObj::Create();
        data->AddRef();
        DWORD effect = 0;
        EXPECT_EQ(top->DoDragDrop(data, DROPEFFECT_COPY, &effect), DWORD(DRAGDROP_S_DROP));
        data->Release();
        EXPECT_FALSE(top->IsInDrag());
        EXPECT_EQ(Position(shower), held);
        EXPECT_FALSE(right ? shower->IsRDragging() : shower->IsDragging()) << "the button was released";
        child->Return(0);
        top->ProcessNavigation();
        Tick();
    }
}

TEST_F(ChildPages, APressedChildComesToTheFrontUnlessItsButtonKeepsItsZOrder)
{
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "keeps its z-order" : "comes to the front");
        Page* back = Child(top, "Plain", 50, 50);
        Page* front = Child(top, "Plain", 80, 60);
        ASSERT_TRUE(back && front);
        Shower(back)->SetKeepZOrder(keep);
        Tick();
        Press(55, 55, true);
        Press(55, 55, false);
        // Where the two overlap.
        Press(90, 70, true);
        EXPECT_EQ(top->GetLPressedButton(), keep ? Shower(front) : Shower(back));
        Press(90, 70, false);
        back->Abort(0);
        front->Abort(0);
        top->ProcessNavigation();
        Tick();
    }
}

TEST_F(ChildPages, APressInsideANestedChildLeavesTheActivePageToTheInnerChild)
{
    Page* outer = Child(top, "Outer", 50, 50, nullptr);
    ASSERT_NE(outer, nullptr);
    outer->AddObject("bg", "bg", 0, 0, nullptr, 0, 0, 0, 0, nullptr);
    Page* nested = Child(outer, "Child", 10, 10);
    ASSERT_NE(nested, nullptr);
    top->SetActivePage(outer);
    Tick();
    // The nested knob: outer (50, 50) + nested (10, 10) + knob (10, 10).
    Press(75, 75, true);
    EXPECT_EQ(outer->GetLPressedButton(), Shower(nested));
    EXPECT_EQ(nested->GetLPressedButton(), nested->GetOnButton("Inner"));
    Press(75, 75, false);
    EXPECT_EQ(top->GetActivePage(), nested);
}

// A page that ends takes with it the focus of every page inside it: the top page keeps neither
// the active page nor the keyboard field of a child or grandchild that went, and its later
// DisableAllButtons and SetActivePage touch nothing of them; nor do the records of buttons
// disabled while the page went bring them back.
TEST_F(ChildPages, AnEndingPageTakesTheActivePageAndKeyboardFieldOfThePagesInsideIt)
{
    for (bool disabled : {false, true})
        for (bool nested : {false, true}) {
            SCOPED_TRACE(std::string(nested ? "grandchild" : "child") + (disabled ? ", buttons disabled" : ""));
            Page* outer = Child(top, nested ? "Outer" : "Child", 50, 50, nested ? nullptr : "bg");
            ASSERT_NE(outer, nullptr);
            Page* focused = outer;
            if (nested) {
                outer->AddObject("bg", "bg", 0, 0, nullptr, 0, 0, 0, 0, nullptr);
                focused = Child(outer, "Child", 10, 10);
                ASSERT_NE(focused, nullptr);
            }
            Tick();
            // The knob of the focused page: a click there makes it the active page.
            const int knob = nested ? 75 : 65;
            Press(knob, knob, true);
            Press(knob, knob, false);
            ASSERT_EQ(top->GetActivePage(), focused);
            auto* field = new FakeTextEdit;
            ASSERT_EQ(focused->Edit(field), field);
            ASSERT_EQ(top->GetKeyboardEditor(), field);
            if (disabled)
                top->DisableAllButtons();

            outer->Return(0);
            top->ProcessNavigation();
            EXPECT_TRUE(top->GetChildPages().empty());
            if (disabled)
                top->EnableAllButtons();
            EXPECT_EQ(top->GetActivePage(), nullptr);
            EXPECT_EQ(top->GetKeyboardEditor(), nullptr);
            EXPECT_EQ(top->GetKeyboardDescription(), nullptr);

            top->DisableAllButtons();
            top->EnableAllButtons();
            Page* next = Child(top, "Plain", 100, 10);
            ASSERT_NE(next, nullptr);
            top->SetActivePage(next);
            EXPECT_EQ(top->GetActivePage(), next);
            next->Return(0);
            top->ProcessNavigation();
            Tick();
        }
}

TEST_F(ChildPages, TheDisplayBoxFramesWhatTheChildPageDrew)
{
    Page* child = Child(top, "Plain", 50, 50, "small");
    ASSERT_NE(child, nullptr);
    child->MoveObjectTo("small", 5, 3);
    Tick();
    Tick();
    Press(60, 58, true);
    const CRect2 box = Shower(child)->GetLastDisplayRect();
    EXPECT_EQ((std::vector<int>{box.left, box.top, box.right, box.bottom}), (std::vector<int>{55, 62, 74, 53}));
    Press(60, 58, false);
}

TEST_F(ChildPages, TheNoFocusFlagKeepsTheActivePage)
{
    Page* first = Child(top, "Plain", 10, 10);
    Page* second = Child(top, "Plain", 100, 10);
    ASSERT_TRUE(first && second);
    top->SetActivePage(first);
    Shower(second)->SetNoFocus(true);
    top->SetActivePage(second);
    EXPECT_EQ(top->GetActivePage(), first);
    Shower(second)->SetNoFocus(false);
    top->SetActivePage(second);
    EXPECT_EQ(top->GetActivePage(), second);
}

TEST_F(ChildPages, ChildAndButtonEachOutliveTheOtherSafely)
{
    // The child returns while its button is held.
    Page* child = Child(top, "Plain", 50, 50);
    Shower(child)->SetDragMinMax(-100, -100, 100, 100);
    Tick();
    Press(60, 60, true);
    ASSERT_EQ(top->GetLPressedButton(), Shower(child));
    child->Return(0);
    top->ProcessNavigation();
    EXPECT_EQ(top->GetLPressedButton(), nullptr);
    EXPECT_TRUE(top->GetChildPages().empty());
    Press(70, 70, false);
    Tick();

    // The mother removes the button; the child page stays and runs on without it.
    child = Child(top, "Plain", 50, 50);
    top->RemoveButton(child->GetMyOnButton());
    Tick();
    EXPECT_EQ(child->GetMyOnButton(), nullptr);
    Press(60, 60, true);
    Press(60, 60, false);

    // The mother ends with a child open and its button held.
    ASSERT_NE(Child(top, "Child", 100, 80), nullptr);
    Tick();
    Press(105, 85, true);
    top->Delete();
    top = nullptr;
}

TEST_F(ChildPages, FindChildPageWalksTheChildrenByName)
{
    Page* first = Child(top, "Child", 0, 0);
    Page* other = Child(top, "Plain", 0, 0);
    Page* last = Child(top, "Child", 0, 0);
    ASSERT_TRUE(first && other && last);
    // Children of one z-order: the newest stands first.
    EXPECT_EQ(top->FindChildPage("Child", nullptr), last);
    EXPECT_EQ(top->FindChildPage("Child", last), first);
    EXPECT_EQ(top->FindChildPage("Child", first), nullptr);
    EXPECT_EQ(top->FindChildPage(nullptr, last), other);
    EXPECT_EQ(top->FindChildPage("Missing", nullptr), nullptr);
    EXPECT_EQ(top->FindChildPage("Child", top), nullptr) << "after a page that is not a child";
}

class WindowChildPages : public ChildPages {
protected:
    // "AboutPage" (a popup of 300 x 52) with its top-left corner at (100, 100) of the display.
    Page* About()
    {
        const int y = GetSystemMetrics(SM_CYSCREEN) - 100 - 52;
        Page* about = top->ChildPage("AboutPage", "", 100, y, 0, nullptr, project, true);
        if (about)
            about->DuringRunLoop(0);
        return about;
    }
    static RECT Rect(Page* page)
    {
        RECT rect{};
        GetWindowRect(page->GetPageWindow(), &rect);
        return rect;
    }
    // A point of the display in the top page's coordinates.
    std::pair<int, int> OnTop(int x, int y)
    {
        POINT point{x, y};
        ScreenToClient(top->GetPageWindow(), &point);
        RECT client{};
        GetClientRect(top->GetPageWindow(), &client);
        return {point.x, client.bottom - point.y - 1};
    }
};

// A popup over a drawn mother: each draws its own backdrop in its own window, and the popup's
// screen, a sprite among the mother's, puts none of its pixels on the mother.
TEST_F(WindowChildPages, APopupOverADrawnMotherShowsOnlyInItsOwnWindow)
{
    constexpr uint32_t kMother = 0x3060C0, kPopup = 0x20A040;
    auto solid = [&](const char* name, int width, int height, uint32_t rgb) {
        auto picture = std::make_unique<PDibPicture>(24, width, height, 1, 0);
        picture->SetName(name);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t* p = picture->GetDataRow(y, x);
                p[0] = uint8_t(rgb), p[1] = uint8_t(rgb >> 8), p[2] = uint8_t(rgb >> 16);
            }
        project->AddPicture(picture.get());
        pictures.push_back(std::move(picture));
    };
    solid("mother_bg", W, H, kMother);
    solid("about_bg", 338, 100, kPopup);
    top->AddObject("Back", "mother_bg", 0, 0, nullptr, 0, 0, 0, 0, nullptr);
    Page* about = About();
    ASSERT_NE(about, nullptr);
    about->AddObject("Back", "about_bg", 0, 0, nullptr, 0, 0, 0, 0, nullptr);
    for (int i = 0; i < 3; ++i) {
        Tick();
        about->DuringRunLoop(0);
    }
    auto shown = [](HWND hwnd, uint32_t rgb) {
        std::vector<uint32_t> pixels;
        int width = 0, height = 0;
        EXPECT_TRUE(vivlet::Display().ReadFrame(vivlet::DisplaySurfaceOf(hwnd), pixels, width, height));
        return std::count_if(pixels.begin(), pixels.end(), [&](uint32_t p) { return (p & 0xFFFFFF) == rgb; });
    };
    EXPECT_EQ(shown(top->GetPageWindow(), kMother), W * H) << "the mother's backdrop, whole";
    EXPECT_EQ(shown(top->GetPageWindow(), kPopup), 0) << "nothing of the popup on the mother";
    EXPECT_EQ(shown(about->GetPageWindow(), kPopup), 300 * 52) << "the popup's window, filled by its page";
}

TEST_F(WindowChildPages, AWindowChildPageIsHitAnywhereInItsWindow)
{
    Page* about = About();
    ASSERT_NE(about, nullptr);
    ChildPageOnButton* shower = Shower(about);
    ASSERT_NE(shower, nullptr);
    EXPECT_TRUE(shower->IsWinChildPage());
    const RECT rect = Rect(about);
    for (auto [x, y] : {std::pair{rect.left, rect.top}, {rect.right, rect.bottom}, {rect.left + 150, rect.top + 20}}) {
        auto [px, py] = OnTop(x, y);
        EXPECT_EQ(shower->IsAt(px, py), 1) << x << ", " << y;
        EXPECT_EQ(shower->IsAtAndEnabled(px, py), 1);
    }
    auto [px, py] = OnTop(rect.right + 40, rect.bottom + 40);
    EXPECT_EQ(shower->IsAt(px, py), 0);
}

TEST_F(WindowChildPages, AHiddenShowingButtonParksTheWindowOffTheDisplay)
{
    Page* about = About();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(Rect(about).left, 100);
    Shower(about)->SetState(OnButton::Hidden);
    about->DuringRunLoop(0);
    EXPECT_EQ(Rect(about).left, 9000);
    EXPECT_EQ(Rect(about).top, 9000);
    Shower(about)->SetState(OnButton::Inactive);
    about->DuringRunLoop(0);
    EXPECT_EQ(Rect(about).left, 100) << "back where its position says";
}

TEST_F(WindowChildPages, ANewSizeGivesTheButtonTheWholeNewPicture)
{
    Page* about = About();
    ASSERT_NE(about, nullptr);
    ChildPageOnButton* shower = Shower(about);
    about->SetSize(200, 90);
    const CRect2 box = shower->GetLastDisplayRect();
    EXPECT_EQ(box.right - box.left, 200);
    EXPECT_EQ(box.top - box.bottom, 90);
    EXPECT_EQ(shower->GetPicture(OnButton::StateSet0, OnButton::Inactive), about->GetScreen()->GetPicture());
    Tick();
}

TEST_F(WindowChildPages, TheMouseOverPollLightsTheButtonOfTheWindowUnderTheMouse)
{
    Page* about = About();
    ASSERT_NE(about, nullptr);
    ChildPageOnButton* shower = Shower(about);
    const RECT rect = Rect(about);
    auto [ix, iy] = OnTop(rect.left + 20, rect.top + 20);
    Move(ix, iy);
    EXPECT_EQ(shower->GetState(), OnButton::Focus);
    auto [ox, oy] = OnTop(rect.left + 20, rect.bottom + 60);
    Move(ox, oy);
    EXPECT_EQ(shower->GetState(), OnButton::Inactive);
}

} // namespace

