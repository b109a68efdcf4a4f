// Windowed context menus: the window page a menu is given by the page that opens it and the
// menu's line picture, and where that window page goes for a menu position.
#include "../../pages/tests/PageProject.h"

#include "commonobject/ActiveMenu.h"
#include "commonobject/CommonObjectContext.h"
#include "commonobject/ContextMenuWindow.h"
#include "pages/DynaPage.h"
#include "pages/WinWinPageTable.h"
#include "runtime/LiveScreen.h"

#include "mfc/CString.h"
#include "win32/Window.h"

#include <string>
#include <vector>

namespace {

// ---- Placement of the window page ----------------------------------------------------------

// A menu 80 x 50 asked for at (100, 200), with every value the placement may read distinct.
ContextMenuPlacementInput Inputs(const char* name)
{
    ContextMenuPlacementInput in;
    in.pageName = name;
    in.x = 100;
    in.y = 200;
    in.menuWidth = 80;
    in.menuHeight = 50;
    in.rootToScreenX = 130;
    // Counted down from the screen's top, while the window position counts up from its bottom: 400
    // becomes 768 - 400 + 1 = 369 for the plain menu page.
    in.rootToScreenY = 400;
    in.rootToMotherX = 60;
    in.rootToMotherY = 300;
    in.screenToMotherX = 40;
    in.screenToMotherY = 250;
    in.motherLeftInset = 6;
    in.motherBottomInset = 20;
    in.motherWindowHeight = 500;
    in.motherHasOwnWindow = true;
    in.motherX = 30;
    in.motherY = 40;
    // False switches the clamping off, so the first test sees the bare result of each name's
    // formula.
    in.motherIsOutermost = false;
    in.rootWindowLeft = 15;
    in.rootWindowTop = 25;
    in.screenHeight = 768;
    in.virtualScreenX = -200;
    // The virtual screen ends at -200 + 1224 = 1024, which leaves a menu 80 wide a largest x of
    // 944.
    in.virtualScreenWidth = 1224;
    in.hasParentMenuPage = true;
    in.parentMenuPageX = 300;
    in.parentMenuPageY = 350;
    in.parentMenuWidth = 90;
    return in;
}

TEST(ContextMenuPlacement, EachMenuPageNameTakesItsOwnWayToTheWindowPosition)
{
    struct Case {
        const char* name;
        bool motherHasOwnWindow;
        bool hasParentMenuPage;
        // The expected values stay written as sums of the inputs, so a failing row shows which
        // input went in. For the dynamic page they come to 54 and 190, for the filter page to 75
        // and 178.
        int x, y;
    } cases[] = {
        // Mother client point (60, 300) less the left inset; up from the mother's bottom, inset off, +10.
        {"WinDynaMenuPage", true, true, 60 - 6, 500 - 300 - 20 + 10},
        // Against the mother's position, and 68 above the menu's top.
        {"WinFilterMenuPage", true, true, 100 + 5 - 30, 200 + 68 - 50 - 40},
        // The root's client point on the screen, counted up from the screen's bottom.
        {"WinMenuPage", true, true, 130, 768 - 400 + 1},
        {"WinIconMenuPage", true, true, 130, 768 - 400 + 1},
        {"WinToolbarMenuPage", true, true, 40, 500 - 250 + 21},
        {"WinToolbarMenuPage", false, true, 100, 200 + 768 + 20},
        {"WinRecentMenuPage", true, true, 100 + 15, 200 + 25},
        {"WinToolbarSubMenuPage", true, true, 100 + 300 - 2, 200 + 350 - 24},
        {"WinToolbarSubMenuPage", true, false, 100, 200},
        {"WinZeroMenuPage", true, true, 100, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.motherHasOwnWindow ? "" : ", mother without a window")
            + (c.hasParentMenuPage ? "" : ", no parent menu page"));
        ContextMenuPlacementInput in = Inputs(c.name);
        in.motherHasOwnWindow = c.motherHasOwnWindow;
        in.hasParentMenuPage = c.hasParentMenuPage;
        const ContextMenuPlacement placed = ComputeContextMenuPlacement(in);
        EXPECT_EQ(placed.x, c.x);
        EXPECT_EQ(placed.y, c.y);
    }
}

