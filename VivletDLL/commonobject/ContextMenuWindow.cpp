/*
 * Decides which page a context menu lives in and where its window page goes. ChooseContextMenuPage
 * may create a child page named after the menu style, and that name later selects the branch in
 * ComputeContextMenuPlacement. PlaceContextMenuPage gathers page and window coordinates, leaves
 * the arithmetic to ComputeContextMenuPlacement, which calls no window function, and applies the
 * result. Page y counts upwards and Win32 y downwards, which is why several terms are subtracted
 * from a height.
 */
#include "commonobject/ContextMenuWindow.h"

#include "pages/Page.h"
#include "pages/PageNames.h"
#include "pages/WinWinPageTable.h"
#include "runtime/LiveScreen.h"
#include "runtime/TransformMatrix.h"

#include "mfc/CString.h"
#include "win32/Input.h"
#include "win32/Window.h"

#include <algorithm>

namespace {

using PageNames::Named;

constexpr short kMenuDepth = 32000;
constexpr short kSubMenuDepth = 32001;
// Coordinates beyond this distance are meant to be off the screen and are not clamped.
constexpr int kClampLimit = 3000;
// The gap a windowed menu keeps above the bottom of the screen.
constexpr int kBottomGap = 25;

// Picture names of the menu lines that select a menu style.
constexpr const char kToolbarLinePicture[] = "props element l";
constexpr const char kRoomMenuLinePicture[] = "tbt_roommenu_c";
constexpr const char kInfoMenuLinePicture[] = "tbt_infomenu_c";
constexpr const char kIconMenuLinePicture[] = "ieda_menu_cl";
constexpr const char kIconMenuLinePictureLight[] = "iedl_menu_cl";
constexpr const char kRecentMenu[] = "WinRecentMenuPage";
constexpr int kRecentMenuY = -3;

} // namespace

ContextMenuPageChoice ChooseContextMenuPage(Page* opening, int y, const CString& linePictureName)
{
    ContextMenuPageChoice choice;
    choice.page = opening;
    if (!opening)
        return choice;
    const char* name = opening->GetPageName();
    // A page of this name qualifies by the global flag alone; it is not asked for IsWinWinPage as
    // the remaining pages are.
    if (Named(name, PageNames::kAutoUnion)) {
        if (!s_bWinWinPagesActive)
            return choice;
    } else if (Named(name, PageNames::kWinDynaMenu) || Named(name, PageNames::kWinFilterMenu)) {
        choice.menuPage = opening;
        return choice;
    } else if (!opening->IsWinWinPage()) {
        return choice;
    }

    // Climbs out of nested menu pages to the first page that is not one, or to a page without a
    // mother, in at most kMaxPageDepth steps. Only the toolbar branch uses the result: a line
    // opened on menu page M below page A gives climbed = A and passedMenuPage = true, so the new
    // sub-menu becomes a child of A, not of M, at depth 32001.
    Page* climbed = opening;
    bool passedMenuPage = false;
    for (int depth = 0; depth < Page::kMaxPageDepth && climbed->GetMotherPage()
         && PageNames::IsMenuPage(climbed->GetPageName()); ++depth) {
        passedMenuPage = true;
        climbed = climbed->GetMotherPage();
    }

    const char* picture = linePictureName.GetString();
    Page* mother = opening;
    const char* menuName = PageNames::kWinMenu;
    short depth = kMenuDepth;
    // This exact y acts as a marker for the recent menu and is tested first, so it wins over
    // whatever the line picture says.
    if (y == kRecentMenuY) {
        menuName = kRecentMenu;
    } else if (Named(picture, kToolbarLinePicture)) {
        mother = climbed;
        if (passedMenuPage) {
            menuName = PageNames::kWinToolbarSubMenu;
            depth = kSubMenuDepth;
        } else {
            menuName = PageNames::kWinToolbarMenu;
        }
    } else if (Named(picture, kRoomMenuLinePicture) || Named(picture, kInfoMenuLinePicture)) {
        menuName = PageNames::kWinZeroMenu;
    } else if (Named(picture, kIconMenuLinePicture) || Named(picture, kIconMenuLinePictureLight)) {
        menuName = PageNames::kWinIconMenu;
    }

    Page* menuPage = mother->ChildPage(menuName, nullptr, -1, -1, depth, nullptr, opening->GetProject(), true);
    if (!menuPage)
        return choice;
    choice.page = menuPage;
    choice.menuPage = menuPage;
    return choice;
}

