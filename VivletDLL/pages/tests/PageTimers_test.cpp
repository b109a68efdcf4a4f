/*
 * Drives a page's timers, step slot and waiting callbacks from a clock that the tests set by hand.
 * A tick sets the clock, lets the page age its timers and then runs the callbacks that are
 * pending. Callbacks get nothing but a number, so they write it to one global log, which is
 * emptied before each test and compared as a whole: it shows what fired, what was cancelled and in
 * which order.
 */
#include "pages/Page.h"
#include "pages/PageWaitFlag.h"

#include "runtime/AnimTime.h"
#include "runtime/CallBackSerializer.h"

#include "win32/Messages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> g_log;

void Direct(unsigned long data) { g_log.push_back("fire " + std::to_string(data)); }
void DirectCancel(unsigned long data) { g_log.push_back("cancel " + std::to_string(data)); }

class TimerPage : public Page {
public:
    void Fire(unsigned long data) { g_log.push_back("member " + std::to_string(data)); }
    void Cancelled(unsigned long data) { g_log.push_back("member cancel " + std::to_string(data)); }
};

// One page driven by an injected clock; a tick ages the timers and runs the pending callbacks.
class PageTimers : public testing::Test {
protected:
    void SetUp() override
    {
        g_log.clear();
        animSetTime(now);
    }
    void TearDown() override { animSetTime(0); }

    void At(unsigned long time)
    {
        now = time;
        animSetTime(now);
    }
    void Tick(unsigned long time)
    {
        At(time);
        page->ProcessTimers(now);
        page->RunPendingCallbacks();
    }
    Page::TimerCallback* Timer(unsigned long ms, unsigned long data)
    {
        return page->SetTimerDirect(ms, Direct, data, DirectCancel);
    }

    unsigned long now = 1000;
    std::unique_ptr<TimerPage> page = std::make_unique<TimerPage>();
};

using Log = std::vector<std::string>;

// The timers are due at 1100, 1050 and 1300. At 1200 two are due, but a tick fires one of them,
// and the one created first goes first although the other was due earlier; that one fires in the
// next tick, even at the same time.
TEST_F(PageTimers, TimersDueInTheSameTickFireInConsecutiveTicksInCreationOrder)
{
    Timer(100, 1);
    Timer(50, 2);
    Timer(300, 3);
    Tick(1049);
    EXPECT_EQ(g_log, Log{});
    Tick(1200);
    EXPECT_EQ(g_log, Log{"fire 1"});
    Tick(1200);
    EXPECT_EQ(g_log, (Log{"fire 1", "fire 2"}));
    Tick(1200);
    EXPECT_EQ(g_log, (Log{"fire 1", "fire 2"}));
    Tick(1300);
    EXPECT_EQ(g_log, (Log{"fire 1", "fire 2", "fire 3"}));
}

TEST_F(PageTimers, ATimerAddedToAnAgedListFiresAtItsOwnTime)
{
    Timer(1000, 1);
    Tick(1400);
    At(1500);
    // Due at 1600. The list was last aged at 1400, so a timer counted from there would be due at
    // 1500 and fire in the tick at 1599.
    Timer(100, 2);
    Tick(1599);
    EXPECT_EQ(g_log, Log{}) << "counted from the last ageing it would have fired 99 ms early";
    Tick(1600);
    EXPECT_EQ(g_log, Log{"fire 2"});
}

// A tick takes its time before its steps run, and a step may set a timer after it (a script that an
// event resumed); the tick clock also wraps at 32 bits. Either way the timer fires at its own time.
TEST_F(PageTimers, ATimerFiresAtItsOwnTimeWhenTheTickTimeIsOlderOrTheClockWrapped)
{
    // In the first row the tick lies 10 ms before the setting, which as an unsigned difference is
    // huge and must not count as elapsed time. In the second, 0x20 lies 48 ms after 0xFFFFFFF0,
    // and the timer is due at 0x54.
    struct Row {
        const char* name;
        unsigned long setAt;
        unsigned long firstTick; // before the timer's time
    } rows[] = {
        {"a tick whose time was taken before the timer was set", 1500, 1490},
        {"the clock wrapped since the timer was set", 0xFFFFFFF0ul, 0x20},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        g_log.clear();
        page = std::make_unique<TimerPage>();
        At(row.setAt);
        Timer(100, 1);
        Tick(row.firstTick);
        EXPECT_EQ(g_log, Log{});
        // The cast keeps the wrap at 32 bits where unsigned long is wider.
        Tick(static_cast<uint32_t>(row.setAt + 99));
        EXPECT_EQ(g_log, Log{}) << "fired before its time";
        Tick(static_cast<uint32_t>(row.setAt + 100));
        EXPECT_EQ(g_log, Log{"fire 1"});
    }
}

