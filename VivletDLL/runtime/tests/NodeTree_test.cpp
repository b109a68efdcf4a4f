// Node trees read from project archives, ticked at fixed clock times: which frame each sprite
// shows at each tick, when it ends, and the jumps, calls, loops and child sprites in between.
#include "NodeFixture.h"

#include "runtime/ActIPath.h"
#include "runtime/EngineRandom.h"
#include "runtime/IPath.h"
#include "runtime/Project.h"

#include "core/CObString.h"
#include "imaging/PDibPicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace {

// One case of the table test: define writes the trees into a fresh archive, then the sprite is
// ticked at each listed time and must show the paired frame. "-" stands for no picture, "end" for
// a tree that has run out. Keep "end" last in a list, because the tick after it takes the sprite
// off the screen.
struct Timeline {
    const char* name;
    NodeFixture::Define define; // "main" runs
    std::vector<std::pair<unsigned long, const char*>> ticks;
    // Clock time the sprite is started at. Slices count from here and not from the first tick, so
    // a first tick at 1050 is already 50 ms into a 100 ms slice.
    unsigned long start = 1000;
};

class NodeTrees : public NodeFixture {};

TEST_F(NodeTrees, TimelinesOfEveryNodeClass)
{
    // Wraps a root node in a record with a single tree and an empty direction table.
    auto one = [](NodeRecord root) { return FrameCtrlRecord{ 6, 0, { std::move(root) }, {} }; };
    const std::vector<Timeline> cases = {
        { "slices end where the next begins, the last ends the sprite",
            [&](NodeWriter& n, const Pics& p) {
                // The slices are a 1000-1100, b 1100-1300 and c 1300-1600. A slice still includes
                // its end time, so the tick at 1100 shows a, and time past an end is charged to
                // the next slice.
                n.Define("main", one(SeqNodeRecord({ Pic(p, A, 100), Pic(p, B, 200), Pic(p, C, 300) })));
            },
            { { 1050, "a" }, { 1100, "a" }, { 1150, "b" }, { 1350, "c" }, { 1599, "c" }, { 1650, "end" } } },
        { "a late tick skips whole slices",
            [&](NodeWriter& n, const Pics& p) {
                // Three rounds of 200 ms fill 1000-1600. The tick at 1450 passes over a, b, a and
                // b in one walk and lands in the third round's a (1400-1500); 1600 is still b
                // because the end is included.
                n.Define("main", one(RepNodeRecord(CountCondition(ConstValue(3)), { Pic(p, A, 100), Pic(p, B, 100) })));
            },
            { { 1000, "a" }, { 1450, "a" }, { 1550, "b" }, { 1600, "b" }, { 1601, "end" } } },
        { "without a value a picture shows 120 ms",
            [&](NodeWriter& n, const Pics& p) {
                // With the duration left out, a runs 1000-1120 and b follows from 1120.
                n.Define("main", one(SeqNodeRecord({ PicNodeRecord(p[A], NoField()), Pic(p, B, 100) })));
            },
            { { 1000, "a" }, { 1119, "a" }, { 1121, "b" } } },
        { "a duration of 0 shows for the tick it is entered in",
            [&](NodeWriter& n, const Pics& p) {
                // At 1150 the walk leaves a, enters b and stops there although b has no length.
                // The next slice then counts from that tick and not from 1100: c runs 1150-1250,
                // which is why 1249 still shows it.
                n.Define("main", one(SeqNodeRecord({ Pic(p, A, 100), Pic(p, B, 0), Pic(p, C, 100) })));
            },
            { { 1000, "a" }, { 1150, "b" }, { 1151, "c" }, { 1249, "c" }, { 1251, "end" } } },
        { "goto starts its target where the last slice ended",
            [&](NodeWriter& n, const Pics& p) {
                // The jump happens during the tick at 1150, but b counts from 1100, where a ended,
                // and so is over after 1200. No time is lost to late ticks.
                n.Define("main", one(SeqNodeRecord({ Pic(p, A, 100), GotoNodeRecord("other") })));
                n.Define("other", one(SeqNodeRecord({ Pic(p, B, 100) })));
            },
            { { 1050, "a" }, { 1150, "b" }, { 1199, "b" }, { 1201, "end" } } },
        { "goto before any slice starts its target at the tick",
            [&](NodeWriter& n, const Pics& p) {
                // The sprite starts at 0 and is first ticked at 5000. As no slice has ended yet, b
                // begins at 5000 and lasts to 5100; counted from 0 it would be long over.
                n.Define("main", one(GotoNodeRecord("other")));
                n.Define("other", one(SeqNodeRecord({ Pic(p, B, 100) })));
            },
            { { 5000, "b" }, { 5099, "b" }, { 5101, "end" } }, 0 },
        { "goto to its own tree loops",
            [&](NodeWriter& n, const Pics& p) {
                // A round takes 200 ms. At 10350, 9350 ms have passed, which is 46 rounds and 150
                // ms, so b shows. The last tick walks 45 rounds at once and still has to land on
                // the exact slice.
                n.Define("main", one(SeqNodeRecord({ Pic(p, A, 100), Pic(p, B, 100), GotoNodeRecord("main") })));
            },
            { { 1000, "a" }, { 1150, "b" }, { 1250, "a" }, { 10350, "b" } } },
        { "goto to no tree shows nothing",
            [&](NodeWriter& n, const Pics& p) {
                // The slice of a is over at 1101, yet the tick that runs into the jump keeps the
                // frame; the sprite goes blank from the next tick. It does not end: at 9000 it
                // still shows nothing, as opposed to "end".
                n.Define("main", one(SeqNodeRecord({ Pic(p, A, 100), GotoNodeRecord("") })));
            },
            { { 1000, "a" }, { 1101, "a" }, { 1102, "-" }, { 9000, "-" } } },
        { "gosub comes back after the call",
            [&](NodeWriter& n, const Pics& p) {
                // The called tree's slices count in the caller's time: a 1000-1100, b 1100-1200,
                // then the caller goes on with c 1200-1300.
                n.Define("main", one(SeqNodeRecord({ GosubNodeRecord("sub"), Pic(p, C, 100) })));
                n.Define("sub", one(SeqNodeRecord({ Pic(p, A, 100), Pic(p, B, 100) })));
            },
            { { 1050, "a" }, { 1150, "b" }, { 1250, "c" }, { 1301, "end" } } },
        { "a die node ends the sprite at once",
            [&](NodeWriter& n, const Pics& p) {
                // The picture after the die node is never reached, although its slice would cover
                // 1101.
                n.Define("main", one(SeqNodeRecord({ Pic(p, A, 100), DieNodeRecord(), Pic(p, B, 100) })));
            },
            { { 1050, "a" }, { 1101, "end" } } },
        { "a count of 1 runs once",
            [&](NodeWriter& n, const Pics& p) {
                // The count includes the first round: a plays 1000-1100 once, and b follows
                // 1100-1200.
                n.Define("main", one(SeqNodeRecord({ RepNodeRecord(CountCondition(ConstValue(1)), { Pic(p, A, 100) }),
                    Pic(p, B, 100) })));
            },
            { { 1050, "a" }, { 1150, "b" }, { 1201, "end" } } },
        { "a timer goes on while its deadline is not past at the check",
            [&](NodeWriter& n, const Pics& p) {
                // The deadline is 1000 + 250 = 1250 and is looked at between rounds. The check
                // before the third round still finds it ahead, so that round runs its full
                // 1200-1300 beyond the deadline, and b follows until 1400.
                n.Define("main", one(SeqNodeRecord({ RepNodeRecord(TimerCondition(ConstValue(250)), { Pic(p, A, 100) }),
                    Pic(p, B, 100) })));
            },
            { { 1000, "a" }, { 1150, "a" }, { 1250, "a" }, { 1301, "b" }, { 1401, "end" } } },
        { "a timer of 40000 ms is negative and ends at the first check",
            [&](NodeWriter& n, const Pics& p) {
                // As a signed 16-bit number 40000 is 40000 - 65536 = -25536, which puts the
                // deadline at 100000 - 25536 = 74464, before the start. The body still plays once,
                // since the condition is checked after a round. The late start keeps that deadline
                // above zero.
                n.Define("main", one(SeqNodeRecord({ RepNodeRecord(TimerCondition(ConstValue(40000)), { Pic(p, A, 100) }),
                    Pic(p, B, 100) })));
            },
            { { 100000, "a" }, { 100101, "b" } }, 100000 },
        { "a mouse condition of 7 never holds",
            [&](NodeWriter& n, const Pics& p) {
                // The condition is checked after the body, so a plays one round even though the
                // condition does not hold.
                n.Define("main", one(SeqNodeRecord({ RepNodeRecord(MouseCondition(7), { Pic(p, A, 100) }),
                    Pic(p, B, 100) })));
            },
            { { 1000, "a" }, { 1101, "b" } } },
        { "a repeat without children passes on",
            [&](NodeWriter& n, const Pics& p) {
                // A wait condition would hold the loop until it is released, but with no children
                // there is no round to repeat, and a shows in the very first tick.
                n.Define("main", one(SeqNodeRecord({ RepNodeRecord(WaitCondition(), {}), Pic(p, A, 100) })));
            },
            { { 1000, "a" } } },
        { "a random node whose children weigh 0 passes on",
            [&](NodeWriter& n, const Pics& p) {
                NodeRecord a = Pic(p, A, 100), b = Pic(p, B, 100);
                // The weights add up to 0, so there is nothing to pick from. The walk goes on
                // within the same tick, and c shows at 1000 without a delay.
                a.weight = b.weight = 0;
                n.Define("main", one(SeqNodeRecord({ RandNodeRecord({ a, b }), Pic(p, C, 100) })));
            },
            { { 1000, "c" } } },
        { "a callback, path and unchain node take no time",
            [&](NodeWriter& n, const Pics& p) {
                // All three nodes are passed in the first tick, and a keeps its whole slice of
                // 1000-1100.
                n.Define("main", one(SeqNodeRecord({ CallbackNodeRecord("hit", 3), PathNodeRecord(NoField()),
                    UnchainNodeRecord("main"), Pic(p, A, 100) })));
            },
            { { 1000, "a" }, { 1101, "end" } } },
        { "old node records with their dropped name read alike",
            [&](NodeWriter& n, const Pics& p) {
                NodeRecord root = SeqNodeRecord({ Pic(p, A, 100) });
                root.nodeVersion = 3;
                n.Define("main", one(root));
            },
            { { 1000, "a" }, { 1101, "end" } } },
    };
    for (const Timeline& c : cases) {
        SCOPED_TRACE(c.name);
        LoadTrees(c.define);
        ActiveObject* sprite = Sprite("main", c.start);
        for (auto [time, expected] : c.ticks) {
            Tick(time);
            EXPECT_EQ(Shown(sprite), expected) << "at " << time;
        }
        // The sprites go first, then the deletes they deferred, and the projects last, because
        // running sequences use the trees the projects loaded. Clearing the list leaves no
        // unloaded project behind for the next case.
        screen.reset();
        ActiveObject::FlushDeferredDeletes();
        for (Project* p : loaded)
            _AnimateUnload(p);
        loaded.clear();
    }
}

