// Pictures a page adds to the project and deletes with itself, shown by other pages: a picture goes
// with the last living page that deletes it or showed it, never under another page's sprite,
// button or filtered picture.
#include "PageProject.h"

#include "ButtonRecords.h"
#include "ElementCommandRecords.h"
#include "PageElementRecords.h"
#include "ScriptRecords.h"
#include "SpriteSetRecords.h"

#include "commonobject/COEvent.h"
#include "commonobject/ComFilterPicture.h"
#include "commonobject/CommonObjectEventManager.h"
#include "commonobject/PictureReleaseHook.h"
#include "imaging/ImagePool.h"
#include "imaging/ObjectPicture.h"
#include "imaging/PDibPicture.h"
#include "pages/COAnimPage.h"
#include "pages/IAnimPage.h"
#include "pages/OnButton.h"
#include "pages/PageCollection.h"
#include "runtime/ActiveObject.h"
#include "runtime/AnimateEntryPoints.h"
#include "runtime/LiveScreen.h"
#include "runtime/Project.h"

#include "win32/Window.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// A picture of a name that counts its deletions.
class CountedPicture : public PDibPicture {
public:
    CountedPicture(const char* name, int& gone) : PDibPicture(24, 6, 6, 1, 0), m_gone(gone)
    {
        BitmapPicture::Clear(0x30, 0x60, 0x90, 0);
        SetName(name);
    }
    ~CountedPicture() override { ++m_gone; }

private:
    int& m_gone;
};

// "Start" is the top page; "Viewer" shows the picture "shot" from its start, as a sprite and on a
// button's face; "Inner" is a plain child page and "Holder" a child page with that button.
class PagePictures : public PageProject {
protected:
    void SetUp() override
    {
        PageProject::SetUp();
        ShowWindow(frame, SW_SHOW);
        DynaPageSpec viewer = PlainPage("Viewer", 64, 48);
        viewer.objects = [](ArchiveWriter& w) {
            DynaObjectSpec object;
            object.name = "Shot";
            object.seqName = "shot";
            object.x = 10, object.y = 10, object.zOrder = 3;
            WriteDynaObject(w, object);
        };
        viewer.buttons = FaceButton;
        viewer.initSeq = [](ArchiveWriter& w) {
            WriteDynaSeq(w, [&] {
                WriteSourceNameCommand(w, "DynaObjectCom", "Shot", 3, 2);
                WriteDynaButtonCom(w, "Face");
            });
        };
        DynaPageSpec holder = PlainPage("Holder", 20, 20);
        holder.buttons = FaceButton;
        project = LoadPages({PlainPage("Start", 64, 48), viewer, PlainPage("Inner", 20, 20), holder});
        ASSERT_NE(project, nullptr);
    }

    static void FaceButton(ArchiveWriter& w)
    {
        ButtonSpec button;
        button.name = "Face";
        button.x = 30, button.y = 20, button.z = 4;
        button.inactive = "shot";
        WriteDynaButton(w, button);
    }

    // A picture of that name the page adds to the project and deletes with itself.
    CountedPicture* Add(Page* page, const char* name = "shot")
    {
        auto* picture = new CountedPicture(name, gone);
        project->AddPicture(picture);
        page->DeletePicOnPageDestruct(picture);
        return picture;
    }

    // Calls fn with the objects part of a face of the page, made for the call.
    static void WithFace(Page* page, const std::function<void(IAnimPageObjects*)>& fn)
    {
        auto* face = new COAnimPage(nullptr, page, false);
        face->AddRef();
        IAnimPageObjects* objects = nullptr;
        face->QueryInterface(IID_IAnimPageObjects, reinterpret_cast<void**>(&objects));
        ASSERT_NE(objects, nullptr);
        fn(objects);
        objects->Release();
        face->Release();
    }

    // Runs the top page's ticks, which draw it and the pages inside it.
    static void Draw(Page* top)
    {
        for (int i = 0; i < 3; ++i)
            top->DuringRunLoop(0);
    }

    Project* project = nullptr;
    int gone = 0;
};

