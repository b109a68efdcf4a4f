// The windowed side of context menus: which page a context menu lives in (its own window page
// when pages with windows of their own are active) and where that window page goes when the menu
// is positioned.
#pragma once

class Page;
class CString;

struct ContextMenuPageChoice {
    Page* page = nullptr;     // the page the menu lives in (its event manager is used)
    Page* menuPage = nullptr; // the menu's own window page (MenuPage), or null for an in-page menu
};

// Chooses the page of a menu opened on `opening` with the requested y and the name of its line
// picture. A windowed menu gets a new child window page (named by the menu style), which is
// both `page` and `menuPage`; a page named "WinDynaMenuPage" or "WinFilterMenuPage" keeps the
// menu as its menu page. When the window page cannot be made the menu stays in `opening`.
ContextMenuPageChoice ChooseContextMenuPage(Page* opening, int y, const CString& linePictureName);

// Moves and sizes the menu's window page for a menu positioned at (x, y) (y counts upward and
// names the menu's bottom edge). parentMenuPage/parentMenuWidth: the parent menu's window page
// and width (null/0 without).
void PlaceContextMenuPage(Page* menuPage, int x, int y, int menuWidth, int menuHeight,
                          Page* parentMenuPage, int parentMenuWidth);

// Everything the placement of a menu's window page reads, gathered from the pages and windows.
struct ContextMenuPlacementInput {
    const char* pageName = ""; // the menu page's description name
    int x = 0;
    int y = 0;
    int menuWidth = 0;
    int menuHeight = 0;
    // (x, root screen height - y) from the root page's client area to the screen ...
    int rootToScreenX = 0, rootToScreenY = 0;
    // ... and on into the mother's client area.
    int rootToMotherX = 0, rootToMotherY = 0;
    // (x, -y) from the screen to the mother's client area.
    int screenToMotherX = 0, screenToMotherY = 0;
    int motherLeftInset = 0;
    int motherBottomInset = 0;
    int motherWindowHeight = 0;
    bool motherHasOwnWindow = false;
    // The mother page's position, through its transform matrix when it has one.
    int motherX = 0, motherY = 0;
    bool motherIsOutermost = false;
    int rootWindowLeft = 0, rootWindowTop = 0;
    int screenHeight = 0;
    int virtualScreenX = 0, virtualScreenWidth = 0;
    // The parent menu's window page position and the parent menu's width.
    bool hasParentMenuPage = false;
    int parentMenuPageX = 0, parentMenuPageY = 0;
    int parentMenuWidth = 0;
};

struct ContextMenuPlacement {
    int x = 0;
    int y = 0; // counts upward: the window page's bottom edge
};

// The position of the menu's window page, by the menu page's name.
ContextMenuPlacement ComputeContextMenuPlacement(const ContextMenuPlacementInput& in);
