/*
 * Runs widgets against a page of a small project archive that is written and loaded for the test,
 * and checks mostly what lands in the screen's pixels. SetUp builds the page and takes its event
 * manager, which the tests pass to the widgets they construct. Changes and mouse input take effect
 * on the screen once Tick has run the page's loop; Row and Pixel then read the result. Widgets
 * given to Keep are deleted before the page, while the window and the fixture's pictures outlive
 * it.
 */
#include "../../runtime/tests/ProjectFixture.h"

#include "ButtonRecords.h"
#include "GlyphFont.h"
#include "DisplayInput.h"
#include "ElementCommandRecords.h"
#include "FakeCommonObjects.h"
#include "PageElementRecords.h"
#include "PageFrame.h"
#include "PageRecords.h"
#include "ScreenDataFiles.h"
#include "ScriptRecords.h"
#include "SpriteRecords.h"
#include "SpriteRowEncoder.h"
#include "SpriteSetRecords.h"

#include "commonobject/CommonObjectButton.h"
#include "commonobject/CommonObjectCollection.h"
#include "commonobject/CommonObjectMask.h"
#include "commonobject/CommonObjectObject.h"
#include "commonobject/CommonObjectText.h"
#include "commonobject/CommonObjectTiledObject.h"
#include "commonobject/OnButtonWithClick.h"
#include "commonobject/PictureReleaseHook.h"
#include "pages/PageCollection.h"
#include "imaging/BitmapPicture.h"
#include "imaging/PDibPicture.h"
#include "pages/DynaPage.h"
#include "pages/DynaText.h"
#include "pages/OnButton.h"
#include "pages/Page.h"
#include "runtime/ActiveObject.h"
#include "runtime/LiveScreen.h"
#include "runtime/TransformMatrix.h"
#include "text/TextObject.h"

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int W = 120, H = 60;
// The second byte of a glyph's pixel. Row takes a pixel for text only when it carries this value,
// and reads the character from the byte before it.
constexpr uint8_t kGreen = kGlyphGreen;

// A running page "Start" of a project archive: the text descriptions "Label" at (10, 20) and
// "Status" at (10, 40) in the glyph font, the object "Star" showing the picture "star" at (30, 30),
// the object "Moon" that keeps (5, 7) from "Star", and the button "Play" at (60, 10) whose click script sets "Status" to "Ai". Mouse input arrives
// through the headless display as SDL would deliver it.
class PageWidgets : public ProjectFixture {
protected:
    // The order is fixed: the page needs the base fixture and a window, and the manager is there
    // only once the page is. If Start fails, the assertion leaves before the page is used.
    void SetUp() override
    {
        ProjectFixture::SetUp();
        window = std::make_unique<PageFrame>("PageWidgetsTestFrame", true);
        ASSERT_NE(Start(), nullptr);
        manager = page->GetEventManager();
        Tick();
    }
    // Also runs after a failed SetUp, hence the check of the page.
    void TearDown() override
    {
        // The widgets work with the page's event manager and sprites, so they go while the page
        // still exists.
        for (CommonObjectBase* widget : widgets)
            delete widget;
        if (page)
            page->Delete();
        // Deletions put off while the widgets and the page went are carried out here, before the
        // base fixture is torn down.
        ActiveObject::FlushDeferredDeletes();
        ProjectFixture::TearDown();
        // The page was created on this window, so the window goes last.
        window.reset();
    }

