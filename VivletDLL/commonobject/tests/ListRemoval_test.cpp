// Removing lines from lists: single lines at both ends and in the middle, runs of lines, a
// folder's children as it collapses, and random sequences of inserts, removals, collapses and
// expansions checked against a plain model of the lines. After each change the numbering (both
// ways), the lookups by mask and by line, the selection, the lines' places and what the list
// shows must agree with the model; no widget of a removed line may stay behind.
#include "ListPage.h"

#include "commonobject/CommonObjectMask.h"
#include "core/Util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// Every way of numbering and finding the factory's elements agrees with `model` (texts in order).
void ExpectIndexMatches(ListElementFactory* factory, const std::vector<std::string>& model, const char* where)
{
    SCOPED_TRACE(where);
    ASSERT_EQ(factory->GetCountElements(), int(model.size()));
    ASSERT_EQ(ListPage::Texts(factory), model);
    int n = 0;
    ListElementData* previous = nullptr;
    for (ListElementData* data = factory->GetFirstElement(); data; data = data->GetNext()) {
        ++n;
        ASSERT_EQ(data->GetPrev(), previous) << "line " << n;
        ASSERT_EQ(factory->GetNthElement(n), data) << "line " << n;
        ASSERT_EQ(factory->GetElementNr(data), n) << "line " << n;
        if (data->GetMaskID()) {
            ASSERT_EQ(factory->GetElementByID(data->GetMaskID()), data) << "line " << n;
        }
        if (data->GetCollection()) {
            ASSERT_EQ(factory->GetElementByLine(data->GetCollection()), data) << "line " << n;
        }
        previous = data;
    }
    EXPECT_EQ(factory->GetNthElement(0), nullptr);
    EXPECT_EQ(factory->GetNthElement(int(model.size()) + 1), nullptr);
    std::vector<int> checked;
    for (ListElementData* data : factory->CheckedElements())
        checked.push_back(factory->GetElementNr(data));
    EXPECT_EQ(checked, ListPage::Checked(factory));
    int after = 0;
    for (int line : checked) {
        ListElementData* found = nullptr;
        EXPECT_EQ(factory->FirstCheckedAfter(after, &found), line);
        EXPECT_EQ(found, factory->GetNthElement(line));
        after = line;
    }
    EXPECT_EQ(factory->FirstCheckedAfter(after, nullptr), 0);
}

std::string Name(int i)
{
    return "n" + std::to_string(i);
}

// Where a sorted insert puts `text`: before the first line it IsLess than (not above, no case).
size_t SortedPlace(const std::vector<std::string>& model, const std::string& text)
{
    size_t at = 0;
    while (at < model.size() && utilStrICmp(text.c_str(), model[at].c_str()) > 0)
        ++at;
    return at;
}

// Random single removals anywhere (ends included), runs, inserts at the head, in the middle and at
// the end, sorted inserts, checks and renames, on the bare factory against a vector: the factory
// tells its chain sorted exactly when the vector is, whatever broke the order and mended it.
TEST(ListRemoval, TheFactorysNumberingFollowsRandomRemovalsRunsAndInsertsAsAVectorDoes)
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 random(seed);
        ListElementFactory factory(nullptr, "Line");
        std::vector<std::string> model;
        std::map<std::string, ListElementData*> byName;
        int made = 0;
        // Sorted texts from the start, so that the sorted inserts take their halving search too.
        for (int i = 0; i < 60; ++i) {
            const std::string text = Name(1000 + i * 10);
            byName[text] = factory.AddDataSorted(new ListElementData(text.c_str(), "", random() % 5 == 0));
            model.push_back(text);
        }
        made = 60;
        for (int step = 0; step < 300; ++step) {
            const int op = int(random() % 10);
            const int count = int(model.size());
            if (op <= 3 && count > 0) {
                // One line: the first, the last or any.
                const int at = op == 0 ? 0 : op == 1 ? count - 1 : int(random() % unsigned(count));
                ASSERT_TRUE(factory.RemoveElement(byName[model[size_t(at)]]));
                byName.erase(model[size_t(at)]);
                model.erase(model.begin() + at);
            } else if (op == 4 && count > 0) {
                const int at = int(random() % unsigned(count)), length = 1 + int(random() % 8);
                const int removed = std::min(length, count - at);
                ASSERT_EQ(factory.RemoveRun(byName[model[size_t(at)]], length), removed);
                for (int i = 0; i < removed; ++i)
                    byName.erase(model[size_t(at + i)]);
                model.erase(model.begin() + at, model.begin() + at + removed);
            } else if (op <= 7) {
                // After a random line, or at the head (-1), or after the last one.
                const int at = op == 7 && count ? count - 1 : int(random() % unsigned(count + 1)) - 1;
                const std::string text = "i" + std::to_string(made++);
                ListElementData* after = at < 0 ? nullptr : byName[model[size_t(at)]];
                byName[text] = factory.AddData(new ListElementData(text.c_str(), "", random() % 4 == 0), after);
                model.insert(model.begin() + (at + 1), text);
            } else if (op == 8) {
                // Sorted: lands before the first line it IsLess than, as the walk would put it.
                const std::string text = Name(int(random() % 3000));
                if (byName.count(text))
                    continue;
                auto* data = new ListElementData(text.c_str(), "", false);
                ASSERT_NE(factory.AddDataSorted(data), nullptr);
                model.insert(model.begin() + std::ptrdiff_t(SortedPlace(model, text)), text);
                byName[text] = data;
            } else if (count > 0 && random() % 2) {
                byName[model[random() % unsigned(count)]]->ToggleCheck();
            } else if (count > 0) {
                // A rename in place: to a text between its neighbours' (the order stays), or any.
                const size_t at = random() % unsigned(count);
                std::string text = random() % 2 ? model[at] + "m" + std::to_string(made++) : "r" + std::to_string(made++);
                if (byName.count(text))
                    continue;
                ListElementData* data = byName[model[at]];
                byName.erase(model[at]);
                data->SetText(text.c_str());
                byName[text] = data;
                model[at] = text;
            }
            bool sorted = !model.empty(); // an empty chain has no order to search
            for (size_t i = 1; i < model.size(); ++i)
                sorted = sorted && utilStrICmp(model[i - 1].c_str(), model[i].c_str()) <= 0;
            ASSERT_EQ(factory.InTextOrder(), sorted) << "seed " << seed << " step " << step;
            ExpectIndexMatches(&factory, model, ("seed " + std::to_string(seed) + " step " + std::to_string(step)).c_str());
            if (HasFatalFailure())
                return;
        }
    }
}

