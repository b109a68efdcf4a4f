/*
 * Checks with exact pixel numbers where the layouts put the children of a collection and what size
 * they give them. A test fills the collection with fake widgets, builds a layout over a small box,
 * lets it arrange the collection and compares the children in the order they were added. y grows
 * upwards, so layouts that fill lines from the top hand out falling y values. A layout remembers
 * whether it has changed, which decides if a second arrangement with the same object does
 * anything. Later tests go the other way and ask after which child a given point falls.
 */
#include "FakeCommonObjects.h"

#include "commonobject/COGenericLayout.h"
#include "commonobject/COLayoutColumns.h"
#include "commonobject/COLayoutColumnsFormated.h"
#include "commonobject/COLayoutFill.h"
#include "commonobject/COLayoutGlue.h"
#include "commonobject/COLayoutGrid.h"
#include "commonobject/CommonObjectCollection.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Points = std::vector<std::pair<int, int>>;
using Sizes = std::vector<std::pair<int, int>>;

class Layouts : public testing::Test {
protected:
    CommonObjectEventManager manager{nullptr};
    // Holds the manager's address, so it must stay declared after the manager: it is then built
    // later and destroyed earlier.
    CommonObjectCollection collection{&manager};
    // The widgets in the order Fill added them; expected lists and the child indices in the case
    // tables count in this order.
    std::vector<FakeWidget*> children;

    // Children start at -1, -1, so a coordinate that is still -1 afterwards was not set by the
    // layout. Tests that expect new sizes pass `resizable`.
    void Fill(const Sizes& sizes, bool resizable = false)
    {
        for (auto [w, h] : sizes) {
            auto* child = new FakeWidget(&manager, -1, -1, w, h);
            child->resizable = resizable;
            collection.AddObject(child);
            children.push_back(child);
        }
    }
    Points Positions() const
    {
        Points points;
        for (FakeWidget* child : children)
            points.push_back({child->x, child->y});
        return points;
    }
    Sizes SizesNow() const
    {
        Sizes sizes;
        for (FakeWidget* child : children)
            sizes.push_back({child->width, child->height});
        return sizes;
    }
};

TEST_F(Layouts, FillLayoutsGiveEveryChildTheLayoutSize)
{
    Fill({{1, 1}, {2, 2}}, true);
    CONoLayout fill(5, 6, 30, 40);
    fill.ArrangeCollection(&collection);
    EXPECT_EQ(Positions(), (Points{{5, 6}, {5, 6}}));
    EXPECT_EQ(SizesNow(), (Sizes{{30, 40}, {30, 40}}));
    EXPECT_FALSE(fill.IsChanged());
    // Moved behind the layout's back: the 99 survives as long as the layout sees no reason to
    // arrange again.
    children[0]->x = 99;
    fill.SetPos(1, 1);
    fill.ArrangeCollection(&collection);
    EXPECT_EQ(children[0]->x, 99) << "a pure move leaves the layout unchanged";
    // Marks the layout changed, so the next arrangement applies the position set before and x
    // becomes 1.
    fill.GroupChanged();
    fill.ArrangeCollection(&collection);
    EXPECT_EQ(children[0]->x, 1);

    // Sets sizes only: the children keep the 1, 1 that the fill layout gave them.
    COLayoutSizeOnly size(20, 30);
    size.ArrangeCollection(&collection);
    EXPECT_EQ(SizesNow(), (Sizes{{20, 30}, {20, 30}}));
    EXPECT_EQ(Positions(), (Points{{1, 1}, {1, 1}}));
}

