// A menu description activated on a page: a menu page opened on it, the popup built there with
// one line per item, and the popup placed so that its current entry lies over the page, or near
// the mouse.
#include "pages/DynaMenu.h"

#include "commonobject/ActiveMenu.h"
#include "commonobject/CommonObjectContext.h"
#include "core/SimpString.h"
#include "imaging/Picture.h"
#include "pages/DynaMenuEntry.h"
#include "pages/DynaPage.h"
#include "pages/OnButton.h"
#include "pages/Page.h"
#include "runtime/ActiveObject.h"
#include "runtime/Project.h"

#include "win32/Input.h"

#include "QXDebugMonitor.h"
#include "TraceLogStd.h"

#include <cstdio>

namespace {

constexpr short kMenuPageDepth = 32000;

int HeightOf(Picture* picture) { return picture ? picture->GetOrigYSize() : 0; }

// The page's place on its outermost page: the positions of the buttons that show it and each
// mother page that has a mother of its own.
POINT OffsetOnOutermostPage(Page* page)
{
    POINT offset{0, 0};
    for (; page && page->GetMotherPage(); page = page->GetMotherPage()) {
        OnButton* shower = page->GetMyOnButton();
        if (ActiveObject* sprite = shower ? shower->GetCurrentActObj() : nullptr) {
            const CPoint32 at = sprite->GetCurrentPosition();
            offset.x += at.x;
            offset.y += at.y;
        }
    }
    return offset;
}

} // namespace

void AddMenuItems(Page* page, CommonObjectContext* menu, ActiveMenu* handler, const std::vector<MenuItem>& items,
                  const char* menuName, const std::function<void(const MenuItem&)>& each)
{
    DynaPage* description = page->GetDynaPage();
    const int first = menu->GetLineCount();
    // Texts and value functions of the page may end the popup; its building stops then.
    const LifeWatch menuAlive(menu->GetLifeline());
    for (const MenuItem& item : items) {
        if (menu->GetLineCount() - first >= kMenuLines) {
            TraceLog(0).Format(0, "DynaMenu %s: more than %d lines, the rest are left out", menuName ? menuName : "",
                               kMenuLines);
            return;
        }
        if (item.Kind == MenuItem::Separator) {
            const CommonObjectContext::FillerLines own(menu);
            menu->AddSeparator();
        } else if (description) {
            const CString name = SimpString::Char(item.ItemName, page, nullptr);
            DynaMenuEntry* entry = item.Kind == MenuItem::Submenu ? description->SearchSubmenu(name)
                                                                  : description->SearchMenuEntry(name);
            if (entry && menuAlive.Alive())
                entry->Activate(page, menu, handler);
        }
        if (!menuAlive.Alive())
            return;
        if (each)
            each(item);
        if (!menuAlive.Alive())
            return;
    }
}

ActiveMenu* DynaMenu::Activate(Page* page, ActiveMenu* handler)
{
    if (!page)
        return nullptr;
    const char* pageName = page->GetRPressedButton() ? "WinFilterMenuPage"
                           : m_x == -1               ? "Variante1WinDynaMenuPage"
                                                     : "WinDynaMenuPage";
    Page* menuPage = page->ChildPage(pageName, nullptr, 0, 0, kMenuPageDepth, nullptr, page->GetProject(), true);
    CommonObjectEventManager* manager = menuPage ? menuPage->GetEventManager() : nullptr;
    ActiveMenu* made = nullptr;
    // Nothing is left behind when no menu is built: the menu page ends, a handler made here goes.
    auto fail = [&](const char* why) -> ActiveMenu* {
        QXDebugMonitor("VivletDLL_Page", "DynaMenu %s: %s", m_name ? m_name : "", why);
        if (menuPage)
            menuPage->Return(0);
        delete made;
        return nullptr;
    };
    if (!manager)
        return fail("no menu page");
    const POINT offset = OffsetOnOutermostPage(page);
    if (!handler)
        handler = made = new ActiveMenu(menuPage, m_name);
    char contextString[24];
    std::snprintf(contextString, sizeof contextString, "%ld", handler->GetID());

    Project* project = page->GetProject();
    LiveScreen* screen = page->GetScreen();
    auto picture = [&](int number) {
        const CString name = GetPictureName(number, menuPage);
        return project && !name.IsEmpty() ? project->Pic(name, screen, 0) : nullptr;
    };
    Picture* top = picture(1);
    Picture* line = picture(4);
    Picture* separator = picture(16);
    if (!top)
        return fail("top picture not found");
    // The running height and the placement need the line's height and hot spot.
    if (!line)
        return fail("line picture not found");

    CString names[15];
    for (int i = 0; i < 15; ++i)
        names[i] = GetPictureName(i + 1, menuPage);
    auto* menu = new CommonObjectContext(manager, contextString, m_closeDelay, m_zOrder, names[0], names[1], names[2],
                                         names[3], names[4], names[5], names[6], names[7], names[8], names[9],
                                         names[10], names[11], names[12], names[13], names[14], m_x, m_y, nullptr,
                                         GetHelpText(menuPage));
    handler->SetContextMenu(menu);
    menu->SetSeparatorPic(GetPictureName(16, menuPage), GetPictureName(17, menuPage), GetPictureName(18, menuPage));

    const CString currentName = GetCurrentEntryName(page);
    int y = HeightOf(top);
    int currentHeight = y;
    const LifeWatch menuAlive(menu->GetLifeline());
    AddMenuItems(page, menu, handler, m_items, m_name, [&](const MenuItem& item) {
        if (item.Kind == MenuItem::Separator) {
            y += HeightOf(separator);
            return;
        }
        // An item whose entry is missing or adds no line still takes a line's height.
        y += HeightOf(line);
        bool current = item.IsCurrent;
        if (SimpString::Char(item.ItemName, page, nullptr) == currentName)
            current = true;
        else if (!current && item.CurrentFunc)
            current = page->CallValueFunc(item.CurrentFunc, SimpString::Char(item.CurrentFuncArg, page, nullptr)) != 0;
        if (current)
            currentHeight = y;
    });

    if (!menuAlive.Alive())
        return fail("the menu went while it was built");
    POINT cursor{0, 0};
    GetCursorPos(&cursor);
    const POINT mouse{cursor.x - 20, GetSystemMetrics(SM_CYSCREEN) - cursor.y - 20};
    const int x = m_x == -1 ? mouse.x : offset.x - line->GetHotX();
    const int placeY = m_y == -1 || m_y == -2 ? mouse.y
                                              : currentHeight - line->GetHotY() + offset.y - menu->GetHeight();
    menu->SetPos(x, placeY);
    return handler;
}
