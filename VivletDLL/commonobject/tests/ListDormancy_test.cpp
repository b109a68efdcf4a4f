// A long list keeps only the lines near its window in the screen's ticks: the others are dormant
// on the screen. Whatever the list goes through (scrolls by lines and by pixels, inserts, sorted
// adds, removals, selections, folders expanded and collapsed with plain lines among their
// children, its clip resized, the control moved, ticks before the arrangement), the window must
// show after each tick what it shows once every line is in the ticks again; and most lines of a
// long list must be dormant.
#include "ListPage.h"

#include "commonobject/CommonObjectClip.h"
#include "commonobject/CommonObjectMask.h"
#include "runtime/LiveScreen.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

class ListDormancy : public ListPage {
protected:
    std::vector<Rgb> Picture()
    {
        std::vector<Rgb> pixels;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                pixels.push_back(Pixel(x, y));
        return pixels;
    }
    // Ticks, then ticks again with every object in the ticks: the pictures must agree. True when
    // some object was dormant. A last tick lays the objects to rest again, so that the next
    // change meets them dormant.
    bool ExpectSameWithEveryLine(const std::string& where)
    {
        LiveScreen* screen = page->GetScreen();
        Page::ClearIdle();
        Tick();
        const bool dormant = screen->GetLiveCount() < screen->GetObjects().size();
        const std::vector<Rgb> kept = Picture();
        screen->AllowDormancy(false);
        Page::ClearIdle();
        Tick();
        const std::vector<Rgb> whole = Picture();
        screen->AllowDormancy(true);
        Page::ClearIdle();
        Tick();
        if (kept != whole) {
            size_t at = 0;
            while (kept[at] == whole[at])
                ++at;
            ADD_FAILURE() << where << ": pixel (" << at % W << ", " << at / W << ") shows " << kept[at] << " instead of "
                          << whole[at];
        }
        return dormant;
    }
};

// Lines show small icons, or icons that reach far above their lines, further than the margin
// kept around the window: a line well below the window still shows in it.
TEST_F(ListDormancy, AListShowsWhatItShowsWithEveryLineInTheTicks)
{
    AddPicture("tall", 4, 400, {0, 255, 0});
    const struct {
        bool treeList;
        const char* icon;
    } rows[] = {{false, "doc"}, {true, "doc"}, {false, "tall"}, {true, "tall"}};
    for (const auto& row : rows)
        for (unsigned seed = 1; seed <= 5; ++seed) {
            const bool treeList = row.treeList;
            const char* const icon = row.icon;
            SCOPED_TRACE(testing::Message() << (treeList ? "tree" : "list") << " with " << icon << " icons, seed "
                                            << seed);
            std::mt19937 random(seed);
            COStandardList* control = treeList ? MakeList<COTreeViewList>({}) : MakeList({});
            auto* tree = dynamic_cast<COTreeViewList*>(control);
            int made = 0;
            const auto name = [&made] { return "x" + std::to_string(made++); };
            const auto addRoot = [&](ListElementData* after) -> ListElementData* {
                if (tree)
                    return tree->InsertData(new ListElementTreeViewData(nullptr, true, true, name().c_str(), icon, 0,
                                                                        false, false),
                                            static_cast<ListElementStandardData*>(after));
                return control->InsertData(name().c_str(), made % 3 ? "" : icon, 0, false, false, after);
            };
            for (int i = 0; i < 120; ++i)
                addRoot(control->GetNthElement(i));
            control->ArrangeList();
            int dormantTicks = 0;
            for (int step = 0; step < 80; ++step) {
                const int count = control->GetFactory()->GetCountElements();
                const int op = int(random() % 11);
                CommonObjectList* list = control->GetCOList();
                if (op == 0 || count < 10) {
                    addRoot(count ? control->GetNthElement(int(random() % unsigned(count)) + 1) : nullptr);
                } else if (op == 1) {
                    if (tree) {
                        // A folder of 1 to 12 children, with plain lines among them now and then
                        // (a collapse takes the children between them as several runs), or a
                        // collapse.
                        ListElementData* line = tree->GetNthElement(int(random() % unsigned(count)) + 1);
                        auto* parent = dynamic_cast<ListElementTreeViewData*>(line);
                        if (!parent) {
                            tree->RemoveTreeChilds(line, true);
                        } else if (random() % 2 && parent->GetLevel() < 3) {
                            ListElementData* after = parent;
                            for (int i = 1 + int(random() % 12); i > 0; --i) {
                                auto* child = new ListElementTreeViewData(parent, true, false, name().c_str(), "", 0,
                                                                          false, false);
                                tree->InsertData(child, static_cast<ListElementStandardData*>(after));
                                after = child;
                                if (random() % 4 == 0)
                                    after = tree->InsertData(name().c_str(), "", 0, false, false, after);
                            }
                        } else {
                            tree->RemoveTreeChilds(parent, random() % 2 == 0);
                        }
                    } else {
                        control->AddData(name().c_str(), "", 0, false, false);
                    }
                } else if (op == 2) {
                    control->RemoveElement(control->GetNthElement(int(random() % unsigned(count)) + 1));
                } else if (op == 3) {
                    control->ScrollTo(1 + int(random() % unsigned(count)));
                } else if (op == 4) {
                    list->ScrollToY(int(random() % unsigned(count * 20 + 40)), true);
                } else if (op == 5) {
                    list->ScrollToY(list->GetScrollPosY() + int(random() % 41) - 20, true);
                } else if (op == 6) {
                    ClickLine(control->GetNthElement(1 + int(random() % unsigned(count))));
                } else if (op == 7) {
                    control->GetClip()->SetClipHeight(20 + int(random() % 120));
                } else if (op == 8) {
                    control->SetPos(int(random() % 40), int(random() % 60));
                } else if (op == 9) {
                    control->GetNthElement(1 + int(random() % unsigned(count)))->SetChecked(random() % 2 == 0);
                } else {
                    // Many lines at once, at the head.
                    for (int i = int(random() % 30); i > 0; --i)
                        addRoot(nullptr);
                }
                // Mostly arranged, as the controls do; sometimes a tick comes first.
                if (random() % 5)
                    control->ArrangeList();
                if (ExpectSameWithEveryLine("step " + std::to_string(step) + ", op " + std::to_string(op)))
                    ++dormantTicks;
                if (HasFailure())
                    return;
            }
            EXPECT_GT(dormantTicks, 40) << "most ticks leave lines far from the window out";
            widgets.erase(std::find(widgets.begin(), widgets.end(), static_cast<CommonObjectBase*>(control)));
            delete control;
            Tick();
            EXPECT_EQ(page->GetScreen()->GetLiveCount(), page->GetScreen()->GetObjects().size())
                << "the deleted lines left the screen";
        }
}

} // namespace
