/*
 * Drives a scrolling collection through direct calls, events and the mouse wheel, and checks its
 * vertical position and how a child and an attached scroller follow it. Make builds a fresh
 * collection, mostly one per case, with the content's height as the main variable. The position
 * runs from 0 to the content's height less the window's 40: content of 100 allows 0 to 60, and
 * content of 40 or less stays at 0.
 */
#include "FakeCommonObjects.h"

#include "commonobject/CommonObjectScrollCollection.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// A window of 50 x 40 at (10, 20) over content of the given height; no page.
class ScrollCollection : public testing::Test {
protected:
    // Replaces the previous collection, so a pointer from an earlier call is no longer valid.
    CommonObjectScrollCollection* Make(int contentHeight, int contentWidth = 50)
    {
        scroll = std::make_unique<CommonObjectScrollCollection>(&manager, 10, 20, 50, 40);
        scroll->SetViewWidth(contentWidth);
        scroll->SetViewHeight(contentHeight);
        return scroll.get();
    }
    long Send(unsigned code, long value)
    {
        return CommonObjectEventManager::SendSimpleEvent(scroll->GetID(), code, value);
    }
    long SendPointer(unsigned code, void* data)
    {
        // The length passed is 0, yet the data is used; only a given length that is too short
        // makes the collection ignore it.
        return CommonObjectEventManager::staticSendEvent(0, scroll->GetID(), code, data, 0, 0);
    }
    // Both halves go through short, so negative counts such as -1 can be packed.
    static long Halves(int low, int high) { return COPackXY(short(low), short(high)); }

    // Declared before scroll and so destroyed after the collection that uses it.
    CommonObjectEventManager manager{nullptr};
    std::unique_ptr<CommonObjectScrollCollection> scroll;
};

TEST_F(ScrollCollection, ScrollRequestsAreClippedToTheContent)
{
    struct Case {
        int content, from, to, expected;
    } cases[] = {
        {100, 0, 80, 60}, {100, 30, -5, 0}, {100, 0, 60, 60}, {30, 0, 50, 0}, {30, 0, -5, 0}, {40, 0, 1, 0},
        {100, 0, INT_MAX, 60}, {100, 0, INT_MIN, 0},
    };
    for (const Case& c : cases) {
        Make(c.content);
        scroll->ScrollToY(c.from, false);
        scroll->ScrollToY(c.to, false);
        EXPECT_EQ(scroll->GetScrollPosY(), c.expected) << c.content << ": " << c.from << " -> " << c.to;
    }
}

// Position 5 of 10 is half of the 60 available: 30. Negative counts raise the position. Steps end
// on a multiple of their size: 25 + 10 = 35 becomes 30, and 25 - 10 = 15 becomes 10. A page is the
// window's 40 less the overlap, where -1 stands for one line of 10.
TEST_F(ScrollCollection, ScrollEventsMoveByTheirRules)
{
    struct Case {
        const char* what;
        int content, start;
        unsigned code;
        long data;
        int expected;
    } cases[] = {
        {"position 5 of 10", 100, 0, EVT_CO_SCROLL_POS_Y, Halves(5, 10), 30},
        {"position of range 0", 100, 20, EVT_CO_SCROLL_POS_Y, Halves(5, 0), 20},
        {"position when all is visible", 40, 0, EVT_CO_SCROLL_POS_Y, Halves(5, 10), 0},
        {"a step up", 100, 25, EVT_CO_SCROLL_STEP_Y, Halves(-1, 10), 30},
        {"a step down", 100, 25, EVT_CO_SCROLL_STEP_Y, Halves(1, 10), 10},
        {"steps past the top", 100, 25, EVT_CO_SCROLL_STEP_Y, Halves(5, 10), 0},
        {"steps past the end", 100, 25, EVT_CO_SCROLL_STEP_Y, Halves(-9, 10), 60},
        {"a step of 0", 100, 25, EVT_CO_SCROLL_STEP_Y, Halves(-1, 0), 25},
        {"a step in small content", 30, 0, EVT_CO_SCROLL_STEP_Y, Halves(-1, 10), 0},
        {"a page down keeps a line", 100, 0, EVT_CO_SCROLL_PAGE_Y, Halves(-1, -1), 30},
        {"a page up", 100, 60, EVT_CO_SCROLL_PAGE_Y, Halves(1, -1), 30},
        {"a page with an overlap of 5", 100, 0, EVT_CO_SCROLL_PAGE_Y, Halves(-1, 5), 35},
        {"no pages", 100, 20, EVT_CO_SCROLL_PAGE_Y, Halves(0, -1), 20},
        {"a page in small content", 30, 0, EVT_CO_SCROLL_PAGE_Y, Halves(-1, -1), 0},
    };
    for (const Case& c : cases) {
        Make(c.content);
        scroll->ScrollToY(c.start, false);
        // The event counts as handled even where the position stays.
        EXPECT_NE(Send(c.code, c.data), 0) << c.what;
        EXPECT_EQ(scroll->GetScrollPosY(), c.expected) << c.what;
    }
}