    // Describes the project through nested callbacks, writes and loads it, and creates the page.
    // The callbacks capture locals by reference, so they have to run before those locals go out of
    // scope. Returns null when the project does not load.
    Page* Start()
    {
        GlyphFont glyphFont;
        ProjectSpec spec;
        spec.firstPage = "Start";
        spec.pages = [&](ArchiveWriter& w, ArchiveWriter::Ref project) {
            DynaPageSpec description;
            description.name = "Start";
            description.project = project;
            description.colorMode = 2;
            description.xSize = W;
            description.ySize = H;
            description.baseObjects = {"Glyphs"};
            // Filled while Label's font is written and used when Status refers to the same font,
            // so Label has to be written first.
            ArchiveWriter::Ref font{};
            description.texts = [&](ArchiveWriter& w) {
                DynaTextSpec label;
                label.name = "Label";
                label.x = 10, label.y = 20, label.zOrder = 3;
                label.font = [&](ArchiveWriter& w) { font = glyphFont.WriteFont(w); };
                WriteDynaText(w, label);
                DynaTextSpec status;
                status.name = "Status";
                status.x = 10, status.y = 40;
                status.font = [&](ArchiveWriter& w) { w.Reference(font); };
                WriteDynaText(w, status);
            };
            description.objects = [](ArchiveWriter& w) {
                DynaObjectSpec star;
                star.name = "Star";
                star.seqName = "star";
                star.x = 30, star.y = 30, star.zOrder = 2;
                WriteDynaObject(w, star);
                // A copy, so Moon shares Star's picture and zOrder. Its position then counts from
                // Star: (5, 7) from (30, 30) gives (35, 37).
                DynaObjectSpec moon = star;
                moon.name = "Moon";
                moon.x = 5, moon.y = 7;
                moon.relativeName = "Star";
                WriteDynaObject(w, moon);
            };
            description.buttons = [](ArchiveWriter& w) {
                ButtonSpec play;
                play.name = "Play";
                play.x = 60, play.y = 10, play.z = 5;
                play.inactive = "play";
                play.sequences["ClickSeq"] = [](ArchiveWriter& w) {
                    WriteDynaSeq(w, [&] { WriteDynaTextCom(w, "Status", "Ai"); });
                };
                WriteDynaButton(w, play);
            };
            WriteDynaPage(w, description);
        };
        spec.spriteSets = [&](ArchiveWriter& w) { glyphFont.WriteSpriteSet(w); };
        Project* project = Load(Write(WriteProjectArchive(spec)));
        // The glyph rows go into a data file of their own, written before the page is created and
        // can draw text.
        ScreenDataFiles::KwcRecord raw;
        raw.raw = glyphFont.rows;
        Write(ScreenDataFiles::Kwc(static_cast<uint32_t>(glyphFont.rows.size()), {raw}), "glyphs.KWC");
        if (!project)
            return nullptr;
        // The descriptions refer to these pictures by name, so they are added before the page is
        // created. The project gets a bare pointer while the fixture keeps ownership. The order
        // makes pictures[1] the one called "play".
        for (const char* name : {"star", "play"}) {
            auto picture = std::make_unique<PDibPicture>(24, 16, 16, 1, 0);
            picture->SetName(name);
            project->AddPicture(picture.get());
            pictures.push_back(std::move(picture));
        }
        page = Page::CreatePage(window->window, project, nullptr, 0, 0, 0, nullptr, nullptr, "Start", "",
                                project->GetCurrentPageSlot(), nullptr, true);
        return page;
    }
    // Registers a widget for deletion in TearDown and returns it with its own type. A widget that
    // the test deletes itself must stay out, or it would be deleted twice.
    template <class T> T* Keep(T* widget)
    {
        widgets.push_back(widget);
        return widget;
    }
    void Tick()
    {
        page->DuringRunLoop(0);
        page->FlushKilledButtons();
    }
    // Screen coordinates (y upward) to the window's client area.
    void Press(int x, int y, bool down)
    {
        // Client rows count downward from the top, hence the flip: y 15 becomes row 60 - 1 - 15 =
        // 44.
        vivlet::test::PressMouse(page->GetPageWindow(), x, H - 1 - y, SDL_BUTTON_LEFT, down);
        Tick();
    }
    void Move(int x, int y)
    {
        vivlet::test::MoveMouse(page->GetPageWindow(), x, H - 1 - y);
        Tick();
    }
    // The characters drawn on row y, one per drawn glyph column.
    std::string Row(int y)
    {
        // Columns without a glyph are skipped, not marked, so the string shows neither the x
        // position nor gaps.
        std::string text;
        BitmapPicture* screen = page->GetScreen()->GetPicture();
        for (int x = 0; x < W; ++x) {
            // The row comes first and the column second. A null result counts as no glyph.
            const uint8_t* p = screen->GetDataRow(y, x);
            if (p && p[1] == kGreen)
                text += static_cast<char>(p[0]);
        }
        return text;
    }
    // Takes x first, unlike GetDataRow, and passes a null result on unchecked, so the coordinates
    // must lie on the screen.
    const uint8_t* Pixel(int x, int y) { return page->GetScreen()->GetPicture()->GetDataRow(y, x); }