// A name that matches no branch, or a toolbar sub-menu without a parent menu page, keeps the
// requested x and y and gets only the clamping.
ContextMenuPlacement ComputeContextMenuPlacement(const ContextMenuPlacementInput& in)
{
    const char* name = in.pageName;
    const bool subMenu = Named(name, PageNames::kWinToolbarSubMenu);
    const bool filterMenu = Named(name, PageNames::kWinFilterMenu);
    int x = in.x;
    int j = in.y;
    if (Named(name, PageNames::kWinDynaMenu)) {
        x = in.rootToMotherX - in.motherLeftInset;
        // Turns a downward y into an upward one: window height 600, y 200 and bottom inset 8 give
        // 600 - 200 - 8 + 10 = 402.
        j = in.motherWindowHeight - in.rootToMotherY - in.motherBottomInset + 10;
    } else if (filterMenu) {
        x += 5 - in.motherX;
        j += 68 - in.menuHeight - in.motherY;
    } else if (Named(name, PageNames::kWinMenu) || Named(name, PageNames::kWinIconMenu)) {
        x = in.rootToScreenX;
        // Same flip against the screen: height 1080 and a downward y of 300 give 781.
        j = in.screenHeight - in.rootToScreenY + 1;
    } else if (Named(name, PageNames::kWinToolbarMenu)) {
        if (in.motherHasOwnWindow) {
            x = in.screenToMotherX;
            j = in.motherWindowHeight - in.screenToMotherY + 21;
        } else {
            // Here y is an offset from the top of the screen: -100 on a screen 1080 high gives
            // 1000.
            j += in.screenHeight + 20;
        }
    } else if (Named(name, kRecentMenu)) {
        x += in.rootWindowLeft;
        j += in.rootWindowTop;
    } else if (subMenu && in.hasParentMenuPage) {
        x += in.parentMenuPageX - 2;
        j += in.parentMenuPageY - 24;
    }

    if (in.motherIsOutermost) {
        if (-kClampLimit < x && x < kClampLimit) {
            x = std::max(x, in.virtualScreenX);
            const int right = in.virtualScreenX + in.virtualScreenWidth - in.menuWidth;
            if (x > right)
                x = subMenu ? x + 32 - in.parentMenuWidth - in.menuWidth : right;
        }
        if (-kClampLimit < j && j < kClampLimit) {
            const int top = in.screenHeight - in.menuHeight;
            const int bottom = filterMenu ? 0 : kBottomGap;
            if (j < bottom)
                j = std::min(bottom, top);
            if (j > top)
                j = top;
        }
    }
    return {x, j};
}

void PlaceContextMenuPage(Page* menuPage, int x, int y, int menuWidth, int menuHeight, Page* parentMenuPage,
                          int parentMenuWidth)
{
    if (!menuPage)
        return;
    Page* mother = menuPage->GetMotherPage();
    Page* root = menuPage->GetOutermostPage();
    ContextMenuPlacementInput in;
    in.pageName = menuPage->GetPageName();
    in.x = x;
    in.y = y;
    in.menuWidth = menuWidth;
    in.menuHeight = menuHeight;
    in.screenHeight = GetSystemMetrics(SM_CYSCREEN);
    in.virtualScreenX = GetSystemMetrics(SM_XVIRTUALSCREEN);
    in.virtualScreenWidth = GetSystemMetrics(SM_CXVIRTUALSCREEN);

    HWND rootWindow = root->GetPageWindow();
    const int rootHeight = root->GetScreen() ? root->GetScreen()->GetSizeY() : 0;
    // The page's upward y becomes a client y counted down from the top. Without a root window the
    // point stays unconverted.
    POINT onScreen{x, rootHeight - y};
    if (rootWindow)
        ClientToScreen(rootWindow, &onScreen);
    in.rootToScreenX = onScreen.x;
    in.rootToScreenY = onScreen.y;
    if (rootWindow) {
        RECT rect{};
        GetWindowRect(rootWindow, &rect);
        in.rootWindowLeft = rect.left;
        in.rootWindowTop = rect.top;
    }

    if (mother) {
        HWND motherWindow = mother->GetPageWindow();
        POINT inMother = onScreen;
        // Unlike onScreen, this takes (x, -y) as a screen point directly, without going through
        // the root page. The toolbar menu branch reads it.
        POINT fromScreen{x, -y};
        if (motherWindow) {
            ScreenToClient(motherWindow, &inMother);
            ScreenToClient(motherWindow, &fromScreen);
            RECT rect{};
            GetWindowRect(motherWindow, &rect);
            in.motherWindowHeight = rect.bottom - rect.top;
        }
        in.rootToMotherX = inMother.x;
        in.rootToMotherY = inMother.y;
        in.screenToMotherX = fromScreen.x;
        in.screenToMotherY = fromScreen.y;
        // IsWinWinPage fills four insets, but the placement needs only the left and bottom ones.
        int top = 0, right = 0;
        in.motherHasOwnWindow = mother->IsWinWinPage(&in.motherLeftInset, &top, &right, &in.motherBottomInset);
        in.motherX = mother->GetX();
        in.motherY = mother->GetY();
        if (TransformMatrix* matrix = mother->GetFirstMatrix())
            matrix->Apply(in.motherX, in.motherY);
        // Without a mother this stays false, and the position is then not clamped.
        in.motherIsOutermost = mother->GetMotherPage() == nullptr;
    }

    if (parentMenuPage) {
        in.hasParentMenuPage = true;
        in.parentMenuPageX = parentMenuPage->GetX();
        in.parentMenuPageY = parentMenuPage->GetY();
    }
    in.parentMenuWidth = parentMenuWidth;

    const ContextMenuPlacement placed = ComputeContextMenuPlacement(in);
    menuPage->SetPagePosition(placed.x, placed.y);
    // One more in each direction than the size the clamping worked with.
    menuPage->SetSize(menuWidth + 1, menuHeight + 1);
}
