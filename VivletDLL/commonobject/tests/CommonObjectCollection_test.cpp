/*
 * Tests the collection as a container of widgets: its bounding box, child order, layout passes,
 * text dump, grouping and lifetime. Children form a sibling list under a parent, and changes run
 * both ways through that tree, with moves and matrices going down while kills and rearrangements
 * go up. The box is brought up to date by a recalculation, so tests that change children directly
 * call it before relying on position or size. Managers tie objects to a page and delete that
 * page's trees when they are destroyed.
 */
#include "FakeCommonObjects.h"

#include "commonobject/COLayoutFill.h"
#include "commonobject/CommonObjectCollection.h"
#include "runtime/TransformMatrix.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class Collection : public testing::Test {
protected:
    // A fresh manager is built for each test and outlives the test's local collections, which are
    // destroyed when the body ends. It has no page.
    CommonObjectEventManager manager{nullptr};

    // Children of the collection in list order, as their x positions.
    static std::vector<int> Xs(ICommonObjectCollection* c)
    {
        std::vector<int> xs;
        // Walks the raw sibling list, so dead children are included.
        for (ICommonObject* child = c->GetChild(); child; child = child->GetSibling())
            xs.push_back(child->GetPos().x);
        return xs;
    }
};

TEST_F(Collection, SizeIsTheBoundingBoxOfChildrenWithASize)
{
    CommonObjectCollection collection(&manager);
    EXPECT_EQ(collection.GetPos().x, 0);
    EXPECT_EQ(collection.GetWidth(), 0);
    EXPECT_EQ(collection.GetHeight(), 0);
    auto* a = new FakeWidget(&manager, 10, 10, 20, 20);
    collection.AddObject(a);
    collection.AddObject(new FakeWidget(&manager, 50, 0, 10, 5));
    // With zero width this widget does not count towards the box. The other two span x from 10 to
    // 60 and y from 0 to 30, which gives the position (10,0) and the size 50 by 30.
    collection.AddObject(new FakeWidget(&manager, -500, 900, 0, 7));
    collection.Recalc();
    EXPECT_EQ(collection.GetPos().x, 10);
    EXPECT_EQ(collection.GetPos().y, 0);
    EXPECT_EQ(collection.GetWidth(), 50);
    EXPECT_EQ(collection.GetHeight(), 30);

    // Moving shifts the children by the difference between old and new position, here +90 and
    // +100. The first goes from (10,10) to (100,110), and the zero-width widget moves too, from
    // -500 to -410.
    collection.SetPos(100, 100);
    EXPECT_EQ(a->x, 100);
    EXPECT_EQ(a->y, 110);
    EXPECT_EQ(Xs(&collection), (std::vector<int>{100, 140, -410}));
    EXPECT_EQ(collection.GetPos().x, 100);
    EXPECT_TRUE(collection.IsObjectType(8));
    EXPECT_FALSE(collection.IsObjectType(13));
}

TEST_F(Collection, ChildrenKeepTheirInsertionOrder)
{
    CommonObjectCollection collection(&manager);
    auto* first = new FakeWidget(&manager, 1, 0, 1, 1);
    auto* third = new FakeWidget(&manager, 3, 0, 1, 1);
    collection.AddObject(first);
    collection.AddObject(third);
    // A child is inserted directly after the given sibling, and a null sibling puts it at the
    // front. Starting from 1, 3 the list becomes 1, 2, 3 and then 0, 1, 2, 3.
    collection.AddChild(new FakeWidget(&manager, 2, 0, 1, 1), first);
    collection.AddChild(new FakeWidget(&manager, 0, 0, 1, 1), nullptr);
    EXPECT_EQ(Xs(&collection), (std::vector<int>{0, 1, 2, 3}));
    for (ICommonObject* child = collection.GetChild(); child; child = child->GetSibling())
        EXPECT_EQ(child->GetParent(), &collection);

    FakeWidget stranger(&manager, 9, 9, 1, 1);
    EXPECT_EQ(collection.ExportChild(&stranger), nullptr);
    EXPECT_FALSE(collection.KillChild(&stranger));
    // Exporting unlinks the child without deleting it and clears its parent, so the caller owns it
    // and deletes it below.
    EXPECT_EQ(collection.ExportChild(first), first);
    EXPECT_EQ(first->GetParent(), nullptr);
    EXPECT_EQ(Xs(&collection), (std::vector<int>{0, 2, 3}));
    delete first;
    EXPECT_TRUE(collection.KillChild(third));
    EXPECT_EQ(Xs(&collection), (std::vector<int>{0, 2}));
}

