// The event receiver behind a page menu: it has an object ID, so the menu's lines can send their
// clicks to it; it runs the click sequence of the entry a line belongs to, and switches the menu
// off when the menu reports that it closed. A page keeps its open menus as these objects, under
// the menu names. The popup is held by its object ID: a menu page that ended first has already
// deleted it.
#pragma once

#include "commonobject/CommonObjectBase.h"

#include <cstdint>
#include <map>

class CommonObjectContext;
class DynaMenuEntry;
class Page;

class ActiveMenu : public CommonObjectBase {
public:
    // menuName is the description's pooled name; not owned.
    ActiveMenu(Page* page, const char* menuName);
    // Deletes the popup while it still exists.
    ~ActiveMenu() override;

    bool HandleEvent(COEvent* e) override;

    // Remembers the popup.
    void SetContextMenu(CommonObjectContext* context);
    // The popup while it exists.
    CommonObjectContext* GetContextMenu();
    // Sets the entry of that line, replacing an earlier one.
    void AddEntryHandler(int lineID, DynaMenuEntry* entry, Page* page);
    // Forgets the entries of lines that are gone (a sub-menu's lines go each time it opens anew).
    void ForgetGoneLines();

    Page* GetOwnerPage() const { return m_ownerPage; }
    const char* GetMenuName() const { return m_menuName; }
    // The page whose menu map holds the handler; the owner page until one does.
    void SetHolderPage(Page* page) { m_holderPage = page; }
    Page* GetHolderPage() const { return m_holderPage ? m_holderPage : m_ownerPage; }

    // Runs a line's entry in place of its click sequence (which runs on the entry's page, with
    // no clone handler, as a click); null restores that.
    using EntryRunner = void (*)(DynaMenuEntry* entry, Page* page);
    static void SetEntryRunner(EntryRunner runner);

private:
    struct EntryHandler {
        DynaMenuEntry* entry;
        Page* page;
    };

    long m_contextID = 0;
    Page* m_ownerPage;
    Page* m_holderPage = nullptr;
    const char* m_menuName;
    std::map<int32_t, EntryHandler> m_entryHandlers;
};
