// Small services of a running page: its values, the pictures and matrices it lets go of, its size
// and the window messages it answers itself.
#include "PageProject.h"

#include "FakeTextEdit.h"
#include "RecordingRunnable.h"

#include "core/ContextHelpManager.h"
#include "imaging/PDibPicture.h"
#include "pages/DynaPageCommands.h"
#include "runtime/LiveScreen.h"
#include "runtime/Project.h"
#include "runtime/TransformMatrix.h"

#include "backends/DisplayBackend.h"
#include "backends/headless/DisplayHeadless.h"
#include "win32/Gdi.h"
#include "win32/HelpBackend.h"
#include "win32/Paint.h"
#include "win32/Input.h"
#include "win32/Messages.h"
#include "win32/Window.h"

#include <string>
#include <vector>

namespace {

// Loads four pages and opens "Start", 64 by 48, as the top page of a shown frame; the others are
// only described, so a test makes the child pages it needs.
class PageServices : public PageProject {
protected:
    void SetUp() override
    {
        PageProject::SetUp();
        ShowWindow(frame, SW_SHOW);
        DynaPageSpec start = PlainPage("Start", 64, 48);
        start.contextHelp = "PageTopic";
        project = LoadPages({start, PlainPage("AboutPage", 338, 100), PlainPage("Inner", 20, 20),
            PlainPage("Wide", -1, 48)});
        ASSERT_NE(project, nullptr);
        page = MakeTopPage(project, "Start");
        ASSERT_NE(page, nullptr);
    }

