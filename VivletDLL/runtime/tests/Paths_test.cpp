/*
 * Checks the direction numbers, the simple paths and the plain sequences without a project or
 * archive. Paths are mostly asked straight for their position at chosen times; where objects
 * follow each other or carry a sequence, they sit on a screen without a page. Objects are deleted
 * by hand, and the flush at the end of a test finishes the deletes they deferred.
 */
#include "runtime/ActiveObject.h"
#include "runtime/LiveScreen16M.h"
#include "runtime/Sequence.h"
#include "runtime/SimplePaths.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(DirectionOf, VectorsToThirtySecondsOfATurn)
{
    // Directions count from +x towards +y in 32 steps, so a quarter turn is 8 and a diagonal is 4.
    // A zero vector gives 0, and a vector just short of a full turn gives 0 and not 32.
    const struct {
        long long dx, dy;
        int direction;
    } cases[] = {
        { 0, 0, 0 }, { 5, 5, 4 }, { -5, 5, 12 }, { 0, -1, 24 }, { 1, 2, 6 }, { 1, 0, 0 }, { 0, 1, 8 },
        { -1, 0, 16 }, { 5, -5, 28 }, { -5, -5, 20 }, { 2, 1, 2 },
        // Far ends stay exact: no 32-bit overflow in 8 x |d|.
        { INT_MAX, INT_MAX, 4 }, { 2LL * INT_MAX, -1, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(DirectionOf(c.dx, c.dy), c.direction) << c.dx << ", " << c.dy;
}

TEST(DirectionOf, StepTablesMatchTheVelocityRule)
{
    // At speed 8: direction 0 gives (8, 0), 3 gives (8, 6), 11 gives (-6, 8), 20 gives (-8, -8).
    const struct {
        int direction, vx, vy;
    } cases[] = { { 0, 8, 0 }, { 3, 8, 6 }, { 4, 8, 8 }, { 8, 0, 8 }, { 11, -6, 8 }, { 16, -8, 0 }, { 20, -8, -8 },
        { 24, 0, -8 }, { 28, 8, -8 } };
    for (const auto& c : cases) {
        // Steps are in quarters of the speed: 3 at speed 8 gives 3 * 8 / 4 = 6. Multiplying first
        // matters, since 3 / 4 alone is 0 in integers.
        EXPECT_EQ(DirectionStepX[c.direction] * 8 / 4, c.vx) << c.direction;
        EXPECT_EQ(DirectionStepY[c.direction] * 8 / 4, c.vy) << c.direction;
    }
    // The y table is the x table a quarter turn later. Adding 24 is subtracting 8 modulo 32
    // without a negative index: y at 8 equals x at 0.
    for (int d = 0; d < 32; ++d)
        EXPECT_EQ(DirectionStepY[d], DirectionStepX[(d + 24) % 32]) << d;
}

struct At {
    unsigned long time;
    int x, y;
};

TEST(StraightPath, MovesAlongTheLongerAxisAndStopsAtTheEnd)
{
    // The speed is in pixels per second along the longer axis, and the other axis follows in
    // proportion, cut to whole pixels: 50 of 200 in x gives 50 * 50 / 200 = 12 in y. In the last
    // case the length is 2^32 - 1, so the arithmetic needs more than 32 bits.
    const struct {
        const char* name;
        int speed, x0, y0, x1, y1;
        std::vector<At> expected;
    } cases[] = {
        { "along x", 100, 0, 0, 200, 50, { { 1000, 0, 0 }, { 1500, 50, 12 }, { 2000, 100, 25 }, { 3000, 200, 50 },
                                              { 9000, 200, 50 } } },
        { "along -y", 10, 5, 40, 0, 0, { { 1000, 5, 40 }, { 2000, 4, 30 }, { 5000, 0, 0 } } },
        { "equal ends", 100, 7, 7, 7, 7, { { 1000, 7, 7 }, { 1001, 7, 7 } } },
        { "zero speed", 0, 1, 2, 30, 40, { { 1000, 1, 2 }, { 100000, 1, 2 } } },
        { "far ends, long time", INT_MAX, INT_MIN, 0, INT_MAX, 2, { { 1000, INT_MIN, 0 }, { 2000, -1, 0 },
                                                                     { 3000, INT_MAX - 1, 1 }, { 4000, INT_MAX, 2 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StraightPath path(1000, c.speed, c.x0, c.y0, c.x1, c.y1);
        for (const At& at : c.expected) {
            CPoint32 p = path.PositionAt(at.time);
            EXPECT_EQ(p.x, at.x) << at.time;
            EXPECT_EQ(p.y, at.y) << at.time;
        }
    }
}

TEST(StraightPath, TimeNeverRunsBackwardAndAnEarlierStartMovesTheStart)
{
    StraightPath path(1000, 100, 0, 0, 1000, 0);
    EXPECT_EQ(path.PositionAt(2000).x, 100);
    EXPECT_EQ(path.PositionAt(1500).x, 100) << "an earlier time gives the later position again";
    EXPECT_EQ(path.CurrentDirection(0), 0);

    // Asking for a time before the start moves the start to that time. From 4000 on, one second at
    // speed 100 gives 100 at 5000.
    StraightPath early(5000, 100, 0, 0, 1000, 0);
    EXPECT_EQ(early.PositionAt(4000).x, 0);
    EXPECT_EQ(early.GetStartTime(), 4000u);
    EXPECT_EQ(early.PositionAt(5000).x, 100);
}

TEST(ObjectRelativePath, FollowsTheObjectUntilItDies)
{
    LiveScreen16M screen(nullptr, 64, 64, nullptr);
    auto* leader = new ActiveObject(&screen, 0);
    leader->SetPath(new ImmediatePath(CPoint32{ 10, 20 }));
    ObjectRelativePath path(3, -4, leader);
    EXPECT_EQ(path.PositionAt(1).x, 13);
    EXPECT_EQ(path.PositionAt(1).y, 16);
    // Deleting the leader must clear the path's pointer to it. Afterwards the offset alone is the
    // position.
    delete leader;
    EXPECT_EQ(path.GetObject(), nullptr);
    EXPECT_EQ(path.PositionAt(1).x, 3);
    EXPECT_EQ(path.PositionAt(1).y, -4);
    ActiveObject::FlushDeferredDeletes();
}

// An object never follows itself, directly or round a circle of followers; a circle made
// behind Follow's back still ends at a bounded depth.
TEST(ObjectRelativePath, FollowingItselfIsRefusedAndCirclesEnd)
{
    LiveScreen16M screen(nullptr, 64, 64, nullptr);
    // Follow looks along the chain before it sets a path: b may follow a, but a may then not
    // follow b, and a refused call leaves the old path in place.
    auto* a = new ActiveObject(&screen, 0);
    auto* b = new ActiveObject(&screen, 0);
    a->SetPath(new ImmediatePath(CPoint32{ 10, 20 }));
    b->SetPath(new ImmediatePath(CPoint32{ 1, 2 }));
    EXPECT_FALSE(ObjectRelativePath::Follow(a, 1, 1, a));
    EXPECT_EQ(a->GetPathPosition(1).x, 10) << "the path it had stays";
    EXPECT_TRUE(ObjectRelativePath::Follow(b, 5, 5, a));
    EXPECT_EQ(b->GetPathPosition(1).x, 15);
    EXPECT_FALSE(ObjectRelativePath::Follow(a, 1, 1, b)) << "a -> b -> a";
    EXPECT_EQ(a->GetPathPosition(1).y, 20);

    // SetPath does not look for circles, so this one is closed on purpose.
    a->SetPath(new ObjectRelativePath(1, 1, b));
    CPoint32 end = a->GetPathPosition(1);
    // The steps alternate between a's offset of 1 and b's of 5, 3 on average: 32 * 1 + 32 * 5 =
    // 192 after 64 steps, plus a's 1.
    EXPECT_EQ(end.x, 64 * 3 + 1) << "64 steps of the circle, then the last offset alone";
    delete a;
    delete b;
    ActiveObject::FlushDeferredDeletes();
}

TEST(Sequences, FixedAndEmptySequencesKeepTheirPicturesAndTheSingleton)
{
    LiveScreen16M screen(nullptr, 64, 64, nullptr);
    auto* object = new ActiveObject(&screen, 0);
    EmptySequence* empty = EmptySequence::GetTheEmptySequence();
    // An object drops its old sequence when it gets another or is deleted. The shared empty one
    // must outlast both, so it is asked for a picture after each.
    object->SetSequence(empty);
    object->Cycle(1);
    EXPECT_EQ(object->GetNewPic(), nullptr);
    object->SetSequence(new FixedSequence(nullptr, object));
    EXPECT_EQ(EmptySequence::GetTheEmptySequence(), empty);
    EXPECT_EQ(empty->GetPicture(0, 0), nullptr) << "the singleton survives being replaced";
    EXPECT_TRUE(EmptySequence::GetTheEmptySequence()->GetRunContext() == nullptr);
    object->SetSequence(empty);
    delete object;
    EXPECT_EQ(empty->GetPicture(0, 0), nullptr) << "the singleton survives its object";
    ActiveObject::FlushDeferredDeletes();
}

} // namespace
