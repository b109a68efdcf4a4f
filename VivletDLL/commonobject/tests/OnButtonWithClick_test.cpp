/*
 * Checks a button that forwards its mouse, click, double-click and drag-and-drop activity to other
 * common objects, found by ID. Each test builds a button on the fixture's page, sets one or more
 * receivers and calls the button's methods directly. RecordingObject keeps the events that reached
 * a receiver, while TakeCalls tells which page callbacks ran, so a test can see whether an event
 * replaces the page's callback or comes on top of it. The last test covers a separate drawing
 * helper that ignores a picture's hot spot.
 */
#include "ButtonFixture.h"
#include "FakeCommonObjects.h"

#include "commonobject/OnButtonWithClick.h"
#include "win32/Time.h"

namespace {

// Bridge buttons on a page with an event manager; receivers record what reaches them.
class ClickBridge : public ButtonFixture {
protected:
    OnButtonWithClick* Bridge(int x = 40, int y = 40)
    {
        auto* b = new OnButtonWithClick(&page, Square(), 1, x, y);
        b->SetButtonCallbacks(PageCallbacks());
        page.SetOnButton(b);
        return b;
    }
    static OnButton::Callbacks PageCallbacks()
    {
        OnButton::Callbacks c;
        c.down = ButtonTestPage::C(&ButtonTestPage::OnDown);
        c.click = ButtonTestPage::C(&ButtonTestPage::OnClick);
        c.into = ButtonTestPage::C(&ButtonTestPage::OnInto);
        c.outof = ButtonTestPage::C(&ButtonTestPage::OnOutof);
        return c;
    }
    // Empties the record as it reads it, so each call reports just the events since the previous
    // one.
    std::vector<unsigned> Codes(RecordingObject& object)
    {
        std::vector<unsigned> codes;
        for (const SeenEvent& e : object.seen)
            codes.push_back(e.code);
        object.seen.clear();
        return codes;
    }

    // As a member of the derived fixture it is built after the base class and destroyed before it,
    // so the page outlives it.
    CommonObjectEventManager manager{&page};
};

TEST_F(ClickBridge, AMouseReceiverSeesPressReleaseAndMovesWhileTheButtonStillClicks)
{
    RecordingObject mouse;
    OnButtonWithClick* b = Bridge();
    b->SetMouseCallback(mouse.GetID());
    // Set before the press, because the event carries the page's mouse position at that moment.
    MouseAt(45, 46);
    b->SetActive();
    b->SetInactive(true, true);
    b->Click();
    b->CallIntoFunc();
    b->CallOutofFunc();
    EXPECT_EQ(Codes(mouse), (std::vector<unsigned>{EVT_CO_MOUSE_DOWN, EVT_CO_MOUSE_UP, EVT_CO_MOUSE_MOVE_IN,
                                                   EVT_CO_MOUSE_MOVE_OUT}));
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"down", "click"})) << "into and out-of go to the receiver only";
    // Codes emptied the record above, so this new press is entry 0.
    b->SetActive();
    ASSERT_FALSE(mouse.seen.empty());
    EXPECT_EQ(mouse.seen[0].data, COPackXY(45, 46)) << "the page's mouse position";
    EXPECT_EQ(mouse.seen[0].sender, mouse.GetID()) << "without a sender the receiver sends";
}