    Project* project = nullptr;
    Page* page = nullptr;
};

TEST_F(PageServices, AValueNeverSetReadsZero)
{
    EXPECT_EQ(page->GetValue("Missing"), 0);
}

// The project holds the picture and the page notes that it goes with it, so after page->Delete()
// the name has to be unknown. The check goes by name because the pointer leads to a deleted object
// by then.
TEST_F(PageServices, PicturesGivenToThePageLeaveTheProjectWithIt)
{
    auto* picture = new PDibPicture(24, 4, 4, 1, 0);
    picture->SetName("shot");
    project->AddPicture(picture);
    page->DeletePicOnPageDestruct(picture);
    ASSERT_EQ(project->Pic("shot", nullptr, 0), picture);
    page->Delete();
    EXPECT_EQ(project->Pic("shot", nullptr, 0), nullptr);
}

// Two pages that each give the project a picture of one name and delete it with themselves (a page
// made while the one before it, of the same kind, still lives): each finds its own under the name,
// and a page without one of its own finds the newest. When the older page goes, the name is left
// to the newer page's picture.
TEST_F(PageServices, APageFindsItsOwnPictureOfANameAndOthersTheNewest)
{
    Page* older = page->ChildPage("Inner", "", 0, 0, 1, nullptr, project, true);
    Page* newer = page->ChildPage("Inner", "", 0, 0, 2, nullptr, project, true);
    ASSERT_NE(older, nullptr);
    ASSERT_NE(newer, nullptr);
    // The lookup tells owners apart by their screens, so with one shared screen the checks below
    // would prove nothing.
    ASSERT_NE(older->GetScreen(), newer->GetScreen());
    // Adds a picture named "shot" to the project and ties it to its owner's end. The older page's
    // is made first, so the newer page's is the newest.
    auto picture = [this](Page* owner) {
        auto* made = new PDibPicture(24, 4, 4, 1, 0);
        made->SetName("shot");
        project->AddPicture(made);
        owner->DeletePicOnPageDestruct(made);
        return made;
    };
    Picture* olders = picture(older);
    Picture* newers = picture(newer);
    EXPECT_EQ(project->Pic("shot", older->GetScreen(), 0), olders);
    EXPECT_EQ(project->Pic("shot", newer->GetScreen(), 0), newers);
    EXPECT_EQ(project->Pic("shot", page->GetScreen(), 0), newers);
    EXPECT_EQ(project->Pic("shot", nullptr, 0), newers);
    // Only the older page's picture may go with it; a removal by name could take the newer one
    // too.
    older->Delete();
    EXPECT_EQ(project->Pic("shot", page->GetScreen(), 0), newers);
}

// The product "Mine" lies on the child and has "Going" as its left factor, so the page has to pass
// the removal on to its children to reach it.
TEST_F(PageServices, AMatrixThatGoesIsForgottenByThePageAndItsChildren)
{
    Page* inner = page->ChildPage("Inner", "", 0, 0, 1, nullptr, project, true);
    ASSERT_NE(inner, nullptr);
    auto* going = new TransformMatrix(5, 6);
    going->SetName("Going");
    auto* mine = new TransformMatrix(going, new TransformMatrix(1, 1));
    mine->SetName("Mine");
    TransformMatrix* shift = nullptr;
    TransformMatrix* left = nullptr;
    mine->GetFactors(left, shift);
    page->AddTransformMatrix(going);
    inner->AddTransformMatrix(mine);
    inner->AddTransformMatrix(shift);
    // This drops references but does not delete the matrix; the test does that last, once the
    // product has let go of it.
    page->RemoveTransformMatrixReferences(going);
    EXPECT_EQ(page->GetTransformMatrix("Going"), nullptr);
    mine->GetFactors(left, shift);
    EXPECT_EQ(left, nullptr) << "the child's product no longer refers to it";
    EXPECT_NE(shift, nullptr);
    delete going;
}

// The rows build on one another, starting from 64 x 48: the first keeps 64 and sets the height to
// 30, the second sets 40 and keeps that 30, the third changes nothing. Another order would need
// other expected sizes.
TEST_F(PageServices, MinusOneKeepsTheScreensSizeInThatDirection)
{
    struct Case {
        int width, height;
        int shownWidth, shownHeight;
    } cases[] = {{-1, 30, 64, 30}, {40, -1, 40, 30}, {-1, -1, 40, 30}};
    for (const Case& c : cases) {
        page->SetSize(c.width, c.height);
        EXPECT_EQ(page->GetScreen()->GetSizeX(), c.shownWidth) << c.width << " x " << c.height;
        EXPECT_EQ(page->GetScreen()->GetSizeY(), c.shownHeight) << c.width << " x " << c.height;
        EXPECT_EQ(page->GetAniWindow()->GetWantedWidth(), c.shownWidth) << "a top page sizes its window";
    }
}

TEST_F(PageServices, AFrameChangeGivesADisplayWidePageTheDisplaysWidthAndKeepsItsHeight)
{
    Page* slot = nullptr;
    Page* wide = Page::CreatePage(window, project, nullptr, 0, 0, 0, nullptr, nullptr, "Wide", "", &slot, nullptr, true);
    ASSERT_NE(wide, nullptr);
    // The height of 10 differs from the described 48, so a height put back to its description
    // would show.
    wide->GetScreen()->SetSize(10, 10);
    // The zeros are not taken as the new size; the width comes from the display.
    wide->FrameSizeChanged(0, 0);
    EXPECT_EQ(wide->GetScreen()->GetSizeX(), wide->GetDisplaySizeX(wide->GetPageWindow()));
    EXPECT_EQ(wide->GetScreen()->GetSizeY(), 10) << "a described height stays as it is";
    wide->Delete();
    EXPECT_EQ(slot, nullptr);
}

TEST_F(PageServices, PaletteAndEraseMessagesAreAnsweredByThePage)
{
    // A nonzero answer to WM_QUERYNEWPALETTE tells Windows that the window realized its palette,
    // and one to WM_ERASEBKGND that no erasing is left to do.
    EXPECT_EQ(SendMessage(page->GetPageWindow(), WM_QUERYNEWPALETTE, 0, 0), 1);
    Page* about = page->ChildPage("AboutPage", "", 30, 200, 0, nullptr, project, true);
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(SendMessage(about->GetPageWindow(), WM_ERASEBKGND, 0, 0), 1) << "handled, nothing drawn";
}

// Notes the characters it is given.
class CharField : public FakeTextEdit {
public:
    int DispatchKeyboardMessage(unsigned int message, unsigned int key, long, bool& handled) override
    {
        if (message == WM_CHAR) {
            text += char(key);
            handled = true;
        }
        return 1;
    }
};

// The field is edited on the mother while the character goes to the child's window, so it arrives
// only if the window page passes it up.
TEST_F(PageServices, CharactersTypedInAWindowPageGoToItsMothersField)
{
    auto* field = new CharField;
    Page* about = page->ChildPage("AboutPage", "", 30, 200, 0, nullptr, project, true);
    ASSERT_NE(about, nullptr);
    // The window page took the focus as it opened; the field takes it back.
    page->SetActivePage(page);
    page->Edit(field);
    SendMessage(about->GetPageWindow(), WM_CHAR, 'x', 0);
    EXPECT_EQ(std::string(field->text), "x");
}

TEST_F(PageServices, AHelpCommandWithoutTopicShowsThePagesTopicAndKeepsTheOverride)
{
    std::vector<std::string> asked;
    SetHelpBackend([&](const HelpRequest& r) { asked.push_back(r.address); });
    ContextHelpManager::SetOverrideHelp("Over");
    DynaHelpCom command;
    command.Execute(page, nullptr);
    // The backend's lambda refers to the local list, so it is taken out before an assertion can
    // leave the test.
    SetHelpBackend(nullptr);
    EXPECT_STREQ(ContextHelpManager::GetOverrideHelp(), "Over");
    ASSERT_EQ(asked.size(), 1u);
    // The page's topic is asked for even though an override is set.
    EXPECT_NE(asked[0].find("PageTopic"), std::string::npos) << asked[0];
    ContextHelpManager::ClearOverrideHelp();
}

TEST_F(PageServices, F1ShowsThePagesHelpTopicAndTheKeyGoesNoFurther)
{
    std::vector<std::string> asked;
    SetHelpBackend([&](const HelpRequest& r) { asked.push_back(r.address); });
    std::vector<std::string> calls;
    RecordingRunnable runnable(calls, "r");
    // The runnable lives on the stack, so the page has to be rid of it before the test returns.
    page->COMAddAnimRunnable("r", &runnable);
    SendMessage(page->GetPageWindow(), WM_KEYDOWN, VK_F1, 0);
    SetHelpBackend(nullptr);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("PageTopic"), std::string::npos) << asked[0];
    EXPECT_TRUE(calls.empty()) << "the components do not get it";
    page->COMRemoveAnimRunnable("r");
}

