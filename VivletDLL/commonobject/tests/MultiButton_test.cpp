/*
 * Checks buttons composed from two end pieces and a tiled middle, and scroll tracks built from the
 * same kind of pieces. The fixture registers small pictures of known colours under short names, so
 * a result can be read back pixel by pixel. The button tests set a width or height first, then
 * read the composed picture through the button's OnButton or, after a Tick, the pixels drawn on
 * the page. The track tests give a track a target object and check which events and trigger data
 * follow from it.
 */
#include "WidgetPage.h"

#include "commonobject/CommonObjectMultiButton.h"
#include "commonobject/CommonObjectScroller.h"
#include "imaging/BitmapPicture.h"
#include "imaging/PDibPicture.h"
#include "pages/OnButton.h"
#include "runtime/TransformMatrix.h"
#include "win32/Window.h"

namespace {

const Rgb kEnd{200, 0, 0}, kMiddleA{0, 200, 0}, kMiddleB{0, 100, 0}, kOther{0, 0, 200}, kActive{90, 90, 90},
    kFocus{30, 30, 30};

// Ends 4 and 6 pixels wide, a middle piece of two columns of different green; the active and
// focus triples have middles of their own colours.
class MultiButtons : public WidgetPage {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, since the pictures are added to what it prepares.
        WidgetPage::SetUp();
        AddPicture("l", 4, 3, kEnd);
        AddPicture("r", 6, 3, kOther);
        PDibPicture* middle = AddPicture("m", 2, 3, kMiddleA);
        for (int y = 0; y < 3; ++y) {
            // Recolours column 1 of each row, so the middle reads "ab" and a shifted or cut tile
            // shows up in a row string. Bytes are stored blue, green, red.
            uint8_t* p = middle->GetDataRow(y, 1);
            p[0] = kMiddleB.b, p[1] = kMiddleB.g, p[2] = kMiddleB.r;
        }
        AddPicture("ma", 2, 3, kActive);
        AddPicture("mf", 2, 3, kFocus);
        AddPicture("t", 3, 4, kEnd);
        AddPicture("v", 3, 2, kMiddleA);
        AddPicture("b", 3, 6, kOther);
    }
    // Three triples of first end, middle and second end, in the order inactive, active, focus. The
    // ends are the same in all three, so only the middle colour tells which state is shown.
    static constexpr const char* kNames[9] = {"l", "m", "r", "l", "ma", "r", "l", "mf", "r"};
    CommonObjectMultiButton* Horizontal(const char* button = "Multi")
    {
        return Keep(new CommonObjectMultiButton(manager, true, button, 0, kNames, false, false));
    }
    Picture* Shown(CommonObjectMultiButton* b, OnButton::State state)
    {
        return b->GetOnButton()->GetPicture(OnButton::StateSet0, state);
    }
    // Row 1 of a composed picture, a letter per pixel.
    static std::string PictureRow(Picture* picture)
    {
        // The cast is unchecked: callers must pass a composed bitmap at least two rows high, as
        // row 1 is read. An empty picture of width 0 gives an empty string.
        auto* bitmap = static_cast<BitmapPicture*>(picture);
        std::string text;
        for (int x = 0; x < picture->GetXSize(); ++x) {
            const uint8_t* p = bitmap->GetDataRow(1, x);
            const Rgb c{p[2], p[1], p[0]};
            text += c == kEnd ? 'E' : c == kMiddleA ? 'a' : c == kMiddleB ? 'b' : c == kOther ? 'O' : '.';
        }
        return text;
    }
};

TEST_F(MultiButtons, TheMiddleIsTiledBetweenEndsThatAreNeverCut)
{
    CommonObjectMultiButton* button = Horizontal();
    // The ends take 4 + 6 = 10 pixels and the middle gets the rest. Width 30 leaves 20, ten full
    // tiles; 13 leaves 3, so the second tile is cut after "a"; 8 is less than the ends need, so
    // the picture stays 10 wide.
    struct Case {
        int width, composed;
        const char* row;
    } cases[] = {
        {30, 30, "EEEEababababababababababOOOOOO"},
        {8, 10, "EEEEOOOOOO"},
        {13, 13, "EEEEabaOOOOOO"},
    };
    for (const Case& c : cases) {
        button->SetWidth(c.width);
        Picture* inactive = Shown(button, OnButton::Inactive);
        ASSERT_NE(inactive, nullptr);
        EXPECT_EQ(inactive->GetXSize(), c.composed) << c.width;
        EXPECT_EQ(inactive->GetYSize(), 3);
        EXPECT_EQ(PictureRow(inactive), c.row) << c.width;
    }
    // Width 14 leaves 4 middle pixels. With an offset of 1 the tiling begins at the second column,
    // giving "baba" instead of "abab".
    button->SetTileOffset(1);
    button->SetWidth(14);
    EXPECT_EQ(PictureRow(Shown(button, OnButton::Inactive)), "EEEEbabaOOOOOO") << "the pattern starts a pixel early";
    // The limit of 20 caps the requested 80. It is set before SetWidth, so the new width is
    // composed with the limit in place.
    button->SetMaxSize(20, 0);
    button->SetWidth(80);
    EXPECT_EQ(Shown(button, OnButton::Inactive)->GetXSize(), 20);
    button->SetHeight(40);
    EXPECT_EQ(Shown(button, OnButton::Inactive)->GetXSize(), 20) << "a horizontal button composes no height";
}

