/*
 * Checks how a dispatcher passes events on to its receivers and how dispatchers are found by name.
 * Receivers are listed by object ID, so an object can be destroyed while it is still listed; the
 * tests cover what then happens to its entry. Route flags decide how far an event travels and
 * which answer the sender gets. The names live in a static registry shared by the whole process,
 * so a dispatcher has to give its name up when it is destroyed.
 */
#include "FakeCommonObjects.h"

#include "commonobject/CODispatcher.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class Dispatching : public testing::Test {
protected:
    // Built without a page, which is enough for widgets that merely need to belong to a manager.
    CommonObjectEventManager manager{nullptr};
};

TEST_F(Dispatching, RouteFlagsDecideWhoGetsTheEventAndWhatTheSendAnswers)
{
    struct Case {
        unsigned short flags;
        bool cAnswers;
        std::vector<int> reached; // indexes of a, b, c
        int answeredBy;           // -1: the send answers 0
    } cases[] = {
        {0, false, {0, 1}, 1},
        {0, true, {0, 1}, 1},
        {CO_ROUTE_ALL, true, {0, 1, 2}, 2},
        {CO_ROUTE_ALL, false, {0, 1, 2}, -1},
    };
    for (const Case& c : cases) {
        // Made afresh for each case, which works because the name "Fan" becomes free again when
        // the previous dispatcher is destroyed.
        CODispatcher dispatcher("Fan");
        RecordingObject receivers[3];
        receivers[1].answers = {0x5001};
        if (c.cAnswers)
            receivers[2].answers = {0x5001};
        for (RecordingObject& r : receivers)
            dispatcher.AddReceiver(r.GetID());
        long result = CommonObjectEventManager::staticSendEvent(0, "Fan", 0x5001, nullptr, 0, c.flags);
        std::vector<int> reached;
        for (int i = 0; i < 3; ++i)
            if (!receivers[i].seen.empty())
                reached.push_back(i);
        EXPECT_EQ(reached, c.reached) << "flags " << c.flags;
        EXPECT_EQ(result, c.answeredBy < 0 ? 0 : receivers[c.answeredBy].GetID()) << "flags " << c.flags;
    }
}

TEST_F(Dispatching, SamePageRouteSkipsReceiversOfOtherPages)
{
    // Both managers are built with a null page, yet their widgets count as being on different
    // pages. The manager therefore tells pages apart.
    CommonObjectEventManager other(nullptr);
    CODispatcher dispatcher;
    FakeWidget sender(&manager, 0, 0, 1, 1), mine(&manager, 0, 0, 1, 1), theirs(&other, 0, 0, 1, 1);
    RecordingObject pageless;
    dispatcher.AddReceiver(theirs.GetID());
    dispatcher.AddReceiver(mine.GetID());
    dispatcher.AddReceiver(pageless.GetID());
    sender.SendRoutedEvent(dispatcher.GetID(), CO_ROUTE_ALL | CO_ROUTE_SAME_PAGE, 0x5001, 0L);
    EXPECT_TRUE(theirs.seen.empty());
    EXPECT_EQ(mine.seen.size(), 1u);
    EXPECT_TRUE(pageless.seen.empty());

    // A sender without a page reaches nobody.
    EXPECT_EQ(pageless.SendRoutedEvent(dispatcher.GetID(), CO_ROUTE_ALL | CO_ROUTE_SAME_PAGE, 0x5001, 0L), 0);
    EXPECT_EQ(mine.seen.size(), 1u);
}

TEST_F(Dispatching, ReceiversAddedTwiceGetEventsTwiceAndGoTogether)
{
    CODispatcher dispatcher;
    RecordingObject r;
    dispatcher.AddReceiver(r.GetID());
    dispatcher.AddReceiver(r.GetID());
    CommonObjectEventManager::SendRoutedEvent(dispatcher.GetID(), CO_ROUTE_ALL, 0x5001, 0L);
    EXPECT_EQ(r.seen.size(), 2u);
    EXPECT_TRUE(dispatcher.RemoveReceiver(r.GetID()));
    EXPECT_FALSE(dispatcher.ExistsReceiver(r.GetID()));
    // Removal writes zeros over both entries instead of shortening the list, so positions stay
    // valid for a delivery in progress. Zero entries receive nothing, and RemoveAll is what
    // empties the list.
    EXPECT_EQ(dispatcher.GetCount(), 2) << "removed entries stay as zeros";
    EXPECT_EQ(dispatcher.GetNthID(0), 0);
    EXPECT_FALSE(dispatcher.RemoveReceiver(r.GetID()));
    CommonObjectEventManager::SendRoutedEvent(dispatcher.GetID(), CO_ROUTE_ALL, 0x5001, 0L);
    EXPECT_EQ(r.seen.size(), 2u);
    dispatcher.RemoveAll();
    EXPECT_EQ(dispatcher.GetCount(), 0);
}