// On an outermost mother the window stays on the virtual screen (here from -200, 1224 wide: the
// menu's left edge at most 944) and 25 pixels above the screen's bottom, its top at most at the
// screen's top; positions 3000 or more away are left alone.
TEST(ContextMenuPlacement, AMenuOfAnOutermostPageIsClampedToTheScreen)
{
    // Rows come in pairs around a limit: x -2999 is pulled to -200 while -3000 stays, and y 2999
    // is pulled down while 3000 stays.
    struct Case {
        const char* name;
        int x, y;
        // Varies so that one row can make the two vertical rules clash: with height 60 the top
        // rule gives 60 - 50 = 10, below the usual 25, and 10 wins.
        int screenHeight;
        bool outermost;
        // With a screen of 768 and a menu 50 high, the largest y is 718, so 719 moves down by one
        // and 718 stays.
        int wantX, wantY;
    } cases[] = {
        {"WinZeroMenuPage", -250, 100, 768, true, -200, 100},
        {"WinZeroMenuPage", -2999, 100, 768, true, -200, 100},
        {"WinZeroMenuPage", -3000, 100, 768, true, -3000, 100},
        {"WinZeroMenuPage", 1000, 100, 768, true, 944, 100},
        {"WinZeroMenuPage", 944, 100, 768, true, 944, 100},
        {"WinZeroMenuPage", 3000, 100, 768, true, 3000, 100},
        // A toolbar sub-menu that would leave the screen opens on its parent's left instead.
        {"WinToolbarSubMenuPage", 1000, 100, 768, true, 1000 + 32 - 90 - 80, 100},
        {"WinZeroMenuPage", 100, 10, 768, true, 100, 25},
        {"WinZeroMenuPage", 100, -2999, 768, true, 100, 25},
        {"WinZeroMenuPage", 100, -3000, 768, true, 100, -3000},
        {"WinZeroMenuPage", 100, 25, 768, true, 100, 25},
        {"WinZeroMenuPage", 100, 719, 768, true, 100, 768 - 50},
        {"WinZeroMenuPage", 100, 718, 768, true, 100, 768 - 50},
        {"WinZeroMenuPage", 100, 2999, 768, true, 100, 768 - 50},
        {"WinZeroMenuPage", 100, 3000, 768, true, 100, 3000},
        // A screen too low for the gap: the top edge wins.
        {"WinZeroMenuPage", 100, 5, 60, true, 100, 10},
        // The filter menu (mother at 0, 0: J = y + 68 - 50) sits down to the screen's bottom.
        {"WinFilterMenuPage", 100, -10, 768, true, 105, 8},
        {"WinFilterMenuPage", 100, -30, 768, true, 105, 0},
        // A mother inside another page: no clamping at all.
        {"WinZeroMenuPage", -250, 10, 768, false, -250, 10},
        {"WinZeroMenuPage", 1000, 900, 768, false, 1000, 900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.x) + ", " + std::to_string(c.y)
            + (c.outermost ? "" : " inside another page"));
        ContextMenuPlacementInput in = Inputs(c.name);
        in.x = c.x;
        in.y = c.y;
        in.screenHeight = c.screenHeight;
        in.motherIsOutermost = c.outermost;
        // Without a parent menu page a toolbar sub-menu starts from the bare x and y; the flip
        // still uses the parent width of 90, giving 1000 + 32 - 90 - 80 = 862.
        in.hasParentMenuPage = false;
        // A mother at the origin drops out of the filter formula: y -10 gives -10 + 68 - 50 = 8,
        // and -30 gives -12, which is raised to 0 instead of 25.
        in.motherX = 0;
        in.motherY = 0;
        const ContextMenuPlacement placed = ComputeContextMenuPlacement(in);
        EXPECT_EQ(placed.x, c.wantX);
        EXPECT_EQ(placed.y, c.wantY);
    }
}

// ---- Choosing the page, on real pages ------------------------------------------------------

class ContextMenuPages : public PageProject {
protected:
    // Builds a top page with AboutPage inside it. A failed ASSERT here ends the set-up, and gtest
    // then skips the test body, so tests may use project, top and about without checking them.
    void SetUp() override
    {
        PageProject::SetUp();
        ShowWindow(frame, SW_SHOW);
        std::vector<DynaPageSpec> pages{PlainPage("Start", 64, 48), PlainPage("AboutPage", 338, 100)};
        // The list is asked for here and not in a constructor, where a derived fixture's override
        // would not be reached.
        for (const char* name : MenuPages())
            pages.push_back(PlainPage(name, 40, 30));
        project = LoadPages(pages);
        ASSERT_NE(project, nullptr);
        top = MakeTopPage(project, "Start");
        ASSERT_NE(top, nullptr);
        about = Child(top, "AboutPage");
        ASSERT_NE(about, nullptr);
        // The tests need a page with its own window to open menus from; without one a menu would
        // stay in the opening page.
        ASSERT_TRUE(about->IsWinWinPage());
    }

