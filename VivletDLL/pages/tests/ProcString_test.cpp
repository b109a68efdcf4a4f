/*
 * Checks how a string source that names a procedure turns into text. The name is looked up among
 * the page's runnables first, then in the page class and its bases, and when nothing answers the
 * name itself is the text. The fixture builds a chain of two classes whose logging procedures
 * write to the page's calls, so a test sees both the text and who produced it. Choice strings take
 * the same path but get an index, which has to fall within their list. A clone handler, where one
 * is passed, rewrites names, arguments and choice texts.
 */
#include "core/LocString.h"
#include "core/ProcString.h"
#include "RecordingRunnable.h"
#include "TextSourceFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
ProcTestPage& Self(void* self) { return *static_cast<ProcTestPage*>(self); }

CString Title(void* self, const char* argument)
{
    // The argument must not be null here, as it is appended to a string; a source without an
    // argument arrives as an empty text and is logged as Title().
    Self(self).calls.push_back(std::string("Title(") + argument + ")");
    return CString("title of ") + argument;
}

CString BaseOnly(void* self, const char* argument)
{
    Self(self).calls.push_back(std::string("BaseOnly(") + argument + ")");
    return "from the base";
}

CString Item7(void*, const char*) { return "item seven"; }

int Pick(void* self, const std::vector<const char*>* choices, const char*)
{
    // Holds only for the list of three choices, so the test with 43 choices and with one would
    // also fail here if the runnable did not answer first.
    EXPECT_EQ(choices->size(), 3u);
    return Self(self).choice;
}

// Title is bound to BaseOnly here on purpose: a lookup that reached the base too early would give
// "from the base" instead of "title of cover".
const PageClass::Entry<PageClass::TextProc> kBaseTexts[] = {{"BaseOnly", BaseOnly}, {"Title", BaseOnly}};
const PageClass::Entry<PageClass::ChoiceProc> kBaseChoices[] = {{"Pick", Pick}};
const PageClass::Entry<PageClass::TextProc> kTexts[] = {{"Title", Title}, {"Item7", Item7}};

PageClass BaseClass()
{
    PageClass cls;
    cls.name = "BasePage";
    cls.textProcs = {kBaseTexts, 2};
    cls.choiceProcs = {kBaseChoices, 1};
    return cls;
}

// Records its own deletion.
struct WatchedArgument : SimpString {
    WatchedArgument(const char* text, bool* deleted) : SimpString(text), m_deleted(deleted) {}
    ~WatchedArgument() override { *m_deleted = true; }
    bool* m_deleted;
};
}

class ProcStringTest : public ::testing::Test {
protected:
    PageClass base = BaseClass();
    // Points at the member base, and page points at this one, so the order of declaration matters:
    // page is destroyed first and base last.
    PageClass derived = [this] {
        PageClass cls;
        cls.name = "DerivedPage";
        cls.base = &base;
        cls.textProcs = {kTexts, 2};
        return cls;
    }();
    ProcTestPage page{&derived};
    TestClone clone;
};

TEST_F(ProcStringTest, ResolvesProceduresThroughTheClassChain)
{
    // The last two rows find no procedure and get their own name back without a log entry; "title"
    // differs from "Title" in case alone.
    struct Case { const char* name; const char* argument; const char* expected; } cases[] = {
        {"Title", "cover", "title of cover"},
        {"Title", nullptr, "title of "},
        {"BaseOnly", "x", "from the base"},
        {"Unknown", "x", "Unknown"},
        {"title", "x", "title"},
    };
    for (const auto& c : cases) {
        ProcString s(c.name, nullptr);
        if (c.argument)
            s.SetArgument(new SimpString(c.argument));
        EXPECT_STREQ(s.Char(&page, nullptr), c.expected) << c.name;
    }
    EXPECT_EQ(page.calls, (std::vector<std::string>{"Title(cover)", "Title()", "BaseOnly(x)"}));
}

TEST_F(ProcStringTest, TheCloneHandlerMapsNameAndArgument)
{
    // The name is mapped before the lookup: "Item{n}" becomes "Item7", which the table has,
    // whereas the unmapped name would find nothing.
    ProcString s("Item{n}", nullptr);
    EXPECT_STREQ(s.Char(&page, &clone), "item seven");
    ProcString missing("Nothing{n}", nullptr);
    EXPECT_STREQ(missing.Char(&page, &clone), "Nothing7");
    EXPECT_STREQ(missing.Char(nullptr, &clone), "Nothing7") << "without a page: the name";
    ProcString titled("Title", nullptr);
    titled.SetArgument(new SimpString("page {n}"));
    EXPECT_STREQ(titled.Char(&page, &clone), "title of page 7");
    EXPECT_STREQ(SimpString::Char(nullptr, &page, &clone), "");
    EXPECT_STREQ(SimpString("a {n}").Char(&page, &clone), "a 7");
    EXPECT_STREQ(SimpString(nullptr).Char(&page, nullptr), "");
}

