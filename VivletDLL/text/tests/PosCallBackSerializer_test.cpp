#include "text/PosCallBackSerializer.h"

#include "imaging/CRectWithZOrder.h"
#include "imaging/UniPicture.h"
#include "pages/Page.h"
#include "runtime/ActiveObject.h"
#include "runtime/LiveScreen16M.h"
#include "runtime/Sequence.h"
#include "runtime/SimplePaths.h"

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

class PositionCallbacks : public testing::Test {
protected:
    void SetUp() override
    {
        screen = std::make_unique<LiveScreen16M>(nullptr, 40, 30, nullptr);
        screen->Activate(nullptr, "", nullptr);
        dot = std::make_unique<UniPicture>(2, 2, 1, 2, 3, 0);
        object = new ActiveObject(screen.get(), 1);
        object->SetSequence(new FixedSequence(dot.get(), object));
        object->MoveTo(CPoint32{1, 1}, 0);
    }
    void TearDown() override
    {
        screen.reset();
        ActiveObject::FlushDeferredDeletes();
    }
    void Tick()
    {
        UpdateRectList list;
        screen->UpdateObjects(&list, screen->GetPicture(), ++time);
        CRectWithZOrder::KillAll(&list);
    }
    // Runs the record the way the page's tick does.
    void RunPending(CallBackSerializer& record)
    {
        if (page.GetCallbacksPending()) {
            page.ClearCallbacksPending();
            record.CallIfPending();
        }
    }

    MovePage page;
    std::unique_ptr<LiveScreen16M> screen;
    std::unique_ptr<UniPicture> dot;
    ActiveObject* object = nullptr;
    unsigned long time = 100;
};

TEST_F(PositionCallbacks, TheLatestPositionOfATickIsReportedOnce)
{
    PosCallBackSerializer record(static_cast<PosCallBackSerializer::Function>(&MovePage::OnMove), object, &page);
    Tick();
    EXPECT_FALSE(record.IsPending()) << "the first draw starts where the object stands";
    object->MoveTo(CPoint32{2, 3}, 0);
    Tick();
    RunPending(record);
    ASSERT_EQ(page.moves.size(), 1u);
    EXPECT_EQ(page.moves[0], std::make_tuple(object, 2, 3));

    object->MoveTo(CPoint32{5, 6}, 0);
    Tick();
    object->MoveTo(CPoint32{7, 8}, 0);
    Tick();
    EXPECT_TRUE(record.IsPending());
    RunPending(record);
    RunPending(record);
    ASSERT_EQ(page.moves.size(), 2u);
    EXPECT_EQ(page.moves[1], std::make_tuple(object, 7, 8));
    Tick();
    EXPECT_FALSE(record.IsPending()) << "no move, no report";
}

TEST_F(PositionCallbacks, TheRecordLetsGoOfItsObjectAndTheObjectOfItsRecord)
{
    auto* record = new PosCallBackSerializer(static_cast<PosCallBackSerializer::Function>(&MovePage::OnMove),
        object, &page);
    delete record;
    object->MoveTo(CPoint32{3, 3}, 0);
    Tick(); // would report into the deleted record
    EXPECT_FALSE(page.GetCallbacksPending());

    // The object's death makes the page delete the record it holds.
    page.AddCallback(
        new PosCallBackSerializer(static_cast<PosCallBackSerializer::Function>(&MovePage::OnMove), object, &page));
    object->Kill();
    Tick();
    EXPECT_TRUE(page.moves.empty());
}

} // namespace
