/*
 * Checks how a child screen draws into its parent and which areas it reports as changed. Each Tick
 * runs one update of the parent at a later time and returns the pixels covered by the update list,
 * while At reads the composed picture. Positions inside the child are shifted by its origin: the
 * square at (2, 2) in a child at (30, 20) covers (32, 22) to (35, 25) of the parent.
 */
#include "runtime/LiveScreenChild.h"
#include "runtime/Sequence.h"
#include "runtime/SimplePaths.h"

#include "imaging/BitmapPicture.h"

#include "UpdateCoverage.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

// A parent screen with a child screen at (30, 20); the child shows one square of its own.
class ChildScreen : public testing::Test {
protected:
    void SetUp() override
    {
        parent.Activate(nullptr, "", nullptr);
        child = new LiveScreenChild(nullptr, 20, 16, nullptr, false, &parent, 30, 20, 5);
        square = std::make_unique<PDibPicture>(24, 4, 4, 1, 0);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                square->GetDataRow(r, c)[0] = 77;
        inner = new ActiveObject(child, 1);
        inner->SetSequence(new FixedSequence(square.get(), inner));
        inner->MoveTo(CPoint32{ 2, 2 }, 0);
    }
    // Deferred deletes run here, while the parent screen and the square's picture still exist; the
    // fixture's members are destroyed only after TearDown.
    void TearDown() override { ActiveObject::FlushDeferredDeletes(); }

    std::set<std::pair<int, int>> Tick()
    {
        UpdateRectList list;
        parent.UpdateObjects(&list, parent.GetPicture(), ++time);
        return TakeCoverage(list);
    }

    uint8_t At(int x, int y) { return parent.GetPicture()->GetDataRow(y, x)[0]; }

    LiveScreen16M parent{ nullptr, 80, 60, nullptr };
    LiveScreenChild* child = nullptr;
    std::unique_ptr<PDibPicture> square;
    ActiveObject* inner = nullptr;
    unsigned long time = 1;
};

TEST_F(ChildScreen, PassesUpOnlyWhatChangedInsideIt)
{
    Tick();
    EXPECT_EQ(At(33, 23), 77) << "the child's object composes into the parent";
    Tick();
    EXPECT_TRUE(Tick().empty()) << "a child whose objects do not change adds nothing";

    // The square's new place is (40, 22) to (43, 25) in the parent, so (43, 25) is its last pixel.
    // (48, 34) lies in the child but outside both places.
    inner->MoveTo(CPoint32{ 10, 2 }, 0);
    auto covered = Tick();
    EXPECT_TRUE(covered.count({ 32, 22 }) && covered.count({ 43, 25 })) << "old and new place, moved by the origin";
    EXPECT_FALSE(covered.count({ 48, 34 })) << "the rest of the child is not passed up";
    EXPECT_EQ(At(41, 23), 77);
}

TEST_F(ChildScreen, AMovedChildIsRedrawnWholeAndAClippedOneShowsNothing)
{
    Tick();
    Tick();
    child->MoveTo(CPoint32{ 50, 30 }, 0);
    auto covered = Tick();
    EXPECT_TRUE(covered.count({ 30, 20 }) && covered.count({ 49, 35 })) << "the old area";
    EXPECT_TRUE(covered.count({ 50, 30 }) && covered.count({ 69, 45 })) << "the new area";
    EXPECT_NE(At(33, 23), 77) << "the old place is cleared";
    EXPECT_EQ(At(53, 33), 77);

    // The clip lies within 0 to 5, while the child now starts at (50, 30), so no part of it is
    // left to show.
    CRect2 away(0, 5, 5, 0);
    child->SetClipRect(&away);
    Tick();
    Tick();
    EXPECT_TRUE(child->GetLastDisplayRect().IsEmpty());
}

} // namespace
