// Scroll-list descriptions activated on a running page: the page makes the list once, keeps it in
// its edit list, hands it the keyboard and deletes it; the description gives its colours,
// scroller, margins and the scroll buttons of the page's button descriptions.
#include "../../commonobject/tests/WidgetPage.h"

#include "MenuListRecords.h"

#include "commonobject/COStandardList.h"
#include "commonobject/CommonObjectButton.h"
#include "commonobject/CommonObjectEventManager.h"
#include "commonobject/CommonObjectList.h"
#include "commonobject/CommonObjectScroller.h"
#include "commonobject/ListElementStandardFactory.h"
#include "pages/DynaPage.h"
#include "pages/DynaScrollList.h"
#include "win32/Input.h"
#include "win32/Messages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Fixture whose page is described by two writer lambdas: one writes the buttons, the other the
// contents of `lists`. Tests open a list by its name through Open, which goes through the page's
// own Edit, and then read back what the description turned into. Button and list names tie the
// parts together, so a renamed button must also be renamed in the lists that refer to it.
class ScrollListPage : public WidgetPage {
protected:
    std::vector<ButtonAt> Buttons() override { return {}; }
    // The scroll list lambda captures `this` and reads `lists` when it is called, not here, so the
    // fixture must still be alive when the page description is written.
    void Describe(DynaPageSpec& page) override
    {
        page.buttons = [](ArchiveWriter& w) {
            // "Down" scrolls one line down while held: at once, after 300 ms, then every 100 ms.
            struct Scroll {
                const char* name;
                int x, y;
                short step;
                const char* layout;
            };
            for (Scroll s : {Scroll{"Up", 180, 130, 1, "RT"}, Scroll{"Down", 180, 10, -1, nullptr}}) {
                ButtonSpec b;
                b.name = s.name;
                b.x = s.x, b.y = s.y, b.z = 5;
                b.inactive = "knob";
                b.step[1] = s.step;
                b.delays[0] = 300;
                b.delays[1] = 100;
                b.layoutInfo = s.layout;
                WriteDynaButton(w, b);
            }
            // Named as the scroller button by all scroller cases except NoButton, and by Extreme;
            // it has no step or delays.
            ButtonSpec thumb;
            thumb.name = "Thumb";
            thumb.x = 150, thumb.y = 100, thumb.z = 5;
            thumb.inactive = "knob";
            WriteDynaButton(w, thumb);
        };
        page.scrollLists = [this](ArchiveWriter& w) {
            for (DynaScrollListSpec l : lists)
                WriteDynaScrollList(w, l);
        };
    }
    // "Files": at (10, 10), 100 x 60, lines 20 high, the scroll buttons "Up", "Down" and one the
    // page does not describe.
    static DynaScrollListSpec Files()
    {
        DynaScrollListSpec l;
        l.name = "Files";
        l.x = 10, l.y = 10, l.width = 100, l.height = 60;
        l.linespacing = 20;
        l.textName = "Line";
        // The undescribed name stands between the two real ones on purpose: Down is reached only
        // if the list goes on past it.
        l.buttons = {"Up", "Missing", "Down"};
        l.nextEntryField = "Other";
        return l;
    }

    // Makes the list if the page does not have it yet, so this is no pure lookup; SearchEdit
    // serves to ask without making. A field of another kind, or none, comes back as null.
    COStandardList* Open(const char* name = "Files")
    {
        return dynamic_cast<COStandardList*>(page->Edit(name));
    }
    static void Fill(COStandardList* list, int lines)
    {
        for (int i = 1; i <= lines; ++i)
            list->AddData(("line " + std::to_string(i)).c_str(), "", i, true, false);
        // Arranged once, after the last line is added.
        list->ArrangeList();
    }
    void Key(SDL_Keycode key)
    {
        vivlet::test::PressKey(page->GetPageWindow(), key, true);
        // Press and release each get a tick of their own, so both are processed before the caller
        // reads the selection.
        Tick();
        vivlet::test::PressKey(page->GetPageWindow(), key, false);
        Tick();
    }
    // Gives an empty string both for a null object and for one without anchor data. The reported
    // length bounds the read, so the text need not end in a zero byte.
    static std::string Anchor(CommonObjectBase* object)
    {
        long length = 0;
        const char* anchor = object ? static_cast<const char*>(object->GetAdditionalData("sLyXY", &length)) : nullptr;
        return anchor ? std::string(anchor, strnlen(anchor, size_t(length))) : std::string();
    }
    // Unlike Anchor this needs a non-null object. Anything but exactly 16 bytes, four 32-bit
    // numbers, gives an empty vector, which then fails the comparison with four expected values.
    static std::vector<int> Offsets(CommonObjectBase* object)
    {
        long length = 0;
        const auto* offsets = static_cast<const int32_t*>(object->GetAdditionalData("bLyFO", &length));
        return offsets && length == 16 ? std::vector<int>(offsets, offsets + 4) : std::vector<int>();
    }