TEST_F(PageTimers, APendingTimerLowersTheMessageWait)
{
    Timer(250, 1);
    Timer(100, 2);
    Tick(1000);
    EXPECT_EQ(page->GetMaxWait(), 100u);
}

// A timer that another timer's callback adds (a script that stops a sound and waits again), and
// a timer behind the one that fired, end the pump's next wait for input by their times: the page
// does not sleep a whole idle wait past them.
TEST_F(PageTimers, TimersAddedOrLeftWhileATimerFiresEndTheNextWaitByTheirTimes)
{
    // A lambda passed as a plain function pointer cannot capture, so what it needs is static.
    static TimerPage* self;
    static unsigned long added;
    for (unsigned long n : { 200ul, 500ul, 800ul }) {
        SCOPED_TRACE(n);
        page = std::make_unique<TimerPage>();
        self = page.get();
        added = n;
        At(1000);
        page->SetTimerDirect(1500, [](unsigned long) { self->SetTimerDirect(added, Direct, 1, DirectCancel); }, 0, nullptr);
        Timer(1900, 2);
        Tick(2500);
        // At 2500 the timer of 1900 ms set at 1000 has 400 ms left, so the wait is 200 in the
        // first round and 400 in the other two.
        EXPECT_EQ(page->GetMaxWait(), std::min(n, 400ul));
    }
}

TEST_F(PageTimers, CancellingCallsBothCancelFunctionsOnceAndFiringCallsNone)
{
    auto* cancelled = page->SetTimer(10, static_cast<Page::TimerFunction>(&TimerPage::Fire), 1,
        static_cast<Page::TimerFunction>(&TimerPage::Cancelled));
    cancelled->directCancelCallback = DirectCancel;
    auto* fired = page->SetTimer(10, static_cast<Page::TimerFunction>(&TimerPage::Fire), 2,
        static_cast<Page::TimerFunction>(&TimerPage::Cancelled));
    // A second cancel, a null and a timer that has fired must all have no effect, so the holder of
    // an old pointer need not know whether its timer still waits.
    page->CancelTimer(cancelled);
    page->CancelTimer(cancelled);
    page->CancelTimer(nullptr);
    Tick(1010);
    page->CancelTimer(fired);
    EXPECT_EQ(g_log, (Log{"member cancel 1", "cancel 1", "member 2"}));
}

TEST_F(PageTimers, KillMapsCancelTheLatestTimerOfASequenceOnce)
{
    // Not a real sequence: the pointer only serves as a key and must not be followed.
    auto* sequence = reinterpret_cast<DynaSeq*>(0x10);
    page->SetTimerToKillOnInto(Timer(100, 1), sequence);
    // This entry replaces the first one of the sequence, so timer 1 is not cancelled. The kill on
    // leaving finds no entry, the first kill on entering cancels timer 2, and the next finds the
    // entry used up.
    page->SetTimerToKillOnInto(Timer(100, 2), sequence);
    page->KillTimerOnOutof(sequence);
    page->KillTimerOnInto(sequence);
    page->KillTimerOnInto(sequence);
    EXPECT_EQ(g_log, Log{"cancel 2"});
}

TEST_F(PageTimers, AnEntryOfAFiredOrCancelledTimerNeverCancelsALaterTimer)
{
    auto* sequence = reinterpret_cast<DynaSeq*>(0x10);
    auto* first = Timer(0, 1);
    page->SetTimerToKillOnClickCancel(first, sequence);
    page->SetTimerToKillOnRClickCancel(Timer(5, 2), sequence);
    Tick(1000);
    // This timer shares the number 2 with the one kept for the right click. Its cancel line is
    // wiped with the log, so the later "cancel 2" comes from the kept one.
    page->CancelTimer(page->SetTimerDirect(5, Direct, 2, DirectCancel));
    g_log.clear();
    // Later timers, possibly at the freed addresses.
    Timer(50, 3);
    Timer(50, 4);
    page->KillTimerOnClickCancel(sequence);
    page->KillTimerOnRClickCancel(sequence);
    EXPECT_EQ(g_log, Log{"cancel 2"});
    Tick(1050);
    Tick(1050);
    EXPECT_EQ(g_log, (Log{"cancel 2", "fire 3", "fire 4"}));
}

