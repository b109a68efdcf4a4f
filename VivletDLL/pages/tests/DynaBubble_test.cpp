// Speech bubbles of a page: their records, and the bubble commands that show them with the
// command's lines, fill their texts at once or after the bubble's delay, and take them away.
#include "../../runtime/tests/ProjectFixture.h"

#include "CursorDialogRadioRecords.h"
#include "PageFrame.h"
#include "PageRecords.h"

#include "core/SimpString.h"
#include "imaging/PDibPicture.h"
#include "pages/DynaBubble.h"
#include "pages/DynaGroupCommands.h"
#include "pages/DynaPage.h"
#include "pages/Page.h"
#include "runtime/AnimTime.h"
#include "runtime/ActiveObject.h"
#include "text/TextObject.h"

#include <climits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

BubbleSpec ThreeLines(const char* name, int delay)
{
    BubbleSpec bubble;
    bubble.name = name;
    bubble.appear = "in";
    bubble.die = "";
    bubble.delay = delay;
    for (short y : {0, 10, 20})
        bubble.lines.push_back(BubbleLineSpec{0, y, 0, 0});
    return bubble;
}

class Bubbles : public ProjectFixture {
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        frame = std::make_unique<PageFrame>("BubbleFrame", false);
        animSetTime(1000);
    }
    void TearDown() override
    {
        for (Page* page : pages)
            if (page)
                page->Delete();
        ProjectFixture::TearDown();
        frame.reset();
        animSetTime(0);
    }

    // The page "Start" with the bubble descriptions given; the project knows the bubbles "Three"
    // (at once), "Later" (after 250 ms) and "Early" (a delay of -5 ms), each of three lines.
    Project* LoadWith(std::vector<DynaBubbleSpec> bubbles)
    {
        ProjectSpec spec;
        spec.bubbles = {ThreeLines("Three", 0), ThreeLines("Later", 250), ThreeLines("Early", -5)};
        spec.pages = [bubbles](ArchiveWriter& w, ArchiveWriter::Ref project) {
            DynaPageSpec page;
            page.name = "Start";
            page.project = project;
            page.colorMode = 2;
            page.xSize = 200;
            page.ySize = 150;
            page.bubbles = [bubbles](ArchiveWriter& w) {
                for (const DynaBubbleSpec& b : bubbles)
                    WriteDynaBubble(w, b);
            };
            WriteDynaPage(w, page);
        };
        return Load(Write(WriteProjectArchive(spec)));
    }
    // The bubbles' appear sequence "in" is a picture of the project.
    Page* Top(Project* project)
    {
        if (!appear) {
            appear = std::make_unique<PDibPicture>(24, 8, 8, 1, 0);
            appear->SetName("in");
            project->AddPicture(appear.get());
        }
        Page* page = Page::CreatePage(frame->window, project, nullptr, 0, 0, 0, nullptr, nullptr, "Start", "",
            project->GetCurrentPageSlot(), nullptr, true);
        pages.push_back(page);
        return page;
    }

    // The bubble command with its lines, each (text, x offset, y offset).
    static std::unique_ptr<DynaBubbleCom> Show(const char* name, std::vector<std::pair<const char*, int>> lines)
    {
        auto command = std::make_unique<DynaBubbleCom>(new SimpString(name));
        for (auto [text, offset] : lines)
            command->GetLines()->AddTail(new DynaBubbleComLine(new SimpString(text), short(offset), 0));
        return command;
    }
    static void Kill(Page* page, const char* name)
    {
        DynaKillBubbleCom command(new SimpString(name));
        command.Execute(page, nullptr);
    }
    static DynaBubble* Description(Page* page, const char* name)
    {
        return static_cast<DynaBubble*>(page->GetDynaPage()->SearchBubble(name));
    }
    // Where each text of the bubble on the page was last drawn (a text draws its sprite at its
    // anchor moved by the line's offset); INT_MAX for a text never drawn.
    static std::vector<int> Lefts(Page* page, const char* name)
    {
        std::vector<int> lefts;
        DynaBubbleShown* shown = page->FindBubbleShown(Description(page, name));
        if (!shown)
            return lefts;
        for (TextObject* text : shown->texts)
            lefts.push_back(text->GetAO() ? text->GetAO()->GetPathPosition(0).x : INT_MAX);
        return lefts;
    }
    static void Age(Page* page, unsigned long time)
    {
        animSetTime(time);
        page->ProcessTimers(time);
    }

    std::unique_ptr<PageFrame> frame;
    std::unique_ptr<PDibPicture> appear;
    std::vector<Page*> pages;
};