    std::unique_ptr<PageFrame> window;
    Page* page = nullptr;
    CommonObjectEventManager* manager = nullptr;
    // Owned here while the project holds bare pointers; freed with the fixture, after TearDown has
    // deleted the page.
    std::vector<std::unique_ptr<PDibPicture>> pictures;
    std::vector<CommonObjectBase*> widgets;
};

TEST_F(PageWidgets, ATextWidgetDrawsItsTextFromThePagesDescription)
{
    // Place and font come from the description "Label", the text from the argument. A width of -1
    // sets no limit.
    auto* text = Keep(new CommonObjectText(manager, KwString("Label"), KwString("Ai"), -1, false));
    ASSERT_NE(text->GetTextObject(), nullptr);
    EXPECT_TRUE(text->IsObjectType(7));
    EXPECT_EQ(page->FindTextA("Label")->GetAO(), nullptr) << "the page's own text stays apart";
    Tick();
    // Row 22 is the third of the five rows from y 20. "A" covers three columns there and "i" one;
    // the remaining column of the width of 5 holds no glyph pixel.
    EXPECT_EQ(Row(22), "AAAi");
    EXPECT_EQ(text->GetPos().x, 10);
    EXPECT_EQ(text->GetPos().y, 20);
    EXPECT_EQ(text->GetWidth(), 5);
    EXPECT_EQ(text->GetHeight(), 5);
    text->SetPos(40, 30);
    Tick();
    // The move has to clear the old place as well as draw the new one.
    EXPECT_EQ(Row(22), "");
    EXPECT_EQ(Row(32), "AAAi");
    EXPECT_EQ(text->GetPos().x, 40);

    // A name without a description still gives a widget that can be called: it has type 0, refuses
    // text and reports -32768 as its zOrder.
    auto* missing = Keep(new CommonObjectText(manager, KwString("Nothing"), KwString("Ai"), -1, false));
    EXPECT_TRUE(missing->IsObjectType(0));
    EXPECT_FALSE(missing->SetText("x", -1, false));
    EXPECT_EQ(missing->GetZOrder(), -32768);
}