TEST_F(ClickBridge, AClickReceiverTakesTheClickInsteadOfThePage)
{
    RecordingObject clicks;
    RecordingObject sender;
    OnButtonWithClick* b = Bridge();
    // With a sender set, the event names that object; the receiver's own ID is used when there is
    // none.
    b->SetSender(sender.GetID());
    b->SetClickCallback(clicks.GetID());
    b->Click();
    ASSERT_EQ(clicks.seen.size(), 1u);
    EXPECT_EQ(clicks.seen[0].code, unsigned(EVT_CO_CLICKED));
    EXPECT_EQ(clicks.seen[0].sender, sender.GetID());
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(ClickBridge, ASecondPressInPlaceAndInTimeIsADoubleClickOnlyWithAReceiver)
{
    RecordingObject mouse, doubles;
    OnButtonWithClick* b = Bridge();
    b->SetMouseCallback(mouse.GetID());
    auto& lists = PageButtonsTestAccess::Lists(page);
    MouseAt(45, 45);
    // Makes the page remember a left press on this same button, at the mouse's position and just
    // now, so the next SetActive meets the place, time and button conditions of a double click.
    lists.lPressPos = {45, 45};
    lists.lastLPressed = b;
    lists.lPressTime = timeGetTime();
    b->SetActive();
    EXPECT_EQ(Codes(mouse), std::vector<unsigned>{EVT_CO_MOUSE_DOWN});
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"down"}) << "no double-click receiver: a plain press";
    b->SetDoubleClickCallback(doubles.GetID());
    // Takes the button out of the active state so that the next SetActive is a press again.
    b->SetState(OnButton::Inactive);
    b->SetActive();
    // The mouse receiver still gets its press. The double click goes to its own receiver, and the
    // page's down callback is left out.
    EXPECT_EQ(Codes(mouse), std::vector<unsigned>{EVT_CO_MOUSE_DOWN});
    EXPECT_EQ(Codes(doubles), std::vector<unsigned>{EVT_CO_DOUBLE_CLICKED});
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(ClickBridge, ADragReceiverGivesTheButtonABeginDragThatSendsOnlyForKind3)
{
    RecordingObject dnd;
    OnButtonWithClick* b = Bridge();
    EXPECT_FALSE(b->DoesBeginDrag());
    b->SetDnDCallback(dnd.GetID());
    ASSERT_TRUE(b->DoesBeginDrag());
    // Runs the sequence once for each kind from 0 to 6. A single recorded event shows that the
    // other kinds send nothing.
    for (int kind = 0; kind <= 6; ++kind)
        b->GetBeginDragSeq()->Execute(&page, nullptr, DynaSeq::SeqKind(kind));
    ASSERT_EQ(dnd.seen.size(), 1u);
    EXPECT_EQ(dnd.seen[0].code, unsigned(EVT_CO_BEGIN_DRAG));
    // The event carries the page's address as its data.
    EXPECT_EQ(dnd.seen[0].data, reinterpret_cast<LONG_PTR>(&page));
    b->BeginDrag();
    // The record isn't emptied in between, so 2 means one event from the loop and one from
    // BeginDrag.
    EXPECT_EQ(dnd.seen.size(), 2u) << "the button's begin-drag runs the sequence with kind 3";
    b->SetDnDCallback(0);
    EXPECT_FALSE(b->DoesBeginDrag());
}

TEST_F(ClickBridge, DropsReachTheReceiverWhichSetsTheEffect)
{
    RecordingObject dnd;
    // Writes through the pointer in the event data to the caller's effect variable. The different
    // values, 2 for a drop and 1 for anything else, show which event arrived.
    dnd.handler = [](COEvent* e) {
        auto* data = static_cast<ICommonObject::DnDData*>(e->Pointer());
        *data->effect = e->code == EVT_CO_DROP ? 2 : 1;
        return true;
    };
    OnButtonWithClick* b = Bridge();
    DWORD effect = 0;
    EXPECT_EQ(b->ExecCheckDragDropFunc(nullptr, 1, POINTL{1, 2}, &effect), 0) << "no receiver, no drop function";
    b->SetDnDCallback(dnd.GetID());
    // With a receiver set, the return value is its ID, for the check as for the drop.
    EXPECT_EQ(b->ExecCheckDragDropFunc(nullptr, 1, POINTL{1, 2}, &effect), dnd.GetID());
    EXPECT_EQ(effect, 1u);
    EXPECT_EQ(b->ExecDoDragDropFunc(nullptr, 1, POINTL{1, 2}, &effect), dnd.GetID());
    EXPECT_EQ(effect, 2u);
}

TEST_F(ClickBridge, BlitWithHotspotDrawsAtTheGivenOriginAndKeepsTheHotSpot)
{
    PDibPicture dest(24, 8, 8, 1, 0);
    PDibPicture src(24, 2, 2, 1, 0);
    // Clears the first byte of every pixel, the one the checks read; the other bytes are not
    // looked at.
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            dest.GetDataRow(r, c)[0] = 0;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            src.GetDataRow(r, c)[0] = 77;
    // If this hot spot were applied, the 2 by 2 block would move to columns 2-3 and rows 3-4. It
    // must cover columns 3-4 and rows 4-5, so row 5, column 4 is painted and row 3, column 3 stays
    // 0.
    src.SetHotspot(1, 1);
    BlitWithHotspot(&dest, &src, 3, 4);
    EXPECT_EQ(dest.GetDataRow(4, 3)[0], 77);
    EXPECT_EQ(dest.GetDataRow(5, 4)[0], 77);
    EXPECT_EQ(dest.GetDataRow(3, 3)[0], 0);
    // The source picture must come back with its hot spot as it was set.
    EXPECT_EQ(src.GetHotX(), 1);
    EXPECT_EQ(src.GetHotY(), 1);
}

} // namespace