// A class's schema word is written only while it is at most 3, so each version has an archive
// of its own.
TEST_F(Bubbles, RecordsOfEverySchemaLoadAndOthersAreRefused)
{
    for (short version = 1; version <= 7; ++version) {
        SCOPED_TRACE(version);
        DynaBubbleSpec b;
        b.version = version;
        b.name = "Tip";
        b.spare = version >= 6 ? "spare" : nullptr;
        b.sequence = version == 3 || version == 6;
        b.x = version, b.y = short(-version), b.z = short(10 * version);
        Project* project = LoadWith({b});
        ASSERT_NE(project, nullptr);
        auto* bubble = static_cast<DynaBubble*>(project->GetPage("Start")->SearchBubble("Tip"));
        ASSERT_NE(bubble, nullptr);
        EXPECT_EQ(bubble->GetX(), version);
        EXPECT_EQ(bubble->GetY(), -version);
        EXPECT_EQ(bubble->GetZOrder(), 10 * version);
    }
    for (short version : {0, 8}) {
        DynaBubbleSpec b;
        b.version = version;
        ProjectSpec spec;
        spec.pages = [b](ArchiveWriter& w, ArchiveWriter::Ref project) {
            DynaPageSpec page;
            page.name = "Start";
            page.project = project;
            page.bubbles = [b](ArchiveWriter& w) { WriteDynaBubble(w, b); };
            WriteDynaPage(w, page);
        };
        EXPECT_EQ(LoadFailure(WriteProjectArchive(spec)), "CNotSupportedException") << version;
    }
}

TEST_F(Bubbles, ACommandWithFewerLinesThanTheBubbleEmptiesTheTextsLeftOver)
{
    Project* project = LoadWith({DynaBubbleSpec{7, "Tip", "Three", nullptr, false, 20, 30, 3}});
    ASSERT_NE(project, nullptr);
    Page* page = Top(project);
    auto show = Show("Tip", {{"A", 0}, {"AA", 5}});
    show->Execute(page, nullptr);
    EXPECT_EQ(Lefts(page, "Tip"), (std::vector<int>{20, 25, INT_MAX}));
    DynaBubbleShown* shown = page->FindBubbleShown(Description(page, "Tip"));
    ASSERT_NE(shown->sprite, nullptr);

    // Shown again while it stands: the same texts take the new lines.
    auto again = Show("Tip", {{"A", 2}});
    again->Execute(page, nullptr);
    EXPECT_EQ(Lefts(page, "Tip")[0], 22);

    Kill(page, "Tip");
    EXPECT_EQ(shown->sprite, nullptr);
    EXPECT_TRUE(shown->texts.empty());
    Kill(page, "Tip");
}

TEST_F(Bubbles, TheDelayedFillComesAfterTheBubblesDelayAndEveryShowingFillsAgain)
{
    Project* project = LoadWith({DynaBubbleSpec{7, "Wait", "Later", nullptr, false, 20, 30, 3}});
    ASSERT_NE(project, nullptr);
    Page* page = Top(project);
    Age(page, 1000);
    auto show = Show("Wait", {{"A", 0}});
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const unsigned long start = 2000 + 1000 * round;
        Age(page, start);
        show->Execute(page, nullptr);
        EXPECT_EQ(Lefts(page, "Wait"), (std::vector<int>{INT_MAX, INT_MAX, INT_MAX})) << "not yet";
        Age(page, start + 249);
        EXPECT_EQ(Lefts(page, "Wait")[0], INT_MAX);
        Age(page, start + 250);
        EXPECT_EQ(Lefts(page, "Wait"), (std::vector<int>{20, INT_MAX, INT_MAX}));
        EXPECT_FALSE(page->FindBubbleShown(Description(page, "Wait"))->textsDelayed);
        Kill(page, "Wait");
    }

    // Taken away before its fill: the fill never comes.
    Age(page, 5000);
    show->Execute(page, nullptr);
    Kill(page, "Wait");
    EXPECT_EQ(page->FindBubbleShown(Description(page, "Wait"))->fillTimer, nullptr);
    Age(page, 6000);
    EXPECT_TRUE(Lefts(page, "Wait").empty());
}

