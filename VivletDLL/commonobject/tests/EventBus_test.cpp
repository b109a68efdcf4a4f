/*
 * Checks the static event bus behind CommonObjectEventManager: direct sends that bring back an
 * answer at once, posts that wait in a queue, a second queue for delayed events, dispatchers found
 * by name, and callbacks that turn into events. Recording objects stand at the receiving end;
 * their answers or their handler decide whether an event counts as handled, and their seen list
 * shows what arrived. Posted events move when a test calls staticDispatchEvents, delayed ones when
 * it calls staticDispatchDelayedEvents, so a test controls the moment of delivery. The bus lives
 * as long as some manager does.
 */
#include "FakeCommonObjects.h"

#include "commonobject/CODispatcher.h"
#include "win32/Time.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

class EventBus : public testing::Test {
protected:
    // Keeps the bus and its Idle and Broadcast dispatchers alive while a test runs.
    CommonObjectEventManager manager{nullptr};
};

TEST_F(EventBus, SendAnswersWithTheReceiverFieldWhenHandled)
{
    RecordingObject target;
    target.answers = {0x5001};
    // Four sends: one that is handled and returns the receiver's ID, one with a code missing from
    // answers, one to receiver 0, and one to an ID that belongs to no object. The last three
    // return 0.
    struct Case {
        long to;
        unsigned code;
        long expected;
    } cases[] = {
        {target.GetID(), 0x5001, target.GetID()},
        {target.GetID(), 0x5002, 0},
        {0, 0x5001, 0},
        {target.GetID() + 1000, 0x5001, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommonObjectEventManager::staticSendEvent(7, c.to, c.code, nullptr, 0, 0), c.expected)
            << std::hex << c.code << " to " << c.to;
    // Two records and not one: the refused 0x5002 was still delivered, since seen logs arrivals
    // and not successes.
    ASSERT_EQ(target.seen.size(), 2u) << "nothing reaches an unregistered or zero receiver";
    EXPECT_EQ(target.seen[0].sender, 7);

    // The result of a send is read from the event after the handler has run, so a handler can
    // return any number it likes in place of its object's ID.
    target.handler = [](COEvent* e) {
        e->receiver = 1234; // an answer written into the event
        return true;
    };
    EXPECT_EQ(CommonObjectEventManager::SendSimpleEvent(target.GetID(), 0x5003, 9L), 1234);
}

TEST_F(EventBus, RedeliveryReplacesOrKeepsTheReceiver)
{
    RecordingObject a, b;
    a.answers = b.answers = {0x5001};
    COEvent e{};
    e.receiver = a.GetID();
    e.code = 0x5001;
    // A second argument of 0 keeps the receiver already in the event. A nonzero one is written
    // into the caller's event, so after the next send e.receiver holds b's ID.
    EXPECT_TRUE(CommonObjectEventManager::staticSendEvent(&e, 0));
    EXPECT_EQ(e.receiver, a.GetID());
    EXPECT_TRUE(CommonObjectEventManager::staticSendEvent(&e, b.GetID()));
    EXPECT_EQ(e.receiver, b.GetID());
    EXPECT_EQ(b.seen.size(), 1u);
}

TEST_F(EventBus, SendByDispatcherName)
{
    RecordingObject listener;
    listener.answers = {EVT_CO_FILTER_THREAD};
    // A dispatcher comes into being when someone asks for it by name, so this send returns 0 and
    // the one after Request arrives.
    EXPECT_EQ(CommonObjectEventManager::staticSendEvent(0, "ComFilterPictureEvents", EVT_CO_FILTER_THREAD, nullptr, 0, 0), 0)
        << "no dispatcher of that name";
    // A false result does not mean that the subscription failed: the next send reaches the
    // listener.
    EXPECT_FALSE(listener.Request("ComFilterPictureEvents"));
    // The event is addressed to the dispatcher's ID, but the answer names the listener that
    // handled it.
    EXPECT_EQ(CommonObjectEventManager::SendSimpleEvent(
                  CommonObjectEventManager::staticGetDispatcher("ComFilterPictureEvents"), EVT_CO_FILTER_THREAD, 1L),
        listener.GetID());
    ASSERT_EQ(listener.seen.size(), 1u);
    EXPECT_EQ(listener.seen[0].data, 1);
}

TEST_F(EventBus, PostCopiesTheBlockAtOnceAndFreesItAfterDispatch)
{
    RecordingObject target;
    char seen[8] = {};
    for (bool answer : {false, true}) {
        // The bytes are copied out during delivery because the block is freed after the dispatch;
        // a pointer kept for later would dangle. Both answers are tried, as handled and unhandled
        // events must carry the same block.
        target.handler = [&](COEvent* e) {
            std::memcpy(seen, e->Pointer(), 8);
            return answer;
        };
        char buffer[8] = "abcdefg";
        CommonObjectEventManager::staticPostEvent(0, target.GetID(), 0x5001, buffer, 8, 0);
        // Overwriting the buffer between post and dispatch proves that the post took a copy; a bus
        // that kept the pointer would deliver "changed".
        std::strcpy(buffer, "changed");
        CommonObjectEventManager::staticDispatchEvents(1);
        EXPECT_STREQ(seen, "abcdefg");
    }
    // A post with length 0 passes the data word as it is.
    target.handler = nullptr;
    // The copying handler has to be gone before this post, or it would read 8 bytes from address
    // 77.
    CommonObjectEventManager::staticPostEvent(0, target.GetID(), 0x5002, reinterpret_cast<void*>(77), 0, 0);
    CommonObjectEventManager::staticDispatchEvents(1);
    EXPECT_EQ(target.seen.back().data, 77);
}

TEST_F(EventBus, PostsToReceiversThatDiedAreDroppedWithTheirBlocks)
{
    // Held by pointer so that the receiver can die between post and dispatch.
    auto gone = std::make_unique<RecordingObject>();
    RecordingObject alive;
    long id = gone->GetID();
    char block[32] = {};
    size_t held = CommonObjectEventManager::staticHeldBlocks();
    // One block goes into each queue, so both dispatch calls have to release what was meant for a
    // dead receiver before the count is back at held.
    CommonObjectEventManager::staticPostEvent(0, id, 0x5001, block, sizeof block, 0);
    CommonObjectEventManager::staticPostEvent(0, id, 0x5001, block, sizeof block, CO_ROUTE_DELAYED);
    EXPECT_EQ(CommonObjectEventManager::staticHeldBlocks(), held + 2);
    gone.reset();
    CommonObjectEventManager::staticDispatchEvents(1);
    CommonObjectEventManager::staticDispatchDelayedEvents(0);
    EXPECT_EQ(CommonObjectEventManager::staticHeldBlocks(), held);
    EXPECT_TRUE(alive.seen.empty()) << "nobody else receives them";
}

TEST_F(EventBus, HandlersPostIntoTheSameDispatchButDelayedEventsWait)
{
    RecordingObject target;
    target.handler = [&](COEvent* e) {
        // This check ends the chain. Without it each delivery would post again, and the dispatch,
        // which also delivers what handlers post, would not finish.
        if (e->code == 0x5001) {
            target.PostEvent(target.GetID(), 0x5002, 0L);
            target.PostRoutedEvent(target.GetID(), CO_ROUTE_DELAYED, 0x5003, 0L);
        }
        return false;
    };
    CommonObjectEventManager::staticPostEvent(0, target.GetID(), 0x5001, nullptr, 0, 0);
    CommonObjectEventManager::staticDispatchEvents(1);
    ASSERT_EQ(target.seen.size(), 2u);
    EXPECT_EQ(target.seen[1].code, 0x5002u);
    CommonObjectEventManager::staticDispatchDelayedEvents(0);
    ASSERT_EQ(target.seen.size(), 3u);
    EXPECT_EQ(target.seen[2].code, 0x5003u);
}

TEST_F(EventBus, QueuesAreFirstInFirstOut)
{
    RecordingObject a, b;
    // Odd codes go to a and even ones to b, so the order is checked across receivers: a queue for
    // each receiver would give 0x5001, 0x5003, 0x5002, 0x5004.
    for (unsigned code = 0x5001; code <= 0x5004; ++code)
        CommonObjectEventManager::staticPostEvent(0, code % 2 ? a.GetID() : b.GetID(), code, nullptr, 0, 0);
    std::vector<unsigned> order;
    a.handler = b.handler = [&](COEvent* e) {
        order.push_back(e->code);
        return false;
    };
    CommonObjectEventManager::staticDispatchEvents(1);
    EXPECT_EQ(order, (std::vector<unsigned>{0x5001, 0x5002, 0x5003, 0x5004}));
}

TEST_F(EventBus, DisablingCountsAndKeepsEventsQueued)
{
    RecordingObject target;
    CommonObjectEventManager::staticPostEvent(0, target.GetID(), 0x5001, nullptr, 0, 0);
    CommonObjectEventManager::staticPostEvent(0, target.GetID(), 0x5002, nullptr, 0, CO_ROUTE_DELAYED);
    CommonObjectEventManager::staticDisableDispatchingEvents(true);
    CommonObjectEventManager::staticDisableDispatchingEvents(true);
    // Two disables less one enable leave a count of 1, so dispatching stays off until the next
    // enable.
    CommonObjectEventManager::staticDisableDispatchingEvents(false);
    EXPECT_TRUE(CommonObjectEventManager::staticIsEventDispatchingDisabled());
    CommonObjectEventManager::staticDispatchEvents(1);
    CommonObjectEventManager::staticDispatchDelayedEvents(0);
    EXPECT_TRUE(target.seen.empty());
    CommonObjectEventManager::staticDisableDispatchingEvents(false);
    CommonObjectEventManager::staticDispatchEvents(1);
    CommonObjectEventManager::staticDispatchDelayedEvents(0);
    EXPECT_EQ(target.seen.size(), 2u);
}

TEST_F(EventBus, IdleEventsGoToIdleReceiversAfterThePostedOnes)
{
    RecordingObject idler, poster;
    CommonObjectEventManager::staticDispatchEvents(5);
    EXPECT_TRUE(idler.idleTimes.empty());

    idler.RequestIdleEvents();
    // What an idle handler posts is delivered in the same dispatch.
    idler.handler = [&](COEvent* e) {
        if (e->code == EVT_CO_IDLE)
            idler.PostEvent(poster.GetID(), 0x5001, 0L);
        // The qualified call goes straight to the base class; an unqualified one would go through
        // the virtual HandleEvent, which is the way into this handler.
        return idler.CommonObjectBase::HandleEvent(e);
    };
    CommonObjectEventManager::staticPostEvent(0, poster.GetID(), 0x5000, nullptr, 0, 0);
    CommonObjectEventManager::staticDispatchEvents(1234);
    ASSERT_EQ(idler.idleTimes.size(), 1u);
    EXPECT_EQ(idler.idleTimes[0], 1234u);
    // 0x5000 was waiting before the dispatch and comes first. 0x5001 is posted during the idle
    // round and still arrives, so the queue is served again after that round.
    ASSERT_EQ(poster.seen.size(), 2u);
    EXPECT_EQ(poster.seen[1].code, 0x5001u);
    EXPECT_EQ(idler.seen[0].receiver, idler.GetID());

    // Read before the dispatch to give a lower bound, as the exact time the bus will use cannot be
    // known here.
    DWORD before = timeGetTime();
    CommonObjectEventManager::staticDispatchEvents(0);
    ASSERT_EQ(idler.idleTimes.size(), 2u);
    EXPECT_GE(idler.idleTimes[1], before) << "time 0 stands for the present time";

    idler.UnrequestIdleEvents();
    CommonObjectEventManager::staticDispatchEvents(9);
    EXPECT_EQ(idler.idleTimes.size(), 2u);
}

TEST_F(EventBus, BroadcastsReachEveryWidgetThatAskedForThem)
{
    FakeWidget a(&manager, 0, 0, 1, 1), b(&manager, 0, 0, 1, 1);
    EXPECT_TRUE(a.RequestBroadcasts());
    EXPECT_TRUE(b.RequestBroadcasts());
    CommonObjectEventManager::SendRoutedEvent(CommonObjectEventManager::staticGetDispatcher("Broadcast"), CO_ROUTE_ALL,
        0x5001, 0L);
    EXPECT_EQ(a.seen.size(), 1u);
    EXPECT_EQ(b.seen.size(), 1u);
    // From here the counts part: a stays at 1 while b goes on to 2.
    EXPECT_TRUE(a.UnrequestBroadcasts());
    CommonObjectEventManager::SendRoutedEvent(CommonObjectEventManager::staticGetDispatcher("Broadcast"), CO_ROUTE_ALL,
        0x5001, 0L);
    EXPECT_EQ(a.seen.size(), 1u);
    EXPECT_EQ(b.seen.size(), 2u);
}

TEST_F(EventBus, CallbacksOfSpritesAndButtons)
{
    FakeWidget widget(&manager, 0, 0, 1, 1);
    // The user word of these callbacks carries an object ID, not an address.
    void* user = reinterpret_cast<void*>(widget.GetID());
    // A position change is queued and needs the dispatch below, while the kill callback further
    // down is seen without one.
    CommonObjectEventManager::staticPosChangeCallback(user, 12, -3);
    CommonObjectEventManager::staticDispatchEvents(1);
    ASSERT_EQ(widget.seen.size(), 1u);
    EXPECT_EQ(widget.seen[0].code, EVT_CO_POS_CHANGED);
    EXPECT_EQ(widget.seen[0].sender, widget.GetID());
    EXPECT_EQ(widget.seen[0].data, COPackXY(12, -3));

    RecordingObject target;
    target.SetNotifyID(widget.GetID());
    // The user word names the dying object, but the event goes to that object's notify ID, here
    // the widget. The cast on the null pointer selects the overload for buttons.
    CommonObjectEventManager::staticKillCallback(reinterpret_cast<void*>(target.GetID()), static_cast<OnButton*>(nullptr));
    ASSERT_EQ(widget.seen.size(), 2u);
    EXPECT_EQ(widget.seen[1].code, EVT_CO_CHILD_KILLED);
    CommonObjectEventManager::staticKillCallback(reinterpret_cast<void*>(999), nullptr, false, nullptr);
    EXPECT_EQ(widget.seen.size(), 2u);
}

TEST(EventBusLifecycle, TheLastManagerFreesTheBusOwnDispatchersOnly)
{
    // Made by the test before there is a manager, so the bus must leave it alone when it frees its
    // own dispatchers.
    auto hostDispatcher = std::make_unique<CODispatcher>("PageEventDispatcher");
    long idle, broadcast, requested;
    RecordingObject subscriber;
    {
        // Both managers end at the closing brace; the IDs are kept outside the block so that they
        // can be looked up afterwards.
        CommonObjectEventManager first(nullptr), second(nullptr);
        idle = CommonObjectEventManager::staticGetDispatcher("Idle");
        broadcast = CommonObjectEventManager::staticGetDispatcher("Broadcast");
        EXPECT_NE(idle, 0);
        EXPECT_NE(broadcast, 0);
        // A dispatcher made for a subscriber's request belongs to the bus as well and goes with
        // it, although the subscriber lives on.
        subscriber.Request("Mine");
        requested = CommonObjectEventManager::staticGetDispatcher("Mine");
    }
    for (long id : {idle, broadcast, requested})
        EXPECT_EQ(CommonObjectBase::FindObjectByID(id), nullptr);
    EXPECT_EQ(CommonObjectEventManager::staticGetDispatcher("Idle"), 0);
    EXPECT_EQ(CommonObjectEventManager::staticGetDispatcher("Mine"), 0);
    EXPECT_EQ(CommonObjectEventManager::staticGetDispatcher("PageEventDispatcher"), hostDispatcher->GetID())
        << "the host's dispatcher is the host's";

    CommonObjectEventManager again(nullptr);
    long newIdle = CommonObjectEventManager::staticGetDispatcher("Idle");
    EXPECT_NE(newIdle, 0);
    // The new bus has a new Idle dispatcher with another ID, so an ID must be looked up again and
    // not kept across the end of the last manager.
    EXPECT_NE(newIdle, idle);
}

} // namespace