TEST(ListRemoval, ARunStopsAtTheEndAndRefusesAForeignOrEmptyStart)
{
    ListElementFactory factory(nullptr, "Line"), other(nullptr, "Line");
    std::vector<ListElementData*> lines;
    for (const char* text : {"a", "b", "c", "d", "e"})
        lines.push_back(factory.AddData(new ListElementData(text, "", false), lines.empty() ? nullptr : lines.back()));
    ListElementData* foreign = other.AddData(new ListElementData("x", "", false), nullptr);
    EXPECT_EQ(factory.RemoveRun(foreign, 2), 0);
    EXPECT_EQ(factory.RemoveRun(nullptr, 2), 0);
    EXPECT_EQ(factory.RemoveRun(lines[1], 0), 0);
    EXPECT_EQ(factory.RemoveRun(lines[3], 10), 2) << "d and e; the chain ends";
    EXPECT_EQ(ListPage::Texts(&factory), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(factory.RemoveRun(lines[0], 2), 2);
    ExpectIndexMatches(&factory, {"c"}, "head run");
    EXPECT_EQ(factory.RemoveRun(lines[2], 1), 1);
    ExpectIndexMatches(&factory, {}, "emptied");
    factory.AddData(new ListElementData("z", "", false), nullptr);
    ExpectIndexMatches(&factory, {"z"}, "refilled");
}

// The line a shift-click selects from goes with a run only when the run holds it; a vacant place
// left before by a single removal does not shift the reckoning.
TEST(ListRemoval, ARunForgetsTheLastSelectedLineOnlyWhenItHoldsIt)
{
    struct Case {
        int selected, start, count;
        bool vacancyBefore;
        bool kept;
    };
    const Case cases[] = {
        {4, 2, 2, false, true},  {4, 2, 3, false, false}, {4, 4, 1, false, false}, {4, 5, 3, false, true},
        {8, 6, 9, false, false}, {1, 2, 7, false, true},  {4, 2, 2, true, true},   {4, 2, 3, true, false},
        {4, 4, 2, true, false},  {4, 5, 2, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.selected << ", run of " << c.count << " from " << c.start
                                        << (c.vacancyBefore ? ", a vacancy before" : ""));
        ListElementStandardFactory factory(nullptr, "Line", 0, 0, -1, -1, false, -1, -1, false);
        ListElementData* after = nullptr;
        for (int i = 1; i <= 8; ++i)
            after = factory.AddData(new ListElementStandardData(Name(i).c_str(), "", 0, false, false), after);
        if (c.vacancyBefore) // a ninth line, before all, taken out again: its place stays vacant
            factory.RemoveElement(factory.AddData(new ListElementStandardData("n0", "", 0, false, false), nullptr));
        auto* selected = dynamic_cast<ListElementStandardData*>(factory.GetNthElement(c.selected));
        ASSERT_EQ(factory.OnElementSelected(selected), c.selected);
        factory.RemoveRun(factory.GetNthElement(c.start), c.count);
        EXPECT_EQ(factory.GetLastSelectedElement(), c.kept ? selected : nullptr);
    }
}

class ListRemovals : public ListPage {
protected:
    const Legend legend{{'B', kBlue}, {'R', kRed}};

    // The widgets in the list's content (every built line is one).
    static int Children(CommonObjectList* list)
    {
        int n = 0;
        for (ICommonObject* child = list->GetChild(); child; child = child->GetSibling())
            ++n;
        return n;
    }
    // Every line sits where its number puts it below the window's first line, each built line is
    // one child of the list and nothing else is; the window shows each visible line in its
    // selection colour at column x.
    void ExpectShown(COStandardList* control, int x, const char* where)
    {
        SCOPED_TRACE(where);
        CommonObjectList* list = control->GetCOList();
        ListElementFactory* factory = control->GetFactory();
        const int first = list->FirstVisibleIndex(), count = factory->GetCountElements();
        int n = 0;
        for (ListElementData* data = factory->GetFirstElement(); data; data = data->GetNext()) {
            ++n;
            ICommonObjectCollection* line = data->GetCollection();
            ASSERT_NE(line, nullptr) << "line " << n << " is built";
            EXPECT_EQ(line->GetParent(), static_cast<ICommonObjectCollection*>(list));
            // Window from y 10 to 69, three lines of 20: the window's first line at 50.
            EXPECT_EQ(int(line->GetPos().y), 10 + 20 * (first + 2 - n)) << "line " << n;
            ASSERT_NE(data->GetMask(), nullptr) << "line " << n;
        }
        EXPECT_EQ(Children(list), count) << "no line is left behind or missing";
        // The content's box is the lines' box, however few lines the last arrangement moved.
        int left = INT_MAX, bottom = INT_MAX, right = INT_MIN, top = INT_MIN;
        for (ICommonObject* child = list->GetChild(); child; child = child->GetSibling()) {
            const POINT pos = child->GetPos();
            left = std::min(left, int(pos.x));
            bottom = std::min(bottom, int(pos.y));
            right = std::max(right, int(pos.x) + child->GetWidth());
            top = std::max(top, int(pos.y) + child->GetHeight());
        }
        if (count > 0) {
            EXPECT_EQ(int(list->GetViewPos().x), left);
            EXPECT_EQ(int(list->GetViewPos().y), bottom);
            EXPECT_EQ(list->GetViewWidth(), right - left);
            EXPECT_EQ(list->GetViewHeight(), top - bottom);
        }
        std::string expected;
        for (int slot = 3; slot >= 1; --slot) {
            ListElementData* data = factory->GetNthElement(first + slot - 1);
            expected += std::string(20, data ? (data->GetChecked() ? 'R' : 'B') : '.');
        }
        EXPECT_EQ(Column(x, 10, 69, legend), expected);
    }
    void Arrange(COStandardList* control)
    {
        control->ArrangeList();
        Page::ClearIdle(); // a tick that finds nothing moving would first wait for input
        Tick();
    }
    // The control goes from the page, so that the next one is seen alone.
    void Discard(COStandardList* control)
    {
        widgets.erase(std::find(widgets.begin(), widgets.end(), static_cast<CommonObjectBase*>(control)));
        delete control;
        Tick();
    }
};

TEST_F(ListRemovals, RemovingTheFirstTheLastAndAMiddleLineKeepsNumbersSelectionAndPlaces)
{
    COStandardList* control = MakeList({"a", "b", "c", "d", "e", "f", "g", "h"});
    std::vector<std::string> model{"a", "b", "c", "d", "e", "f", "g", "h"};
    ClickLine(control->GetNthElement(5)); // e
    const long firstMask = control->GetNthElement(1)->GetMaskID(), lastMask = control->GetNthElement(8)->GetMaskID();

    EXPECT_TRUE(control->RemoveElement(control->GetNthElement(1)));
    model.erase(model.begin());
    EXPECT_TRUE(control->RemoveElement(control->GetNthElement(7)));
    model.pop_back();
    EXPECT_EQ(CommonObjectBase::FindObjectByID(firstMask), nullptr) << "the first line's widgets went";
    EXPECT_EQ(CommonObjectBase::FindObjectByID(lastMask), nullptr) << "the last line's widgets went";
    ExpectIndexMatches(control->GetFactory(), model, "ends");
    EXPECT_EQ(control->GetSelectedIndex(0, nullptr), 4) << "e is still selected, one line up";
    EXPECT_EQ(control->GetCOList()->GetCurrentIndex(), 4) << "the current line is e, one line up";
    Arrange(control);
    ExpectShown(control, 50, "ends");

    // A middle line, and one just before the selected one.
    EXPECT_TRUE(control->RemoveElement(control->GetNthElement(3))); // d
    model.erase(model.begin() + 2);
    EXPECT_EQ(control->GetSelectedIndex(0, nullptr), 3);
    EXPECT_FALSE(control->RemoveElement(control->GetNthElement(0)));
    Arrange(control);
    ExpectIndexMatches(control->GetFactory(), model, "middle");
    ExpectShown(control, 50, "middle");

    // Scrolled down, the window shows the selection where the removals put it.
    control->ScrollTo(2);
    Tick();
    ExpectShown(control, 50, "scrolled");
    EXPECT_EQ(control->GetElementAt(50, 55), control->GetNthElement(2));

    // A click and a key still name the lines by their new numbers.
    listener->seen.clear();
    ClickLine(control->GetNthElement(4));
    EXPECT_EQ(Events(EVT_CO_LIST_ITEM_SELECTED), std::vector<long>{4});
    EXPECT_EQ(std::string(control->GetNthElement(4)->GetText()), model[3]);
    Key(control, VK_UP);
    EXPECT_EQ(Events(EVT_CO_LIST_ITEM_KEY_SELECTED), std::vector<long>{3});
    EXPECT_EQ(Checked(control->GetFactory()), std::vector<int>{3});
    Tick();
    ExpectShown(control, 50, "after the keys");
}

TEST_F(ListRemovals, ALineAHostKillsIsForgottenAndBuiltAgain)
{
    COStandardList* control = MakeList({"a", "b", "c", "d"});
    ListElementData* c = control->GetNthElement(3);
    const long mask = c->GetMaskID();
    EXPECT_TRUE(control->GetCOList()->KillChild(c->GetCollection()));
    EXPECT_EQ(c->GetCollection(), nullptr);
    EXPECT_EQ(c->GetMaskID(), 0);
    EXPECT_EQ(control->GetElementByID(mask), nullptr);
    control->GetCOList()->SetChanged(true);
    Arrange(control);
    EXPECT_NE(c->GetMask(), nullptr);
    EXPECT_EQ(control->GetElementByID(c->GetMaskID()), c);
    ExpectShown(control, 50, "rebuilt");
    EXPECT_TRUE(control->RemoveElement(c));
    Arrange(control);
    ExpectIndexMatches(control->GetFactory(), {"a", "b", "d"}, "removed");
    ExpectShown(control, 50, "removed");
}

// A line widget whose sprite went (here a mask whose button the page took away) keeps its place,
// so that the line still stands where its number puts it: after the lines move down below an
// insert, after a click that rebuilds the line around the mask, a scroll and a removal.
TEST_F(ListRemovals, ALineWhoseMaskLostItsButtonStaysWhereItsNumberPutsIt)
{
    COStandardList* control = MakeList({"a", "b", "c", "d", "e", "f"});
    for (int n : {2, 5})
        page->RemoveButton(control->GetNthElement(n)->GetMask()->GetOnButton());
    page->FlushKilledButtons();
    Tick();
    for (int n : {2, 5})
        ASSERT_EQ(control->GetNthElement(n)->GetMask()->GetOnButton(), nullptr) << "line " << n << "'s mask lost its button";

    control->InsertData("0", "", 0, false, false, nullptr);
    Arrange(control);
    ExpectShown(control, 50, "below an insert");
    ClickLine(control->GetNthElement(3)); // b
    EXPECT_EQ(Checked(control->GetFactory()), std::vector<int>{3});
    Arrange(control);
    ExpectShown(control, 50, "selected");
    control->ScrollTo(4);
    Tick();
    ExpectShown(control, 50, "scrolled");
    EXPECT_TRUE(control->RemoveElement(control->GetNthElement(1)));
    Arrange(control);
    ExpectShown(control, 50, "after a removal");
    control->GetCOList()->SetChanged(true);
    Arrange(control);
    ExpectShown(control, 50, "placed whole");
}

// A host deletes a line collection itself, while the list moves its content as a whole: the line
// leaves the list, its element forgets it and stays, the next arrangement builds it again, and
// scrolling, removing the element or destroying the list touch nothing of the freed line.
TEST_F(ListRemovals, ALineAHostDeletesLeavesTheListAndIsBuiltAgain)
{
    enum Then { ArrangeAgain, Scroll, RemoveIt, Destroy };
    const struct {
        int line;
        Then then;
    } cases[] = {{1, ArrangeAgain}, {3, ArrangeAgain}, {5, ArrangeAgain}, {1, Scroll}, {5, Scroll},
                 {1, RemoveIt},     {3, RemoveIt},     {5, RemoveIt},     {3, Destroy}, {5, Destroy}};
    for (const auto& c : cases) {
        static const char* const names[] = {"arrange", "scroll", "remove it", "destroy the list"};
        SCOPED_TRACE("line " + std::to_string(c.line) + ", then " + names[c.then]);
        COStandardList* control = MakeList({"a", "b", "c", "d", "e"});
        std::vector<std::string> model{"a", "b", "c", "d", "e"};
        CommonObjectList* list = control->GetCOList();
        ListElementData* data = control->GetNthElement(c.line);
        ICommonObjectCollection* line = data->GetCollection();
        const long mask = data->GetMaskID();
        ASSERT_NE(line, nullptr);

        delete line;
        EXPECT_EQ(data->GetCollection(), nullptr);
        EXPECT_EQ(data->GetMaskID(), 0);
        EXPECT_EQ(control->GetElementByID(mask), nullptr);
        EXPECT_EQ(list->GetFactory()->GetElementByLine(line), nullptr);
        EXPECT_EQ(Children(list), 4) << "the deleted line left the list's children";
        EXPECT_EQ(control->GetNthElement(c.line), data) << "the element stays";
        Tick();

        switch (c.then) {
        case ArrangeAgain: break;
        case Scroll:
            control->ScrollTo(3);
            Tick();
            control->ScrollTo(1);
            Tick();
            break;
        case RemoveIt:
            EXPECT_TRUE(control->RemoveElement(data));
            model.erase(model.begin() + (c.line - 1));
            break;
        case Destroy: Discard(control); continue;
        }
        Arrange(control);
        ExpectIndexMatches(control->GetFactory(), model, "after");
        ExpectShown(control, 50, "after");
        Discard(control);
    }
}

// Random inserts (sorted and after a line), removals at the ends and anywhere, selections and
// scrolls on a shown standard list, against a vector of names.
TEST_F(ListRemovals, AShownListFollowsRandomInsertsAndRemovalsAsAVectorDoes)
{
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 random(seed);
        COStandardList* control = MakeList({});
        std::vector<std::string> model;
        std::string selected; // the model's selected line ("" for none)
        int made = 0;
        for (int step = 0; step < 120; ++step) {
            const int count = int(model.size());
            const int op = int(random() % 8);
            if (op <= 1 || count < 3) {
                const std::string text = Name(int(random() % 900) + 100);
                if (std::find(model.begin(), model.end(), text) != model.end())
                    continue;
                ASSERT_NE(control->AddData(text.c_str(), "", 0, false, false), nullptr);
                model.insert(model.begin() + std::ptrdiff_t(SortedPlace(model, text)), text);
            } else if (op == 2) {
                // Unsorted, after a line; the model keeps it there.
                const int at = int(random() % unsigned(count));
                const std::string text = "x" + std::to_string(made++);
                control->InsertData(text.c_str(), "", 0, false, false, control->GetNthElement(at + 1));
                model.insert(model.begin() + at + 1, text);
            } else if (op <= 5) {
                const int at = op == 3 ? 0 : op == 4 ? count - 1 : int(random() % unsigned(count));
                ASSERT_TRUE(control->RemoveElement(control->GetNthElement(at + 1)));
                if (model[size_t(at)] == selected)
                    selected.clear();
                model.erase(model.begin() + at);
            } else if (op == 6) {
                const int at = int(random() % unsigned(count));
                control->SelectElement(at + 1);
                selected = model[size_t(at)];
            } else {
                control->ScrollTo(1 + int(random() % unsigned(count)));
            }
            const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step);
            ExpectIndexMatches(control->GetFactory(), model, where.c_str());
            const auto at = std::find(model.begin(), model.end(), selected);
            EXPECT_EQ(control->GetSelectedIndex(0, nullptr), selected.empty() ? 0 : int(at - model.begin()) + 1)
                << where;
            if (random() % 3 == 0) {
                // Sometimes several changes come before an arrangement.
                Arrange(control);
                ExpectShown(control, 50, where.c_str());
            }
            if (HasFatalFailure())
                return;
        }
        Discard(control);
    }
}

