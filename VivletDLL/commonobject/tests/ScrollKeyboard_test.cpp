/*
 * Drives the keyboard handling of a scroll collection by handing it messages directly and reading
 * back its position, its type-ahead text and the events a listener gets. The fixture starts at 50
 * of a possible 160 and fixes the animation clock, so every result is a plain number. The listener
 * is told nothing until RequestListEvents has been called. Its answer about the current item then
 * decides whether a key scrolls by its own amount or brings that item into view.
 */
#include "FakeCommonObjects.h"

#include "commonobject/CommonObjectScrollCollection.h"
#include "runtime/AnimTime.h"
#include "win32/Input.h"
#include "win32/Messages.h"

#include <gtest/gtest.h>

namespace {

// A window of 40 over 200 of content in lines of 10, scrolled to 50, and a listener whose
// current item the test sets (0: it does not answer).
class ScrollKeyboard : public testing::Test {
protected:
    void SetUp() override
    {
        animSetTime(50000);
        scroll.SetViewHeight(200);
        scroll.ScrollToY(50, false);
        // The collection asks for the current item by passing the address of an int, and the
        // answer is the written value together with a return of true. With current at 0 the
        // question goes unanswered, and the arrow and page keys scroll by their own amounts.
        listener.handler = [this](COEvent* e) {
            if (e->code == EVT_CO_LIST_KEY)
                keys.push_back(long(e->data));
            if (e->code == EVT_CO_LIST_GET_CURRENT && current > 0) {
                *static_cast<int*>(e->Pointer()) = current;
                return true;
            }
            return e->code == EVT_CO_LIST_KEY;
        };
    }
    // The clock is global and outlives the fixture, so the time from SetUp is taken back here.
    void TearDown() override { animSetTime(0); }
    int Key(unsigned key, long data = 1, unsigned message = WM_KEYDOWN)
    {
        bool handled = false;
        const int answer = scroll.DispatchKeyboardMessage(message, key, data, handled);
        EXPECT_TRUE(handled);
        return answer;
    }
    void Type(char c) { Key(static_cast<unsigned char>(c), 1, WM_CHAR); }