// A new palette redraws the page's screen onto the display, a paint message paints it, and a
// window page's erase message is answered without drawing anything.
TEST_F(PageServices, PalettePaintAndEraseMessagesDrawWhatTheySay)
{
    auto* display = vivlet::HeadlessDisplay();
    ASSERT_NE(display, nullptr);
    // This turn shows what opening the page left to draw, and TakePresented then empties the
    // record, so that what is found later comes from the message under test.
    page->DuringRunLoop(0);
    const uint32_t surface = vivlet::DisplaySurfaceOf(page->GetPageWindow());
    display->TakePresented(surface);
    EXPECT_EQ(SendMessage(page->GetPageWindow(), WM_QUERYNEWPALETTE, 0, 0), 1);
    page->DuringRunLoop(0);
    EXPECT_FALSE(display->TakePresented(surface).empty()) << "the palette redraws the screen";

    // A window with nothing invalid gets an empty area to paint, so all of it is invalidated
    // before WM_PAINT is sent.
    InvalidateRect(page->GetPageWindow(), nullptr, FALSE);
    SendMessage(page->GetPageWindow(), WM_PAINT, 0, 0);
    EXPECT_FALSE(display->TakePresented(surface).empty()) << "the paint message paints the screen";

    Page* about = page->ChildPage("AboutPage", "", 30, 200, 0, nullptr, project, true);
    ASSERT_NE(about, nullptr);
    // Opening the window page can draw on both windows. Both pages take a turn and both records
    // are emptied, so that only the erase message could fill them again.
    about->DuringRunLoop(0);
    page->DuringRunLoop(0);
    const uint32_t aboutSurface = vivlet::DisplaySurfaceOf(about->GetPageWindow());
    display->TakePresented(aboutSurface);
    display->TakePresented(surface);
    HDC dc = GetDC(about->GetPageWindow());
    EXPECT_EQ(SendMessage(about->GetPageWindow(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 1);
    ReleaseDC(about->GetPageWindow(), dc);
    EXPECT_TRUE(display->TakePresented(aboutSurface).empty()) << "handled, nothing drawn";
    EXPECT_TRUE(display->TakePresented(surface).empty());
}

} // namespace
