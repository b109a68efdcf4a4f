/*
 * Checks how ActIPath turns direction and speed into a velocity, and how a position passes between
 * an ActiveObject's old path and a newly set IPath. The stub IPath either writes its own start
 * into the ActIPath or leaves the x and y found there, so the object's position shows which side
 * supplied it.
 */
#include "runtime/ActIPath.h"
#include "runtime/ActiveObject.h"
#include "runtime/IPath.h"
#include "runtime/LiveScreen16M.h"
#include "runtime/SimplePaths.h"

#include <gtest/gtest.h>

namespace {

// Starts at its start position when it has one and stands there.
class StandingIPath : public IPath {
public:
    StandingIPath(bool start, int x, int y) : start_(start), x_(x), y_(y) {}
    void Init(ActIPath* path, ActiveObject*) override
    {
        ++inits;
        if (start_) {
            path->x = x_;
            path->y = y_;
        }
    }
    CPoint32 PositionAt(ActIPath& path, unsigned long) override { return { path.x, path.y }; }
    bool HasStartPosition() const override { return start_; }
    int inits = 0;

private:
    bool start_;
    int x_, y_;
};

TEST(ActIPath, VelocityOfDirectionAndSpeed)
{
    // The longer axis gets the full speed and the other a linear share: direction 3 lies 3/4 of
    // the way to the diagonal at 4, so speed 8 gives (8, 6).
    const struct {
        int direction, vx, vy;
    } cases[] = { { 0, 8, 0 }, { 3, 8, 6 }, { 4, 8, 8 }, { 8, 0, 8 }, { 11, -6, 8 }, { 16, -8, 0 }, { 20, -8, -8 },
        { 24, 0, -8 }, { 28, 8, -8 } };
    ActIPath path(nullptr, nullptr, 0);
    path.speed = 8;
    for (const auto& c : cases) {
        path.direction = static_cast<short>(c.direction);
        path.ComputeVelocity();
        EXPECT_EQ(path.vx, c.vx) << c.direction;
        EXPECT_EQ(path.vy, c.vy) << c.direction;
    }
    // The x share is 3 * 3/4 = 2.25 to the left; rounding down would give -3.
    path.speed = 3;
    path.direction = 11;
    path.ComputeVelocity();
    EXPECT_EQ(path.vx, -2) << "truncated toward zero";
}

TEST(ActIPath, ObjectsJumpToAStartPositionOrHandTheirsOn)
{
    LiveScreen16M screen(nullptr, 32, 32, nullptr);
    auto* object = new ActiveObject(&screen, 0);
    object->SetPath(new ImmediatePath(CPoint32{ 7, 9 }));
    object->Cycle(1);
    // Handed over by address from the stack, so both must outlive the objects deleted below.
    StandingIPath jump(true, 20, 21), stay(false, 0, 0);
    object->SetIPath(&stay);
    auto* running = dynamic_cast<ActIPath*>(object->GetPath());
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(running->x, 7);
    EXPECT_EQ(running->y, 9);
    object->SetIPath(&jump);
    EXPECT_EQ(object->GetPath(), running) << "a running interpolation path takes the new one over";
    EXPECT_EQ(running->GetIPath(), &jump);
    EXPECT_EQ(jump.inits, 1);
    // Init has already put 20 into the path's x; the object takes it up in the next Cycle.
    EXPECT_EQ(object->GetNewPosition().x, 7) << "ChangeIPath keeps the object where the new path puts it";
    object->Cycle(2);
    EXPECT_EQ(object->GetNewPosition().x, 20);

    auto* fresh = new ActiveObject(&screen, 0);
    fresh->SetIPath(&jump);
    EXPECT_EQ(fresh->GetNewPosition().x, 20) << "a start position moves the object at once";
    EXPECT_EQ(fresh->GetNewPosition().y, 21);
    delete object;
    delete fresh;
    ActiveObject::FlushDeferredDeletes();
}

} // namespace
