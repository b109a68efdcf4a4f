// Listeners that close the list they listen to: a pick list that goes once a line is chosen, by
// a key, a typed letter, a click, a scroll, a held scroll button's timer, the list's activation
// or the scroll news of an arrangement. What the control was doing ends when the listener
// returns, the control is freed with the tick, and the page keeps no field of it.
#include "ListPage.h"

#include "commonobject/CommonObjectButton.h"
#include "commonobject/CommonObjectScrollCollection.h"
#include "commonobject/CommonObjectTiledObject.h"

#include <gtest/gtest.h>

namespace {

// Fixture for controls closed by their own listener. The name Down matters: the rows with a held
// scroll button ask for a button of exactly that name, through AddScrollButtonY or KwString, and
// then press at (181, 11), just inside its corner at (180, 10).
class ListListeners : public ListPage {
protected:
    // A button the page describes, under the place the tests press.
    std::vector<ButtonAt> Buttons() override { return {{"Down", 180, 10}}; }
};

enum class Control { Standard, Tree, Collection };
// How a row sets the control going. PageDown means two things: for a list it is the Down key
// pressed on the last line shown, for a collection it is the Page Down key itself.
enum class Path { Down, Letter, Click, TreeButton, PageDown, Timer };

// Rows may share control and path and differ only in closesOn. The collection's Down runs twice:
// once the listener closes at the key notice, once it lets that pass and closes at the scroll news
// that follows from the same key.
struct ListenerRow {
    const char* name;
    Control control;
    Path path;
    unsigned closesOn; // the event on which the listener closes the control
};

// Each row builds a fresh control, makes it the page's field, lets the listener close it once in
// the middle of a single step, and then ticks. The rest of the step runs on after the listener
// returns, so code in the control that went on working with closed parts would show up here.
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
        // Either list or collection is set, never both, and later branches test list to tell
        // which. The pointers below give the same control under the types that the page, the
        // scroller and the final delete need.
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
            // This is what lets KillEdit in the listener delete the list. The collection has no
            // such call, so the listener deletes it directly.
            list->SetOwnedByPage(true);
            list->RequestListEvents(listener->GetID());
            list->ArrangeList();
            control = list;
            field = list;
            // A list scrolls through an inner collection, and the scroll position comes from that
            // collection, not from the list. The scroller therefore has to attach to the inner
            // collection's ID, while the list events were requested from the list itself.
            scrolled = list->GetCOList();
        }
        if (row.path == Path::Timer) {
            if (list) {
                list->AddScrollButtonY("Down", -1, 300, 100);
            } else {
                // A collection takes no button by name as the list does, so the button is made
                // here. It is told to send the scroll step to the collection with the same 300 and
                // 100 that the list is given, then handed over as its down button.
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
        // The lambda holds references to this round's locals, so it has to be taken off the
        // listener before the round ends.
        listener->handler = [&](COEvent* e) {
            if (armed && !closed && e->code == row.closesOn) {
                // Set before the close, so that an event sent while the control is going finds the
                // flag already up and does not close it a second time.
                closed = true;
                if (list)
                    page->KillEdit(field); // the page deletes a list it owns
                else
                    delete collection;
            }
            return true;
        };
        // The button goes down while armed is still false. Only what the timer sends during
        // Advance(300) can then close the control, which is the case this row is about.
        if (row.path == Path::Timer)
            Press(181, 11, true);
        if (list && row.path == Path::PageDown)
            list->SelectElement(3); // the last line shown: Down scrolls
        // What the preparation recorded is dropped, so the listener's record starts with the step.
        listener->seen.clear();
        armed = true;
        switch (row.path) {
        case Path::Down: Key(field, VK_DOWN); break;
        case Path::Letter: Char(field, 'b'); break;
        case Path::Click: ClickLine(list->GetNthElement(2)); break;
        // The click goes straight to the folder button's ID as an event, without the mouse, so the
        // row does not depend on where the button is drawn.
        case Path::TreeButton:
            CommonObjectEventManager::staticSendEvent(0, folder->GetTreeButtonID(), EVT_CO_CLICKED, nullptr, 0, 0);
            break;
        case Path::PageDown: Key(field, list ? VK_DOWN : VK_NEXT); break;
        case Path::Timer: Advance(300); break;
        }
        // The button is let go after its control was closed, so the release too has to cope with a
        // scroll target that is gone.
        if (row.path == Path::Timer)
            Press(181, 11, false);
        Tick();
        // Without this check a row whose event never came would pass, since nothing would have
        // been closed.
        EXPECT_TRUE(closed);
        // The tick has run, so field may point to freed memory. It is only compared here and must
        // not be used to reach the control.
        EXPECT_NE(page->GetActiveTextEdit(), field) << "the page keeps no field of the closed control";
        EXPECT_NE(page->GetKeyboardEditor(), field);
        listener->handler = nullptr;
        // Only a control the listener left alone is deleted here; a closed one is already on its
        // way out, and a second delete would free it twice.
        if (!closed)
            delete control;
        Tick();
    }
}

