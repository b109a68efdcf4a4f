// The page's open menus, by name.
#include "pages/Page.h"

#include "commonobject/ActiveMenu.h"
#include "pages/DynaMenu.h"
#include "pages/DynaPage.h"

#include "QXDebugMonitor.h"

#include <iterator>

ActiveMenu* Page::MenuOn(const char* name, ActiveMenu* parent)
{
    const CString key(name ? name : "");
    auto& menus = m_buttons.menus;
    auto open = menus.find(key);
    if (open != menus.end()) {
        ActiveMenu* old = open->second;
        menus.erase(open);
        // A handler handed in again stays: it becomes the new entry. The one replaced goes with
        // its popup at the end of the tick: the replacement may come from its own line's click.
        if (old != parent)
            CommonObjectBase::DeleteLater(old);
    }
    ActiveMenu* menu = parent;
    if (DynaMenu* description = m_description ? m_description->SearchMenu(key) : nullptr)
        menu = description->Activate(this, parent);
    else
        QXDebugMonitor("VivletDLL_Page", "Menu %s not found!", static_cast<const char*>(key));
    if (!menu)
        return nullptr;
    // One entry per handler, so that no handler is deleted twice.
    for (auto it = menus.begin(); it != menus.end();)
        it = it->second == menu ? menus.erase(it) : std::next(it);
    menus[key] = menu;
    menu->SetHolderPage(this);
    return menu;
}

void Page::MenuOff(const char* name)
{
    auto& menus = m_buttons.menus;
    auto open = menus.find(CString(name ? name : ""));
    if (open == menus.end())
        return;
    ActiveMenu* menu = open->second;
    menus.erase(open);
    // Queued: a menu is often switched off from inside the click of one of its own lines.
    CommonObjectBase::DeleteLater(menu);
}

ActiveMenu* Page::FindMenu(const char* name)
{
    auto open = m_buttons.menus.find(CString(name ? name : ""));
    return open == m_buttons.menus.end() ? nullptr : open->second;
}

void Page::CloseMenus()
{
    std::map<CString, ActiveMenu*> menus;
    menus.swap(m_buttons.menus);
    for (auto& [name, menu] : menus)
        CommonObjectBase::DeleteLater(menu);
}