// After inserts and removals alone an arrangement moves only the lines they moved and measures
// only the new ones; it must leave every line, every mask, the content's box, the scroll and the
// window's pixels where placing and measuring every line again would, over several such
// arrangements in a row: with icons reaching above their lines, and in a list of width 0 whose
// lines without an icon have an empty box and tell no place of their own (all of them, when no
// line has an icon). Each mask stands one line height below the one before. Tree lists go the
// same way through children inserted after their parents, sorted adds, collapses and removals of
// lines with their descendants, also at width 0, where connectors reach left of the masks.
TEST_F(ListRemovals, APartialArrangementLeavesEverythingWhereAWholeOneWould)
{
    AddPicture("tall", 8, 50, {0, 255, 0});
    struct Case {
        int width;
        std::vector<const char*> icons;
        bool tree = false;
    };
    const Case cases[] = {{100, {"", "doc", "tall"}},      {0, {"", "doc", "tall"}},      {0, {""}},
                          {100, {"", "doc", "tall"}, true}, {0, {"", "doc", "tall"}, true}, {0, {""}, true}};
    struct Seen {
        std::vector<std::vector<int>> lines; // x, y, width, height of each line and of its mask, in order
        std::vector<int> content;            // the content's corner and size, the scroll
        std::vector<Rgb> pixels;             // the window and a margin around it
        bool operator==(const Seen& o) const
        {
            return lines == o.lines && content == o.content && pixels == o.pixels;
        }
    };
    const auto see = [this](COStandardList* control) {
        Seen seen;
        CommonObjectList* list = control->GetCOList();
        int n = 0, top = 0;
        for (ListElementData* data = control->GetFactory()->GetFirstElement(); data; data = data->GetNext()) {
            ++n;
            ICommonObjectCollection* line = data->GetCollection();
            CommonObjectMask* mask = data->GetMask();
            // A line whose widgets have no size has no box, and so no corner to compare.
            const bool boxed = line && line->GetWidth() > 0 && line->GetHeight() > 0;
            const POINT pos = boxed ? line->GetPos() : POINT{-1, -1};
            const POINT at = mask ? mask->GetPos() : POINT{-1, -1};
            seen.lines.push_back({int(pos.x), int(pos.y), line ? line->GetWidth() : -1, line ? line->GetHeight() : -1,
                                  int(at.x), int(at.y), mask ? mask->GetWidth() : -1});
            if (n == 1)
                top = int(at.y);
            EXPECT_EQ(int(at.y), top - 20 * (n - 1)) << "mask of line " << n << ", 20 below the one before";
        }
        seen.content = {int(list->GetViewPos().x), int(list->GetViewPos().y), list->GetViewWidth(),
                        list->GetViewHeight(), list->GetScrollPosY()};
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 120; ++x)
                seen.pixels.push_back(Pixel(x, y));
        return seen;
    };
    for (const Case& c : cases)
        for (unsigned seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE(testing::Message() << (c.tree ? "tree, " : "") << "width " << c.width << ", "
                                            << c.icons.size() << " icons, seed " << seed);
            std::mt19937 random(seed);
            auto* tree = c.tree ? new COTreeViewList(manager) : nullptr;
            COStandardList* control = Keep(tree ? tree : new COStandardList(manager));
            control->Init(10, 10, c.width, 60, "Line", 20, kNormal, kSelected, -1, -1, false, -1, -1);
            // A tree line: a root, or a child of the line at `parent` (at level 3, its sibling).
            const auto node = [&](int parent, const std::string& text, const char* icon) {
                auto* up = static_cast<ListElementTreeViewData*>(parent ? control->GetNthElement(parent) : nullptr);
                if (up && up->GetLevel() >= 3)
                    up = up->GetParent();
                return new ListElementTreeViewData(up, true, false, text.c_str(), icon, 0, false, false);
            };
            for (const char* text : {"a", "b", "c"})
                tree ? tree->AddData(node(0, text, "")) : control->AddData(text, "", 0, false, false);
            Arrange(control);
            int made = 0, arrangements = 0;
            for (int step = 0; step < 150; ++step) {
                const int count = control->GetFactory()->GetCountElements();
                const int op = int(random() % 8);
                if (op <= 2 || count < 2) {
                    // After a line or at the head, with or without an icon; in a tree, a child
                    // right after its parent or a root at the head.
                    const int at = int(random() % unsigned(count + 1));
                    const std::string text = "x" + std::to_string(made++);
                    const char* icon = c.icons[random() % c.icons.size()];
                    auto* after = static_cast<ListElementStandardData*>(at ? control->GetNthElement(at) : nullptr);
                    ASSERT_NE(tree ? tree->InsertData(node(at, text, icon), after)
                                   : control->InsertData(text.c_str(), icon, 0, false, false, after),
                              nullptr);
                } else if (op == 3) {
                    const std::string text = Name(int(random() % 900) + 100);
                    ASSERT_NE(tree ? tree->AddData(node(int(random() % unsigned(count + 1)), text, ""))
                                   : control->AddData(text.c_str(), "", 0, false, false),
                              nullptr);
                } else if (op == 6 && tree) {
                    tree->RemoveTreeChilds(tree->GetNthElement(1 + int(random() % unsigned(count))), random() % 2);
                } else if (op <= 6) {
                    const int at = op == 4 ? 1 : op == 5 ? count : 1 + int(random() % unsigned(count));
                    ASSERT_TRUE(control->RemoveElement(control->GetNthElement(at)));
                } else {
                    control->ScrollTo(1 + int(random() % unsigned(count)));
                }
                if (random() % 3 != 0)
                    continue;
                Arrange(control);
                if (++arrangements % 2)
                    continue; // the next arrangement starts from this partial one
                const Seen partial = see(control);
                control->GetCOList()->SetChanged(true);
                Arrange(control);
                const Seen whole = see(control);
                ASSERT_TRUE(partial == whole) << "step " << step;
            }
            Discard(control);
        }
}