    static std::vector<DynaScrollListSpec> Lists()
    {
        std::vector<DynaScrollListSpec> lists{Files()};
        DynaScrollListSpec tree = Files();
        tree.name = "Tree";
        tree.treeList = 1;
        tree.iconSpacing = 12;
        // The first entry becomes Normal and the third Hover; in `pressed` they become Selected
        // and HoverSelected. The middle entries and `grayed` hold values no test expects, so a
        // mixed-up index shows.
        tree.normal = std::vector<uint32_t>{0x000000FF, 0x00ABCDEF, 0x0000FF00};
        tree.pressed = std::vector<uint32_t>{0x00FFFF00, 0x00ABCDEF, 0x00FF00FF};
        tree.grayed = std::vector<uint32_t>{1, 2, 3};
        lists.push_back(tree);
        for (const ScrollerCase& c : kScrollerCases) {
            DynaScrollListSpec l = Files();
            l.name = c.name;
            l.scrollerButtonName = c.button;
            l.scrollerAlign = c.align;
            // Eight different numbers, so each offset read back tells which margin it came from.
            l.scrollerMargins[0] = 1, l.scrollerMargins[1] = 2, l.scrollerMargins[2] = 3, l.scrollerMargins[3] = 4;
            l.margins[0] = 5, l.margins[1] = 6, l.margins[2] = 7, l.margins[3] = 8;
            // Set for NoButton too, which shows that the button name decides whether there is a
            // scroller.
            l.top = ScrollerPicsSpec{"knob", "knob", "knob"};
            l.tile = l.bottom = l.top;
            lists.push_back(l);
        }
        // Every place, size, spacing and margin at the ends of the 32-bit range.
        DynaScrollListSpec extreme = Files();
        extreme.name = "Extreme";
        extreme.x = INT32_MIN, extreme.y = INT32_MAX, extreme.width = INT32_MAX, extreme.height = INT32_MAX;
        extreme.linespacing = INT32_MAX;
        extreme.iconSpacing = INT32_MIN;
        extreme.scrollerButtonName = "Thumb";
        extreme.top = ScrollerPicsSpec{"knob", "knob", "knob"};
        extreme.tile = extreme.bottom = extreme.top;
        for (int i = 0; i < 4; ++i) {
            // Margins become MIN, MAX, MIN, MAX and the scroller margins the reverse. Read back in
            // the order 2, 0, 3, 1, the margins give two low values and then two high ones.
            extreme.margins[i] = i % 2 ? INT32_MAX : INT32_MIN;
            extreme.scrollerMargins[i] = i % 2 ? INT32_MIN : INT32_MAX;
        }
        lists.push_back(extreme);
        return lists;
    }

    // One list description and what it should lead to. Align 0 anchors the scroller left, 1 right,
    // and 7 stands for an unknown value, which also ends up right. The anchor is not compared when
    // `scroller` is false.
    struct ScrollerCase {
        const char* name;
        const char* button;
        int32_t align;
        bool scroller;
        const char* anchor;
    };
    static constexpr ScrollerCase kScrollerCases[] = {{"NoButton", nullptr, 1, false, ""}, {"Left", "Thumb", 0, true, "LT"},
                                                      {"Right", "Thumb", 1, true, "RT"}, {"Other", "Thumb", 7, true, "RT"}};
    // Built anew for each test, since GoogleTest constructs a fresh fixture. It is initialised
    // after the WidgetPage base, so the description must not be written from that base's
    // constructor.
    std::vector<DynaScrollListSpec> lists = Lists();
};

