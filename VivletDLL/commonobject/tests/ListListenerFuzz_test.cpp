// Listeners and scrollers that change the list from its notices, at random: a user clicks lines
// and folder buttons, double and right clicks, moves the mouse over lines, presses keys, types,
// scrolls and selects, on a tree list and on a standard list, while the list's listener and a
// scroller attached to it answer random notices by removing lines (the one named, its folder or
// any), inserting lines at the top or anywhere, re-reading the whole list, opening or collapsing
// folders, arranging, scrolling, selecting or closing the list; plain lines stand among the folders' children. Nothing of what went may be
// touched (the sanitizer build sees it), and after each step the list's numbering and lookups
// agree with its chain, every tree line follows its folder, a single selection holds one line at
// most and the current line is the selected one, and an arrangement builds every line.
// Seeds 1 to 150 run here; VIVLET_LIST_FUZZ_SECONDS runs further seeds for that long, and
// VIVLET_LIST_FUZZ_SEED starts at another seed.
#include "ListPage.h"

#include "commonobject/CommonObjectMask.h"
#include "commonobject/CommonObjectScroller.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

class ListListenerFuzz : public ListPage {
protected:
    // One seed's run: the control, its listener's and scroller's answers, the user's steps.
    void Run(unsigned seed, int steps);

    std::mt19937 random;
    COStandardList* control = nullptr;
    bool tree = false;
    bool closed = false;
    int depth = 0; // answers running inside answers
    int made = 0;  // names given so far
    RecordingObject* scroller = nullptr;

    int Pick(int n) { return n > 0 ? int(random() % unsigned(n)) : 0; }
    bool Chance(int inN) { return Pick(inN) == 0; }
    int Count() { return control->GetFactory()->GetCountElements(); }
    ListElementData* Line(int n) { return control->GetNthElement(n); }
    ListElementData* AnyLine() { return Count() ? Line(1 + Pick(Count())) : nullptr; }
    std::string Name(const char* prefix) { return prefix + std::to_string(made++); }

    void Fill();
    void Open(ListElementTreeViewData* folder);
    void Toggle(ListElementData* data);
    void MakeControl();
    // What the listener or the scroller does on a notice; `named` is the line the notice names.
    void Answer(int named, bool toggle);
    void Step();
    void Check(const std::string& where);
};

void ListListenerFuzz::Fill()
{
    if (!tree) {
        for (int i = 3 + Pick(20); i > 0; --i)
            control->AddData(Name(Chance(3) ? "a" : "b").c_str(), Chance(4) ? "doc" : "", made, true, false);
        return;
    }
    auto* list = static_cast<COTreeViewList*>(control);
    // A plain head line, as the tree's inherited AddData makes, before or among the folders.
    if (Chance(3))
        list->AddData(Name("All").c_str(), "", 0, true, false);
    for (int i = 2 + Pick(4); i > 0; --i) {
        auto* folder = new ListElementTreeViewData(nullptr, true, true, Name("f").c_str(), "", made, true, false);
        list->AddData(folder);
        if (Chance(2))
            Open(folder);
    }
    if (Chance(4))
        list->AddData(Name("p").c_str(), "", 0, true, false);
}

void ListListenerFuzz::Open(ListElementTreeViewData* folder)
{
    for (int i = Pick(6); i > 0; --i) {
        auto* child = new ListElementTreeViewData(folder, Chance(3), Chance(3), Name("c").c_str(), "", made, true,
                                                  false);
        control->AddData(child);
        if (child->HasChilds() && folder->GetLevel() < 2 && Chance(2))
            Open(child);
        if (Chance(5)) // a plain line among the folder's children, which belongs to no folder
            control->InsertData(Name("p").c_str(), "", 0, true, false, child);
    }
}

// The usual host's answer to a toggle: an open folder is collapsed, a closed one opened.
void ListListenerFuzz::Toggle(ListElementData* data)
{
    auto* node = dynamic_cast<ListElementTreeViewData*>(data);
    if (!node || !tree)
        return;
    auto* list = static_cast<COTreeViewList*>(control);
    bool expanded = false;
    list->IsTreeExpanded(control->GetFactory()->GetElementNr(node), &expanded);
    if (expanded)
        list->RemoveTreeChilds(node, Chance(2));
    else if (node->HasChilds())
        Open(node);
}