TEST_F(Layouts, CornerLayoutsArrangeAtOnceAndOnEveryMove)
{
    Fill({{20, 10}});
    struct Case {
        bool top;
        // Right edge: 100 - 20 = 80. Top edge: 50 - 10 = 40. SetPos(10, 5) then shifts both
        // results by 10 and 5.
        std::pair<int, int> atStart, afterMove;
    } cases[] = {{false, {80, 0}, {90, 5}}, {true, {80, 40}, {90, 45}}};
    for (const Case& c : cases) {
        std::unique_ptr<COLayout> layout;
        if (c.top)
            layout = std::make_unique<COLayoutRightTop>(&collection, 0, 0, 100, 50);
        else
            layout = std::make_unique<COLayoutRightBottom>(&collection, 0, 0, 100, 50);
        // Nothing calls ArrangeCollection in this test: the constructor, which gets the
        // collection, and SetPos have to place the child themselves.
        EXPECT_EQ(Positions(), (Points{c.atStart})) << c.top;
        layout->SetPos(10, 5);
        EXPECT_EQ(Positions(), (Points{c.afterMove})) << c.top;
    }
}

TEST_F(Layouts, HorizontalGlueSpreadsTheFreeWidthAndCentresVertically)
{
    Fill({{20, 10}, {30, 20}, {10, 4}});
    COLayoutHGlue glue(5, 7, 100, 50);
    glue.ArrangeCollection(&collection);
    // The widths add up to 60, so the 40 left over make two gaps of 20: x is 5, 5 + 20 + 20 = 45,
    // 45 + 30 + 20 = 95. Vertically the children are centred on the tallest one, 20 high, and not
    // in the layout's 50: 7 + (20 - 10) / 2 = 12.
    EXPECT_EQ(Positions(), (Points{{5, 12}, {45, 7}, {95, 15}}));

    COLayoutHGlue tight(5, 7, 0, 50);
    tight.ArrangeCollection(&collection);
    EXPECT_EQ(Positions(), (Points{{5, 12}, {25, 7}, {55, 15}})) << "no width: no gaps";
}

TEST_F(Layouts, GlueWithOneChild)
{
    Fill({{20, 10}});
    COLayoutVGlue vertical(5, 7, 100, 50);
    vertical.ArrangeCollection(&collection);
    // With one child there is no gap to share out. The vertical glue leaves the child untouched,
    // while the horizontal one puts it at the layout's corner.
    EXPECT_EQ(Positions(), (Points{{-1, -1}}));
    COLayoutHGlue horizontal(5, 7, 100, 50);
    horizontal.ArrangeCollection(&collection);
    EXPECT_EQ(Positions(), (Points{{5, 7}}));
}

TEST_F(Layouts, VerticalLayoutsStackUpwards)
{
    Fill({{1, 10}, {1, 20}, {1, 30}}, true);
    COLayoutVGlue glue(3, 0, 40, 100);
    glue.ArrangeCollection(&collection);
    // Heights of 60 in 100 leave two gaps of 20, so y is 0, 0 + 10 + 20 = 30 and 30 + 20 + 20 =
    // 70.
    EXPECT_EQ(Positions(), (Points{{3, 0}, {3, 30}, {3, 70}}));
    EXPECT_EQ(SizesNow(), (Sizes{{40, 10}, {40, 20}, {40, 30}}));
    EXPECT_EQ(children[2]->arranged, 1);

    COLayoutVFixed fixed(4, 10, 25, 0, 15);
    fixed.ArrangeCollection(&collection);
    // The 15 is the step from one child's y to the next, whatever their heights: the third child
    // comes at 40 although the second is 20 high.
    EXPECT_EQ(Positions(), (Points{{4, 10}, {4, 25}, {4, 40}}));
    EXPECT_EQ(children[0]->width, 25);
}

TEST_F(Layouts, GridFillsRowsDownwards)
{
    Fill({{50, 50}, {50, 50}, {50, 50}, {50, 50}}, true);
    COLayoutGrid grid(0, 100, 100, 200, 30, 20);
    grid.ArrangeCollection(&collection);
    // Three cells of 30 fit into the width of 100. The fourth child starts a new row one cell
    // height lower, at 100 - 20 = 80.
    EXPECT_EQ(Positions(), (Points{{0, 100}, {30, 100}, {60, 100}, {0, 80}}));
    EXPECT_EQ(children[0]->width, 30);
    EXPECT_EQ(children[0]->height, 20);
}