class TreeRemovals : public ListRemovals {
protected:
    struct Line {
        std::string name;
        int level;
    };
    // Appends children of `parent` after `after` in order; returns the last one.
    ListElementTreeViewData* AddChildren(COTreeViewList* tree, ListElementTreeViewData* parent,
                                         ListElementStandardData* after, const std::vector<std::string>& names)
    {
        ListElementTreeViewData* last = nullptr;
        for (const std::string& name : names) {
            auto* child = new ListElementTreeViewData(parent, true, false, name.c_str(), "", 0, false, false);
            EXPECT_NE(tree->InsertData(child, after), nullptr);
            after = last = child;
        }
        return last;
    }
    static std::vector<std::string> Names(const std::vector<Line>& model)
    {
        std::vector<std::string> names;
        for (const Line& line : model)
            names.push_back(line.name);
        return names;
    }
};

TEST_F(TreeRemovals, CollapsingAFolderRemovesItsDescendantsAsOneRunAndKeepsTheRestInPlace)
{
    COTreeViewList* tree = MakeList<COTreeViewList>({});
    auto* a = new ListElementTreeViewData(nullptr, true, true, "a", "", 0, false, false);
    auto* m = new ListElementTreeViewData(nullptr, true, true, "m", "", 0, false, false);
    auto* z = new ListElementTreeViewData(nullptr, true, true, "z", "", 0, false, false);
    for (auto* root : {a, m, z})
        tree->AddData(root);
    ListElementTreeViewData* a3 = AddChildren(tree, a, a, {"a1", "a2", "a3"});
    AddChildren(tree, a3, a3, {"a3x", "a3y"});
    AddChildren(tree, m, m, {"m1", "m2", "m3"});
    AddChildren(tree, z, z, {"z1", "z2"});
    std::vector<std::string> model{"a", "a1", "a2", "a3", "a3x", "a3y", "m", "m1", "m2", "m3", "z", "z1", "z2"};
    Arrange(tree);
    ExpectIndexMatches(tree->GetFactory(), model, "built");
    tree->SelectElement(9); // m2
    ASSERT_EQ(std::string(tree->GetNthElement(tree->GetSelectedIndex(0, nullptr))->GetText()), "m2");

    // The nested folder a3 first, then a with what is left of it.
    std::vector<long> goneMasks, goneButtons;
    for (int n : {5, 6}) {
        goneMasks.push_back(tree->GetNthElement(n)->GetMaskID());
        goneButtons.push_back(static_cast<ListElementTreeViewData*>(tree->GetNthElement(n))->GetTreeButtonID());
    }
    EXPECT_EQ(tree->RemoveTreeChilds(a3, true), 2);
    model.erase(model.begin() + 4, model.begin() + 6);
    ExpectIndexMatches(tree->GetFactory(), model, "a3 collapsed");
    EXPECT_EQ(tree->GetSelectedIndex(0, nullptr), 7);
    EXPECT_EQ(tree->RemoveTreeChilds(a, true), 3);
    model.erase(model.begin() + 1, model.begin() + 4);
    Tick();
    ExpectIndexMatches(tree->GetFactory(), model, "a collapsed");
    EXPECT_EQ(tree->GetSelectedIndex(0, nullptr), 4) << "m2 is still selected, three lines up";
    EXPECT_TRUE(a->HasChilds()) << "collapsed, not childless";
    for (long id : goneMasks)
        EXPECT_EQ(CommonObjectBase::FindObjectByID(id), nullptr);
    for (long id : goneButtons) {
        EXPECT_EQ(tree->GetFactory()->GetElementByID(id), nullptr);
        if (id) {
            EXPECT_EQ(CommonObjectBase::FindObjectByID(id), nullptr);
        }
    }
    tree->ScrollTo(3);
    Tick();
    ExpectShown(tree, 105, "a collapsed, scrolled");

    // The last folder: its children end the list.
    EXPECT_EQ(tree->RemoveTreeChilds(z, true), 2);
    model.resize(model.size() - 2);
    Tick();
    ExpectIndexMatches(tree->GetFactory(), model, "z collapsed");
    ExpectShown(tree, 105, "z collapsed");
    EXPECT_EQ(tree->RemoveTreeChilds(z, true), 0) << "nothing left to remove";
    EXPECT_EQ(tree->RemoveTreeChilds(nullptr, true), 0);

    // Expanded again, the folder's new children are numbered and shown after it.
    AddChildren(tree, a, a, {"b1", "b2"});
    model.insert(model.begin() + 1, {"b1", "b2"});
    Arrange(tree);
    ExpectIndexMatches(tree->GetFactory(), model, "a expanded again");
    ExpectShown(tree, 105, "a expanded again");
    listener->seen.clear();
    ClickLine(tree->GetNthElement(6)); // m2
    EXPECT_EQ(Events(EVT_CO_LIST_ITEM_SELECTED), std::vector<long>{6});
    EXPECT_EQ(std::string(tree->GetNthElement(6)->GetText()), "m2");
}

