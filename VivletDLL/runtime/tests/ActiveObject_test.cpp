#include "TestPage.h"

#include "runtime/ActiveObject.h"
#include "runtime/LiveScreen16M.h"
#include "runtime/Sequence.h"
#include "runtime/SimplePaths.h"
#include "runtime/TransformMatrix.h"

#include "imaging/PDibPicture.h"

#include "UpdateCoverage.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

// A true-colour screen without a window, whose objects show solid squares.
class Sprites : public testing::Test {
protected:
    static constexpr int W = 64, H = 48;

    void SetUp() override { screen.Activate(nullptr, "", nullptr); }
    void TearDown() override { ActiveObject::FlushDeferredDeletes(); }

    ActiveObject* Add(short z, int x, int y, uint8_t colour, int side = 16)
    {
        auto& p = pictures.emplace_back(std::make_unique<PDibPicture>(24, side, side, 1, 0));
        for (int r = 0; r < side; ++r)
            for (int c = 0; c < side; ++c)
                p->GetDataRow(r, c)[0] = colour;
        auto* object = new ActiveObject(&screen, z);
        object->SetSequence(new FixedSequence(p.get(), object));
        object->MoveTo(CPoint32{ x, y }, 0);
        object->SetFlags(ActiveObject::kHitTest);
        return object;
    }

    // One update; returns the pixels the update list covered.
    std::set<std::pair<int, int>> Tick()
    {
        UpdateRectList list;
        screen.UpdateObjects(&list, screen.GetPicture(), ++time);
        return TakeCoverage(list);
    }

    uint8_t At(int x, int y) { return screen.GetPicture()->GetDataRow(y, x)[0]; }

    TestPage page;
    LiveScreen16M screen{ nullptr, W, H, &page };
    std::vector<std::unique_ptr<PDibPicture>> pictures;
    unsigned long time = 1;
};

TEST_F(Sprites, AMoveRedrawsTheOldAndTheNewAreaAndWhatLiesBelow)
{
    Add(1, 8, 8, 40, 24); // below, overlapping the old place only
    ActiveObject* mover = Add(2, 10, 10, 90);
    Tick();
    EXPECT_EQ(At(12, 12), 90);
    mover->MoveTo(CPoint32{ 30, 10 }, 0);
    auto covered = Tick();
    for (int x : { 10, 25, 30, 45 })
        EXPECT_TRUE(covered.count({ x, 10 })) << x;
    EXPECT_FALSE(covered.count({ 50, 30 }));
    EXPECT_EQ(At(12, 12), 40) << "the object below shows again in the old area";
    EXPECT_EQ(At(31, 11), 90);
    EXPECT_TRUE(Tick().empty()) << "nothing changed, nothing to redraw";
    mover->Redraw();
    EXPECT_FALSE(Tick().empty()) << "Redraw forces one redraw";
    EXPECT_TRUE(Tick().empty());
}

// A translucent picture that moves a little repaints the box around its old and new areas; one
// that jumps repaints the two areas alone. Either way the frame shows what lies below again.
TEST_F(Sprites, ASmallMoveRepaintsTheBoxAroundBothAreasAndAJumpOnlyTheAreas)
{
    Add(1, 20, 20, 40, 30);
    auto& p = pictures.emplace_back(std::make_unique<PDibPicture>(24, 10, 10, 1, 1));
    p->BitmapPicture::Clear(90, 90, 90, 0);
    auto* mover = new ActiveObject(&screen, 2);
    mover->SetSequence(new FixedSequence(p.get(), mover));
    mover->MoveTo(CPoint32{ 10, 10 }, 0);
    Tick();
    Tick();
    ASSERT_TRUE(Tick().empty()) << "settled";
    auto box = [](int l, int b, int r, int t) {
        std::set<std::pair<int, int>> cells;
        for (int x = l; x <= r; ++x)
            for (int y = b; y <= t; ++y)
                cells.insert({ x, y });
        return cells;
    };
    mover->MoveTo(CPoint32{ 12, 11 }, 0);
    EXPECT_EQ(Tick(), box(10, 10, 21, 20)) << "the box around (10..19, 10..19) and (12..21, 11..20)";
    EXPECT_EQ(At(12, 11), 90);
    EXPECT_EQ(At(10, 10), 255) << "the background shows again where the picture left";
    mover->MoveTo(CPoint32{ 40, 30 }, 0);
    auto both = box(12, 11, 21, 20);
    both.merge(box(40, 30, 49, 39));
    EXPECT_EQ(Tick(), both);
    EXPECT_EQ(At(21, 20), 40) << "the object below shows again";
    EXPECT_EQ(At(13, 12), 255) << "the background shows again";
    EXPECT_EQ(At(45, 35), 90);
}