    // Names the menu pages the project describes; a name left out cannot be made, and the menu
    // then stays where it was opened.
    virtual std::vector<const char*> MenuPages()
    {
        return {"WinMenuPage", "WinIconMenuPage", "WinToolbarMenuPage", "WinToolbarSubMenuPage", "WinZeroMenuPage",
            "WinRecentMenuPage", "WinDynaMenuPage", "WinFilterMenuPage", "AutoUnion"};
    }

    Page* Child(Page* mother, const char* name)
    {
        return mother->ChildPage(name, "", 0, 0, 0, nullptr, project, true);
    }

    // Compares addresses without following them, so it can be asked about a page that has ended
    // and copes with null entries in the list. Callers make sure page is not null, which could
    // match such an entry.
    static bool IsChildOf(Page* page, Page* mother)
    {
        for (Page* child : mother->GetChildPages())
            if (child == page)
                return true;
        return false;
    }

    Project* project = nullptr;
    Page* top = nullptr;
    Page* about = nullptr;
};

TEST_F(ContextMenuPages, AMenuOnAWindowPageGetsAChildMenuPageNamedByItsLinePicture)
{
    // A chain of about, menu page and toolbar page, so that the table can open menus from one and
    // two menu pages down.
    Page* menuOnAbout = Child(about, "WinMenuPage");
    ASSERT_NE(menuOnAbout, nullptr);
    Page* toolbarOnMenu = Child(menuOnAbout, "WinToolbarMenuPage");
    ASSERT_NE(toolbarOnMenu, nullptr);
    struct Case {
        const char* what;
        Page* opening;
        // A y of -3 is the sign of a recent menu and is looked at before the picture, as the last
        // row shows; -1 has no such effect.
        int y;
        const char* picture;
        const char* page;
        Page* mother; // null: the opening page
        // Sub-menu pages lie one step above the others, 32001 against 32000, and hang on about
        // instead of the menu page that opened them, even from two pages down.
        short depth;
    } cases[] = {
        {"a toolbar line", about, 0, "props element l", "WinToolbarMenuPage", nullptr, 32000},
        {"a toolbar line in a menu page", menuOnAbout, 0, "props element l", "WinToolbarSubMenuPage", about, 32001},
        {"a toolbar line two menu pages deep", toolbarOnMenu, 0, "props element l", "WinToolbarSubMenuPage",
            about, 32001},
        {"a room line", about, 0, "tbt_roommenu_c", "WinZeroMenuPage", nullptr, 32000},
        {"an info line", about, 0, "tbt_infomenu_c", "WinZeroMenuPage", nullptr, 32000},
        {"a dark icon line", about, 0, "ieda_menu_cl", "WinIconMenuPage", nullptr, 32000},
        {"a light icon line", about, 0, "iedl_menu_cl", "WinIconMenuPage", nullptr, 32000},
        {"another line", about, 0, "menu_l", "WinMenuPage", nullptr, 32000},
        {"another line in a menu page", menuOnAbout, -1, "menu_l", "WinMenuPage", nullptr, 32000},
        {"a name that differs in case", about, 0, "Props Element L", "WinMenuPage", nullptr, 32000},
        {"y -3", about, -3, "menu_l", "WinRecentMenuPage", nullptr, 32000},
        {"y -3 before the toolbar line", menuOnAbout, -3, "props element l", "WinRecentMenuPage", nullptr, 32000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ContextMenuPageChoice choice = ChooseContextMenuPage(c.opening, c.y, CString(c.picture));
        ASSERT_NE(choice.menuPage, nullptr);
        EXPECT_EQ(choice.page, choice.menuPage) << "the menu lives in its window page";
        EXPECT_STREQ(choice.menuPage->GetPageName(), c.page);
        Page* mother = c.mother ? c.mother : c.opening;
        EXPECT_EQ(choice.menuPage->GetMotherPage(), mother);
        EXPECT_TRUE(IsChildOf(choice.menuPage, mother));
        EXPECT_EQ(choice.menuPage->GetZOrder(), c.depth);
        EXPECT_TRUE(choice.menuPage->IsWinWinPage()) << "with a window of its own";
        // Objects for the menu have to be made on this page's manager, not on the one of the page
        // that opened it.
        EXPECT_NE(choice.menuPage->GetEventManager(), c.opening->GetEventManager());
    }
}

TEST_F(ContextMenuPages, MenusStayInPagesWithoutWindowsAndInDynamicMenuPages)
{
    Page* inner = Child(top, "WinZeroMenuPage");
    ASSERT_NE(inner, nullptr);
    Page* dynaMenu = Child(about, "WinDynaMenuPage");
    Page* filterMenu = Child(about, "WinFilterMenuPage");
    ASSERT_NE(dynaMenu, nullptr);
    ASSERT_NE(filterMenu, nullptr);
    // Counted after the two menu pages were added to about, so that growth from here on can come
    // just from the choices below.
    const size_t before = about->GetChildPages().size();
    struct Case {
        const char* what;
        Page* opening;
        // Null says that the menu has no window page; a dynamic or filter menu page serves as its
        // own.
        Page* menuPage;
    } cases[] = {
        {"the top page", top, nullptr},
        {"a page drawn into the top page's window", Child(top, "Start"), nullptr},
        {"a dynamic menu page", dynaMenu, dynaMenu},
        {"a filter menu page", filterMenu, filterMenu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.opening, nullptr);
        const size_t children = c.opening->GetChildPages().size();
        // On a window page, this y or this picture would bring a new page, so a missing one is due
        // to the opening page.
        const ContextMenuPageChoice choice = ChooseContextMenuPage(c.opening, -3, CString("props element l"));
        EXPECT_EQ(choice.page, c.opening);
        EXPECT_EQ(choice.menuPage, c.menuPage);
        EXPECT_EQ(c.opening->GetChildPages().size(), children) << "no page made";
    }
    EXPECT_EQ(about->GetChildPages().size(), before);
}

// A union page has no window of its own; its menus are windowed once window pages are active.
TEST_F(ContextMenuPages, AUnionPageWindowsItsMenusOnlyWhileWindowPagesAreActive)
{
    Page* unionPage = Child(top, "AutoUnion");
    ASSERT_NE(unionPage, nullptr);
    ASSERT_FALSE(unionPage->IsWinWinPage());

    // The flag is global. It is put back right after the call and before the first check, so a
    // failed check cannot leave it changed for later tests.
    const bool active = s_bWinWinPagesActive;
    s_bWinWinPagesActive = false;
    const ContextMenuPageChoice inactive = ChooseContextMenuPage(unionPage, 0, CString("menu_l"));
    s_bWinWinPagesActive = active;
    EXPECT_EQ(inactive.page, unionPage);
    EXPECT_EQ(inactive.menuPage, nullptr);
    EXPECT_TRUE(unionPage->GetChildPages().empty());

    WinWinPageTable::Fill();
    // The same call as before now finds a page, and the union page becomes its mother though it
    // has no window itself.
    const ContextMenuPageChoice windowed = ChooseContextMenuPage(unionPage, 0, CString("menu_l"));
    ASSERT_NE(windowed.menuPage, nullptr);
    EXPECT_EQ(windowed.page, windowed.menuPage);
    EXPECT_STREQ(windowed.menuPage->GetPageName(), "WinMenuPage");
    EXPECT_EQ(windowed.menuPage->GetMotherPage(), unionPage);
}

// A project that does not describe the menu page keeps the menu in the opening page.
class ContextMenuPagesUndescribed : public ContextMenuPages {
protected:
    std::vector<const char*> MenuPages() override { return {}; }
};

TEST_F(ContextMenuPagesUndescribed, AMenuPageTheProjectLacksLeavesTheMenuInItsPage)
{
    const ContextMenuPageChoice choice = ChooseContextMenuPage(about, 0, CString("menu_l"));
    EXPECT_EQ(choice.page, about);
    EXPECT_EQ(choice.menuPage, nullptr);
    // A null entry is accepted: the failed attempt may leave an empty slot but no page.
    for (Page* child : about->GetChildPages())
        EXPECT_EQ(child, nullptr) << "no page made";
}

// ---- Placement on real pages -----------------------------------------------------------------

TEST_F(ContextMenuPages, PlacingAMenuMovesAndSizesItsWindowPage)
{
    const ContextMenuPageChoice menu = ChooseContextMenuPage(about, 0, CString("menu_l"));
    ASSERT_NE(menu.menuPage, nullptr);
    RECT root{};
    GetWindowRect(top->GetPageWindow(), &root);
    // Client y counts down from the top edge, so the height is needed to turn the menu's upward y
    // of 20 into a screen row.
    const int rootHeight = top->GetScreen()->GetSizeY();
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);

    PlaceContextMenuPage(menu.menuPage, 10, 20, 80, 40, nullptr, 0);
    // The root page's client point (10, height - 20) on the screen, counted upward.
    EXPECT_EQ(menu.menuPage->GetX(), root.left + 10);
    EXPECT_EQ(menu.menuPage->GetY(), screenHeight - (root.top + rootHeight - 20) + 1);
    // The page gets one pixel more than the menu in both directions: 80 by 40 becomes 81 by 41.
    EXPECT_EQ(menu.menuPage->GetScreen()->GetSizeX(), 81);
    EXPECT_EQ(menu.menuPage->GetScreen()->GetSizeY(), 41);

    const ContextMenuPageChoice recent = ChooseContextMenuPage(about, -3, CString("menu_l"));
    ASSERT_NE(recent.menuPage, nullptr);
    // The parent page and its width play no part for a recent menu, which goes by the root
    // window's corner.
    PlaceContextMenuPage(recent.menuPage, 10, 20, 80, 40, menu.menuPage, 80);
    EXPECT_EQ(recent.menuPage->GetX(), root.left + 10);
    EXPECT_EQ(recent.menuPage->GetY(), root.top + 20);
}

