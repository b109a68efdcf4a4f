/*
 * Plays a whole scrolling page through mouse, wheel and keys and judges it by the pixels drawn as
 * well as by the scroll position. The thumb, the track, the step buttons and the keyboard all act
 * on one scroll collection, which in turn places the thumb and disables a button at its end of the
 * range. The test is one continuous sequence, so each step starts from the position the step
 * before it left.
 */
#include "WidgetPage.h"

#include "commonobject/CommonObjectClip.h"
#include "commonobject/CommonObjectMultiButton.h"
#include "commonobject/CommonObjectScrollCollection.h"
#include "commonobject/CommonObjectScroller.h"
#include "commonobject/CommonObjectTiledObject.h"
#include "win32/Input.h"
#include "win32/Window.h"

namespace {

const Rgb kThumbInactive{200, 200, 0}, kThumbActive{0, 200, 200}, kThumbFocus{200, 0, 200}, kTrack{60, 60, 60};

// Twenty lines of 10 pixels, each red in its own shade, in a window of 50 x 40 at (20, 20) inside a
// clip; a focus scroller on a track of 100 pixels (rows 0 to 99 at x = 80) and two scroll buttons
// that step a line while held.
class ScrollingPage : public WidgetPage {
protected:
    void SetUp() override
    {
        WidgetPage::SetUp();
        // The thumb has a set of three pieces for each state, all of one colour, and the list of
        // nine names below follows the same order.
        for (auto [name, colour] : {std::pair{"i", kThumbInactive}, {"a", kThumbActive}, {"f", kThumbFocus}}) {
            const std::string prefix = name;
            AddPicture((prefix + "Top").c_str(), 6, 5, colour);
            AddPicture((prefix + "Mid").c_str(), 6, 10, colour);
            AddPicture((prefix + "Bot").c_str(), 6, 5, colour);
        }
        AddPicture("trk", 6, 1, kTrack);

        clip = Keep(new CommonObjectClip(manager, 20, 20, 50, 40, true));
        scroll = new CommonObjectScrollCollection(manager, 20, 20, 50, 40);
        clip->AddObject(scroll);
        // The shade carries the line number, from 10 for the first line to 200 for the last, which
        // still fits a byte. The first line lies at y 50, the top of the window's rows 20 to 59,
        // and each further one 10 lower.
        for (int i = 0; i < 20; ++i)
            scroll->AddObject(
                new CommonObjectTiledObject(manager, 4, 20, 50 - 10 * i, 50, 10, uint8_t(10 * (i + 1)), 0, 0, 0));
        // No view height is set by hand here, so the lines have to be in place before this call.
        scroll->Recalc();
        scroll->Scroll();

        const char* names[9] = {"iTop", "iMid", "iBot", "aTop", "aMid", "aBot", "fTop", "fMid", "fBot"};
        scroller = Keep(new CommonObjectFocusScroller(manager, false, true, "Thumb", 0, names, 0));
        // With 40 of 200 visible the thumb is 20 of the track's 100 rows, so a y of 80 puts it at
        // the top, on rows 80 to 99.
        scroller->SetPos(80, 80);
        scroller->SetHeight(100);
        scroller->SetNotifyID(scroll->GetID());

        const char* rail[9] = {nullptr, "trk", nullptr, nullptr, "trk", nullptr, nullptr, "trk", nullptr};
        // The track is given the scroller's ID, so the scroller has to exist first. Its rail has a
        // middle piece only, one row high, and can fill the 100 rows exactly.
        track = Keep(new CommonObjectScrollSchiene(manager, false, "Track", scroller->GetID(), rail, 250, 100));
        track->SetHeight(100);
        track->SetPos(80, 0);
        track->SetZOrder(4);

        up = Keep(new CommonObjectButton(manager, KwString("Up")));
        down = Keep(new CommonObjectButton(manager, KwString("Down")));
        // A step of 1 goes toward the start and -1 toward the end, by 10 pixels, which is one
        // line. The first repeat comes after 300 ms and the next ones every 100.
        up->RequestTriggerEvents(scroll->GetID(), EVT_CO_SCROLL_STEP_Y, COPackXY(1, 10), 300, 100);
        down->RequestTriggerEvents(scroll->GetID(), EVT_CO_SCROLL_STEP_Y, COPackXY(-1, 10), 300, 100);
        scroll->SetScrollButtonYUp(up);
        scroll->SetScrollButtonYDown(down);
        scroll->ScrollToY(0, true);

        SetFocus(page->GetPageWindow());
        // Key presses are sent to the page's window; making the collection the page's edit lets
        // them reach it.
        ASSERT_NE(page->Edit(static_cast<TextEdit*>(scroll)), nullptr);
        Tick();
    }
    // The line shown in the window's top row, -1 for none.
    int TopLine()
    {
        const Rgb c = Pixel(30, 59);
        return c.g == 0 && c.b == 0 && c.r % 10 == 0 && c.r > 0 ? c.r / 10 - 1 : -1;
    }
    // The thumb's rows on the track: '#' thumb, '-' track.
    std::string TrackColumn()
    {
        // All thumb colours map to the same sign, so the result does not depend on the state the
        // thumb is drawn in.
        return Column(82, 0, 99, {{'#', kThumbInactive}, {'#', kThumbActive}, {'#', kThumbFocus}, {'-', kTrack}});
    }
    // What the Parts compute for the scroll position: a thumb of 20 with 80 free pixels for 160.
    static std::string Expected(int scrollY)
    {
        // Two pixels of content move the thumb by one: at 90 the bottom is 35, giving 35 rows of
        // track, 20 of thumb and 45 of track.
        const int bottom = 80 - scrollY / 2;
        return std::string(size_t(bottom), '-') + std::string(20, '#') + std::string(size_t(100 - bottom - 20), '-');
    }
    void Check(int scrollY, const char* step)
    {
        Tick();
        EXPECT_EQ(scroll->GetScrollPosY(), scrollY) << step;
        EXPECT_EQ(TopLine(), scrollY / 10) << step;
        EXPECT_EQ(TrackColumn(), Expected(scrollY)) << step;
        EXPECT_EQ(Pixel(30, 60), (Rgb{0, 0, 0})) << step << ": nothing shows above the clip";
        EXPECT_EQ(Pixel(30, 19), (Rgb{0, 0, 0})) << step << ": nothing shows below the clip";
    }

