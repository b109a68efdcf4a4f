// Whole runs of projects whose pages gosub, return, go to and wait for each other, on the sample's
// page library and files: every page a run starts is gone at its end, and each page is current
// for as long as its script keeps it.
#include "PageLists.h"
#include "SampleRunFixture.h"
#include "SampleScripts.h"
#include "SoundTrackCheck.h"
#include "TraceLogStd.h"

#include "core/Lifeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr long kDayMs = 24L * 60 * 60 * 1000;

// A run of a page list that follows the current page at each idle: how many pages of each name it
// saw, each change of the current page, and a watch on every page it saw, current or calling the
// current page. Given an end, the run ends once that page has been current over two idles after
// the page before it, where one is named, stopped being current; given a condition, at the first
// idle that finds it met; else at its limit.
class FollowedRun : public SampleTour {
public:
    FollowedRun(const std::string& archive, std::chrono::milliseconds limit) : SampleTour(archive, "", limit) {}
    int Run() override
    {
        int result = SampleTour::Run();
        Follow(nullptr);
        return result;
    }
    BOOL OnIdle(LONG count) override
    {
        BOOL more = SampleTour::OnIdle(count);
        Page* current = GetProject() ? GetProject()->GetCurrentPage() : nullptr;
        Follow(current);
        for (Page* page = current; page; page = page->GetCallerPage()) {
            auto seen = watches.find(page);
            if (seen != watches.end() && seen->second.Alive())
                continue;
            watches[page] = LifeWatch(page->GetLifeline());
            ++seen_pages[page->GetPageName()];
        }
        const bool endReached = !end_on.empty() && m_current == end_on && m_currentIdles >= 2
            && (end_after.empty() || Ended(end_after));
        if ((endReached || (end_when && end_when())) && GetFrame())
            DestroyWindow(GetFrame()->GetHwnd());
        return more;
    }
    void Follow(Page* current)
    {
        std::string name = current ? current->GetPageName() : "";
        if (changes.empty() || name != m_current) {
            changes.push_back({name});
            m_currentIdles = 0;
        }
        ++m_currentIdles;
        m_current = name;
    }
    // The names of the pages seen current after the page of that name was first seen, in their
    // order, the name itself included where it came back; empty when it was never seen.
    std::vector<std::string> SeenAfter(const std::string& name) const
    {
        std::vector<std::string> after;
        bool seen = false;
        for (const Change& change : changes) {
            if (seen)
                after.push_back(change.name);
            seen = seen || change.name == name;
        }
        return after;
    }
    bool Ended(const std::string& name) const
    {
        for (size_t i = 0; i + 1 < changes.size(); ++i) {
            if (changes[i].name == name)
                return true;
        }
        return false;
    }
    // Pages seen that are still alive.
    int Living() const
    {
        int living = 0;
        for (const auto& [page, watch] : watches)
            living += watch.Alive();
        return living;
    }

    struct Change {
        std::string name;
    };
    std::string end_on, end_after;
    std::function<bool()> end_when;
    std::map<std::string, int> seen_pages;
    std::map<Page*, LifeWatch> watches;
    std::vector<Change> changes;

private:
    std::string m_current;
    int m_currentIdles = 0;
};

