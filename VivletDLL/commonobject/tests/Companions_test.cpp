/*
 * Checks collection variants and a tiled object: a double collection that moves a second one
 * along, a dummy that moves nothing, and a clip that cuts its children off at an area. The first
 * group reads positions straight from fake widgets. The second draws on a running page, where Tick
 * has to run before Row or Column reads the pixels back as letters of a legend.
 */
#include "WidgetPage.h"

#include "commonobject/CommonObjectClip.h"
#include "commonobject/CommonObjectDoubleCollection.h"
#include "commonobject/CommonObjectTiledObject.h"

namespace {

class Companions : public testing::Test {
protected:
    CommonObjectEventManager manager{nullptr};
};

TEST_F(Companions, ADoubleCollectionDragsItsDependentAlongAndForgetsItWhenExported)
{
    auto* dependent = new CommonObjectCollection(&manager);
    auto* inDependent = new FakeWidget(&manager, 100, 100, 5, 5);
    dependent->AddObject(inDependent);
    dependent->Recalc();
    auto double_ = std::make_unique<CommonObjectDoubleCollection>(&manager, dependent);
    auto* own = new FakeWidget(&manager, 10, 20, 5, 5);
    double_->AddObject(own);
    double_->Recalc();
    EXPECT_EQ(double_->GetDependentCollection(), dependent);
    EXPECT_EQ(dependent->GetParent(), nullptr) << "not a child";
    // The double starts at (10, 20), so this is a shift of (5, 10), and the dependent goes by the
    // shift, not to the position: 100 + 5 and 100 + 10.
    double_->SetPos(15, 30);
    EXPECT_EQ(own->x, 15);
    EXPECT_EQ(own->y, 30);
    EXPECT_EQ(inDependent->x, 105);
    EXPECT_EQ(inDependent->y, 110);
    double_->SetPos(15, 30);
    EXPECT_EQ(inDependent->x, 105) << "an unchanged position moves nothing";
    // The ID is read while the dependent surely exists; afterwards the lookup shows whether it
    // survived without touching the pointer.
    const long id = dependent->GetID();
    double_->ExportObject();
    double_.reset();
    EXPECT_EQ(CommonObjectBase::FindObjectByID(id), dependent) << "an exported double leaves its dependent alive";
    delete dependent;

    auto made = std::make_unique<CommonObjectDoubleCollection>(&manager, nullptr);
    EXPECT_NE(made->GetDependentCollection(), nullptr);
}

TEST_F(Companions, ADummyStoresItsPlaceAndSizeAndMovesNothing)
{
    CommonObjectDummy dummy(&manager);
    auto* child = new FakeWidget(&manager, 3, 4, 5, 5);
    dummy.AddObject(child);
    dummy.SetPos(40, 50);
    dummy.SetFixWidth(70);
    dummy.SetFixHeight(80);
    EXPECT_EQ(dummy.GetPos().x, 40);
    EXPECT_EQ(dummy.GetPos().y, 50);
    EXPECT_EQ(dummy.GetWidth(), 70);
    EXPECT_EQ(dummy.GetHeight(), 80);
    EXPECT_EQ(child->x, 3);
    EXPECT_EQ(child->y, 4);
}

const Rgb kBlue{0, 0, 200}, kGrey{128, 128, 128}, kRed{200, 0, 0};

class TiledWidgets : public WidgetPage {};

TEST_F(TiledWidgets, ATiledObjectCoversItsAreaAndTurnsIntoAColour)
{
    PDibPicture* tile = AddPicture("tile", 2, 2, kBlue);
    // Byte 2 of a pixel is its red part, so the blue pixel becomes (200, 0, 200).
    tile->GetDataRow(0, 0)[2] = 200; // one red corner per tile: (0, 0) is red and blue
    auto* tiled = Keep(new CommonObjectTiledObject(manager, 3, "tile", 20, 30, 7, 3));
    Tick();
    const Legend legend{{'B', kBlue}, {'R', {200, 0, 200}}, {'G', kGrey}};
    // Columns 19 to 28 are ten letters: the object fills 20 to 26, and its tiling starts at its
    // own left edge.
    EXPECT_EQ(Row(30, 19, 28, legend), ".RBRBRBR..");
    EXPECT_EQ(Row(31, 19, 28, legend), ".BBBBBBB..");
    EXPECT_TRUE(tiled->IsObjectType(2));
    EXPECT_FALSE(tiled->HasFixedWidth());
    tiled->SetWidth(3);
    Tick();
    EXPECT_EQ(Row(31, 19, 28, legend), ".BBB......");
    tiled->SetColor(128, 128, 128, 0);
    Tick();
    EXPECT_EQ(Row(31, 19, 28, legend), ".GGG......") << "a colour of the tiles' size";
    tiled->SetWidth(5);
    Tick();
    EXPECT_EQ(Row(32, 19, 28, legend), ".GGGGG....");

    auto* missing = Keep(new CommonObjectTiledObject(manager, 3, "nowhere", 20, 30, 7, 3));
    EXPECT_TRUE(missing->IsObjectType(0));
    auto* empty = Keep(new CommonObjectTiledObject(manager));
    // A colour takes the place of existing tiles; an object that never had any keeps type 0.
    empty->SetColor(1, 2, 3, 0);
    EXPECT_TRUE(empty->IsObjectType(0));
}

TEST_F(TiledWidgets, AClipShowsItsChildrenOnlyInsideItsArea)
{
    auto* clip = Keep(new CommonObjectClip(manager, 50, 50, 20, 10, true));
    EXPECT_TRUE(clip->IsObjectType(10));
    EXPECT_FALSE(clip->IsObjectType(8));
    // The child reaches past the area on all four sides, from (40, 45) to beyond (69, 59), so the
    // edges seen are the clip's.
    clip->AddObject(new CommonObjectTiledObject(manager, 4, 40, 45, 50, 30, 200, 0, 0, 0));
    Tick();
    const Legend legend{{'R', kRed}};
    EXPECT_EQ(Row(55, 45, 74, legend), ".....RRRRRRRRRRRRRRRRRRRR.....");
    EXPECT_EQ(Column(60, 45, 64, legend), ".....RRRRRRRRRR.....");
    // The child goes by (10, -10) to start at (50, 35), and the visible columns become 60 to 79.
    clip->SetPos(60, 40);
    Tick();
    EXPECT_EQ(clip->GetPos().x, 60);
    EXPECT_EQ(Row(45, 45, 84, legend), "...............RRRRRRRRRRRRRRRRRRRR.....") << "the children moved along";
    clip->SetClipWidth(5);
    Tick();
    EXPECT_EQ(Row(45, 55, 70, legend), ".....RRRRR......");
    EXPECT_EQ(clip->GetWidth(), 5);

    auto* open = Keep(new CommonObjectClip(manager, 100, 100, 5, 5, false));
    open->AddObject(new CommonObjectTiledObject(manager, 4, 100, 100, 10, 3, 200, 0, 0, 0));
    Tick();
    EXPECT_EQ(Row(101, 99, 111, legend), ".RRRRRRRRRR..") << "a clip that does not clip";
}

TEST_F(TiledWidgets, AClipWhoseAreaWentFirstLeavesItAlone)
{
    auto* clip = new CommonObjectClip(manager, 50, 50, 20, 10, true);
    // The area goes first on purpose; the clip must then notice this and not delete it a second
    // time.
    delete clip->GetClipObject();
    delete clip;
    auto* kept = Keep(new CommonObjectClip(manager, 50, 50, 20, 10, true));
    EXPECT_NE(kept->GetClipObject(), nullptr);
}

} // namespace