TEST_F(Layouts, GenericLayoutPlacesByAnchorInsideTheOffsets)
{
    Fill({{20, 10}});
    struct Case {
        const char* anchor;
        int scrollX, scrollY; // -1: default ranges
        std::pair<int, int> expected;
    } cases[] = {
        {"RT", -1, -1, {75, 35}},
        {"CC", -1, -1, {40, 20}},
        {"LB", -1, -1, {5, 5}},
        {"SS", 1, 3, {22, 12}},
        {"XT", -1, -1, {-1, 35}},
        {"RX", -1, -1, {75, -1}},
    };
    for (const Case& c : cases) {
        // Put back for each case, so that an axis with the anchor 'X', which the layout leaves
        // alone, reads as -1.
        children[0]->x = children[0]->y = -1;
        children[0]->SetGenericLayoutInfo(c.anchor, 5, 5, 5, 5);
        COGenericLayout layout(0, 0, 100, 50);
        if (c.scrollX >= 0) {
            // 'S' places the child by the scroll share of its free way: x is 5 + 70 * 1 / 4 = 22.
            // For y the share counts from the top, so position 3 of 4 leaves a quarter of 30
            // below: 5 + 7 = 12.
            layout.SetScrollX(c.scrollX, 4);
            layout.SetScrollY(c.scrollY, 4);
        }
        layout.ArrangeCollection(&collection);
        EXPECT_EQ(Positions(), (Points{c.expected})) << c.anchor;
    }
}

TEST_F(Layouts, GenericLayoutResizesOnlyWhenChanged)
{
    Fill({{20, 10}}, true);
    children[0]->SetGenericLayoutInfo("LB", 5, 6, 7, 8);
    COGenericLayout layout(0, 0, 100, 50);
    layout.ArrangeCollection(&collection);
    // The first and third offsets come off the width, 100 - 5 - 7 = 88, the second and fourth off
    // the height, 50 - 6 - 8 = 36.
    EXPECT_EQ(SizesNow(), (Sizes{{88, 36}}));
    children[0]->width = 3;
    layout.ArrangeCollection(&collection);
    EXPECT_EQ(children[0]->width, 3);

    COLayoutFixedWidth fixed(0, 0, 100, 50);
    // This layout ignores a new width.
    fixed.SetWidth(10);
    EXPECT_EQ(fixed.GetWidth(), 100);
}

TEST_F(Layouts, ColumnsBreakFullLinesAndAlignAllButTheLast)
{
    struct Case {
        COLayoutColumns::Alignment alignment;
        Points expected;
    } cases[] = {
        {COLayoutColumns::Left, {{0, 90}, {45, 90}, {0, 77}}},
        {COLayoutColumns::Right, {{15, 90}, {60, 90}, {0, 77}}},
        {COLayoutColumns::Centre, {{7, 90}, {52, 90}, {0, 77}}},
        {COLayoutColumns::Block, {{0, 90}, {60, 90}, {0, 77}}},
    };
    Fill({{40, 10}, {40, 10}, {40, 10}});
    for (const Case& c : cases) {
        // Two children and the gap take 40 + 5 + 40 = 85 of 100; a third would need 130 and wraps
        // to 90 - 3 - 10 = 77. The spare 15 goes to the left (Right), half to the left (Centre, 7)
        // or into the gap (Block).
        COLayoutColumns layout(0, 0, 100, 100, 5, 3, c.alignment, COLayoutColumns::Top);
        layout.ArrangeCollection(&collection);
        EXPECT_EQ(Positions(), c.expected) << c.alignment;
    }
}

TEST_F(Layouts, ColumnsFollowLineControl)
{
    Fill({{40, 10}, {40, 10}, {40, 10}});
    children[0]->SetAdditionalData("sLyJI", "p");
    COLayoutColumns layout(0, 0, 100, 100, 5, 3, COLayoutColumns::Left, COLayoutColumns::Top);
    layout.ArrangeCollection(&collection);
    // The empty line has no height of its own and costs only the line gap of 3: 90 becomes 87.
    EXPECT_EQ(Positions(), (Points{{0, 87}, {45, 87}, {0, 74}})) << "a leading 'p' adds one empty line";

    children[0]->SetAdditionalData("sLyJI", "q");
    layout.GroupChanged();
    layout.ArrangeCollection(&collection);
    // 'q' ends the line after its child, so the second child opens the next line although it would
    // have fitted.
    EXPECT_EQ(Positions(), (Points{{0, 90}, {0, 77}, {45, 77}}));
}