    // Declared before the collection, which takes its address, so that it is built first and
    // destroyed last.
    CommonObjectEventManager manager{nullptr};
    CommonObjectScrollCollection scroll{&manager, 0, 0, 50, 40};
    RecordingObject listener;
    std::vector<long> keys;
    int current = 0;
};

TEST_F(ScrollKeyboard, ScrollKeysMoveByTheKeyTableAndReachTheListener)
{
    scroll.RequestListEvents(listener.GetID());
    // From 50 an arrow moves 10 and a page key the window's 40, while End stops at 160, the
    // content of 200 less the window of 40.
    struct Case {
        unsigned key;
        int expected;
    } cases[] = {{VK_UP, 40}, {VK_DOWN, 60}, {VK_PRIOR, 10}, {VK_NEXT, 90}, {VK_HOME, 0}, {VK_END, 160}};
    for (const Case& c : cases) {
        scroll.ScrollToY(50, false);
        keys.clear();
        EXPECT_EQ(Key(c.key), 1);
        EXPECT_EQ(scroll.GetScrollPosY(), c.expected) << c.key;
        EXPECT_EQ(keys, std::vector<long>{long(c.key)}) << c.key;
    }
}

TEST_F(ScrollKeyboard, CommandKeysAreForwardedAndOtherKeysAreNot)
{
    scroll.RequestListEvents(listener.GetID());
    for (unsigned key : {VK_BACK, VK_RETURN, VK_ESCAPE, VK_INSERT, VK_DELETE, VK_F5, VK_LEFT, VK_RIGHT})
        Key(key);
    // For a letter the data decides: A is forwarded with -1 and -3 but not with 1.
    for (unsigned key : {unsigned('A'), unsigned('C'), unsigned('D')})
        Key(key, -1);
    Key('A', -3);
    for (unsigned key : {unsigned('A'), unsigned('X'), unsigned(VK_SHIFT)})
        Key(key);
    EXPECT_EQ(keys, (std::vector<long>{VK_BACK, VK_RETURN, VK_ESCAPE, VK_INSERT, VK_DELETE, VK_F5, VK_LEFT, VK_RIGHT,
                                       'A', 'C', 'D', 'A'}));
    EXPECT_EQ(scroll.GetScrollPosY(), 50);
    bool handled = false;
    EXPECT_EQ(scroll.DispatchKeyboardMessage(WM_KEYUP, VK_DOWN, 1, handled), 1);
    EXPECT_TRUE(handled);
    EXPECT_EQ(scroll.GetScrollPosY(), 50) << "other messages are taken and ignored";
}

TEST_F(ScrollKeyboard, TypeAheadLastsTwoSecondsBetweenKeysAndAnArrowClearsIt)
{
    scroll.RequestListEvents(listener.GetID());
    Type('a');
    // Exactly 2000 after the first key, so b still joins a; 54001 is 2001 after b and starts
    // afresh.
    animSetTime(52000);
    Type('b');
    EXPECT_STREQ(scroll.GetTypeAhead(), "ab");
    EXPECT_EQ(keys, (std::vector<long>{'a', 'b'}));
    animSetTime(54001);
    Type('c');
    EXPECT_STREQ(scroll.GetTypeAhead(), "c") << "after more than 2000 ms a new text starts";
    Key('X');
    EXPECT_STREQ(scroll.GetTypeAhead(), "c") << "a key that is not forwarded keeps it";
    Key(VK_DOWN);
    EXPECT_STREQ(scroll.GetTypeAhead(), "");
    EXPECT_EQ(scroll.GetScrollPosY(), 60) << "characters do not scroll; the arrow does";
}

TEST_F(ScrollKeyboard, AHiddenCurrentItemComesToTheTopOrBottomOnlyWithAListener)
{
    // Items count from 1, so item 15 fills 140 to 149: to the bottom means 150 - 40 = 110, to the
    // top 140. At 50 the window shows items 6 to 9, so item 7 needs no scrolling.
    struct Case {
        unsigned key;
        int current, expected;
        const char* what;
    } cases[] = {
        {VK_RIGHT, 15, 110, "below: to the bottom"}, {VK_LEFT, 15, 140, "below: to the top"},
        {VK_LEFT, 2, 10, "above: to the top"},       {VK_RIGHT, 7, 50, "visible: stays"},
        {VK_DOWN, 7, 50, "visible: the key does not scroll either"},
        {VK_DOWN, 15, 110, "down to a hidden item"}, {VK_UP, 15, 140, "up to a hidden item"},
        {VK_RIGHT, 0, 50, "no current item"},
    };
    Key(VK_RIGHT);
    EXPECT_EQ(scroll.GetScrollPosY(), 50) << "no listener: no scrolling";
    scroll.RequestListEvents(listener.GetID());
    for (const Case& c : cases) {
        scroll.ScrollToY(50, false);
        current = c.current;
        Key(c.key);
        EXPECT_EQ(scroll.GetScrollPosY(), c.expected) << c.what;
    }
}

TEST_F(ScrollKeyboard, ActivationIsToldToTheListener)
{
    scroll.SetActive();
    scroll.RequestListEvents(listener.GetID());
    // The SetActive before the request went unheard, so the recorded events begin with this one.
    scroll.SetActive();
    scroll.SetInactive();
    std::vector<unsigned> codes;
    for (const SeenEvent& e : listener.seen)
        codes.push_back(e.code);
    EXPECT_EQ(codes, (std::vector<unsigned>{EVT_CO_LIST_ACTIVATED, EVT_CO_LIST_DEACTIVATED}));
    EXPECT_EQ(listener.seen[0].data, 1);
}

} // namespace
