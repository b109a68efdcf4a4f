#include "ListPage.h"

#include "commonobject/CommonObjectButton.h"
#include "commonobject/CommonObjectMask.h"
#include "commonobject/CommonObjectScrollCollection.h"

#include "MenuListRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>

namespace {

class ListControls : public ListPage {
protected:
    // The page's scroll lists A, B and C (multiple selection), chained A, B, C, A by their next
    // fields and the other way round by their previous fields; none is open until a test opens it.
    void Describe(DynaPageSpec& description) override
    {
        description.scrollLists = [](ArchiveWriter& w) {
            static const char* const names[] = {"A", "B", "C"};
            for (int i = 0; i < 3; ++i) {
                DynaScrollListSpec list;
                list.name = names[i];
                list.x = 120, list.y = 10 + 45 * i, list.width = 60, list.height = 40;
                list.linespacing = 20;
                list.textName = "Line";
                list.multipleSelection = 1;
                list.nextEntryField = names[(i + 1) % 3];
                list.prevEntryField = names[(i + 2) % 3];
                WriteDynaScrollList(w, list);
            }
        };
    }
    // Opens (or focuses) the page's field of the name.
    COStandardList* Open(const char* name) { return dynamic_cast<COStandardList*>(page->Edit(name)); }
    // The page's field of the name when it is open.
    COStandardList* Opened(const char* name) { return dynamic_cast<COStandardList*>(page->SearchEdit(name)); }
    TextEdit* Focused() { return page->GetKeyboardEditor(); }
    static constexpr long kShift = -2; // the key data of a Tab with Shift held
};

// Where the chain's own walk puts an element: before the first one it IsLess than.
std::vector<std::string> WalkOrder(const std::vector<std::pair<const char*, const char*>>& items)
{
    std::vector<ListElementStandardData*> chain;
    for (auto& [text, icon] : items) {
        auto* data = new ListElementStandardData(text, icon, 0, false, false);
        auto at = chain.begin();
        while (at != chain.end() && !data->IsLess(*at))
            ++at;
        chain.insert(at, data);
    }
    std::vector<std::string> texts;
    for (auto* data : chain) {
        texts.push_back(data->GetText());
        delete data;
    }
    return texts;
}

TEST(ListFactory, SortedInsertionPutsEqualTextsNewestFirstAndLandsWhereTheWalkWould)
{
    ListElementFactory plain(nullptr, "Line");
    for (const char* text : {"beta", "Alpha", "alpha"})
        plain.AddDataSorted(new ListElementData(text, "", false));
    EXPECT_EQ(ListPage::Texts(&plain), (std::vector<std::string>{"alpha", "Alpha", "beta"}));
    EXPECT_EQ(plain.AddDataSorted(nullptr), nullptr);

    // Lines with and without icons do not form one order: the factory walks then, and its
    // halving search elsewhere must agree with the walk.
    std::mt19937 random(7);
    for (bool mixedIcons : {false, true}) {
        std::vector<std::pair<const char*, const char*>> items;
        static const char* const words[] = {"kiwi", "Apple", "apple", "fig", "Fig", "date", "plum", "cherry", "Kiwi"};
        for (int i = 0; i < 60; ++i)
            items.emplace_back(words[random() % 9], mixedIcons && random() % 2 ? "doc" : "");
        ListElementStandardFactory factory(nullptr, "Line", 0, 0, -1, -1, false, -1, -1, false);
        for (auto& [text, icon] : items)
            factory.AddDataSorted(new ListElementStandardData(text, icon, 0, false, false));
        EXPECT_EQ(ListPage::Texts(&factory), WalkOrder(items)) << mixedIcons;
    }
}

// Random sorted adds of tree lines (files and folders, equal texts, any line as the parent), among
// plain lines placed anywhere, land where a walk from the start (the parent, else the head) would
// put them: past deeper lines, earlier siblings and plain lines that a line under the parent
// follows, before the first sibling the line IsLess than. A plain line thus keeps its place after
// the line before it, but plain lines after the parent's last line (after the last root, for a
// root) stay after what is added there: a folder's new children come right under it. A root that
// sorts before the head tree line becomes the head, after plain head lines. Each tree line's flag
// says whether a sibling follows.
TEST(ListFactory, SortedTreeAddsLandWhereTheWalkWould)
{
    constexpr int kPlain = -1;
    const auto level = [&](ListElementData* data) {
        auto* node = dynamic_cast<ListElementTreeViewData*>(data);
        return node ? node->GetLevel() : kPlain;
    };
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 random(seed);
        ListElementTreeViewFactory factory(nullptr, "Line", 0, 0, -1, -1, false, -1, -1);
        std::vector<ListElementData*> model;
        std::vector<ListElementTreeViewData*> nodes;
        for (int step = 0; step < 400; ++step) {
            const std::string text(1, char('a' + random() % 12));
            if (random() % 5 == 0) {
                const size_t at = random() % (model.size() + 1); // after model[at - 1]
                auto* plain = new ListElementStandardData(text.c_str(), "", 0, false, false);
                ASSERT_EQ(factory.AddData(plain, at ? model[at - 1] : nullptr), plain);
                model.insert(model.begin() + std::ptrdiff_t(at), plain);
                continue;
            }
            ListElementTreeViewData* parent =
                nodes.empty() || random() % 4 == 0 ? nullptr : nodes[random() % nodes.size()];
            if (parent && parent->GetLevel() >= 4)
                parent = parent->GetParent();
            auto* data = new ListElementTreeViewData(parent, false, random() % 3 == 0, text.c_str(), "", 0, false,
                                                     false);
            // The walk, on the model.
            size_t at = 0; // data goes before model[at]
            if (!model.empty() && (parent || level(model[0]) != 0 || !data->IsLess(model[0]))) {
                size_t from = parent ? size_t(std::find(model.begin(), model.end(), parent) - model.begin()) : 0;
                // Whether a line under the parent (a root, for a root) follows the plain line at `i`;
                // without any tree line, every plain line is a head line.
                const auto inside = [&](size_t i) {
                    while (i < model.size() && level(model[i]) == kPlain)
                        ++i;
                    if (i == model.size())
                        return std::none_of(model.begin(), model.end(),
                                            [&](ListElementData* e) { return level(e) != kPlain; });
                    return level(model[i]) >= data->GetLevel();
                };
                while (from + 1 < model.size() &&
                       (level(model[from + 1]) == kPlain ? inside(from + 1)
                                                         : level(model[from + 1]) > data->GetLevel() ||
                                                               (level(model[from + 1]) == data->GetLevel() &&
                                                                !data->IsLess(model[from + 1]))))
                    ++from;
                at = from + 1;
            }
            ASSERT_EQ(factory.AddDataSorted(data), data);
            model.insert(model.begin() + std::ptrdiff_t(at), data);
            nodes.push_back(data);
            std::vector<ListElementData*> chain;
            for (ListElementData* e = factory.GetFirstElement(); e; e = e->GetNext())
                chain.push_back(e);
            ASSERT_TRUE(chain == model) << "seed " << seed << " step " << step << ": " << text << " under "
                                        << (parent ? parent->GetText() : "none");
        }
        for (size_t i = 0; i < model.size(); ++i) {
            if (level(model[i]) == kPlain)
                continue;
            size_t next = i + 1;
            while (next < model.size() && (level(model[next]) == kPlain || level(model[next]) > level(model[i])))
                ++next;
            const bool sibling = next < model.size() && level(model[next]) == level(model[i]);
            EXPECT_EQ(static_cast<ListElementTreeViewData*>(model[i])->HasNextSameLevel(), sibling)
                << "seed " << seed << " line " << i + 1;
        }
    }
}