TEST_F(Layouts, FixedLineHeightLinesStandOnTheirBottom)
{
    Fill({{40, 20}, {40, 10}, {40, 5}});
    struct Case {
        COLayoutColumns::Alignment alignment;
        const char* control; // of the first child
        Points expected;
    } cases[] = {
        {COLayoutColumns::Left, "", {{0, 68}, {45, 68}, {0, 52}}},
        {COLayoutColumns::Right, "", {{15, 68}, {60, 68}, {60, 52}}},
        {COLayoutColumns::Block, "", {{0, 68}, {60, 68}, {0, 52}}},
        {COLayoutColumns::Left, "r", {{15, 68}, {60, 68}, {0, 52}}},
        {COLayoutColumns::Left, "Rl", {{0, 68}, {45, 68}, {60, 52}}},
        {COLayoutColumns::Left, "q", {{0, 68}, {0, 52}, {45, 52}}},
    };
    for (const Case& c : cases) {
        children[0]->SetAdditionalData("sLyJI", c.control);
        // Lines lie 16 apart whatever the children's heights, at 68 and 52. A small letter aligns
        // only its own line, a capital the lines from there on: "Rl" keeps the first line left and
        // sends the second right. Unlike in COLayoutColumns, Right moves the last line too, to 100
        // - 40 = 60.
        COLayoutColumnsFixedLineHeight layout(0, 0, 100, 100, 5, 16, c.alignment);
        layout.ArrangeCollection(&collection);
        EXPECT_EQ(Positions(), c.expected) << c.alignment << " " << c.control;
    }
}

TEST_F(Layouts, FormatedLinesAlignBothWaysAndRecordTheirLines)
{
    Fill({{40, 20}, {40, 10}, {40, 5}});
    struct Case {
        int x;
        COLayoutColumns::Alignment alignment;
        COLayoutColumns::YAlignment yAlignment;
        Points expected;
    } cases[] = {
        {0, COLayoutColumns::Left, COLayoutColumns::Bottom, {{0, 80}, {45, 80}, {0, 72}}},
        {0, COLayoutColumns::Left, COLayoutColumns::Top, {{0, 80}, {45, 90}, {0, 72}}},
        {0, COLayoutColumns::Left, COLayoutColumns::YCentre, {{0, 80}, {45, 85}, {0, 72}}},
        {0, COLayoutColumns::Right, COLayoutColumns::Bottom, {{15, 80}, {60, 80}, {60, 72}}},
        {10, COLayoutColumns::Left, COLayoutColumns::Bottom, {{10, 80}, {55, 80}, {10, 72}}},
    };
    for (const Case& c : cases) {
        // The tallest child sets the line height, here 20, so the line's bottom is at 80 and the
        // 10 high child stands at 80, 85 or 90. The next line is only 5 high: 80 - 3 - 5 = 72.
        COLayoutColumnsFormated layout(c.x, 0, 100, 100, 5, 3, c.alignment, c.yAlignment);
        layout.ArrangeCollection(&collection);
        EXPECT_EQ(Positions(), c.expected) << c.alignment << " " << c.yAlignment;
        EXPECT_EQ(layout.GetLines(), 2);
    }

    // The collection's own offsets narrow the lines: 86 wide, the third child no longer fits...
    collection.SetGenericLayoutInfo("LB", 7, 4, 7, 0);
    // The 85 of the first two children still fit into 86. The second offset lowers the first line:
    // 100 - 4 - 20 = 76.
    COLayoutColumnsFormated framed(0, 0, 100, 100, 5, 3, COLayoutColumns::Left, COLayoutColumns::Bottom);
    framed.ArrangeCollection(&collection);
    EXPECT_EQ(Positions(), (Points{{7, 76}, {52, 76}, {7, 68}}));
}