TEST_F(NodeTrees, ThePageWaitsNoLongerThanTheSlice)
{
    LoadTrees([](NodeWriter& n, const Pics& p) {
        n.Define("main", FrameCtrlRecord{ 6, 0, { SeqNodeRecord({ Pic(p, A, 100), Pic(p, B, 200) }) }, {} });
    });
    Sprite("main");
    Tick(1050);
    // At 1050 the slice of a has 50 ms left until 1100. A longer wait would make the change to b
    // late.
    EXPECT_EQ(page.GetMaxWait(), 50u);
}

TEST_F(NodeTrees, MirrorWordFollowsTheNodeAndThePicture)
{
    LoadTrees([](NodeWriter& n, const Pics& p) {
        n.Define("plain", FrameCtrlRecord{ 6, 0, { Pic(p, A, 100) }, {} });
        n.Define("mirrored", FrameCtrlRecord{ 6, 0, { PicNodeRecord(p[A], ConstValue(100), true) }, {} });
        n.Define("mask", FrameCtrlRecord{ 6, 0, { PicNodeRecord(p[M], ConstValue(100), true) }, {} });
        n.Define("none", FrameCtrlRecord{ 6, 0, { PicNodeRecord(ArchiveWriter::Ref{}, ConstValue(100), true) }, {} });
    });
    // Three of the nodes ask for mirroring, but just the one showing picture A gets 1. With
    // picture M or without any picture the word is -1, whatever the node asks for.
    const std::pair<const char*, short> cases[] = { { "plain", 0 }, { "mirrored", 1 }, { "mask", -1 }, { "none", -1 } };
    for (auto [name, mirror] : cases) {
        // Sprites of earlier rounds stay on the screen and are ticked at 1000 again, which does
        // not move them on, as their slices run to 1100.
        ActiveObject* sprite = Sprite(name);
        Tick(1000);
        EXPECT_EQ(sprite->GetMirrorMode(), mirror) << name;
    }
}

