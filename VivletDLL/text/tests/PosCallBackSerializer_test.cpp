/*
 * Checks that a position record reports an object's moves to a page method, at most once per tick
 * and with the latest position. Drawing through Animate notices the move and marks the record and
 * the page as pending; RunPending then delivers the call. The second test ends the record and the
 * object in turn and expects no report.
 */
#include "text/PosCallBackSerializer.h"

#include "pages/Page.h"

#include "OneSpriteScreen.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

namespace {

class MovePage : public Page {
public:
    void OnMove(ActiveObject* object, int x, int y) { moves.emplace_back(object, x, y); }
    std::vector<std::tuple<ActiveObject*, int, int>> moves;
};

class PositionCallbacks : public testing::Test, public OneSpriteScreen {
protected:
    // Runs the record the way the page's tick does.
    void RunPending(CallBackSerializer& record)
    {
        if (page.GetCallbacksPending()) {
            // Cleared before the call, so that a request raised during the call is not lost.
            page.ClearCallbacksPending();
            record.CallIfPending();
        }
    }

    MovePage page;
};

TEST_F(PositionCallbacks, TheLatestPositionOfATickIsReportedOnce)
{
    // The cast to the general function type holds because the page passed along really is a
    // MovePage.
    PosCallBackSerializer record(static_cast<PosCallBackSerializer::Function>(&MovePage::OnMove), object, &page);
    Animate();
    EXPECT_FALSE(record.IsPending()) << "the first draw starts where the object stands";
    object->MoveTo(CPoint32{2, 3}, 0);
    Animate();
    RunPending(record);
    ASSERT_EQ(page.moves.size(), 1u);
    EXPECT_EQ(page.moves[0], std::make_tuple(object, 2, 3));

    object->MoveTo(CPoint32{5, 6}, 0);
    Animate();
    object->MoveTo(CPoint32{7, 8}, 0);
    Animate();
    EXPECT_TRUE(record.IsPending());
    RunPending(record);
    // The page's flag is already cleared, so this second run adds nothing; (5, 6) was replaced by
    // (7, 8) before any delivery.
    RunPending(record);
    ASSERT_EQ(page.moves.size(), 2u);
    EXPECT_EQ(page.moves[1], std::make_tuple(object, 7, 8));
    Animate();
    EXPECT_FALSE(record.IsPending()) << "no move, no report";
}

TEST_F(PositionCallbacks, TheRecordLetsGoOfItsObjectAndTheObjectOfItsRecord)
{
    // Allocated with new so that it can end before its object does.
    auto* record = new PosCallBackSerializer(static_cast<PosCallBackSerializer::Function>(&MovePage::OnMove),
        object, &page);
    delete record;
    object->MoveTo(CPoint32{3, 3}, 0);
    Animate(); // would report into the deleted record
    EXPECT_FALSE(page.GetCallbacksPending());

    // The object's death makes the page delete the record it holds.
    page.AddCallback(
        new PosCallBackSerializer(static_cast<PosCallBackSerializer::Function>(&MovePage::OnMove), object, &page));
    object->Kill();
    Animate();
    EXPECT_TRUE(page.moves.empty());
}

} // namespace