// The page before adds the picture and goes to a page that shows it by its name: the new page is
// made, and shows the picture, while the page before still lives. The picture stays as long as
// the new page lives, and goes with it.
TEST_F(PagePictures, APageShowingThePictureOfThePageItCameFromKeepsItUntilItEnds)
{
    Page* before = MakeTopPage(project, "Start");
    ASSERT_NE(before, nullptr);
    Picture* shot = Add(before);
    before->Goto("Viewer", "");
    before->ProcessNavigation();
    Page* viewer = project->GetCurrentPage();
    ASSERT_NE(viewer, nullptr);
    ASSERT_STREQ(viewer->GetPageName(), "Viewer");
    Draw(viewer);
    EXPECT_EQ(gone, 0) << "the picture the new page shows outlives the page that added it";
    EXPECT_EQ(project->Pic("shot", viewer->GetScreen(), 0), shot);
    OnButton* face = viewer->GetOnButton("Face");
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->GetPicture(OnButton::StateSet0, OnButton::Inactive), shot);
    viewer->Delete();
    EXPECT_EQ(gone, 1) << "and goes with the page that showed it";
    EXPECT_EQ(project->Pic("shot", nullptr, 0), nullptr);
}

// A page that shows the picture of the page before it, adds its own and goes to itself, many times
// over: the pictures of the pages that ended go, at most that of the page before and its own live.
TEST_F(PagePictures, APageGoingToItselfManyTimesKeepsOnlyTheLastPicturesAlive)
{
    Page* page = MakeTopPage(project, "Start");
    ASSERT_NE(page, nullptr);
    int added = 0;
    for (int round = 0; round < 500; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Picture* before = project->Pic("shot", page->GetScreen(), 0);
        Picture* own = Add(page);
        ++added;
        EXPECT_EQ(project->Pic("shot", page->GetScreen(), 0), own) << "the page shows its own";
        if (before) {
            EXPECT_EQ(project->Pic("shot", nullptr, 0), own) << "the newest of the name";
        }
        page->Goto("Start", "");
        page->ProcessNavigation();
        Page* next = project->GetCurrentPage();
        ASSERT_NE(next, nullptr);
        ASSERT_NE(next, page);
        page = next;
        ASSERT_LE(added - gone, 2);
    }
    page->Delete();
    EXPECT_EQ(gone, added);
}