void ListListenerFuzz::MakeControl()
{
    tree = !Chance(3);
    control = tree ? new COTreeViewList(manager) : new COStandardList(manager);
    control->Init(10, 10, 100, 60, "Line", 20, kNormal, kSelected, -1, -1, Chance(3), -1, -1);
    control->SetOwnedByPage(true);
    control->RequestListEvents(listener->GetID());
    closed = false;
    Fill();
    control->ArrangeList();
    page->Edit(static_cast<TextEdit*>(control));
    CommonObjectEventManager::staticSendEvent(scroller->GetID(), control->GetCOList()->GetID(),
                                              EVT_CO_SCROLLER_ATTACH_Y, nullptr, 0, 0);
}

void ListListenerFuzz::Answer(int named, bool toggle)
{
    if (closed || depth > 1)
        return;
    ++depth;
    ListElementData* data = named > 0 ? Line(named) : nullptr;
    auto* node = dynamic_cast<ListElementTreeViewData*>(data);
    switch (toggle && Chance(2) ? 0 : Pick(13)) {
    case 0: Toggle(data ? data : AnyLine()); break;
    case 1:
        if (data)
            control->RemoveElement(data);
        break;
    case 2:
        if (node && node->GetParent())
            control->RemoveElement(node->GetParent());
        else if (ListElementData* any = AnyLine())
            control->RemoveElement(any);
        break;
    case 3:
        if (ListElementData* any = AnyLine())
            control->RemoveElement(any);
        break;
    case 4:
        control->RemoveAllData();
        Fill();
        if (Chance(2))
            control->ArrangeList();
        break;
    case 5: control->ArrangeList(); break;
    case 6: Chance(2) ? control->RedrawList() : control->Arrange(); break;
    case 7: control->ScrollTo(1 + Pick(Count() + 1)); break;
    case 8:
        if (tree && Chance(2))
            static_cast<COTreeViewList*>(control)->SelectElement(AnyLine(), Chance(2));
        else
            control->SelectElement(1 + Pick(Count() + 1));
        break;
    case 10: // a line comes in at the top or anywhere (a tree takes it only where it splits no folder)
        control->InsertData(Name("p").c_str(), "", 0, true, false, Chance(2) ? nullptr : AnyLine());
        break;
    case 9:
        if (Chance(8)) {
            closed = true;
            page->KillEdit(static_cast<TextEdit*>(control)); // the page deletes the list it owns
        }
        break;
    default: break; // most notices change nothing
    }
    --depth;
}

void ListListenerFuzz::Step()
{
    ListElementData* data = AnyLine();
    auto* node = dynamic_cast<ListElementTreeViewData*>(data);
    const auto send = [](long to, unsigned code) {
        if (to)
            CommonObjectEventManager::staticSendEvent(0, to, code, nullptr, 0, 0);
    };
    static const unsigned keys[] = {VK_UP, VK_DOWN, VK_PRIOR, VK_NEXT, VK_HOME, VK_END, VK_RETURN, VK_DELETE};
    switch (Pick(15)) {
    case 0:
    case 1: send(data ? data->GetMaskID() : 0, EVT_CO_CLICKED); break;
    case 2:
    case 3: {
        // A folder's button; most often that of an open folder above the selected line.
        ListElementData* selected = nullptr;
        control->GetSelectedIndex(0, &selected);
        auto* inside = dynamic_cast<ListElementTreeViewData*>(selected);
        if (inside && inside->GetParent() && Chance(2))
            node = inside->GetParent();
        send(node ? node->GetTreeButtonID() : 0, EVT_CO_CLICKED);
        break;
    }
    case 4: send(data ? data->GetMaskID() : 0, Chance(2) ? EVT_CO_DOUBLE_CLICKED : EVT_CO_RCLICKED); break;
    case 5: send(data ? data->GetMaskID() : 0, Chance(2) ? EVT_CO_MOUSE_MOVE_IN : EVT_CO_MOUSE_MOVE_OUT); break;
    case 6: Key(control, keys[Pick(8)]); break;
    case 7: {
        const char typed = Chance(3) ? (Chance(2) ? '+' : '-') : "abcfpA"[Pick(6)];
        Char(control, typed);
        break;
    }
    case 8: {
        bool handled = false;
        if (Chance(2))
            control->DispatchMouseWheelMessage(MAKEWPARAM(0, Chance(2) ? 120 : -120), 0, handled);
        else
            control->ScrollTo(1 + Pick(Count() + 1));
        break;
    }
    case 9:
        CommonObjectEventManager::staticSendEvent(scroller->GetID(), control->GetCOList()->GetID(),
                                                  EVT_CO_SCROLL_POS_Y, reinterpret_cast<void*>(COPackXY(Pick(11), 10)),
                                                  0, 0);
        break;
    case 10:
    case 11:
        // A line out of view selected by the host, which scrolls it into view.
        if (tree && Chance(2))
            static_cast<COTreeViewList*>(control)->SelectElement(data, Chance(4) != 0);
        else
            control->SelectElement(1 + Pick(Count() + 1));
        break;
    case 12: control->DoSelectItem(1 + Pick(Count() + 1)); break;
    case 13: control->ArrangeList(); break;
    default:
        Answer(data ? control->GetFactory()->GetElementNr(data) : 0, false); // the host changes the list
        break;
    }
}

