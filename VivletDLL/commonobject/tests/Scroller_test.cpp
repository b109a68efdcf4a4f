/*
 * Checks how a scroller pieces its thumb together from pictures, turns scroll information into a
 * length and an offset, and tells its targets and its parent about changes. Scroll information
 * comes from the target and only places the thumb; a thumb moved through its drag matrix goes the
 * other way and is reported as a position. Offsets run from 0 at the top into the negative, while
 * reports give the distance down as a positive number. RecordingObjects play the targets and the
 * parent until the last test joins a scroller to a scroll collection.
 */
#include "WidgetPage.h"

#include "commonobject/CommonObjectScrollCollection.h"
#include "commonobject/CommonObjectScroller.h"
#include "pages/OnButton.h"
#include "runtime/TransformMatrix.h"

namespace {

// Vertical thumb pieces: ends of 5 and a middle of 10 (or of 1) rows, 6 wide.
class Scrollers : public WidgetPage {
protected:
    void SetUp() override
    {
        WidgetPage::SetUp();
        AddPicture("top", 6, 5, {200, 0, 0});
        AddPicture("mid", 6, 10, {0, 200, 0});
        AddPicture("bot", 6, 5, {0, 0, 200});
        AddPicture("dot", 6, 1, {0, 200, 0});
        AddPicture("left", 5, 6, {200, 0, 0});
        AddPicture("right", 5, 6, {0, 0, 200});
        AddPicture("across", 10, 6, {0, 200, 0});
    }
    // With "mid" the thumb grows in steps of 10 rows; with "dot" it grows by single rows, so the
    // tests that need exact lengths such as 25 use that one.
    CommonObjectScroller* Vertical(long target, const char* middle = "mid", const char* button = "Thumb",
                                   long second = 0)
    {
        return Keep(new CommonObjectScroller(manager, false, true, button, target, "top", middle, "bot", second));
    }
    // Reading the codes also empties the record, so a call whose result is dropped serves to
    // forget the events of the setup.
    static std::vector<unsigned> Codes(RecordingObject& r)
    {
        std::vector<unsigned> codes;
        for (const SeenEvent& e : r.seen)
            codes.push_back(e.code);
        r.seen.clear();
        return codes;
    }
    // The thumb's offset on its track (0 at the top, negative below).
    static int OffsetY(CommonObjectScroller* s)
    {
        return s->GetOnButton()->GetDragData()->matrix->GetOffsetY();
    }
};

TEST_F(Scrollers, AThumbIsTheShortestRunOfMiddlePiecesThatCoversTheWantedLength)
{
    CommonObjectScroller* plain = Vertical(0);
    const char* names[9] = {"top", "mid", "bot", "top", "mid", "bot", "top", "mid", "bot"};
    auto* focus = Keep(new CommonObjectFocusScroller(manager, false, true, "Thumb2", 0, names, 0));
    // The two ends make 10 rows and each middle piece adds 10. For 26 the plain thumb goes up to
    // 30 and the focus thumb down to 20. For 10 the plain thumb still takes one middle piece and
    // gives 20. A wanted 0 leaves both ends standing, and -1 empties the thumb.
    struct Case {
        int wanted, plain, focus;
    } cases[] = {{26, 30, 20}, {10, 20, 10}, {30, 30, 30}, {21, 30, 20}, {0, 10, 10}, {-1, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(plain->SetScrollerHeight(c.wanted), c.plain) << c.wanted;
        EXPECT_EQ(focus->SetScrollerHeight(c.wanted), c.focus) << c.wanted;
    }
    plain->SetScrollerHeight(26);
    Tick();
    EXPECT_EQ(plain->GetHeight(), 30);
    EXPECT_EQ(plain->GetWidth(), 6);
    // Rows count upward from the scroller's y of 100, so the string begins at the thumb's foot.
    // Reading 32 rows shows that two above its 30 are empty.
    EXPECT_EQ(Column(152, 100, 131, {{'t', {200, 0, 0}}, {'m', {0, 200, 0}}, {'b', {0, 0, 200}}}),
              "bbbbbmmmmmmmmmmmmmmmmmmmmttttt..") << "the second end at the bottom, the first on top";
    EXPECT_EQ(focus->SetScrollerWidth(26), focus->GetWidth()) << "a vertical focus scroller composes no width";
}

TEST_F(Scrollers, AMissingPieceLeavesTheThumbAsItWas)
{
    // No picture of this name was added, so the new length cannot be composed and the call returns
    // the height the thumb already had.
    CommonObjectScroller* scroller = Vertical(0, "nowhere");
    Tick();
    const int before = scroller->GetHeight();
    EXPECT_EQ(scroller->SetScrollerHeight(26), before);
    EXPECT_EQ(scroller->SetScrollerHeight(-1), 0) << "emptying needs no pieces";
    auto* bare = Keep(new CommonObjectScroller(manager, false, true));
    EXPECT_EQ(bare->SetScrollerHeight(26), 0);
    EXPECT_TRUE(bare->IsObjectType(0)) << "no drag data";
    EXPECT_TRUE(scroller->IsObjectType(4));
    EXPECT_FALSE(scroller->IsObjectType(0));
}

TEST_F(Scrollers, ScrollInformationSizesThumbAndRangeWithoutAReport)
{
    RecordingObject target;
    target.answers = {EVT_CO_SCROLLER_ATTACH_Y, EVT_CO_SCROLL_POS_Y};
    CommonObjectScroller* scroller = Vertical(target.GetID(), "dot");
    scroller->SetHeight(100);
    Tick();
    Codes(target);
    // The length is the track times visible over total, cut to whole rows, and the offset is the
    // same share of the free track as the position has of its range. For 10 of 40 that is 25 rows
    // with 75 free, and position 15 of 30 gives 37.5, cut to -37. Positions out of range are
    // clamped: 100 counts as 50 when 50 of 100 are visible. For 1 of 1000 the share is below one
    // row, so the ends' 10 remain.
    struct Case {
        int visible, total, position, length, offset;
    } cases[] = {
        {10, 40, 30, 25, -75}, {10, 40, 0, 25, 0}, {10, 40, 15, 25, -37}, {50, 100, 100, 50, -50},
        {10, 40, -5, 25, 0},   {1, 1000, 999, 10, -90}, {10, 11, 1, 90, -10},
    };
    for (const Case& c : cases) {
        scroller->SetScrollInfoY(c.visible, c.total, c.position);
        Tick();
        EXPECT_EQ(scroller->GetHeight(), c.length) << c.visible << "/" << c.total << "/" << c.position;
        EXPECT_EQ(OffsetY(scroller), c.offset) << c.visible << "/" << c.total << "/" << c.position;
        // The lowest drag offset is where the thumb's foot meets the end of the track, so 25 rows
        // on 100 give -75.
        EXPECT_EQ(scroller->GetOnButton()->GetDragData()->minY, c.length - 100);
    }
    // One more tick lets a pending report go out before the record is checked.
    Tick();
    EXPECT_EQ(Codes(target), std::vector<unsigned>{}) << "information is not echoed as a position";
}

TEST_F(Scrollers, AThumbLongerThanItsTrackStaysAtTheTop)
{
    CommonObjectScroller* scroller = Vertical(0, "mid");
    scroller->SetHeight(12);
    // 12 * 10 / 11 is cut to 10, and the thumb becomes 20, which is 8 more than the track. The
    // lower drag limit is then held at 0 instead of turning positive, so even the last position,
    // 1, leaves the thumb at the top.
    scroller->SetScrollInfoY(10, 11, 1);
    EXPECT_EQ(scroller->GetHeight(), 20) << "10 wanted, rounded up to whole pieces";
    EXPECT_EQ(OffsetY(scroller), 0);
    EXPECT_EQ(scroller->GetOnButton()->GetDragData()->minY, 0);
}

TEST_F(Scrollers, TheThumbShowsAndHidesWithTheContentAndTellsItsParent)
{
    RecordingObject parent;
    parent.answers = {EVT_CO_CHILD_SCROLLER_Y};
    CommonObjectScroller* scroller = Vertical(0, "dot");
    scroller->SetHeight(100);
    scroller->SetScrollInfoY(40, 40, 0);
    // The qualified call names the parent. The scroller's own SetNotifyID names the scroll target
    // instead and sends it attach and detach events. The thumb was hidden by 40 of 40 just before,
    // so the first case is a real change.
    scroller->CommonObjectBase::SetNotifyID(parent.GetID());
    // The parent hears of changes only: 1 when the thumb appears, 0 when it goes. That is why 20
    // of 40 after 10 of 40 tells nothing. A visible part of 0 or less hides the thumb just as one
    // that covers the whole content does.
    struct Case {
        int visible, total;
        std::vector<long> told;
    } cases[] = {
        {10, 40, {1}}, {20, 40, {}}, {40, 40, {0}}, {0, 40, {}}, {-3, 40, {}}, {10, 40, {1}}, {50, 40, {0}},
    };
    for (const Case& c : cases) {
        scroller->SetScrollInfoY(c.visible, c.total, 0);
        std::vector<long> told;
        for (const SeenEvent& e : parent.seen)
            told.push_back(long(e.data));
        parent.seen.clear();
        EXPECT_EQ(told, c.told) << c.visible << "/" << c.total;
    }
    EXPECT_EQ(scroller->GetHeight(), 0);
}

TEST_F(Scrollers, ANewTargetIsAttachedAfterTheOldOneIsDetached)
{
    RecordingObject first, second;
    CommonObjectScroller* scroller = Vertical(first.GetID());
    EXPECT_EQ(Codes(first), std::vector<unsigned>{EVT_CO_SCROLLER_ATTACH_Y});
    // The call hands back the ID of the target it replaces.
    EXPECT_EQ(scroller->SetNotifyID(second.GetID()), first.GetID());
    EXPECT_EQ(Codes(first), std::vector<unsigned>{EVT_CO_SCROLLER_DETACH_Y});
    EXPECT_EQ(Codes(second), std::vector<unsigned>{EVT_CO_SCROLLER_ATTACH_Y});
    auto* both = Keep(new CommonObjectScroller(manager, true, true, "Thumb2", first.GetID(), "top", "mid", "bot", 0));
    EXPECT_EQ(Codes(first), (std::vector<unsigned>{EVT_CO_SCROLLER_ATTACH_X, EVT_CO_SCROLLER_ATTACH_Y}));
    delete both;
    // Keep listed this scroller last in widgets, and the entry would now point to a deleted
    // object.
    widgets.pop_back();
    EXPECT_EQ(Codes(first), (std::vector<unsigned>{EVT_CO_SCROLLER_DETACH_X, EVT_CO_SCROLLER_DETACH_Y}));
}

TEST_F(Scrollers, AMovedThumbReportsItsOffsetToBothTargetsOnce)
{
    RecordingObject first, second;
    first.answers = second.answers = {EVT_CO_SCROLL_POS_Y};
    CommonObjectScroller* scroller = Vertical(first.GetID(), "dot", "Thumb", second.GetID());
    EXPECT_EQ(scroller->GetNotifyID2(), second.GetID());
    scroller->SetHeight(100);
    scroller->SetScrollInfoY(10, 40, 0);
    Tick();
    Codes(first), Codes(second);
    // Moves the thumb through its matrix, as a drag does. The second tick shows that the report is
    // not repeated while the offset stays the same.
    scroller->GetOnButton()->GetDragData()->matrix->Reinit(0, -30, 2);
    Tick();
    Tick();
    for (RecordingObject* r : {&first, &second}) {
        ASSERT_EQ(r->seen.size(), 1u);
        EXPECT_EQ(r->seen[0].code, unsigned(EVT_CO_SCROLL_POS_Y));
        EXPECT_EQ(r->seen[0].data, COPackXY(30, 75)) << "30 down of a range of 75";
        r->seen.clear();
    }
    CommonObjectEventManager::SendSimpleEvent(scroller->GetID(), EVT_CO_POS_CHANGED, 0L);
    EXPECT_TRUE(first.seen.empty()) << "the same offset again";
    // The event takes the distance down the track as a positive number, so 12 becomes an offset of
    // -12.
    CommonObjectEventManager::SendSimpleEvent(scroller->GetID(), EVT_CO_SET_SCROLLER_Y, 12L);
    EXPECT_EQ(OffsetY(scroller), -12);
    Tick();
    Tick();
    EXPECT_TRUE(first.seen.empty()) << "a set offset is not reported";
}

TEST_F(Scrollers, ATrackClickPagesTowardThePointAndNotOnTheThumb)
{
    RecordingObject first, second;
    first.answers = second.answers = {EVT_CO_SCROLL_PAGE_Y, EVT_CO_SCROLL_BY_Y};
    CommonObjectScroller* scroller = Vertical(first.GetID(), "dot", "Thumb", second.GetID());
    scroller->SetHeight(100);
    scroller->SetScrollInfoY(25, 100, 50);
    Tick();
    Tick();
    Codes(first), Codes(second);
    const POINT track = scroller->GetPos();
    ASSERT_EQ(track.x, 150);
    ASSERT_EQ(track.y, 100);
    ASSERT_EQ(OffsetY(scroller), -50);
    const int bottom = 50; // of the thumb, 25 high
    // The thumb spans 50 to 75 and both edges belong to it, so clicks at 50 and 75 send nothing. A
    // click at 80 lies above and gives 1, one at 45 lies below and gives -1.
    struct Case {
        int y;
        long pages;
    } cases[] = {{bottom + 10, 0}, {bottom + 30, 1}, {bottom - 5, -1}, {bottom, 0}, {bottom + 25, 0}};
    for (const Case& c : cases) {
        TrackClickData click{false, 152, c.y};
        CommonObjectEventManager::staticSendEvent(0, scroller->GetID(), EVT_CO_TRACK_CLICK, &click, 0, 0);
        if (c.pages == 0) {
            EXPECT_TRUE(first.seen.empty()) << c.y;
            continue;
        }
        for (RecordingObject* r : {&first, &second}) {
            ASSERT_EQ(r->seen.size(), 2u) << c.y;
            EXPECT_EQ(r->seen[0].code, unsigned(EVT_CO_SCROLL_PAGE_Y));
            // The page count sits in the low word. Without the mask the sign bits of -1 would
            // spread over the whole long.
            EXPECT_EQ(r->seen[0].data, long((0xFFFFL << 16) | (c.pages & 0xFFFF)));
            EXPECT_EQ(r->seen[1].code, unsigned(EVT_CO_SCROLL_BY_Y));
            r->seen.clear();
        }
    }
    // Without data these events still get an answer, but nothing is passed on and the thumb stays
    // at -50, where the clicks left it too.
    for (unsigned code : {EVT_CO_TRACK_CLICK, EVT_CO_SCROLL_INFO_Y, EVT_CO_SCROLL_INFO_X})
        EXPECT_NE(CommonObjectEventManager::staticSendEvent(0, scroller->GetID(), code, nullptr, 0, 0), 0);
    EXPECT_TRUE(first.seen.empty());
    EXPECT_EQ(OffsetY(scroller), -50);
}

TEST_F(Scrollers, AScrollerAndAScrollCollectionKeepEachOtherInStep)
{
    auto* content = Keep(new CommonObjectScrollCollection(manager, 10, 20, 50, 40));
    content->SetViewHeight(100);
    CommonObjectScroller* scroller = Vertical(content->GetID(), "dot");
    scroller->SetHeight(100);
    // The scroller attached itself to the content when it was built, so the content knows where to
    // send the requested information. 40 of 100 visible on a track of 100 makes a thumb of 40.
    CommonObjectEventManager::SendSimpleEvent(content->GetID(), EVT_CO_SCROLL_INFO_Y_REQUEST, 0L);
    EXPECT_EQ(content->GetScrollerY(), scroller->GetID());
    EXPECT_EQ(scroller->GetHeight(), 40);
    content->ScrollToY(30, true);
    EXPECT_EQ(OffsetY(scroller), -30) << "60 free pixels for 60 of scrolling";
    // Now the other way: the thumb goes to the end of its 60 free pixels and the content follows
    // to 60. The thumb must still be at -60 afterwards, so the content's own update does not shift
    // it.
    scroller->GetOnButton()->GetDragData()->matrix->Reinit(0, -60, 2);
    Tick();
    Tick();
    EXPECT_EQ(content->GetScrollPosY(), 60);
    EXPECT_EQ(OffsetY(scroller), -60);
}

} // namespace