TEST_F(MultiButtons, TheButtonShowsItsThreeComposedPicturesThroughItsStates)
{
    CommonObjectMultiButton* button = Horizontal();
    button->SetWidth(20);
    Tick();
    auto middleColour = [&] {
        Tick();
        // The button is drawn from (10, 10). Offset 8 is 4 pixels past the first end, an even
        // middle column, so the inactive state gives kMiddleA; an odd offset would hit kMiddleB.
        return Pixel(10 + 8, 10 + 1);
    };
    EXPECT_EQ(middleColour(), kMiddleA);
    // (15, 11) lies inside the button, so moving there shows the focus triple. The later move to
    // (100, 100) leaves it again, which is needed to get back to the inactive picture after the
    // release.
    Move(15, 11);
    EXPECT_EQ(middleColour(), kFocus);
    Press(15, 11, true);
    EXPECT_EQ(middleColour(), kActive);
    Press(15, 11, false);
    Move(100, 100);
    EXPECT_EQ(middleColour(), kMiddleA);
    Picture* focus = Shown(button, OnButton::Focus);
    // The other two state sets reuse the composed pictures: the inactive state of set 1 is the
    // focus picture and that of set 2 the active one. Comparing pointers proves they are shared,
    // not equal copies.
    EXPECT_EQ(button->GetOnButton()->GetPicture(OnButton::StateSet1, OnButton::Inactive), focus);
    EXPECT_EQ(button->GetOnButton()->GetPicture(OnButton::StateSet2, OnButton::Inactive),
              Shown(button, OnButton::Active));
}

TEST_F(MultiButtons, AVerticalButtonStacksSecondEndMiddleAndFirstEndUpward)
{
    const char* names[9] = {"t", "v", "b", "t", "v", "b", "t", "v", "b"};
    auto* button = Keep(new CommonObjectMultiButton(manager, false, "Multi", 0, names, false, false));
    button->SetHeight(14);
    Tick();
    // Height 14 is 6 rows of the second end, 14 - 4 - 6 = 4 rows of middle and 4 rows of the first
    // end. Rows 10 to 24 are 15 samples, so the closing dot is the first row below the button.
    EXPECT_EQ(Column(11, 10, 24, {{'E', kEnd}, {'a', kMiddleA}, {'O', kOther}}), "OOOOOOaaaaEEEE.");
    // Width is the cross direction here, so the composed height must stay 14.
    button->SetWidth(50);
    EXPECT_EQ(button->GetOnButton()->GetPicture(OnButton::StateSet0, OnButton::Inactive)->GetYSize(), 14);
}

TEST_F(MultiButtons, AMissingMiddlePieceStopsTheComposition)
{
    // Only the first triple names a picture that was never added; the active and focus triples are
    // complete, yet they stay empty as well.
    const char* names[9] = {"l", "nowhere", "r", "l", "m", "r", "l", "m", "r"};
    auto* button = Keep(new CommonObjectMultiButton(manager, true, "Multi", 0, names, false, false));
    button->SetWidth(20);
    EXPECT_EQ(Shown(button, OnButton::Inactive)->GetXSize(), 0);
    EXPECT_EQ(Shown(button, OnButton::Focus)->GetXSize(), 0) << "the later triples are left alone too";
    const char* noEnds[9] = {nullptr, "m", "", nullptr, "m", "", nullptr, "m", ""};
    auto* bare = Keep(new CommonObjectMultiButton(manager, true, "Multi2", 0, noEnds, false, false));
    bare->SetWidth(5);
    // With no end pieces the middle starts at the left edge and fills all 5 pixels, the third tile
    // being cut in half.
    EXPECT_EQ(PictureRow(Shown(bare, OnButton::Inactive)), "ababa");
}