void ListListenerFuzz::Check(const std::string& where)
{
    SCOPED_TRACE(where);
    ListElementFactory* factory = control->GetFactory();
    int n = 0;
    ListElementData* previous = nullptr;
    for (ListElementData* data = factory->GetFirstElement(); data; data = data->GetNext()) {
        ++n;
        ASSERT_EQ(data->GetPrev(), previous);
        ASSERT_EQ(factory->GetNthElement(n), data);
        ASSERT_EQ(factory->GetElementNr(data), n);
        // No line outlives its folder: what removes a folder's lines removes all of them.
        if (auto* node = dynamic_cast<ListElementTreeViewData*>(data); node && node->GetParent()) {
            const int parent = factory->GetElementNr(node->GetParent());
            ASSERT_TRUE(parent > 0 && parent < n) << "line " << n << " follows its folder";
        }
        previous = data;
    }
    ASSERT_EQ(factory->GetCountElements(), n);
    // A single selection holds one line at most, and the current line (where the cursor keys go
    // on from) is the selected one, however the lines before it moved.
    if (!control->GetFactory()->IsMultipleSelection()) {
        const std::vector<int> checked = Checked(factory);
        ASSERT_LE(checked.size(), 1u) << "lines " << ::testing::PrintToString(checked) << " are selected";
        if (checked.size() == 1) {
            ASSERT_EQ(control->GetCOList()->GetCurrentIndex(), checked[0]) << "the current line is the selected one";
        }
    }
    // Arranged while nobody answers (as deep as answers go), every line is built and found by its
    // mask: no arrangement left lines that changed under it unbuilt.
    const int was = depth;
    depth = 2;
    control->ArrangeList();
    depth = was;
    n = 0;
    for (ListElementData* data = factory->GetFirstElement(); data; data = data->GetNext()) {
        ++n;
        ASSERT_NE(data->GetMask(), nullptr) << "line " << n << " is built";
        ASSERT_EQ(factory->GetElementByID(data->GetMaskID()), data) << "line " << n;
    }
}

void ListListenerFuzz::Run(unsigned seed, int steps)
{
    random.seed(seed);
    made = 0;
    depth = 0;
    MakeControl();
    listener->handler = [this](COEvent* e) {
        listener->seen.clear();
        const bool toggle = e->code == EVT_CO_LIST_TREE_TOGGLE;
        const bool names = e->code >= EVT_CO_LIST_ITEM_SELECTED && e->code <= EVT_CO_LIST_ITEM_KEY_SELECTED;
        if ((toggle || names) && Chance(2))
            Answer(int(e->data), toggle);
        return !toggle || Chance(4) != 0;
    };
    scroller->handler = [this](COEvent* e) {
        scroller->seen.clear();
        if (e->code == EVT_CO_SCROLL_INFO_Y && Chance(3))
            Answer(0, false);
        return true;
    };
    for (int step = 0; step < steps; ++step) {
        Step();
        Tick();
        if (closed) {
            MakeControl();
            continue;
        }
        Check("seed " + std::to_string(seed) + " step " + std::to_string(step));
        if (HasFatalFailure())
            break;
    }
    listener->handler = nullptr;
    scroller->handler = nullptr;
    if (!closed) {
        closed = true;
        page->KillEdit(static_cast<TextEdit*>(control));
    }
    Tick();
}

TEST_F(ListListenerFuzz, ListenersAndScrollersThatChangeTheListFromItsNoticesLeaveNothingFreedInUse)
{
    scroller = Keep(new RecordingObject);
    const char* seconds = std::getenv("VIVLET_LIST_FUZZ_SECONDS");
    const char* first = std::getenv("VIVLET_LIST_FUZZ_SEED");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds ? std::atoi(seconds) : 0);
    const unsigned from = first ? unsigned(std::strtoul(first, nullptr, 10)) : 1;
    for (unsigned seed = from; seed < from + 150 || std::chrono::steady_clock::now() < until; ++seed) {
        Run(seed, 60);
        if (HasFatalFailure())
            return;
        if (seconds && seed % 100 == 0)
            std::fprintf(stderr, "list fuzz: seed %u ended\n", seed);
    }
}

} // namespace
