// Widgets that a page's own script builds through a page-class library's function, checked on the
// screen the page draws.
#include "WidgetPage.h"

#include "ScriptRecords.h"

#include "commonobject/CommonObjectEventManager.h"
#include "commonobject/CommonObjectFrame.h"
#include "commonobject/CommonObjectPicture.h"
#include "commonobject/CommonObjectScrollCollection.h"
#include "win32/Input.h"
#include "win32/Window.h"

namespace {

const Rgb kCorner{200, 0, 0}, kEdge{0, 200, 0}, kCentre{0, 0, 200};
// The middles of the three button states differ in colour, so one pixel there tells which state is
// shown.
const Rgb kEnd{200, 0, 0}, kMiddle{0, 200, 0}, kOther{0, 0, 200}, kActive{90, 90, 90}, kFocus{30, 30, 30};
const Rgb kThumb{200, 200, 0}, kRed{200, 0, 0}, kBorder{128, 128, 128};
// Both edge pictures share one colour, so E stands for horizontal and vertical edges alike.
const WidgetPage::Legend kNine{{'K', kCorner}, {'E', kEdge}, {'C', kCentre}};

// The script of the page: one call of the library's widget function per widget.
const char* const kScript[] = {
    "Wide frame9 4 4 20 20 35 20 corner across corner upright centre upright corner across corner",
    "Tall frame9 4 4 60 20 24 28 corner across corner upright centre upright corner across corner",
    "Bar frame9 4 4 10 130 30 99 corner across corner - - - - - -",
    "Pillar frame9 4 4 190 10 99 25 corner - - upright - - corner - -",
    "Panel frame9 4 4 60 60 26 26 - across - upright centre upright - across -",
    "Multi multi h Multi 20 l m r l ma r l mf r",
    "Clip clip 100 60 20 10 200 0 0 90 55 50 30",
    "Frame frame 100 100 50 40 0 0 200",
    "Picture picture 60 100 10 6 C80000",
    "Hot hotspot Hot",
    "List list 125 20 40 40 20 Thumb 175 80 100 thumb thumb thumb thumb thumb thumb thumb thumb thumb",
};

// A page of the sample library's page class whose init script builds the widgets.
class ScriptedWidgets : public WidgetPage {
protected:
    // The page buttons that the script's multi, hotspot and list calls refer to by name. Thumb
    // starts at y 80, where it belongs while the list is at its top.
    std::vector<ButtonAt> Buttons() override { return {{"Multi", 10, 10}, {"Hot", 40, 60}, {"Thumb", 175, 80}}; }
    void DescribeProject(ProjectSpec& spec) override { spec.libraryNames = {"SamplePages1.dll"}; }
    void Describe(DynaPageSpec& description) override
    {
        description.className = "SamplePage";
        description.initSeq = [](ArchiveWriter& w) {
            WriteDynaSeq(w, [&] {
                // Each line becomes one call in the init script. Its first word is the name under
                // which Made finds the widget.
                for (const char* call : kScript)
                    WriteDynaCall(w, "MakeWidget", call);
            });
        };
    }
    // The script refers to these pictures by name, so they must be in the project before it runs.
    // Their sizes decide the snapped sizes that the tests expect.
    void BeforePage() override
    {
        // This hot spot shifts the Hot button from (40, 60) to (39, 58).
        pictures.front()->SetOrigHotspot(1, 2);
        AddPicture("corner", 8, 8, kCorner);
        AddPicture("across", 4, 8, kEdge);
        AddPicture("upright", 8, 4, kEdge);
        AddPicture("centre", 4, 4, kCentre);
        AddPicture("l", 4, 3, kEnd);
        AddPicture("m", 2, 3, kMiddle);
        AddPicture("r", 6, 3, kOther);
        AddPicture("ma", 2, 3, kActive);
        AddPicture("mf", 2, 3, kFocus);
        AddPicture("thumb", 6, 5, kThumb);
    }
    // A corner where nothing stands.
    Rgb Background() { return Pixel(W - 1, H - 1); }
    static CommonObjectBase* Made(const char* name) { return CommonObjectEventManager::FindObjectByCOName(name); }
    // Sends the press and the release before a single tick, so the page meets both in the same
    // pass.
    void Key(SDL_Keycode key)
    {
        vivlet::test::PressKey(page->GetPageWindow(), key, true);
        vivlet::test::PressKey(page->GetPageWindow(), key, false);
        Tick();
    }
};

TEST_F(ScriptedWidgets, NinePieceFramesOfEveryShapeDrawAtTheirSnappedSizes)
{
    ASSERT_STREQ(page->GetPageClass()->name, "SamplePage");
    for (const char* name : {"Wide", "Tall", "Bar", "Pillar", "Panel", "Multi", "Clip", "Frame", "Picture", "Hot",
                             "List"})
        EXPECT_NE(Made(name), nullptr) << name;
    // The corners take 16 of the 35 pixels, which leaves 19 for edges of 4. Four fit, so 16 + 16 =
    // 32 are drawn and the last two columns read here stay empty.
    EXPECT_EQ(Row(21, 20, 53, kNine), "KKKKKKKKEEEEEEEEEEEEEEEEKKKKKKKK..") << "35 wide snaps to 32";
    EXPECT_EQ(Column(21, 20, 41, kNine), "KKKKKKKKEEEEKKKKKKKK..");
    EXPECT_EQ(Column(30, 28, 31, kNine), "CCCC") << "the centre fills the middle";
    EXPECT_EQ(Row(21, 60, 85, kNine), "KKKKKKKKEEEEEEEEKKKKKKKK..");
    EXPECT_EQ(Column(61, 20, 47, kNine), "KKKKKKKKEEEEEEEEEEEEKKKKKKKK");
    // A width of 30 leaves 14 between the corners, room for three edges: 16 + 12 = 28. The given
    // height of 99 has no effect.
    EXPECT_EQ(Row(131, 10, 40, kNine), "KKKKKKKKEEEEEEEEEEEEKKKKKKKK...") << "a bar takes no height";
    EXPECT_EQ(Column(191, 10, 36, kNine), "KKKKKKKKEEEEEEEEKKKKKKKK...") << "a pillar takes no width";
    // Sides of 8 and two centres of 4 make 24 of the 26 pixels asked for.
    EXPECT_EQ(Row(70, 60, 85, kNine), "EEEEEEEECCCCCCCCEEEEEEEE..") << "a panel without corners";
    EXPECT_EQ(Column(70, 60, 85, kNine), "EEEEEEEECCCCCCCCEEEEEEEE..");
}

TEST_F(ScriptedWidgets, TheMultiStateButtonShowsItsComposedPicturesThroughItsStates)
{
    const Legend legend{{'E', kEnd}, {'m', kMiddle}, {'O', kOther}};
    // The ends are 4 and 6 wide, which leaves 10 of the 20 pixels for five middles of 2.
    EXPECT_EQ(Row(11, 9, 30, legend), ".EEEEmmmmmmmmmmOOOOOO.") << "ends never cut, the middle tiled to 20";
    EXPECT_EQ(Pixel(18, 11), kMiddle);
    Move(15, 11);
    Tick();
    EXPECT_EQ(Pixel(18, 11), kFocus);
    Press(15, 11, true);
    Tick();
    EXPECT_EQ(Pixel(18, 11), kActive);
    Press(15, 11, false);
    Move(120, 140);
    Tick();
    EXPECT_EQ(Pixel(18, 11), kMiddle);
}

TEST_F(ScriptedWidgets, ClipPictureAndHotSpotButtonDrawWhereTheyShould)
{
    const Legend red{{'R', kRed}};
    // The area from (90, 55) reaches past the clip on every side, so just the clip's 20 x 10
    // pixels from (100, 60) are red.
    EXPECT_EQ(Row(65, 95, 124, red), ".....RRRRRRRRRRRRRRRRRRRR.....") << "the area is cut to the clip";
    EXPECT_EQ(Column(110, 55, 74, red), ".....RRRRRRRRRR.....");
    EXPECT_EQ(Pixel(62, 102), kRed);
    EXPECT_EQ(Pixel(70, 102), Background()) << "the picture is 10 wide";
    auto* hot = dynamic_cast<CommonObjectHotSpotButton*>(Made("Hot"));
    ASSERT_NE(hot, nullptr);
    EXPECT_EQ(hot->GetPos().x, 40 - 1) << "placed by the design hot spot";
    EXPECT_EQ(hot->GetPos().y, 60 - 2);
    EXPECT_EQ(Pixel(41, 61), (Rgb{1, 1, 1}));
}

TEST_F(ScriptedWidgets, TheFrameIsWidenedByItsResizeHandle)
{
    const Legend legend{{'G', kBorder}, {'C', kCentre}};
    EXPECT_EQ(Row(120, 98, 151, legend), ".." + std::string(5, 'G') + std::string(40, 'C') + std::string(5, 'G') + "..");
    // The drag starts on the right border, which covers x 145 to 149, and changes only x. The
    // width grows from 50 to 70 and the height stays.
    Drag(147, 102, 167, 102);
    auto* frame = static_cast<CommonObjectFrame*>(Made("Frame"));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetWidth(), 70);
    EXPECT_EQ(frame->GetHeight(), 40);
    Tick();
    EXPECT_EQ(Row(120, 160, 171, legend), "CCCCCGGGGG..") << "the right border moved by 20";
}

