/*
 * Checks how a page keeps its buttons: entering them in the z-order and name lists, wiring their
 * events to the sequences of a description, disabling and restoring them together, tracking the
 * mouse, and letting them go. Removal works in two steps: RemoveButton runs the kill sequence and
 * takes the button out of the lists, and FlushKilledButtons finishes it later, so the tests look
 * at the page both before and after the flush. Descriptions log their sequences in runs, and
 * PageButtonsTestAccess opens the page's internal lists for reading and for staging a press.
 */
#include "ButtonFixture.h"

#include "commonobject/ActiveMenu.h"
#include "commonobject/CommonObjectEventManager.h"
#include "pages/PageCollection.h"
#include "win32/Time.h"

#include <functional>

namespace {

using PageButtons = ButtonFixture;

// drag must hold four values, as all four are read; the last one is the maximum y. The result is
// whatever the page returns, which is null when it takes no button.
OnButton* AddFor(Page& page, DynaButton* d, const char* name, std::vector<short> drag = {0, 0, 0, 0})
{
    return page.AddButton(d, name, 10, 10, 1, "", "", "", "", "", "", "", false, "", "", "", drag[0], drag[1],
                          drag[2], drag[3], 0, 0, 0, 0);
}

// An entry in runs names the sequence and, behind the slash, the number it was run with. The list
// is cleared before the removal so that the kill stands alone; it is there before the flush, and
// the flush adds no second one.
TEST_F(PageButtons, AddButtonWiresTheDescriptionsSequencesToTheButtonsEvents)
{
    TestDescription& d = Describe("Play");
    OnButton* b = AddFor(page, &d, "Play");
    b->SetDynaButton(&d);
    b->Down();
    b->RDown();
    b->Click();
    b->RClick();
    b->DoubleClick();
    b->DoubleRClick();
    b->CancelClick();
    b->CancelRClick();
    b->CallIntoFunc();
    b->CallOutofFunc();
    b->BeginDrag();
    b->BeginRDrag();
    EXPECT_EQ(d.runs, (std::vector<std::string>{"down/4", "rdown/4", "click/2", "rclick/5", "double/2", "doubler/5",
                                                "cancel/2", "cancelr/5", "in/0", "out/1", "begindrag/3",
                                                "rbegindrag/6"}));
    d.runs.clear();
    page.RemoveButton("Play");
    EXPECT_EQ(d.runs, std::vector<std::string>{"kill/4"}) << "removal runs the kill sequence once";
    page.FlushKilledButtons();
    EXPECT_EQ(d.runs.size(), 1u);
}

// A sequence that runs a step of the test.
class StepSeq : public DynaSeq {
public:
    explicit StepSeq(std::function<void()> step) : m_step(std::move(step)) {}
    void Execute(Page*, DynaCloneHandler*, SeqKind) override { m_step(); }

private:
    std::function<void()> m_step;
};

// A button whose kill sequence shows another button while the page ends: the ending page takes
// it not, so nothing is left holding the page.
TEST_F(PageButtons, AnEndingPageTakesNoNewButtons)
{
    TestDescription& shown = Describe("Shown");
    struct Killing : TestDescription {
        using TestDescription::TestDescription;
        // Both pointers refer to one object, and the destructor deletes it through m_step. Kill is
        // meant for one call per description, since a second would lose the first step.
        void Kill(std::function<void()> step) { m_killSeq = m_step = new StepSeq(std::move(step)); }
        ~Killing() override { delete m_step; }
        DynaSeq* m_step = nullptr;
    };
    Killing killing("Killing");
    OnButton* added = nullptr;
    killing.Kill([&] { added = AddFor(page, &shown, "Shown"); });
    AddFor(page, &killing, "Killing");
    // Ending the page kills its button, and the kill step asks for a new one in the middle of
    // that. The page answers with null and enters it neither by name nor by z-order.
    page.DestroyWithSubClass();
    EXPECT_EQ(added, nullptr);
    EXPECT_EQ(page.GetOnButton("Shown"), nullptr);
    EXPECT_TRUE(PageButtonsTestAccess::Lists(page).byZOrder.empty());
}

// Killed by its pointer and again by its name before the flush, a button is killed and deleted once.
TEST_F(PageButtons, AButtonRemovedTwiceBeforeTheFlushGoesOnce)
{
    TestDescription& d = Describe("Twice");
    OnButton* b = AddFor(page, &d, "Twice");
    b->SetDynaButton(&d);
    page.RemoveButton(b);
    page.RemoveButton(b);
    page.RemoveButton("Twice");
    EXPECT_EQ(d.runs, std::vector<std::string>{"kill/4"});
    EXPECT_EQ(page.GetOnButton("Twice"), nullptr);
    page.FlushKilledButtons();
    page.FlushKilledButtons();
    EXPECT_EQ(d.runs.size(), 1u);
}

// A mother page holds the button of its child window page it pressed: killed on its own page,
// then on the mother before the flush, the button leaves the mother's lists as well, so nothing
// there points at it once it is deleted.
TEST_F(PageButtons, AButtonKilledOnTwoPagesBeforeTheFlushLeavesBothPagesLists)
{
    ButtonTestPage mother;
    PageButtonsTestAccess::SetScreen(mother, &screen);
    TestDescription& d = Describe("Child");
    OnButton* b = AddFor(page, &d, "Child");
    b->SetDynaButton(&d);
    PageButtonLists& held = PageButtonsTestAccess::Lists(mother);
    // Five places on the mother now point at a button another page owns. Its removal there finds
    // the button already killed, yet still has to clear all five, without running the kill
    // sequence again.
    held.lPressed = held.lastLPressed = held.rPressed = held.lastRPressed = b;
    held.entered.push_back(b);
    page.RemoveButton(b);
    mother.RemoveButton(b);
    EXPECT_EQ(held.lPressed, nullptr);
    EXPECT_EQ(held.lastLPressed, nullptr);
    EXPECT_EQ(held.rPressed, nullptr);
    EXPECT_EQ(held.lastRPressed, nullptr);
    EXPECT_TRUE(held.entered.empty());
    EXPECT_EQ(d.runs, std::vector<std::string>{"kill/4"}) << "killed once";
    page.FlushKilledButtons();
    // Runs after the button's own page has finished with it, so the mother must hold no pointer to
    // it by this time.
    mother.FlushKilledButtons();
    EXPECT_EQ(page.GetOnButton("Child"), nullptr);
}

TEST_F(PageButtons, ADescriptionForgetsItsLiveButtonWhenTheButtonGoes)
{
    TestDescription& d = Describe("Play");
    OnButton* b = d.Activate(&page);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(d.GetLiveButton(), b);
    DynaButton_Cloned clone("Copy", &d, "", "");
    EXPECT_EQ(clone.GetLiveButton(), nullptr) << "a clone would keep a link nobody clears";
    page.RemoveButton("Play");
    page.FlushKilledButtons();
    EXPECT_EQ(d.GetLiveButton(), nullptr);
    d.SetPressed(1); // reaches no button that is gone
}

TEST_F(PageButtons, ADownSequenceWithARepeatDelayIsLeftToTheRepeater)
{
    TestDescription& d = Describe("Hold");
    d.SetDelays(500, 100);
    OnButton* b = AddFor(page, &d, "Hold");
    b->Down();
    EXPECT_TRUE(d.runs.empty());
}

// No button is made here: the description travels as the event's data, and the root collection
// runs its sequence directly. The entries equal those of a plain Down and RDown, so a repeated
// press looks the same to the description.
TEST_F(PageButtons, ThePagesRootCollectionRunsTheRepeatedDownSequences)
{
    TestDescription& d = Describe("Hold");
    CommonObjectEventManager manager(&page);
    PageCollection root(&manager);
    CommonObjectEventManager::staticSendEvent(0, root.GetID(), EVT_PAGE_BUTTON_KEY, &d, 0, 0);
    CommonObjectEventManager::staticSendEvent(0, root.GetID(), EVT_PAGE_BUTTON_RKEY, &d, 0, 0);
    EXPECT_EQ(d.runs, (std::vector<std::string>{"down/4", "rdown/4"}));
}

TEST_F(PageButtons, DragDataComesOnlyWithANonZeroRange)
{
    TestDescription& d = Describe("D");
    EXPECT_FALSE(AddFor(page, &d, "A", {0, 0, 0, 0})->HasDragGroup());
    // One value other than zero is enough, even if it is only the last of the four.
    OnButton* b = AddFor(page, &d, "B", {0, 0, 0, 5});
    ASSERT_TRUE(b->HasDragGroup());
    EXPECT_EQ(b->GetDragData()->maxY, 5);
    EXPECT_EQ(b->GetDragData()->border, OnButton::kNoBorder);
}

TEST_F(PageButtons, TheNameMapRefersToTheNewestButtonOfAName)
{
    TestDescription& d = Describe("Same");
    OnButton* first = AddFor(page, &d, "Same");
    OnButton* second = AddFor(page, &d, "Same");
    EXPECT_EQ(page.GetOnButton("Same"), second);
    // The newer button has taken over the name. The older one must know that it has no entry any
    // more, or its removal below would erase the entry of its successor.
    EXPECT_FALSE(first->HasNameEntry());
    EXPECT_EQ(PageButtonsTestAccess::Lists(page).byZOrder.size(), 2u) << "the old button stays on the page";
    page.RemoveButton(first);
    EXPECT_EQ(page.GetOnButton("Same"), second) << "removing the old one leaves the name alone";
    page.RemoveButton("Same");
    EXPECT_EQ(page.GetOnButton("Same"), nullptr);
    EXPECT_EQ(page.GetOnButton(""), nullptr);
    EXPECT_EQ(page.GetOnButton(nullptr), nullptr);
}

// Each disable puts a record of the current states on a stack, and each enable takes the newest
// one back. For plain the first record holds Inactive and the second DisabledAll, so it needs two
// enables to become usable. The removed button stood in both records and must be dropped from
// them, or the enables would reach it.
TEST_F(PageButtons, DisablingAllNestsAndEnablingRestoresTheRecordedStates)
{
    OnButton* plain = Make(10, 10, {nullptr, Square()});
    OnButton* alone = Make(40, 10, {nullptr, Square()});
    OnButton* hidden = Make(70, 10, {nullptr, Square()});
    OnButton* removed = Make(100, 10, {nullptr, Square()});
    alone->SetState(OnButton::Disabled);
    hidden->SetState(OnButton::Hidden);
    page.DisableAllButtons();
    page.DisableAllButtons();
    page.RemoveButton(removed);
    for (OnButton* b : {plain, alone})
        EXPECT_EQ(b->GetState(), b == alone ? OnButton::Disabled : OnButton::DisabledAll);
    page.EnableAllButtons();
    EXPECT_EQ(plain->GetState(), OnButton::DisabledAll) << "the second disable recorded state 3";
    page.EnableAllButtons();
    EXPECT_EQ(plain->GetState(), OnButton::Inactive);
    EXPECT_EQ(alone->GetState(), OnButton::Disabled);
    EXPECT_EQ(hidden->GetState(), OnButton::Hidden);
    EXPECT_TRUE(PageButtonsTestAccess::Lists(page).disabledStack.empty());
    page.EnableAllButtons();
    EXPECT_EQ(plain->GetState(), OnButton::Inactive) << "an extra enable changes nothing";
}

TEST_F(PageButtons, DisableButtonLeavesFirstAndEnableButtonRestoresTheNormalState)
{
    TestDescription& d = Describe("Named");
    OnButton* b = AddFor(page, &d, "Named");
    b->SetDynaButton(&d);
    // Focus means the mouse is over the button, so disabling has to run the out sequence first.
    // Enabling later gives Inactive, not the Focus from before.
    b->SetState(OnButton::Focus);
    page.DisableButton("Named");
    EXPECT_EQ(d.runs, std::vector<std::string>{"out/1"});
    EXPECT_EQ(b->GetState(), OnButton::Disabled);
    page.EnableButton("Named");
    EXPECT_EQ(b->GetState(), OnButton::Inactive);
    page.DisableButton("Missing");
    page.SetButtonPressed("Named", 1);
    EXPECT_EQ(b->GetStateSet(), OnButton::StateSet1);
}

TEST_F(PageButtons, ShortcutKeysRunTheClickSequencesAndTheLaterKeyWins)
{
    TestDescription& first = Describe("First");
    TestDescription& second = Describe("Second");
    page.ActivateButtonClickKey("k", &first);
    page.ActivateButtonClickKey("k", &second);
    page.ActivateButtonRClickKey("r", &first);
    bool handled = false;
    page.ExecuteButtonKeyClick('k', 0, handled);
    EXPECT_TRUE(handled);
    // Cleared so that an unknown key can be seen to leave it false. It is still false when the
    // right-click key is tried, so the true below comes from that call.
    handled = false;
    page.ExecuteButtonKeyClick('x', 0, handled);
    EXPECT_FALSE(handled);
    page.ExecuteButtonKeyRClick('r', 0, handled);
    EXPECT_TRUE(handled);
    EXPECT_TRUE(second.runs == std::vector<std::string>{"click/4"});
    EXPECT_TRUE(first.runs == std::vector<std::string>{"rclick/4"});
}

// The collection is sorted by z-order, so a change has to move the entry, not just the number in
// the button. The second button then shares the value 9 with the moved one, and removal must pick
// the right entry of the two.
TEST_F(PageButtons, ZOrderChangesMoveTheButtonInTheCollection)
{
    OnButton* b = Make(10, 10, {nullptr, Square()}, 3);
    page.ChangeZOrderOfButtonTo(b, 9);
    auto& byZ = PageButtonsTestAccess::Lists(page).byZOrder;
    ASSERT_EQ(byZ.size(), 1u);
    EXPECT_EQ(byZ.begin()->first, 9);
    Tick();
    EXPECT_EQ(b->GetCurrentActObj()->GetZOrder(), 9);
    OnButton* other = Make(30, 10, {nullptr, Square()}, 9);
    page.RemoveButton(b);
    ASSERT_EQ(byZ.size(), 1u) << "a moved button leaves the collection from its new place";
    EXPECT_EQ(byZ.begin()->second, other);
    Tick();
}

// A drag begins when the mouse has moved and enough time has passed; either alone does nothing.
// The press is staged in the lists, its time set back by 1000 ms, and the mouse then moved 3
// pixels. The last two calls both meet the conditions, yet the sequence may run only once.
TEST_F(PageButtons, HeldButtonsBeginTheirDragOnceAfterTheMouseMovedAndTimePassed)
{
    TestDescription& d = Describe("Drag");
    OnButton* b = AddFor(page, &d, "Drag", {-50, -50, 50, 50});
    b->SetDynaButton(&d);
    Tick();
    auto& lists = PageButtonsTestAccess::Lists(page);
    MouseAt(15, 15);
    b->SetActive();
    lists.lPressed = b;
    lists.lPressPos = {15, 15};
    lists.lPressTime = timeGetTime();
    d.runs.clear();
    page.TrackPressedButtons();
    EXPECT_TRUE(d.runs.empty()) << "neither moved nor held long";
    lists.lPressTime = timeGetTime() - 1000;
    page.TrackPressedButtons();
    EXPECT_TRUE(d.runs.empty()) << "held long but not moved";
    MouseAt(18, 15);
    page.TrackPressedButtons();
    page.TrackPressedButtons();
    EXPECT_EQ(std::count(d.runs.begin(), d.runs.end(), "begindrag/3"), 1);
}

// A button left alone gets its recorded state back without the mouse: Focus becomes Inactive,
// DisabledTrackedOver becomes DisabledTracked. A state set in between wins over the record, as
// Disabled, Hidden and Inactive show, but a recorded Disabled wins over DisabledTracked.
TEST_F(PageButtons, EnablingAllRestoresEachRecordedStateByWhatTheButtonIsNow)
{
    struct Case {
        int before;  // the state when the buttons are disabled
        int between; // set while they are disabled; -1: left alone
        int after;
    } cases[] = {
        {OnButton::Inactive, -1, OnButton::Inactive},
        {OnButton::Focus, -1, OnButton::Inactive},
        {OnButton::DisabledTracked, -1, OnButton::DisabledTracked},
        {OnButton::DisabledTrackedOver, -1, OnButton::DisabledTracked},
        {OnButton::Inactive, OnButton::Disabled, OnButton::Disabled},
        {OnButton::Inactive, OnButton::Hidden, OnButton::Hidden},
        {OnButton::Disabled, OnButton::Inactive, OnButton::Inactive},
        {OnButton::Disabled, OnButton::DisabledTracked, OnButton::Disabled},
        {OnButton::Frozen, -1, OnButton::Frozen},
    };
    for (const Case& c : cases) {
        OnButton* b = Make(10, 10, {nullptr, Square()});
        b->SetState(OnButton::State(c.before));
        page.DisableAllButtons();
        if (c.between >= 0)
            b->SetState(OnButton::State(c.between));
        page.EnableAllButtons();
        EXPECT_EQ(b->GetState(), c.after) << c.before << " then " << c.between;
        // Removed and flushed row by row, because DisableAllButtons works on the whole page and
        // would take earlier buttons along.
        page.RemoveButton(b);
        page.FlushKilledButtons();
    }
}

TEST_F(PageButtons, ThePollEntersTheTopmostButtonUnderTheMouseAndLeavesTheOthers)
{
    OnButton* low = Make(10, 10, {nullptr, Square()}, 1);
    OnButton* high = Make(20, 20, {nullptr, Square()}, 2);
    Tick();
    auto& entered = PageButtonsTestAccess::Lists(page).entered;
    struct Step {
        int x, y;
        int low, high;
        OnButton* in;
    } steps[] = {
        {25, 25, OnButton::Inactive, OnButton::Focus, high},
        {12, 12, OnButton::Focus, OnButton::Inactive, low},
        {100, 100, OnButton::Inactive, OnButton::Inactive, nullptr},
        {35, 35, OnButton::Inactive, OnButton::Focus, high},
    };
    // The steps build on each other, as each starts with the button the last one entered. At (25,
    // 25) both squares lie under the mouse and the one with z-order 2 wins; at (12, 12) only the
    // lower one does, so the poll leaves high and enters low.
    for (const Step& s : steps) {
        MouseAt(s.x, s.y);
        page.PollMouseOver();
        EXPECT_EQ(low->GetState(), s.low) << s.x;
        EXPECT_EQ(high->GetState(), s.high) << s.x;
        EXPECT_EQ(entered, s.in ? std::vector<OnButton*>{s.in} : std::vector<OnButton*>{}) << s.x;
        EXPECT_EQ(page.GetMouseOverButton(), s.in) << s.x;
    }
    high->SetDragMinMax(-100, -100, 100, 100);
    high->SetActive();
    // The poll looks at the pressed button as the page knows it, so the press is entered here by
    // hand. (12, 12) entered low in the steps above; now the drag keeps high.
    PageButtonsTestAccess::Lists(page).lPressed = high;
    MouseAt(12, 12);
    page.PollMouseOver();
    EXPECT_EQ(entered, std::vector<OnButton*>{high}) << "a dragged button keeps the mouse";
    EXPECT_EQ(low->GetState(), OnButton::Inactive);
    PageButtonsTestAccess::Lists(page).lPressed = nullptr;
}

TEST_F(PageButtons, MenusOpenUnderTheirNamesAndAnotherOpeningReplacesTheOpenOne)
{
    auto* first = new ActiveMenu(&page, "File");
    EXPECT_EQ(page.MenuOn("File", first), first) << "a menu the description lacks: the handler given";
    EXPECT_EQ(page.FindMenu("File"), first);
    auto* second = new ActiveMenu(&page, "File");
    EXPECT_EQ(page.MenuOn("File", second), second);
    EXPECT_EQ(page.MenuOn("File", second), second) << "the open handler given again stays";
    EXPECT_EQ(page.FindMenu("File"), second);
    // The close event goes to the menu's ID, as if the menu had closed itself. The MenuOff after
    // it meets a name that is no longer open.
    CommonObjectEventManager::staticSendEvent(0, second->GetID(), EVT_CO_MENU_CLOSED, nullptr, 0, 0);
    EXPECT_EQ(page.FindMenu("File"), nullptr) << "a closed menu is switched off";
    page.MenuOff("File");
    auto* edit = new ActiveMenu(&page, "Edit");
    page.MenuOn("Edit", edit);
    // The same handler under a second name moves there: Edit is given up, so one menu is not
    // listed twice.
    page.MenuOn("Tools", edit);
    EXPECT_EQ(page.FindMenu("Edit"), nullptr) << "a handler is open under one name only";
    EXPECT_EQ(page.FindMenu("Tools"), edit) << "the page deletes it as it goes";
}

} // namespace
