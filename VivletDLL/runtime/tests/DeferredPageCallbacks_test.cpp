/*
 * Checks page callbacks that are noted when their event happens and run later from
 * RunPendingCallbacks. Kill callbacks wait for the deletion of one watched object; sound callbacks
 * are given a wave name that is not found, which makes them due at the next run. TestPage records
 * the arguments its handlers get, and the tests count those records to show that no callback runs
 * twice.
 */
#include "TestPage.h"

#include "runtime/ActiveObject.h"
#include "runtime/LiveScreen16M.h"

#include <gtest/gtest.h>

namespace {

auto OnData() { return static_cast<Page::MemberCallback>(&TestPage::OnData); }

class DeferredPageCallbacks : public testing::Test {
protected:
    void SetUp() override { screen.Activate(nullptr, "", nullptr); }
    // This runs before the fixture's members are destroyed, so objects whose deletion was put off
    // go while the screen and the page still exist.
    void TearDown() override { ActiveObject::FlushDeferredDeletes(); }

    TestPage page;
    LiveScreen16M screen{nullptr, 32, 32, &page};
};

TEST_F(DeferredPageCallbacks, AKillCallbackFiresOnceAtTheNextSafePointWithTheObjectsEntry)
{
    auto* watched = new ActiveObject(&screen, 1);
    auto* other = new ActiveObject(&screen, 2);
    int entry = 0;
    watched->SetNameMapEntry(&entry);
    page.SetKillCallback(static_cast<Page::KillFunction>(&TestPage::OnKilled), watched);
    delete other;
    page.RunPendingCallbacks();
    EXPECT_TRUE(page.killedObjects.empty()) << "another object's death is no event";
    delete watched;
    EXPECT_TRUE(page.killedObjects.empty()) << "nothing runs before the safe point";
    page.RunPendingCallbacks();
    // The page's flag is raised again so that the second run really looks for work and still finds
    // the callback used up.
    page.SetCallbacksPending();
    page.RunPendingCallbacks();
    ASSERT_EQ(page.killedObjects.size(), 1u);
    EXPECT_EQ(page.killedObjects[0], watched);
    EXPECT_TRUE(page.killedFlags[0]);
    EXPECT_EQ(page.data_, std::vector<void*>{&entry});
}

TEST_F(DeferredPageCallbacks, AKillCallbackGoneBeforeItsObjectLeavesTheObjectAlone)
{
    auto* watched = new ActiveObject(&screen, 1);
    CallBackSerializer* callback = page.SetKillCallback(static_cast<Page::KillFunction>(&TestPage::OnKilled), watched);
    page.ClearCallback(callback);
    // With its callback gone, the object's deletion must not reach back to it.
    delete watched;
    page.RunPendingCallbacks();
    EXPECT_TRUE(page.killedObjects.empty());
}

TEST_F(DeferredPageCallbacks, ASoundCallbackRunsItsMainOrItsDestroyFunctionOnce)
{
    int fired = 0, destroyed = 0;
    {
        TestPage owner;
        owner.SetSoundCallback(OnData(), OnData(), "NotInTheCollection", 0, &fired);
        owner.RunPendingCallbacks();
        owner.RunPendingCallbacks();
        EXPECT_EQ(owner.data_, std::vector<void*>{&fired}) << "a missing wave fires at the next tick";
    }
    {
        TestPage owner;
        owner.SetSoundCallback(OnData(), OnData(), "NotInTheCollection", 0, &destroyed);
        owner.ClearCallbacksPending();
        // The page ends before its tick: the destroy function runs instead.
        owner.SetSoundCallback(nullptr, OnData(), "NotInTheCollection", 0, &fired);
        owner.ClearCallbacksPending();
        owner.DestroyTimersAndCallbacks();
        // The newest callback is ended first, so fired comes before destroyed.
        EXPECT_EQ(owner.data_, (std::vector<void*>{&fired, &destroyed}));
    }
}

} // namespace