// Pages inside one top page, each ending while the others live: the picture one of them adds goes
// with the last of those that added it or showed it, in whichever order they end.
TEST_F(PagePictures, APictureGoesWithTheLastOfThePagesThatAddedOrShowedIt)
{
    // Pages: 0 the top page, 1 and 2 two pages inside it.
    struct Case {
        const char* what;
        int adds;
        std::vector<int> show;
        std::vector<int> ends;
    } cases[] = {
        {"a page's picture shown by the page beside it, the adding page ending first", 1, {2}, {1, 2, 0}},
        {"a page's picture shown by the page beside it, the showing page ending first", 1, {2}, {2, 1, 0}},
        {"two pages beside the adding one showing it", 1, {2, 0}, {1, 2, 0}},
        {"a child page's picture shown by its mother", 1, {0}, {1, 0}},
        {"a child page's picture shown by itself, ending before its mother", 1, {1}, {1, 0}},
        {"the mother's picture shown by a child page", 0, {1}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gone = 0;
        Page* pages[3] = {MakeTopPage(project, "Start"), nullptr, nullptr};
        ASSERT_NE(pages[0], nullptr);
        pages[1] = pages[0]->ChildPage("Inner", "", 0, 0, 1, nullptr, project, true);
        pages[2] = pages[0]->ChildPage("Inner", "", 30, 20, 2, nullptr, project, true);
        ASSERT_TRUE(pages[1] && pages[2]);
        Picture* shot = Add(pages[c.adds]);
        for (int shower : c.show)
            ASSERT_NE(pages[shower]->CreateObjectOf("shot", 8, 8, 3), nullptr);
        Draw(pages[0]);
        bool living[3] = {true, true, true};
        for (size_t i = 0; i < c.ends.size(); ++i) {
            int ending = c.ends[i];
            pages[ending]->Delete();
            living[ending] = false;
            if (ending == 0)
                living[1] = living[2] = false; // the top page's children go with it
            if (living[0])
                Draw(pages[0]);
            bool shown = false;
            for (int shower : c.show)
                shown = shown || living[shower];
            EXPECT_EQ(gone, shown || living[c.adds] ? 0 : 1) << "after page " << ending << " ended";
            for (int shower : c.show)
                if (living[shower]) {
                    EXPECT_EQ(project->Pic("shot", pages[shower]->GetScreen(), 0), shot);
                }
        }
        EXPECT_EQ(gone, 1);
        EXPECT_EQ(project->Pic("shot", nullptr, 0), nullptr);
    }
}

// A page's sprite, tiled sprite, button and filtered picture made on a picture another page adds:
// that page ends, and the page that built on its picture keeps drawing and calculating.
TEST_F(PagePictures, WhatAPageBuildsOnAnotherPagesPictureOutlivesThatPage)
{
    // Every calculation of a filtered picture here is on the test's thread.
    ComFilterPicture::LockThread();
    struct Unlock {
        ~Unlock() { ComFilterPicture::UnlockThread(); }
    } unlock;
    struct Case {
        const char* what;
        std::function<void(Page*)> build;
        // Runs what the page built after the adding page ended (besides drawing).
        std::function<void(Page*)> use;
    } cases[] = {
        {"a sprite", [](Page* page) { ASSERT_NE(page->CreateObjectOf("shot", 8, 8, 3), nullptr); }, {}},
        {"a sprite given the picture by its name",
            [this](Page* page) {
                ActiveObject* sprite = page->CreateObjectOf("plain", 8, 8, 3);
                ASSERT_NE(sprite, nullptr);
                _AnimateObjectSetPicture(project, sprite, "shot");
            },
            {}},
        {"a tiled sprite",
            [](Page* page) { ASSERT_NE(page->AddObject("Tiles", "shot", 0, 0, nullptr, 3, 1, 15, 15, nullptr), nullptr); },
            {}},
        {"a button's face", [](Page* page) { ASSERT_NE(page->Button("Face"), nullptr); }, {}},
        {"a filtered picture",
            [](Page* page) {
                WithFace(page, [](IAnimPageObjects* objects) {
                    IUnknown* filtered = nullptr;
                    EXPECT_EQ(objects->CreateFilterPicture("Filtered", "shot", &filtered), S_OK);
                    ASSERT_NE(filtered, nullptr);
                    filtered->Release();
                });
                ASSERT_NE(page->CreateObjectOf("Filtered", 8, 8, 3), nullptr);
            },
            [](Page* page) {
                WithFace(page, [](IAnimPageObjects* objects) {
                    EXPECT_EQ(objects->RecalcFilterPicture("Filtered"), S_OK);
                });
                auto* filtered = dynamic_cast<ComFilterPicture*>(page->GetProject()->Pic("Filtered", page->GetScreen(), 0));
                ASSERT_NE(filtered, nullptr);
                EXPECT_EQ(filtered->GetXSize(), 6) << "calculated from its source";
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gone = 0;
        int plainGone = 0;
        Page* top = MakeTopPage(project, "Start");
        ASSERT_NE(top, nullptr);
        Page* adding = top->ChildPage("Inner", "", 0, 0, 1, nullptr, project, true);
        Page* building = top->ChildPage("Holder", "", 30, 20, 2, nullptr, project, true);
        ASSERT_TRUE(adding && building);
        Picture* shot = Add(adding);
        auto* plain = new CountedPicture("plain", plainGone);
        project->AddPicture(plain);
        building->DeletePicOnPageDestruct(plain);
        c.build(building);
        Draw(top);
        adding->Delete();
        Draw(top);
        if (c.use)
            c.use(building);
        Draw(top);
        EXPECT_EQ(gone, 0);
        EXPECT_EQ(project->Pic("shot", building->GetScreen(), 0), shot);
        top->Delete();
        EXPECT_EQ(gone, 1);
        EXPECT_EQ(plainGone, 1);
    }
}

// A page shows a filtered picture another page made on a picture of its own, whether or not it
// shows the source as well: the source lives as long as the filtered picture does, and goes after it.
TEST_F(PagePictures, AFilteredPictureAnotherPageShowsKeepsItsSourceUntilItGoes)
{
    ComFilterPicture::LockThread();
    struct Unlock {
        ~Unlock() { ComFilterPicture::UnlockThread(); }
    } unlock;
    // A source that notes whether the filtered picture on it still lived when it went.
    struct Source : CountedPicture {
        Source(int& gone, bool& beforeFiltered) : CountedPicture("shot", gone), m_beforeFiltered(beforeFiltered) { }
        ~Source() override { m_beforeFiltered = filtered.Alive(); }
        LifeWatch filtered;
        bool& m_beforeFiltered;
    };
    struct Case {
        const char* what;
        std::vector<const char*> shown;
    } cases[] = {
        {"the filtered picture only", {"Filtered"}},
        {"the filtered picture, then its source", {"Filtered", "shot"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gone = 0;
        bool sourceBeforeFiltered = false;
        Page* top = MakeTopPage(project, "Start");
        ASSERT_NE(top, nullptr);
        Page* making = top->ChildPage("Inner", "", 0, 0, 1, nullptr, project, true);
        Page* showing = top->ChildPage("Holder", "", 30, 20, 2, nullptr, project, true);
        ASSERT_TRUE(making && showing);
        auto* source = new Source(gone, sourceBeforeFiltered);
        project->AddPicture(source);
        making->DeletePicOnPageDestruct(source);
        WithFace(making, [](IAnimPageObjects* objects) {
            IUnknown* made = nullptr;
            ASSERT_EQ(objects->CreateFilterPicture("Filtered", "shot", &made), S_OK);
            made->Release();
        });
        auto* filtered = dynamic_cast<ComFilterPicture*>(project->Pic("Filtered", making->GetScreen(), 0));
        ASSERT_NE(filtered, nullptr);
        source->filtered = filtered->Watch();
        for (const char* name : c.shown)
            ASSERT_NE(showing->CreateObjectOf(name, 8, 8, 3), nullptr);
        making->Delete();
        EXPECT_EQ(gone, 0) << "the source stays while the filtered picture it feeds is shown";
        WithFace(showing, [](IAnimPageObjects* objects) { EXPECT_EQ(objects->RecalcFilterPicture("Filtered"), S_OK); });
        Draw(top);
        EXPECT_EQ(filtered->GetXSize(), 6) << "calculated from its source";
        showing->Delete();
        EXPECT_EQ(gone, 1);
        EXPECT_FALSE(sourceBeforeFiltered) << "the source went while the filtered picture on it lived";
        top->Delete();
    }
}

// The page's face removes and recalculates the page's own picture of a name, though a newer page
// added one of the same name.
TEST_F(PagePictures, TheFaceRemovesAndCalculatesItsOwnPagesPictureOfAName)
{
    ComFilterPicture::LockThread();
    struct Unlock {
        ~Unlock() { ComFilterPicture::UnlockThread(); }
    } unlock;
    Page* top = MakeTopPage(project, "Start");
    ASSERT_NE(top, nullptr);
    Page* older = top->ChildPage("Inner", "", 0, 0, 1, nullptr, project, true);
    Page* newer = top->ChildPage("Inner", "", 30, 20, 2, nullptr, project, true);
    ASSERT_TRUE(older && newer);
    int sourceGone = 0;
    CountedPicture source("source", sourceGone);
    project->AddPicture(&source);
    WithFace(older, [&](IAnimPageObjects* objects) {
        Add(older);
        Picture* newers = Add(newer);
        ASSERT_NE(newer->CreateObjectOf("shot", 8, 8, 3), nullptr);
        EXPECT_EQ(objects->RemovePicture("shot"), S_OK);
        EXPECT_EQ(project->Pic("shot", newer->GetScreen(), 0), newers) << "the newer page's picture keeps its name";
        EXPECT_EQ(project->Pic("shot", older->GetScreen(), 0), newers) << "the older page's left the names";
        Draw(top);

        // Filtered pictures of one name on one source: the face calculates the one of its page.
        IUnknown* made = nullptr;
        ASSERT_EQ(objects->CreateFilterPicture("Filtered", "source", &made), S_OK);
        made->Release();
        auto* newFilter = new ComFilterPicture(-1, &source, "Filtered", "COMPictureHandler", 0, 1, nullptr, -1);
        newFilter->KeepSrc(true);
        newFilter->SetName("Filtered");
        project->AddPicture(newFilter);
        newer->DeletePicOnPageDestruct(newFilter);
        auto* oldFilter = dynamic_cast<ComFilterPicture*>(project->Pic("Filtered", older->GetScreen(), 0));
        ASSERT_NE(oldFilter, nullptr);
        ASSERT_NE(oldFilter, newFilter);
        EXPECT_EQ(objects->RecalcFilterPicture("Filtered"), S_OK);
        EXPECT_EQ(oldFilter->GetXSize(), 6) << "the older page's filtered picture is calculated";
        EXPECT_EQ(newFilter->GetXSize(), 1) << "the newer page's is not";
    });
    Picture* newers = project->Pic("shot", newer->GetScreen(), 0);
    older->Delete();
    Draw(top);
    EXPECT_EQ(gone, 1) << "the older page's picture went with it";
    EXPECT_EQ(project->Pic("shot", newer->GetScreen(), 0), newers);
    top->Delete();
    EXPECT_EQ(gone, 2);
    project->RemovePicture(&source);
    EXPECT_EQ(sourceGone, 0) << "the source the pages only looked up stays its owner's";
}

// A page that releases the pictures it named, by a flush or as it ends, deletes its own at once
// and only once; a picture another page shows leaves the names and goes with that page.
TEST_F(PagePictures, ReleasedPicturesGoOnceAndNotUnderAnotherPage)
{
    for (bool flush : {true, false}) {
        SCOPED_TRACE(flush ? "flushed" : "released as the page ends");
        gone = 0;
        Page* top = MakeTopPage(project, "Start");
        ASSERT_NE(top, nullptr);
        Page* releasing = top->ChildPage("Inner", "", 0, 0, 1, nullptr, project, true);
        Page* showing = top->ChildPage("Inner", "", 30, 20, 2, nullptr, project, true);
        ASSERT_TRUE(releasing && showing);
        Add(releasing, "own");
        Add(releasing);
        ASSERT_NE(showing->CreateObjectOf("shot", 8, 8, 3), nullptr);
        long root = releasing->GetRootCollection()->GetID();
        char names[][8] = {"own", "shot"};
        for (char* name : {names[0], names[1]})
            if (CommonObjectEventManager::SendSimpleEvent(root, EVT_PAGE_ADD_RELEASE_PICTURE, reinterpret_cast<long>(name))
                == 0) {
                releasing->GetRootCollection()->AddHook(new PictureReleaseHook);
                CommonObjectEventManager::SendSimpleEvent(root, EVT_PAGE_ADD_RELEASE_PICTURE, reinterpret_cast<long>(name));
            }
        if (flush) {
            EXPECT_NE(CommonObjectEventManager::SendSimpleEvent(root, EVT_PAGE_FLUSH_PICTURES, 0L), 0);
            EXPECT_EQ(gone, 1) << "the page's own picture went at once";
            EXPECT_EQ(project->Pic("own", nullptr, 0), nullptr);
            EXPECT_EQ(project->Pic("shot", nullptr, 0), nullptr) << "the shown one left the names";
        }
        releasing->Delete();
        Draw(top);
        EXPECT_EQ(gone, 1) << "the shown one stays while its page shows it";
        EXPECT_EQ(project->Pic("own", nullptr, 0), nullptr);
        EXPECT_EQ(project->Pic("shot", nullptr, 0), nullptr);
        showing->Delete();
        EXPECT_EQ(gone, 2);
        top->Delete();
    }
}

// Random page creations, additions, lookups, releases and ends, against a model: a picture lives
// while a living page added it or looked it up while it lived, leaves the names as it goes or is
// released, and goes once.
TEST_F(PagePictures, PagesSharingPicturesInRandomOrderDeleteEachOnceWithTheLast)
{
    // A picture of the model: its name, whether the names still hold it, the pages that hold it,
    // the page that added it.
    struct Shot {
        std::string name;
        Picture* picture;
        bool named = true;
        std::set<int> holders;
        int adder = -1;
    };
    const char* const names[] = {"a", "b"};
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        std::vector<Page*> pages{MakeTopPage(project, "Start")};
        ASSERT_NE(pages[0], nullptr);
        std::vector<Shot> shots;
        std::deque<int> deletions;
        // The model's lookup: of the names' pictures of that name, the newest the page added, else
        // the newest; a living page comes to hold what it finds.
        auto lookUp = [&](int page, const std::string& name) -> Shot* {
            Shot* found = nullptr;
            for (Shot& shot : shots)
                if (shot.named && shot.name == name && (!found || found->adder != page || shot.adder == page))
                    found = &shot;
            if (found && page >= 0)
                found->holders.insert(page);
            return found;
        };
        auto letGo = [&](int page, Shot& shot) {
            shot.holders.erase(page);
            if (shot.holders.empty())
                shot.named = false;
        };
        auto living = [&] {
            std::vector<int> alive;
            for (int i = 0; i < static_cast<int>(pages.size()); ++i)
                if (pages[i])
                    alive.push_back(i);
            return alive;
        };
        for (int step = 0; step < 400; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            std::vector<int> alive = living();
            int page = alive[random() % alive.size()];
            std::string name = names[random() % 2];
            switch (random() % 5) {
            case 0:
                if (alive.size() < 5) {
                    pages.push_back(pages[0]->ChildPage("Inner", "", 0, 0, static_cast<int>(pages.size()), nullptr, project, true));
                    ASSERT_NE(pages.back(), nullptr);
                }
                break;
            case 1: {
                deletions.push_back(0);
                Picture* picture = new CountedPicture(name.c_str(), deletions.back());
                project->AddPicture(picture);
                pages[page]->DeletePicOnPageDestruct(picture);
                shots.push_back({name, picture, true, {page}, page});
                break;
            }
            case 2: {
                Shot* expected = lookUp(page, name);
                EXPECT_EQ(project->Pic(name.c_str(), pages[page]->GetScreen(), 0), expected ? expected->picture : nullptr);
                break;
            }
            case 3:
                if (Shot* released = lookUp(page, name)) {
                    Picture* picture = project->Pic(name.c_str(), pages[page]->GetScreen(), 0);
                    ASSERT_EQ(picture, released->picture);
                    released->named = false;
                    letGo(page, *released);
                    pages[page]->ReleasePicture(picture);
                }
                break;
            case 4:
                if (page != 0) {
                    pages[page]->Delete();
                    pages[page] = nullptr;
                    for (Shot& shot : shots)
                        if (shot.holders.count(page))
                            letGo(page, shot);
                }
                break;
            }
            for (size_t i = 0; i < shots.size(); ++i)
                ASSERT_EQ(deletions[i], shots[i].holders.empty() ? 1 : 0) << "picture " << i << " of " << shots[i].name;
            for (const char* n : names) {
                Shot* newest = lookUp(-1, n);
                EXPECT_EQ(project->Pic(n, nullptr, 0), newest ? newest->picture : nullptr) << n;
            }
        }
        pages[0]->Delete();
        for (size_t i = 0; i < shots.size(); ++i)
            EXPECT_EQ(deletions[i], 1) << "picture " << i;
    }
}

// A mother page whose child pages each add a picture of one name: the mother takes up the first
// child's, yet finds the picture a later child added, and the one it added itself before any
// newer; the picture it took up stays alive for it after its child ended.
TEST_F(PagePictures, APageFindsTheNewestPictureOfANameBeforeOneItTookUpAndItsOwnFirst)
{
    Page* mother = MakeTopPage(project, "Start");
    ASSERT_NE(mother, nullptr);
    Page* first = mother->ChildPage("Inner", "", 0, 0, 1, nullptr, project, true);
    Page* second = mother->ChildPage("Inner", "", 0, 0, 2, nullptr, project, true);
    ASSERT_TRUE(first && second);
    CountedPicture* one = Add(first);
    EXPECT_EQ(project->Pic("shot", mother->GetScreen(), 0), one) << "the mother takes up the first child's picture";
    CountedPicture* two = Add(second);
    EXPECT_EQ(project->Pic("shot", mother->GetScreen(), 0), two) << "a picture taken up hides no newer one";
    first->Delete();
    EXPECT_EQ(gone, 0) << "the picture the mother took up stays alive for it";
    CountedPicture* own = Add(mother);
    Add(second);
    EXPECT_EQ(project->Pic("shot", mother->GetScreen(), 0), own) << "a page finds the picture it added first";
    mother->Delete();
    EXPECT_EQ(gone, 4);
}

// A picture of a sprite set that the page's face is asked to remove belongs to its set: the page
// leaves it to the set, which draws it on, and the project deletes it once with the set.
TEST_F(PageProject, TheFaceLeavesASpriteSetsPictureToItsSet)
{
    ProjectSpec spec;
    spec.firstPage = "Start";
    spec.spriteSets = [](ArchiveWriter& w) {
        BaseObjectRecord record;
        record.name = "Set";
        ObjectPictureRecord frame;
        frame.name = "framed";
        frame.width = frame.height = 8;
        frame.flags = 6;
        record.pictures = {frame};
        WriteBaseObject(w, record);
    };
    spec.pages = [](ArchiveWriter& w, ArchiveWriter::Ref owner) {
        DynaPageSpec page = PlainPage("Start", 64, 48);
        page.project = owner;
        page.colorMode = 2;
        page.baseObjects = {"Set"};
        WriteDynaPage(w, page);
    };
    Project* loaded = Load(Write(WriteProjectArchive(spec)));
    ASSERT_NE(loaded, nullptr);
    Page* page = MakeTopPage(loaded, "Start");
    ASSERT_NE(page, nullptr);
    Picture* framed = loaded->Pic("framed", page->GetScreen(), 0);
    ASSERT_NE(dynamic_cast<ObjectPicture*>(framed), nullptr);
    auto* face = new COAnimPage(nullptr, page, false);
    face->AddRef();
    IAnimPageObjects* objects = nullptr;
    face->QueryInterface(IID_IAnimPageObjects, reinterpret_cast<void**>(&objects));
    ASSERT_NE(objects, nullptr);
    EXPECT_EQ(objects->RemovePicture("framed"), S_OK);
    objects->Release();
    face->Release();
    EXPECT_FALSE(page->DeletesPicOnPageDestruct(framed));
    EXPECT_EQ(loaded->Pic("framed", page->GetScreen(), 0), framed) << "the set still holds it";
    page->Delete();
}

// A picture of the project's image pool is the pool's: the page's face asked to remove it, and the
// page releasing the names it was given, leave it named, and the pool alone deletes it, once.
TEST_F(PagePictures, APooledPictureStaysThePoolsWhateverAPageIsAsked)
{
    for (bool byFace : {true, false}) {
        SCOPED_TRACE(byFace ? "removed by the face" : "released by the page");
        gone = 0;
        auto pool = std::make_unique<ImagePool>(project);
        auto* pooled = new CountedPicture("pooled", gone);
        ASSERT_FALSE(pool->AddImage("pooled", -1, pooled));
        Page* top = MakeTopPage(project, "Start");
        ASSERT_NE(top, nullptr);
        Page* inner = top->ChildPage("Inner", "", 0, 0, 1, nullptr, project, true);
        ASSERT_NE(inner, nullptr);
        if (byFace) {
            WithFace(inner, [](IAnimPageObjects* objects) { EXPECT_EQ(objects->RemovePicture("pooled"), S_OK); });
        } else {
            long root = inner->GetRootCollection()->GetID();
            inner->GetRootCollection()->AddHook(new PictureReleaseHook);
            char name[] = "pooled";
            CommonObjectEventManager::SendSimpleEvent(root, EVT_PAGE_ADD_RELEASE_PICTURE, reinterpret_cast<long>(name));
            CommonObjectEventManager::SendSimpleEvent(root, EVT_PAGE_FLUSH_PICTURES, 0L);
        }
        EXPECT_FALSE(inner->DeletesPicOnPageDestruct(pooled));
        inner->Delete();
        top->Delete();
        EXPECT_EQ(gone, 0);
        EXPECT_EQ(project->Pic("pooled", nullptr, 0), pooled) << "the pool still names it";
        pool.reset();
        EXPECT_EQ(gone, 1);
        EXPECT_EQ(project->Pic("pooled", nullptr, 0), nullptr);
    }
}

// A page that called another shows the picture the called page added; the called page returns and
// ends, and the caller keeps drawing the picture until it ends itself.
TEST_F(PagePictures, ACallerShowingThePictureOfThePageItCalledKeepsItWhenThatPageReturns)
{
    Page* caller = MakeTopPage(project, "Start");
    ASSERT_NE(caller, nullptr);
    caller->Gosub("Inner", "");
    caller->ProcessNavigation();
    Page* called = project->GetCurrentPage();
    ASSERT_NE(called, caller);
    ASSERT_NE(called, nullptr);
    Picture* shot = Add(called);
    ASSERT_NE(caller->CreateObjectOf("shot", 8, 8, 3), nullptr);
    called->Return(0);
    called->ProcessNavigation();
    ASSERT_EQ(project->GetCurrentPage(), caller);
    Draw(caller);
    EXPECT_EQ(gone, 0);
    EXPECT_EQ(project->Pic("shot", caller->GetScreen(), 0), shot);
    caller->Delete();
    EXPECT_EQ(gone, 1);
}

} // namespace