// A listener that closes its list when the list tells it that it became the page's field: the
// page keeps no field of it, and the focus moves on to another field without touching it.
TEST_F(ListListeners, AListenerThatClosesItsListOnActivationLeavesThePageNoFieldOfIt)
{
    // Key uses the row's key code; the other ways leave it 0 and do not read it.
    enum class Way { Key, Letter, Click, Focus };
    struct Row {
        const char* name;
        Control control;
        Way way;
        unsigned key;
    };
    const Row rows[] = {
        {"standard list, Down", Control::Standard, Way::Key, VK_DOWN},
        {"standard list, Up", Control::Standard, Way::Key, VK_UP},
        {"standard list, Page Up", Control::Standard, Way::Key, VK_PRIOR},
        {"standard list, Page Down", Control::Standard, Way::Key, VK_NEXT},
        {"standard list, Home", Control::Standard, Way::Key, VK_HOME},
        {"standard list, End", Control::Standard, Way::Key, VK_END},
        {"standard list, typed letter", Control::Standard, Way::Letter, 0},
        {"standard list, click", Control::Standard, Way::Click, 0},
        {"standard list, focus from another field", Control::Standard, Way::Focus, 0},
        {"tree list, Down", Control::Tree, Way::Key, VK_DOWN},
        {"tree list, Up", Control::Tree, Way::Key, VK_UP},
        {"tree list, Page Up", Control::Tree, Way::Key, VK_PRIOR},
        {"tree list, Page Down", Control::Tree, Way::Key, VK_NEXT},
        {"tree list, Home", Control::Tree, Way::Key, VK_HOME},
        {"tree list, End", Control::Tree, Way::Key, VK_END},
        {"tree list, typed letter", Control::Tree, Way::Letter, 0},
        {"tree list, click", Control::Tree, Way::Click, 0},
        {"scroll collection, focus from another field", Control::Collection, Way::Focus, 0},
    };
    // This list outlives the rows. It is the field the focus comes from in the Focus rows and the
    // one it goes to at the end of each row.
    COStandardList* other = MakeList({"x", "y"});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CommonObjectScrollCollection* collection = nullptr;
        COStandardList* list = nullptr;
        TextEdit* field = nullptr;
        if (row.control == Control::Collection) {
            collection = new CommonObjectScrollCollection(manager, 20, 20, 50, 40);
            collection->RequestListEvents(listener->GetID());
            field = collection;
        } else {
            if (row.control == Control::Tree) {
                auto* tree = new COTreeViewList(manager);
                list = tree;
                list->Init(10, 10, 100, 60, "Line", 20, kNormal, kSelected, -1, -1, false, -1, -1);
                for (const char* text : {"a", "b", "c", "d", "e"})
                    tree->AddData(new ListElementTreeViewData(nullptr, false, false, text, "", 0, false, false));
            } else {
                list = new COStandardList(manager);
                list->Init(10, 10, 100, 60, "Line", 20, kNormal, kSelected, -1, -1, false, -1, -1);
                for (const char* text : {"apple", "banana", "cherry", "damson", "elder"})
                    list->AddData(text, "", 0, false, false);
            }
            list->SetOwnedByPage(true);
            list->RequestListEvents(listener->GetID());
            list->ArrangeList();
            list->SelectElement(3);
            field = list;
        }
        // The handler is not set yet, so an activation sent by this call closes nothing. The one
        // that counts has to come from the row's own step.
        page->Edit(field);
        // Editing the field again while it is still the current one would be no change of focus.
        // Moving to the other list first makes the later Edit(field) a real return.
        if (row.way == Way::Focus)
            page->Edit(other); // the field, known to the page, comes back by the focus
        Tick();
        bool closed = false;
        listener->handler = [&](COEvent* e) {
            // The sender is compared because the other list can become the page's field too, and
            // its activation must not close the list under test.
            if (!closed && e->code == EVT_CO_LIST_ACTIVATED && e->sender != other->GetID()) {
                closed = true;
                if (list)
                    page->KillEdit(field);
                else
                    delete collection;
            }
            return true;
        };
        switch (row.way) {
        case Way::Key: Key(field, row.key); break;
        case Way::Letter: Char(field, list->GetNthElement(2)->GetText()[0]); break;
        case Way::Click: ClickLine(list->GetNthElement(2)); break;
        case Way::Focus: page->Edit(field); break;
        }
        // No tick has run since the close, unlike in the test above: the page must have let go of
        // the field at once, not only when the control is freed.
        EXPECT_TRUE(closed);
        EXPECT_NE(page->GetActiveTextEdit(), field) << "the page keeps no field of the closed control";
        EXPECT_NE(page->GetKeyboardEditor(), field);
        // The handler goes before the focus moves on, so the Edit below runs without the listener
        // taking part.
        listener->handler = nullptr;
        page->Edit(other); // the focus leaves whatever the page holds
        EXPECT_EQ(page->GetKeyboardEditor(), other);
        // Both arms of the conditional need one common type, so the list is cast to the base class
        // and the collection converts to it.
        if (!closed)
            delete static_cast<CommonObjectBase*>(list ? static_cast<CommonObjectBase*>(list) : collection);
        Tick();
    }
}

