/*
 * Checks how a project searches pages and screens for pictures and frame controls, and how it
 * reaches the current screen and the sound server. The archive holds sprite sets with one frame
 * each, so the name of a found frame tells which screen answered. Tests put these sets on screens
 * of their own, link the pages through Set and store one page in the project's current page slot.
 * Pages and screens are locals of a test, so teardown empties that slot before the project is
 * unloaded.
 */
#include "NodeRecords.h"
#include "ProjectFixture.h"
#include "SpriteSetRecords.h"

#include "imaging/ObjectPicture.h"
#include "imaging/UniPicture.h"
#include "pages/Page.h"
#include "pages/PageClass.h"
#include "runtime/BaseObject.h"
#include "runtime/FrameCtrl.h"
#include "runtime/LiveScreen16M.h"
#include "runtime/LiveScreenChild.h"
#include "runtime/SoundServer.h"

namespace {

// A page with a screen, a mother and a page class of the given name.
class ScreenPage : public Page {
public:
    // The class name is what marks a page as a menu to the picture search; the default empty name
    // makes an ordinary page.
    explicit ScreenPage(const char* className = "") { m_class.name = className; }
    void Set(LiveScreen* screen, Page* mother)
    {
        // Set apart from the constructor because a screen is built with a pointer to its page, so
        // the page has to exist first.
        m_screen = screen;
        m_mother = mother;
    }
    const PageClass* GetPageClass() override { return &m_class; }

private:
    PageClass m_class;
};

// Counts redraws instead of drawing, so the tests can pass a null window and device context.
class RedrawCounter : public LiveScreen16M {
public:
    using LiveScreen16M::LiveScreen16M;
    void Redraw(HWND, HDC) override { ++redraws; }
    int redraws = 0;
};

// Sprite sets named after their one frame: "<frame>Set"; the current page's set also has the
// frame control "Walk".
void WriteSets(ArchiveWriter& w)
{
    // The frame "Menu", for example, ends up in the set "MenuSet". The tests fetch sets by the
    // longer name and pictures by the shorter one.
    for (const char* frame : {"Current", "Mother", "Menu", "Window", "Shared"}) {
        std::string name = std::string(frame) + "Set";
        BaseObjectRecord set;
        set.name = name.c_str();
        ObjectPictureRecord picture;
        picture.width = picture.height = 2;
        picture.name = frame;
        set.pictures.push_back(picture);
        // Only one set gets a frame control, so finding "Walk" proves that the screen holding
        // "CurrentSet" was searched.
        if (std::string(frame) == "Current")
            set.frameCtrls = [](ArchiveWriter& aw, const std::vector<ArchiveWriter::Ref>&) {
                NodeWriter nodes(aw);
                FrameCtrlRecord walk;
                walk.trees = {NamedPicNodeRecord("Current", ConstValue(100))};
                nodes.Define("Walk", walk);
                nodes.AllFrameCtrls();
            };
        WriteBaseObject(w, set);
    }
}

class ProjectLookups : public ProjectFixture {
protected:
    // The base class has to go first, as it sets the home folder that Write puts the archive in.
    void SetUp() override
    {
        ProjectFixture::SetUp();
        ProjectSpec spec;
        spec.spriteSets = WriteSets;
        project = Load(Write(WriteProjectArchive(spec)));
        ASSERT_NE(project, nullptr);
    }
    void TearDown() override
    {
        *project->GetCurrentPageSlot() = nullptr;
        ProjectFixture::TearDown();
    }

    // The screen of a page, showing the named sets.
    std::unique_ptr<LiveScreen16M> Screen(Page* page, std::initializer_list<const char*> sets)
    {
        // The sets stay in the project and the screen's list only points to them, so one set can
        // be shown on several screens. With no names given, the screen has no sprite sets, a case
        // the search treats differently.
        auto screen = std::make_unique<LiveScreen16M>(project, 8, 8, page);
        for (const char* set : sets)
            screen->GetBaseObjects()->AddTail(project->GetBaseObject(set));
        return screen;
    }
    // Turns a miss into a null name, which EXPECT_STREQ accepts only where null is expected.
    const char* PicName(const char* name, LiveScreen* screen, int flag = 0)
    {
        auto* found = static_cast<ObjectPicture*>(project->Pic(name, screen, flag));
        return found ? found->GetName() : nullptr;
    }