TEST_F(Dispatching, GetNextDropsDeadReceivers)
{
    CODispatcher dispatcher;
    RecordingObject a, b;
    auto dead = std::make_unique<RecordingObject>();
    dispatcher.AddReceiver(a.GetID());
    dispatcher.AddReceiver(dead->GetID());
    dispatcher.AddReceiver(b.GetID());
    dead.reset();
    int index = 0;
    EXPECT_EQ(dispatcher.GetNext(&index), &a);
    // This call meets the dead receiver, removes its entry and goes on to b, so the count falls
    // from 3 to 2.
    EXPECT_EQ(dispatcher.GetNext(&index), &b);
    EXPECT_EQ(dispatcher.GetCount(), 2);
    EXPECT_EQ(dispatcher.GetNext(&index), nullptr);
    // Reaching the end sets the index back to 0, ready for another pass.
    EXPECT_EQ(index, 0);
}

TEST_F(Dispatching, HandlersThatSubscribeDuringDeliveryJoinFromTheNextEvent)
{
    CODispatcher dispatcher;
    RecordingObject first, late;
    first.handler = [&](COEvent*) {
        // The list grows and loses an entry while it is being walked. The new receiver must miss
        // the current event, and the removed one must miss the next.
        dispatcher.AddReceiver(late.GetID());
        dispatcher.RemoveReceiver(first.GetID());
        return false;
    };
    dispatcher.AddReceiver(first.GetID());
    CommonObjectEventManager::SendRoutedEvent(dispatcher.GetID(), CO_ROUTE_ALL, 0x5001, 0L);
    EXPECT_TRUE(late.seen.empty());
    CommonObjectEventManager::SendRoutedEvent(dispatcher.GetID(), CO_ROUTE_ALL, 0x5001, 0L);
    EXPECT_EQ(late.seen.size(), 1u);
    EXPECT_EQ(first.seen.size(), 1u);
}

TEST_F(Dispatching, RequestJoinsOrCreatesAndUnrequestLeaves)
{
    RecordingObject a, b;
    // The result tells whether a dispatcher of that name already existed. The subscription is made
    // in both cases, as the ExistsReceiver checks show.
    EXPECT_FALSE(a.Request("News")) << "a new dispatcher had to be made";
    EXPECT_TRUE(b.Request("News"));
    long news = a.GetDispatcher("News");
    ASSERT_NE(news, 0);
    auto* dispatcher = dynamic_cast<CODispatcher*>(CommonObjectBase::FindObjectByID(news));
    ASSERT_NE(dispatcher, nullptr);
    EXPECT_TRUE(dispatcher->IsObjectType(11));
    EXPECT_FALSE(dispatcher->IsObjectType(13));
    EXPECT_TRUE(dispatcher->ExistsReceiver(a.GetID()));
    EXPECT_TRUE(dispatcher->ExistsReceiver(b.GetID()));

    EXPECT_TRUE(a.Unrequest("News"));
    // The second call fails because a is no longer subscribed, and the third because no dispatcher
    // has that name.
    EXPECT_FALSE(a.Unrequest("News"));
    EXPECT_FALSE(a.Unrequest("Nothing"));
}

TEST_F(Dispatching, NamesBelongToTheirFirstHolder)
{
    auto first = std::make_unique<CODispatcher>("Shared");
    {
        // The second dispatcher can be built with a name already taken, but it does not get the
        // name. Its destruction at the end of the block must not remove the first one's
        // registration.
        CODispatcher second("Shared");
        EXPECT_EQ(CommonObjectEventManager::staticGetDispatcher("Shared"), first->GetID());
        EXPECT_FALSE(CommonObjectEventManager::staticRegisterDispatcher("Shared", second.GetID()));
    }
    EXPECT_EQ(CommonObjectEventManager::staticGetDispatcher("Shared"), first->GetID())
        << "a dispatcher that never held the name leaves it alone";
    // Names are case-sensitive.
    EXPECT_EQ(CommonObjectEventManager::staticGetDispatcher("shared"), 0);
    first.reset();
    EXPECT_EQ(CommonObjectEventManager::staticGetDispatcher("Shared"), 0);
    EXPECT_FALSE(CommonObjectEventManager::staticUnregisterDispatcher("Shared"));
}

TEST_F(Dispatching, RequestTakesOverANameLeftByAnObjectThatIsGone)
{
    RecordingObject subscriber;
    {
        RecordingObject vanished;
        // The registry accepts an ID that belongs to no dispatcher. When that object is destroyed,
        // the name is left pointing at a dead ID.
        EXPECT_TRUE(CommonObjectEventManager::staticRegisterDispatcher("Stale", vanished.GetID()));
    }
    // False means that a new dispatcher was made: the dead ID is not taken for an existing one,
    // and the name is given to the replacement.
    EXPECT_FALSE(subscriber.Request("Stale"));
    long now = CommonObjectEventManager::staticGetDispatcher("Stale");
    auto* dispatcher = dynamic_cast<CODispatcher*>(CommonObjectBase::FindObjectByID(now));
    ASSERT_NE(dispatcher, nullptr);
    EXPECT_TRUE(dispatcher->ExistsReceiver(subscriber.GetID()));
}

} // namespace