// ---- Menus on their window pages ----------------------------------------------------------------

class WindowedContextMenus : public ContextMenuPages {
protected:
    CommonObjectContext* MakeMenu(long notifier)
    {
        // The constructor takes the notifier's ID as text; this string has to live until the call
        // has returned.
        const std::string text = std::to_string(notifier);
        return new CommonObjectContext(about->GetEventManager(), text.c_str(), 250, 10, "", "", "", "", "", "", "", "",
            "", "", "", "", "", "", "", 30, 40, nullptr, "");
    }
    // One turn of the page loop. A page that has been told to end leaves its mother's list during
    // it, so checks for that come after.
    void Tick()
    {
        top->DuringRunLoop(0);
        top->ProcessNavigation();
    }
};

TEST_F(WindowedContextMenus, AMenuLivesOnItsOwnMenuPageAndEndsItWhenDeleted)
{
    CommonObjectContext* menu = MakeMenu(0);
    Page* menuPage = menu->GetMenuPage();
    ASSERT_NE(menuPage, nullptr);
    EXPECT_TRUE(menu->IsWinWinMenu());
    EXPECT_STREQ(menuPage->GetPageName(), "WinMenuPage");
    // The menu was asked for on about's manager but moved to that of its window page.
    EXPECT_EQ(menu->GetManager(), menuPage->GetEventManager());
    EXPECT_EQ(menu->GetPos().x, 0) << "the window page moves, the menu stays at its corner";
    EXPECT_TRUE(IsChildOf(menuPage, about));
    delete menu;
    Tick();
    // menuPage may no longer exist here and serves as an address to compare.
    EXPECT_FALSE(IsChildOf(menuPage, about)) << "the menu page returned";
}

TEST_F(WindowedContextMenus, AMenuWhoseWindowClosedFirstIsNotDeletedAgainBySwitchingItOff)
{
    auto* handler = new ActiveMenu(about, "File");
    CommonObjectContext* menu = MakeMenu(handler->GetID());
    // Kept because menu is a dead pointer once its page is deleted; an ID can still be looked up.
    const long menuID = menu->GetID();
    handler->SetContextMenu(menu);
    about->MenuOn("File", handler);
    Page* menuPage = menu->GetMenuPage();
    ASSERT_NE(menuPage, nullptr);
    menuPage->Delete(); // its window was closed
    EXPECT_EQ(CommonObjectBase::FindObjectByID(menuID), nullptr) << "its page's manager took it along";
    // This cleared pointer is what keeps MenuOff from deleting the menu again.
    EXPECT_EQ(handler->GetContextMenu(), nullptr);
    about->MenuOff("File");
    Tick();
    EXPECT_EQ(about->FindMenu("File"), nullptr);
}

} // namespace
