#include "NodeFixture.h"
#include "PathRecords.h"

#include "runtime/IPath.h"

namespace {

using PathConditions = NodeFixture;

// A path node starts the path, then a loop shows "a" until the path arrives, then "b". The path is
// also in the sprite set's list, which owns it.
TEST_F(PathConditions, ALoopEndsWhenTheSpritesPathArrives)
{
    ArchiveWriter::Ref written;
    FieldWriter path = [&](NodeWriter& n) {
        IPathSpec spec;
        spec.name = "Walk";
        spec.speed = ConstantValue(100);
        spec.destinations = { At(40, 0) };
        written = WriteIPath(n.W(), spec);
    };
    paths = [&](ArchiveWriter& w) { w.Reference(written); };
    LoadTrees([&](NodeWriter& n, const Pics& p) {
        n.Define("walker", FrameCtrlRecord{ 6, 0,
            { SeqNodeRecord({ PathNodeRecord(path), RepNodeRecord(PathCondition(), { Pic(p, A, 50) }), Pic(p, B, 1000) }) },
            {} });
    });
    ASSERT_EQ(set->GetPaths().GetCount(), 1);
    EXPECT_STREQ(static_cast<IPath*>(set->GetPaths().GetHead())->GetName(), "Walk");

    animSetTime(1000);
    ActiveObject* walker = Sprite("walker");
    const struct {
        unsigned long time;
        int x;
        const char* shown;
    } ticks[] = { { 1000, 0, "a" }, { 1100, 10, "a" }, { 1300, 30, "a" }, { 1400, 40, "b" }, { 2000, 40, "b" } };
    for (const auto& t : ticks) {
        Tick(t.time);
        EXPECT_EQ(walker->GetNewPosition().x, t.x) << t.time;
        EXPECT_EQ(Shown(walker), t.shown) << t.time;
    }
}

} // namespace