// A scroller that closes the list when it hears the scroll position during an arrangement: the
// arrangement ends there, whichever way it began, and the list is freed with the tick.
TEST_F(ListListeners, AScrollerThatClosesItsListDuringAnArrangementEndsTheArrangement)
{
    // Each value enters the arrangement by another road: a direct call on the tree or the
    // collection, a call from inside another object's handler, or a call from inside the tree's
    // own toggle notice.
    enum class Way { AddAndArrange, Arrange, Redraw, RedrawFromHandler, FolderCollapseByClick, CollapseArranged,
                     SelectToLevel, CollectionArrange };
    const struct Row {
        const char* name;
        Way way;
    } rows[] = {
        {"AddData then ArrangeList", Way::AddAndArrange},
        {"Arrange", Way::Arrange},
        {"RedrawList", Way::Redraw},
        {"RedrawList from a handler", Way::RedrawFromHandler},
        {"a folder collapsed by a click on its button", Way::FolderCollapseByClick},
        {"RemoveTreeChilds arranging", Way::CollapseArranged},
        {"SelectElement to the line's level", Way::SelectToLevel},
        {"scroll collection, Arrange", Way::CollectionArrange},
    };
    // Serves RedrawFromHandler alone: the redraw, and with it the close, then runs nested in the
    // handling of an event sent to an object that is not the list.
    RecordingObject* other = Keep(new RecordingObject);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COTreeViewList* tree = nullptr;
        CommonObjectScrollCollection* collection = nullptr;
        CommonObjectScrollCollection* scrolled = nullptr;
        ListElementTreeViewData* folder = nullptr;
        ListElementTreeViewData* deep = nullptr;
        ListElementTreeViewData* last = nullptr; // below the window
        if (row.way == Way::CollectionArrange) {
            collection = new CommonObjectScrollCollection(manager, 20, 20, 50, 40);
            for (int i = 0; i < 8; ++i)
                collection->AddObject(new CommonObjectTiledObject(manager, 4, 20, 20 + 10 * i, 50, 10, 200, 0, 0, 0));
            collection->Recalc();
            scrolled = collection;
        } else {
            tree = new COTreeViewList(manager);
            tree->Init(10, 10, 100, 60, "Line", 20, kNormal, kSelected, -1, -1, false, -1, -1);
            folder = new ListElementTreeViewData(nullptr, true, true, "a", "", 0, false, false);
            tree->AddData(folder);
            auto* sub = new ListElementTreeViewData(folder, true, true, "b", "", 0, false, false);
            tree->AddData(sub);
            deep = new ListElementTreeViewData(sub, false, false, "c", "", 0, false, false);
            tree->AddData(deep);
            // The loop leaves last on f, the sixth line of the tree, while the window shows three.
            // Selecting it therefore has to scroll.
            for (const char* text : {"d", "e", "f"})
                tree->AddData(last = new ListElementTreeViewData(folder, false, false, text, "", 0, false, false));
            tree->SetOwnedByPage(true);
            tree->RequestListEvents(listener->GetID());
            tree->ArrangeList();
            page->Edit(static_cast<TextEdit*>(tree));
            scrolled = tree->GetCOList();
        }
        Tick();
        // The attach comes before the handler is set, so a scroll position sent in answer to it
        // does not close the control ahead of the step.
        CommonObjectEventManager::staticSendEvent(listener->GetID(), scrolled->GetID(), EVT_CO_SCROLLER_ATTACH_Y,
                                                  nullptr, 0, 0);
        bool closed = false;
        listener->handler = [&](COEvent* e) {
            // The first scroll news closes the control. For the folder click the toggle comes
            // first and the listener itself collapses the folder; that arrangement then sends the
            // news, so the close happens two calls deep inside the click.
            if (!closed && e->code == EVT_CO_SCROLL_INFO_Y) {
                closed = true;
                if (tree)
                    page->KillEdit(static_cast<TextEdit*>(tree));
                else
                    delete collection;
            } else if (!closed && e->code == EVT_CO_LIST_TREE_TOGGLE) {
                tree->RemoveTreeChilds(folder, true);
            }
            return true;
        };
        other->handler = [&](COEvent*) {
            tree->RedrawList();
            return true;
        };
        switch (row.way) {
        case Way::AddAndArrange:
            tree->AddData(new ListElementTreeViewData(nullptr, false, false, "g", "", 0, false, false));
            tree->ArrangeList();
            break;
        case Way::Arrange: tree->Arrange(); break;
        case Way::Redraw: tree->RedrawList(); break;
        case Way::RedrawFromHandler:
            CommonObjectEventManager::staticSendEvent(0, other->GetID(), EVT_CO_CLICKED, nullptr, 0, 0);
            break;
        case Way::FolderCollapseByClick:
            CommonObjectEventManager::staticSendEvent(0, folder->GetTreeButtonID(), EVT_CO_CLICKED, nullptr, 0, 0);
            break;
        case Way::CollapseArranged: tree->RemoveTreeChilds(folder, true); break;
        // The second argument is the one the row calls the line's level.
        case Way::SelectToLevel: tree->SelectElement(last, true); break;
        case Way::CollectionArrange: collection->Arrange(); break;
        }
        EXPECT_TRUE(closed);
        // The collection was never made the page's field, so there is nothing to compare for it.
        if (tree) {
            EXPECT_NE(page->GetKeyboardEditor(), static_cast<TextEdit*>(tree));
        }
        listener->handler = nullptr;
        other->handler = nullptr;
        Tick(); // frees the closed control
        if (!closed)
            delete static_cast<CommonObjectBase*>(tree ? static_cast<CommonObjectBase*>(tree) : collection);
    }
}

} // namespace

