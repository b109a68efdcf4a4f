/*
 * Checks how a page keeps named runnables and routes calls to them. Each test adds runnables to a
 * page under names, drives the page through its COM methods, and compares reference counts,
 * results and recorded calls with expected values. The runnables write to one shared list, so the
 * order of calls across them can be compared too. Value functions are also looked up in tables
 * chained from a class to its base.
 */
#include "pages/Page.h"
#include "pages/PageClass.h"

#include "RecordingRunnable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_calls;

class Runnable : public RecordingRunnable {
public:
    Runnable(std::string name_, std::string answers_ = "")
        : RecordingRunnable(g_calls, std::move(name_), std::move(answers_))
    {
    }
};

int Doubled(void*, const char* argument) { return 2 * std::atoi(argument); }
int Tripled(void*, const char* argument) { return 3 * std::atoi(argument); }

// "Twice" triples here on purpose: for the argument "4" the base entry would give 12 and the
// derived one 8, so the result shows which table was used.
const PageClass::Entry<PageClass::ValueProc> kBaseValues[] = {{"Twice", Tripled}, {"Thrice", Tripled}};
const PageClass::Entry<PageClass::ValueProc> kOwnValues[] = {{"Twice", Doubled}};

class PlainPage : public Page {
};

// A page class whose own value function hides its base class's of the same name.
class ValuePage : public Page {
public:
    ValuePage()
    {
        // The counts are written by hand and must match the array lengths.
        base.valueProcs = {kBaseValues, 2};
        own.base = &base;
        own.valueProcs = {kOwnValues, 1};
    }
    const PageClass* GetPageClass() override { return &own; }

    PageClass base, own;
};

class PageRunnables : public testing::Test {
protected:
    void SetUp() override { g_calls.clear(); }

    // Fixture members outlive the pages local to a test body, so a page can still release them in
    // its destructor.
    Runnable a{"a", "Answer"}, b{"b", "Answer Other"};
};

} // namespace

TEST_F(PageRunnables, EachEntryHoldsOneReferenceUntilRemovedOrThePageGoes)
{
    {
        PlainPage page;
        page.COMAddAnimRunnable("a", &a);
        page.COMAddAnimRunnable("b", &b);
        page.COMAddAnimRunnable("b2", &b);
        EXPECT_EQ(a.refs, 1u);
        EXPECT_EQ(b.refs, 2u);
        page.COMRemoveAnimRunnable("b");
        page.COMRemoveAnimRunnable("unknown");
        EXPECT_EQ(b.refs, 1u);
        // A name given again releases the runnable it held.
        page.COMAddAnimRunnable("a", &b);
        EXPECT_EQ(a.refs, 0u);
        EXPECT_EQ(b.refs, 2u);
        // The names "a" and "b2" now both hold b, so one key press reaches it twice.
        page.COMEventKey(13);
        EXPECT_EQ(g_calls, (std::vector<std::string>{"b key 13", "b key 13"}));
    }
    EXPECT_EQ(a.refs, 0u);
    EXPECT_EQ(b.refs, 0u);
}

TEST_F(PageRunnables, CallsAskRunnablesInNameOrderUntilOneAnswers)
{
    PlainPage page;
    // Starting at 5 shows that -1 is written even when the page has no runnables to ask.
    int result = 5;
    page.COMCallFunction("Answer", "x", nullptr, 0, &result);
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(g_calls.empty());

    // Added in reverse, so name order and insertion order differ: b under "1" answers first and a
    // is not asked.
    page.COMAddAnimRunnable("2", &a);
    page.COMAddAnimRunnable("1", &b);
    page.COMCallFunction("Answer", "x", nullptr, 0, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"b Answer(x) 0"}));

    g_calls.clear();
    page.COMCallFunction("Missing", "y", nullptr, 0, &result);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"b Missing(y) 0", "a Missing(y) 0"}));
}

