#include "commonobject/ActiveMenu.h"

#include "pages/Page.h"

ActiveMenu::ActiveMenu(Page* page, const char* menuName) : m_ownerPage(page), m_menuName(menuName) {}

bool ActiveMenu::HandleEvent(COEvent* e)
{
    if (e->code != EVT_CO_MENU_CLOSED)
        return CommonObjectBase::HandleEvent(e);
    // Switching the menu off may delete this object: nothing of it is used afterwards.
    if (Page* page = m_ownerPage)
        page->MenuOff(m_menuName);
    return true;
}
