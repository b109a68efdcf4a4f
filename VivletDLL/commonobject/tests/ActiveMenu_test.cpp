/*
 * Checks how a menu handler turns a click into a run of the entry registered for that line, and
 * how the handler and its popup end, whichever goes first. A substitute entry runner records each
 * entry and page in g_ran, so the fake entries are never executed. g_whileRunning lets a test
 * change the page while the handler is still inside the click. Clicks and close events go through
 * the static event manager by object ID, and Tick() then completes the popup's deferred deletion.
 */
#include "ContextMenuPage.h"

#include "commonobject/ActiveMenu.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// The entries are only told apart by their addresses here.
DynaMenuEntry* Entry(int n)
{
    // Entry(2) is the address 0x2000: distinct and non-null for small positive n, but it must
    // never be dereferenced.
    return reinterpret_cast<DynaMenuEntry*>(static_cast<intptr_t>(0x1000 * n));
}

std::vector<std::pair<DynaMenuEntry*, Page*>> g_ran;
std::function<void()> g_whileRunning;

class ActiveMenus : public ContextMenuPage {
protected:
    void SetUp() override
    {
        ContextMenuPage::SetUp();
        g_ran.clear();
        // The hook is a global and may have captured the previous test's fixture, so it must not
        // outlive that test.
        g_whileRunning = nullptr;
        ActiveMenu::SetEntryRunner([](DynaMenuEntry* entry, Page* page) {
            // Recorded before the hook runs, so the entry is counted even when the hook removes
            // the menu.
            g_ran.emplace_back(entry, page);
            if (g_whileRunning)
                g_whileRunning();
        });
    }
    void TearDown() override
    {
        ActiveMenu::SetEntryRunner(nullptr);
        ContextMenuPage::TearDown();
    }
    // A line of the menu clicks: its button sends the click to the handler under its own ID.
    static void Click(ActiveMenu* menu, long line)
    {
        CommonObjectEventManager::staticSendEvent(line, menu->GetID(), EVT_CO_CLICKED, nullptr, 0, 0);
    }
};

TEST_F(ActiveMenus, LinesRunTheirEntriesAndUnknownLinesAreTakenQuietly)
{
    ActiveMenu menu(page, "File");
    menu.AddEntryHandler(11, Entry(1), page);
    menu.AddEntryHandler(12, Entry(1), page);
    menu.AddEntryHandler(13, Entry(2), page);
    menu.AddEntryHandler(13, Entry(3), nullptr);
    Click(&menu, 11);
    Click(&menu, 12);
    Click(&menu, 13);
    EXPECT_EQ(CommonObjectEventManager::staticSendEvent(99, menu.GetID(), EVT_CO_CLICKED, nullptr, 0, 0),
              menu.GetID())
        << "an unknown line is still taken";
    EXPECT_EQ(g_ran, (std::vector<std::pair<DynaMenuEntry*, Page*>>{
                         {Entry(1), page}, {Entry(1), page}, {Entry(3), nullptr}}));
}

TEST_F(ActiveMenus, AClosedMenuIsSwitchedOffWhereItIsHeldAndTakesItsPopupAlong)
{
    auto* menu = new ActiveMenu(page, "File");
    auto* popup = MakeMenu();
    // The IDs are read first because the pointers may not be used once the close event has been
    // handled.
    const long popupID = popup->GetID(), menuID = menu->GetID();
    menu->SetContextMenu(popup);
    page->MenuOn("File", menu);
    EXPECT_EQ(menu->GetHolderPage(), page);
    CommonObjectEventManager::staticSendEvent(popupID, menuID, EVT_CO_MENU_CLOSED, nullptr, 0, 0);
    EXPECT_EQ(page->FindMenu("File"), nullptr);
    EXPECT_EQ(CommonObjectBase::FindObjectByID(menuID), nullptr) << "unlinked at once";
    Tick();
    EXPECT_EQ(CommonObjectBase::FindObjectByID(popupID), nullptr) << "gone with the handler";
}

TEST_F(ActiveMenus, AHandlerNoPageHoldsLetsItsClosedPopupGo)
{
    ActiveMenu menu(page, "Loose");
    auto* popup = MakeMenu();
    const long popupID = popup->GetID();
    menu.SetContextMenu(popup);
    CommonObjectEventManager::staticSendEvent(popupID, menu.GetID(), EVT_CO_MENU_CLOSED, nullptr, 0, 0);
    EXPECT_EQ(menu.GetContextMenu(), nullptr);
    Tick();
    EXPECT_EQ(CommonObjectBase::FindObjectByID(popupID), nullptr);
}

TEST_F(ActiveMenus, APopupThatWentFirstIsLeftAlone)
{
    auto* menu = new ActiveMenu(page, "Edit");
    auto* popup = MakeMenu();
    menu->SetContextMenu(popup);
    delete popup; // its window page ended and took it along
    EXPECT_EQ(menu->GetContextMenu(), nullptr);
    delete menu;
}

TEST_F(ActiveMenus, SwitchingTheMenuOffFromItsOwnLinesClickIsSafe)
{
    auto* menu = new ActiveMenu(page, "File");
    auto* popup = MakeMenu();
    menu->SetContextMenu(popup);
    menu->AddEntryHandler(21, Entry(1), page);
    page->MenuOn("File", menu);
    // The menu is taken off the page while its own click is still on the call stack; afterwards
    // the test asks the page and leaves the menu pointer alone.
    g_whileRunning = [this] { page->MenuOff("File"); };
    Click(menu, 21);
    EXPECT_EQ(g_ran.size(), 1u);
    EXPECT_EQ(page->FindMenu("File"), nullptr);
    // Opening the menu again from a line of the open one replaces it the same way.
    auto* again = new ActiveMenu(page, "File");
    again->AddEntryHandler(22, Entry(2), page);
    page->MenuOn("File", again);
    g_whileRunning = [this] { page->MenuOn("File", new ActiveMenu(page, "File")); };
    Click(again, 22);
    // The replacement is allocated before MenuOn lets go of the old menu, so their addresses
    // differ; the old pointer is only compared here.
    EXPECT_NE(page->FindMenu("File"), again);
    Tick();
}

} // namespace
