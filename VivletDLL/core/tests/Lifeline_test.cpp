/*
 * Checks that a LifeWatch taken from an object's Lifeline turns false once that object is deleted
 * or marked dead, and that it may still be asked afterwards.
 */
#include "core/Lifeline.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

struct Watched {
    Lifeline lifeline;
};

TEST(Lifeline, AWatchSeesItsObjectDeletedByTheCallItWatches)
{
    auto* object = new Watched;
    LifeWatch watch(object->lifeline);
    EXPECT_TRUE(watch.Alive());
    auto handler = [&] { delete object; };
    handler();
    EXPECT_FALSE(watch.Alive());
    EXPECT_FALSE(static_cast<bool>(watch));
}

TEST(Lifeline, ACopyHasItsOwnLife)
{
    auto original = std::make_unique<Watched>();
    Watched copy = *original;
    LifeWatch onCopy(copy.lifeline);
    LifeWatch onOriginal(original->lifeline);
    original.reset();
    EXPECT_FALSE(onOriginal.Alive());
    EXPECT_TRUE(onCopy.Alive());
    Watched assigned;
    LifeWatch onAssigned(assigned.lifeline);
    // Assignment copies no life: the target keeps its own, so the earlier watch on it stays true.
    assigned = copy;
    EXPECT_TRUE(onAssigned.Alive());
}

TEST(Lifeline, MarkedEarlyAndSeenFromAnotherThread)
{
    auto object = std::make_unique<Watched>();
    LifeWatch watch(object->lifeline);
    // Joining before the checks ensures that the mark is visible here.
    std::thread other([&] { object->lifeline.MarkDead(); });
    other.join();
    EXPECT_TRUE(object->lifeline.IsDead());
    EXPECT_FALSE(watch.Alive());
    EXPECT_FALSE(LifeWatch().Alive());
}

} // namespace
