/*
 * Checks how a page handles text entries, localised strings, unknown names and the keyboard focus
 * among its edit fields. The fixture writes a one-page project to an archive, loads it and creates
 * the page inside a frame window before the test body runs. The fake editors report to a log that
 * the fixture owns, so a test can compare the order of the focus calls as well as the state they
 * lead to. Tear-down goes from the page to the project to the frame.
 */
#include "../../runtime/tests/ProjectFixture.h"

#include "FakeTextEdit.h"
#include "PageFrame.h"
#include "PageRecords.h"

#include "pages/Page.h"

#include "win32/Window.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// One plain page of a project, in an animation window inside a frame window.
class PageElements : public ProjectFixture {
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        frame = std::make_unique<PageFrame>("PageElementsTestFrame", false);
        ProjectSpec spec;
        spec.firstPage = "Main";
        spec.pages = [](ArchiveWriter& w, ArchiveWriter::Ref project) {
            DynaPageSpec page;
            page.name = "Main";
            page.project = project;
            page.colorMode = 2;
            page.xSize = 64;
            page.ySize = 48;
            WriteDynaPage(w, page);
        };
        project = Load(Write(WriteProjectArchive(spec)));
        ASSERT_NE(project, nullptr);
        page = Page::CreatePage(frame->window, project, nullptr, 0, 0, 0, nullptr, nullptr, "Main", "", nullptr, nullptr,
                                false);
        ASSERT_NE(page, nullptr);
    }
    void TearDown() override
    {
        // The page is null when an assertion stopped SetUp, since tear-down still runs then.
        if (page)
            page->Delete();
        // Cleared after the page has gone, because editors still on the page write to this log
        // while they are deleted.
        log.clear();
        ProjectFixture::TearDown();
        frame.reset();
    }

    std::unique_ptr<PageFrame> frame;
    Project* project = nullptr;
    Page* page = nullptr;
    // What the fake editors were asked; they outlive the test body on the page.
    std::vector<std::string> log;
};

TEST_F(PageElements, TextVariablesAndLocalisedStrings)
{
    page->SetTextText("Score", "12");
    page->SetTextText("Score", "13");
    EXPECT_EQ(page->GetText("Score"), "13") << "the entry is replaced";
    page->SetTextText("Score", "");
    EXPECT_EQ(page->GetText("Score"), "");
    EXPECT_EQ(page->StringLocalize("Greeting"), "Hello");
    EXPECT_EQ(page->StringLocalize("#Greeting"), "Hello");
    // The leading # makes the key its own fallback: an unknown "#Missing" yields "Missing", an
    // unknown "Missing" an empty string.
    EXPECT_EQ(page->StringLocalize("#Missing"), "Missing");
    EXPECT_EQ(page->StringLocalize("Missing"), "");
    EXPECT_EQ(page->StringLocalize(nullptr), "");
}

TEST_F(PageElements, NamesThePageDoesNotKnowDoNothing)
{
    EXPECT_EQ(page->Edit("Nowhere"), nullptr);
    EXPECT_EQ(page->SearchEdit("Nowhere"), nullptr);
    EXPECT_EQ(page->GetEditText("Nowhere"), "");
    page->KillEdit("Nowhere");
    page->Text("Nowhere", "text");
    page->RemoveObject("Nowhere");
    EXPECT_EQ(page->GetAO("Nowhere"), nullptr);
    EXPECT_EQ(page->FindTextA("Nowhere"), nullptr);
}

TEST_F(PageElements, TheKeyboardFocusPassesBetweenEditors)
{
    auto* a = new FakeTextEdit(&log, "a");
    auto* b = new FakeTextEdit(&log, "b");
    page->Edit(a);
    EXPECT_EQ(page->GetKeyboardEditor(), a);
    EXPECT_EQ(page->GetActivePage(), page);
    page->Edit(b);
    EXPECT_EQ(page->GetKeyboardEditor(), b);
    page->Edit(a);
    // Edit(a) logs nothing, Edit(b) takes the focus from a, and the second Edit(a) finds a already
    // listed, so it is told to become active after b has let go.
    EXPECT_EQ(log, (std::vector<std::string>{"a inactive", "b inactive", "a active"}))
        << "a listed editor is made active when it takes the focus again";
    log.clear();
    // Killing the focused editor deletes it without an inactive call first, so a must not be used
    // from here on.
    page->KillEdit(a);
    EXPECT_EQ(page->GetKeyboardEditor(), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"a deleted"}));
    log.clear();
    page->Edit(b);
    page->NoEditFocus();
    EXPECT_EQ(log, (std::vector<std::string>{"b active", "b inactive"}));
    EXPECT_EQ(page->GetKeyboardEditor(), nullptr);
    EXPECT_EQ(page->GetActivePage(), nullptr);
}

TEST_F(PageElements, AnActivatedPageHandsTheKeyboardToItsFieldOnlyWhenTheFieldIsEnabled)
{
    auto* a = new FakeTextEdit(&log, "a");
    page->Edit(a);
    // The page keeps the field but is no longer the active page, so the activation below has a
    // field to offer the keyboard to.
    page->NoEditFocus();
    a->enabled = false;
    page->SetActivePage(page);
    EXPECT_EQ(page->GetActivePage(), page);
    EXPECT_EQ(page->GetKeyboardEditor(), nullptr) << "a disabled field does not take the keyboard";
    page->SetActivePage(nullptr);
    a->enabled = true;
    page->SetActivePage(page);
    EXPECT_EQ(page->GetKeyboardEditor(), a);
}

TEST_F(PageElements, TheActivePageIsClearedWithoutSequencesByTheMarker)
{
    page->Edit(new FakeTextEdit(&log, "a"));
    ASSERT_EQ(page->GetActivePage(), page);
    // The value is a marker and not a page, so it may be compared but not dereferenced. Unlike
    // NoEditFocus, this way of clearing tells the editor nothing, hence the empty log.
    page->SetActivePage(reinterpret_cast<Page*>(static_cast<uintptr_t>(0xDEADBABE)));
    EXPECT_EQ(page->GetActivePage(), nullptr);
    EXPECT_TRUE(log.empty());
}

} // namespace