TEST_F(Sprites, ZOrderDecidesDrawingAndHitTesting)
{
    ActiveObject* low = Add(3, 20, 20, 10);
    ActiveObject* first = Add(5, 20, 20, 20);
    ActiveObject* second = Add(5, 20, 20, 30);
    Tick();
    EXPECT_EQ(screen.GetObjectAt(25, 25), second) << "the later of equal z-orders is in front";
    EXPECT_EQ(At(25, 25), 30);
    first->PutToFrontWithinSameZOrder();
    Tick();
    EXPECT_EQ(screen.GetObjectAt(25, 25), first);
    EXPECT_EQ(At(25, 25), 20);
    EXPECT_EQ(first->GetZOrder(), 5);
    low->ChangeZOrder(9);
    Tick();
    EXPECT_EQ(screen.GetObjectAt(25, 25), low);
    EXPECT_EQ(At(25, 25), 10);
    low->SetFlags(0);
    EXPECT_EQ(screen.GetObjectAt(25, 25), first) << "an object without hit flags is not found";
    EXPECT_EQ(screen.GetAnyObjectAt(25, 25), low) << "unless flags are ignored";
}

// An object's matrix places it; a timed move starts where the object stands on the screen, taken
// back through the matrix, so it does not jump by the matrix's offset.
TEST_F(Sprites, MatricesPlaceObjectsAndTimedMovesStartWhereTheyStand)
{
    TransformMatrix shift(10, 5);
    ActiveObject* mover = Add(1, 2, 3, 70, 4);
    mover->SetTransformMatrix(&shift);
    Tick();
    EXPECT_EQ(At(13, 9), 70) << "drawn at (2, 3) moved by (10, 5)";
    EXPECT_EQ(At(3, 4), 0);
    mover->MoveTo(CPoint32{ 40, 30 }, 1);
    Tick();
    EXPECT_EQ(At(13, 9), 70) << "the move starts where the object stands";
    EXPECT_NE(At(23, 14), 70) << "not where its screen position would stand moved once more";
    mover->SetTransformMatrix(nullptr);
}

// A hit test against another picture than the one shown, as a button asks of its states; the
// object keeps showing its own.
TEST_F(Sprites, HitTestsOfAnotherPictureLeaveTheShownOne)
{
    ActiveObject* object = Add(1, 10, 10, 80, 16);
    PDibPicture small(24, 4, 4, 1, 0);
    Tick();
    EXPECT_EQ(object->HitTestOnePicture(20, 20, false, &small), nullptr) << "outside the small picture";
    EXPECT_EQ(object->HitTestOnePicture(11, 11, false, &small), object);
    EXPECT_EQ(object->HitTest(20, 20, false), object) << "its own picture again";
    object->Kill();
    EXPECT_EQ(object->HitTestOnePicture(11, 11, false, &small), nullptr) << "a dying object is never hit";
}

// A copy of what the screen shows, into a new picture or one of another size made over.
TEST_F(Sprites, CopyPictureTakesWhatTheScreenShows)
{
    Add(1, 4, 6, 55, 8);
    Tick();
    PDibPicture* copy = nullptr;
    screen.CopyPicture(&copy);
    ASSERT_NE(copy, nullptr);
    auto same = [&](PDibPicture* p) {
        ASSERT_EQ(p->GetXSize(), W);
        ASSERT_EQ(p->GetYSize(), H);
        for (int y : { 0, 7, 10, 47 })
            for (int x : { 0, 5, 11, 63 })
                EXPECT_EQ(p->GetDataRow(y, x)[0], At(x, y)) << x << "," << y;
    };
    same(copy);
    EXPECT_EQ(copy->GetDataRow(7, 5)[0], 55);
    auto other = std::make_unique<PDibPicture>(24, 5, 5, 1, 0);
    PDibPicture* reused = other.get();
    screen.CopyPicture(&reused);
    EXPECT_EQ(reused, other.get()) << "made over, not replaced";
    same(reused);
    screen.CopyPicture(nullptr);
    delete copy;
}