TEST_F(NodeTrees, NamedPicturesAreLookedUpEachTimeTheyAreEntered)
{
    LoadTrees([](NodeWriter& n, const Pics&) {
        // Three rounds of 100 ms enter the same node at 1000, 1100 and 1200, and each entry looks
        // the name up anew. The test changes the project's pictures between these entries.
        n.Define("main", FrameCtrlRecord{ 6, 0,
            { RepNodeRecord(CountCondition(ConstValue(3)), { NamedPicNodeRecord("star", ConstValue(100), true) }) }, {} });
    });
    ActiveObject* sprite = Sprite("main");
    Tick(1000);
    EXPECT_EQ(Shown(sprite), "-") << "no picture of that name yet";
    // The node asks for mirroring, but without a picture the mirror word stays at -1.
    EXPECT_EQ(sprite->GetMirrorMode(), -1);
    // The picture lives on the stack, so it has to be taken out of the project before the test
    // returns.
    PDibPicture star(24, 4, 4, 1, 0);
    star.SetName("star");
    project->AddPicture(&star);
    // The second round enters the node after the picture was added and finds it; a result kept
    // from the first round would still be empty.
    Tick(1101);
    EXPECT_EQ(sprite->GetNewPic(), &star);
    EXPECT_EQ(sprite->GetMirrorMode(), 1);
    EXPECT_STREQ(SequenceOf(sprite)->GetCurrentNode()->GetPicName(), "star");
    project->RemovePicture(&star);
    // The third round starts after the removal, and its lookup fails again. The sprite must drop
    // the pointer it showed until now.
    Tick(1201);
    EXPECT_EQ(sprite->GetNewPic(), nullptr);
}

