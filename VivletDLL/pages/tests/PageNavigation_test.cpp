// What navigation requests do to the page that makes them, and the pages that stay uninitialised.
#include "PageProject.h"

#include "pages/DynaPage.h"

namespace {

// A page that vetoes every goto and gosub and counts how often it was left.
class VetoPage : public Page {
public:
    int GotoGosubFilter(const char*, const char*) override { return 1; }
    void LeavePage() override { ++leaves; }
    int leaves = 0;
};

TEST(PageNavigation, AVetoedGosubStillLeavesThePageAndAVetoedGotoDoesNot)
{
    VetoPage page;
    page.Goto("Elsewhere", "");
    EXPECT_EQ(page.leaves, 0);
    page.Gosub("Elsewhere", "");
    EXPECT_EQ(page.leaves, 1);
    EXPECT_EQ(page.ProcessNavigation(), 0) << "neither was queued";
}

using PageInit = PageProject;

TEST_F(PageInit, APageOfTheNoInitZOrderIsLeftUntouched)
{
    Project* project = LoadPages({DynaPageSpec{}});
    ASSERT_NE(project, nullptr);
    DynaPage* description = project->GetPage("StartPage");
    ASSERT_NE(description, nullptr);
    Page* slot = nullptr;
    auto* page = new Page(window, project, nullptr, 0, 0, Page::kNoInitZOrder, description, "", &slot, nullptr,
        nullptr, nullptr);
    page->InitWithSubclass();
    EXPECT_EQ(page->GetInitState(), 0);
    EXPECT_EQ(page->GetScreen(), nullptr);
    EXPECT_EQ(slot, nullptr) << "not registered in its slot";
    EXPECT_EQ(page->GetTransformMatrix("$LB"), nullptr) << "no anchors";
    page->Delete();
}

} // namespace