namespace {

// Helpers that name lines by their text, because in these tests the listener moves lines and a
// number noted before the step may mean another line after it.
class ListSelectionNotices : public ListPage {
protected:
    // The number of the line of that text, 0 when there is none.
    static int Nr(COStandardList* list, const char* text)
    {
        int n = 0;
        // Counts from 1, as GetNthElement does, so the result can be set against the current
        // index; 0 is free to mean not found.
        for (ListElementData* data = list->GetFactory()->GetFirstElement(); data; data = data->GetNext()) {
            ++n;
            if (std::string(data->GetText()) == text)
                return n;
        }
        return 0;
    }
    static std::vector<std::string> CheckedTexts(COStandardList* list)
    {
        std::vector<std::string> texts;
        // Checked gives line numbers, which are turned into texts right away, while they still fit
        // the list.
        for (int n : Checked(list->GetFactory()))
            texts.push_back(list->GetNthElement(n)->GetText());
        return texts;
    }
};

// An accordion: a tree whose listener, when a closed folder is toggled, closes the open folder
// above it and opens the toggled one. A double click on the folder selects that folder, however
// the lines above it moved, by a real double click or by the events alone.
TEST_F(ListSelectionNotices, ADoubleClickSelectsTheFolderItHitWhenTheListenerClosesAFolderAbove)
{
    // The two rounds reach the line differently: by presses at a fixed point, or by a double click
    // event sent to B's own mask with no click on B before it.
    for (bool real : {true, false}) {
        SCOPED_TRACE(real ? "a real double click" : "the events sent to the line");
        auto* tree = Keep(new COTreeViewList(manager));
        tree->Init(10, 10, 100, 60, "Line", 20, kNormal, kSelected, -1, -1, false, -1, -1);
        tree->RequestListEvents(listener->GetID());
        auto* a = new ListElementTreeViewData(nullptr, true, true, "A", "", 0, true, false);
        tree->AddData(a);
        tree->AddData(new ListElementTreeViewData(a, false, false, "A1", "", 0, true, false));
        auto* b = new ListElementTreeViewData(nullptr, true, true, "B", "", 0, true, false);
        tree->AddData(b);
        tree->ArrangeList();
        page->Edit(static_cast<TextEdit*>(tree));
        Tick();
        listener->handler = [&](COEvent* e) {
            if (e->code == EVT_CO_LIST_TREE_TOGGLE && tree->GetNthElement(int(e->data)) == b) {
                // The false leaves the arranging out, so the lines are removed and added first and
                // arranged once below.
                tree->RemoveTreeChilds(a, false);
                for (const char* text : {"B1", "B2", "B3"})
                    tree->AddData(new ListElementTreeViewData(b, false, false, text, "", 0, true, false));
                tree->ArrangeList();
            }
            return true;
        };
        if (real) {
            // B is line 3, at 10..29.
            Move(50, 20);
            for (int i = 0; i < 2; ++i) {
                Press(50, 20, true);
                Press(50, 20, false);
            }
        } else {
            // Starting from A1 puts the old selection on a line that the listener then removes,
            // and the selection must still end up on B alone.
            ClickLine(tree->GetNthElement(2)); // A1 selected
            CommonObjectEventManager::staticSendEvent(0, b->GetMaskID(), EVT_CO_DOUBLE_CLICKED, nullptr, 0, 0);
        }
        Tick();
        listener->handler = nullptr;
        EXPECT_EQ(Texts(tree->GetFactory()), (std::vector<std::string>{"A", "B", "B1", "B2", "B3"}));
        EXPECT_EQ(CheckedTexts(tree), std::vector<std::string>{"B"});
        EXPECT_EQ(tree->GetCOList()->GetCurrentIndex(), 2);
        Key(tree, VK_DOWN);
        EXPECT_EQ(CheckedTexts(tree), std::vector<std::string>{"B1"}) << "Down goes on from B";
        page->KillEdit(static_cast<TextEdit*>(tree));
        tree->RemoveAllData();
        Tick();
    }
}

// After a selection whose listener adds or removes lines above the selected one, or a scroll
// whose scroller drops the lines above the view, the current line is still the selected one:
// Down selects the line after it.
TEST_F(ListSelectionNotices, TheCurrentLineIsTheSelectedOneHoweverTheLinesAboveItMoved)
{
    // The order counts: the scroller's handler picks the three scroll cases with row.way >=
    // DownScrollDropsAbove, so a value added behind that one is treated as a scroll case.
    enum Way { ClickAddsAtTop, KeyRemovesAbove, DownScrollDropsAbove, SelectScrollDropsAbove, TypedScrollDropsAbove };
    const struct Row {
        const char* name;
        Way way;
        const char* selected; // after the step
        const char* down;     // after Down then
    } rows[] = {
        {"a click whose listener adds a line at the top", ClickAddsAtTop, "l02", "l03"},
        {"Down whose listener removes the first line", KeyRemovesAbove, "l04", "l05"},
        {"Down whose scroll drops the lines above the view", DownScrollDropsAbove, "l04", "l05"},
        {"SelectElement whose scroll drops the lines above the view", SelectScrollDropsAbove, "l06", "l07"},
        {"a typed name whose scroll drops the lines above the view", TypedScrollDropsAbove, "l07", "l08"},
    };
    // The scroll news goes to an object of its own, so the cases that change lines on a list event
    // and those that change them on a scroll stay apart.
    RecordingObject* scroller = Keep(new RecordingObject);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COStandardList* list = MakeList({"l01", "l02", "l03", "l04", "l05", "l06", "l07", "l08"});
        page->Edit(static_cast<TextEdit*>(list));
        CommonObjectEventManager::staticSendEvent(scroller->GetID(), list->GetCOList()->GetID(),
                                                  EVT_CO_SCROLLER_ATTACH_Y, nullptr, 0, 0);
        if (row.way == KeyRemovesAbove || row.way == DownScrollDropsAbove)
            list->SelectElement(3);
        Tick();
        bool armed = true;
        listener->handler = [&](COEvent* e) {
            if (armed && row.way == ClickAddsAtTop && e->code == EVT_CO_LIST_ITEM_SELECTED) {
                // Cleared before the lines change, here and in the other branches, so that events
                // caused by the change itself do not change the lines again.
                armed = false;
                list->InsertData("l00", "", 0, true, false, nullptr);
            } else if (armed && row.way == KeyRemovesAbove && e->code == EVT_CO_LIST_ITEM_KEY_SELECTED) {
                armed = false;
                list->RemoveElement(list->GetNthElement(1));
            }
            return true;
        };
        scroller->handler = [&](COEvent* e) {
            // The lines scrolled out of view above are dropped, once.
            if (armed && e->code == EVT_CO_SCROLL_INFO_Y && row.way >= DownScrollDropsAbove) {
                armed = false;
                for (int i = 0; i < 2; ++i)
                    list->RemoveElement(list->GetNthElement(1));
            }
            return true;
        };
        // The selected line's number shifts under the list: l02 goes from 2 to 3 when l00 is
        // added, l06 from 6 to 4 and l07 from 7 to 5 when two lines are dropped. In the typed case
        // the three characters together spell l07.
        switch (row.way) {
        case ClickAddsAtTop: ClickLine(list->GetNthElement(2)); break;
        case KeyRemovesAbove:
        case DownScrollDropsAbove: Key(list, VK_DOWN); break;
        case SelectScrollDropsAbove: list->SelectElement(6); break;
        case TypedScrollDropsAbove: Char(list, 'l'), Char(list, '0'), Char(list, '7'); break;
        }
        listener->handler = nullptr;
        scroller->handler = nullptr;
        // If the expected event had not come, no line would have moved and the checks below would
        // prove nothing.
        EXPECT_FALSE(armed) << "the listener or the scroller changed the lines";
        EXPECT_EQ(CheckedTexts(list), std::vector<std::string>{row.selected});
        // The expected number is counted in the list as it now stands, so the check holds for
        // lines added as well as removed.
        EXPECT_EQ(list->GetCOList()->GetCurrentIndex(), Nr(list, row.selected));
        Key(list, VK_DOWN);
        EXPECT_EQ(CheckedTexts(list), std::vector<std::string>{row.down});
        // The page lets go of the field before its lines are removed, so the next row starts with
        // no field left over from this one.
        page->KillEdit(static_cast<TextEdit*>(list));
        list->RemoveAllData();
        Tick();
    }
}

} // namespace