TEST_F(ScrollListPage, EditActivatesTheListOnceAndTheKeyboardReachesIt)
{
    COStandardList* list = Open();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Open(), list) << "the page keeps the field it made";
    EXPECT_EQ(page->SearchEdit("Files"), static_cast<TextEdit*>(list));
    EXPECT_EQ(dynamic_cast<COTreeViewList*>(list), nullptr);
    EXPECT_EQ(list->GetNextField(), "Other");
    EXPECT_EQ(list->GetPrevField(), "");
    EXPECT_EQ(list->GetLineHeight(), 20);
    ListElementStandardFactory* factory = list->GetFactory();
    ASSERT_NE(factory, nullptr);
    // The fall-backs: normal opaque black, selected red, both hovers taken over.
    EXPECT_EQ(factory->GetColour(ListElementStandardFactory::Normal), long(0xFF000000));
    EXPECT_EQ(factory->GetColour(ListElementStandardFactory::Selected), 0x00FF0000);
    EXPECT_EQ(factory->GetColour(ListElementStandardFactory::Hover), long(0xFF000000));
    // Files sets no icon spacing, so this is the default, against the 12 that Tree asks for.
    EXPECT_EQ(factory->GetIconSpacing(), 32);

    Fill(list, 5);
    SetFocus(page->GetPageWindow());
    Tick();
    RecordingObject listener;
    list->RequestListEvents(listener.GetID());
    Key(SDLK_DOWN);
    // Kept as the reference for the next two keys, so the test does not depend on which line the
    // first key selects.
    const int first = list->GetSelectedIndex(0, nullptr);
    EXPECT_GT(first, 0) << "a line is selected";
    Key(SDLK_DOWN);
    EXPECT_EQ(list->GetSelectedIndex(0, nullptr), first + 1);
    Key(SDLK_UP);
    EXPECT_EQ(list->GetSelectedIndex(0, nullptr), first);
    Key(SDLK_RETURN);
    // Delivers events still waiting, so that `seen` is complete before it is searched.
    CommonObjectEventManager::staticDispatchEvents(animTimeGetTime());
    bool enter = false;
    for (const SeenEvent& e : listener.seen)
        enter = enter || (e.code == EVT_CO_LIST_KEY && e.data == VK_RETURN);
    EXPECT_TRUE(enter) << "Enter goes to the listener";
    // The listener is a local and ends before the page does, so the list must stop sending to its
    // ID.
    list->RequestListEvents(0);
}

TEST_F(ScrollListPage, KillEditDeletesTheListAndThePageEndsCleanAfterIt)
{
    COStandardList* list = Open();
    ASSERT_NE(list, nullptr);
    // Taken while the list still exists; after the kill the pointer must not be used, and the ID
    // is what can still be looked up.
    const long id = list->GetID();
    Fill(list, 3);
    Tick();
    page->KillEdit("Files");
    EXPECT_EQ(page->SearchEdit("Files"), nullptr);
    EXPECT_EQ(page->GetKeyboardEditor(), nullptr);
    // The page forgets the field at once, but the object is looked up only after a tick.
    Tick();
    EXPECT_EQ(CommonObjectEventManager::FindObjectByID(id), nullptr) << "the list is gone";
    COStandardList* again = Open();
    ASSERT_NE(again, nullptr) << "a new one is made";
    Fill(again, 2);
    // This time by pointer instead of by name. No tick follows, so the page ends straight after
    // this kill.
    page->KillEdit(static_cast<TextEdit*>(again));
    Open();
    // The page ends with one list killed before and one still listed.
}