// Asks each child that leaves it where it stands, as a collection keeping its children's places does.
class AskingCollection : public CommonObjectCollection {
public:
    using CommonObjectCollection::CommonObjectCollection;
    ICommonObject* ExportChild(ICommonObject* child) override
    {
        // The position is read before the base call, while the child is still linked.
        if (child)
            asked.push_back(child->GetPos().x);
        return CommonObjectCollection::ExportChild(child);
    }
    std::vector<int> asked;
};

TEST_F(Collection, ADeletedChildLeavesItsCollectionWhileStillWhole)
{
    AskingCollection collection(&manager);
    auto* leaving = new FakeWidget(&manager, 1, 0, 1, 1);
    collection.AddObject(leaving);
    collection.AddObject(new FakeWidget(&manager, 2, 0, 1, 1));
    // Deleting a child makes it leave through ExportChild. That has to happen before the derived
    // part is destroyed, as a virtual call would by then no longer reach the widget's own GetPos
    // and the recorded x would not be 1.
    delete leaving;
    EXPECT_EQ(collection.asked, std::vector<int>{1}) << "the child answered as itself";
    EXPECT_EQ(Xs(&collection), std::vector<int>{2});
}

TEST_F(Collection, DeadChildrenAreSkippedByLivingWalksAndLayouts)
{
    CommonObjectCollection collection(&manager);
    auto* dead = new FakeWidget(&manager, 0, 0, 5, 5);
    dead->dead = true;
    dead->resizable = true;
    auto* alive = new FakeWidget(&manager, 0, 0, 5, 5);
    alive->resizable = true;
    collection.AddObject(dead);
    collection.AddObject(alive);
    EXPECT_EQ(collection.GetChild(), dead);
    EXPECT_EQ(collection.GetFirstLivingChild(), alive);
    // Set directly on the widget, so the collection needs the following Recalc to learn of it. The
    // value 7 differs from the dead child's 0 and the layout's 100, which shows where the final
    // position came from: the living child alone sets the box, and the layout area moves there.
    alive->x = 7;
    collection.Recalc();
    // The layout's area moves to the collection's position before it arranges.
    collection.SetLayout(new CONoLayout(100, 100, 30, 40));
    collection.ArrangeSelf();
    EXPECT_EQ(alive->x, 7);
    EXPECT_EQ(alive->width, 30);
    EXPECT_EQ(alive->height, 40);
    EXPECT_EQ(dead->x, 0);
    EXPECT_EQ(dead->width, 5);
}

TEST_F(Collection, AKilledChildRearrangesItsCollectionAndThenTellsTheOuterOne)
{
    auto* outer = new CommonObjectCollection(&manager);
    auto* inner = new CommonObjectCollection(&manager);
    auto* victim = new FakeWidget(&manager, 0, 0, 50, 50);
    auto* other = new FakeWidget(&manager, 0, 0, 10, 10);
    outer->AddObject(inner);
    inner->AddObject(victim);
    inner->AddObject(other);
    inner->Recalc();
    EXPECT_EQ(inner->GetWidth(), 50);
    RecordingObject listener;
    // The listener hangs on the outer collection, so it hears of the kill only if the inner one
    // passes the event up.
    outer->SetNotifyID(listener.GetID());

    // Must be set before OnKilled, because the recalculation it triggers leaves out children by
    // this flag. The box then shrinks from the victim's 50 to the other child's 10. The victim is
    // still allocated afterwards, and its ID is read below.
    victim->dead = true;
    victim->OnKilled();
    EXPECT_EQ(inner->GetWidth(), 10) << "the inner collection recalculated without the dead child";
    ASSERT_FALSE(listener.seen.empty());
    EXPECT_EQ(listener.seen.back().code, EVT_CO_CHILD_KILLED);
    EXPECT_EQ(listener.seen.back().sender, victim->GetID());
    delete outer;
}

TEST_F(Collection, ArrangementPropagatesUpwardsButNotWhileArranging)
{
    auto* outer = new CommonObjectCollection(&manager);
    auto* inner = new CommonObjectCollection(&manager);
    auto* leaf = new FakeWidget(&manager, 0, 0, 10, 10);
    leaf->resizable = true;
    outer->AddObject(inner);
    inner->AddObject(leaf);
    auto* outerWidget = new FakeWidget(&manager, 0, 0, 10, 10);
    outerWidget->resizable = true;
    outer->AddObject(outerWidget);
    outer->SetLayout(new CONoLayout(100, 100, 7, 7));
    inner->SetLayout(new COLayoutSizeOnly(20, 30));

    // The inner layout sizes the leaf to 20, then the request goes up and the outer layout gives
    // its own widget a width of 7.
    inner->ArrangeSelf();
    EXPECT_EQ(leaf->width, 20);
    EXPECT_EQ(outerWidget->width, 7) << "the outer collection arranged because its child did";

    outer->Arrange();
    // Counted over both calls. The downward pass reaches the leaf once, as the inner collection
    // does not start the outer one again while that is arranging.
    EXPECT_EQ(leaf->arranged, 1);
    delete outer;
}