TEST_F(ProcStringTest, ChoicesStayWithinTheList)
{
    ProcChoiceString s("Pick", nullptr);
    for (const char* text : {"zero", "one", "two {n}"})
        s.AddChoice(text);
    EXPECT_EQ(s.GetKind(), SimpString::Choice);
    EXPECT_EQ(s.GetChoiceCount(), 3);
    // A pick outside 0 to 2 falls back to 0 and not to the nearest end, so 3 gives "zero" and not
    // "two 7".
    struct Case { int picked; int choice; const char* text; } cases[] = {
        {1, 1, "one"}, {2, 2, "two 7"}, {-1, 0, "zero"}, {3, 0, "zero"}, {1000, 0, "zero"},
    };
    for (const auto& c : cases) {
        page.choice = c.picked;
        EXPECT_EQ(s.GetChoice(&page), c.choice) << c.picked;
        EXPECT_STREQ(s.Char(&page, &clone), c.text) << c.picked;
    }
    EXPECT_EQ(s.GetChoice(nullptr), 0);
    EXPECT_STREQ(s.GetChoiceText(3, nullptr), "");
    EXPECT_STREQ(s.GetChoiceText(-1, nullptr), "");
    ProcChoiceString unknown("Nobody", nullptr);
    // Two fallbacks meet: no procedure gives index 0, and an empty list has no text at 0, so the
    // result is empty.
    EXPECT_EQ(unknown.GetChoice(&page), 0);
    EXPECT_STREQ(unknown.Char(&page, nullptr), "") << "no choices at all";
}

TEST_F(ProcStringTest, DeletesItsArgumentUnlessShared)
{
    bool deleted = false;
    LocString* shared = new LocString("key");
    {
        ProcString a("Title", nullptr);
        a.SetArgument(new WatchedArgument("x", &deleted));
        ProcString b("Title", nullptr);
        b.SetArgument(shared);
    }
    EXPECT_TRUE(deleted);
    EXPECT_STREQ(shared->GetName(), "key") << "the shared source outlives its holder";
    LocString::Kill(shared);
    LocString::Kill(nullptr);
}

// A runnable of the page that answers the procedure comes before the class chain; a choice it
// gives is held within the list.
TEST_F(ProcStringTest, ThePagesRunnablesAnswerFirst)
{
    std::vector<std::string> log;
    RecordingRunnable runnable(log, "Runner", "Title Pick");
    page.COMAddAnimRunnable("Runner", &runnable);
    ProcString title("Title", nullptr);
    title.SetArgument(new SimpString("cover"));
    EXPECT_STREQ(title.Char(&page, nullptr), "Runner");
    ProcChoiceString pick("Pick", nullptr);
    for (int i = 0; i < 43; ++i)
        pick.AddChoice(("choice " + std::to_string(i)).c_str());
    EXPECT_EQ(pick.GetChoice(&page), 42);
    EXPECT_STREQ(pick.Char(&page, nullptr), "choice 42");
    ProcChoiceString few("Pick", nullptr);
    few.AddChoice("only");
    EXPECT_EQ(few.GetChoice(&page), 0) << "42 lies outside a list of one";
    EXPECT_TRUE(page.calls.empty()) << "the class chain was not asked";
    EXPECT_EQ(log.front(), "Runner Title(cover) 1024");
    // The runnable is a local and the page outlives it, so the page has to let go of it here.
    page.COMRemoveAnimRunnable("Runner");
}

// A class that is its own base ends the walk up the chain.
TEST_F(ProcStringTest, ACircularClassChainEnds)
{
    PageClass circular;
    circular.name = "Circle";
    circular.base = &circular;
    ProcTestPage lost{&circular};
    EXPECT_STREQ(ProcString("Nowhere", nullptr).Char(&lost, nullptr), "Nowhere");
    ProcChoiceString choice("Nowhere", nullptr);
    choice.AddChoice("a");
    EXPECT_EQ(choice.GetChoice(&lost), 0);
}
