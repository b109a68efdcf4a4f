#include "TestPage.h"

#include "runtime/ActiveObject.h"
#include "runtime/AnimTime.h"
#include "runtime/LiveScreen16M.h"
#include "runtime/LiveScreenChild.h"
#include "runtime/Sequence.h"
#include "runtime/SimplePaths.h"
#include "runtime/TransformMatrix.h"

#include "imaging/PDibPicture.h"

#include "UpdateCoverage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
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

// A clip object that clips many objects (a long list's area) keeps one record per clipped object
// beside its own kill callbacks; either side may go first, in any order.
TEST_F(Sprites, ManyClippedObjectsComeAndGoInAnyOrderAroundTheirClipObject)
{
    ActiveObject* frame = Add(1, 10, 10, 70, 8);
    std::vector<ActiveObject*> clipped;
    for (int i = 0; i < 40; ++i) {
        clipped.push_back(Add(2, 12, 12, 80));
        clipped.back()->SetClipRect(frame);
    }
    int calls = 0;
    auto count = [](void* user, ActiveObject*, bool, void*) { ++*static_cast<int*>(user); };
    frame->SetKillCallback(count, &calls);
    frame->SetKillCallback(count, &calls);
    frame->ClearKillCallback(count, &calls);
    for (size_t i = 0; i < clipped.size(); i += 2)
        clipped[i]->Kill();
    clipped[1]->SetClipRect(static_cast<CRect2*>(nullptr));
    clipped[1]->Kill();
    clipped[3]->SetClipRect(frame);
    Tick();
    EXPECT_NE(At(20, 20), 80) << "the clipped objects left draw nothing outside the frame";
    EXPECT_EQ(clipped[3]->GetClipObject(), frame);
    frame->Kill();
    Tick();
    Tick();
    EXPECT_EQ(calls, 1) << "the frame's own callback, once";
    EXPECT_EQ(clipped[3]->GetClipObject(), nullptr);
    EXPECT_EQ(At(20, 20), 80) << "unclipped once the frame is gone";

    // The screen's teardown drops every record first; the clipped objects die after it.
    ActiveObject* second = Add(3, 0, 0, 90);
    for (size_t i = 5; i < clipped.size(); i += 2)
        clipped[i]->SetClipRect(second);
    screen.ClearAllKillCallbacks();
    for (size_t i = 5; i < clipped.size(); i += 2)
        clipped[i]->Kill();
    second->Kill();
    Tick();
    ActiveObject::FlushDeferredDeletes();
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

// An object that counts the ticks that visit it.
class Counting : public ActiveObject {
public:
    using ActiveObject::ActiveObject;
    void Cycle(unsigned long time) override
    {
        ++cycles;
        ActiveObject::Cycle(time);
    }
    int cycles = 0;
};

// Objects that show nothing and depend on no time are left out of the ticks until a change
// they may depend on is made; visible ones and moving ones are visited in every tick.
TEST_F(Sprites, HiddenStillObjectsAreLeftOutOfTicksUntilAChange)
{
    auto counting = [&](int x, int y) {
        auto& p = pictures.emplace_back(std::make_unique<PDibPicture>(24, 4, 4, 1, 0));
        auto* object = new Counting(&screen, 1);
        object->SetSequence(new FixedSequence(p.get(), object));
        object->MoveTo(CPoint32{ x, y }, 0);
        return object;
    };
    CRect2 corner(0, 10, 10, 0);
    Counting* hidden = counting(40, 30);
    hidden->SetClipRect(&corner);
    Counting* shown = counting(5, 5);
    Counting* outside = counting(100, 100); // off the screen: cut by the screen itself
    Counting* moving = counting(40, 30);
    moving->SetClipRect(&corner);
    moving->MoveTo(CPoint32{ 45, 35 }, 1);
    for (int i = 0; i < 5; ++i)
        Tick();
    EXPECT_EQ(hidden->cycles, 2) << "visited by the tick that took up its picture and the next, which found it resting";
    EXPECT_EQ(outside->cycles, 2);
    EXPECT_EQ(shown->cycles, 5);
    EXPECT_EQ(moving->cycles, 5) << "a moving path depends on the time";
    shown->MoveTo(CPoint32{ 6, 5 }, 0);
    Tick();
    EXPECT_EQ(hidden->cycles, 3) << "any change brings one tick through every object";
    Tick();
    EXPECT_EQ(hidden->cycles, 3);

    hidden->SetKillState(ActiveObject::kKilled);
    Tick();
    Tick();
    EXPECT_EQ(screen.GetObjects().size(), 3u) << "a resting object marked dead is deleted";
    outside->ChangeZOrder(9);
    Tick();
    EXPECT_EQ(outside->GetScreenEntry()->first, 9) << "and one given a z-order is sorted";
}

// Objects their owner tells dormant leave the ticks once a tick saw them rest, whatever changes
// come after; one that does not rest stays. Woken, an object is in the next tick in its place
// among the others (z-order, then the order they came in); a dormant object re-sorted, killed or
// deleted leaves cleanly, and with dormancy off every object is in the ticks again.
TEST_F(Sprites, DormantObjectsStayOutOfTicksUntilWokenInTheirPlace)
{
    auto counting = [&](short z, int x, int y, uint8_t colour) {
        auto& p = pictures.emplace_back(std::make_unique<PDibPicture>(24, 8, 8, 1, 0));
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                p->GetDataRow(r, c)[0] = colour;
        auto* object = new Counting(&screen, z);
        object->SetSequence(new FixedSequence(p.get(), object));
        object->MoveTo(CPoint32{ x, y }, 0);
        return object;
    };
    CRect2 corner(0, 4, 4, 0);
    counting(1, 20, 20, 40); // below
    Counting* middle = counting(1, 22, 22, 90); // came in after `below`, before `above`
    Counting* above = counting(1, 24, 24, 140);
    middle->SetClipRect(&corner);
    Counting* far = counting(1, 100, 100, 200);
    Counting* shown = counting(1, 2, 30, 60);
    for (ActiveObject* object : { static_cast<ActiveObject*>(middle), static_cast<ActiveObject*>(far),
                                  static_cast<ActiveObject*>(shown) })
        object->SetDormant(true);
    Tick();
    Tick();
    EXPECT_TRUE(middle->IsDormant());
    EXPECT_TRUE(far->IsDormant());
    EXPECT_FALSE(shown->IsDormant()) << "an object that shows stays in the ticks";
    EXPECT_EQ(screen.GetLiveCount(), 3u);
    const int cycled = middle->cycles;
    shown->MoveTo(CPoint32{ 3, 30 }, 0);
    far->ChangeZOrder(9);
    Tick();
    Tick();
    EXPECT_EQ(middle->cycles, cycled) << "changes bring no tick through a dormant object";
    EXPECT_EQ(At(23, 23), 40);

    middle->SetClipRect(static_cast<CRect2*>(nullptr));
    middle->SetDormant(false);
    Tick();
    EXPECT_EQ(middle->cycles, cycled + 1);
    EXPECT_EQ(At(23, 23), 90) << "over the object that came in before it";
    EXPECT_EQ(At(25, 25), 140) << "under the one that came in after it";
    EXPECT_EQ(At(21, 21), 40);

    far->SetDormant(false);
    Tick();
    EXPECT_EQ(far->GetScreenEntry()->first, 9) << "a dormant object given a z-order is sorted once woken";
    const auto laidToRest = [&](Counting* object) {
        object->SetDormant(true);
        Tick();
        Tick();
        return object->IsDormant();
    };
    ASSERT_TRUE(laidToRest(far));
    delete far;
    Tick();
    EXPECT_EQ(screen.GetObjects().size(), 4u);
    EXPECT_EQ(screen.GetLiveCount(), 4u);
    Counting* killed = counting(1, 100, 90, 10);
    ASSERT_TRUE(laidToRest(killed));
    killed->Kill();
    Tick();
    EXPECT_EQ(screen.GetObjects().size(), 4u) << "a dormant object killed is deleted";
    EXPECT_EQ(screen.GetLiveCount(), 4u);
    Counting* marked = counting(1, 100, 90, 10);
    ASSERT_TRUE(laidToRest(marked));
    marked->SetKillState(ActiveObject::kKilled);
    Tick();
    Tick();
    EXPECT_EQ(screen.GetObjects().size(), 4u) << "and so is one marked dead, which the ticks carry out";

    above->SetClipRect(&corner);
    ASSERT_TRUE(laidToRest(above));
    screen.AllowDormancy(false);
    const int before = above->cycles;
    Tick();
    EXPECT_FALSE(above->IsDormant());
    EXPECT_EQ(above->cycles, before + 1) << "with dormancy off every object is in the ticks";
    screen.AllowDormancy(true);
    Tick();
    Tick();
    EXPECT_TRUE(above->IsDormant()) << "and the owners' words hold again once it is on";
}

// What a hidden, resting object depends on, changed in every way there is: each change shows
// in the next tick as it did when every object was visited in every tick.
TEST_F(Sprites, RestingObjectsShowOnceWhatTheyDependOnChanges)
{
    TransformMatrix shift(0, 0);
    CRect2 corner(0, 20, 20, 0);
    CRect2 whole(0, H - 1, W - 1, 0);
    struct Case {
        const char* what;
        // Builds the hidden object (colour 77) and returns the change; the probe pixel shows 77
        // once the change is made.
        std::function<std::function<void()>(ActiveObject*& made)> build;
        int probeX, probeY;
        int ticks = 1; // after the change
    };
    const std::vector<Case> cases = {
        { "an immediate move into its clip",
            [&](ActiveObject*& made) {
                made = Add(2, 40, 30, 77, 4);
                made->SetClipRect(&corner);
                return std::function<void()>([&made] { made->MoveTo(CPoint32{ 5, 5 }, 0); });
            },
            6, 6 },
        { "the matrix it shares moves",
            [&](ActiveObject*& made) {
                made = Add(2, 40, 30, 77, 4);
                made->SetTransformMatrix(&shift);
                made->SetClipRect(&corner);
                return std::function<void()>([&] { shift.Reinit(-35, -25, 1); });
            },
            6, 6 },
        { "its sequence is given a picture",
            [&](ActiveObject*& made) {
                made = Add(2, 5, 5, 77, 4);
                Picture* picture = made->GetSequence()->GetPicture(0, 0);
                static_cast<FixedSequence*>(made->GetSequence())->Reinit(nullptr);
                return std::function<void()>(
                    [&made, picture] { static_cast<FixedSequence*>(made->GetSequence())->Reinit(picture); });
            },
            6, 6 },
        { "its clip rectangle grows",
            [&](ActiveObject*& made) {
                made = Add(2, 40, 30, 77, 4);
                made->SetClipRect(&corner);
                return std::function<void()>([&] { made->SetClipRect(&whole); });
            },
            41, 31 },
        { "its clip object's picture moves its hot spot (no change counted)",
            [&](ActiveObject*& made) {
                ActiveObject* frame = Add(1, 0, 0, 33, 16);
                made = Add(2, 30, 5, 77, 4);
                made->SetClipRect(frame);
                return std::function<void()>([frame] { frame->GetNewPic()->SetHotspot(-30, 0); });
            },
            31, 6 },
        { "its clip object moves along a timed path",
            [&](ActiveObject*& made) {
                ActiveObject* frame = Add(1, 0, 0, 33, 16);
                made = Add(2, 30, 5, 77, 4);
                made->SetClipRect(frame);
                animSetTime(time); // the move starts on the ticks' clock
                frame->MoveTo(CPoint32{ 28, 0 }, 1000); // a pixel in each millisecond's tick
                return std::function<void()>([] {});
            },
            31, 6, 40 },
        { "the screen grows",
            [&](ActiveObject*& made) {
                made = Add(2, 70, 5, 77, 4);
                return std::function<void()>([&] { screen.SetSize(W + 20, H); });
            },
            71, 6 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        screen.SetSize(W, H);
        shift.Reinit(0, 0, 1);
        ActiveObject* made = nullptr;
        std::function<void()> change = c.build(made);
        Tick();
        Tick();
        Tick();
        if (c.probeX < screen.GetPicture()->GetXSize()) {
            EXPECT_NE(At(c.probeX, c.probeY), 77) << "hidden before the change";
        }
        change();
        for (int i = 0; i < c.ticks; ++i)
            Tick();
        EXPECT_EQ(At(c.probeX, c.probeY), 77);
        for (auto& [z, object] : screen.GetObjects())
            object->Kill();
        Tick();
        pictures.clear();
        screen.GetPicture()->Clear(255, 255, 255, 255);
    }
}

// A hidden object that took up a picture in a tick looks at that picture whole once more in the
// next one, so a hot spot moved in between (no change counted) places it anew.
TEST_F(Sprites, AHiddenObjectPlacesAPictureItJustTookUpOnceMore)
{
    ActiveObject* made = Add(2, -20, 5, 77, 4); // left of the screen
    made->GetSequence()->GetPicture(0, 0)->SetChanged();
    Tick();
    ASSERT_TRUE(made->GetLastDisplayRect().IsEmpty());
    made->GetNewPic()->SetHotspot(-30, 0);
    Tick();
    EXPECT_EQ(At(11, 6), 77);
}

// Objects clipped by an object of a child screen follow their clip in the tick that moves it:
// the child screen moves its objects while its sprite is prepared. (Two objects, one pixel apart,
// so that their clip reaches them in ticks of both kinds.)
TEST_F(Sprites, ObjectsClippedByAChildScreensObjectFollowItInTheSameTick)
{
    auto* child = new LiveScreenChild(nullptr, W, H, nullptr, true, &screen, 0, 0, 1);
    auto& p = pictures.emplace_back(std::make_unique<PDibPicture>(24, 10, 20, 1, 0));
    p->BitmapPicture::Clear(33, 33, 33, 0);
    auto* frame = new ActiveObject(child, 1);
    frame->SetSequence(new FixedSequence(p.get(), frame));
    frame->MoveTo(CPoint32{ 0, 0 }, 0);
    Add(5, 40, 5, 77, 4)->SetClipRect(frame); // above the child screen
    Add(5, 41, 12, 78, 4)->SetClipRect(frame);
    Tick();
    Tick();
    animSetTime(time);
    frame->MoveTo(CPoint32{ 40, 0 }, 1000); // a pixel in each tick
    for (int i = 0; i < 40; ++i) {
        Tick();
        const int left = frame->GetNewPosition().x;
        EXPECT_EQ(At(40, 6) == 77, left >= 31) << "the clip's left edge at " << left;
        EXPECT_EQ(At(41, 13) == 78, left >= 32) << "the clip's left edge at " << left;
    }
}

// Objects that never rest: every tick visits them, the reference for objects that may rest.
class Restless : public ActiveObject {
public:
    using ActiveObject::ActiveObject;
    bool MayRest() const override { return false; }
};

// A seeded world of sprites on a screen and a child screen, changed in every way a sprite can be,
// between the ticks and from inside them; it records a hash of each tick's frame and update areas.
class SpriteWorld {
public:
    SpriteWorld(unsigned seed, bool restless) : m_random(seed), m_restless(restless)
    {
        m_screen.Activate(nullptr, "", nullptr);
        m_child = new LiveScreenChild(nullptr, 30, 24, nullptr, true, &m_screen, 10, 10, 3);
        for (int i = 0; i < 6; ++i) {
            const int side = 4 + Pick(12);
            m_pictures.push_back(std::make_unique<PDibPicture>(24, side, side, 1, 0));
            const auto colour = static_cast<uint8_t>(20 + 30 * i);
            m_pictures.back()->BitmapPicture::Clear(colour, colour, colour, 0);
        }
        for (auto& matrix : m_matrices)
            matrix = std::make_unique<TransformMatrix>(0, 0);
        for (int i = 0; i < 16; ++i)
            Make(i % 4 == 0);
    }
    ~SpriteWorld()
    {
        for (ActiveObject* object : m_objects)
            object->ClearKillCallback(Gone, this);
    }

    std::vector<uint64_t> Run(int ticks)
    {
        std::vector<uint64_t> frames;
        for (int t = 0; t < ticks; ++t) {
            for (int n = Pick(3) == 0 ? Pick(3) : 0; n > 0; --n)
                Change(m_random, nullptr);
            animSetTime(m_time += 7);
            UpdateRectList list;
            m_screen.UpdateObjects(&list, m_screen.GetPicture(), m_time);
            uint64_t hash = 14695981039346656037ull;
            auto mix = [&hash](uint64_t v) { hash = (hash ^ v) * 1099511628211ull; };
            for (const auto& [x, y] : TakeCoverage(list))
                mix(uint64_t(x) << 32 | uint32_t(y));
            BitmapPicture* shown = m_screen.GetPicture();
            for (int y = 0; y < shown->GetYSize(); ++y)
                for (int x = 0; x < shown->GetXSize(); ++x)
                    mix(shown->GetDataRow(y, x)[0]);
            frames.push_back(hash);
        }
        return frames;
    }

private:
    // Changes sprites from inside its own cycle.
    class Actor : public Restless {
    public:
        Actor(SpriteWorld* world, LiveScreen* screen, short z, unsigned seed)
            : Restless(screen, z), m_world(world), m_random(seed)
        {
        }
        void Cycle(unsigned long time) override
        {
            Restless::Cycle(time);
            if (m_random() % 8 == 0)
                m_world->Change(m_random, this);
        }

    private:
        SpriteWorld* m_world;
        std::mt19937 m_random;
    };

    int Pick(int n) { return static_cast<int>(m_random() % n); }
    static void Gone(void* user, ActiveObject* dying, bool, void*)
    {
        std::erase(static_cast<SpriteWorld*>(user)->m_objects, dying);
    }

    void Make(bool actor)
    {
        LiveScreen* on = Pick(3) == 0 ? static_cast<LiveScreen*>(m_child) : &m_screen;
        const auto z = static_cast<short>(Pick(6));
        ActiveObject* object = actor ? new Actor(this, on, z, m_random())
            : m_restless            ? new Restless(on, z)
                                    : new ActiveObject(on, z);
        object->SetSequence(new FixedSequence(m_pictures[Pick(6)].get(), object));
        object->MoveTo(CPoint32{ Pick(90) - 10, Pick(70) - 10 }, 0);
        object->SetKillCallback(Gone, this);
        m_objects.push_back(object);
    }

    void Change(std::mt19937& random, ActiveObject* self)
    {
        if (m_objects.empty())
            return;
        auto pick = [&random](int n) { return static_cast<int>(random() % n); };
        ActiveObject* object = m_objects[pick(int(m_objects.size()))];
        ActiveObject* other = m_objects[pick(int(m_objects.size()))];
        PDibPicture* picture = m_pictures[pick(6)].get();
        static CRect2 rects[] = { CRect2(0, 20, 20, 0), CRect2(), CRect2(10, 40, 50, 10), CRect2(30, 47, 63, 30) };
        const CPoint32 point{ pick(90) - 10, pick(70) - 10 };
        switch (pick(19)) {
        case 0: object->MoveTo(point, 0); break;
        case 1: object->MoveTo(point, 20 + pick(200)); break;
        case 2: object->SetClipRect(&rects[pick(4)]); break;
        case 3: if (other != object) object->SetClipRect(other); break;
        case 4: object->SetClipRect(static_cast<CRect2*>(nullptr)); break;
        case 5: if (object != self) object->Kill(); break;
        case 6: object->ChangeZOrder(static_cast<short>(pick(6))); break;
        case 7: object->SetMirrorMode(static_cast<short>(pick(2))); break;
        case 8: static_cast<FixedSequence*>(object->GetSequence())->Reinit(pick(4) ? picture : nullptr); break;
        case 9: picture->SetHotspot(pick(30) - 15, pick(30) - 15); break;
        case 10: {
            const auto colour = static_cast<uint8_t>(random());
            picture->BitmapPicture::Clear(colour, colour, colour, 0);
            break;
        }
        case 11: {
            const int side = 4 + pick(14);
            picture->Reinit(24, side, side, 1, 0, 0); // no change counted
            for (int y = 0; y < side; ++y)
                std::fill_n(picture->GetDataRow(y), side * 3, uint8_t(y * 9));
            break;
        }
        case 12: m_matrices[pick(2)]->Reinit(pick(40) - 20, pick(40) - 20, 1); break;
        case 13: object->SetTransformMatrix(pick(3) ? m_matrices[pick(2)].get() : nullptr); break;
        case 14: if (!self) m_screen.SetSize(64 + 16 * pick(2), 48); break;
        case 15: if (m_objects.size() < 40) Make(pick(4) == 0); break;
        case 16: object->Redraw(); break;
        case 17: if (other != object) ObjectRelativePath::Follow(object, pick(20) - 10, pick(20) - 10, other); break;
        case 18: if (object != self) object->SetKillState(ActiveObject::kKilled); break;
        }
    }

    std::mt19937 m_random;
    bool m_restless;
    std::vector<std::unique_ptr<PDibPicture>> m_pictures;
    std::unique_ptr<TransformMatrix> m_matrices[2];
    LiveScreen16M m_screen{ nullptr, 64, 48, nullptr };
    LiveScreenChild* m_child;
    std::vector<ActiveObject*> m_objects;
    unsigned long m_time = 1000;
};

// Leaving resting objects out of the ticks shows, tick by tick, what visiting every object shows.
TEST(RestingSprites, ShowWhatVisitingEveryObjectShows)
{
    for (unsigned seed = 1; seed <= 80; ++seed) {
        SCOPED_TRACE(seed);
        std::vector<uint64_t> everyObject = SpriteWorld(seed, true).Run(150);
        ActiveObject::FlushDeferredDeletes();
        std::vector<uint64_t> resting = SpriteWorld(seed, false).Run(150);
        ActiveObject::FlushDeferredDeletes();
        const auto differs = std::mismatch(everyObject.begin(), everyObject.end(), resting.begin());
        ASSERT_EQ(differs.first, everyObject.end()) << "first different tick " << differs.first - everyObject.begin();
    }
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