// A plain line (the tree's inherited AddData makes one, as an "All photos" head line) holds no
// tree place: a folder after it is removed with its children, the plain line itself is removed as
// any line is, and a line removed after it hands its flag past it to its sibling before.
TEST_F(TreeRemovals, APlainLineBeforeARemovedTreeLineIsPassedOver)
{
    COTreeViewList* tree = MakeList<COTreeViewList>({});
    auto* all = static_cast<ListElementStandardData*>(tree->InsertData("All photos", "", 0, false, false, nullptr));
    auto* album = new ListElementTreeViewData(nullptr, true, true, "album", "", 0, false, false);
    auto* zoo = new ListElementTreeViewData(nullptr, true, true, "zoo", "", 0, false, false);
    tree->InsertData(album, all);
    tree->InsertData(zoo, album);
    album->SetHasNextSameLevel(true);
    AddChildren(tree, album, album, {"a1", "a2"});
    Arrange(tree);
    ASSERT_TRUE(tree->RemoveElement(album));
    EXPECT_EQ(Texts(tree->GetFactory()), (std::vector<std::string>{"All photos", "zoo"}));
    ASSERT_TRUE(tree->RemoveElement(all));
    ASSERT_TRUE(tree->RemoveElement(zoo));
    ASSERT_TRUE(Texts(tree->GetFactory()).empty());
    // A folder after a plain line between it and the folder before: the earlier folder takes the
    // removed one's flag, as no sibling follows it any more.
    auto* first = new ListElementTreeViewData(nullptr, true, true, "first", "", 0, false, false);
    tree->InsertData(first, nullptr);
    first->SetHasNextSameLevel(true);
    ListElementData* head = tree->InsertData("All photos", "", 0, false, false, first);
    auto* last = new ListElementTreeViewData(nullptr, true, true, "last", "", 0, false, false);
    tree->InsertData(last, static_cast<ListElementStandardData*>(head));
    ASSERT_TRUE(tree->RemoveElement(last));
    EXPECT_FALSE(first->HasNextSameLevel());
    Arrange(tree);
    ExpectShown(tree, 105, "plain line left");
}

// A tree list of five visible lines at (10, 10), 100 x 100: folder f (open: c1, c2, c3) and root
// g, each tree line added in its sorted place; with `plain`, a plain line after c1 as well.
class PlainAmongChildren : public TreeRemovals {
protected:
    void Build(bool plain)
    {
        tree = Keep(new COTreeViewList(manager));
        tree->Init(10, 10, 100, 100, "Line", 20, kNormal, kSelected, -1, -1, false, -1, -1);
        tree->RequestListEvents(listener->GetID());
        f = new ListElementTreeViewData(nullptr, true, true, "f", "", 0, false, false);
        g = new ListElementTreeViewData(nullptr, true, true, "g", "", 0, false, false);
        tree->AddData(f);
        tree->AddData(g);
        for (const char* name : {"c1", "c2", "c3"})
            tree->AddData(new ListElementTreeViewData(f, false, false, name, "", 0, false, false));
        if (plain)
            tree->InsertData("p", "", 0, false, false, tree->GetNthElement(2));
        Arrange(tree);
    }
    // The tree line of that text.
    ListElementTreeViewData* Line(const char* text)
    {
        for (ListElementData* data = tree->GetFactory()->GetFirstElement(); data; data = data->GetNext())
            if (std::string(data->GetText()) == text)
                return dynamic_cast<ListElementTreeViewData*>(data);
        return nullptr;
    }
    // Every line: a tree line as name, level, "+" for the sibling flag and "folder" for the
    // children flag; a plain line by its name alone.
    std::vector<std::string> Shape()
    {
        std::vector<std::string> shape;
        for (ListElementData* data = tree->GetFactory()->GetFirstElement(); data; data = data->GetNext()) {
            auto* node = dynamic_cast<ListElementTreeViewData*>(data);
            shape.push_back(std::string(data->GetText()) +
                            (node ? " " + std::to_string(node->GetLevel()) + (node->HasNextSameLevel() ? "+" : "") +
                                        (node->HasChilds() ? " folder" : "")
                                  : ""));
        }
        return shape;
    }
    std::vector<Rgb> Window()
    {
        std::vector<Rgb> seen;
        for (int y = 10; y < 110; ++y)
            for (int x = 10; x < 110; ++x)
                seen.push_back(Pixel(x, y));
        return seen;
    }

    COTreeViewList* tree = nullptr;
    ListElementTreeViewData* f = nullptr;
    ListElementTreeViewData* g = nullptr;
};

// Removing a plain line placed among an open folder's children takes no line with it: the later
// children stay in order with their levels, the folder keeps its children and its flag, and the
// window shows what a tree that never held the plain line shows.
TEST_F(PlainAmongChildren, RemovingThePlainLineKeepsTheFoldersLaterChildren)
{
    Build(false);
    const std::vector<std::string> without = Shape();
    ASSERT_EQ(without, (std::vector<std::string>{"f 0+ folder", "c1 1+", "c2 1+", "c3 1", "g 0 folder"}));
    const std::vector<Rgb> drawn = Window();
    ASSERT_GT(std::count(drawn.begin(), drawn.end(), Rgb{255, 255, 0}), 0) << "connectors and sibling lines";
    Discard(tree);

    Build(true);
    ASSERT_EQ(Texts(tree->GetFactory()), (std::vector<std::string>{"f", "c1", "p", "c2", "c3", "g"}));
    ASSERT_TRUE(tree->RemoveElement(tree->GetNthElement(3)));
    EXPECT_EQ(Shape(), without);
    Arrange(tree);
    ExpectIndexMatches(tree->GetFactory(), Texts(tree->GetFactory()), "p removed");
    EXPECT_TRUE(Window() == drawn) << "the tree's lines are drawn as without the plain line";
}