TEST_F(Bubbles, OneDescriptionShowsOnTwoPagesAtOnceAndAfterTheFirstEnded)
{
    Project* project = LoadWith({DynaBubbleSpec{7, "Tip", "Three", nullptr, false, 20, 30, 3}});
    ASSERT_NE(project, nullptr);
    Page* first = Top(project);
    Page* second = first->ChildPage("Start", "", 0, 0, 0, nullptr, project, true);
    ASSERT_NE(second, nullptr);
    auto show = Show("Tip", {{"A", 0}});
    show->Execute(first, nullptr);
    show->Execute(second, nullptr);
    EXPECT_EQ(Lefts(first, "Tip"), (std::vector<int>{20, INT_MAX, INT_MAX}));
    EXPECT_EQ(Lefts(second, "Tip"), (std::vector<int>{20, INT_MAX, INT_MAX}));
    Kill(first, "Tip");
    EXPECT_TRUE(Lefts(first, "Tip").empty());
    EXPECT_EQ(Lefts(second, "Tip").size(), 3u) << "the other page keeps its bubble";

    // The first page ends with its bubble shown; another page shows it afterwards.
    show->Execute(first, nullptr);
    second->Abort(0);
    first->ProcessNavigation();
    first->Delete();
    pages.clear();
    Page* third = Top(project);
    show->Execute(third, nullptr);
    EXPECT_EQ(Lefts(third, "Tip"), (std::vector<int>{20, INT_MAX, INT_MAX}));
}

// A delay below zero fills the texts at once, as no delay does; the texts of a bubble at the
// topmost depth stay there, over the bubble's sprite, and never wrap round below everything.
TEST_F(Bubbles, ANegativeDelayFillsAtOnceAndTextsOfTheTopmostDepthStayTopmost)
{
    Project* project = LoadWith({DynaBubbleSpec{7, "Top", "Early", nullptr, false, 20, 30, 32767},
        DynaBubbleSpec{7, "Low", "Three", nullptr, false, 20, 30, -3}});
    ASSERT_NE(project, nullptr);
    Page* page = Top(project);
    Show("Top", {{"A", 0}})->Execute(page, nullptr);
    Show("Low", {{"A", 0}})->Execute(page, nullptr);
    EXPECT_EQ(Lefts(page, "Top"), (std::vector<int>{20, INT_MAX, INT_MAX}));
    for (auto [name, depth] : {std::pair{"Top", 32767}, {"Low", -2}}) {
        DynaBubbleShown* shown = page->FindBubbleShown(Description(page, name));
        ASSERT_NE(shown, nullptr);
        ASSERT_EQ(shown->texts.size(), 3u);
        for (TextObject* text : shown->texts)
            EXPECT_EQ(text->GetZOrder(), depth) << name;
    }
}

TEST_F(Bubbles, ABubbleThatTheProjectDoesNotKnowShowsNothing)
{
    Project* project = LoadWith({DynaBubbleSpec{7, "Odd", "Missing", nullptr, false, 0, 0, 0}});
    ASSERT_NE(project, nullptr);
    Page* page = Top(project);
    Show("Odd", {{"A", 0}})->Execute(page, nullptr);
    EXPECT_EQ(page->FindBubbleShown(Description(page, "Odd")), nullptr);
    Kill(page, "Odd");
}

} // namespace
