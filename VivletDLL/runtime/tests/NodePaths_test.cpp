// Node trees that move sprites along interpolation paths read from the same archive: path,
// start and set nodes hand paths to sprites, path conditions wait for their arrival.
#include "NodeFixture.h"
#include "PathRecords.h"

#include "runtime/ActIPath.h"
#include "runtime/IPath.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A straight run from (0, 0) to (x, 0) at 100 pixels per second.
FieldWriter Straight(const char* name, int x)
{
    // Captures by value, as the writer runs only when the archive is written, after Straight() has
    // returned. The name is copied as a pointer, so its text must live until then; the callers
    // pass literals.
    return [=](NodeWriter& n) {
        IPathSpec spec;
        spec.name = name;
        spec.start = At(0, 0);
        spec.destinations = { At(x, 0) };
        spec.speed = ConstantValue(100);
        WriteIPath(n.W(), spec);
    };
}

std::string PathName(ActiveObject* sprite)
{
    // A sprite can have no path or one of another kind; the cast gives null for both and the
    // result is an empty name.
    auto* running = dynamic_cast<ActIPath*>(sprite->GetPath());
    return running && running->GetIPath() ? running->GetIPath()->GetName() : "";
}

class NodePaths : public NodeFixture {};

TEST_F(NodePaths, ANewPathConditionWaitsForItsPathToArrive)
{
    // The path needs 1000 ms for its 100 pixels. The loop repeats a picture of 50 ms and tests the
    // condition between rounds, so an arrival at 2000 falls on a check.
    LoadTrees([](NodeWriter& n, const Pics& p) {
        n.Define("main", FrameCtrlRecord{ 6, 0,
            { SeqNodeRecord({ RepNodeRecord(NewPathCondition(Straight("east", 100), 0), { Pic(p, A, 50) }), Pic(p, B, 100) }) },
            {} });
    });
    animSetTime(1000);
    ActiveObject* sprite = Sprite("main");
    Tick(1000);
    EXPECT_EQ(PathName(sprite), "east");
    // 10 ms before the arrival x is 99, and the loop must still be running.
    Tick(1990);
    EXPECT_EQ(Shown(sprite), "a");
    EXPECT_LT(sprite->GetNewPosition().x, 100);
    Tick(2001);
    EXPECT_EQ(Shown(sprite), "b") << "arrived at 2000, the loop ends at its next check";
    EXPECT_EQ(sprite->GetNewPosition().x, 100);
}

TEST_F(NodePaths, PathStartAndSetNodesHandOutTheirPaths)
{
    // Three names tell the paths apart. The child starts with "start", 40 pixels, and the set
    // node, still in the same tick, replaces it with "set", 20 pixels. The father then waits in a
    // loop until the child's FatherContinue node releases it.
    LoadTrees([](NodeWriter& n, const Pics& p) {
        n.Define("main", FrameCtrlRecord{ 6, 0,
            { SeqNodeRecord({ PathNodeRecord(Straight("own", 50)), StartNodeRecord(Straight("start", 40), "kid", 0),
                SetNodeRecord("kid", Straight("set", 20), 0), Pic(p, A, 100),
                RepNodeRecord(WaitCondition(), { Pic(p, A, 100) }), Pic(p, B, 100) }) }, {} });
        n.Define("kid", FrameCtrlRecord{ 6, 0,
            { SeqNodeRecord({ RepNodeRecord(PathCondition(), { Pic(p, C, 50) }), FatherContinueNodeRecord(),
                Pic(p, D, 1000) }) }, {} });
    });
    animSetTime(1000);
    ActiveObject* father = Sprite("main");
    Tick(1000);
    EXPECT_EQ(PathName(father), "own");
    NodeSequence* kid = SequenceOf(father)->FindChild(Frames("kid"));
    // The child is found by the frame control it runs, and this must succeed before its sprite is
    // used.
    ASSERT_NE(kid, nullptr);
    ActiveObject* kidSprite = kid->GetActiveObject();
    EXPECT_EQ(PathName(kidSprite), "set") << "the set node gave the started child its path";
    EXPECT_EQ(screen->GetObjects().size(), 2u);
    Tick(1150);
    EXPECT_EQ(Shown(kidSprite), "c");
    // 20 pixels take 200 ms, so the loop ends at 1200. With the replaced path it would have run
    // until 1400.
    Tick(1201);
    EXPECT_EQ(Shown(kidSprite), "d") << "the kid's path arrived at 1200";
    EXPECT_EQ(kidSprite->GetNewPosition().x, 20);
    // The father is released just after 1200 but tests its wait only when a round of 100 ms ends.
    // The round begun at 1200 lasts until 1300.
    Tick(1301);
    EXPECT_EQ(Shown(father), "b") << "released by the kid";
}

TEST_F(NodePaths, AChildStartsWhereItsPathPutsItBesideItsFather)
{
    for (const char* kind : { "ImmedIPath", "LinearIPath" }) {
        SCOPED_TRACE(kind);
        LoadTrees([kind](NodeWriter& n, const Pics& p) {
            n.Define("main", FrameCtrlRecord{ 6, 0,
                { SeqNodeRecord({ StartNodeRecord([kind](NodeWriter& w) {
                                      IPathSpec spec;
                                      spec.className = kind;
                                      // Mode 2 on both axes takes the point as an offset from the
                                      // father: 30 + 5 = 35 and 40 - 3 = 37.
                                      spec.start = At(5, -3, 2, 2);
                                      WriteIPath(w.W(), spec);
                                  }, "kid", 0),
                    Pic(p, A, 1000) }) }, {} });
            n.Define("kid", FrameCtrlRecord{ 6, 0, { Pic(p, C, 1000) }, {} });
        });
        animSetTime(1000);
        ActiveObject* father = Sprite("main");
        // The father must stand here before the first tick, because its start node runs in that
        // tick and the child's place is worked out from it.
        father->MoveTo(CPoint32{ 30, 40 }, 0);
        Tick(1000);
        NodeSequence* kid = SequenceOf(father)->FindChild(Frames("kid"));
        ASSERT_NE(kid, nullptr);
        Tick(1001);
        CPoint32 at = kid->GetActiveObject()->GetNewPosition();
        EXPECT_EQ(at.x, 35);
        EXPECT_EQ(at.y, 37);
        // The next round loads another project and makes a new screen, so the sprites of this one
        // go first, in the order TearDown() uses.
        screen.reset();
        ActiveObject::FlushDeferredDeletes();
    }
}

} // namespace