// The plain line belongs to no folder: collapsing the folder takes its children past the plain
// line and leaves the plain line after the folder; expanding again puts the children right under
// the folder, before the plain line, and the folder shows itself open; removing the folder removes
// its children, not the plain line.
TEST_F(PlainAmongChildren, TheFoldersCollapseAndRemovalTakeItsChildrenAndLeaveThePlainLine)
{
    Build(true);
    tree->SelectElement(3); // p
    EXPECT_EQ(tree->RemoveTreeChilds(f, true), 3);
    EXPECT_EQ(Shape(), (std::vector<std::string>{"f 0+ folder", "p", "g 0 folder"}));
    auto* factory = static_cast<ListElementTreeViewFactory*>(tree->GetFactory());
    EXPECT_FALSE(factory->IsTreeExpanded(f));
    EXPECT_EQ(tree->GetSelectedIndex(0, nullptr), 2) << "the plain line stays selected";
    Tick();
    ExpectIndexMatches(tree->GetFactory(), Texts(tree->GetFactory()), "collapsed");

    for (const char* name : {"c3", "c1", "c2"})
        tree->AddData(new ListElementTreeViewData(f, false, false, name, "", 0, false, false));
    EXPECT_EQ(Shape(), (std::vector<std::string>{"f 0+ folder", "c1 1+", "c2 1+", "c3 1", "p", "g 0 folder"}));
    EXPECT_TRUE(factory->IsTreeExpanded(f));
    Arrange(tree);
    ExpectIndexMatches(tree->GetFactory(), Texts(tree->GetFactory()), "expanded again");

    ASSERT_TRUE(tree->RemoveElement(f));
    EXPECT_EQ(Shape(), (std::vector<std::string>{"p", "g 0 folder"}));
    Arrange(tree);
    ExpectIndexMatches(tree->GetFactory(), Texts(tree->GetFactory()), "folder removed");
    EXPECT_EQ(tree->GetSelectedIndex(0, nullptr), 1);
}

// Plain lines before the first root, between a folder and the next root and after the last root
// (a head line, a separator, a footer) stay where they stand as folders open and roots come: a
// folder's children come right under it, a root that sorts last goes before the footer.
TEST_F(PlainAmongChildren, PlainLinesAfterAFoldersLastLineStayAfterWhatIsAddedThere)
{
    Build(false);
    tree->RemoveTreeChilds(f, false);
    tree->InsertData("all", "", 0, false, false, nullptr);
    tree->InsertData("sep", "", 0, false, false, f);
    tree->InsertData("end", "", 0, false, false, g);
    ASSERT_EQ(Shape(), (std::vector<std::string>{"all", "f 0+ folder", "sep", "g 0 folder", "end"}));
    for (const char* name : {"c2", "c1"})
        tree->AddData(new ListElementTreeViewData(f, false, false, name, "", 0, false, false));
    tree->AddData(new ListElementTreeViewData(g, false, false, "d1", "", 0, false, false));
    tree->AddData(new ListElementTreeViewData(nullptr, false, false, "h", "", 0, false, false)); // a file: last
    tree->AddData(new ListElementTreeViewData(nullptr, false, true, "a", "", 0, false, false));  // a folder: first
    EXPECT_EQ(Shape(), (std::vector<std::string>{"all", "a 0+", "f 0+ folder", "c1 1+", "c2 1", "sep", "g 0+ folder",
                                                 "d1 1", "h 0", "end"}));
    auto* factory = static_cast<ListElementTreeViewFactory*>(tree->GetFactory());
    EXPECT_TRUE(factory->IsTreeExpanded(f));
    EXPECT_TRUE(factory->IsTreeExpanded(g));
    Arrange(tree);
    ExpectIndexMatches(tree->GetFactory(), Texts(tree->GetFactory()), "added");
}

// What asks whether the folder is open, which lines are its children and which sibling a line has
// next looks past a plain line standing among the children, also right after the folder.
TEST_F(PlainAmongChildren, TheFoldersStateChildrenAndFlagsLookPastThePlainLine)
{
    Build(false);
    tree->InsertData("p", "", 0, false, false, f);
    auto* factory = static_cast<ListElementTreeViewFactory*>(tree->GetFactory());
    EXPECT_TRUE(factory->IsTreeExpanded(f));
    EXPECT_EQ(tree->GetElementFromText("c3", false, f), Line("c3"));
    EXPECT_EQ(tree->GetElementFromText("p", false, f), nullptr) << "not a child";
    tree->SelectElement(1);
    listener->seen.clear();
    Char(tree, '-');
    EXPECT_EQ(Events(EVT_CO_LIST_TREE_TOGGLE), std::vector<long>{1}) << "- asks to collapse the open folder";

    // Sorted adds around the plain line: it stays right after the line before it.
    for (const char* name : {"c0", "c2a", "c4"})
        tree->AddData(new ListElementTreeViewData(f, false, false, name, "", 0, false, false));
    EXPECT_EQ(Shape(), (std::vector<std::string>{"f 0+ folder", "p", "c0 1+", "c1 1+", "c2 1+", "c2a 1+", "c3 1+",
                                                 "c4 1", "g 0 folder"}));
    // Removing children one by one: the folder has children until its last one goes.
    for (const char* name : {"c0", "c1", "c2", "c2a", "c4", "c3"}) {
        ASSERT_TRUE(tree->RemoveElement(Line(name))) << name;
        EXPECT_EQ(f->HasChilds(), std::string(name) != "c3") << name;
    }
    EXPECT_EQ(Shape(), (std::vector<std::string>{"f 0+", "p", "g 0 folder"}));
    EXPECT_FALSE(factory->IsTreeExpanded(f));
    Arrange(tree);
    ExpectIndexMatches(tree->GetFactory(), Texts(tree->GetFactory()), "children removed");
}

// A tree line goes only where it lies under its parent and splits no folder from its lines:
// elsewhere InsertData refuses it and the tree stays as it was. Around f (c1, p, c2, c3) and g;
// the plain line p belongs to no folder, so a line of c1 may follow it.
TEST_F(PlainAmongChildren, AnInsertThatWouldSplitAFolderOrLeaveItsParentIsRefused)
{
    Build(true);
    const std::vector<std::string> before = Texts(tree->GetFactory());
    auto* stranger = new ListElementTreeViewData(nullptr, true, true, "stranger", "", 0, false, false);
    const struct {
        const char* parent; // null for a root
        const char* after;  // null for the head
        bool placed;
    } rows[] = {
        {nullptr, nullptr, true}, {nullptr, "c3", true},   {nullptr, "g", true},
        {nullptr, "f", false},    {nullptr, "c1", false},  {nullptr, "p", false},
        {"f", "f", true},         {"f", "c1", true},       {"f", "p", true},     {"f", "c3", true},
        {"f", nullptr, false},    {"f", "g", false},       {"g", "g", true},     {"g", "c3", false},
        {"c1", "c1", true},       {"c1", "p", true},      {"c1", "c2", false},  {"stranger", "c3", false},
    };
    for (const auto& row : rows) {
        const std::string name = std::string(row.parent ? row.parent : "root") + " after " +
                                 (row.after ? row.after : "head");
        ListElementTreeViewData* parent =
            !row.parent ? nullptr : std::string(row.parent) == "stranger" ? stranger : Line(row.parent);
        ListElementStandardData* after = nullptr;
        for (ListElementData* data = tree->GetFactory()->GetFirstElement(); data && row.after; data = data->GetNext())
            if (std::string(data->GetText()) == row.after)
                after = static_cast<ListElementStandardData*>(data);
        auto* line = new ListElementTreeViewData(parent, false, false, "new", "", 0, false, false);
        ListElementStandardData* placed = tree->InsertData(line, after);
        EXPECT_EQ(placed != nullptr, row.placed) << name;
        if (placed) {
            EXPECT_TRUE(tree->RemoveElement(line)) << name;
        } else {
            delete line;
        }
        EXPECT_EQ(Texts(tree->GetFactory()), before) << name;
    }
    delete stranger;
}