class PageListRun : public SampleRunFixture {
protected:
    // Runs the list whole for the time given; the run's result.
    // Given an end (a page, and the page before it) or a condition, the run ends there, else at
    // the limit.
    int Run(const std::vector<std::string>& list, std::chrono::milliseconds limit, FollowedRun*& run,
        const std::string& end_on = "", const std::string& end_after = "", std::function<bool()> end_when = {})
    {
        EXPECT_TRUE(Sample::SaveArchive(archive, Sample::PageListArchive(list)));
        followed = std::make_unique<FollowedRun>(archive, limit);
        run = followed.get();
        run->end_on = end_on;
        run->end_after = end_after;
        run->end_when = std::move(end_when);
        EXPECT_TRUE(run->InitInstance());
        // The log has started: from now on it keeps the lines of pages starting and closing.
        TraceLog::SetLogLevel(10);
        m_logged = LoggedEvents().size();
        // A run that does not end by itself is a hang: it is ended with a word a while after its limit.
        std::mutex mutex;
        std::condition_variable ended;
        bool over = false;
        std::thread watchdog([&] {
            std::unique_lock<std::mutex> lock(mutex);
            if (!ended.wait_for(lock, limit + std::chrono::seconds(60), [&] { return over; })) {
                std::fprintf(stderr, "the run of the list did not end: %s\n", Events().c_str());
                std::_Exit(1);
            }
        });
        const int result = run->Run();
        {
            std::lock_guard<std::mutex> lock(mutex);
            over = true;
        }
        ended.notify_one();
        watchdog.join();
        TraceLog::SetLogLevel(5);
        return result;
    }
    static std::vector<SoundTrackCheck::RunEvent> LoggedEvents()
    {
        std::vector<SoundTrackCheck::RunEvent> events;
        for (const SoundTrackCheck::RunEvent& e : SoundTrackCheck::ReadRunLog(std::getenv("VIVLET_HOME"), 0).events)
            if (e.kind != SoundTrackCheck::RunEvent::kStop)
                events.push_back(e);
        return events;
    }
    // The starts ("M+") and closes ("M-") of pages the last run logged, in their order.
    std::string Events() const
    {
        std::string events;
        const std::vector<SoundTrackCheck::RunEvent> logged = LoggedEvents();
        for (size_t i = m_logged; i < logged.size(); ++i)
            events += (events.empty() ? "" : " ") + logged[i].name
                + (logged[i].kind == SoundTrackCheck::RunEvent::kStart ? "+" : "-");
        return events;
    }
    // A condition met once the run's log holds each of the events ("X+" a start of X, "X-" a close).
    std::function<bool()> OnceLogged(std::vector<std::string> wanted) const
    {
        return [this, wanted] {
            const std::string events = " " + Events() + " ";
            for (const std::string& event : wanted)
                if (events.find(" " + event + " ") == std::string::npos)
                    return false;
            return true;
        };
    }
    // How long the first page of that name the last run started lived, in milliseconds, by the
    // stamps of its start and close in the log: the program writes them itself, the start before
    // the page's script runs and the close after it ended, so a wait of the script lies between
    // them however slow the machine. -1 when the log has no such start or close.
    long LoggedLifeMs(const std::string& name) const
    {
        const std::vector<SoundTrackCheck::RunEvent> logged = LoggedEvents();
        long start = -1;
        for (size_t i = m_logged; i < logged.size(); ++i) {
            if (logged[i].name != name)
                continue;
            const long ms = std::lround(logged[i].frame / SoundTrackCheck::kFramesPerMs);
            if (logged[i].kind == SoundTrackCheck::RunEvent::kStart && start < 0)
                start = ms;
            else if (logged[i].kind == SoundTrackCheck::RunEvent::kClose && start >= 0)
                return ms >= start ? ms - start : ms + kDayMs - start;
        }
        return -1;
    }
    // Every page the last run started closed, and the first page among them.
    void ExpectEveryStartedPageClosed(const std::string& first) const
    {
        std::map<std::string, int> open;
        const std::vector<SoundTrackCheck::RunEvent> logged = LoggedEvents();
        bool firstClosed = false;
        for (size_t i = m_logged; i < logged.size(); ++i) {
            const bool start = logged[i].kind == SoundTrackCheck::RunEvent::kStart;
            open[logged[i].name] += start ? 1 : -1;
            firstClosed = firstClosed || (!start && logged[i].name == first);
        }
        for (const auto& [name, count] : open)
            EXPECT_EQ(count, 0) << name << " started as often as it closed: " << Events();
        EXPECT_TRUE(firstClosed) << first << " closed: " << Events();
    }
    std::unique_ptr<FollowedRun> followed;

private:
    size_t m_logged = 0;
};