TEST_F(ScriptedWidgets, TheScrollListTakesThePageKeyboardAndMovesItsThumb)
{
    auto topLine = [&] {
        const Rgb c = Pixel(130, 59);
        return c.g == 0 && c.b == 0 && c.r % 10 == 0 && c.r > 0 ? c.r / 10 - 1 : -1;
    };
    // A thumb of 20 on 100 pixels, 80 of them free for the 160 pixels the list scrolls.
    auto thumb = [&](int scrollY) {
        // The thumb moves one pixel for two scrolled: at 40 its lower end is at 80 - 20 = 60.
        const int bottom = 80 - scrollY / 2;
        return std::string(size_t(bottom), '.') + std::string(20, '#') + std::string(size_t(100 - bottom - 20), '.');
    };
    const Legend legend{{'#', kThumb}};
    // Keys go to the window with the focus, so it is set before the first key.
    SetFocus(page->GetPageWindow());
    Tick();
    EXPECT_EQ(topLine(), 0);
    EXPECT_EQ(Column(177, 0, 99, legend), thumb(0));
    EXPECT_EQ(Pixel(130, 60), Background()) << "nothing shows above the clip";
    Key(SDLK_PAGEDOWN);
    EXPECT_EQ(topLine(), 4);
    EXPECT_EQ(Column(177, 0, 99, legend), thumb(40));
    Key(SDLK_END);
    auto* list = static_cast<CommonObjectScrollCollection*>(Made("List"));
    ASSERT_NE(list, nullptr);
    // The content is 200 high and 40 of it show, so 160 is the furthest position; the thumb then
    // stands at the bottom.
    EXPECT_EQ(list->GetScrollPosY(), 160);
    EXPECT_EQ(topLine(), 16);
    EXPECT_EQ(Column(177, 0, 99, legend), thumb(160));
}

} // namespace
