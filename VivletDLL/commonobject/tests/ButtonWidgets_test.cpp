/*
 * Exercises button, mask and sprite widgets on a page with an event manager, from the events they
 * send to the state they report once their button or sprite is gone. A test creates a widget,
 * usually hands it to Keep for deletion at teardown, then drives it by mouse position, button
 * state or idle time. RecordingObject receivers collect the resulting events for comparison.
 * Tick() comes between a change and the checks that depend on the page having processed it.
 */
#include "ButtonFixture.h"
#include "FakeCommonObjects.h"

#include "commonobject/CommonObjectButton.h"
#include "commonobject/CommonObjectMask.h"
#include "commonobject/CommonObjectObject.h"
#include "commonobject/OnButtonWithClick.h"
#include "runtime/TransformMatrix.h"
#include "win32/MessageBox.h"

#include <cstring>

namespace {

// Widgets of a page with an event manager; the widgets go before the page's buttons are flushed.
class ButtonWidgets : public ButtonFixture {
protected:
    void TearDown() override
    {
        for (CommonObjectBase* widget : widgets)
            delete widget;
        ButtonFixture::TearDown();
    }
    // Passes ownership to the fixture and returns the same pointer with its own type. A kept
    // widget must not be deleted by the test, or teardown would delete it twice.
    template <class W> W* Keep(W* widget)
    {
        widgets.push_back(widget);
        return widget;
    }
    CommonObjectButton* WidgetButton(int x = 40, int y = 40)
    {
        return Keep(new CommonObjectButton(&manager, 2, Square(), Square(), Square(), x, y));
    }
    // Posts the trigger events due at time and returns how many arrived.
    size_t IdleAt(CommonObjectButton* button, RecordingObject& receiver, unsigned long time)
    {
        // The receiver keeps its events from earlier calls, so only the growth of its list belongs
        // to this tick.
        const size_t before = receiver.seen.size();
        button->OnIdle(time);
        CommonObjectEventManager::staticDispatchEvents(time);
        return receiver.seen.size() - before;
    }