TEST(ListFactory, CountsNumbersAndFindsWithoutWalking)
{
    ListElementFactory factory(nullptr, "Line");
    ListElementData* first = factory.AddData(new ListElementData("one", "", false), nullptr);
    ListElementData* third = factory.AddData(new ListElementData("three", "", true), first);
    ListElementData* second = factory.AddData(new ListElementData("two", "", false), first);
    EXPECT_EQ(ListPage::Texts(&factory), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(factory.GetNthElement(0), nullptr);
    EXPECT_EQ(factory.GetNthElement(4), nullptr);
    EXPECT_EQ(factory.GetNthElement(2), second);
    EXPECT_EQ(factory.GetElementByID(-1), nullptr);
    EXPECT_EQ(factory.GetElementNr(third), 3);
    ListElementData foreign("x", "", false);
    EXPECT_EQ(factory.GetElementNr(&foreign), 0);
    EXPECT_EQ(factory.AddData(second, nullptr), nullptr) << "already linked";
    EXPECT_EQ(factory.FirstCheckedAfter(0, nullptr), 3);
    second->SetChecked(true);
    EXPECT_EQ(factory.FirstCheckedAfter(0, nullptr), 2);
    EXPECT_EQ(factory.FirstCheckedAfter(2, nullptr), 3);
    EXPECT_EQ(factory.FirstCheckedAfter(-1, nullptr), 0);
    EXPECT_TRUE(factory.RemoveElement(second));
    EXPECT_FALSE(factory.RemoveElement(&foreign));
    EXPECT_EQ(factory.GetElementNr(third), 2);
    EXPECT_EQ(factory.GetCountElements(), 2);
}

TEST(ListFactory, ColoursTakeEachOtherOver)
{
    ListElementStandardFactory factory(nullptr, "Line", 0x11, 0x22, -1, -1, false, -1, -1, false);
    using F = ListElementStandardFactory;
    EXPECT_EQ(factory.GetColour(F::Hover), 0x11);
    EXPECT_EQ(factory.GetColour(F::HoverSelected), 0x22);
    EXPECT_EQ(factory.GetColour(F::ShortenedHover), 0x11);
    EXPECT_EQ(factory.GetColour(F::OverlayFrame), 0x22);
    ListElementStandardFactory given(nullptr, "Line", 0x11, 0x22, 0x33, -1, false, -1, 0x55, false);
    EXPECT_EQ(given.GetColour(F::ShortenedHover), 0x33);
    EXPECT_EQ(given.GetColour(F::OverlayFrame), 0x55);
}

TEST(ListFactory, ACaptionAfterBackslashBarIsShownWhileTheWholeTextSorts)
{
    ListElementStandardData keyed("b\\|Zebra", "", 0, false, false), plain("Apple", "", 0, false, false);
    EXPECT_STREQ(keyed.GetDisplayText(), "Zebra");
    EXPECT_STREQ(plain.GetDisplayText(), "Apple");
    EXPECT_FALSE(keyed.IsLess(&plain)) << "b... sorts after Apple";
    ListElementDirData dir(true, "z", "", 0, false, false), file(false, "a", "", 0, false, false);
    EXPECT_TRUE(dir.IsLess(&file));
    EXPECT_FALSE(file.IsLess(&dir));
}

TEST_F(ListControls, ALineHeightOfZeroBecomesOne)
{
    auto* list = Keep(new CommonObjectList(manager, new ListElementFactory(manager, "Line"), 0, 0, 0, 50, 50));
    EXPECT_EQ(list->GetListLineHeight(), 1);
}

TEST_F(ListControls, AClickIsReportedPassedOnAndGivesTheControlTheFocus)
{
    COStandardList* control = MakeList({"a", "b", "c"});
    ClickLine(control->GetNthElement(2));
    EXPECT_EQ(Events(EVT_CO_LIST_ITEM_SELECTED), std::vector<long>{2});
    EXPECT_EQ(control->GetCOList()->GetCurrentIndex(), 2);
    EXPECT_EQ(page->GetActiveTextEdit(), static_cast<TextEdit*>(control)) << "the click reached the control";
    EXPECT_EQ(Checked(control->GetFactory()), std::vector<int>{2});
}

TEST_F(ListControls, RedrawRebuildsEveryLine)
{
    COStandardList* control = MakeList({"a", "b", "c"});
    std::vector<long> before;
    for (int n = 1; n <= 3; ++n)
        before.push_back(control->GetNthElement(n)->GetMaskID());
    EXPECT_TRUE(CommonObjectEventManager::staticSendEvent(0, control->GetCOList()->GetID(), EVT_CO_LIST_REDRAW,
                                                          nullptr, 0, 0));
    for (int n = 1; n <= 3; ++n) {
        ListElementData* data = control->GetNthElement(n);
        EXPECT_NE(data->GetMaskID(), before[size_t(n) - 1]);
        EXPECT_NE(data->GetMask(), nullptr);
        EXPECT_EQ(CommonObjectBase::FindObjectByID(before[size_t(n) - 1]), nullptr);
    }
}

TEST_F(ListControls, CursorKeysMoveTheSelectionInsideTheListAndScrollTheWindow)
{
    struct Case {
        int lines, from;
        unsigned key;
        int selected, firstVisible;
    } cases[] = {
        {5, 1, VK_NEXT, 4, 2},  {5, 3, VK_NEXT, 5, 3}, {5, 5, VK_DOWN, 5, 3}, {5, 1, VK_UP, 1, 1},
        {5, 2, VK_DOWN, 3, 1}, {5, 3, VK_DOWN, 4, 2}, {5, 4, VK_PRIOR, 1, 1}, {5, 2, VK_END, 5, 3},
        {5, 4, VK_HOME, 1, 1},
    };
    for (const Case& c : cases) {
        std::vector<const char*> texts = {"a", "b", "c", "d", "e", "f", "g"};
        texts.resize(size_t(c.lines));
        COStandardList* control = MakeList(texts);
        control->SelectElement(c.from);
        Key(control, c.key);
        EXPECT_EQ(Checked(control->GetFactory()), std::vector<int>{c.selected}) << c.from << " key " << c.key;
        EXPECT_EQ(control->GetCOList()->FirstVisibleIndex(), c.firstVisible) << c.from << " key " << c.key;
        EXPECT_EQ(Events(EVT_CO_LIST_ITEM_KEY_SELECTED).back(), c.selected);
    }
}

TEST_F(ListControls, SpecialKeysGoToTheListenerAndAnEmptyListSelectsNothing)
{
    COStandardList* control = MakeList({});
    Key(control, VK_DOWN);
    Key(control, VK_RETURN);
    Key(control, 'A', -1);
    EXPECT_TRUE(Events(EVT_CO_LIST_ITEM_KEY_SELECTED).empty());
    EXPECT_EQ(Events(EVT_CO_LIST_KEY), (std::vector<long>{VK_RETURN, 'A'}));
}

TEST_F(ListControls, TypedPrefixesFindLinesWithinTwoSecondsAndOnlyAMissingFirstCharacterBeeps)
{
    std::vector<std::string> beeps;
    SetLayerLogSink([&](LayerLogLevel, const std::string& line) {
        if (line.find("MessageBeep") != std::string::npos)
            beeps.push_back(line);
    });
    COStandardList* control = MakeList({"apple", "banana", "berry", "cherry", "beta"});
    EXPECT_EQ(Texts(control->GetFactory()), (std::vector<std::string>{"apple", "banana", "berry", "beta", "cherry"}));
    Char(control, 'b');
    EXPECT_EQ(Checked(control->GetFactory()), std::vector<int>{2});
    Advance(1000);
    Char(control, 'e');
    EXPECT_EQ(Checked(control->GetFactory()), std::vector<int>{3}) << "be";
    EXPECT_EQ(control->GetKeyString(), CString("be"));
    Advance(2500);
    Char(control, 'c');
    EXPECT_EQ(Checked(control->GetFactory()), std::vector<int>{5}) << "the buffer started again";
    EXPECT_TRUE(beeps.empty());
    Char(control, 'x');
    EXPECT_EQ(beeps.size(), 0u) << "cx: a longer prefix that misses is silent";
    Advance(2500);
    Char(control, 'x');
    EXPECT_EQ(beeps.size(), 1u);
    SetLayerLogSink(nullptr);
    EXPECT_EQ(Checked(control->GetFactory()), std::vector<int>{5});
}

TEST_F(ListControls, PrefixSearchWrapsAndTheSortedSearchPrefersTheExactText)
{
    COStandardList* control = MakeList({"Apple", "apple", "apricot", "banana"});
    EXPECT_EQ(control->SearchIndexFromText("ap", 3, nullptr), 3);
    EXPECT_EQ(control->SearchIndexFromText("app", 3, nullptr), 1) << "wraps round";
    EXPECT_EQ(control->SearchIndexFromText("zz", 1, nullptr), 0);
    EXPECT_EQ(control->SearchIndexFromText("Apple", nullptr), 2) << "newest first, then the exact one";
    EXPECT_EQ(control->SearchIndexFromText("apple", nullptr), 1);
    EXPECT_EQ(control->SearchIndexFromText("b", nullptr), 4);
    EXPECT_EQ(control->SearchIndexFromText("zz", nullptr), 4) << "the last line";
    EXPECT_EQ(control->SearchIndexFromTextUnsorted("BAN"), 4);
    EXPECT_EQ(control->SearchIndexFromKey('B', 1, 5), 4);
    EXPECT_EQ(control->GetIndexFromText("Apple"), 2);
}

// The type-ahead stops at a line sorting after the typed prefix only while the lines stand in
// plain text order; lines with icons first, directories first and unsorted insertions do not.
TEST_F(ListControls, TypeAheadFindsLinesThatStandAfterALaterSortingLine)
{
    struct Case {
        const char* name;
        std::function<void(COStandardList*)> fill;
        std::vector<std::string> order;
        char typed;
        int found;
    } cases[] = {
        {"a line with an icon first",
         [](COStandardList* list) {
             list->AddData("alpha", "", 0, true, false);
             list->AddData("zeta", "doc", 0, true, false);
         },
         {"zeta", "alpha"}, 'a', 2},
        {"directories first",
         [](COStandardList* list) {
             list->AddData(new ListElementDirData(false, "afile", "", 0, true, false));
             list->AddData(new ListElementDirData(true, "zdir", "", 0, true, false));
         },
         {"zdir", "afile"}, 'a', 2},
        {"an unsorted insertion",
         [](COStandardList* list) {
             ListElementData* x = list->InsertData("x", "", 0, true, false, nullptr);
             ListElementData* b = list->InsertData("b", "", 0, true, false, x);
             list->InsertData("c", "", 0, true, false, b);
         },
         {"x", "b", "c"}, 'c', 3},
    };
    for (const Case& c : cases) {
        COStandardList* control = MakeList({});
        c.fill(control);
        control->ArrangeList();
        Tick();
        ASSERT_EQ(Texts(control->GetFactory()), c.order) << c.name;
        EXPECT_EQ(control->SearchIndexFromText(std::string(1, c.typed).c_str(), 1, nullptr), c.found) << c.name;
        Advance(2500);
        Char(control, c.typed);
        EXPECT_EQ(Checked(control->GetFactory()), std::vector<int>{c.found}) << c.name;
        const std::vector<long> keys = Events(EVT_CO_LIST_ITEM_KEY_SELECTED);
        EXPECT_EQ(keys.empty() ? 0 : keys.back(), c.found) << c.name;
    }
}

TEST_F(ListControls, TheKeySearchFoldsAccentedCapitals)
{
    // In text order: apple, Banana, \xDC""ber (read as "uber"), \xD7 (a sign, not a letter).
    COStandardList* control = MakeList({"\xD7", "\xDC""ber", "Banana", "apple"});
    EXPECT_EQ(control->SearchIndexFromKey('B', 1, 5), 2);
    EXPECT_EQ(control->SearchIndexFromKey('c', 1, 5), 3);
    EXPECT_EQ(control->SearchIndexFromKey(char(0xFC), 3, 4), 3) << "\xDC folds to \xFC";
    EXPECT_EQ(control->SearchIndexFromKey(char(0xDC), 3, 4), 3);
    EXPECT_EQ(control->SearchIndexFromKey(char(0xF7), 4, 5), 5) << "215 is not a capital";
    EXPECT_EQ(control->SearchIndexFromKey('z', 1, 9), 0) << "stops at a missing line";
}

TEST_F(ListControls, SelectionFollowsShiftCtrlAndTheSingleSelectionRule)
{
    COStandardList* multi = MakeList({"a", "b", "c", "d"}, true);
    Hold(SDLK_LSHIFT, true);
    ClickLine(multi->GetNthElement(3));
    Hold(SDLK_LSHIFT, false);
    EXPECT_EQ(Checked(multi->GetFactory()), (std::vector<int>{1, 2, 3})) << "no earlier selection: from line 1";
    Hold(SDLK_LCTRL, true);
    ClickLine(multi->GetNthElement(2));
    Hold(SDLK_LCTRL, false);
    EXPECT_EQ(Checked(multi->GetFactory()), (std::vector<int>{1, 3}));
    ClickLine(multi->GetNthElement(4));
    EXPECT_EQ(Checked(multi->GetFactory()), std::vector<int>{4});
    Key(multi, 'A', -1);
    EXPECT_EQ(Checked(multi->GetFactory()), (std::vector<int>{1, 2, 3, 4}));

    COStandardList* single = MakeList({"a", "b"});
    ClickLine(single->GetNthElement(2));
    ClickLine(single->GetNthElement(2));
    EXPECT_EQ(Checked(single->GetFactory()), std::vector<int>{2}) << "a re-click keeps the line";
    Key(single, 'A', -1);
    EXPECT_EQ(Checked(single->GetFactory()), std::vector<int>{2});
}

// Moving the focus to the control itself would activate it again (its listener hears it) and
// select all its lines; a chain that comes back to it does neither.
TEST_F(ListControls, TabWithAChainBackToTheControlMovesNothing)
{
    COStandardList* b = Open("B");
    COStandardList* c = Open("C");
    COStandardList* a = Open("A");
    ASSERT_TRUE(a && b && c);
    b->Disable();
    c->Disable();
    a->RequestListEvents(listener->GetID());
    for (const char* text : {"one", "two"})
        a->AddData(text, "", 0, true, false);
    a->ArrangeList();
    Tick();
    a->SelectElement(1);
    ASSERT_EQ(Checked(a->GetFactory()), std::vector<int>{1});
    listener->seen.clear();
    struct Case {
        const char* chain;
        const char* next;
        long data;
    } cases[] = {{"A names itself", "A", 0}, {"A, B and C disabled, A", "B", 0}, {"Shift: A, C and B disabled, A", "B", kShift}};
    for (const Case& k : cases) {
        a->SetNextField(CString(k.next));
        Char(a, '\t', k.data);
        Tick();
        EXPECT_EQ(Focused(), static_cast<TextEdit*>(a)) << k.chain;
        EXPECT_EQ(Checked(a->GetFactory()), std::vector<int>{1}) << k.chain << ": nothing selected all";
        EXPECT_TRUE(Events(EVT_CO_LIST_ACTIVATED).empty()) << k.chain << ": nothing activated A again";
        EXPECT_TRUE(Events(EVT_CO_LIST_DEACTIVATED).empty()) << k.chain;
    }
}

// With A, B and C chained and only A open, Tab from A opens B and gives it the focus.
TEST_F(ListControls, TabOpensTheNextFieldByNameWhenItIsNotOpenYet)
{
    COStandardList* a = Open("A");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(Opened("B"), nullptr);
    Char(a, '\t');
    COStandardList* b = Opened("B");
    ASSERT_NE(b, nullptr) << "Tab opened B";
    EXPECT_EQ(Focused(), static_cast<TextEdit*>(b));
    Char(b, '\t');
    COStandardList* c = Opened("C");
    ASSERT_NE(c, nullptr) << "and from B, C";
    EXPECT_EQ(Focused(), static_cast<TextEdit*>(c));
    Char(c, '\t');
    EXPECT_EQ(Focused(), static_cast<TextEdit*>(a)) << "round to the open A";
    Char(a, '\t', kShift);
    EXPECT_EQ(Focused(), static_cast<TextEdit*>(c)) << "Shift+Tab: the previous field";
    EXPECT_EQ(Opened("A"), static_cast<TextEdit*>(a)) << "each field opened once";
    EXPECT_EQ(Opened("B"), static_cast<TextEdit*>(b));
}

TEST_F(ListControls, ShiftTabOpensThePreviousFieldAndTabSkipsDisabledFieldsToOneNotOpenYet)
{
    COStandardList* a = Open("A");
    ASSERT_NE(a, nullptr);
    Char(a, '\t', kShift);
    COStandardList* c = Opened("C");
    ASSERT_NE(c, nullptr) << "Shift+Tab opened C";
    EXPECT_EQ(Focused(), static_cast<TextEdit*>(c));
    EXPECT_EQ(Opened("B"), nullptr);

    // Shift+Tab from A again: C is open but disabled, so the walk goes on to C's previous field,
    // B, not open yet.
    c->Disable();
    Open("A");
    Char(a, '\t', kShift);
    COStandardList* b = Opened("B");
    ASSERT_NE(b, nullptr) << "past the disabled C to B, opened";
    EXPECT_EQ(Focused(), static_cast<TextEdit*>(b));

    // Now B disabled and open, C enabled again: Tab from A goes past B to C.
    b->Disable();
    c->Enable();
    Open("A");
    Char(a, '\t');
    EXPECT_EQ(Focused(), static_cast<TextEdit*>(c)) << "past the disabled B";
}

// A scroll collection walks the same chain: a field not open yet is opened, the disabled ones
// are passed, one round ends the walk, and a name that names no field gives way to the field
// given by pointer.
TEST_F(ListControls, AScrollCollectionTabsAlongFieldsOpenAndNotOpenYet)
{
    auto* scroll = Keep(new CommonObjectScrollCollection(manager, 10, 10, 40, 30));
    scroll->SetNextField(CString("B"));
    scroll->SetPrevField(CString("C"));
    auto focus = [&] { ASSERT_NE(page->Edit(static_cast<TextEdit*>(scroll)), nullptr); };
    auto tab = [&](long data) {
        bool handled = false;
        scroll->DispatchKeyboardMessage(WM_CHAR, '\t', data, handled);
        Tick();
    };
    // Each step: the field disabled before it, the key data (Shift or not), and the field it
    // reaches, not open before; none for a walk that moves nothing.
    struct Step {
        const char* disable;
        long data;
        const char* reached;
    } steps[] = {{nullptr, 0, "B"}, {"B", 0, "C"}, {"C", kShift, "A"}, {"A", 0, nullptr}, {nullptr, kShift, nullptr}};
    for (const Step& step : steps) {
        const std::string name = step.reached ? step.reached : "nothing";
        if (step.disable)
            Opened(step.disable)->Disable();
        focus();
        if (step.reached) {
            ASSERT_EQ(Opened(step.reached), nullptr) << name;
        }
        tab(step.data);
        TextEdit* expected = step.reached ? page->SearchEdit(step.reached) : static_cast<TextEdit*>(scroll);
        ASSERT_NE(expected, nullptr) << name << " was opened";
        EXPECT_EQ(Focused(), expected) << name;
    }

    auto* other = Keep(new CommonObjectScrollCollection(manager, 60, 10, 40, 30));
    scroll->SetNextField(CString("Nowhere"));
    scroll->SetNextField(static_cast<TextEdit*>(other));
    tab(0);
    EXPECT_EQ(Focused(), static_cast<TextEdit*>(other)) << "no field of the name: the one given by pointer";
}

TEST_F(ListControls, ClickingLineThreeShowsItSelectedOnTheScreen)
{
    COStandardList* control = MakeList({"a", "b", "c", "d"});
    const Legend legend{{'B', kBlue}, {'R', kRed}};
    // Lines from the top: 1 at y 50..69, 2 at 30..49, 3 at 10..29.
    EXPECT_EQ(Column(50, 10, 69, legend), std::string(60, 'B'));
    Move(50, 20);
    Press(50, 20, true);
    Press(50, 20, false);
    Tick();
    EXPECT_EQ(Events(EVT_CO_LIST_ITEM_SELECTED), std::vector<long>{3});
    EXPECT_EQ(Column(50, 10, 69, legend), std::string(20, 'R') + std::string(40, 'B'));
    EXPECT_EQ(control->GetCOList()->GetCurrentIndex(), 3);
}

// The content of a list moves as a whole when it scrolls: what it shows, what a click hits, a line
// rebuilt by its selection and a grouped list must all sit where moving every line would put them.
TEST_F(ListControls, AScrolledListShowsHitsAndRebuildsEachLineWhereTheScrollPutsIt)
{
    COStandardList* control = MakeList({"a", "b", "c", "d", "e", "f"});
    auto lineY = [&](int n) { return int(control->GetNthElement(n)->GetCollection()->GetPos().y); };
    const Legend legend{{'B', kBlue}, {'R', kRed}};
    control->ScrollTo(3);
    control->AddData("ab", "", 0, true, false); // built while the content is scrolled
    control->ArrangeList();
    Tick();
    // Line n's bottom lies at 10 + 20 * (5 - n): line 3 at the top of the window, 5 at its foot.
    for (int n : {1, 2, 3, 5, 7})
        EXPECT_EQ(lineY(n), 10 + 20 * (5 - n)) << "line " << n;
    EXPECT_EQ(control->GetElementAt(50, 35), control->GetNthElement(4));
    Move(50, 20);
    Press(50, 20, true);
    Press(50, 20, false);
    Tick();
    EXPECT_EQ(Events(EVT_CO_LIST_ITEM_SELECTED), std::vector<long>{5});
    EXPECT_EQ(Column(50, 10, 69, legend), std::string(20, 'R') + std::string(40, 'B'));
    EXPECT_EQ(lineY(5), 10) << "the rebuilt line stays in its place";

    control->ScrollTo(1);
    Tick();
    EXPECT_EQ(Column(50, 10, 69, legend), std::string(60, 'B'));
    EXPECT_EQ(lineY(5), -30);

    // Grouped under a matrix, the lines keep their places and still scroll and move with it.
    control->GroupCollection(static_cast<TransformMatrix*>(nullptr));
    EXPECT_EQ(lineY(5), -30);
    Key(control, VK_END);
    Tick();
    EXPECT_EQ(lineY(7), 10);
    EXPECT_EQ(Column(50, 10, 69, legend), std::string(20, 'R') + std::string(40, 'B')) << "line 7 was selected";
}

// An arrangement measures the lines once, but a handler that moves a line while the arrangement
// runs (here the scroller, on each scroll report) leaves every box as measuring afresh finds it.
TEST_F(ListControls, ALineMovedWhileTheListArrangesIsMeasuredWhereItWent)
{
    COStandardList* control = MakeList({"a", "b", "c", "d", "e"});
    CommonObjectList* list = control->GetCOList();
    ICommonObjectCollection* last = control->GetNthElement(5)->GetCollection();
    auto* scroller = Keep(new RecordingObject);
    bool armed = false;
    int moves = 0;
    scroller->handler = [&](COEvent* e) {
        if (armed && e->code == EVT_CO_SCROLL_INFO_Y) {
            const POINT at = last->GetPos();
            last->SetPos(at.x, at.y - 7);
            ++moves;
        }
        return true;
    };
    CommonObjectEventManager::staticSendEvent(scroller->GetID(), list->GetID(), EVT_CO_SCROLLER_ATTACH_Y, nullptr, 0, 0);
    armed = true;
    control->AddData("f", "", 0, true, false);
    control->ArrangeList();
    armed = false;
    ASSERT_GT(moves, 1);

    struct Box {
        POINT at;
        int width, height;
        bool operator==(const Box& o) const
        {
            return at.x == o.at.x && at.y == o.at.y && width == o.width && height == o.height;
        }
    };
    auto lineBox = [&](int n) {
        ICommonObjectCollection* line = control->GetNthElement(n)->GetCollection();
        return Box{line->GetPos(), line->GetWidth(), line->GetHeight()};
    };
    auto contentBox = [&] { return Box{list->GetViewPos(), list->GetViewWidth(), list->GetViewHeight()}; };
    std::vector<Box> lines;
    for (int n = 1; n <= 6; ++n)
        lines.push_back(lineBox(n));
    const Box content = contentBox();
    list->Recalc();
    EXPECT_TRUE(contentBox() == content) << "the content's box";
    for (int n = 1; n <= 6; ++n)
        EXPECT_TRUE(lineBox(n) == lines[size_t(n) - 1]) << "line " << n;
    EXPECT_LT(lines[4].at.y, lines[5].at.y) << "line 5 went below line 6";
    EXPECT_EQ(content.at.y, lines[4].at.y) << "and the content reaches down to it";
}

// Selections between two arrangements rebuild lines in place; the next arrangement is handed each
// such line once, however many clicks came before it, and none that has left its element since.
TEST_F(ListControls, TheLinesRebuiltBetweenArrangementsAreHandedOverEachOnce)
{
    std::vector<std::string> texts;
    for (int i = 1000; i < 1400; ++i)
        texts.push_back("l" + std::to_string(i));
    std::vector<const char*> names;
    for (const std::string& text : texts)
        names.push_back(text.c_str());
    COStandardList* control = MakeList(names);
    ListElementFactory* factory = control->GetFactory();
    std::vector<ICommonObjectCollection*> taken;
    factory->TakeRebuiltLines(taken);

    // 600 clicks that go back and forth over 300 lines: each rebuilds the line it leaves and
    // the line it selects.
    std::set<ICommonObjectCollection*> clicked;
    for (int i = 0; i < 600; ++i) {
        ListElementData* data = control->GetNthElement(1 + (i % 300));
        clicked.insert(data->GetCollection());
        ClickLine(data);
    }
    ListElementData* gone = control->GetNthElement(7);
    clicked.erase(gone->GetCollection());
    ASSERT_TRUE(control->RemoveElement(gone));
    ICommonObjectCollection* killed = control->GetNthElement(8)->GetCollection();
    clicked.erase(killed);
    ASSERT_TRUE(control->GetCOList()->KillChild(killed));

    factory->TakeRebuiltLines(taken);
    EXPECT_EQ(taken.size(), clicked.size()) << "each line once";
    EXPECT_EQ(std::set<ICommonObjectCollection*>(taken.begin(), taken.end()), clicked);
    factory->TakeRebuiltLines(taken);
    EXPECT_TRUE(taken.empty()) << "taken once";
}

// The tree list's lines: a root, its children and grandchildren, in the order given.
struct TreeBuild {
    COTreeViewList* list;
    std::vector<ListElementTreeViewData*> nodes;
};

class TreeLists : public ListPage {
protected:
    // parents[i]: the index of node i's parent, -1 for a root.
    TreeBuild Build(const std::vector<std::pair<const char*, int>>& items, bool icons = false)
    {
        TreeBuild tree{MakeList<COTreeViewList>({}), {}};
        for (auto& [text, parent] : items) {
            auto* node = new ListElementTreeViewData(parent < 0 ? nullptr : tree.nodes[size_t(parent)], false, false,
                                                     text, icons ? "doc" : "", 0, false, false);
            tree.list->AddData(node);
            tree.nodes.push_back(node);
        }
        tree.list->ArrangeList();
        Tick();
        return tree;
    }
    static std::string Flags(ListElementFactory* factory)
    {
        std::string flags;
        for (ListElementData* data = factory->GetFirstElement(); data; data = data->GetNext()) {
            auto* node = static_cast<ListElementTreeViewData*>(data);
            flags += std::string(data->GetText()) + (node->HasNextSameLevel() ? "+" : "") +
                     (node->HasChilds() ? "*" : "") + " ";
        }
        return flags;
    }
};

TEST_F(TreeLists, SortedInsertionKeepsDisplayOrderAndTheSiblingFlags)
{
    struct Case {
        std::vector<std::pair<const char*, int>> items;
        const char* expected;
    } cases[] = {
        {{{"b", -1}, {"a", -1}, {"c", -1}}, "a+ b+ c "},
        {{{"r", -1}, {"y", 0}, {"x", 0}}, "r* x+ y "},
        {{{"r", -1}, {"s", -1}, {"x", 0}, {"w", 0}}, "r+* w+ x s "},
        {{{"r", -1}, {"x", 0}, {"g", 1}, {"a", 0}}, "r* a+ x* g "},
        {{{"r", -1}, {"x", 0}, {"y", 0}, {"g", 1}}, "r* x+* g y "},
    };
    for (const Case& c : cases) {
        TreeBuild tree = Build(c.items);
        EXPECT_EQ(Flags(tree.list->GetFactory()), c.expected);
    }
}

TEST_F(TreeLists, RootLinesWithoutIconAreIndentedByOneLevel)
{
    TreeBuild plain = Build({{"r", -1}, {"x", 0}});
    auto* factory = static_cast<ListElementTreeViewFactory*>(plain.list->GetFactory());
    EXPECT_EQ(factory->GetLevelSpacing(), 20);
    EXPECT_EQ(factory->GetLevelOffset(plain.nodes[0]), 20);
    EXPECT_EQ(factory->GetLevelOffset(plain.nodes[1]), 20);
    TreeBuild icons = Build({{"r", -1}, {"x", 0}}, true);
    EXPECT_EQ(factory->GetLevelOffset(icons.nodes[0]), 0);
    EXPECT_EQ(factory->GetLevelOffset(icons.nodes[1]), 20);
}

TEST_F(TreeLists, ExpandingToNoChildrenRemovesTheButtonInsideItsOwnClick)
{
    TreeBuild tree = Build({{"r", -1}, {"s", -1}});
    ListElementTreeViewData* root = tree.nodes[0];
    root->SetHasChilds(true);
    tree.list->GetFactory()->ReCreateElement(root);
    const long button = root->GetTreeButtonID();
    ASSERT_NE(button, 0);
    CommonObjectEventManager::staticSendEvent(0, button, EVT_CO_CLICKED, nullptr, 0, 0);
    EXPECT_EQ(Events(EVT_CO_LIST_TREE_TOGGLE), std::vector<long>{1});
    EXPECT_FALSE(root->HasChilds());
    EXPECT_EQ(root->GetTreeButtonID(), 0);
    EXPECT_EQ(CommonObjectBase::FindObjectByID(button), nullptr);
    EXPECT_TRUE(Checked(tree.list->GetFactory()).empty()) << "the button selects nothing";
    Tick();
}

TEST_F(TreeLists, AListenerThatRemovesTheToggledLinesChildrenCollapsesIt)
{
    TreeBuild tree = Build({{"r", -1}, {"x", 0}, {"y", 0}, {"s", -1}});
    COTreeViewList* list = tree.list;
    ListElementTreeViewData* root = tree.nodes[0];
    tree.list->SelectElement(2);
    listener->handler = [&](COEvent* e) {
        if (e->code == EVT_CO_LIST_TREE_TOGGLE)
            list->RemoveTreeChilds(list->GetNthElement(int(e->data)), true);
        return true;
    };
    const long button = root->GetTreeButtonID();
    CommonObjectEventManager::staticSendEvent(0, button, EVT_CO_CLICKED, nullptr, 0, 0);
    EXPECT_EQ(Texts(list->GetFactory()), (std::vector<std::string>{"r", "s"}));
    EXPECT_TRUE(root->HasChilds()) << "collapsed, not childless";
    EXPECT_EQ(Checked(list->GetFactory()), std::vector<int>{1}) << "the selection moved up to the line";
    EXPECT_EQ(Events(EVT_CO_LIST_ITEM_SELECTED), std::vector<long>{1});
    Tick();
}

// A click on the minus of an open folder that holds the selected line, in a tree whose listener
// collapses the folder on the toggle and then does its usual work on the selection that follows:
// keeps the folder, removes it, reads the tree anew or moves the folder (removes it and adds it
// again under another name). The click ends where the folder went; the list holds what the
// listener left and goes on answering clicks.
TEST_F(TreeLists, AFolderTheListenerRemovesOnTheSelectionAfterItsToggleIsLeftAlone)
{
    enum class Work { Keep, Remove, ReadAnew, Move };
    const struct Row {
        const char* name;
        Work work;
        std::vector<std::string> left;
    } rows[] = {
        {"keeps the folder", Work::Keep, {"album", "zoo"}},
        {"removes the folder", Work::Remove, {"zoo"}},
        {"reads the tree anew", Work::ReadAnew, {"album", "zoo"}},
        {"moves the folder", Work::Move, {"yard", "zoo"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COTreeViewList* list = MakeList<COTreeViewList>({});
        const auto folder = [&](const char* text) {
            auto* made = new ListElementTreeViewData(nullptr, true, true, text, "", 0, false, false);
            list->AddData(made);
            return made;
        };
        ListElementTreeViewData* album = folder("album");
        for (const char* photo : {"p1", "p2", "p3"})
            list->AddData(new ListElementTreeViewData(album, false, false, photo, "", 0, false, false));
        folder("zoo");
        list->ArrangeList();
        list->SelectElement(3); // p2, inside the album
        listener->seen.clear();
        listener->handler = [&](COEvent* e) {
            if (e->code == EVT_CO_LIST_TREE_TOGGLE) {
                list->RemoveTreeChilds(list->GetNthElement(int(e->data)), true);
            } else if (e->code == EVT_CO_LIST_ITEM_SELECTED) {
                switch (row.work) {
                case Work::Keep: break;
                case Work::Remove: list->RemoveElement(list->GetNthElement(int(e->data))); break;
                case Work::ReadAnew:
                    list->RemoveAllData();
                    folder("album");
                    folder("zoo");
                    break;
                case Work::Move:
                    list->RemoveElement(list->GetNthElement(int(e->data)));
                    folder("yard");
                    break;
                }
                list->ArrangeList();
            }
            return true;
        };
        CommonObjectEventManager::staticSendEvent(0, album->GetTreeButtonID(), EVT_CO_CLICKED, nullptr, 0, 0);
        listener->handler = nullptr;
        EXPECT_EQ(Events(EVT_CO_LIST_TREE_TOGGLE), std::vector<long>{1});
        EXPECT_EQ(Events(EVT_CO_LIST_ITEM_SELECTED), std::vector<long>{1}) << "the folder took the selection";
        EXPECT_EQ(Texts(list->GetFactory()), row.left);
        if (row.work == Work::Keep) {
            EXPECT_EQ(Checked(list->GetFactory()), std::vector<int>{1});
            EXPECT_TRUE(album->HasChilds()) << "collapsed, not childless";
            EXPECT_NE(album->GetTreeButtonID(), 0);
        }
        Tick();
        ListElementData* last = list->GetNthElement(int(row.left.size()));
        ClickLine(last);
        EXPECT_EQ(Events(EVT_CO_LIST_ITEM_SELECTED).back(), long(row.left.size()));
        EXPECT_TRUE(last->GetChecked());
        Tick();
    }
}

// A scroller that reads the lines anew, or prunes them, when the view moves (a paged list): a
// line out of view selected with SelectElement (line, true) scrolls into view, which frees the
// line, and the selection ends there. The list holds the scroller's lines and builds them all.
TEST_F(TreeLists, ASelectionThatScrollsEndsWhereTheScrollerFreedTheLine)
{
    enum class Work { ReadAnew, RemoveLine, RemoveFolder };
    const struct Row {
        const char* name;
        Work work;
        int left;
    } rows[] = {
        {"reads the lines anew", Work::ReadAnew, 21},
        {"removes the line", Work::RemoveLine, 20},
        {"removes the line's folder", Work::RemoveFolder, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COTreeViewList* list = MakeList<COTreeViewList>({});
        ListElementTreeViewData* album = nullptr;
        const auto fill = [&] {
            album = new ListElementTreeViewData(nullptr, true, true, "album", "", 0, false, false);
            list->AddData(album);
            for (int i = 1; i <= 20; ++i) {
                const std::string photo = "p" + std::string(i < 10 ? "0" : "") + std::to_string(i);
                list->AddData(new ListElementTreeViewData(album, false, false, photo.c_str(), "", 0, false, false));
            }
        };
        fill();
        list->ArrangeList();
        Tick();
        RecordingObject* scroller = Keep(new RecordingObject);
        CommonObjectEventManager::staticSendEvent(scroller->GetID(), list->GetCOList()->GetID(),
                                                  EVT_CO_SCROLLER_ATTACH_Y, nullptr, 0, 0);
        ListElementData* chosen = list->GetNthElement(18);
        bool done = false;
        scroller->handler = [&](COEvent* e) {
            if (e->code != EVT_CO_SCROLL_INFO_Y || done)
                return true;
            done = true;
            switch (row.work) {
            case Work::ReadAnew:
                list->RemoveAllData();
                fill();
                break;
            case Work::RemoveLine: list->RemoveElement(chosen); break;
            case Work::RemoveFolder: list->RemoveElement(album); break;
            }
            return true;
        };
        list->SelectElement(chosen, true);
        scroller->handler = nullptr;
        EXPECT_TRUE(done) << "selecting the line scrolled";
        EXPECT_EQ(list->GetFactory()->GetCountElements(), row.left);
        EXPECT_TRUE(Checked(list->GetFactory()).empty());
        list->ArrangeList();
        for (ListElementData* data = list->GetFactory()->GetFirstElement(); data; data = data->GetNext())
            EXPECT_NE(data->GetMask(), nullptr) << data->GetText();
        Tick();
    }
}

// A tree line that counts the comparisons it makes as it is placed.
class ComparedLine : public ListElementTreeViewData {
public:
    using ListElementTreeViewData::ListElementTreeViewData;
    bool IsLess(ListElementData* other) override
    {
        ++compared;
        return ListElementTreeViewData::IsLess(other);
    }
    int compared = 0;
};

// A child added to a folder of 1,000 or of 10,000 children lands in its sorted place after
// comparing itself with a few of them (the folder's children are searched by halves), not with
// each one before its place.
TEST_F(TreeLists, AChildAddedToALargeFolderIsComparedWithFewOfItsSiblings)
{
    for (int children : {1000, 10000}) {
        SCOPED_TRACE(children);
        COTreeViewList* list = MakeList<COTreeViewList>({});
        auto* folder = new ListElementTreeViewData(nullptr, true, true, "album", "", 0, false, false);
        list->AddData(folder);
        ListElementStandardData* after = folder;
        for (int i = 0; i < children; ++i) {
            const std::string text = "p" + std::to_string(100000 + 2 * i);
            after = list->InsertData(new ListElementTreeViewData(folder, false, false, text.c_str(), "", 0, false,
                                                                 false),
                                     after);
        }
        list->AddData(new ListElementTreeViewData(nullptr, false, true, "zoo", "", 0, false, false));
        auto* added = new ComparedLine(folder, false, false, ("p" + std::to_string(100000 + children + 1)).c_str(),
                                       "", 0, false, false);
        list->AddData(added);
        EXPECT_EQ(list->GetFactory()->GetElementNr(added), children / 2 + 3) << "after the album and its children below it";
        int bound = 2;
        for (int n = children; n > 0; n /= 2)
            bound += 2;
        EXPECT_LE(added->compared, bound);
        widgets.erase(std::find(widgets.begin(), widgets.end(), static_cast<CommonObjectBase*>(list)));
        delete list;
        Tick();
    }
}

TEST_F(TreeLists, PlusAndMinusToggleOnlyWhatTheyCanElseTheyAreTyped)
{
    TreeBuild tree = Build({{"r", -1}, {"x", 0}, {"s", -1}});
    listener->answers.insert(EVT_CO_LIST_TREE_TOGGLE);
    tree.list->SelectElement(1);
    Char(tree.list, '+');
    EXPECT_TRUE(Events(EVT_CO_LIST_TREE_TOGGLE).empty()) << "r is expanded";
    Advance(2500);
    Char(tree.list, '-');
    EXPECT_EQ(Events(EVT_CO_LIST_TREE_TOGGLE), std::vector<long>{1});
    tree.list->SelectElement(3);
    Advance(2500);
    Char(tree.list, '-');
    EXPECT_EQ(Events(EVT_CO_LIST_TREE_TOGGLE).size(), 1u) << "s is collapsed";
    EXPECT_EQ(tree.list->GetKeyString(), CString("-"));
    EXPECT_EQ(Checked(tree.list->GetFactory()), std::vector<int>{3});
}

TEST_F(TreeLists, RemovingALineMovesItsSiblingFlagAndEmptiesItsParent)
{
    TreeBuild tree = Build({{"r", -1}, {"x", 0}, {"y", 0}});
    EXPECT_TRUE(tree.list->RemoveElement(tree.nodes[2]));
    EXPECT_EQ(Flags(tree.list->GetFactory()), "r* x ");
    EXPECT_TRUE(tree.list->RemoveElement(tree.nodes[1]));
    EXPECT_EQ(Flags(tree.list->GetFactory()), "r ");
    EXPECT_FALSE(tree.list->RemoveElement(nullptr));
    EXPECT_EQ(tree.list->GetElementFromText("r", false, nullptr), tree.nodes[0]);
}

} // namespace