// A root InsertData would have put between c1 and c2 is refused, so removing f takes all its
// children: none is left naming f when the lines are built again.
TEST_F(PlainAmongChildren, RemovingAFolderAfterARefusedSplitLeavesNoChildBehind)
{
    Build(true);
    auto* split = new ListElementTreeViewData(nullptr, true, true, "x", "", 0, false, false);
    if (!tree->InsertData(split, Line("c1")))
        delete split;
    ASSERT_TRUE(tree->RemoveElement(f));
    tree->GetCOList()->RedrawList();
    Arrange(tree);
    EXPECT_EQ(Texts(tree->GetFactory()), (std::vector<std::string>{"p", "g"}));
}

// The folder's lines stay under it whoever removes it: the factory itself takes a folder with its
// children (the plain line stays), and refuses a run that would leave a line of a folder in it.
TEST_F(PlainAmongChildren, NoRemovalLeavesALineNamingARemovedFolder)
{
    Build(true);
    auto* factory = static_cast<ListElementTreeViewFactory*>(tree->GetFactory());
    EXPECT_EQ(factory->RemoveRun(f, 2), 0) << "f and c1, leaving c2 and c3";
    EXPECT_EQ(factory->RemoveRun(Line("c1"), 3), 3) << "c1, p and c2: c3 stays under f";
    EXPECT_EQ(factory->RemoveRun(Line("c3"), 2), 2) << "c3 and g, the last lines";
    EXPECT_EQ(Shape(), (std::vector<std::string>{"f 0+ folder"}));
    AddChildren(tree, f, f, {"d1", "d2"});
    tree->InsertData("q", "", 0, false, false, Line("d1"));
    ASSERT_TRUE(factory->RemoveElement(f));
    EXPECT_EQ(Shape(), (std::vector<std::string>{"q"}));
    tree->GetCOList()->RedrawList();
    Arrange(tree);
    EXPECT_EQ(Children(tree->GetCOList()), 1);
}

// A tree line that counts how often its level is asked for: what a removal looks at.
class LevelCountedLine : public ListElementTreeViewData {
public:
    using ListElementTreeViewData::ListElementTreeViewData;
    int TreeLevel() const override
    {
        ++asked;
        return ListElementTreeViewData::TreeLevel();
    }
    static inline unsigned long asked = 0;
};

// Root lines removed one after another behind an open folder of 1,000 and of 10,000 lines: the
// folder, the line before each on its level, is found without looking at the folder's lines, so
// a removal looks at no more lines after the larger folder than the order tree's height adds.
// Each time the folder takes over the removed line's flag.
TEST_F(TreeRemovals, ARootRemovedAfterAnOpenFolderLooksAtFewLinesWhateverTheFolderHolds)
{
    std::vector<unsigned long> most;
    for (int children : {1000, 10000}) {
        SCOPED_TRACE(children);
        COTreeViewList* tree = MakeList<COTreeViewList>({});
        auto* folder = new LevelCountedLine(nullptr, true, true, "a", "", 0, false, false);
        tree->InsertData(folder, nullptr);
        folder->SetHasNextSameLevel(true);
        ListElementStandardData* after = folder;
        for (int i = 0; i < children; ++i)
            after = tree->InsertData(new LevelCountedLine(folder, false, false, Name(i).c_str(), "", 0, false, false),
                                     after);
        for (int i = 0; i < 10; ++i) {
            auto* root = new LevelCountedLine(nullptr, false, true, ("r" + std::to_string(i)).c_str(), "", 0, false,
                                              false);
            root->SetHasNextSameLevel(i < 9);
            after = tree->InsertData(root, after);
        }
        unsigned long worst = 0;
        for (int i = 0; i < 10; ++i) {
            const unsigned long asked = LevelCountedLine::asked;
            ASSERT_TRUE(tree->RemoveElement(tree->GetNthElement(children + 2)));
            worst = std::max(worst, LevelCountedLine::asked - asked);
            EXPECT_EQ(folder->HasNextSameLevel(), i < 9) << "removal " << i;
        }
        EXPECT_EQ(tree->GetFactory()->GetCountElements(), children + 1);
        most.push_back(worst);
        Discard(tree);
    }
    EXPECT_LE(most[0], 100u);
    EXPECT_LE(most[1], most[0] + 20);
}

// Every line's mask ends where the content ends, however far the line's parts reach left of its
// mask (a child's connector to its parent's next sibling does), and that edge stays put across
// arrangements, collapses and expansions: arranging again changes no mask. A child reaching
// further right widens every mask to the new edge, also when every line is placed again.
TEST_F(TreeRemovals, EveryMaskEndsWithTheContentAndKeepsItsWidthAcrossArrangements)
{
    COTreeViewList* tree = MakeList<COTreeViewList>({});
    auto* a = new ListElementTreeViewData(nullptr, true, true, "a", "", 0, false, false);
    tree->AddData(a);
    for (const char* root : {"m", "z"})
        tree->AddData(new ListElementTreeViewData(nullptr, true, true, root, "", 0, false, false));
    CommonObjectList* list = tree->GetCOList();
    // Each mask's right edge; all of them must be the content's.
    const auto edges = [&](const char* where) {
        SCOPED_TRACE(where);
        const int right = int(list->GetViewPos().x) + list->GetViewWidth();
        EXPECT_GE(right, int(list->GetPos().x) + list->GetWidth()) << "the masks reach the window's edge";
        std::vector<int> widths;
        for (ListElementData* data = tree->GetFactory()->GetFirstElement(); data; data = data->GetNext()) {
            CommonObjectMask* mask = data->GetMask();
            EXPECT_NE(mask, nullptr);
            if (!mask)
                continue;
            EXPECT_EQ(int(mask->GetPos().x) + mask->GetWidth(), right) << data->GetText();
            widths.push_back(mask->GetWidth());
        }
        return std::pair{list->GetViewWidth(), widths};
    };
    AddChildren(tree, a, a, {"a1", "a2", "a3"});
    Arrange(tree);
    const auto expanded = edges("expanded");
    for (int round = 1; round <= 3; ++round) {
        const std::string where = "round " + std::to_string(round);
        Arrange(tree);
        EXPECT_EQ(edges(where.c_str()), expanded) << where << ": arranged again";
        ASSERT_EQ(tree->RemoveTreeChilds(a, true), 3);
        Tick();
        const std::vector<int> kept{expanded.second[0], expanded.second[4], expanded.second[5]};
        EXPECT_EQ(edges((where + ", collapsed").c_str()).second, kept) << "the roots' masks stay as they were";
        AddChildren(tree, a, a, {"a1", "a2", "a3"});
        Arrange(tree);
        EXPECT_EQ(edges((where + ", expanded again").c_str()), expanded) << where;
    }
    // Children six levels deep put their connectors past the masks' edge: the content widens and
    // every mask with it, then stays.
    ListElementTreeViewData* parent = static_cast<ListElementTreeViewData*>(tree->GetNthElement(4)); // a3
    for (int level = 0; level < 6; ++level)
        parent = AddChildren(tree, parent, parent, {"d" + std::to_string(level)});
    Arrange(tree);
    const auto deep = edges("deep");
    EXPECT_GT(deep.first, expanded.first);
    Arrange(tree);
    EXPECT_EQ(edges("deep, arranged again"), deep);
    tree->GetCOList()->SetChanged(true);
    Arrange(tree);
    const auto whole = edges("deep, placed whole");
    Arrange(tree);
    EXPECT_EQ(edges("deep, placed whole, arranged again"), whole);
}

