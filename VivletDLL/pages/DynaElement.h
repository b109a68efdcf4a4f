// What a page description asks of the elements it reads (objects, buttons, texts, edits,
// formatted texts, values, dialogs, radios, bubbles, groups, scroll lists, menus, menu entries
// and submenus): the name it files and finds them by, and, for values and texts, their
// activation when a page starts. Every element class read into a page description derives from
// it besides CObject; one that does not is refused by the description's reader.
#pragma once

class Page;

class DynaElement {
public:
    // The name as the element holds it (its name, a button's GetName, a text's text name, a
    // submenu's entry name); null for none.
    virtual const char* GetElementName() = 0;
    // Called by DynaPage::ActivateValuesAndTexts for the page's values and texts; nothing for the
    // other kinds.
    virtual void ActivateElement(Page*) {}

protected:
    ~DynaElement() = default;
};