TEST_F(MultiButtons, ADragRangeClampsThePositionAndMapsSetPos)
{
    auto* button = Keep(new CommonObjectMultiButton(manager, true, "Multi", 0, kNames, false, true));
    button->SetWidth(20);
    // The range runs from (0, 0) to (50, 0) and the position asked for is (70, 3). Both
    // coordinates are clamped, so GetDragInfo reports (50, 0).
    button->SetDragInfo(0, 0, 50, 0, 70, 3);
    int values[6];
    button->GetDragInfo(&values[0], &values[1], &values[2], &values[3], &values[4], &values[5]);
    EXPECT_EQ(std::vector<int>(values, values + 6), (std::vector<int>{0, 0, 50, 0, 50, 0}));
    button->SetPos(5, 5);
    Tick();
    // SetPos(5, 5) plus the drag position (50, 0) puts the first end at x 55, and nothing of it
    // remains at x 5.
    EXPECT_EQ(Pixel(5 + 50, 5 + 1), kEnd) << "the position goes through the drag matrix";
    EXPECT_NE(Pixel(5, 5 + 1), kEnd);
}

class ScrollTracks : public MultiButtons {};

TEST_F(ScrollTracks, APressedTrackTellsItsTargetWhereTheMouseIs)
{
    RecordingObject target;
    std::vector<TrackClickData> clicks;
    // Copies the click data while the event is being handled, so the checks don't depend on how
    // long the sender keeps it.
    target.handler = [&](COEvent* e) {
        if (e->code == EVT_CO_TRACK_CLICK && e->Pointer())
            clicks.push_back(*static_cast<TrackClickData*>(e->Pointer()));
        return true;
    };
    const char* names[9] = {"t", "v", "b", "t", "v", "b", "t", "v", "b"};
    auto* track = Keep(new CommonObjectScrollSchiene(manager, false, "Track", target.GetID(), names, 300, 100));
    track->SetHeight(60);
    long length = 0;
    // The target was given to the constructor, so the trigger data is there without a SetNotifyID
    // call.
    EXPECT_NE(track->GetAdditionalData("bTrIn", &length), nullptr) << "trigger events asked for";
    page->SetMousePosX(151);
    page->SetMousePosY(33);
    CommonObjectEventManager::SendSimpleEvent(track->GetID(), EVT_CO_TRACK_PRESSED, 0L);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_FALSE(clicks[0].horizontal);
    EXPECT_EQ(clicks[0].x, 151);
    EXPECT_EQ(clicks[0].y, 33);

    // Keeps the three window values so they can be put back after the second press.
    HWND window = page->GetPageWindow();
    const LONG marker = GetWindowLong(window, GWL_USERDATA), left = GetWindowLong(window, 4),
               top = GetWindowLong(window, 8);
    SetWindowLong(window, GWL_USERDATA, LONG(0xCAFE0001));
    SetWindowLong(window, 4, 7);
    // The vertical inset is taken from the upper 16 bits of this value, so 9 << 16 counts as 9,
    // while the 7 above is used as it is.
    SetWindowLong(window, 8, 9 << 16);
    CommonObjectEventManager::SendSimpleEvent(track->GetID(), EVT_CO_TRACK_PRESSED, 0L);
    // Restored before the ASSERT, which would leave the function on failure and skip the clean-up.
    SetWindowLong(window, GWL_USERDATA, marker);
    SetWindowLong(window, 4, left);
    SetWindowLong(window, 8, top);
    ASSERT_EQ(clicks.size(), 2u);
    // 151 + 7 + 1 = 159 and 33 + 9 + 1 = 43; the first press, without these window values,
    // reported the bare mouse position.
    EXPECT_EQ(clicks[1].x, 151 + 7 + 1) << "the window frame's insets are added";
    EXPECT_EQ(clicks[1].y, 33 + 9 + 1);

    // The qualified name calls the base class's version directly, whatever the track's own class
    // does on a change of target.
    track->CommonObjectBase::SetNotifyID(0);
    CommonObjectEventManager::SendSimpleEvent(track->GetID(), EVT_CO_TRACK_PRESSED, 0L);
    EXPECT_EQ(clicks.size(), 2u) << "no target, no click";
}

TEST_F(ScrollTracks, ANewTargetAsksForTheTriggerEventsAgain)
{
    const char* names[9] = {"t", "v", "b", "t", "v", "b", "t", "v", "b"};
    auto* track = Keep(new CommonObjectScrollSchiene(manager, false, "Track", 0, names, 300, 100));
    long length = 0;
    EXPECT_EQ(track->GetAdditionalData("bTrIn", &length), nullptr);
    RecordingObject target;
    // SetNotifyID returns the previous target: 0 at first, then the target's ID once it is
    // replaced by 0.
    EXPECT_EQ(track->SetNotifyID(target.GetID()), 0);
    EXPECT_NE(track->GetAdditionalData("bTrIn", &length), nullptr);
    EXPECT_EQ(track->SetNotifyID(0), target.GetID());
}

} // namespace