TEST_F(NodeTrees, RandomNodesPickByWeightWithTheSeededGenerator)
{
    LoadTrees([](NodeWriter& n, const Pics& p) {
        NodeRecord a = Pic(p, A, 100), b = Pic(p, B, 100), c = Pic(p, C, 100);
        // The weights 0, 3 and 1 add up to 4. A draw modulo 4 of 0, 1 or 2 falls to b and 3 falls
        // to c, while a with its weight of 0 cannot be picked.
        a.weight = 0;
        b.weight = 3;
        c.weight = 1;
        n.Define("main", FrameCtrlRecord{ 6, 0, { RandNodeRecord({ a, b, c }) }, {} });
    });
    for (unsigned seed = 1; seed <= 40; ++seed) {
        // The same seed is set twice: once to foresee the draw, once so that the sprite's node
        // makes that same draw. This holds as long as nothing else draws in between. Sprites of
        // earlier seeds are ticked too, but the last tick is at 1040, before their 100 ms slices
        // end and they could pick again.
        EngineSrand(seed);
        int r = EngineRand() % 4;
        EngineSrand(seed);
        ActiveObject* sprite = Sprite("main");
        Tick(1000 + seed);
        EXPECT_EQ(Shown(sprite), r < 3 ? "b" : "c") << "seed " << seed;
    }
}

TEST_F(NodeTrees, DirectionalTreesAreChosenWhenARootIsEntered)
{
    LoadTrees([](NodeWriter& n, const Pics& p) {
        // The table maps each of 32 directions to a tree by index: 1 uses the second tree, 5 has
        // none (-1), and the others share the first.
        FrameCtrlRecord turning{ 6, 0, { Pic(p, A, 100), Pic(p, B, 100) }, std::vector<int>(32, 0) };
        turning.directions[1] = 1;
        turning.directions[5] = -1;
        n.Define("turning", turning);
    });
    FrameCtrl* turning = Frames("turning");
    ASSERT_TRUE(turning->IsDirectional());
    // Directions wrap at 32, so 33 is 33 - 32 = 1.
    EXPECT_EQ(turning->GetNode(33), turning->GetNode(1));
    EXPECT_NE(turning->GetNode(1), turning->GetNode(0));
    EXPECT_EQ(turning->GetNode(2), turning->GetNode(0)) << "directions share one tree";
    EXPECT_EQ(turning->GetNode(5), nullptr);
    // Run without a sprite: the time and direction are passed straight to GetPicture, so the test
    // picks the direction at each call.
    auto* sequence = new NodeSequence(1000, turning, nullptr);
    std::unique_ptr<NodeSequence> owned(sequence);
    // Entering the root with direction 33 picks the second tree, b. The later call with direction
    // 0 comes in the middle of the slice and must not look at the table again.
    EXPECT_STREQ(sequence->GetPicture(1000, 33)->GetName(), "b");
    EXPECT_STREQ(sequence->GetPicture(1050, 0)->GetName(), "b") << "a running tree is not switched";
    NodeSequence none(1000, turning, nullptr);
    EXPECT_EQ(none.GetPicture(1000, 5), nullptr) << "no tree for that direction";
}

