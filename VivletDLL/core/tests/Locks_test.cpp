/*
 * Checks that both locks keep other threads out, and that RecursiveLock counts repeated holds by
 * its owner. Each Lock or scoped lock adds one hold, and the section becomes free for others when
 * the last real hold is left.
 */
#include "core/Mutex.h"
#include "core/RecursiveLock.h"

#include "win32/Thread.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(RecursiveLock, OwnerMayTakeItAgain)
{
    RecursiveLock lock;
    lock.Lock();
    {
        RecursiveLock::ScopedLock inner(&lock);
        EXPECT_EQ(lock.GetCount(), 2);
        EXPECT_EQ(lock.GetOwner(), GetCurrentThreadId());
        inner.Release();
        EXPECT_EQ(lock.GetCount(), 1);
        inner.Relock();
    }
    EXPECT_EQ(lock.GetCount(), 1);
    lock.Unlock();
    EXPECT_EQ(lock.GetCount(), 0);
}

TEST(RecursiveLock, ExcludesOtherThreads)
{
    RecursiveLock lock;
    int shared = 0;
    auto work = [&] {
        for (int i = 0; i < 20000; ++i) {
            // Two holds per pass must both be undone: a hold left over would block the other
            // thread for good, and a missing one would lose increments from the 40000.
            RecursiveLock::ScopedLock hold(&lock);
            RecursiveLock::ScopedLock again(&lock);
            ++shared;
        }
    };
    std::thread a(work);
    std::thread b(work);
    a.join();
    b.join();
    EXPECT_EQ(shared, 40000);
    EXPECT_EQ(lock.GetCount(), 0);
}

// A scoped lock over a hold taken elsewhere counts it and, on release, leaves the section.
TEST(RecursiveLock, ScopedLockOverAHoldTakenElsewhere)
{
    RecursiveLock lock;
    lock.Lock();
    {
        RecursiveLock::ScopedLock marked(&lock, true);
        EXPECT_EQ(lock.GetCount(), 2);
    }
    EXPECT_EQ(lock.GetCount(), 1);
    DWORD taker = 0;
    // Would hang in Lock if the section were still held. The count of 1 alone does not keep this
    // thread out.
    std::thread other([&] {
        lock.Lock();
        taker = GetCurrentThreadId();
        lock.Unlock();
    });
    other.join();
    EXPECT_NE(taker, 0u);
    EXPECT_TRUE(lock.MarkHeld());
    EXPECT_EQ(lock.GetOwner(), GetCurrentThreadId());
}

TEST(Mutex, ExcludesOtherThreads)
{
    Mutex mutex;
    int shared = 0;
    auto work = [&] {
        for (int i = 0; i < 5000; ++i) {
            mutex.Lock();
            // Reading and writing in separate steps makes lost updates likelier if the mutex fails
            // to exclude.
            int seen = shared;
            shared = seen + 1;
            mutex.Unlock();
        }
    };
    std::thread a(work);
    std::thread b(work);
    a.join();
    b.join();
    EXPECT_EQ(shared, 10000);
}

} // namespace
