// Condition controls: each ends its loop at the right check, alone and in node trees read from
// archives.
#include "NodeFixture.h"

#include "runtime/ActIPath.h"
#include "runtime/ConditionControl.h"
#include "runtime/IPath.h"
#include "runtime/PathConditionControl.h"
#include "runtime/PathNode.h"
#include "runtime/PicNode.h"
#include "runtime/RepNode.h"
#include "runtime/RunContext.h"
#include "runtime/SeqNode.h"
#include "runtime/SimplePaths.h"
#include "runtime/Value.h"

#include "core/CObString.h"

#include <gtest/gtest.h>

namespace {

// Rounds a loop runs: the first, then one more for every check that holds.
int Rounds(ConditionControl& control, unsigned long time = 0)
{
    ConditionState state(nullptr, time, &control);
    int rounds = 1;
    // The cap of 1 << 20 keeps a control that never ends from hanging the test; it lies well above
    // 65536, the longest run expected here.
    while (state.Check(nullptr, time) && rounds < 1 << 20)
        ++rounds;
    return rounds;
}

TEST(ConditionControls, CountsRunTheChildThatManyTimes)
{
    // The rounds follow the count in 16 bits: 65539 - 65536 leaves 3, and 0 runs the full 65536
    // rounds because the first round is over before anything is checked.
    const std::pair<int, int> cases[] = { { 3, 3 }, { 1, 1 }, { 2, 2 }, { 0, 65536 }, { 65539, 3 } };
    for (auto [count, rounds] : cases) {
        CountConditionControl control(new Value(count));
        EXPECT_EQ(Rounds(control), rounds) << count;
    }
}

TEST(ConditionControls, TimersHoldUntilTheirSigned16BitDeadline)
{
    struct Case {
        unsigned long start;
        int duration;
        unsigned long check;
        int holds;
    };
    // The deadline is the start plus the duration and still holds at that very millisecond: 1000 +
    // 250 gives 1250, so 1251 is the first check that fails. 40000 does not fit in signed 16 bits
    // and becomes 40000 - 65536 = -25536, which puts the deadline at 74464, long past at 100001.
    // 32767 is the longest duration that stays positive.
    const Case cases[] = {
        { 1000, 250, 1250, 1 },
        { 1000, 250, 1251, 0 },
        { 100000, 40000, 100001, 0 }, // -25536 ms
        { 100000, 32767, 132767, 1 },
        { 100000, -100, 99950, 0 },
    };
    for (const Case& c : cases) {
        TimerConditionControl control(new Value(c.duration));
        ConditionState state(nullptr, c.start, &control);
        EXPECT_EQ(state.Check(nullptr, c.check), c.holds) << c.duration << " at " << c.check;
    }
}

TEST(ConditionControls, WaitAndPathStatesHoldUntilReleasedInnermostFirst)
{
    WaitConditionControl wait;
    PathConditionControl path;
    RunContext loops;
    loops.Push(new ConditionState(nullptr, 0, &wait));
    loops.Push(new ConditionState(nullptr, 0, &path));
    loops.Push(new ConditionState(nullptr, 0, &wait));
    EXPECT_TRUE(loops.ReleaseWaiting());
    // Index 0 is the state pushed last, so the innermost wait is the one released, while the path
    // state at 1 and the outer wait at 2 still hold.
    EXPECT_FALSE(loops.GetAt(0)->Check(nullptr, 0));
    EXPECT_TRUE(loops.GetAt(1)->Check(nullptr, 0));
    EXPECT_TRUE(loops.GetAt(2)->Check(nullptr, 0)) << "outer loops are untouched";
    // This release looks for path states only: it passes over both waits, and a second call finds
    // nothing left to release.
    EXPECT_TRUE(loops.ReleasePending());
    EXPECT_FALSE(loops.GetAt(1)->Check(nullptr, 0));
    EXPECT_FALSE(loops.ReleasePending());
    // The inner wait is already released, so this call takes the outer one and the next finds
    // none.
    EXPECT_TRUE(loops.ReleaseWaiting());
    EXPECT_FALSE(loops.ReleaseWaiting());
    loops.FreeDownTo(1);
    EXPECT_EQ(loops.GetCount(), 1u);
}

class ConditionTrees : public NodeFixture {};

TEST_F(ConditionTrees, OneContinueEndsOnlyTheInnerOfTwoWaits)
{
    // The inner loop repeats a, the outer loop repeats the inner loop and then b, and c follows
    // once both have ended. Each picture lasts 100 ms, so the ticks at 1101, 1201 and so on fall
    // just after a change.
    LoadTrees([](NodeWriter& n, const Pics& p) {
        n.Define("main", FrameCtrlRecord{ 6, 0,
            { SeqNodeRecord({ RepNodeRecord(WaitCondition(),
                                  { RepNodeRecord(WaitCondition(), { Pic(p, A, 100) }), Pic(p, B, 100) }),
                Pic(p, C, 100) }) }, {} });
    });
    ActiveObject* sprite = Sprite("main");
    Tick(1000);
    EXPECT_EQ(Shown(sprite), "a");
    // The release only takes effect at the loop's next check, which comes when a's round ends at
    // 1100.
    sprite->Continue();
    Tick(1050);
    EXPECT_EQ(Shown(sprite), "a") << "the round in progress is finished first";
    Tick(1101);
    EXPECT_EQ(Shown(sprite), "b");
    Tick(1201);
    EXPECT_EQ(Shown(sprite), "a") << "the outer loop still waits and starts the inner one again";
    // The first call releases the new inner wait and the second the outer one, so b follows at
    // 1301 and c at 1401 with no further round.
    sprite->Continue();
    sprite->Continue();
    Tick(1301);
    EXPECT_EQ(Shown(sprite), "b");
    Tick(1401);
    EXPECT_EQ(Shown(sprite), "c");
}

TEST_F(ConditionTrees, MouseConditionsWatchThePagesMousePosition)
{
    struct Case {
        int condition;
        bool mouseOver;
        const char* second; // the frame of the second round
    };
    // The second frame is a where the condition holds and the loop goes round again, and b where
    // it ends. Conditions 0 and 2 hold while the mouse is over the sprite, 1 and 3 while it is
    // away.
    const Case cases[] = {
        { 0, true, "a" }, { 0, false, "b" }, { 1, true, "b" }, { 1, false, "a" },
        { 2, true, "a" }, { 2, false, "b" }, { 3, true, "b" }, { 3, false, "a" },
    };
    LoadTrees([](NodeWriter& n, const Pics& p) {
        for (int condition = 0; condition < 4; ++condition)
            n.Define("mouse" + std::to_string(condition), FrameCtrlRecord{ 6, 0,
                { SeqNodeRecord({ RepNodeRecord(MouseCondition(condition, condition == 0 ? 2 : 4), { Pic(p, A, 100) }),
                    Pic(p, B, 100) }) }, {} });
    });
    unsigned long t = 1000;
    for (const Case& c : cases) {
        std::string name = "mouse" + std::to_string(c.condition);
        ActiveObject* sprite = Sprite(name.c_str(), t);
        sprite->MoveTo(CPoint32{ 20, 20 }, 0);
        // The sprite is moved to 20, 20, so a mouse at 22, 18 counts as over it and one at 40, 40
        // as away.
        page.SetMousePosX(static_cast<short>(c.mouseOver ? 22 : 40));
        page.SetMousePosY(static_cast<short>(c.mouseOver ? 18 : 40));
        Tick(t);
        // The condition is checked after a round, not before it, so a is shown first even where
        // the loop is about to end.
        EXPECT_EQ(Shown(sprite), "a");
        Tick(t + 101);
        EXPECT_EQ(Shown(sprite), c.second) << c.condition << (c.mouseOver ? " over" : " away");
        sprite->Kill();
        t += 1000;
    }
}

// Arrives at its destination at a fixed time and reports the arrival as running paths do.
struct ArrivingPath : IPath {
    explicit ArrivingPath(unsigned long at) : arrival(at) {}
    void Init(ActIPath* path, ActiveObject*) override { path->x = path->y = 10; }
    CPoint32 PositionAt(ActIPath& path, unsigned long time) override
    {
        ActiveObject* object = path.GetActiveObject();
        // A sprite may have no sequence, and a sequence no run context, so each is tested before
        // use. Calls after the arrival release again, which does nothing once no path state is
        // waiting.
        if (time >= arrival && object && object->GetSequence() && object->GetSequence()->GetRunContext())
            object->GetSequence()->GetRunContext()->ReleasePending();
        return { path.x, path.y };
    }
    bool HasStartPosition() const override { return true; }
    unsigned long arrival;
};

TEST_F(ConditionTrees, PathConditionsEndTheLoopAfterTheArrival)
{
    LoadTrees([](NodeWriter& n, const Pics& p) {
        n.Define("main", FrameCtrlRecord{ 6, 0,
            { SeqNodeRecord({ RepNodeRecord(PathCondition(), { Pic(p, A, 100) }), Pic(p, B, 100) }) }, {} });
    });
    // The arrival falls inside the second round of a, from 1100 to 1200: the check at 1100 still
    // holds, and the one at 1200 ends the loop. The arrival does not cut the round short, so a is
    // still shown at 1150.
    ArrivingPath path(1150);
    animSetTime(1000);
    ActiveObject* sprite = Sprite("main");
    sprite->SetIPath(&path);
    Tick(1000);
    Tick(1101);
    EXPECT_EQ(Shown(sprite), "a") << "not arrived at the check";
    Tick(1150);
    EXPECT_EQ(Shown(sprite), "a");
    Tick(1201);
    EXPECT_EQ(Shown(sprite), "b");
}

TEST_F(ConditionTrees, NewPathConditionsStartTheirPathThenWaitForIt)
{
    // The tree loaded here is never run; the test builds its own by hand from the pictures in set.
    LoadTrees([](NodeWriter& n, const Pics& p) { n.Define("unused", FrameCtrlRecord{ 6, 0, { Pic(p, A, 100) }, {} }); });
    auto* pathNode = new PathNode;
    pathNode->SetIPath(new ArrivingPath(1150));
    auto* loop = new RepNode(new NewPathConditionControl(pathNode));
    // The node's path when the loop starts is the one taken, not the one it had before.
    auto* path = new ArrivingPath(1150);
    pathNode->SetIPath(path);
    loop->AddChild(new PicNode(set->Pic("a"), new Value(100)));
    auto* root = new SeqNode;
    root->AddChild(loop);
    root->AddChild(new PicNode(set->Pic("b"), new Value(100)));
    // The path node comes after both pictures, so the sequence has not reached it at 1000. If the
    // sprite is on the path by then, the loop's condition must have started it.
    root->AddChild(pathNode);
    FrameCtrl frames(CObString("go"), root);

    animSetTime(1000);
    auto* sprite = new ActiveObject(screen.get(), 1);
    // The sprite begins on a plain path, so finding an ActIPath after the first tick shows that it
    // was replaced.
    sprite->SetPath(new ImmediatePath(CPoint32{ 3, 4 }));
    sprite->SetSequence(new NodeSequence(1000, &frames, sprite));
    Tick(1000);
    auto* running = dynamic_cast<ActIPath*>(sprite->GetPath());
    ASSERT_NE(running, nullptr) << "the condition put the sprite on its path";
    EXPECT_EQ(running->GetIPath(), path);
    Tick(1101);
    EXPECT_EQ(Shown(sprite), "a");
    // No tick falls between 1150 and 1200, so the arrival is reported during this very tick and
    // has to reach the loop before its check.
    Tick(1201);
    EXPECT_EQ(Shown(sprite), "b");
    // The sequence points to frames, a local of this test, so the sprite is ended and one more
    // tick run before frames goes out of scope.
    sprite->Kill();
    Tick(1202);
}

TEST_F(ConditionTrees, APathNodeKeepsEveryPathItWasGivenUntilItGoes)
{
    struct WatchedPath : ArrivingPath {
        explicit WatchedPath(bool* gone) : ArrivingPath(0), gone(gone) {}
        ~WatchedPath() override { *gone = true; }
        bool* gone;
    };
    LoadTrees([](NodeWriter& n, const Pics& p) { n.Define("unused", FrameCtrlRecord{ 6, 0, { Pic(p, A, 100) }, {} }); });
    // The flags live outside the block below because the paths write to them when they are
    // destroyed, which happens no later than the end of that block.
    bool firstGone = false, secondGone = false;
    {
        auto* pathNode = new PathNode;
        auto* first = new WatchedPath(&firstGone);
        pathNode->SetIPath(first);
        auto* root = new SeqNode;
        root->AddChild(pathNode);
        root->AddChild(new PicNode(set->Pic("a"), new Value(100)));
        FrameCtrl frames(CObString("go"), root);

        animSetTime(1000);
        auto* sprite = new ActiveObject(screen.get(), 1);
        sprite->SetSequence(new NodeSequence(1000, &frames, sprite));
        Tick(1000);
        auto* running = dynamic_cast<ActIPath*>(sprite->GetPath());
        ASSERT_NE(running, nullptr);
        EXPECT_EQ(running->GetIPath(), first);
        // The node gets a new path while the sprite's running path still points to the first one.
        // Deleting the first here would leave the tick at 1050 asking a dead object for its
        // position.
        pathNode->SetIPath(new WatchedPath(&secondGone));
        EXPECT_FALSE(firstGone) << "the sprite still runs the first path";
        Tick(1050);
        sprite->Kill();
        Tick(1060);
    }
    EXPECT_TRUE(firstGone);
    EXPECT_TRUE(secondGone);
}

} // namespace
