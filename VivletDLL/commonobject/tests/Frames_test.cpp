/*
 * Lays out frames and picture widgets on a test page and checks them by their measures and by the
 * pixels they leave. Each kind of piece has one flat colour, and Row and Column turn a line of
 * pixels into letters through a legend, so an expected string is a small drawing of the frame,
 * with dots where it has ended. A test changes a widget, lets Tick bring the page up to date and
 * then reads the pixels. Drags go through the page's mouse input, so they also test where the
 * handles lie.
 */
#include "WidgetPage.h"

#include "commonobject/CommonObjectFastMultiPic.h"
#include "commonobject/CommonObjectFrame.h"
#include "commonobject/CommonObjectPicture.h"
#include "commonobject/CommonObjectTiledObject.h"
#include "pages/OnButton.h"

namespace {

const Rgb kCorner{200, 0, 0}, kEdge{0, 200, 0}, kCentre{0, 0, 200}, kOther{200, 200, 0};
const WidgetPage::Legend kLegend{{'K', kCorner}, {'E', kEdge}, {'C', kCentre}, {'O', kOther}};

// Corners 8 x 8, edges 8 thick and 4 long, a centre of 4 x 4; steps of 4.
class NinePieces : public WidgetPage {
protected:
    void SetUp() override
    {
        WidgetPage::SetUp();
        corner = AddPicture("corner", 8, 8, kCorner);
        across = AddPicture("across", 4, 8, kEdge);
        upright = AddPicture("upright", 8, 4, kEdge);
        centre = AddPicture("centre", 4, 4, kCentre);
        other = AddPicture("other", 8, 8, kOther);
    }
    // The numbers in present are slots counted row by row: 0, 2, 6 and 8 are corners, 1, 3, 5 and
    // 7 edges, 4 the centre. A slot left out stays null and counts as missing, and the set of
    // filled slots decides which layout applies.
    CommonObjectFastMultiPic* Make(std::vector<int> present, int x = 20, int y = 20, int w = -1, int h = -1)
    {
        const char* all[9] = {"corner", "across", "corner", "upright", "centre", "upright", "corner", "across", "corner"};
        const char* names[9] = {};
        for (int i : present)
            names[i] = all[i];
        return Keep(new CommonObjectFastMultiPic(manager, names, 3, 4, 4, x, y, w, h));
    }
    // Both measures are set before the one Arrange, so the pieces are laid out for the final size,
    // and Tick comes last to show them.
    void Size(CommonObjectFastMultiPic* frame, int w, int h)
    {
        frame->SetWidth(w);
        frame->SetHeight(h);
        frame->Arrange();
        Tick();
    }
    PDibPicture *corner, *across, *upright, *centre, *other;
};

TEST_F(NinePieces, AFullFrameSnapsItsMiddleToTheStepsAtEverySize)
{
    CommonObjectFastMultiPic* frame = Make({0, 1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(frame->GetWidth(), 8) << "the corners' box";
    // The space between two 8-pixel corners is rounded down to a multiple of 4: a width of 35
    // leaves 19, which becomes 16, so the frame is 8 + 16 + 8 = 32 wide. With 10 x 3 nothing is
    // left for the middle, and the frame stops at 16 x 16, its corners alone.
    struct Case {
        int w, h, width, height;
        const char *bottomRow, *leftColumn;
    } cases[] = {
        {35, 20, 32, 20, "KKKKKKKKEEEEEEEEEEEEEEEEKKKKKKKK..", "KKKKKKKKEEEEKKKKKKKK.."},
        {16, 16, 16, 16, "KKKKKKKKKKKKKKKK", "KKKKKKKKKKKKKKKK.."},
        {10, 3, 16, 16, "KKKKKKKKKKKKKKKK", "KKKKKKKKKKKKKKKK.."},
        {24, 28, 24, 28, "KKKKKKKKEEEEEEEEKKKKKKKK..", "KKKKKKKKEEEEEEEEEEEEKKKKKKKK"},
    };
    for (const Case& c : cases) {
        // One frame takes all sizes in turn, so leftovers show up too: going from 20 high to 16,
        // the two dots in the column would read as K if the old corners were still painted.
        Size(frame, c.w, c.h);
        EXPECT_EQ(frame->GetWidth(), c.width) << c.w << " x " << c.h;
        EXPECT_EQ(frame->GetHeight(), c.height) << c.w << " x " << c.h;
        // The end coordinate is inclusive, hence the - 1: a string of 34 letters covers x 20 to
        // 53.
        EXPECT_EQ(Row(21, 20, 20 + int(std::strlen(c.bottomRow)) - 1, kLegend), c.bottomRow) << c.w << " x " << c.h;
        EXPECT_EQ(Column(21, 20, 20 + int(std::strlen(c.leftColumn)) - 1, kLegend), c.leftColumn) << c.w << " x " << c.h;
    }
    // The last case, 24 x 28, is still in place, so its centre runs from y 28 to 39.
    EXPECT_EQ(Column(30, 28, 39, kLegend), "CCCCCCCCCCCC") << "the centre fills the middle";
}

TEST_F(NinePieces, BarsAndCornerlessFramesFollowTheirOwnRules)
{
    CommonObjectFastMultiPic* bar = Make({0, 1, 2}, 10, 100);
    // 30 leaves 14 between the corners, rounded to 12, so the bar is 28 wide. With a single row of
    // pieces the height asked for has no effect and stays at 8.
    Size(bar, 30, 99);
    EXPECT_EQ(Row(101, 10, 40, kLegend), "KKKKKKKKEEEEEEEEEEEEKKKKKKKK...");
    EXPECT_EQ(bar->GetHeight(), 8);

    CommonObjectFastMultiPic* column = Make({0, 3, 6}, 150, 10);
    Size(column, 99, 25);
    EXPECT_EQ(Column(151, 10, 36, kLegend), "KKKKKKKKEEEEEEEEKKKKKKKK...");

    // Without corners there is no box to take a size from.
    CommonObjectFastMultiPic* panel = Make({1, 3, 4, 5, 7}, 60, 60, 26, 26);
    Tick();
    // 26 less two edges of 8 leaves 10, rounded to 8, which makes 24. The lines are read at 70,
    // inside the middle band, because the corner areas are empty.
    EXPECT_EQ(panel->GetWidth(), 24);
    EXPECT_EQ(Row(70, 60, 85, kLegend), "EEEEEEEECCCCCCCCEEEEEEEE..");
    EXPECT_EQ(Column(70, 60, 85, kLegend), "EEEEEEEECCCCCCCCEEEEEEEE..");

    CommonObjectFastMultiPic* odd = Make({1, 4}, 120, 120);
    Size(odd, 30, 30);
    // A top edge and a centre alone match no layout, so the size of 30 is not taken up and the
    // width stays that of the two pieces, 4.
    EXPECT_EQ(odd->GetWidth(), 4) << "nothing is laid out for another combination";
    EXPECT_TRUE(odd->IsObjectType(5));
    EXPECT_TRUE(odd->IsObjectType(0)) << "no top-left corner";
}

TEST_F(NinePieces, TheSameSizeAgainLaysNothingOut)
{
    CommonObjectFastMultiPic* frame = Make({0, 1, 2, 3, 4, 5, 6, 7, 8});
    Size(frame, 24, 24);
    ICommonObject* topRight = frame->GetElement(2);
    // Moving a piece by hand leaves a mark: if the same size were laid out again, the corner would
    // go back to its place and x would no longer be 100.
    topRight->SetPos(100, 100);
    Size(frame, 24, 24);
    EXPECT_EQ(topRight->GetPos().x, 100);
    // A position of -1, -1 means that no place is given, so the frame stays where its corners are.
    CommonObjectFastMultiPic* placed = Make({0, 2, 6, 8}, -1, -1, -1, -1);
    EXPECT_EQ(placed->GetPos().x, 0) << "the corners' own place";
    EXPECT_EQ(placed->GetWidth(), 8);
}

TEST_F(NinePieces, AnAnimatedFrameSwapsItsPicturesByCycleAndIgnoresOtherCycles)
{
    // Indexed by cycle, row and column. A null entry in cycle 1 keeps the picture shown before,
    // which is why the edges stay E while the corners turn to O.
    Picture* frames[2][3][3] = {{{corner, across, corner}, {upright, centre, upright}, {corner, across, corner}},
                                {{other, nullptr, other}, {nullptr, nullptr, nullptr}, {other, nullptr, other}}};
    auto* frame = Keep(new CommonObjectAnimatedFastMultiPic(manager, 2, frames, 3, 4, 4, 20, 20, 24, 24));
    Tick();
    EXPECT_EQ(Row(21, 20, 43, kLegend), "KKKKKKKKEEEEEEEEKKKKKKKK");
    // With cycles 0 and 1, these are the first number past the end, one below the start and one
    // far outside.
    for (int cycle : {2, -1, 7}) {
        frame->SetCycle(cycle);
        Tick();
        EXPECT_EQ(Row(21, 20, 43, kLegend), "KKKKKKKKEEEEEEEEKKKKKKKK") << cycle;
    }
    frame->SetCycle(1);
    Tick();
    EXPECT_EQ(Row(21, 20, 43, kLegend), "OOOOOOOOEEEEEEEEOOOOOOOO");
    frame->SetCycle(0);
    Tick();
    EXPECT_EQ(Row(21, 20, 43, kLegend), "KKKKKKKKEEEEEEEEKKKKKKKK");
}

class Frames : public WidgetPage {};

TEST_F(Frames, AFrameIsDraggedByItsHandleAndWidenedByItsResizeHandle)
{
    auto* content = new CommonObjectTiledObject(manager, 6, 0, 0, 10, 10, 0, 0, 200, 0);
    auto* frame = Keep(new CommonObjectFrame(manager, content, 20, 20, 80, 60));
    EXPECT_TRUE(frame->IsObjectType(9));
    Tick();
    const Legend legend{{'G', {128, 128, 128}}, {'b', {230, 220, 210}}, {'C', kCentre}};
    // From x 20 the frame's 80 pixels are 5 of border, 70 of content and 5 of border; the row
    // starts and ends two pixels outside it.
    EXPECT_EQ(Row(50, 18, 101, legend), ".." + std::string(5, 'G') + std::string(70, 'C') + std::string(5, 'G') + "..")
        << "the content fills the inner area";
    // The press lands on the left border, and the frame moves by the same 10 pixels each way as
    // the mouse.
    Drag(22, 50, 32, 60);
    EXPECT_EQ(frame->GetPos().x, 30);
    EXPECT_EQ(frame->GetPos().y, 30);
    EXPECT_EQ(Row(60, 28, 111, legend).substr(0, 8), "..GGGGGC");
    // The frame now covers x 30 to 109, so this press is at its top right corner. Moving 20 to the
    // right gives 80 + 20 = 100, and the height stays because y does not change.
    Drag(107, 32, 127, 32);
    EXPECT_EQ(frame->GetWidth(), 100);
    EXPECT_EQ(frame->GetHeight(), 60);
    Tick();
    EXPECT_EQ(Row(60, 120, 131, legend), "CCCCCGGGGG..") << "the right border moved by 20";
    // The content follows the inner width: 100 less two borders of 5.
    EXPECT_EQ(content->GetWidth(), 90);
}

TEST_F(Frames, AResizeHandleDraggedPastTheFrameKeepsItsSmallestSize)
{
    auto* frame = Keep(new CommonObjectFrame(manager, nullptr, 40, 40, 80, 60));
    Tick();
    // The mouse goes 107 left and 98 down, more than the 80 x 60 frame has to give, so both
    // measures stop at kMinSize. This handle changes the height from above: the bottom stays at 40
    // + 60 = 100, and y becomes 100 - kMinSize.
    Drag(117, 42, 10, 140);
    EXPECT_EQ(frame->GetWidth(), CommonObjectFrame::kMinSize);
    EXPECT_EQ(frame->GetHeight(), CommonObjectFrame::kMinSize);
    EXPECT_EQ(frame->GetPos().y, 100 - CommonObjectFrame::kMinSize) << "the top edge stays";
    // Sizes set directly obey the same lower limit, even a negative one.
    frame->SetFrame(0, 0, -20, 3);
    EXPECT_EQ(frame->GetWidth(), CommonObjectFrame::kMinSize);
}

class PictureWidgets : public WidgetPage {};

TEST_F(PictureWidgets, PixelsRoundTripWithAndWithoutAMaskAndReadZeroOutside)
{
    auto* masked = Keep(new CommonObjectPicture(manager, 4, 10, 6, true, 0x00102030));
    auto* plain = Keep(new CommonObjectPicture(manager, 4, 10, 6, false, 0x00102030));
    // The top byte of a colour is its mask: 0x7F112233 comes back whole with a mask and as
    // 0x00112233 without one. In a 10 x 6 picture 9, 5 is the last pixel; at x 10, x -1 and y 6 a
    // write is dropped and a read gives 0.
    struct Case {
        int x, y;
        long colour, masked, plain;
    } cases[] = {
        {3, 2, 0x7F112233, 0x7F112233, 0x00112233}, {0, 0, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF},
        {9, 5, long(0xFF000001), long(0xFF000001), 0x00000001}, {10, 0, 0x00445566, 0, 0},
        {-1, 2, 0x00445566, 0, 0}, {0, 6, 0x00445566, 0, 0},
    };
    for (const Case& c : cases) {
        masked->SetPixel(c.x, c.y, c.colour);
        plain->SetPixel(c.x, c.y, c.colour);
        EXPECT_EQ(masked->GetPixel(c.x, c.y), c.masked) << c.x << "," << c.y;
        EXPECT_EQ(plain->GetPixel(c.x, c.y), c.plain) << c.x << "," << c.y;
    }
    EXPECT_EQ(masked->GetPixel(1, 1), 0x00102030) << "filled at construction";
    plain->Fill(0x00C80000);
    plain->Redraw();
    plain->SetPos(50, 60);
    Tick();
    // 0xC8 is 200 and stands in the red byte; the point lies 2 pixels inside the widget's new
    // place at 50, 60.
    EXPECT_EQ(Pixel(52, 62), (Rgb{200, 0, 0}));
    auto* given = new PDibPicture(24, 4, 4, 1, 1);
    auto* shown = Keep(new CommonObjectPicture(manager, 4, given, true, 0x00000000));
    // The widget works on the very picture it was given, not on a copy.
    EXPECT_EQ(shown->GetPicture(), given);
    EXPECT_EQ(shown->GetPixel(3, 3), 0);
}

TEST_F(PictureWidgets, AHotSpotButtonStandsAndMeasuresByTheDesignHotSpotAndSize)
{
    PDibPicture* knob = pictures.front().get();
    // Hot spot and size are set before the button is made, since its first place and its measures
    // come from them: 10 - 1 and 10 - 2, then 6 x 7.
    knob->SetOrigHotspot(1, 2);
    knob->SetOrigSize(6, 7);
    auto* button = Keep(new CommonObjectHotSpotButton(manager, KwString("Multi")));
    ASSERT_NE(button->GetPicture(), nullptr);
    EXPECT_EQ(button->GetPicture(), knob);
    EXPECT_EQ(button->GetPos().x, 10 - 1);
    EXPECT_EQ(button->GetPos().y, 10 - 2);
    EXPECT_EQ(button->GetWidth(), 6);
    EXPECT_EQ(button->GetHeight(), 7);
    // A later SetPos places the top left corner itself; the hot spot is not taken off again.
    button->SetPos(40, 50);
    EXPECT_EQ(button->GetPos().x, 40);
    EXPECT_EQ(button->GetPos().y, 50);
    Tick();
    EXPECT_EQ(Pixel(41, 52), (Rgb{1, 1, 1}));
}

} // namespace