TEST_F(Collection, DumpListsEveryChildOrFailsWhole)
{
    CommonObjectCollection collection(&manager);
    auto* a = new FakeWidget(&manager, 1, 2, 3, 4);
    auto* b = new FakeWidget(&manager, 5, 6, 7, 8);
    a->dumpText = "A()";
    b->dumpText = "B()";
    collection.AddObject(a);
    collection.AddObject(b);
    // A null buffer makes the call allocate the text with new[], and the caller owns it. A given
    // buffer is filled and returned instead, or null comes back if the text does not fit.
    std::unique_ptr<char[]> text(collection.DumpSequence(false, nullptr, 0));
    ASSERT_NE(text, nullptr);
    // Entries are numbered from 1, and the comma follows the child's text except after the last
    // one.
    EXPECT_STREQ(text.get(), "Wait(0),  // 1. Pos=(1,2), Width=3, Height=4\nA(),\n"
                             "Wait(0),  // 2. Pos=(5,6), Width=7, Height=8\nB()");
    char small[10];
    EXPECT_EQ(collection.DumpSequence(false, small, sizeof small), nullptr);
    char big[200];
    EXPECT_EQ(collection.DumpSequence(false, big, sizeof big), big);
    // One child without a text makes the whole dump null, although the first child could still be
    // dumped.
    b->dumpText = nullptr;
    EXPECT_EQ(collection.DumpSequence(false, nullptr, 0), nullptr);
}

TEST_F(Collection, GroupingMovesTheWholeGroupThroughItsMatrix)
{
    // Declared before the manager that points to it, so it is destroyed after it.
    FakePage page;
    CommonObjectEventManager paged(&page);
    auto* collection = new CommonObjectCollection(&paged);
    auto* child = new FakeWidget(&paged, 10, 10, 5, 5);
    collection->AddObject(child);
    // The cast picks the matrix overload, since a name is accepted too, as below. With a null
    // matrix the page supplies a new one.
    collection->GroupCollection(static_cast<TransformMatrix*>(nullptr));
    EXPECT_NE(child->matrix, nullptr) << "the page's new matrix went to the child";
    auto* late = new FakeWidget(&paged, 0, 0, 1, 1);
    // A child added after grouping receives the group's matrix as well.
    collection->AddObject(late);
    EXPECT_EQ(late->matrix, child->matrix);

    auto* moved = new TransformMatrix(100, 200);
    page.AddTransformMatrix(moved);
    collection->SetTransformMatrix(moved);
    POINT offset = collection->GetGroupOffset();
    EXPECT_EQ(offset.x, 100);
    EXPECT_EQ(offset.y, 200);

    CommonObjectCollection pageless(&manager);
    // The manager has no page to ask for a matrix, so grouping by name leaves the offset at 0.
    pageless.GroupCollection("Anything");
    EXPECT_EQ(pageless.GetGroupOffset().x, 0);
    delete collection;
}

TEST_F(Collection, TheManagerDeletesItsPageTreesAndLeavesOtherOwnersAlone)
{
    auto* page = new CommonObjectEventManager(nullptr);
    auto* tree = new CommonObjectCollection(page);
    auto* leaf = new FakeWidget(page, 0, 0, 1, 1);
    tree->AddObject(leaf);
    // The IDs are saved now because the pointers dangle once the page's manager is deleted; the
    // static lookup still works then.
    long treeID = tree->GetID(), leafID = leaf->GetID();
    auto owned = std::make_unique<CommonObjectCollection>(page);
    // Keeps the manager from deleting a collection that the unique_ptr will delete. The manager
    // clears its own pointer in the object instead of leaving it dangling.
    owned->SetOwnedElsewhere(true);
    // A widget of this page inside another page's tree.
    CommonObjectCollection foreignTree(&manager);
    // Made with this page's manager but placed in a tree of another one. Deleting it with the page
    // would break that tree's list, so it stays linked and merely loses its manager.
    auto* visitor = new FakeWidget(page, 0, 0, 1, 1);
    foreignTree.AddObject(visitor);

    delete page;
    EXPECT_EQ(CommonObjectBase::FindObjectByID(treeID), nullptr);
    EXPECT_EQ(CommonObjectBase::FindObjectByID(leafID), nullptr);
    EXPECT_EQ(owned->GetManager(), nullptr);
    EXPECT_EQ(visitor->GetManager(), nullptr);
    EXPECT_EQ(foreignTree.GetChild(), visitor);
}

} // namespace
