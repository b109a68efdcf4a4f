/*
 * Checks IPath records as they are read from an archive and what the paths do to a sprite: where
 * it starts, where it goes and what it follows. Most tests fill an IPathSpec, turn it into a path
 * with Read, put it on a sprite with Run or SetIPath, and compare positions at ticks counted from
 * kStart. Several depend on the clock being set before the path is given to the sprite, because a
 * run starts at the current time.
 */
#include "ChildSequence.h"
#include "core/ArchiveOwnership.h"
#include "IPathFixture.h"

#include "runtime/MouseIPath.h"
#include "runtime/MovingIPaths.h"
#include "runtime/PlacingIPaths.h"
#include "runtime/Position.h"

#include "mfc/CException.h"

#include <cstring>

namespace {

TEST_F(IPathTest, EveryKindReadsItsRecord)
{
    const char* kinds[] = { "LinearIPath", "RandIPath", "GravIPath", "ImmedIPath", "JoystickIPath", "KeyboardIPath",
        "SplineIPath", "MouseIPath" };
    for (const char* kind : kinds) {
        // Each of the 8 kinds is read in all 4 pairs of versions, 32 records in all, and must
        // yield the same values.
        for (short version : { 3, 4 }) {
            for (short kindVersion : { 1, 2 }) {
                IPathSpec spec;
                spec.className = kind;
                spec.name = "Walk";
                spec.version = version;
                spec.kindVersion = kindVersion;
                spec.start = At(7, 8);
                spec.destinations = { At(1, 2), At(3, 4, Position::None) };
                spec.speed = ConstantValue(60);
                spec.speedRange = std::pair<short, short>{ 1, 2 };
                spec.acceleration = ConstantValue(3);
                spec.turnLimits = std::pair<short, short>{ -1, 1 };
                spec.direction = ConstantValue(9);
                spec.maximumSpeed = 99;
                IPath* path = Read(spec);
                ASSERT_NE(path, nullptr) << kind;
                EXPECT_STREQ(path->GetRuntimeClass()->m_lpszClassName, kind);
                EXPECT_STREQ(path->GetName(), "Walk");
                EXPECT_TRUE(path->HasStartPosition());
                // Starting a run without a sprite is enough to see the values: the positions
                // tested are absolute and need no object. The start takes the first destination,
                // so (1, 2) is set and the path is heading for it.
                ActIPath running(nullptr, path, kStart);
                EXPECT_EQ(running.speed, 60) << kind;
                if (std::strcmp(kind, "LinearIPath") != 0) { // which steers at its destination
                    EXPECT_EQ(running.direction, 9) << kind;
                }
                EXPECT_EQ(running.acceleration, 3) << kind;
                EXPECT_EQ(running.maximumSpeed, 99) << kind;
                EXPECT_EQ(running.x, 7) << kind;
                EXPECT_EQ(running.y, 8) << kind;
                EXPECT_EQ(running.destX, 1) << kind;
                EXPECT_EQ(running.destY, 2) << kind;
                EXPECT_EQ(running.heading, 1) << kind;
            }
        }
    }
}

TEST_F(IPathTest, BadRecordsAreRefused)
{
    // Reads one path from the bytes and names the outcome. "none" means the read succeeded, and
    // the path is deleted on the spot.
    auto fails = [&](std::vector<BYTE> bytes) {
        NewArchive();
        CMemFile file(bytes.data(), UINT(bytes.size()));
        CArchive ar(&file, CArchive::load);
        std::string kind = "none";
        try {
            delete ArchiveOwnership::ReadOwned(ar, RUNTIME_CLASS(IPath));
        } catch (CNotSupportedException* e) {
            // The guard takes charge of the caught MFC exception, which is thrown by pointer, and
            // releases it when the block ends.
            CExceptionGuard guard(e);
            kind = "not supported";
        } catch (CArchiveException* e) {
            CExceptionGuard guard(e);
            kind = e->m_cause == CArchiveException::endOfFile ? "end of file" : "archive";
        }
        // A read broken off by an exception leaves half-read objects with the archive. They are
        // deleted here, the latest first.
        for (auto it = ar.GetUnfinishedObjects().rbegin(); it != ar.GetUnfinishedObjects().rend(); ++it)
            delete *it;
        return kind;
    };
    // The base record is accepted in versions 3 and 4 alone. The kind's own version has a limit of
    // its own: 2 for GravIPath, 3 for MouseIPath.
    const struct {
        const char* className;
        short version, kindVersion;
        const char* expected;
    } cases[] = {
        { "LinearIPath", 2, 1, "not supported" }, { "LinearIPath", 5, 1, "not supported" },
        { "GravIPath", 4, 3, "not supported" }, { "MouseIPath", 4, 3, "none" }, { "MouseIPath", 4, 4, "not supported" },
    };
    for (const auto& c : cases) {
        IPathSpec spec;
        spec.className = c.className;
        spec.version = c.version;
        spec.kindVersion = c.kindVersion;
        ArchiveWriter w;
        WriteIPath(w, spec);
        EXPECT_EQ(fails(w.Bytes()), c.expected) << c.className << " " << c.version << "/" << c.kindVersion;
    }

    IPathSpec full;
    full.destinations = { At(1, 2) };
    full.speed = ConstantValue(1);
    ArchiveWriter w;
    WriteIPath(w, full);
    std::vector<BYTE> bytes = w.Bytes();
    auto cut = [&](size_t keep) { return fails(std::vector<BYTE>(bytes.begin(), bytes.begin() + static_cast<long>(keep))); };
    EXPECT_EQ(cut(bytes.size() - 1), "end of file");
    EXPECT_EQ(cut(bytes.size() - 4), "end of file");
    // Half the record may break off at any field, so the test asks for some failure and not for a
    // certain one.
    EXPECT_NE(cut(bytes.size() / 2), "none");
}

TEST_F(IPathTest, AStartPositionMovesTheSpriteAtOnce)
{
    IPathSpec spec;
    spec.className = "LinearIPath";
    spec.start = At(5, -3, Position::RelativeToObject, Position::RelativeToObject);
    // The offset is added to the sprite's place: 40 + 5 = 45 and 50 - 3 = 47. No tick has run yet,
    // so the start itself must move the sprite.
    ActiveObject* object = Run(Read(spec), 40, 50);
    EXPECT_EQ(object->GetNewPosition().x, 45);
    EXPECT_EQ(object->GetNewPosition().y, 47);

    // A coordinate without a target keeps the sprite's own.
    spec.start = At(0, 9, Position::None, Position::Absolute);
    ActiveObject* half = Run(Read(spec), 40, 50);
    EXPECT_EQ(half->GetNewPosition().x, 40);
    EXPECT_EQ(half->GetNewPosition().y, 9);
}

TEST_F(IPathTest, TheClockGivesTheTimeOfZero)
{
    IPathSpec spec;
    spec.speed = ConstantValue(100);
    ActiveObject* object = Run(Read(spec));
    animSetTime(kStart + 500);
    // A time of 0 stands for the clock, 500 ms after the start: 100 * 500 / 1000 = 50. Taken as a
    // real time it would lie before the start and could move it, so the start time is checked too.
    EXPECT_EQ(object->GetPath()->PositionAt(0).x, 50);
    EXPECT_EQ(object->GetPath()->GetStartTime(), kStart);
}

TEST_F(IPathTest, ATakenOverPathRestartsFromWhereTheSpriteIs)
{
    IPathSpec first;
    first.speed = ConstantValue(100);
    ActiveObject* object = Run(Read(first));
    CycleAt(object, 1000);
    IPathSpec second;
    second.speed = ConstantValue(100);
    second.direction = ConstantValue(8);
    // The second run starts at the clock's time, so it is set to the tick the sprite has reached,
    // where it stands at (100, 0).
    animSetTime(kStart + 1000);
    Path* running = object->GetPath();
    object->SetIPath(Read(second));
    // The running path object is kept and loaded with the new values. Direction 8 is +y, so 500 ms
    // at speed 100 lead to (100, 50).
    EXPECT_EQ(object->GetPath(), running);
    ExpectTicks(object, { { 1500, 100, 50 } });
}

TEST_F(IPathTest, AnImmediatePathKeepsAChildBesideItsFather)
{
    ActiveObject* father = Sprite(100, 100);
    father->SetSequence(new FixedSequence(nullptr, father));
    IPathSpec spec;
    spec.className = "ImmedIPath";
    spec.start = At(10, 5, Position::RelativeToFather, Position::RelativeToFather);
    IPath* path = Read(spec);

    ActiveObject* child = Sprite(0, 0);
    child->SetSequence(new ChildSequence(child, father->GetSequence()));
    child->SetIPath(path);
    ExpectTicks(child, { { 10, 110, 105 } });
    // The offset is applied anew at each tick, so the child moves along with its father: 200 + 10
    // = 210.
    father->SetPath(new ImmediatePath(CPoint32{ 200, 100 }));
    ExpectTicks(child, { { 20, 210, 105 } });

    ActiveObject* orphan = Sprite(0, 0);
    orphan->SetIPath(path);
    ExpectTicks(orphan, { { 10, 10, 5 } });

    // While it heads for a destination it stands.
    spec.destinations = { At(0, 0) };
    ActiveObject* heading = Sprite(0, 0);
    heading->SetSequence(new ChildSequence(heading, father->GetSequence()));
    heading->SetIPath(Read(spec));
    // The father moves after the child's path has started. The child keeps (210, 105), worked out
    // from the father's former place (200, 100).
    father->SetPath(new ImmediatePath(CPoint32{ 300, 300 }));
    ExpectTicks(heading, { { 10, 210, 105 } });
}

TEST_F(IPathTest, CursorPathsStandAtTheNextDestination)
{
    for (const char* kind : { "JoystickIPath", "KeyboardIPath", "SplineIPath" }) {
        SCOPED_TRACE(kind);
        IPathSpec spec;
        spec.className = kind;
        spec.destinations = { At(10, 10), At(20, 0, Position::Absolute, Position::None) };
        // The first destination is taken when the path starts; the cursor then holds the second.
        ExpectTicks(Run(Read(spec), 3, 4), { { 10, 20, 4 }, { 20, 20, 4 } });
        // The one destination is used up by the start, so the cursor has nothing left to stand at
        // and the sprite keeps its own place.
        spec.destinations = { At(10, 10) };
        ExpectTicks(Run(Read(spec), 3, 4), { { 10, 3, 4 } });
    }
}

TEST_F(IPathTest, AMousePathFollowsThePagesMouse)
{
    page.SetMousePosX(30);
    page.SetMousePosY(40);
    IPathSpec spec;
    spec.className = "MouseIPath";
    spec.kindVersion = 2;
    spec.dx = 5;
    spec.dy = -5;
    ActiveObject* object = Run(Read(spec));
    ExpectTicks(object, { { 10, 35, 35 } });
    // Positions outside the 64 or so visible pixels are not clamped: -3 + 5 = 2 and 200 - 5 = 195.
    page.SetMousePosX(-3);
    page.SetMousePosY(200);
    ExpectTicks(object, { { 20, 2, 195 } });

    // Older records have no offset.
    spec.kindVersion = 1;
    ExpectTicks(Run(Read(spec)), { { 10, -3, 200 } });

    MouseIPath offset(1, 2);
    ActiveObject* cursor = Run(&offset);
    ExpectTicks(cursor, { { 10, -2, 202 } });
    // The offset is read from the shared path at each tick, so a change reaches a sprite that is
    // already running.
    offset.SetOffset(0, 0);
    ExpectTicks(cursor, { { 20, -3, 200 } });

    // A sprite on a screen without a page stays where it is.
    LiveScreen16M bare(nullptr, 8, 8, nullptr);
    auto* alone = new ActiveObject(&bare, 0);
    alone->SetPath(new ImmediatePath(CPoint32{ 6, 7 }));
    // This tick puts the sprite at (6, 7) first, so that staying there can be told from never
    // having been placed.
    alone->Cycle(kStart);
    alone->SetIPath(&offset);
    EXPECT_EQ(CycleAt(alone, 10).x, 6);
    delete alone;
}

} // namespace