TEST_F(PageRunnables, FunctionFormsPassTheirResultAndTellWhetherItWasAnswered)
{
    PlainPage page, other;
    long number = 7;
    int value = 7;
    char* text = nullptr;
    EXPECT_EQ(page.COMFunktionsAufruf("Answer", "", &number), -1);
    EXPECT_EQ(number, -1);
    // Unanswered, the int form leaves its variable at 7, while the long form above overwrites it
    // with -1.
    EXPECT_EQ(page.COMFunktionsAufruf("Answer", "", &value), -1);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(page.COMFunktionsAufruf("Answer", "", 0), -1);

    page.COMAddAnimRunnable("a", &a);
    EXPECT_EQ(page.COMFunktionsAufruf("Answer", "", &value), 0);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(page.COMFunktionsAufruf("Missing", "", &number), -1);
    EXPECT_EQ(number, -1);
    // A long takes the 4-byte answer with its sign, whatever its own width.
    for (int answer : {42, -5, 0}) {
        // With an 8-byte long, -5 copied without its sign would read as 4294967291. An answer of 0
        // still returns 0 for answered, unlike the -1 of an unanswered call.
        a.number = answer;
        EXPECT_EQ(page.COMFunktionsAufruf("Answer", "", &number), 0);
        EXPECT_EQ(number, answer);
        EXPECT_EQ(page.CallValueFunc("Answer", ""), answer);
    }
    a.number = 42;
    // A plain number offers no place for a result, so the runnable receives a null data pointer.
    EXPECT_EQ(page.COMFunktionsAufruf("Answer", "", 3), 0);
    EXPECT_EQ(a.lastData, nullptr);

    EXPECT_EQ(page.COMFunktionsAufruf("Answer", "", &text), 0);
    EXPECT_STREQ(text, "a");
    char* again = nullptr;
    // Even unanswered, the text form sets the pointer, here to an empty string.
    EXPECT_EQ(other.COMFunktionsAufruf("Answer", "", &again), -1);
    EXPECT_NE(again, text) << "each page answers in a buffer of its own";
    EXPECT_STREQ(again, "");
    EXPECT_STREQ(text, "a") << "another page's call leaves this page's answer";
}

TEST_F(PageRunnables, ValueFunctionsComeFromRunnablesThenTheClassChain)
{
    ValuePage page;
    // With "4", "Twice" gives 2 * 4 = 8 from the own table and "Thrice" falls through to the base
    // for 3 * 4 = 12. Names match by exact case, and an unknown one gives 0.
    struct Case { const char* name; int expected; } cases[] = {
        {"Twice", 8}, {"Thrice", 12}, {"twice", 0}, {"Missing", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(page.CallValueFunc(c.name, "4"), c.expected) << c.name;

    page.COMAddAnimRunnable("b", &b);
    EXPECT_EQ(page.CallValueFunc("Other", "4"), 42);
    // b does not answer to "Twice", so the lookup goes on to the class tables.
    EXPECT_EQ(page.CallValueFunc("Twice", "4"), 8);
    page.COMRemoveAnimRunnable("b");
}

TEST_F(PageRunnables, ARunnableMayRemoveItselfWhileCalled)
{
    class Leaving final : public Runnable {
    public:
        Leaving(Page& page_) : Runnable("leaving"), page(page_) {}
        HRESULT STDMETHODCALLTYPE EventKey(UINT key) override
        {
            // The entry goes while the page is still delivering the key, and delivery must still
            // reach the runnable under "2".
            page.COMRemoveAnimRunnable("1");
            return Runnable::EventKey(key);
        }
        Page& page;
    };
    PlainPage page;
    // Declared after the page and so destroyed before it: its entry must be gone by then, or the
    // page would release a dead object.
    Leaving leaving(page);
    page.COMAddAnimRunnable("1", &leaving);
    page.COMAddAnimRunnable("2", &b);
    page.COMEventKey(9);
    page.COMEventKey(8);
    EXPECT_EQ(leaving.refs, 0u);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"leaving key 9", "b key 9", "b key 8"}));
}

TEST_F(PageRunnables, RunLoopHooksAndTimerCallbackReachEveryRunnable)
{
    PlainPage page;
    page.COMTimerCallback(0);
    EXPECT_TRUE(g_calls.empty());
    page.COMAddAnimRunnable("a", &a);
    page.COMAddAnimRunnable("b", &b);
    page.COMDuringRunLoopBefore(10);
    page.COMDuringRunLoopAfter(11);
    page.COMTimerCallback(77);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a before 10", "b before 10", "a after 11", "b after 11",
                           "a TimerCallback(77) 4", "b TimerCallback(77) 4"}))
        << "the value as its text, never as a pointer";
}