TEST_F(ScrollListPage, ColoursTreeAndIconSpacingComeFromTheDescription)
{
    COStandardList* list = Open("Tree");
    ASSERT_NE(dynamic_cast<COTreeViewList*>(list), nullptr);
    ListElementStandardFactory* factory = list->GetFactory();
    EXPECT_EQ(factory->GetIconSpacing(), 12);
    EXPECT_EQ(factory->GetColour(ListElementStandardFactory::Normal), 0x000000FF);
    EXPECT_EQ(factory->GetColour(ListElementStandardFactory::Hover), 0x0000FF00);
    EXPECT_EQ(factory->GetColour(ListElementStandardFactory::Selected), 0x00FFFF00);
    EXPECT_EQ(factory->GetColour(ListElementStandardFactory::HoverSelected), 0x00FF00FF);
}

TEST_F(ScrollListPage, ScrollerAndLayoutsFollowTheDescription)
{
    for (const ScrollerCase& c : kScrollerCases) {
        COStandardList* list = Open(c.name);
        ASSERT_NE(list, nullptr) << c.name;
        EXPECT_EQ(list->GetScrollerY() != nullptr, c.scroller) << c.name << ": pictures alone make no scroller";
        if (list->GetScrollerY()) {
            EXPECT_EQ(Anchor(list->GetScrollerY()), c.anchor) << c.name;
            // Offsets come back as margins 2, 0, 3, 1: from 1, 2, 3, 4 to 3, 1, 4, 2. The list's
            // own 5, 6, 7, 8 follow the same order below.
            EXPECT_EQ(Offsets(list->GetScrollerY()), (std::vector<int>{3, 1, 4, 2})) << c.name;
        }
        EXPECT_EQ(Anchor(list->GetCOList()), "LB") << c.name;
        EXPECT_EQ(Offsets(list->GetCOList()), (std::vector<int>{7, 5, 8, 6})) << c.name;
    }
}

// Places, sizes and margins at the ends of the 32-bit range reach the layout held to the 16-bit
// range of the older records, and the list arranges and scrolls without overflow.
TEST_F(ScrollListPage, ExtremeGeometryIsHeldToSixteenBits)
{
    COStandardList* list = Open("Extreme");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Offsets(list->GetCOList()), (std::vector<int>{-32768, -32768, 32767, 32767}));
    ASSERT_NE(list->GetScrollerY(), nullptr);
    EXPECT_EQ(Offsets(list->GetScrollerY()), (std::vector<int>{32767, 32767, -32768, -32768}));
    EXPECT_EQ(list->GetLineHeight(), 32767);
    // Thirty lines of 32767 make 983010, well within 32 bits, whereas two lines of INT32_MAX would
    // already overflow.
    Fill(list, 30);
    Tick();
    // No expectation follows; getting through the recalculation and the tick is the check.
    list->Recalc();
    Tick();
}

// The button descriptions' delays drive the scroll buttons; a name without a description is
// skipped; the layout text of a description goes to its button.
TEST_F(ScrollListPage, ScrollButtonsRepeatAtTheirDescriptionsDelays)
{
    COStandardList* list = Open();
    ASSERT_NE(list, nullptr);
    // Twenty lines of 20 are 400 high in a list of 60, so the four steps below do not run into the
    // end.
    Fill(list, 20);
    Tick();
    CommonObjectList* inner = list->GetCOList();
    const int lineHeight = list->GetLineHeight();
    // Takes the distance without its sign, in whole lines; a part of a line is not counted.
    auto linesScrolled = [&] { return std::abs(inner->GetScrollPosY()) / lineHeight; };
    ASSERT_EQ(linesScrolled(), 0);
    // One pixel in from Down's position at (180, 10).
    Move(181, 11);
    Press(181, 11, true);
    const int atPress = linesScrolled();
    EXPECT_EQ(atPress, 1) << "at once";
    // Times add up from the press: 299, 300, 399, 400 and 500 ms. The first repeat is thus pinned
    // to 300 and the second to 400, each with a look one millisecond earlier.
    struct Step {
        unsigned long ms;
        int lines;
    } steps[] = {{299, 1}, {1, 2}, {99, 2}, {1, 3}, {100, 4}};
    for (const Step& s : steps) {
        Advance(s.ms);
        EXPECT_EQ(linesScrolled(), s.lines) << s.ms;
    }
    Press(181, 11, false);
    // Long enough for five more repeats at 100 ms if the button were still held.
    Advance(500);
    EXPECT_EQ(linesScrolled(), 4) << "released: no more";
}

} // namespace
