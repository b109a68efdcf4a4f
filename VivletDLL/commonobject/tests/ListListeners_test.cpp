// Listeners that close the list they listen to: a pick list that goes once a line is chosen, by
// a key, a typed letter, a click, a scroll or a held scroll button's timer. The control is gone
// when the listener returns; nothing of it may be touched after that, and the page keeps no
// field of it.
#include "ListPage.h"

#include "commonobject/CommonObjectButton.h"
#include "commonobject/CommonObjectScrollCollection.h"
#include "commonobject/CommonObjectTiledObject.h"

#include <gtest/gtest.h>

namespace {

class ListListeners : public ListPage {
protected:
    // A button the page describes, under the place the tests press.
    std::vector<ButtonAt> Buttons() override { return {{"Down", 180, 10}}; }
};

enum class Control { Standard, Tree, Collection };
enum class Path { Down, Letter, Click, TreeButton, PageDown, Timer };

struct ListenerRow {
    const char* name;
    Control control;
    Path path;
    unsigned closesOn; // the event on which the listener closes the control
};

TEST_F(ListListeners, AListenerThatClosesItsControlEndsWhatTheControlWasDoing)
{
    const ListenerRow rows[] = {
        {"standard list, Down", Control::Standard, Path::Down, EVT_CO_LIST_ITEM_KEY_SELECTED},
        {"standard list, typed letter", Control::Standard, Path::Letter, EVT_CO_LIST_ITEM_KEY_SELECTED},
        {"standard list, click", Control::Standard, Path::Click, EVT_CO_LIST_ITEM_SELECTED},
        {"standard list, Down scrolls the scroller", Control::Standard, Path::PageDown, EVT_CO_SCROLL_INFO_Y},
        {"standard list, held scroll button", Control::Standard, Path::Timer, EVT_CO_SCROLL_INFO_Y},
        {"tree list, Down", Control::Tree, Path::Down, EVT_CO_LIST_ITEM_KEY_SELECTED},
        {"tree list, typed letter", Control::Tree, Path::Letter, EVT_CO_LIST_ITEM_KEY_SELECTED},
        {"tree list, click", Control::Tree, Path::Click, EVT_CO_LIST_ITEM_SELECTED},
        {"tree list, click on the folder button", Control::Tree, Path::TreeButton, EVT_CO_LIST_TREE_TOGGLE},
        {"tree list, Down scrolls the scroller", Control::Tree, Path::PageDown, EVT_CO_SCROLL_INFO_Y},
        {"tree list, held scroll button", Control::Tree, Path::Timer, EVT_CO_SCROLL_INFO_Y},
        {"scroll collection, Down", Control::Collection, Path::Down, EVT_CO_LIST_KEY},
        {"scroll collection, typed letter", Control::Collection, Path::Letter, EVT_CO_LIST_KEY},
        {"scroll collection, Page Down asks for the current line", Control::Collection, Path::PageDown,
         EVT_CO_LIST_GET_CURRENT},
        {"scroll collection, Down scrolls the scroller", Control::Collection, Path::Down, EVT_CO_SCROLL_INFO_Y},
        {"scroll collection, held scroll button", Control::Collection, Path::Timer, EVT_CO_SCROLL_INFO_Y},
    };
    for (const ListenerRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The control: a list of five lines (three shown) or a collection of twenty lines of 10.
        COStandardList* list = nullptr;
        CommonObjectScrollCollection* collection = nullptr;
        CommonObjectBase* control = nullptr;
        TextEdit* field = nullptr;
        CommonObjectScrollCollection* scrolled = nullptr; // what the scroller hears from
        ListElementTreeViewData* folder = nullptr;
        if (row.control == Control::Collection) {
            collection = new CommonObjectScrollCollection(manager, 20, 20, 50, 40);
            for (int i = 0; i < 20; ++i)
                collection->AddObject(new CommonObjectTiledObject(manager, 4, 20, 50 - 10 * i, 50, 10, 200, 0, 0, 0));
            collection->Recalc();
            collection->SetLineHeight(10);
            collection->RequestListEvents(listener->GetID());
            control = collection;
            field = collection;
            scrolled = collection;
        } else {
            if (row.control == Control::Tree) {
                auto* tree = new COTreeViewList(manager);
                list = tree;
                list->Init(10, 10, 100, 60, "Line", 20, kNormal, kSelected, -1, -1, false, -1, -1);
                folder = new ListElementTreeViewData(nullptr, true, true, "a", "", 0, false, false);
                tree->AddData(folder);
                for (const char* text : {"b", "c", "d"})
                    tree->AddData(new ListElementTreeViewData(folder, false, false, text, "", 0, false, false));
                tree->AddData(new ListElementTreeViewData(nullptr, false, false, "e", "", 0, false, false));
            } else {
                list = new COStandardList(manager);
                list->Init(10, 10, 100, 60, "Line", 20, kNormal, kSelected, -1, -1, false, -1, -1);
                for (const char* text : {"apple", "banana", "cherry", "damson", "elder"})
                    list->AddData(text, "", 0, false, false);
            }
            list->SetOwnedByPage(true);
            list->RequestListEvents(listener->GetID());
            list->ArrangeList();
            control = list;
            field = list;
            scrolled = list->GetCOList();
        }
        if (row.path == Path::Timer) {
            if (list) {
                list->AddScrollButtonY("Down", -1, 300, 100);
            } else {
                auto* down = Keep(new CommonObjectButton(manager, KwString("Down")));
                down->RequestTriggerEvents(collection->GetID(), EVT_CO_SCROLL_STEP_Y, COPackXY(-1, 10), 300, 100);
                collection->SetScrollButtonYDown(down);
            }
        }
        page->Edit(field);
        Tick();
        // The listener also hears the scroll position, as a scroller does.
        CommonObjectEventManager::staticSendEvent(listener->GetID(), scrolled->GetID(), EVT_CO_SCROLLER_ATTACH_Y,
                                                  nullptr, 0, 0);
        bool armed = false, closed = false;
        listener->handler = [&](COEvent* e) {
            if (armed && !closed && e->code == row.closesOn) {
                closed = true;
                if (list)
                    page->KillEdit(field); // the page deletes a list it owns
                else
                    delete collection;
            }
            return true;
        };
        if (row.path == Path::Timer)
            Press(181, 11, true);
        if (list && row.path == Path::PageDown)
            list->SelectElement(3); // the last line shown: Down scrolls
        listener->seen.clear();
        armed = true;
        switch (row.path) {
        case Path::Down: Key(field, VK_DOWN); break;
        case Path::Letter: Char(field, 'b'); break;
        case Path::Click: ClickLine(list->GetNthElement(2)); break;
        case Path::TreeButton:
            CommonObjectEventManager::staticSendEvent(0, folder->GetTreeButtonID(), EVT_CO_CLICKED, nullptr, 0, 0);
            break;
        case Path::PageDown: Key(field, list ? VK_DOWN : VK_NEXT); break;
        case Path::Timer: Advance(300); break;
        }
        if (row.path == Path::Timer)
            Press(181, 11, false);
        Tick();
        EXPECT_TRUE(closed);
        EXPECT_NE(page->GetActiveTextEdit(), field) << "the page keeps no field of the closed control";
        EXPECT_NE(page->GetKeyboardEditor(), field);
        listener->handler = nullptr;
        if (!closed)
            delete control;
        Tick();
    }
}

} // namespace