    Project* project = nullptr;
};

// Sets up a chain in which the menu page has the page as its mother, and that page has another
// mother above it; the current page stands outside the chain. Each frame can then be reached by
// one known route.
TEST_F(ProjectLookups, PicSearchesMapsScreensWindowChildrenMenusAndMothers)
{
    ScreenPage mother, page, menu("WinMenuPage"), current;
    auto motherScreen = Screen(&mother, {"MotherSet", "SharedSet"});
    auto pageScreen = Screen(&page, {"SharedSet"});
    auto menuScreen = Screen(&menu, {"MenuSet"});
    auto currentScreen = Screen(&current, {"CurrentSet"});
    mother.Set(motherScreen.get(), nullptr);
    page.Set(pageScreen.get(), &mother);
    menu.Set(menuScreen.get(), &page);
    current.Set(currentScreen.get(), nullptr);
    *project->GetCurrentPageSlot() = &current;
    // Built on pageScreen, so "WindowSet" can be reached from that screen without being in its own
    // list.
    auto* window = new LiveScreenWinChild(project, 4, 4, nullptr, false, pageScreen.get(), 0, 0, 1);
    window->GetBaseObjects()->AddTail(project->GetBaseObject("WindowSet"));

    UniPicture named(1, 1, 0, 0, 0, 0);
    named.SetName("Shared");
    project->AddPicture(&named);
    EXPECT_EQ(project->Pic("Shared", pageScreen.get(), 0), &named) << "the picture map first";
    EXPECT_STREQ(PicName("Shared", pageScreen.get(), 1), "Shared") << "flag 1 skips the map";
    // The map holds a pointer to a local picture, so it has to be taken out before the test ends.
    project->RemovePicture(&named);

    struct Case {
        const char* name;
        LiveScreen* screen;
        const char* found;
    } cases[] = {
        {"Window", pageScreen.get(), "Window"},  // a child page with its own window
        {"Mother", pageScreen.get(), "Mother"},  // the mother page's screen
        {"Menu", menuScreen.get(), nullptr},     // a menu page hands over to its mother at once
        {"Mother", menuScreen.get(), "Mother"},
        {"Current", nullptr, "Current"},         // no screen: the current page's
        {"Current", pageScreen.get(), nullptr},  // the current page is no mother of this one
        {"Nothing", pageScreen.get(), nullptr},
        {nullptr, pageScreen.get(), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_STREQ(PicName(c.name, c.screen), c.found);
    }
    // A screen without sprite sets stands for the current page's screen.
    auto empty = Screen(&page, {});
    EXPECT_STREQ(PicName("Current", empty.get()), "Current");
}

// Links pages in a ring, where following the mothers would never end unless the search noticed it.
// Menu pages, which hand over at once, and ordinary pages, which are searched first, are both
// tried.
TEST_F(ProjectLookups, CyclicPageChainsEndTheSearch)
{
    ScreenPage a("WinMenuPage"), b("WinZeroMenuPage");
    auto screenA = Screen(&a, {"MenuSet"});
    auto screenB = Screen(&b, {"SharedSet"});
    a.Set(screenA.get(), &b);
    b.Set(screenB.get(), &a);
    EXPECT_EQ(PicName("Mother", screenA.get()), nullptr);
    ScreenPage c, d;
    auto screenC = Screen(&c, {"MenuSet"});
    auto screenD = Screen(&d, {"SharedSet"});
    c.Set(screenC.get(), &d);
    d.Set(screenD.get(), &c);
    // A ring must not hide what lies within it: "Shared" is on the mother's screen, one step from
    // the start, and is still found.
    EXPECT_STREQ(PicName("Shared", screenC.get()), "Shared");
    EXPECT_EQ(PicName("Mother", screenC.get()), nullptr);
}

// Changes the current page and its screen step by step and checks what the project passes on to
// them.
TEST_F(ProjectLookups, RedrawFramesAndTheSoundServerGoThroughTheCurrentPage)
{
    ScreenPage page;
    RedrawCounter screen(project, 8, 8, &page);
    page.Set(&screen, nullptr);
    project->Redraw(nullptr, nullptr);
    EXPECT_EQ(screen.redraws, 0) << "no current page";
    *project->GetCurrentPageSlot() = &page;
    EXPECT_EQ(project->GetCurrentScreen(), &screen);
    project->Redraw(nullptr, nullptr);
    // Switches updates off between two redraws, so of the three calls so far only the middle one
    // is counted.
    project->ScreenUpdates(0);
    project->Redraw(nullptr, nullptr);
    EXPECT_EQ(screen.redraws, 1) << "screen updates off";
    EXPECT_EQ(project->Frames("Walk", nullptr), nullptr) << "the current page's screen has no sprite sets";
    screen.GetBaseObjects()->AddTail(project->GetBaseObject("CurrentSet"));
    FrameCtrl* walk = project->Frames("Walk", nullptr);
    ASSERT_NE(walk, nullptr);
    EXPECT_STREQ(walk->GetName(), "Walk");
    // This screen has no sprite sets, yet the search does not turn to the current page as Pic does
    // for such a screen; only a null screen does that.
    RedrawCounter other(project, 8, 8, nullptr);
    EXPECT_EQ(project->Frames("Walk", &other), nullptr) << "a given screen is searched alone";
    EXPECT_EQ(project->Frames("walk", nullptr), nullptr);

    ProjectSpec slaveSpec;
    Project* slave = Load(Write(WriteProjectArchive(slaveSpec), "slave.car"));
    ASSERT_NE(slave, nullptr);
    slave->Add2MasterProject(project);
    // Asked through the slave first, the server must still belong to the master, so both projects
    // share one.
    SoundServer* server = slave->GetSoundServer();
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server, project->GetSoundServer()) << "the outermost master's";
    EXPECT_EQ(server->GetProject(), project);
    EXPECT_EQ(slave->GetCurrentScreen(), &screen);
    // The slave was loaded last, so this removes it and leaves the master for teardown.
    loaded.pop_back(); // the master deletes its slaves
}

} // namespace