TEST_F(PageWidgets, ATextShortenedToAWidthKeepsTheFullText)
{
    auto* text = Keep(new CommonObjectText(manager, KwString("Label"), KwString("0123456789"), 12, false));
    Tick();
    EXPECT_EQ(Row(22), "012") << "three digits and the ellipsis fill 12 pixels";
    EXPECT_STREQ(text->GetTextContent(), "0123456789");
    // The last field is what SetText must return. Ten digits fit into 40 pixels but not into 12,
    // and the last text is shortened as a path.
    struct Case {
        const char* text;
        int width;
        bool asPath, shortened;
    } cases[] = {
        {"0123456789", -1, false, false},
        {"0123456789", 40, false, false},
        {"0123456789", 12, false, true},
        {"ix\\0123\\4567\\89", 12, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text->SetText(c.text, c.width, c.asPath), c.shortened) << c.text << " " << c.width;

    // Without a description nothing is shortened.
    auto* plain = Keep(new CommonObjectText(manager, page->GetDynaPage()->SearchText("Label")->GetFont(), 0,
                                            KwString("0123456789"), 10, 50, 1, 12, false));
    Tick();
    EXPECT_EQ(Row(52), "0123456789");
    EXPECT_FALSE(plain->SetText("0123456789", 12, false));
}

TEST_F(PageWidgets, ATextWidgetInAColourFillsItsGlyphs)
{
    Font* font = page->GetDynaPage()->SearchText("Label")->GetFont();
    Keep(new CommonObjectText(manager, font, 0x3264C801, KwString("i"), 10, 50, 1, -1, false));
    Tick();
    // The colour's upper three bytes land in the pixel in order, 0x32 first. They replace the
    // glyph's character code, so Row could not read this text.
    const uint8_t* p = Pixel(10, 52);
    EXPECT_EQ(std::vector<uint8_t>(p, p + 3), (std::vector<uint8_t>{0x32, 0x64, 0xC8}));
}

TEST_F(PageWidgets, ATextWidgetGoneInATickLeavesNothingDrawnAfterIt)
{
    // A screen redraws its update areas while it shows at least one sprite.
    Keep(new CommonObjectObject(manager, KwString("Star")));
    // Not passed to Keep, because the test deletes it below.
    auto* text = new CommonObjectText(manager, KwString("Label"), KwString("Ai"), -1, false);
    Tick();
    ASSERT_EQ(Row(22), "AAAi");
    delete text;
    // The text's sprite sits in the screen's kill list until the next update, which must not
    // read the freed picture.
    Tick();
    EXPECT_EQ(Row(22), "");
    ActiveObject::FlushDeferredDeletes();
}

TEST_F(PageWidgets, AnObjectWidgetTakesThePagesSpriteOfItsNameAndGivesItBack)
{
    // The page finds the widget's sprite under the same name, so both work on one sprite.
    auto* star = Keep(new CommonObjectObject(manager, KwString("Star")));
    ActiveObject* sprite = star->GetActiveObject();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(page->GetAO("Star"), sprite);
    EXPECT_TRUE(star->HasName("Star"));
    EXPECT_FALSE(star->HasName("star"));
    Tick();
    EXPECT_EQ(star->GetPos().x, 30);
    EXPECT_EQ(star->GetWidth(), 16);
    // The sprite's kill state is read after this, so no tick or flush may come in between that
    // could free it.
    star->KillObject();
    EXPECT_EQ(page->GetAO("Star"), nullptr) << "the page removed it by name";
    EXPECT_NE(sprite->GetKillState(), 0);
    EXPECT_TRUE(star->IsObjectType(0));

    auto* unknown = Keep(new CommonObjectObject(manager, KwString("Nowhere")));
    EXPECT_TRUE(unknown->IsObjectType(0)) << "a name the page does not know";
}

TEST_F(PageWidgets, ACollectionFindsItsObjectWidgetsByTheirSpritesNames)
{
    auto* collection = Keep(new CommonObjectCollection(manager));
    ICommonObject* star = collection->AddObject(new CommonObjectObject(manager, KwString("Star")));
    ICommonObject* moon = collection->AddObject(new CommonObjectObject(manager, KwString("Moon")));
    // A child without a sprite of its own, which the search by name has to pass over.
    collection->AddObject(new CommonObjectCollection(manager));
    struct Case {
        const char* name;
        ICommonObject* found;
    } cases[] = {{"Moon", moon}, {"Star", star}, {"moon", nullptr}, {"Nowhere", nullptr}, {nullptr, nullptr}};
    for (const Case& c : cases)
        EXPECT_EQ(collection->FindChildByName(c.name), c.found) << (c.name ? c.name : "null");
}

TEST_F(PageWidgets, ReleasedPicturesLeaveTheProjectButASpriteSetsPictureStays)
{
    Project* project = page->GetProject();
    // Made with new because the flush deletes it; one of the fixture's own pictures would be
    // deleted a second time by its unique_ptr.
    auto* loaded = new PDibPicture(24, 4, 4, 1, 0);
    loaded->SetName("loaded");
    project->AddPicture(loaded);
    // The sprite set's picture must be found before the release, or finding it afterwards would
    // prove little.
    ASSERT_NE(project->Pic("gA", page->GetScreen(), 0), nullptr);
    long root = page->GetRootCollection()->GetID();
    char names[][8] = {"gA", "loaded", "gone"};
    // A result of 0 means that no hook took the name. The hook is then added and the name sent
    // again, so that the first name is not lost.
    for (char* name : {names[0], names[1], names[2]})
        if (CommonObjectEventManager::SendSimpleEvent(root, EVT_PAGE_ADD_RELEASE_PICTURE, reinterpret_cast<long>(name)) == 0) {
            page->GetRootCollection()->AddHook(new PictureReleaseHook);
            CommonObjectEventManager::SendSimpleEvent(root, EVT_PAGE_ADD_RELEASE_PICTURE, reinterpret_cast<long>(name));
        }
    // The flush works through the gathered names: "loaded" goes, "gA" stays, and "gone", which
    // names no picture, must not disturb it.
    EXPECT_NE(CommonObjectEventManager::SendSimpleEvent(root, EVT_PAGE_FLUSH_PICTURES, 0L), 0);
    EXPECT_EQ(project->Pic("loaded", page->GetScreen(), 0), nullptr) << "removed and deleted";
    EXPECT_NE(project->Pic("gA", page->GetScreen(), 0), nullptr);
}

TEST_F(PageWidgets, AnObjectWidgetOfADescriptionRelativeToAnotherFollowsIt)
{
    auto* star = Keep(new CommonObjectObject(manager, KwString("Star")));
    auto* moon = Keep(new CommonObjectObject(manager, KwString("Moon")));
    ASSERT_NE(moon->GetActiveObject(), nullptr);
    Tick();
    EXPECT_EQ(moon->GetPos().x, 35);
    EXPECT_EQ(moon->GetPos().y, 37);
    // Only Star is moved. Moon follows by its offset: (50, 10) plus (5, 7) gives (55, 17).
    star->SetPos(50, 10);
    Tick();
    EXPECT_EQ(moon->GetPos().x, 55);
    EXPECT_EQ(moon->GetPos().y, 17);
}

// A widget whose sprite went keeps the place it stood at, under its matrix as that moves on, and
// goes where it is put; it has no size, so its collection's box is its other children's.
TEST_F(PageWidgets, AnObjectWidgetLearnsWhenThePageRemovesItsSpriteAndKeepsItsPlace)
{
    auto* collection = Keep(new CommonObjectCollection(manager));
    auto* star = new CommonObjectObject(manager, KwString("Star"));
    // A tiled object, not the page's "Moon". It is the child that still has a size once Star's
    // sprite is gone.
    auto* moon = new CommonObjectTiledObject(manager, 3, 20, 30, 10, 10, 0, 0, 255, 0);
    collection->AddObject(star);
    collection->AddObject(moon);
    ASSERT_NE(star->GetActiveObject(), nullptr);
    // The collection keeps a pointer to this local, so each Reinit below moves the children
    // without another call on the collection.
    TransformMatrix matrix(0, 0);
    collection->SetTransformMatrix(&matrix);
    star->SetPos(50, 10);
    matrix.Reinit(3, 4, 1);
    Tick();
    const POINT stood = star->GetPos(), moonAt = moon->GetPos();
    EXPECT_EQ(stood.x, 53);
    EXPECT_EQ(stood.y, 14);

    // The sprite is removed through the page, not through the widget. The tick and the flush
    // complete the removal, so the values read below cannot come from a living sprite.
    page->RemoveObject("Star");
    Tick();
    ActiveObject::FlushDeferredDeletes();
    EXPECT_TRUE(star->IsObjectType(0));
    EXPECT_EQ(star->GetActiveObject(), nullptr);
    EXPECT_EQ(star->GetPos().x, 53);
    EXPECT_EQ(star->GetPos().y, 14);
    EXPECT_EQ(star->GetWidth(), 0);

    // The widget keeps its place from before the matrix, (50, 10). The new offset (-7, 1)
    // therefore gives (43, 11), not a shift from (53, 14).
    matrix.Reinit(-7, 1, 1);
    EXPECT_EQ(star->GetPos().x, 43) << "under the matrix as it moved";
    EXPECT_EQ(star->GetPos().y, 11);
    collection->SetPos(collection->GetPos().x + 5, collection->GetPos().y - 2);
    EXPECT_EQ(star->GetPos().x, 48) << "moved with its collection";
    EXPECT_EQ(star->GetPos().y, 9);
    // The matrix went from 3 to -7 in x and from 4 to 1 in y, which moves the moon by -10 and -3;
    // the collection adds 5 and -2.
    EXPECT_EQ(moon->GetPos().x, moonAt.x - 10 + 5);
    EXPECT_EQ(moon->GetPos().y, moonAt.y - 3 - 2);
    collection->Recalc();
    EXPECT_EQ(collection->GetPos().x, moon->GetPos().x) << "the box is the moon's alone";
    EXPECT_EQ(collection->GetPos().y, moon->GetPos().y);
    // The matrix ends with this test but the collection lives until TearDown, so the pointer is
    // cleared here.
    collection->SetTransformMatrix(nullptr);
}

// The button's picture covers 16 x 16 pixels from (60, 10), so (65, 15) lies on it. The move gives
// it the focus, the press makes it active, and the click completed by the release runs the script.
TEST_F(PageWidgets, AButtonWidgetByNameRunsTheButtonsClickScript)
{
    auto* play = Keep(new CommonObjectButton(manager, KwString("Play")));
    ASSERT_NE(play->GetOnButton(), nullptr);
    Tick();
    Move(65, 15);
    EXPECT_TRUE(play->HasFocus());
    Press(65, 15, true);
    EXPECT_TRUE(play->IsActive());
    Press(65, 15, false);
    Tick();
    EXPECT_STREQ(page->GetText("Status"), "Ai");
    EXPECT_EQ(Row(42), "AAAi");
}

TEST_F(PageWidgets, ABridgeButtonSendsClicksDoubleClicksAndItsBeginDragToTheReceiver)
{
    RecordingObject receiver;
    // Returns the codes gathered since the last call and empties the list, so an event's data has
    // to be checked before this is called.
    auto codes = [&] {
        std::vector<unsigned> seen;
        for (const SeenEvent& e : receiver.seen)
            seen.push_back(e.code);
        receiver.seen.clear();
        return seen;
    };
    // The picture of 16 x 16 at (80, 30) is hit by (85, 35) and (88, 38) and missed by (20, 5).
    auto* widget = Keep(new CommonObjectButton(manager, 4, pictures[1].get(), pictures[1].get(), pictures[1].get(), 80,
                                               30));
    // The cast is unchecked and rests on this constructor making a button of that class.
    auto* bridge = static_cast<OnButtonWithClick*>(widget->GetOnButton());
    ASSERT_NE(bridge, nullptr);
    bridge->SetClickCallback(receiver.GetID());
    bridge->SetDoubleClickCallback(receiver.GetID());
    Tick();
    Move(85, 35);
    Press(85, 35, true);
    Press(85, 35, false);
    ASSERT_EQ(receiver.seen.size(), 1u);
    // The click carries the mouse position in the page's upward coordinates, packed into one
    // value.
    EXPECT_EQ(receiver.seen[0].data, COPackXY(85, 35));
    EXPECT_EQ(codes(), std::vector<unsigned>{EVT_CO_CLICKED});
    // Pressed again in place and in time.
    Press(85, 35, true);
    Press(85, 35, false);
    // The second click sends the double click first and then a plain click as well.
    EXPECT_EQ(codes(), (std::vector<unsigned>{EVT_CO_DOUBLE_CLICKED, EVT_CO_CLICKED}));

    bridge->SetDnDCallback(receiver.GetID());
    Move(88, 38);
    Press(88, 38, true);
    Move(20, 5);
    Press(20, 5, false);
    // The release outside adds no click, so the drag stays the single event. Its data is the page,
    // not a position.
    ASSERT_EQ(receiver.seen.size(), 1u) << "leaving the button with the mouse held begins the drag";
    EXPECT_EQ(receiver.seen[0].code, unsigned(EVT_CO_BEGIN_DRAG));
    EXPECT_EQ(receiver.seen[0].data, reinterpret_cast<LONG_PTR>(page));
}

} // namespace