    CommonObjectEventManager manager{&page};
    std::vector<CommonObjectBase*> widgets;
};

TEST_F(ButtonWidgets, AHeldButtonPostsItsTriggerAtOnceAfterTheFirstDelayAndThenEveryInterval)
{
    RecordingObject receiver;
    CommonObjectButton* b = WidgetButton();
    ASSERT_TRUE(b->RequestTriggerEvents(receiver.GetID(), 0x4000, 77, 500, 100));
    // The test gives the idle ticks itself.
    b->UnrequestIdleEvents();
    // With a first delay of 500 and an interval of 100, the press at 1000 posts at once and makes
    // 1500 the next due time; the post at 1500 then makes it 1600, so 1599 yields nothing. The
    // late tick at 2000 leaves the next event due at 2000, so a second tick at that same time
    // posts again and moves the due time to 2100.
    struct Step {
        bool held;
        unsigned long time;
        size_t posted;
    } steps[] = {
        {false, 900, 0},
        {true, 1000, 1}, {true, 1200, 0}, {true, 1500, 1}, {true, 1599, 0},
        {true, 2000, 1}, // late for 1600: one event, and the next is due at max(1700, 2000)
        {true, 2000, 1}, {true, 2099, 0}, {true, 2100, 1},
        {false, 2150, 0}, // released: the series stops
        {true, 3000, 1},  // pressed again: at once
    };
    for (const Step& s : steps) {
        b->GetOnButton()->SetState(s.held ? OnButton::Active : OnButton::Inactive);
        EXPECT_EQ(IdleAt(b, receiver, s.time), s.posted) << s.time;
    }
    ASSERT_FALSE(receiver.seen.empty());
    EXPECT_EQ(receiver.seen[0].code, 0x4000u);
    EXPECT_EQ(receiver.seen[0].data, 77);
    EXPECT_EQ(receiver.seen[0].sender, b->GetID());
}

TEST_F(ButtonWidgets, TheTriggerRecordHoldsItsFieldsWithoutGaps)
{
    CommonObjectButton* b = WidgetButton();
    // The value needs more than 32 bits, so storing it in a narrower field would show up in the
    // comparison below.
    const long value = 0x123456789AB;
    ASSERT_TRUE(b->RequestRTriggerEvents(0x10000042, 0x4004, value, 500, 100));
    long length = 0;
    auto* record = static_cast<const unsigned char*>(b->GetAdditionalData("bRTrI", &length));
    ASSERT_NE(record, nullptr);
    // The fields take 4 + 4 + 8 + 4 + 4 + 4 = 28 bytes. An ordinary struct with an 8-byte aligned
    // member would be padded to 32.
    ASSERT_EQ(length, 28);
    int32_t receiver, firstDelay, interval;
    uint32_t code, nextDue;
    int64_t stored;
    // Copying by byte offset avoids relying on the alignment of the record or on the layout of a
    // struct.
    std::memcpy(&receiver, record, 4);
    std::memcpy(&code, record + 4, 4);
    std::memcpy(&stored, record + 8, 8);
    std::memcpy(&firstDelay, record + 16, 4);
    std::memcpy(&interval, record + 20, 4);
    std::memcpy(&nextDue, record + 24, 4);
    EXPECT_EQ(receiver, 0x10000042);
    EXPECT_EQ(code, 0x4004u);
    EXPECT_EQ(stored, value);
    EXPECT_EQ(firstDelay, 500);
    EXPECT_EQ(interval, 100);
    // No idle tick has posted anything yet, so the due time is still zero.
    EXPECT_EQ(nextDue, 0u);
}

TEST_F(ButtonWidgets, ADumpRecreatesTheReferenceByName)
{
    CommonObjectButton* b = WidgetButton();
    EXPECT_EQ(b->DumpSequence(false, nullptr, 0), nullptr) << "no name, no dump";
    b->SetName("Play");
    char buffer[300];
    EXPECT_STREQ(b->DumpSequence(true, buffer, sizeof buffer), "Call(%COBUTTON%,\"Play\")") << "no data: short form";
    b->SetAdditionalData("k", 5);
    // With false as first argument the short form is returned even though the button now has data.
    EXPECT_STREQ(b->DumpSequence(false, buffer, sizeof buffer), "Call(%COBUTTON%,\"Play\")");
    // With no buffer given, the dump allocates its own, which the caller must release with
    // delete[].
    char* dumped = b->DumpSequence(true, nullptr, 0);
    ASSERT_NE(dumped, nullptr);
    // The 22 characters compared run up to and including the bar, which separates the name from
    // the data; the data's encoding is left open.
    EXPECT_EQ(std::strncmp(dumped, "Call(%COBUTTON%,\"Play|", 22), 0) << dumped;
    delete[] dumped;
    EXPECT_EQ(b->DumpSequence(true, buffer, 100), nullptr) << "too small for name, data and 256";
}

TEST_F(ButtonWidgets, AWidgetButtonAnswersAClickThroughTheBridge)
{
    RecordingObject clicks;
    CommonObjectButton* b = WidgetButton();
    // The cast is unchecked and relies on the widget having created its button as an
    // OnButtonWithClick.
    auto* bridge = static_cast<OnButtonWithClick*>(b->GetOnButton());
    bridge->SetClickCallback(clicks.GetID());
    bridge->SetDnDCallback(clicks.GetID());
    Tick();
    MouseAt(45, 45);
    EXPECT_TRUE(bridge->IsAtAndEnabled(45, 45));
    bridge->SetActive();
    EXPECT_TRUE(b->IsActive());
    bridge->Click();
    bridge->SetInactive(true, true);
    EXPECT_TRUE(b->HasFocus());
    bridge->BeginDrag();
    // Only the click and the start of the drag reach the receiver; activating and deactivating the
    // button add no event to its list.
    ASSERT_EQ(clicks.seen.size(), 2u);
    EXPECT_EQ(clicks.seen[0].code, unsigned(EVT_CO_CLICKED));
    EXPECT_EQ(clicks.seen[1].code, unsigned(EVT_CO_BEGIN_DRAG));
}

TEST_F(ButtonWidgets, AWidgetLearnsOfItsButtonsDeath)
{
    CommonObjectButton* b = WidgetButton();
    EXPECT_FALSE(b->IsObjectType(0));
    EXPECT_TRUE(b->IsObjectType(3));
    // Removal and flush destroy the button while the widget lives on. The widget must drop its
    // pointer and answer as type 0, with the lowest 16-bit value as its z order.
    page.RemoveButton(b->GetOnButton());
    page.FlushKilledButtons();
    EXPECT_TRUE(b->IsObjectType(0));
    EXPECT_EQ(b->GetOnButton(), nullptr);
    EXPECT_EQ(b->GetZOrder(), -32768);
}

TEST_F(ButtonWidgets, MasksAndZeroSizeButtonsReportTheirSizes)
{
    CommonObjectMask* mask = Keep(new CommonObjectMask(&manager, 3, false, true, false, false, 10, 10, 100, 20, false));
    Tick();
    EXPECT_EQ(mask->GetWidth(), 100);
    EXPECT_EQ(mask->GetHeight(), 20);
    mask->SetWidth(50);
    Tick();
    EXPECT_EQ(mask->GetWidth(), 50);
    EXPECT_TRUE(mask->IsObjectType(6));
    // It gets the same pictures as an ordinary button, yet must report no extent.
    auto* zero = Keep(new CommonObjectZeroSizeButton(&manager, 2, Square(), Square(), Square(), 60, 60));
    Tick();
    EXPECT_EQ(zero->GetWidth(), 0);
    EXPECT_EQ(zero->GetHeight(), 0);
}

TEST_F(ButtonWidgets, AMaskClickGoesToTheMaskAndItsDragMovesAMatrix)
{
    CommonObjectMask* mask = Keep(new CommonObjectMask(&manager, 3, true, true, false, false, 10, 10, 40, 40, false));
    Tick();
    OnButton* button = mask->GetOnButton();
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->HasDragGroup());
    TransformMatrix* matrix = button->GetDragData()->matrix;
    ASSERT_NE(matrix, nullptr);
    // The first SetActive fixes the drag's start at (20, 20). The second, at (30, 25), moves the
    // matrix by the difference, 10 across and 5 down.
    MouseAt(20, 20);
    button->SetActive();
    MouseAt(30, 25);
    button->SetActive();
    EXPECT_EQ(matrix->GetOffsetX(), 10);
    EXPECT_EQ(matrix->GetOffsetY(), 5);
}

