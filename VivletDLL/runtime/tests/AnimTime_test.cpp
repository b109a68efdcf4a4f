/*
 * Checks the process-wide animation clock, which can be pinned to a value and released with 0, and
 * the engine's seeded random numbers.
 */
#include "runtime/AnimTime.h"
#include "runtime/EngineRandom.h"

#include "win32/Time.h"

#include <gtest/gtest.h>

#include <set>

TEST(AnimTime, AFixedTimeHoldsUntilZeroReturnsToLiveTimeAtOnce)
{
    animSetTime(5000);
    EXPECT_EQ(animTimeGetTime(), 5000u);
    EXPECT_EQ(animTimeGetTime(), 5000u);
    animSetTime(0);
    // Live time is the timer itself, not a continuation of the fixed value.
    unsigned long before = timeGetTime();
    unsigned long live = animTimeGetTime();
    unsigned long after = timeGetTime();
    EXPECT_LE(before, live);
    EXPECT_LE(live, after);
}

TEST(EngineRandom, ASeedRepeatsItsNumbersWithinTheLibraryRange)
{
    EngineSrand(42);
    std::vector<int> first;
    for (int i = 0; i < 1000; ++i)
        first.push_back(EngineRand());
    EngineSrand(42);
    std::set<int> distinct;
    for (int i = 0; i < 1000; ++i) {
        int n = EngineRand();
        EXPECT_EQ(n, first[static_cast<size_t>(i)]);
        EXPECT_GE(n, 0);
        EXPECT_LE(n, 32767);
        distinct.insert(n);
    }
    // Some repeats are expected: 1000 even draws from 32768 values collide about 15 times, so the
    // bound leaves ample room.
    EXPECT_GT(distinct.size(), 900u);
}