TEST_F(Layouts, FormatedLayoutFindsWhereADroppedChildGoes)
{
    Fill({{40, 20}, {40, 10}, {40, 5}});
    COLayoutColumnsFormated layout(0, 0, 100, 100, 5, 3, COLayoutColumns::Left, COLayoutColumns::Bottom);
    struct Case {
        int x, y;
        int after; // index of the child, -1 for first place
    } cases[] = {
        {50, 90, 1}, {10, 90, 0}, {0, 90, -1}, {50, 78, 1}, {50, 75, 2}, {50, 50, 2}, {50, 200, -1},
    };
    for (const Case& c : cases) {
        ICommonObject* expected = c.after < 0 ? nullptr : children[static_cast<size_t>(c.after)];
        EXPECT_EQ(layout.GetObjectBeforePosition(&collection, c.x, c.y), expected) << c.x << "," << c.y;
    }
    int width = 0, height = 0;
    // The last two arguments are added to the content: 85 + 2 wide and 20 + 3 + 5 + 3 high.
    EXPECT_TRUE(layout.Recalc(&collection, width, height, 2, 3));
    EXPECT_EQ(width, 87);
    EXPECT_EQ(height, 31);
}

TEST_F(Layouts, BaseLayoutInsertsByRowsFromTheTop)
{
    Fill({{10, 10}, {10, 10}, {10, 10}, {10, 10}});
    children[0]->SetPos(0, 50);
    children[1]->SetPos(20, 50);
    children[2]->SetPos(0, 20);
    children[3]->SetPos(20, 20);
    // Its numbers play no part, as it never arranges: the children's own positions form the rows.
    // A y on a row's top edge, such as 20 + 10 = 30, still belongs to that row.
    COLayoutVFixed any(0, 0, 0, 0, 0);
    struct Case {
        int x, y, after;
    } cases[] = {{25, 30, 3}, {5, 30, 2}, {5, 60, 0}, {-5, 60, -1}};
    for (const Case& c : cases) {
        ICommonObject* expected = c.after < 0 ? nullptr : children[static_cast<size_t>(c.after)];
        EXPECT_EQ(any.GetObjectBeforePosition(&collection, c.x, c.y), expected) << c.x << "," << c.y;
    }
}

TEST_F(Layouts, FreeLayoutKeepsChildrenAtTheirDistanceToTheTop)
{
    Fill({{10, 10}, {10, 10}});
    children[0]->SetPos(0, 50);
    children[1]->SetPos(20, 70);
    COLayoutFree layout(0, 0, 100, 100);
    EXPECT_EQ(layout.GetObjectBeforePosition(&collection, 50, 50), nullptr);
    layout.ArrangeCollection(&collection);
    EXPECT_EQ(Positions(), (Points{{0, 50}, {20, 70}}));
    // The top rises by 50 and the children go up with it once; arranging again must not add the
    // difference a second time.
    layout.SetHeight(150);
    layout.ArrangeCollection(&collection);
    EXPECT_EQ(Positions(), (Points{{0, 100}, {20, 120}}));
    layout.ArrangeCollection(&collection);
    EXPECT_EQ(Positions(), (Points{{0, 100}, {20, 120}}));

    collection.Recalc();
    int width = 0, height = 40;
    layout.Recalc(&collection, width, height, 99, 99);
    EXPECT_EQ(width, 30);
    EXPECT_EQ(height, 40) << "the box reaches from the children up to the collection's y + 40";
}

TEST_F(Layouts, CollectionsInsertAtAPositionThroughTheirLayout)
{
    Fill({{40, 20}, {40, 10}});
    collection.SetLayout(new COLayoutColumnsFormated(0, 0, 100, 100, 5, 3, COLayoutColumns::Left,
        COLayoutColumns::Bottom));
    collection.ArrangeSelf();
    auto* dropped = new FakeWidget(&manager, 0, 0, 40, 5);
    // The point 30, 81 lies inside the first child, so the new one is chained in right behind it.
    collection.AddObjectAtPosition(dropped, 30, children[0]->y + 1);
    EXPECT_EQ(children[0]->GetSibling(), dropped);
    EXPECT_EQ(dropped->GetSibling(), children[1]);
}

} // namespace
