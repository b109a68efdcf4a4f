// The event receiver behind a page menu: it has an object ID, so the menu's lines can send their
// clicks to it, and it switches the menu off on its page when the menu reports that it closed.
// A page keeps its open menus as these objects, under the menu names.
#pragma once

#include "commonobject/CommonObjectBase.h"

class Page;

class ActiveMenu : public CommonObjectBase {
public:
    // menuName is the description's pooled name; not owned.
    ActiveMenu(Page* page, const char* menuName);

    bool HandleEvent(COEvent* e) override;

    Page* GetOwnerPage() const { return m_ownerPage; }
    const char* GetMenuName() const { return m_menuName; }

private:
    Page* m_ownerPage;
    const char* m_menuName;
};