TEST_F(ButtonWidgets, AMaskDestroyedInATickLeavesItsPictureToTheButtonUntilTheEndOfTheTick)
{
    // Not passed to Keep, because the test deletes this mask itself.
    auto* mask = new CommonObjectMask(&manager, 3, false, true, true, false, 10, 10, 40, 40, false);
    Tick();
    OnButton* button = mask->GetOnButton();
    ActiveObject* sprite = button->GetCurrentActObj();
    ASSERT_NE(sprite, nullptr);
    delete mask;
    // The queued button and its sprite still see the picture in this tick and the next.
    EXPECT_FALSE(button->IsAt(20, 20));
    Tick();
    // The button is flushed before the deferred sprite deletions, with a tick between them, so
    // each stage of the teardown gets a chance to touch the picture.
    page.FlushKilledButtons();
    Tick();
    ActiveObject::FlushDeferredDeletes();
    SUCCEED() << "the sanitizers see any use of a freed picture";
}

TEST_F(ButtonWidgets, ASpriteWidgetPlacesItsPictureByTheHotSpotAndKillsItsSprite)
{
    Picture* picture = Square(10);
    picture->SetHotspot(2, 3);
    PageButtonsTestAccess::SetProject(page, &project);
    auto* object = Keep(new CommonObjectObject(&manager, 4, picture));
    ActiveObject* sprite = object->GetActiveObject();
    ASSERT_NE(sprite, nullptr);
    object->SetPos(20, 30);
    EXPECT_EQ(object->GetPos().x, 20);
    EXPECT_EQ(object->GetPos().y, 30);
    // The sprite sits at the widget's position plus the hot spot, 20 + 2 = 22, while GetPos still
    // returns the 20 that was set.
    EXPECT_EQ(sprite->GetNextPosition(0).x, 22);
    EXPECT_EQ(object->GetWidth(), 10);
    object->KillObject();
    // The sprite is only marked as killed at this point, so it can still be queried; the widget
    // already reports type 0.
    EXPECT_NE(sprite->GetKillState(), 0);
    EXPECT_TRUE(object->IsObjectType(0));
}

} // namespace
