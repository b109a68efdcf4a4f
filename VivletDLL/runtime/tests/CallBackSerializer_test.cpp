/*
 * Checks that an event raised by name is only marked as pending and reaches its handler later,
 * when CallIfPending runs. TestPage records what its handlers receive, so the tests compare those
 * records with the events raised. Raising an event also sets a pending flag on the page, which is
 * read and cleared apart from the serializer's own.
 */
#include "runtime/CallBackSerializer.h"

#include "TestPage.h"

#include <gtest/gtest.h>

namespace {

using Fn = NodeCallBackSerializer::Function;

Fn Recorder()
{
    return static_cast<Fn>(&TestPage::OnValue);
}

// Raises its own event again from its Call.
class Repeater : public CallBackSerializer {
public:
    using CallBackSerializer::CallBackSerializer;
    void Call() override
    {
        ++calls;
        // The mark has to be cleared before Call runs, or this new one would be lost and the
        // second pass would count nothing.
        SetPending();
    }
    int calls = 0;
};

} // namespace

TEST(NodeCallBackSerializer, TwoHitsInOneTickGiveOneCallWithTheSecondValue)
{
    TestPage page;
    NodeCallBackSerializer serializer(Recorder(), "door", &page);
    EXPECT_FALSE(page.GetCallbacksPending());
    page.CallNodeCallback("door", 3);
    page.CallNodeCallback("door", 7);
    EXPECT_TRUE(serializer.IsPending());
    EXPECT_TRUE(page.GetCallbacksPending());
    // 7 has replaced 3 by now, and the second call finds the mark already cleared, so one value
    // arrives.
    serializer.CallIfPending();
    serializer.CallIfPending();
    EXPECT_EQ(page.values, (std::vector<short>{7}));
    EXPECT_FALSE(serializer.IsPending());
}

TEST(NodeCallBackSerializer, OtherNamesAndDeletedSerializersCallNothing)
{
    TestPage page;
    auto* serializer = new NodeCallBackSerializer(Recorder(), "door", &page);
    page.CallNodeCallback("Door", 1);
    page.CallNodeCallback("window", 1);
    EXPECT_FALSE(serializer->IsPending());
    DeleteCallBackSerializer(serializer);
    DeleteCallBackSerializer(nullptr);
    // The page must have forgotten the deleted serializer, or this call would reach freed memory.
    page.CallNodeCallback("door", 1);
    EXPECT_TRUE(page.values.empty());
    EXPECT_FALSE(page.GetCallbacksPending());
}

TEST(NodeCallBackSerializer, TheSecondFormPassesItsDataAndIgnoresTheValue)
{
    TestPage page;
    int token = 0;
    NodeCallBackSerializer2 serializer(static_cast<NodeCallBackSerializer2::Function>(&TestPage::OnData), "bell",
        &token, &page);
    page.CallNodeCallback("bell", 99);
    serializer.CallIfPending();
    EXPECT_EQ(page.data_, (std::vector<void*>{&token}));
    EXPECT_TRUE(page.values.empty());
}

TEST(CallBackSerializer, ACallThatRaisesItselfRunsOncePerPass)
{
    TestPage page;
    Repeater repeater(&page);
    repeater.CallIfPending();
    EXPECT_EQ(repeater.calls, 0) << "not pending yet";
    repeater.SetPending();
    // With the page's flag cleared here, the flag seen below can only come from Call itself.
    page.ClearCallbacksPending();
    repeater.CallIfPending();
    EXPECT_EQ(repeater.calls, 1);
    EXPECT_TRUE(repeater.IsPending()) << "waits for the next pass";
    EXPECT_TRUE(page.GetCallbacksPending());
    repeater.CallIfPending();
    EXPECT_EQ(repeater.calls, 2);
}