TEST_F(NodeTrees, AGosubInsideALoopDropsTheCalledLoopsOnReturn)
{
    LoadTrees([](NodeWriter& n, const Pics& p) {
        // The caller loops twice over a call and c, and the called tree has a wait loop of its
        // own. Both loops keep their state in one run context, so its count shows whose loops are
        // open.
        n.Define("main", FrameCtrlRecord{ 6, 0,
            { RepNodeRecord(CountCondition(ConstValue(2)), { GosubNodeRecord("sub"), Pic(p, C, 100) }) }, {} });
        n.Define("sub", FrameCtrlRecord{ 6, 0,
            { SeqNodeRecord({ RepNodeRecord(WaitCondition(), { Pic(p, A, 100) }), Pic(p, B, 100) }) }, {} });
    });
    ActiveObject* sprite = Sprite("main");
    NodeSequence* sequence = SequenceOf(sprite);
    Tick(1000);
    EXPECT_EQ(Shown(sprite), "a");
    // Two loops are open: the caller's count loop below and the called tree's wait loop above it.
    EXPECT_EQ(sequence->GetRunContext()->GetCount(), 2u);
    EXPECT_EQ(sequence->GetCallDepth(), 1u);
    // Releases the wait loop. Its round still plays out to 1100, then b runs 1100-1200 with the
    // caller's loop alone left in the context.
    sprite->Continue();
    Tick(1150);
    EXPECT_EQ(Shown(sprite), "b");
    EXPECT_EQ(sequence->GetRunContext()->GetCount(), 1u);
    // b ended at 1200, the call returned, and c runs 1200-1300. The return must leave the caller's
    // loop in place, or the second round could not start.
    Tick(1250);
    EXPECT_EQ(Shown(sprite), "c");
    EXPECT_EQ(sequence->GetCallDepth(), 0u);
    ASSERT_EQ(sequence->GetRunContext()->GetCount(), 1u) << "the caller's loop survives";
    // c ended at 1300, so the second round calls the tree again. Its wait loop is opened afresh,
    // and the release given earlier does not carry over to it.
    Tick(1350);
    EXPECT_EQ(Shown(sprite), "a") << "second round of the caller";
    EXPECT_EQ(sequence->GetRunContext()->GetCount(), 2u);
}