TEST_F(Sprites, KillsAreDeferredAndCallbacksRunOncePerRegistration)
{
    ActiveObject* victim = Add(1, 5, 5, 50);
    ActiveObject* other = Add(2, 40, 30, 60);
    int calls = 0;
    auto count = [](void* user, ActiveObject*, bool, void*) { ++*static_cast<int*>(user); };
    victim->SetKillCallback(count, &calls);
    victim->SetKillCallback(count, &calls);
    victim->SetKillCallback(count, &calls);
    victim->ClearKillCallback(count, &calls);
    Tick();
    size_t queued = ActiveObject::DeferredDeleteCount();
    victim->Kill();
    victim->Kill();
    other->MoveTo(CPoint32{ 44, 30 }, 0);
    auto covered = Tick();
    EXPECT_EQ(calls, 2) << "two registrations left, each called once";
    EXPECT_EQ(ActiveObject::DeferredDeleteCount(), queued + 1) << "killed twice, deleted once";
    EXPECT_EQ(screen.GetObjects().size(), 1u);
    EXPECT_TRUE(covered.count({ 5, 5 }) && covered.count({ 40, 30 }) && covered.count({ 59, 30 }))
        << "the dead object's area and the moved object's old and new areas in one pass";
    EXPECT_EQ(At(6, 6), 255);
    ActiveObject::FlushDeferredDeletes();
    EXPECT_EQ(ActiveObject::DeferredDeleteCount(), 0u);
}

TEST_F(Sprites, ClipsFollowTheirObjectUntilItDies)
{
    ActiveObject* frame = Add(1, 10, 10, 70, 8);
    ActiveObject* clipped = Add(2, 12, 12, 80, 16);
    clipped->SetClipRect(frame);
    Tick();
    EXPECT_EQ(At(17, 17), 80);
    EXPECT_NE(At(20, 20), 80) << "outside the clip object nothing is drawn";
    frame->Kill();
    Tick();
    Tick();
    EXPECT_EQ(At(20, 20), 80) << "unclipped once the clip object is gone";

    CRect2 rect(-5, 30, 20, -5);
    clipped->SetClipRect(&rect);
    Tick();
    EXPECT_EQ(At(20, 20), 80);
    EXPECT_EQ(At(21, 20), 255);
}

TEST_F(Sprites, ImmediateMovesReuseTheirPathAndPaintedTicksEndTheQuiet)
{
    ActiveObject* object = Add(1, 0, 0, 9);
    Path* path = object->GetPath();
    object->MoveTo(CPoint32{ 3, 4 }, 0);
    object->MoveTo(CPoint32{ 5, 6 }, 0);
    EXPECT_EQ(object->GetPath(), path);
    object->MoveTo(CPoint32{ 40, 6 }, 100);
    EXPECT_NE(dynamic_cast<StraightPath*>(object->GetPath()), nullptr);
    object->MoveTo(CPoint32{ 7, 7 }, 0);
    EXPECT_NE(dynamic_cast<ImmediatePath*>(object->GetPath()), nullptr) << "another kind of path is replaced";

    screen.Update(nullptr, ++time);
    EXPECT_FALSE(page.IsQuiet());
    // A new picture is looked at once more in the tick after it was first drawn.
    screen.Update(nullptr, ++time);
    page.SetQuiet();
    screen.Update(nullptr, ++time);
    EXPECT_TRUE(page.IsQuiet()) << "an update that painted nothing leaves the run loop quiet";
    EXPECT_EQ(LiveScreen::GetSizeX(nullptr), 1);
    EXPECT_EQ(LiveScreen::GetSizeY(&screen), H);
}

} // namespace

#include "runtime/ActiveObjectCallBackSerializer.h"

namespace {

class Counted : public ActiveObjectCallBackSerializer {
public:
    Counted(ActiveObject* object, Page* page, int& alive) : ActiveObjectCallBackSerializer(object, page), alive_(alive)
    {
        ++alive_;
    }
    ~Counted() override { --alive_; }
    void Call() override {}

private:
    int& alive_;
};

TEST_F(Sprites, ObjectCallbacksGoWithTheirObject)
{
    int alive = 0;
    ActiveObject* watched = Add(1, 5, 5, 1);
    ActiveObject* kept = Add(1, 5, 5, 1);
    page.AddCallback(new Counted(watched, &page, alive));
    auto* other = page.AddCallback(new Counted(kept, &page, alive));
    EXPECT_EQ(alive, 2);
    delete watched;
    EXPECT_EQ(alive, 1) << "the page deleted the callback of the dead object";
    page.ClearCallback(other);
    EXPECT_EQ(alive, 0);
    delete kept; // its kill callback was removed with the serializer
}

} // namespace