    CommonObjectClip* clip = nullptr;
    CommonObjectScrollCollection* scroll = nullptr;
    CommonObjectFocusScroller* scroller = nullptr;
    CommonObjectScrollSchiene* track = nullptr;
    CommonObjectButton* up = nullptr;
    CommonObjectButton* down = nullptr;
};

TEST_F(ScrollingPage, MouseWheelAndKeysMoveContentAndThumbTogether)
{
    Check(0, "at the start");
    EXPECT_EQ(up->GetOnButton()->GetState(), OnButton::Disabled);

    // Row 90 is on the thumb, which starts on rows 80 to 99. Moving it 30 of its 80 free pixels
    // scrolls 30 * 160 / 80 = 60.
    Drag(82, 90, 82, 60);
    Check(60, "the thumb dragged down by 30 of its 80");

    // The thumb now covers rows 50 to 69, so row 10 is track below it. The page is the window of
    // 40 less one line, which takes 60 to 90.
    Move(82, 10);
    Press(82, 10, true);
    Press(82, 10, false);
    Check(90, "a click on the track below the thumb pages down, keeping a line");

    Move(181, 11);
    Press(181, 11, true);
    EXPECT_EQ(scroll->GetScrollPosY(), 100) << "a step at once";
    // The clock stops 1 ms short of each deadline and then reaches it, which pins down both the
    // delay and the interval.
    Advance(299);
    EXPECT_EQ(scroll->GetScrollPosY(), 100);
    Advance(1);
    EXPECT_EQ(scroll->GetScrollPosY(), 110) << "after the first delay";
    Advance(99);
    EXPECT_EQ(scroll->GetScrollPosY(), 110);
    Advance(1);
    EXPECT_EQ(scroll->GetScrollPosY(), 120) << "and every interval";
    EXPECT_TRUE(down->IsActive()) << "the held button stays pressed while it scrolls";
    Press(181, 11, false);
    // Time enough for several more repeats, none of which may come after the release.
    Advance(500);
    Check(120, "the held button let go");

    vivlet::test::Wheel(page->GetPageWindow(), 1);
    Check(50, "a notch up: seven lines");

    // Page Down moves the full 40, from 50 to 90, where the click on the track moved 30.
    vivlet::test::PressKey(page->GetPageWindow(), SDLK_PAGEDOWN, true);
    vivlet::test::PressKey(page->GetPageWindow(), SDLK_PAGEDOWN, false);
    Check(90, "Page Down: one window");

    // The first End already reaches 160, so the further ones check that the position stays there.
    for (int i = 0; i < 3; ++i) {
        vivlet::test::PressKey(page->GetPageWindow(), SDLK_END, true);
        vivlet::test::PressKey(page->GetPageWindow(), SDLK_END, false);
    }
    Check(160, "End");
    EXPECT_EQ(down->GetOnButton()->GetState(), OnButton::Disabled);
    EXPECT_NE(up->GetOnButton()->GetState(), OnButton::Disabled);
}

} // namespace