TEST_F(PageTimers, AFiringTimerMayAddAndCancelTimers)
{
    static TimerPage* self;
    static Page::TimerCallback* victim;
    self = page.get();
    victim = Timer(100, 9);
    page->SetTimerDirect(10, [](unsigned long) {
        self->CancelTimer(victim);
        self->SetTimerDirect(0, Direct, 7, DirectCancel);
    }, 0, nullptr);
    Tick(1010);
    Tick(1010);
    EXPECT_EQ(g_log, (Log{"cancel 9", "fire 7"}));
}

TEST_F(PageTimers, TheEndOfThePageCancelsItsTimersAndReleasesItsStepSlot)
{
    Timer(100, 1);
    page->SetStepCallbacks(Direct, DirectCancel, 5);
    page.reset();
    EXPECT_EQ(g_log, (Log{"cancel 1", "cancel 5"}));
}

// Registering 2 cancels 1. The slot is emptied before its function runs, so the step asked for
// from inside finds nothing; otherwise the function would call itself without end.
TEST_F(PageTimers, TheStepSlotHoldsOneRegistrationAndEmptiesBeforeItsStep)
{
    static Page* self;
    self = page.get();
    page->SetStepCallbacks(Direct, DirectCancel, 1);
    page->SetStepCallbacks([](unsigned long data) {
        Direct(data);
        self->PerformSingleStep();
    }, DirectCancel, 2);
    page->PerformSingleStep();
    page->PerformSingleStep();
    EXPECT_EQ(g_log, (Log{"cancel 1", "fire 2"}));
}

// A serializer that clears itself and its neighbour from inside its call.
class Clearing : public CallBackSerializer {
public:
    Clearing(Page* page, int& alive) : CallBackSerializer(page), alive_(alive) { ++alive_; }
    ~Clearing() override { --alive_; }
    void Call() override
    {
        // Neither object may be deleted before the walk ends: this one's Call is still running,
        // and the walk may have yet to pass the other.
        GetPage()->ClearCallback(other);
        GetPage()->ClearCallback(this);
        g_log.push_back("called");
    }
    CallBackSerializer* other = nullptr;

private:
    int& alive_;
};

TEST_F(PageTimers, SerializersClearedDuringTheWalkGoAfterIt)
{
    int alive = 0;
    auto* first = new Clearing(page.get(), alive);
    auto* second = new Clearing(page.get(), alive);
    first->other = second;
    second->other = first;
    page->AddCallback(first);
    page->AddCallback(second);
    first->SetPending();
    second->SetPending();
    Tick(1000);
    EXPECT_EQ(g_log, Log{"called"}) << "the cleared neighbour is not called";
    EXPECT_EQ(alive, 0);
    // The object is already deleted, so the page may only compare the pointer, not follow it.
    page->ClearCallback(first);
}

TEST_F(PageTimers, ASoundWaitForAMissingWaveRunsOnceAtTheNextTick)
{
    // With no such wave there is nothing to wait for, yet the callback does not run inside this
    // call; it comes with the next tick, with the last number as its data.
    page->SetSoundCallbackDirect(Direct, DirectCancel, "NoSuchWave", 3, 4);
    EXPECT_EQ(g_log, Log{});
    Tick(1000);
    Tick(1000);
    EXPECT_EQ(g_log, Log{"fire 4"});
    page.reset();
    EXPECT_EQ(g_log, Log{"fire 4"}) << "a fired callback is gone with its page";
}

TEST_F(PageTimers, AWaitFlagSetOnAnotherThreadWakesThePageAndRunsInItsTick)
{
    PageWaitFlag* flag = page->SetCallbackDirect(Direct, DirectCancel, 6);
    Tick(1000);
    EXPECT_EQ(g_log, Log{});
    MSG msg;
    // The queue is emptied so that the message found later is the one that setting the flag sent.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    std::thread([flag] { flag->Set(); }).join();
    EXPECT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) << "the page's thread was woken";
    EXPECT_TRUE(page->GetCallbacksPending());
    Tick(1000);
    EXPECT_EQ(g_log, Log{"fire 6"});
    flag->Set();
    flag->Release();
}

TEST_F(PageTimers, AWaitFlagOutlivesItsPageHarmlessly)
{
    PageWaitFlag* unset = page->SetCallbackDirect(Direct, DirectCancel, 1);
    PageWaitFlag* set = page->SetCallbackDirect(Direct, DirectCancel, 2);
    set->Set();
    page.reset();
    EXPECT_EQ(g_log, (Log{"cancel 2", "cancel 1"})) << "a callback that never ran is cancelled";
    // The page is gone, so a late Set must not reach for it; the flag itself lives on through the
    // test's own reference until Release.
    unset->Set();
    EXPECT_TRUE(unset->IsSet());
    unset->Release();
    set->Release();
}

} // namespace