// Random expansions (children inserted after a line), collapses (with and without arranging),
// removals of lines with their descendants, plain lines inserted anywhere (among a folder's
// children too), tree lines inserted anywhere with any parent, and selections on a shown tree,
// against a vector of names and levels. A plain line holds no lines and belongs to no folder: a
// collapse or removal takes exactly the tree lines under the line, up to the next tree line not
// deeper, and leaves every plain line among them. A tree line is placed only under its parent and
// splits no folder from its lines, so every line's parent stays a line of the list before it.
TEST_F(TreeRemovals, AShownTreeFollowsRandomExpandsCollapsesAndRemovalsAsAVectorDoes)
{
    constexpr int kPlain = -1; // the model's level of a plain line
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 random(seed);
        COTreeViewList* tree = MakeList<COTreeViewList>({});
        auto* factory = static_cast<ListElementTreeViewFactory*>(tree->GetFactory());
        std::vector<Line> model;
        std::vector<bool> folder; // the line's has-children flag
        std::string selected;
        int made = 0;
        // The tree lines under line `at`.
        auto descendants = [&](int at) {
            std::vector<int> under;
            if (model[size_t(at)].level == kPlain)
                return under;
            for (size_t i = size_t(at) + 1; i < model.size(); ++i) {
                if (model[i].level != kPlain && model[i].level <= model[size_t(at)].level)
                    break;
                if (model[i].level != kPlain)
                    under.push_back(int(i));
            }
            return under;
        };
        auto erase = [&](const std::vector<int>& lines) {
            for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
                if (model[size_t(*line)].name == selected)
                    selected.clear();
                model.erase(model.begin() + *line);
                folder.erase(folder.begin() + *line);
            }
        };
        for (int step = 0; step < 150; ++step) {
            const int count = int(model.size());
            const int op = int(random() % 8);
            if (op == 0 || count < 2) {
                // A new root line at the end.
                const std::string name = "r" + std::to_string(made++);
                auto* root = new ListElementTreeViewData(nullptr, true, true, name.c_str(), "", 0, false, false);
                tree->InsertData(root, count ? static_cast<ListElementStandardData*>(tree->GetNthElement(count))
                                             : nullptr);
                model.push_back({name, 0});
                folder.push_back(true);
            } else if (op == 1) {
                // Expand a collapsed tree line of level < 3 with 1..6 children.
                const int at = int(random() % unsigned(count));
                if (model[size_t(at)].level == kPlain || !descendants(at).empty() || model[size_t(at)].level >= 3)
                    continue;
                auto* parent = static_cast<ListElementTreeViewData*>(tree->GetNthElement(at + 1));
                std::vector<std::string> names;
                for (int i = 1 + int(random() % 6); i > 0; --i)
                    names.push_back("c" + std::to_string(made++));
                AddChildren(tree, parent, parent, names);
                for (size_t i = 0; i < names.size(); ++i) {
                    model.insert(model.begin() + at + 1 + std::ptrdiff_t(i), {names[i], model[size_t(at)].level + 1});
                    folder.insert(folder.begin() + at + 1 + std::ptrdiff_t(i), true);
                }
            } else if (op == 2) {
                // A plain line after any line or at the head.
                const int at = int(random() % unsigned(count + 1));
                const std::string name = "p" + std::to_string(made++);
                ASSERT_NE(tree->InsertData(name.c_str(), "", 0, false, false, at ? tree->GetNthElement(at) : nullptr),
                          nullptr);
                model.insert(model.begin() + at, {name, kPlain});
                folder.insert(folder.begin() + at, false);
            } else if (op == 3) {
                const int at = int(random() % unsigned(count));
                const std::vector<int> under = descendants(at);
                EXPECT_EQ(tree->RemoveTreeChilds(tree->GetNthElement(at + 1), random() % 2 == 0), int(under.size()));
                erase(under);
            } else if (op == 4) {
                const int at = random() % 2 ? count - 1 : int(random() % unsigned(count));
                std::vector<int> gone = descendants(at);
                gone.insert(gone.begin(), at);
                // The parent: the nearest tree line before, one level up.
                std::string parent;
                for (int i = at - 1; i >= 0 && model[size_t(at)].level > 0 && parent.empty(); --i)
                    if (model[size_t(i)].level == model[size_t(at)].level - 1)
                        parent = model[size_t(i)].name;
                ASSERT_TRUE(tree->RemoveElement(tree->GetNthElement(at + 1)));
                erase(gone);
                for (size_t i = 0; i < model.size(); ++i)
                    if (model[i].name == parent && descendants(int(i)).empty())
                        folder[i] = false;
            } else if (op == 5) {
                const int at = int(random() % unsigned(count));
                tree->SelectElement(at + 1);
                selected = model[size_t(at)].name;
            } else if (op == 6) {
                // A tree line after any line (or at the head) with any tree line (or none) as parent.
                const int at = int(random() % unsigned(count + 1));
                const int up = int(random() % unsigned(count + 1)) - 1;
                if (up >= 0 && model[size_t(up)].level == kPlain)
                    continue;
                const int level = up < 0 ? 0 : model[size_t(up)].level + 1;
                int above = -1, below = -1; // the nearest tree lines: before it one level up, after it
                for (int i = at - 1; i >= 0 && above < 0; --i)
                    if (model[size_t(i)].level != kPlain && model[size_t(i)].level < level)
                        above = i;
                for (int i = at; i < count && below < 0; ++i)
                    if (model[size_t(i)].level != kPlain)
                        below = i;
                const bool fits = above == up && (below < 0 || model[size_t(below)].level <= level);
                const std::string name = "t" + std::to_string(made++);
                const bool hasChildren = random() % 2 == 0;
                auto* line = new ListElementTreeViewData(
                    up < 0 ? nullptr : static_cast<ListElementTreeViewData*>(tree->GetNthElement(up + 1)),
                    hasChildren, true, name.c_str(), "", 0, false, false);
                const bool placed =
                    tree->InsertData(line, at ? static_cast<ListElementStandardData*>(tree->GetNthElement(at))
                                              : nullptr) != nullptr;
                ASSERT_EQ(placed, fits) << "seed " << seed << " step " << step << ": " << name << " after line "
                                        << at << " under line " << up + 1;
                if (!placed) {
                    delete line;
                    continue;
                }
                model.insert(model.begin() + at, {name, level});
                folder.insert(folder.begin() + at, hasChildren);
            } else {
                tree->ScrollTo(1 + int(random() % unsigned(count)));
            }
            const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step);
            std::unordered_set<ListElementData*> earlier; // every line's parent is one of them
            for (ListElementData* data = tree->GetFactory()->GetFirstElement(); data; data = data->GetNext()) {
                auto* node = dynamic_cast<ListElementTreeViewData*>(data);
                if (node && node->GetParent()) {
                    ASSERT_TRUE(earlier.count(node->GetParent())) << where << ": the parent of " << data->GetText();
                }
                earlier.insert(data);
            }
            ExpectIndexMatches(tree->GetFactory(), Names(model), where.c_str());
            int n = 0;
            for (ListElementData* data = tree->GetFactory()->GetFirstElement(); data; data = data->GetNext(), ++n) {
                const Line& line = model[size_t(n)];
                auto* node = dynamic_cast<ListElementTreeViewData*>(data);
                ASSERT_EQ(node ? node->GetLevel() : kPlain, line.level) << where << " line " << n + 1;
                if (!node)
                    continue;
                EXPECT_EQ(node->HasChilds(), folder[size_t(n)]) << where << " line " << n + 1;
                // Open when the next tree line is a child.
                size_t next = size_t(n) + 1;
                while (next < model.size() && model[next].level == kPlain)
                    ++next;
                EXPECT_EQ(factory->IsTreeExpanded(data), next < model.size() && model[next].level == line.level + 1)
                    << where << " line " << n + 1;
            }
            const auto it = std::find_if(model.begin(), model.end(), [&](const Line& l) { return l.name == selected; });
            EXPECT_EQ(tree->GetSelectedIndex(0, nullptr), selected.empty() ? 0 : int(it - model.begin()) + 1) << where;
            if (random() % 3 == 0) {
                Arrange(tree);
                ExpectShown(tree, 105, where.c_str());
            }
            if (HasFatalFailure())
                return;
        }
        Discard(tree);
    }
}

} // namespace