TEST_F(NodeTrees, CallbackNodesCallThePageWithTheirValue)
{
    LoadTrees([](NodeWriter& n, const Pics& p) {
        // The first callback is due in the first tick, before a; the second waits until the slice
        // of a ends at 1100. Two ticks therefore give two calls in this order.
        n.Define("main", FrameCtrlRecord{ 6, 0,
            { SeqNodeRecord({ CallbackNodeRecord("old", -2, 1), Pic(p, A, 100), CallbackNodeRecord("first", 7) }) },
            {} });
    });
    std::vector<std::pair<std::string, short>> calls;
    struct Hit {
        std::vector<std::pair<std::string, short>>* calls;
        std::string name;
    };
    Hit first{ &calls, "first" }, old{ &calls, "" };
    // The lambda captures nothing, so it can serve as a plain function pointer. What it has to
    // know comes in through data, one Hit for each entry.
    auto record = [](void* data, short value) {
        auto* hit = static_cast<Hit*>(data);
        hit->calls->emplace_back(hit->name, value);
    };
    page.SetNodeCallback("first", record, &first);
    page.SetNodeCallback("", record, &old);
    Sprite("main");
    Tick(1000);
    Tick(1101);
    EXPECT_EQ(calls, (std::vector<std::pair<std::string, short>>{ { "", -2 }, { "first", 7 } }))
        << "a record without a name calls the nameless entry";

    // Without a page the walk goes on all the same.
    LiveScreen16M pageless(project, W, H, nullptr);
    auto* sprite = new ActiveObject(&pageless, 1);
    sprite->SetSequence(new NodeSequence(1000, Frames("main"), sprite));
    UpdateRectList list;
    pageless.UpdateObjects(&list, nullptr, 1000);
    EXPECT_STREQ(sprite->GetNewPic()->GetName(), "a");
    // Still the two calls made through the page: without one the callback node is passed silently,
    // and the first tick reaches a.
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(NodeTrees, AnEndedSpriteIsRemovedAndItsKillCallbacksRun)
{
    LoadTrees([](NodeWriter& n, const Pics& p) {
        n.Define("main", FrameCtrlRecord{ 6, 0, { SeqNodeRecord({ Pic(p, A, 100), DieNodeRecord() }) }, {} });
    });
    ActiveObject* sprite = Sprite("main");
    int killed = 0;
    sprite->SetKillCallback([](void* user, ActiveObject*, bool, void*) { ++*static_cast<int*>(user); }, &killed);
    Tick(1050);
    // This tick reaches the die node and just marks the sprite as killed, so it can still be asked
    // for its state. The next tick removes it and runs the callback, once.
    Tick(1101);
    EXPECT_EQ(sprite->GetKillState(), ActiveObject::kKilled);
    Tick(1102);
    EXPECT_EQ(killed, 1);
    EXPECT_TRUE(screen->GetObjects().empty());
}

TEST_F(NodeTrees, LoopsThatTakeNoTimeAreBoundedPerTick)
{
    LoadTrees([](NodeWriter& n, const Pics& p) {
        // Four ways to walk without using time: a waiting loop over a callback, a tree jumping to
        // itself, a picture of 0 ms with a jump back, and a tree calling itself. Without a bound
        // the first tick would not return.
        n.Define("spin", FrameCtrlRecord{ 6, 0, { RepNodeRecord(WaitCondition(), { CallbackNodeRecord("spin", 1) }) }, {} });
        n.Define("self", FrameCtrlRecord{ 6, 0, { GotoNodeRecord("self") }, {} });
        n.Define("flash", FrameCtrlRecord{ 6, 0, { SeqNodeRecord({ Pic(p, A, 0), GotoNodeRecord("flash") }) }, {} });
        n.Define("calls", FrameCtrlRecord{ 6, 0, { GosubNodeRecord("calls") }, {} });
    });
    int spins = 0;
    page.SetNodeCallback("spin", [](void* count, short) { ++*static_cast<int*>(count); }, &spins);
    ActiveObject* spin = Sprite("spin");
    // Spin is ticked alone first, so the page's wait comes from its suspended walk and from no
    // other sprite.
    Tick(1000);
    EXPECT_GT(spins, 1);
    // Each call of the callback takes at least one step of the walk, so the step limit also bounds
    // the calls.
    EXPECT_LE(spins, NodeSequence::kMaxStepsPerTick);
    EXPECT_EQ(page.GetMaxWait(), NodeSequence::kSuspendedWait) << "a suspended walk goes on soon";
    ActiveObject* self = Sprite("self");
    ActiveObject* flash = Sprite("flash");
    ActiveObject* calls = Sprite("calls");
    bool callsRun = true;
    size_t deepest = 0;
    // A tree that calls itself is refused deeper calls; the sprite is removed at the tick after
    // it ends.
    auto tick = [&](unsigned long t) {
        Tick(t);
        if (!callsRun)
            return;
        // The depth is read after each tick as long as the sprite runs. Once it is seen killed,
        // callsRun keeps later ticks from touching it, because the next one removes it.
        deepest = std::max(deepest, SequenceOf(calls)->GetCallDepth());
        callsRun = calls->GetKillState() != ActiveObject::kKilled;
    };
    int first = spins;
    tick(1001);
    EXPECT_GT(spins, first) << "the loop goes on at the next tick";
    // Continue must also reach a walk that was cut off in the middle of its loop: the loop ends at
    // the next tick instead of spinning on.
    spin->Continue();
    tick(1002);
    EXPECT_EQ(Shown(spin), "end") << "released, the round ends and so does the tree";
    EXPECT_EQ(Shown(self), "-");
    // A picture of 0 ms holds the walk for the tick it is entered in, so this loop shows a frame
    // at each tick and does not use up its steps.
    EXPECT_EQ(Shown(flash), "a");
    for (unsigned long t = 1003; t < 1020; ++t)
        tick(t);
    EXPECT_GT(deepest, 1u);
    EXPECT_LE(deepest, NodeSequence::kMaxCallDepth);
    EXPECT_EQ(Shown(flash), "a");
}

// A path standing at one point, for child sprites started in code.
struct StandingPath : IPath {
    // The point is stored in the running ActIPath and not in this object, so one StandingPath can
    // serve several sprites.
    void Init(ActIPath* path, ActiveObject*) override { path->x = path->y = 20; }
    CPoint32 PositionAt(ActIPath& path, unsigned long) override { return { path.x, path.y }; }
    bool HasStartPosition() const override { return true; }
};

TEST_F(NodeTrees, ChildSpritesAndTheirFatherReleaseEachOther)
{
    LoadTrees([](NodeWriter& n, const Pics& p) {
        // Father and child wait for each other. The father loops on a until the child, having
        // shown c, releases it; the child then loops on d until the father, having shown b,
        // releases it and cuts the link.
        n.Define("father", FrameCtrlRecord{ 6, 0,
            { SeqNodeRecord({ RepNodeRecord(WaitCondition(), { Pic(p, A, 100) }), Pic(p, B, 100),
                ChildContinueNodeRecord("kid"), UnchainNodeRecord("kid"), Pic(p, C, 1000) }) }, {} });
        n.Define("kid", FrameCtrlRecord{ 6, 0,
            { SeqNodeRecord({ Pic(p, C, 100), FatherContinueNodeRecord(), RepNodeRecord(WaitCondition(), { Pic(p, D, 100) }),
                Pic(p, A, 1000) }) }, {} });
    });
    StandingPath path;
    // StartChild is given no time, so the clock has to be set first for the child's slices to line
    // up with the ticks.
    animSetTime(1000);
    ActiveObject* father = Sprite("father");
    NodeSequence* fatherSequence = SequenceOf(father);
    EXPECT_EQ(fatherSequence->StartChild(Frames("kid"), nullptr), nullptr) << "no path, no child";
    NodeSequence* kid = fatherSequence->StartChild(Frames("kid"), &path);
    ASSERT_NE(kid, nullptr);
    ActiveObject* kidSprite = kid->GetActiveObject();
    EXPECT_EQ(kid->GetFatherSequence(), fatherSequence);
    EXPECT_EQ(fatherSequence->FindChild(Frames("kid")), kid);
    EXPECT_EQ(kidSprite->GetZOrder(), father->GetZOrder());
    Tick(1000);
    EXPECT_EQ(Shown(father), "a");
    EXPECT_EQ(Shown(kidSprite), "c");
    EXPECT_EQ(kidSprite->GetNewPosition().x, 20);
    // The father is ticked before the child: its round ended at 1100 with no release yet, so it
    // begins another, 1100-1200. Then the child ends c and releases it, which takes effect at
    // 1201.
    Tick(1101);
    EXPECT_EQ(Shown(father), "a") << "the father's round was over before the child released it";
    EXPECT_EQ(Shown(kidSprite), "d");
    Tick(1201);
    EXPECT_EQ(Shown(father), "b") << "released by the child's father-continue node";
    // b ended at 1300, and this tick runs the child-continue and unchain nodes on the way to c.
    // The release must come first, since after unchaining the father no longer finds the child.
    Tick(1301);
    EXPECT_EQ(Shown(father), "c");
    EXPECT_EQ(kid->GetFatherSequence(), nullptr) << "unchained";
    EXPECT_EQ(fatherSequence->FindChild(Frames("kid")), nullptr);
    Tick(1302);
    EXPECT_EQ(Shown(kidSprite), "a") << "released by the father's child-continue node";
    // The child's last slice lasts 1000 ms and is far from over, so only the father's death could
    // end it here.
    father->Kill();
    Tick(1303);
    Tick(1304);
    EXPECT_EQ(Shown(kidSprite), "a") << "an unchained child outlives its father";
}

TEST_F(NodeTrees, RestartBeginsTheTreeAgainAndEndsTheChildren)
{
    LoadTrees([](NodeWriter& n, const Pics& p) {
        n.Define("main", FrameCtrlRecord{ 6, 0,
            { SeqNodeRecord({ RepNodeRecord(WaitCondition(), { Pic(p, A, 100) }), Pic(p, B, 100) }) }, {} });
    });
    StandingPath path;
    animSetTime(1000);
    ActiveObject* father = Sprite("main");
    NodeSequence* sequence = SequenceOf(father);
    // The child and grandchild run the father's own tree, each with its own wait loop. They form a
    // chain of three, so the test can restart the middle one and then the top.
    NodeSequence* kid = sequence->StartChild(Frames("main"), &path);
    NodeSequence* grandchild = kid->StartChild(Frames("main"), &path);
    Tick(1000);
    // Releases the father's loop alone; it moves on to b, so that the restart has something to
    // undo.
    father->Continue();
    Tick(1150);
    EXPECT_EQ(Shown(father), "b");
    // A restart takes its start time from the clock, here 1160, so the first round of a then lasts
    // until 1260.
    animSetTime(1160);
    kid->Restart();
    EXPECT_EQ(kid->GetFatherSequence(), nullptr);
    EXPECT_EQ(sequence->FindChild(Frames("main")), nullptr) << "the father forgets a restarted child";
    sequence->Restart();
    // The loops are dropped at once, not at the next tick.
    EXPECT_EQ(sequence->GetRunContext()->GetCount(), 0u);
    // Fetched before the tick that ends the grandchild.
    ActiveObject* grandchildSprite = grandchild->GetActiveObject();
    Tick(1200);
    EXPECT_EQ(Shown(father), "a") << "the tree starts again from its root";
    EXPECT_EQ(Shown(grandchildSprite), "end") << "the restarted child's children end";
    // One ms past 1260 a second round begins. If the earlier release had survived the restart, b
    // would show instead of a.
    Tick(1261);
    EXPECT_EQ(Shown(father), "a") << "slices count from the restart, and the wait holds again";
    EXPECT_EQ(Shown(kid->GetActiveObject()), "a");
}

TEST_F(NodeTrees, AChildEndsAtTheTickAfterItsFatherIsDestroyed)
{
    LoadTrees([](NodeWriter& n, const Pics& p) {
        n.Define("main", FrameCtrlRecord{ 6, 0, { Pic(p, A, 1000) }, {} });
    });
    StandingPath path;
    animSetTime(1000);
    ActiveObject* father = Sprite("main");
    NodeSequence* kid = SequenceOf(father)->StartChild(Frames("main"), &path);
    ActiveObject* kidSprite = kid->GetActiveObject();
    Tick(1000);
    EXPECT_EQ(Shown(kidSprite), "a");
    // The child's own slice runs to 2000, so "end" at 1001 can only come from losing its father.
    father->Kill();
    Tick(1001);
    EXPECT_EQ(Shown(kidSprite), "end");
}

TEST_F(NodeTrees, AChildWhoseFatherEndsBeforeItsFirstTickRunsNothing)
{
    LoadTrees([](NodeWriter& n, const Pics& p) {
        n.Define("main", FrameCtrlRecord{ 6, 0, { Pic(p, A, 1000) }, {} });
        // The callback is the child's first node, so even a single step of its tree would be
        // counted.
        n.Define("kid", FrameCtrlRecord{ 6, 0, { SeqNodeRecord({ CallbackNodeRecord("kid", 1), Pic(p, B, 100) }) }, {} });
    });
    int calls = 0;
    page.SetNodeCallback("kid", [](void* count, short) { ++*static_cast<int*>(count); }, &calls);
    StandingPath path;
    animSetTime(1000);
    // A father can go in two ways, by being killed or by restarting its sequence. Both must end a
    // child that is still chained but has not been ticked.
    for (bool destroyed : { true, false }) {
        const char* how = destroyed ? "destroyed" : "restarted";
        ActiveObject* father = Sprite("main");
        ActiveObject* kid = SequenceOf(father)->StartChild(Frames("kid"), &path)->GetActiveObject();
        if (destroyed)
            father->Kill();
        else
            SequenceOf(father)->Restart();
        Tick(1000);
        EXPECT_EQ(Shown(kid), "end") << how;
        Tick(1001);
        EXPECT_EQ(calls, 0) << how << ": the ended child's tree never ran";
        // A restarted father lives on. It is killed here so that the last tick clears it away and
        // no sprite is left on the screen.
        if (!destroyed)
            father->Kill();
        Tick(1002);
    }
}

} // namespace