// A page whose start goes on after a gosub (a wait, a return, a goto, its class's return) waits
// for the called page's return: the called page lives through its whole wait and is current until
// it returns (no page but its caller and the page the run ends on comes after it), its caller comes
// back after it, and no page outlives the run.
TEST_F(PageListRun, APageGoingOnAfterAGosubComesBackWhenTheCalledPageReturns)
{
    struct Row {
        const char* name;
        std::vector<std::string> list;
        int result;
        // The page current for its wait of 600 ms, its caller, and the page current at the end.
        const char* waits;
        const char* caller;
        const char* last;
    } rows[] = {
        {"a wait after the gosub", {"R: gosub S; wait 1500", "S: gosub T; return", "T: wait 600; return"}, 0, "T", "S",
            "R"},
        {"a goto after the gosub", {"R: gosub S; wait 1500", "S: gosub T; goto U", "T: wait 600; return", "U: wait 100"},
            0, "T", "S", "U"},
        {"the class's return after the gosub", {"R: gosub S", "S (F): gosub T; finish 3", "T: wait 600; return"}, 0, "T",
            "S", "R"},
        {"a return after the first page's gosub", {"S: gosub T; return", "T: wait 600; return"}, 0, "T", "S", ""},
        {"the class's return after the first page's gosub", {"S (F): gosub T; finish 3", "T: wait 600; return"}, 3, "T",
            "S", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FollowedRun* run = nullptr;
        // The run ends once the last page came back (a page waiting for ever otherwise), or by
        // itself; the limit only keeps a run that never gets there from going on for ever.
        EXPECT_EQ(Run(row.list, std::chrono::milliseconds(60000), run, row.last, row.waits), row.result);
        std::string changes;
        for (const FollowedRun::Change& change : run->changes)
            changes += "'" + change.name + "' ";
        EXPECT_TRUE(run->Ended(row.waits)) << row.waits << " was current and returned: " << changes;
        for (const std::string& after : run->SeenAfter(row.waits))
            EXPECT_TRUE(after == row.caller || after == row.last || after.empty())
                << after << " came after " << row.waits << ": " << changes;
        // The stamps and the scripts' clock each count whole milliseconds: one may be lost to each.
        EXPECT_GE(LoggedLifeMs(row.waits), 600 - 1) << row.waits << " lived through its wait: " << Events();
        EXPECT_EQ(run->Living(), 0) << "every page the run started is gone";
        if (*row.last) {
            const std::vector<std::string> after = run->SeenAfter(row.waits);
            EXPECT_NE(std::find(after.begin(), after.end(), row.last), after.end())
                << row.last << " came back: " << changes;
        }
    }
}

// A slideshow on the class of the sample's last page: each copy gosubs a page that shows its
// photograph, and goes to a new copy once that page returned, until the frame goes (here once a
// third copy came, however long the pictures took; a slideshow that stalls meets the limit first).
TEST_F(PageListRun, ASlideshowThatGosubsEachPictureRunsUntilItsFrameGoes)
{
    for (const char* wait : {"50", "5"}) {
        SCOPED_TRACE(wait);
        FollowedRun* run = nullptr;
        EXPECT_EQ(Run({std::string("P (F): gosub V; wait ") + wait + "; goto P", "V: show; wait 10; return"},
                      std::chrono::milliseconds(60000), run, "", "", [&] { return run->seen_pages["P"] >= 3; }),
            0);
        EXPECT_GE(run->seen_pages["P"], 3) << "the slideshow went on";
        EXPECT_EQ(run->Living(), 0) << "every page the run started is gone";
    }
}

// A page of the first page's class opens a panel through its call: the panel runs its own script
// inside its mother and goes with her.
TEST_F(PageListRun, AWelcomePageOpensAPanelThatGoesWithIt)
{
    FollowedRun* run = nullptr;
    EXPECT_EQ(Run({"M (W): panel C; wait 600", "C: wait 100"}, std::chrono::milliseconds(60000), run, "M"), 0);
    EXPECT_EQ(Events(), "M+ C+ M- C-");
    EXPECT_EQ(run->Living(), 0);
}

// Pages drawn in another page (panels) and pages of the window table (a window of their own), as
// callers and callees: every run ends by itself (its limit, its first page's return, or once the
// page it names came), every page it started is gone, and every page it calls starts.
TEST_F(PageListRun, PanelsAndPagesWithAWindowOfTheirOwnCallAndAreCalledWholly)
{
    std::string steps;
    for (int i = 0; i < 3000; ++i)
        steps += "wait 0; wait -1; ";
    struct Row {
        const char* name;
        std::vector<std::string> list;
        // The run ends once its log holds this event (the frame goes then), or once this page is
        // current, else by itself.
        const char* endOnceLogged;
        const char* endOn;
        std::vector<std::string> started;
    } rows[] = {
        // The callee made in the window of a page that owns it goes with the pages around it.
        {"a first page returns while its panel's callee waits", {"M (W): panel AboutPage; wait 100; return",
             "AboutPage: gosub X", "X: wait 1000; return"}, nullptr, "", {"AboutPage", "X"}},
        {"a first page goes on while its panel's callee waits", {"M (W): panel AboutPage; wait 100; goto Z",
             "AboutPage: gosub X", "X: wait 1000; return", "Z: wait 100"}, nullptr, "Z", {"AboutPage", "X", "Z"}},
        {"the frame goes while a panel's callee waits", {"M (W): panel AboutPage; wait 100000", "AboutPage: gosub X",
             "X: wait 100000"}, "X+", "", {"AboutPage", "X"}},
        // A page drawn in another page's own window takes the screen it drew there along.
        {"a panel in a page's own window returns", {"M: gosub AboutPage", "AboutPage (W): panel D; wait 100000",
             "D (F): show; wait 100; return"}, "D-", "", {"AboutPage", "D"}},
        {"a panel in a page's own window goes to another", {"M: gosub AboutPage",
             "AboutPage (W): panel D; wait 100000", "D (F): show; wait 100; goto Z", "Z (F): show; wait 100000"},
            "Z+", "", {"AboutPage", "D", "Z"}},
        {"a panel in a page's own window calls a page", {"M: gosub AboutPage", "AboutPage (W): panel C; wait 100000",
             "C (F): show; gosub D", "D (F): show; wait 100; return"}, "D-", "", {"AboutPage", "C", "D"}},
        {"a panel in a page's own window waits for its callee as the frame goes", {"M: gosub AboutPage",
             "AboutPage (W): panel C; wait 100000", "C (F): show; gosub D", "D (F): show; wait 100000"}, "D+", "",
            {"AboutPage", "C", "D"}},
        // A page made in the window of a page that goes in its favour keeps the window.
        {"a page with a window of its own goes to one that returns", {"M: gosub AboutPage; return",
             "AboutPage (F): goto C", "C: wait 300; return"}, nullptr, "", {"AboutPage", "C"}},
        {"a panel with a window of its own goes to one that goes", {"M (W): panel AboutPage; wait 1000; goto Z",
             "AboutPage: goto C", "C: wait 100; goto D", "D: wait 100000", "Z: wait 100"}, nullptr, "Z",
            {"AboutPage", "C", "D", "Z"}},
        {"the frame goes while a page waits in the window it was handed", {"M: gosub AboutPage",
             "AboutPage: goto C", "C: wait 100000"}, nullptr, "C", {"AboutPage", "C"}},
        // The frame's end reaches the page current in a window of its own.
        {"the frame goes while a page a called page went to waits in its own window", {"M: gosub A",
             "A: goto AboutPage", "AboutPage: wait 100000"}, nullptr, "AboutPage", {"A", "AboutPage"}},
        // The page the project runs pumps the messages, whatever window it draws in.
        {"a page with a window of its own waits for its posted message", {"M: gosub AboutPage; return",
             "AboutPage: wait -1; wait 100; return"}, nullptr, "", {"AboutPage"}},
        {"the frame goes after a page a called page went to had its posted message", {"M: gosub A",
             "A: goto AboutPage", "AboutPage: wait -1; wait 100000"}, nullptr, "AboutPage", {"A", "AboutPage"}},
        {"the frame goes while the deepest of a chain of calls went to a page with a window of its own",
            {"M: gosub M; goto AboutPage", "AboutPage: wait 100000"}, nullptr, "AboutPage", {"AboutPage"}},
        {"the frame goes while a called page waits in its own window", {"M: gosub AboutPage",
             "AboutPage: wait 100000"}, "AboutPage+", "", {"AboutPage"}},
        {"the frame goes while a page called from a window of its own waits", {"M: gosub AboutPage",
             "AboutPage: gosub X", "X: wait 100000"}, "X+", "", {"AboutPage", "X"}},
        // A panel's gosub before its return is carried out.
        {"a panel's gosub and return", {"M (W): panel C; wait 300; goto Z", "C: gosub X; return",
             "X: wait 100; return", "Z: wait 100"}, nullptr, "Z", {"C", "X", "Z"}},
        {"a panel's gosub and its class's return", {"M (W): panel C; wait 300; goto Z", "C (F): gosub X; finish 2",
             "X: wait 100; return", "Z: wait 100"}, nullptr, "Z", {"C", "X", "Z"}},
        {"a panel's gosub after a wait and return", {"M (W): panel C; wait 300; goto Z", "C: wait 10; gosub X; return",
             "X: wait 100; return", "Z: wait 100"}, nullptr, "Z", {"C", "X", "Z"}},
        {"a panel's gosub and wait", {"M (W): panel C; wait 300; goto Z", "C: gosub X; wait 1000",
             "X: wait 100; return", "Z: wait 100"}, nullptr, "Z", {"C", "X", "Z"}},
        // The messages queued for the mother's window stay with the mother.
        {"a panel calls a page with a window of its own", {"M (W): panel C; " + steps + "goto Z",
             "C: wait 30; gosub AboutPage", "AboutPage: wait 300; return", "Z: wait 300"}, nullptr, "Z",
            {"C", "AboutPage", "Z"}},
        {"a panel calls another page with a window of its own", {"M (W): panel C; " + steps + "goto Z",
             "C: wait 30; gosub EnterNumberPage", "EnterNumberPage: wait 300; return", "Z: wait 300"}, nullptr, "Z",
            {"C", "EnterNumberPage", "Z"}},
        {"a panel calls a page in its window", {"M (W): panel C; " + steps + "goto Z", "C: wait 30; gosub Sub",
             "Sub: wait 300; return", "Z: wait 300"}, nullptr, "Z", {"C", "Sub", "Z"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FollowedRun* run = nullptr;
        // The limit only ends a run that never gets where it ends.
        Run(row.list, std::chrono::milliseconds(60000), run, row.endOn, "",
            row.endOnceLogged ? OnceLogged({row.endOnceLogged}) : std::function<bool()>());
        const std::string events = Events();
        for (const std::string& page : row.started)
            EXPECT_NE((" " + events + " ").find(" " + page + "+ "), std::string::npos) << page << " started: " << events;
        ExpectEveryStartedPageClosed("M");
        EXPECT_EQ(run->Living(), 0) << "every page the run saw is gone";
    }
}

// A first page with a window of its own is the top of the run's ticks: it takes the messages
// queued for it (the one its wait asks for among them), so the run goes idle and ends there once
// every page it names started, and the frame's end takes the current page with it wherever it is
// drawn.
TEST_F(PageListRun, AFirstPageWithAWindowOfItsOwnTakesItsMessagesAndEndsWithTheFrame)
{
    struct Row {
        std::vector<std::string> list;
        std::vector<std::string> started;
    } rows[] = {
        {{"EnterNumberPage: wait -1; wait 100000"}, {"EnterNumberPage"}},
        {{"EnterNumberPage: wait -1; goto Z", "Z: wait 100000"}, {"EnterNumberPage", "Z"}},
        {{"AboutPage: wait -1; gosub X", "X: wait 100000"}, {"AboutPage", "X"}},
        {{"EnterNumberPage: wait -1; gosub EnterNumberPage"}, {"EnterNumberPage"}},
        // Lists that never end by themselves, which the frame's end ends: a page that goes to itself
        // without a wait, and a chain of calls through pages with windows of their own.
        {{"EnterNumberPage (W): finish 1; goto EnterNumberPage"}, {"EnterNumberPage"}},
        {{"A: goto EnterNumberPage; gosub A", "B: goto EnterNumberPage; gosub A; show",
             "EnterNumberPage (W): gosub B; finish 4"}, {"A", "EnterNumberPage", "B"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.list.front());
        FollowedRun* run = nullptr;
        std::vector<std::string> starts;
        for (const std::string& page : row.started)
            starts.push_back(page + "+");
        Run(row.list, std::chrono::milliseconds(60000), run, "", "", OnceLogged(starts));
        const std::string events = Events();
        for (const std::string& page : row.started)
            EXPECT_NE((" " + events + " ").find(" " + page + "+ "), std::string::npos) << page << " started: " << events;
        ExpectEveryStartedPageClosed(row.started.front());
        EXPECT_EQ(run->Living(), 0) << "every page the run saw is gone";
    }
}

// A page whose called page returned goes on in the tick after the return: its next request (a
// gosub, a goto) is carried out before the page loop waits for anything, so no wait of the loop
// comes between a called page's close and the start of the page its caller asks for next.
TEST_F(PageListRun, ACallerGoesOnWithoutAWaitOfThePageLoopAfterItsCalledPageCloses)
{
    struct Row {
        const char* name;
        std::vector<std::string> list;
        // The events the run logs, up to the one it ends on.
        std::string events;
    } rows[] = {
        {"a panel calls a page twice, then goes to another",
            {"M (W): panel C; wait 1500; goto Z", "C: gosub X; gosub X; goto Y", "X: wait 100; return",
                "Y: wait 100000", "Z: wait 100000"},
            "M+ C+ X+ X- X+ X- Y+"},
        {"a called page calls a page three times, then goes to another",
            {"M: gosub C; wait 100000", "C: gosub X; gosub X; gosub X; goto Y", "X: wait 100; return",
                "Y: wait 100000"},
            "M+ C+ X+ X- X+ X- X+ X- Y+"},
    };
    // The last event logged at each wait of the page loop.
    static std::function<void()> onWait;
    std::vector<std::string> lastBeforeWait;
    onWait = [this, &lastBeforeWait] {
        const std::string events = Events();
        lastBeforeWait.push_back(events.substr(events.rfind(' ') + 1));
    };
    Page::SetPumpWaitObserver([](unsigned long wait) {
        if (wait > 0 && onWait)
            onWait();
    });
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        lastBeforeWait.clear();
        FollowedRun* run = nullptr;
        Run(row.list, std::chrono::milliseconds(60000), run, "", "", OnceLogged({"Y+"}));
        const std::string events = Events();
        EXPECT_EQ(events.substr(0, row.events.size()), row.events);
        EXPECT_NE(std::find(lastBeforeWait.begin(), lastBeforeWait.end(), "X+"), lastBeforeWait.end())
            << "the loop waits while the called page waits";
        EXPECT_EQ(std::find(lastBeforeWait.begin(), lastBeforeWait.end(), "X-"), lastBeforeWait.end())
            << "no wait of the loop between a called page's close and the next start";
        ExpectEveryStartedPageClosed("M");
        EXPECT_EQ(run->Living(), 0);
    }
    Page::SetPumpWaitObserver(nullptr);
    onWait = nullptr;
}

} // namespace
