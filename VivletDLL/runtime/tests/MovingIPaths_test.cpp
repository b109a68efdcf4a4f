/*
 * Runs the moving paths, linear, random and under gravity, through archive records and checks
 * where they put a sprite after given times. A test fills an IPathSpec, Read() turns it into a
 * path, Run() puts that on an object, and CycleAt() or ExpectTicks() advances it to a time counted
 * from its start. Times must rise for one object, as a step continues from the state the last one
 * left. That is why sample times matter: a step moves at the old speed first and changes speed,
 * direction or destination afterwards.
 */
#include "IPathFixture.h"

#include "ProjectRecords.h"

#include "runtime/EngineRandom.h"
#include "runtime/MovingIPaths.h"
#include "runtime/Position.h"

#include <set>

namespace {

// Speed is in pixels per second and direction in 32nds of a turn, 0 to the right and 8 upward.
// Fields not set here keep the spec's defaults.
IPathSpec Moving(const char* className, int speed, int direction)
{
    IPathSpec spec;
    spec.className = className;
    spec.speed = ConstantValue(speed);
    spec.direction = ConstantValue(direction);
    return spec;
}

TEST_F(IPathTest, SpeedAndDirectionMoveInSquareSteps)
{
    // 100 pixels per second along direction 0; along direction 4 as far on each axis.
    ExpectTicks(Run(Read(Moving("LinearIPath", 100, 0))), { { 250, 25, 0 }, { 1000, 100, 0 } });
    // Direction 4 is the diagonal, and it gets the full 100 on both axes, not 71: the larger axis
    // carries the speed.
    ExpectTicks(Run(Read(Moving("RandIPath", 100, 4)), 10, 10), { { 1000, 110, 110 } });
    ExpectTicks(Run(Read(Moving("LinearIPath", 100, 20))), { { 1000, -100, -100 } });
    // Directions wrap at 32.
    ExpectTicks(Run(Read(Moving("LinearIPath", 100, 36))), { { 1000, 100, 100 } });

    // Fractions of a pixel carry over: 3 pixels per second sampled every 100 ms.
    ActiveObject* slow = Run(Read(Moving("LinearIPath", 3, 0)));
    // A step covers 0.3 pixels, so dropping the fraction at a step would leave x at 0. The first
    // whole pixel shows at 400 ms, with 1.2 pixels covered.
    std::vector<int> xs;
    for (unsigned long dt = 100; dt <= 1000; dt += 100)
        xs.push_back(CycleAt(slow, dt).x);
    EXPECT_EQ(xs, (std::vector<int>{ 0, 0, 0, 1, 1, 1, 2, 2, 2, 3 }));
}

TEST_F(IPathTest, TheNextWholePixelBoundsThePagesWait)
{
    ActiveObject* object = Run(Read(Moving("LinearIPath", 100, 0)));
    CycleAt(object, 500);
    // At 500 ms the sprite stands exactly on pixel 50, so the full 10 ms remain until the next.
    EXPECT_EQ(page.GetMaxWait(), 10u) << "one pixel every 10 ms at 100 pixels per second";

    // x steps every 125 ms, y every 250 ms: after the x step at 130 both are due at 250.
    TestPage other;
    // A page of its own, as the first object has already brought the wait of the shared page down
    // to 10. The object is deleted below, before its screen goes out of scope.
    LiveScreen16M otherScreen(nullptr, 64, 64, &other);
    auto* diagonal = new ActiveObject(&otherScreen, 0);
    diagonal->SetIPath(Read(Moving("LinearIPath", 8, 2)));
    diagonal->Cycle(kStart + 130);
    EXPECT_EQ(diagonal->GetNewPosition().x, 1);
    EXPECT_EQ(other.GetMaxWait(), 120u);
    delete diagonal;
}

TEST_F(IPathTest, ALinearPathLandsOnEachDestinationAndStopsAfterTheLast)
{
    IPathSpec spec = Moving("LinearIPath", 100, 0);
    spec.destinations = { At(100, 0), At(100, 100) };
    ActiveObject* object = Run(Read(spec));
    // The step to 1200 would reach x = 120 but is cut to the destination, and the surplus 20
    // pixels are lost. The second leg therefore counts from 1200, not 1000: y is 50 at 1700.
    ExpectTicks(object, { { 500, 50, 0 }, { 1200, 100, 0 }, { 1700, 100, 50 }, { 2300, 100, 100 }, { 5000, 100, 100 } });
    // Heading counts the destinations from 1, and 0 means none is left. The direction keeps its
    // last value although the speed is 0.
    EXPECT_EQ(Running(object).heading, 0);
    EXPECT_EQ(Running(object).speed, 0);
    EXPECT_EQ(Running(object).direction, 8) << "it turned upward at the corner";

    // Steering aims at the destination from where the sprite stands.
    IPathSpec across = Moving("LinearIPath", 100, 0);
    across.destinations = { At(-200, 100) };
    ActiveObject* steered = Run(Read(across), 0, 0);
    // The longer axis gets the whole speed and the other its share: for a way of -200 by 100, that
    // is -100 and 50.
    EXPECT_EQ(Running(steered).vx, -100);
    EXPECT_EQ(Running(steered).vy, 50);
    EXPECT_EQ(Running(steered).direction, DirectionOf(-100, 50));
    // One step of ten seconds overshoots by far and still lands on the point.
    ExpectTicks(steered, { { 10000, -200, 100 } });
}

TEST_F(IPathTest, KeepMovingPassesDestinationsAndKeepsTheSpeed)
{
    for (bool keep : { false, true }) {
        IPathSpec spec = Moving("LinearIPath", 100, 0);
        spec.destinations = { At(100, 0) };
        spec.keepMoving = keep;
        ActiveObject* object = Run(Read(spec));
        // With keepMoving the overshoot counts: 1200 ms give 120 pixels, where the stopping path
        // is held at 100.
        if (keep)
            ExpectTicks(object, { { 1200, 120, 0 }, { 2000, 200, 0 } });
        else
            ExpectTicks(object, { { 1200, 100, 0 }, { 2000, 100, 0 } });
    }
}

TEST_F(IPathTest, ArrivalAllowsAMissOfThreePixels)
{
    // Direction 1 moves 100 on x and 25 on y in one second: crossing x = 100 with y at 25.
    const struct {
        // Mode 3 leaves an axis without a target. The miss of 3 pixels is allowed across the
        // movement when both axes have one; a lone axis must be reached exactly or crossed.
        int destX, destY, xMode, yMode;
        int x, y;
        int heading;
    } cases[] = {
        { 100, 28, 0, 0, 100, 28, 0 },   // a miss of 3 arrives and lands on the point
        { 100, 29, 0, 0, 100, 25, 1 },   // a miss of 4 goes on
        { 101, 0, 0, 3, 100, 25, 1 },    // x alone: one pixel short is not there yet
        { 100, 0, 0, 3, 100, 25, 0 },    // x alone: reached, y left as it moved
        { 0, 20, 3, 0, 80, 20, 0 },      // y alone: crossed at x 80 and landed on y
        { 0, 0, 3, 3, 100, 25, 0 },      // no target at all: there at once
    };
    for (const auto& c : cases) {
        // A random path keeps direction 1 here, while a linear one would turn toward the
        // destination and never miss it.
        IPathSpec spec = Moving("RandIPath", 100, 1);
        spec.destinations = { At(c.destX, c.destY, c.xMode, c.yMode) };
        ActiveObject* object = Run(Read(spec));
        // The case with y alone is sampled at 800 ms, when y is just 20 and x is 80.
        unsigned long dt = c.yMode == 0 && c.xMode == 3 ? 800 : 1000;
        CPoint32 p = CycleAt(object, dt);
        EXPECT_EQ(p.x, c.x) << c.destX << "," << c.destY;
        EXPECT_EQ(p.y, c.y) << c.destX << "," << c.destY;
        EXPECT_EQ(Running(object).heading, c.heading) << c.destX << "," << c.destY;
    }
}

TEST_F(IPathTest, AccelerationIsLimitedByTheRangeAndTheMaximum)
{
    IPathSpec spec = Moving("RandIPath", 100, 0);
    spec.acceleration = ConstantValue(100);
    spec.speedRange = std::pair<short, short>{ 0, 150 };
    ActiveObject* ranged = Run(Read(spec));
    // The first second runs at the old speed of 100. The speed then rises to 200, is cut to 150,
    // and the next second adds 150 to x.
    ExpectTicks(ranged, { { 1000, 100, 0 }, { 2000, 250, 0 } });
    EXPECT_EQ(Running(ranged).speed, 150);

    IPathSpec braking = Moving("LinearIPath", 100, 0);
    braking.acceleration = ConstantValue(-50);
    braking.speedRange = std::pair<short, short>{ 20, 200 };
    ActiveObject* slowed = Run(Read(braking));
    CycleAt(slowed, 1000);
    EXPECT_EQ(Running(slowed).speed, 50);
    CycleAt(slowed, 2000);
    // 50 less another 50 would stop it, so the lower end of the range takes hold.
    EXPECT_EQ(Running(slowed).speed, 20) << "raised to the range's minimum";

    IPathSpec capped = Moving("LinearIPath", 100, 0);
    capped.acceleration = ConstantValue(100);
    capped.maximumSpeed = 150;
    ActiveObject* fast = Run(Read(capped));
    CycleAt(fast, 1000);
    // The maximum does not cut the speed, it only decides whether to accelerate: 100 is below 150,
    // so the full 100 is added. At 200 no more is.
    EXPECT_EQ(Running(fast).speed, 200);
    CycleAt(fast, 2000);
    EXPECT_EQ(Running(fast).speed, 200) << "no more acceleration at the maximum";
}

TEST_F(IPathTest, TheAccelerationIsDrawnAgainOnceItsPeriodIsOver)
{
    IPathSpec spec = Moving("LinearIPath", 100, 0);
    // The two values are drawn in turn, which makes a new draw visible.
    spec.acceleration = [](ArchiveWriter& w) { WriteArrayValue(w, { 10, 1000 }, {}); };
    spec.accelerationRate = 1;
    ActiveObject* object = Run(Read(spec));
    CycleAt(object, 500);
    EXPECT_EQ(Running(object).speed, 105);
    EXPECT_EQ(Running(object).acceleration, 10);
    CycleAt(object, 1000);
    // The old value applies to the step that ends the period: 105 + 10 * 0.5 = 110. Only then is
    // 1000 drawn, and the next 100 ms add 100.
    EXPECT_EQ(Running(object).speed, 110);
    EXPECT_EQ(Running(object).acceleration, 1000) << "drawn again after one period";
    CycleAt(object, 1100);
    EXPECT_EQ(Running(object).speed, 210);
    EXPECT_EQ(Running(object).acceleration, 10) << "and then at every step";
}

TEST_F(IPathTest, RandomTurnsStayWithinTheLimitsOfTheDestination)
{
    // A fixed seed makes the draws, and so the checks on where it wandered, the same in all runs.
    EngineSrand(5);
    IPathSpec spec = Moving("RandIPath", 10, 0);
    spec.turnLimits = std::pair<short, short>{ -2, 2 };
    spec.turnChance = -1; // every draw turns
    // So far away that 60 pixels of travel leave its bearing at 0. The limits then allow 30, 31,
    // 0, 1 and 2.
    spec.destinations = { At(100000, 0) };
    ActiveObject* object = Run(Read(spec));
    std::set<int> seen;
    int previous = 0;
    for (unsigned long dt = 100; dt <= 6000; dt += 100) {
        CycleAt(object, dt);
        int direction = Running(object).direction;
        seen.insert(direction);
        EXPECT_TRUE(direction <= 2 || direction >= 30) << direction;
        // Adding 32 keeps the remainder from going negative: from 0 to 31 gives 31, one step back,
        // and from 31 to 0 gives 1. A 0 is a turn held at the limit.
        int turn = (direction - previous + 32) % 32;
        EXPECT_TRUE(turn == 1 || turn == 31 || turn == 0) << previous << " -> " << direction;
        previous = direction;
    }
    EXPECT_GT(seen.size(), 2u) << "it wanders";
    EXPECT_TRUE(seen.count(30) || seen.count(2)) << "it reaches a limit";

    IPathSpec steady = Moving("RandIPath", 10, 5);
    steady.turnLimits = std::pair<short, short>{ -2, 2 };
    steady.turnChance = 32767; // no draw exceeds it
    ActiveObject* straight = Run(Read(steady));
    for (unsigned long dt = 100; dt <= 3000; dt += 100) {
        CycleAt(straight, dt);
        EXPECT_EQ(Running(straight).direction, 5);
    }

    // Without a destination nothing pulls it back: one seeded run is repeatable.
    auto walk = [&] {
        // Seeding inside the lambda starts both walks from the same draws; a single seed before
        // them would let the second go on where the first ended.
        EngineSrand(9);
        IPathSpec free = Moving("RandIPath", 10, 0);
        free.turnLimits = std::pair<short, short>{ 0, 0 };
        free.turnChance = -1;
        ActiveObject* wanderer = Run(Read(free));
        std::vector<int> directions;
        for (unsigned long dt = 100; dt <= 2000; dt += 100) {
            CycleAt(wanderer, dt);
            directions.push_back(Running(wanderer).direction);
        }
        return directions;
    };
    EXPECT_EQ(walk(), walk());
}

TEST_F(IPathTest, ARandomPathCloseToItsDestinationHeadsStraightForIt)
{
    IPathSpec spec = Moving("RandIPath", 100, 0);
    spec.turnLimits = std::pair<short, short>{ -1, 1 };
    // Rules out random turns, so only the pull of the destination changes the direction.
    spec.turnChance = 32767;
    spec.destinations = { At(100, 100) };
    ActiveObject* object = Run(Read(spec));
    // It wants direction 4 but turns only to the lower limit, 3, and misses the point by 25.
    ExpectTicks(object, { { 1000, 100, 75 } });
    // From direction 0 the allowed range around 4 is 3 to 5, and 3 is the nearer end. It moves 100
    // by 75, and a miss of 25 is too much to arrive.
    EXPECT_EQ(Running(object).direction, 3);
    // Closer than its last step (100): straight up at the destination.
    ExpectTicks(object, { { 1100, 100, 85 } });
    // The 25 pixels left are less than the last step, so the turn limits no longer apply. 100 ms
    // add 10 to y.
    EXPECT_EQ(Running(object).direction, 8);
}

TEST_F(IPathTest, GravityPullsDownToTheMaximumSpeed)
{
    IPathSpec spec = Moving("GravIPath", 0, 0);
    spec.gravity = 100;
    spec.maximumSpeed = 150;
    ActiveObject* object = Run(Read(spec), 0, 1000);
    // Gravity acts after the move: the first second passes at speed 0, and the fall shows in y
    // only from the second.
    ExpectTicks(object, { { 1000, 0, 1000 } });
    EXPECT_EQ(Running(object).vy, -100);
    EXPECT_EQ(Running(object).direction, 24);
    ExpectTicks(object, { { 2000, 0, 900 } });
    // -100 less 100 would be -200. The limit works on the fall itself, so y drops by 150 in the
    // seconds that follow.
    EXPECT_EQ(Running(object).vy, -150) << "limited to the maximum";
    ExpectTicks(object, { { 3000, 0, 750 }, { 4000, 0, 600 } });
    EXPECT_EQ(Running(object).speed, 150);

    IPathSpec thrown = Moving("GravIPath", 100, 0);
    thrown.gravity = 100;
    ActiveObject* ball = Run(Read(thrown));
    CycleAt(ball, 1000);
    // Sideways speed is untouched while the fall reaches the same size, so it now points
    // diagonally down.
    EXPECT_EQ(Running(ball).direction, DirectionOf(100, -100)) << "the fall turns the direction";
}

} // namespace