// Part of a notch counts as a whole one: -60 scrolls 7 * 10 = 70, just as -120 does, and -240
// scrolls 140. Taller lines move by fewer: 60 pixels at a height of 20, and 100 at 100. A height
// of 0 moves nothing.
TEST_F(ScrollCollection, TheWheelScrollsSevenLinesANotch)
{
    struct Case {
        int lineHeight, delta, expected;
    } cases[] = {{10, -60, 170}, {10, -120, 170}, {10, -240, 240}, {10, 60, 30},
                 {20, -1, 160},  {100, -120, 200}, {0, -120, 100}};
    for (const Case& c : cases) {
        Make(400);
        scroll->ScrollToY(100, false);
        scroll->SetLineHeight(c.lineHeight);
        bool handled = false;
        // The wheel's delta travels in the high word of the first argument.
        EXPECT_EQ(scroll->DispatchMouseWheelMessage(unsigned(c.delta) << 16, 0, handled), 1);
        EXPECT_TRUE(handled);
        EXPECT_EQ(scroll->GetScrollPosY(), c.expected) << "line height " << c.lineHeight << ", delta " << c.delta;
    }
}

TEST_F(ScrollCollection, ScrollingByWritesBackTheDistanceAndANullDistanceIsIgnored)
{
    Make(100);
    scroll->ScrollToY(50, false);
    // Holds the distance asked for on entry and the distance scrolled on return. From 50, only 10
    // of the 30 remain before the end at 60.
    int by = 30;
    EXPECT_NE(SendPointer(EVT_CO_SCROLL_BY_Y, &by), 0);
    EXPECT_EQ(scroll->GetScrollPosY(), 60);
    EXPECT_EQ(by, 10) << "the end stopped it";
    for (unsigned code : {EVT_CO_SCROLL_BY_X, EVT_CO_SCROLL_BY_Y})
        EXPECT_NE(SendPointer(code, nullptr), 0);
    EXPECT_EQ(scroll->GetScrollPosY(), 60);
    // A block too short for a distance is neither read nor written: a posted copy of it would
    // end before the int.
    int shortBlock = -20;
    EXPECT_NE(CommonObjectEventManager::staticSendEvent(0, scroll->GetID(), EVT_CO_SCROLL_BY_Y, &shortBlock, 2, 0), 0);
    EXPECT_EQ(scroll->GetScrollPosY(), 60);
    EXPECT_EQ(shortBlock, -20);
    int block = -20;
    EXPECT_NE(CommonObjectEventManager::staticSendEvent(0, scroll->GetID(), EVT_CO_SCROLL_BY_Y, &block, 4, 0), 0);
    EXPECT_EQ(scroll->GetScrollPosY(), 40);
    EXPECT_EQ(block, -20);
}

TEST_F(ScrollCollection, TheContentMovesUnderTheWindowAndStaysWhileScrollingIsDisabled)
{
    Make(100);
    // With y upward the child spans -40 to 60, so its top meets the window's top.
    auto* child = new FakeWidget(&manager, 10, -40, 50, 100);
    scroll->AddObject(child);
    scroll->Recalc();
    ASSERT_EQ(scroll->GetViewHeight(), 100);
    scroll->Scroll();
    EXPECT_EQ(child->y, -40) << "the content's top at the window's top (20 + 40)";
    scroll->ScrollToY(30, false);
    EXPECT_EQ(child->y, -10);
    scroll->SetPos(0, 0);
    EXPECT_EQ(child->x, 0);
    // The window moved by (-10, -20) and took the child along: -10 - 20 = -30.
    EXPECT_EQ(child->y, -30);
    scroll->DisableScrolling();
    scroll->ScrollToY(0, false);
    EXPECT_EQ(child->y, -30);
    EXPECT_FALSE(scroll->IsEnabled());
    scroll->EnableScrolling();
    // The position 0 asked for while scrolling was disabled takes effect now. The window's top is
    // at 40, so content of 100 starts at -60.
    EXPECT_EQ(child->y, -60);
}

TEST_F(ScrollCollection, AnAttachedScrollerHearsTheScrollInformationUntilItDetaches)
{
    Make(100);
    RecordingObject scroller;
    int told[3] = {};
    scroller.handler = [&](COEvent* e) {
        if (e->code == EVT_CO_SCROLL_INFO_Y)
            std::copy_n(static_cast<int*>(e->Pointer()), 3, told);
        return true;
    };
    scroll->ScrollToY(20, false);
    // The first argument, the sender, is the scroller to attach. It is told the current state at
    // once.
    EXPECT_NE(CommonObjectEventManager::staticSendEvent(scroller.GetID(), scroll->GetID(), EVT_CO_SCROLLER_ATTACH_Y,
                                                        nullptr, 0, 0),
              0);
    EXPECT_EQ(scroll->GetScrollerY(), scroller.GetID());
    // The three numbers are the window's height, the content's height and the position.
    EXPECT_EQ(std::vector<int>(told, told + 3), (std::vector<int>{40, 100, 20}));
    scroll->ScrollTo(4);
    EXPECT_EQ(std::vector<int>(told, told + 3), (std::vector<int>{40, 100, 30}));
    Send(EVT_CO_SCROLLER_DETACH_Y, 0);
    // Emptied after the detaching, so that only what the next scroll sends would show.
    scroller.seen.clear();
    scroll->ScrollToY(0, true);
    EXPECT_TRUE(scroller.seen.empty());
}

} // namespace
