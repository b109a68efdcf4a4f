// Scripts written as archives, run by page ticks under an injected clock.
#include "pages/DynaButton.h"
#include "pages/DynaCancelCommands.h"
#include "pages/DynaSeq.h"
#include "pages/DynaSeqContinuation.h"
#include "pages/DynaSoundCommands.h"
#include "pages/DynaWaitCommands.h"
#include "pages/Page.h"
#include "pages/PageClass.h"
#include "pages/PageWaitFlag.h"

#include "core/ArchiveOwnership.h"
#include "core/SchemaVersionRegistry.h"
#include "core/StringPool.h"
#include "runtime/AnimTime.h"
#include "runtime/Project.h"

#include "mfc/CException.h"
#include "mfc/CMemFile.h"
#include "win32/MessageBox.h"
#include "win32/Messages.h"
#include "win32/Window.h"

#include "ManualAudio.h"
#include "ScriptRecords.h"
#include "WaveFiles.h"

#include "runtime/WaveCollection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <string>
#include <vector>

namespace {

using Marks = std::vector<std::string>;

class ScriptPage;

// Script functions of the page classes: they record what the script made the page do.
void Mark(void* self, const char* argument);
// The result is a delay in milliseconds. A negative one lets the run go on at once, while 0 or
// more suspends it, so even 0 costs a tick.
long Delay(void* self, const char* argument);
// A waiting function gets a flag and returns at once; the run stays suspended until somebody sets
// that flag.
void Hold(void* self, const char* argument, PageWaitFlag* done);
void BaseMark(void* self, const char* argument);
void OtherHold(void* self, const char* argument, PageWaitFlag* done);

// The tables overlap on purpose. "Base" is a plain call in both classes, and "Delay" is plain in
// the base but a long call in the derived class, so the marks tell which entry won.
const PageClass::Entry<PageClass::CallProc> g_baseCalls[] = {{"Base", BaseMark}, {"Delay", BaseMark}};
const PageClass::Entry<PageClass::CallProc> g_calls[] = {{"Mark", Mark}, {"Base", Mark}};
const PageClass::Entry<PageClass::LongCallProc> g_longCalls[] = {{"Delay", Delay}};
const PageClass::Entry<PageClass::WaitingProc> g_holds[] = {{"Hold", Hold}};
const PageClass::Entry<PageClass::WaitingProc> g_otherHolds[] = {{"Hold", OtherHold}};

const PageClass g_baseClass = [] {
    PageClass cls;
    cls.name = "ScriptBase";
    cls.callProcs = {g_baseCalls, 2};
    return cls;
}();

const PageClass g_scriptClass = [] {
    PageClass cls;
    cls.name = "ScriptPage";
    cls.base = &g_baseClass;
    cls.callProcs = {g_calls, 2};
    cls.longCallProcs = {g_longCalls, 1};
    cls.waitingProcs = {g_holds, 1};
    return cls;
}();

// Copies g_scriptClass and therefore has to be defined after it, since objects of one file are
// initialised in order. The copy keeps the base and the call tables; only "Hold" leads to another
// function.
const PageClass g_otherClass = [] {
    PageClass cls = g_scriptClass;
    cls.name = "OtherPage";
    cls.waitingProcs = {g_otherHolds, 1};
    return cls;
}();

// Does nothing for the page: the two messages that matter to a script are handed over by the
// fixture's Pump, which does not dispatch to this procedure.
LRESULT PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// A page with a plain window of its own, whose messages the fixture's pump hands to the page.
class ScriptPage : public Page {
public:
    // The result of RegisterClass is not looked at, because each further page registers the same
    // class name again and the first registration still serves.
    explicit ScriptPage(const PageClass* cls = &g_scriptClass) : m_class(cls)
    {
        WNDCLASS wc{};
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "ScriptPageWindow";
        RegisterClass(&wc);
        m_hwnd = CreateWindowEx(0, "ScriptPageWindow", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    }
    // Gives back the references that Hold took, then clears m_hwnd so that the base destructor,
    // which runs next, does not find the handle of a destroyed window.
    ~ScriptPage() override
    {
        for (PageWaitFlag* flag : flags)
            flag->Release();
        DestroyWindow(m_hwnd);
        m_hwnd = nullptr;
    }
    const PageClass* GetPageClass() override { return m_class; }

    Marks marks;
    std::vector<PageWaitFlag*> flags;

private:
    const PageClass* m_class;
};

void Mark(void* self, const char* argument) { static_cast<ScriptPage*>(self)->marks.push_back(argument); }
void BaseMark(void* self, const char* argument) { static_cast<ScriptPage*>(self)->marks.push_back(std::string("base ") + argument); }
long Delay(void* self, const char* argument)
{
    // The argument is the delay itself and has to be a number, because std::stol throws on other
    // text.
    static_cast<ScriptPage*>(self)->marks.push_back(std::string("delay ") + argument);
    return std::stol(argument);
}
void Hold(void* self, const char* argument, PageWaitFlag* done)
{
    auto* page = static_cast<ScriptPage*>(self);
    page->marks.push_back(std::string("hold ") + argument);
    // The page keeps the flag beyond this call, so it needs a reference of its own, which the
    // destructor releases. Without it, a test that sets the flag later could touch a freed object.
    done->AddRef();
    page->flags.push_back(done);
}
// Leaves two marks, its own and then Hold's, so a run that went to the wrong class's function
// shows by the absence of the first.
void OtherHold(void* self, const char* argument, PageWaitFlag* done)
{
    static_cast<ScriptPage*>(self)->marks.push_back("other hold");
    Hold(self, argument, done);
}

// A page that reads its sequences from archives and runs them as callback-node sequences: a
// node reached marks the sequence, and the page's tick runs it.
class Scripts : public testing::Test {
protected:
    void SetUp() override
    {
        Project::SetCurrentProject(project.get());
        animSetTime(now);
    }
    void TearDown() override
    {
        // The order counts. The page goes first while its sequences still exist, the pump then
        // drops what was posted to it, and only after that can the count of suspended runs be
        // expected to be zero.
        page.reset();
        Pump();
        EXPECT_EQ(DynaSeqContinuation::Count(), 0u) << "every suspended run is gone with its page";
        sequences.clear();
        // Members are destroyed in reverse order, so pools goes before project; the project must
        // not be left pointing at the last pool.
        project->SetStringPool(nullptr);
        Project::SetCurrentProject(nullptr);
        DObject::UseMemoryPool(nullptr);
        animSetTime(0);
    }

    // Writes the commands to memory and reads them back as an archive. The result belongs to the
    // fixture and stays valid until TearDown, so callers must not delete it. Exceptions from
    // reading pass through to the caller.
    DynaSeq* Load(const std::function<void(ArchiveWriter&)>& write)
    {
        ArchiveWriter w;
        write(w);
        std::vector<BYTE> bytes = w.Bytes();
        // Every archive has a string pool of its own.
        project->SetStringPool(pools.emplace_back(std::make_unique<StringPool>(0)).get());
        SchemaVersionRegistry::ResetAll();
        CMemFile file(bytes.data(), UINT(bytes.size()));
        CArchive ar(&file, CArchive::load);
        DynaSeq* sequence = nullptr;
        try {
            sequence = ArchiveOwnership::ReadRoot<DynaSeq>(ar);
        } catch (...) {
            // Objects a failed record left half read belong to the reader.
            for (CObject* object : ar.GetUnfinishedObjects())
                delete object;
            // Passed on because the tests of bad records tell a refusal by the type of the
            // exception.
            throw;
        }
        sequences.emplace_back(sequence);
        return sequence;
    }
    // A named sequence of these commands, started whenever the page reaches a node of its name.
    void Script(const char* name, const std::function<void(ArchiveWriter&)>& commands)
    {
        // Capturing by reference is enough: Load calls the writer before it returns and keeps no
        // copy of it.
        DynaSeq* sequence = Load([&](ArchiveWriter& w) { WriteDynaNamedSeq(w, name, [&] { commands(w); }); });
        page->SetNodeCallback(&Page::RunNamedSeq, name, sequence);
    }
    // Only marks the sequence as reached. Nothing of it runs before the next Tick or a direct call
    // of RunPendingCallbacks.
    void Start(const char* name) { page->CallNodeCallback(name, 0); }

    // One tick at that time: timers, callbacks, then the posted messages.
    void Tick(unsigned long time)
    {
        now = time;
        animSetTime(now);
        // Timers come before the callbacks, so a wait of 0 set by a sequence started in this tick
        // is not due until the next one. Messages come last, so a run that posts its own resume
        // message goes on within the same tick.
        page->ProcessTimers(now);
        page->RunPendingCallbacks();
        Pump();
    }
    void Tick() { Tick(now); }
    // The page window's messages: 0x404 resumes, 0x402 steps.
    void Pump()
    {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // The message's window is not compared, so a message goes to whichever page the
            // fixture holds at the moment. During TearDown there is none, and messages are just
            // taken off the queue.
            if (msg.message == Page::WM_DYNASEQ_CONTINUE && page)
                page->OnEnable(msg.wParam, msg.lParam);
            else if (msg.message == Page::kSingleStepMessage && page)
                page->PerformSingleStep();
        }
    }
    Marks& marks() { return page->marks; }

    std::unique_ptr<Project> project = std::make_unique<Project>();
    std::vector<std::unique_ptr<StringPool>> pools;
    std::vector<std::unique_ptr<DynaSeq>> sequences;
    unsigned long now = 1000;
    // Declared last and so destroyed first, while the project, the pools and the sequences it uses
    // are still there, even when a test stops early.
    std::unique_ptr<ScriptPage> page = std::make_unique<ScriptPage>();
};

void Call(ArchiveWriter& w, const char* label, const char* parameter = "") { WriteDynaCall(w, label, parameter); }

TEST_F(Scripts, ChainedWaitsCountFromTheStartOfTheRun)
{
    Script("s", [](ArchiveWriter& w) {
        Call(w, "Mark", "A");
        WriteDynaWait(w, 100);
        Call(w, "Mark", "B");
        // Due at 1200, which is the start at 1000 plus both waits. B is marked late, at 1150, but
        // that does not push C to 1250.
        WriteDynaWait(w, 100);
        Call(w, "Mark", "C");
    });
    Start("s");
    EXPECT_EQ(marks(), Marks{}) << "a reached node runs its sequence at the page's safe point";
    struct Step { unsigned long time; Marks after; } steps[] = {
        {1000, {"A"}}, {1099, {"A"}}, {1150, {"A", "B"}}, {1199, {"A", "B"}}, {1200, {"A", "B", "C"}},
    };
    for (const Step& step : steps) {
        Tick(step.time);
        EXPECT_EQ(marks(), step.after) << step.time;
    }
}

TEST_F(Scripts, ZeroAndPassedWaitsResumeOnTheNextTickOneRunPerTick)
{
    Script("zero", [](ArchiveWriter& w) {
        Call(w, "Mark", "Z1");
        WriteDynaWait(w, 0);
        Call(w, "Mark", "Z2");
    });
    Script("late", [](ArchiveWriter& w) {
        Call(w, "Delay", "0");
        Call(w, "Mark", "L1");
        // Due at 1010. The run reaches this wait only at 1050, yet it still suspends and goes on
        // in a later tick instead of running straight through.
        WriteDynaWait(w, 10);
        Call(w, "Mark", "L2");
    });
    Start("zero");
    Start("late");
    struct Step { unsigned long time; Marks after; } steps[] = {
        {1000, {"Z1", "delay 0"}},                    // a delay of 0 from a call suspends too
        {1050, {"Z1", "delay 0", "Z2"}},              // both are due: one timer per tick
        {1050, {"Z1", "delay 0", "Z2", "L1"}},        // its next wait has passed already
        {1050, {"Z1", "delay 0", "Z2", "L1", "L2"}},
    };
    for (const Step& step : steps) {
        Tick(step.time);
        EXPECT_EQ(marks(), step.after);
    }
}

TEST_F(Scripts, CallsFindThePageClassFirstAndGoOnWithoutAResult)
{
    Script("s", [](ArchiveWriter& w) {
        Call(w, "Base", "1");     // the page class's function hides the base class's
        Call(w, "Delay", "-1");   // the page class's long function beats the base's plain one
        Call(w, "Missing", "2");  // not found: logged and passed
        Call(w, "Delay", "50");
        Call(w, "Mark", "after");
    });
    // Gives the record's word outright: 4 has to load and run, while 2 is refused in
    // BadRecordsAreRefused.
    Script("old", [](ArchiveWriter& w) { WriteDynaCall(w, "Mark", "old", 4); });
    Start("s");
    Start("old");
    Tick();
    // "old" is marked before "after" because the first run is suspended by its delay of 50, and
    // the second sequence runs in the same pass over the callbacks.
    EXPECT_EQ(marks(), (Marks{"1", "delay -1", "delay 50", "old"}));
    Tick(1049);
    EXPECT_EQ(marks().size(), 4u);
    Tick(1050);
    EXPECT_EQ(marks().back(), "after");
}

TEST_F(Scripts, AMessageWaitResumesThroughThePagesQueueWithItsStartTime)
{
    Script("s", [](ArchiveWriter& w) {
        Call(w, "Mark", "A");
        WriteDynaWait(w, -1);
        Call(w, "Mark", "B");
        WriteDynaWait(w, 100);
        Call(w, "Mark", "C");
        WriteDynaWait(w, -1);
    });
    Start("s");
    // Called directly instead of through Tick, which would pump at once. This leaves the resume
    // message in the queue while the clock moves from 1000 to 1060.
    page->RunPendingCallbacks();
    EXPECT_EQ(marks(), Marks{"A"});
    now = 1060;
    animSetTime(now);
    Pump();
    EXPECT_EQ(marks(), (Marks{"A", "B"}));
    Tick(1099);
    EXPECT_EQ(marks().size(), 2u);
    // The run began at 1000, so its wait of 100 ends now; counted from the message at 1060 it
    // would last until 1160.
    Tick(1100);
    EXPECT_EQ(marks(), (Marks{"A", "B", "C"})) << "the wait counted from the run's start, not from the message";
    EXPECT_EQ(DynaSeqContinuation::Count(), 0u) << "a message wait at the end resumes into nothing";
}

TEST_F(Scripts, ARunPostedForAPageThatIsGoneIsDropped)
{
    Script("s", [](ArchiveWriter& w) {
        WriteDynaWait(w, -1);
        Call(w, "Mark", "never");
    });
    Start("s");
    page->RunPendingCallbacks();
    // The new page is built before the assignment destroys the old one, so both windows exist for
    // a moment and have different handles. Pump then offers what is left in the queue to the new
    // page, which must not run the old page's script.
    page = std::make_unique<ScriptPage>();
    Pump();
    EXPECT_EQ(marks(), Marks{});
    EXPECT_EQ(DynaSeqContinuation::Count(), 0u);
}

TEST_F(Scripts, EndingThePageWhileRunsWaitRunsNoneOfTheirRest)
{
    Script("timer", [](ArchiveWriter& w) {
        WriteDynaWait(w, 100);
        Call(w, "Mark", "never");
    });
    Script("flag", [](ArchiveWriter& w) {
        WriteDynaWaitCall(w, "Hold");
        Call(w, "Mark", "never");
    });
    // The run called "sound" waits for a single step, so the three runs hang on three different
    // things: a timer, a flag and a step.
    Script("sound", [](ArchiveWriter& w) {
        WriteDynaStepCommand(w, "DynaStartSingleStep");
        Call(w, "Mark", "never");
    });
    for (const char* name : {"timer", "flag", "sound"})
        Start(name);
    Tick();
    EXPECT_EQ(DynaSeqContinuation::Count(), 3u);
    PageWaitFlag* flag = page->flags.at(0);
    // The page's destructor releases its own reference; this one keeps the flag alive so that it
    // can be set after the page has gone, when there is no run left to resume.
    flag->AddRef();
    page.reset();
    EXPECT_EQ(DynaSeqContinuation::Count(), 0u);
    flag->Set();
    flag->Release();
}

TEST_F(Scripts, AWaitingCallResumesTheTickAfterItsFlagIsSet)
{
    Script("s", [](ArchiveWriter& w) {
        WriteDynaWaitCall(w, "Hold", "job");
        Call(w, "Mark", "done");
        // No function takes this flag, so nothing ever sets it and the run stays suspended until
        // the page is deleted in TearDown.
        WriteDynaWaitCall(w, "Nobody");
        Call(w, "Mark", "never");
    });
    Start("s");
    Tick();
    Tick(5000);
    EXPECT_EQ(marks(), Marks{"hold job"});
    page->flags.at(0)->Set();
    // Setting the flag runs nothing by itself. The rest of the run waits for the page's tick, so a
    // flag may be set at a moment when running script commands would be wrong.
    EXPECT_EQ(marks(), Marks{"hold job"});
    Tick();
    EXPECT_EQ(marks(), (Marks{"hold job", "done"}));
    Tick(9000);
    EXPECT_EQ(marks().size(), 2u) << "a function not found leaves the run suspended";
}

TEST_F(Scripts, AWaitingCallIsLookedUpAgainOnAPageOfAnotherClass)
{
    DynaSeq* sequence = Load([](ArchiveWriter& w) {
        WriteDynaNamedSeq(w, "s", [&] { WriteDynaWaitCall(w, "Hold"); });
    });
    page->SetNodeCallback(&Page::RunNamedSeq, "s", sequence);
    Start("s");
    Tick();
    // The same sequence object now runs on a page of another class. Had the command kept the
    // function it found the first time, the marks would lack "other hold".
    page = std::make_unique<ScriptPage>(&g_otherClass);
    page->SetNodeCallback(&Page::RunNamedSeq, "s", sequence);
    Start("s");
    Tick();
    EXPECT_EQ(marks(), (Marks{"other hold", "hold "}));
}

TEST_F(Scripts, ASoundWaitForAWaveNotInTheCollectionResumesOnTheNextTick)
{
    Script("s", [](ArchiveWriter& w) {
        WriteDynaWaitSound(w, "Missing", 2);
        Call(w, "Mark", "after");
    });
    Start("s");
    Tick();
    // The wait suspends even though there is nothing to wait for, so the mark comes with the
    // second tick and not with the first.
    EXPECT_EQ(marks(), Marks{});
    Tick();
    EXPECT_EQ(marks(), Marks{"after"});
}

// Sound output on the manual device, with a collection of a short chime and a hum.
class SoundScripts : public Scripts {
protected:
    void SetUp() override
    {
        Scripts::SetUp();
        // VIVLET_HOME has to be set to a directory that can be written to, since a string cannot
        // be built from a null pointer and the wave files are stored there.
        std::string home = std::getenv("VIVLET_HOME");
        InitSound(0);
        ASSERT_TRUE(WaveFiles::WriteFile(home + "/format.wav", WaveFiles::Wav({ 0, 0 })));
        ASSERT_EQ(PlayWave((home + "/format.wav").c_str()), 1);
        // The chime is played once and ends by itself. The hum has only two samples, so it lasts
        // only when it is started as a loop.
        ASSERT_TRUE(WaveFiles::WriteFile(home + "/s.kwc",
            WaveFiles::Collection({ { "Chime", std::vector<int16_t>(200, 900), 0, 300 }, { "Hum", { 40, -40 }, 0, 0 } })));
        ASSERT_EQ(SetWaveCollection((home + "/s.kwc").c_str(), nullptr), 1);
    }
    void TearDown() override
    {
        // The page and its sounds have to go before the sound output is shut down.
        Scripts::TearDown();
        ExitSound();
    }
    // Waits until the mixer has mixed and queued its first block, so its end times are set.
    void WaitForMixing()
    {
        // Polls for about three seconds at most, so a mixer that never queues a block gives a
        // failure and not a hang. The assertion leaves only this helper; the calling test goes on.
        for (int i = 0; i < 3000 && device.Queued() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_GT(device.Queued(), 0u);
    }
    // Ticks while the mixer may report an end, until the page marked something.
    void TickUntilMarked()
    {
        for (int i = 0; i < 3000 && marks().empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Ticks without moving the page's clock, so a mark can come only from the reported end
            // of the sound and not from a timer.
            Tick();
        }
    }

    // As a member it is built before SetUp and destroyed after TearDown, so it is there from
    // InitSound to ExitSound.
    ManualAudio device;
};

TEST_F(SoundScripts, ASoundWaitResumesWhenTheMixerEndsItsSound)
{
    Script("s", [](ArchiveWriter& w) {
        WriteDynaWaitSound(w, "Chime", 0);
        Call(w, "Mark", "after");
    });
    Start("s");
    for (int i = 0; i < 5; ++i)
        Tick();
    EXPECT_EQ(marks(), Marks{}) << "the chime still sounds";
    WaitForMixing();
    device.Advance(1000);
    TickUntilMarked();
    EXPECT_EQ(marks(), Marks{"after"});
}

TEST_F(SoundScripts, PageSoundsEndStopAndGoWithThePage)
{
    Script("s", [](ArchiveWriter& w) {
        WriteDynaStartSound(w, "Chime", 0, 0);
        WriteDynaStartSound(w, "Chime", 0, 0); // replaces the first one's entry; both play
        WriteDynaStartSound(w, "Hum", 1, 0);
        // Stopping a sound that is not playing has to be passed over; the mark that follows shows
        // that the run went on.
        WriteDynaStopSound(w, "Missing");
        Call(w, "Mark", "started");
    });
    Start("s");
    Tick();
    EXPECT_EQ(marks(), Marks{"started"});
    WaitForMixing();
    device.Advance(1000); // both chimes end; their records go
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    page.reset(); // the hum stops with the page
    for (int i = 0; i < 3000 && device.IsOpen(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(device.IsOpen()) << "no voice is left";
}

// A stop command ends the page's playing sound of that name at once: its voice goes and, as it
// was the only one, the device with it.
TEST_F(SoundScripts, AStopCommandEndsThePlayingPageSoundOfItsName)
{
    Script("start", [](ArchiveWriter& w) {
        WriteDynaStartSound(w, "Hum", 1, 0);
        Call(w, "Mark", "started");
    });
    Script("stop", [](ArchiveWriter& w) {
        WriteDynaStopSound(w, "Hum");
        Call(w, "Mark", "stopped");
    });
    Start("start");
    Tick();
    WaitForMixing();
    // Far longer than the hum's two samples last, so an open device afterwards means that the loop
    // is still being repeated.
    device.Advance(5000);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(device.IsOpen()) << "the looped hum plays on";
    Start("stop");
    Tick();
    EXPECT_EQ(marks(), (Marks{ "started", "stopped" }));
    for (int i = 0; i < 3000 && device.IsOpen(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(device.IsOpen()) << "the hum stopped: no voice is left";
}

// A tone that a script asks for after it stopped a short loop sounds within two blocks of the
// moment the script starts it, however long the script waited after the stop. Everything runs on
// the device's time: the device plays block after block, and the page sleeps for as long as its
// message pump would wait for input (until its next timer, at most an idle wait), or until a
// sound's end wakes it.
TEST_F(SoundScripts, AToneAfterAStoppedShortLoopSoundsWithinTwoBlocksOfItsStart)
{
    // About 46.4 ms. The divisor is the bytes per second of this sound: 44100 frames of two 16-bit
    // samples.
    constexpr double kBlockMs = 8192 * 1000.0 / 176400;
    // Stereo sines that are never exactly 0; the tone's are far louder than the others.
    auto sine = [](int16_t level, long frames) {
        std::vector<int16_t> samples;
        for (long n = 0; n < frames; ++n) {
            auto s = static_cast<int16_t>(level * std::sin(0.07 * static_cast<double>(n) + 0.3));
            samples.insert(samples.end(), 2, s ? s : int16_t(1));
        }
        return samples;
    };
    std::string home = std::getenv("VIVLET_HOME");
    // The last number of each entry is its length in milliseconds and has to fit its frames: 44100
    // * 3 / 10 frames are 300 ms, 1764 are 40 ms and 44100 / 2 are 500 ms.
    ASSERT_TRUE(WaveFiles::WriteFile(home + "/tones.kwc",
        WaveFiles::Collection({ { "Early", sine(3000, 44100 * 3 / 10), 0, 300 }, { "Loop", sine(2000, 1764), 0, 40 },
            { "Tone", sine(7000, 44100 / 2), 0, 500 } })));
    ASSERT_EQ(SetWaveCollection((home + "/tones.kwc").c_str(), nullptr), 1);
    auto marked = [&](const char* mark) { return std::find(marks().begin(), marks().end(), mark) != marks().end(); };
    for (int32_t n : { 200, 500, 800 }) {
        SCOPED_TRACE("a tone " + std::to_string(n) + " ms after the stop");
        // Each round needs a name of its own, because the sequences of earlier rounds stay
        // registered with the page.
        std::string name = "s" + std::to_string(n);
        Script(name.c_str(), [&](ArchiveWriter& w) {
            WriteDynaWaitSound(w, "Early", 0);
            WriteDynaStartSound(w, "Loop", 1, 0);
            WriteDynaWait(w, 1500);
            Call(w, "Mark", "stop");
            WriteDynaStopSound(w, "Loop");
            WriteDynaWait(w, n);
            WriteDynaWaitSound(w, "Tone", 0);
            Call(w, "Mark", "done");
        });
        marks().clear();
        // Kept as a fraction because a block is not a whole number of milliseconds. Rounding
        // happens only where a tick is given the time, so the errors do not add up over many
        // blocks.
        double time = static_cast<double>(now);
        double stoppedAt = 0;
        std::vector<std::pair<double, std::vector<int16_t>>> played; // each block's start and samples
        Start(name.c_str());
        Tick();
        for (int round = 0; round < 400 && !marked("done"); ++round) {
            // What the pump would wait; a message waiting lets it take that without sleeping.
            double until = time + static_cast<double>(page->GetMaxWait());
            PostMessage(page->GetPageWindow(), WM_NULL, 0, 0);
            page->PumpMessages(true);
            // Plays the whole blocks that fit into the page's sleep. A pending callback, as the
            // end of a sound leaves one, cuts the sleep short.
            while (time + kBlockMs <= until && !page->GetCallbacksPending()) {
                // The watcher tops the queue up (or closes the device once nothing plays).
                for (int i = 0; i < 300 && device.IsOpen() && device.Queued() < 8; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                if (device.IsOpen() && device.Queued() > 0) {
                    device.Advance(46);
                    // Read before Complete, so that the loop below can tell when the finished
                    // block has been added.
                    size_t before = device.PlayedBlocks().size();
                    device.Complete(1);
                    for (int i = 0; i < 3000 && device.PlayedBlocks().size() == before; ++i)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    played.emplace_back(time, device.PlayedBlocks().back());
                }
                time += kBlockMs;
            }
            // If nothing woke the page, it slept to the end, and the remainder shorter than a
            // block is added here. If a callback is pending, the time stays at the moment of
            // waking.
            if (!page->GetCallbacksPending())
                time = std::max(time, until);
            // Taken before the tick, so that stoppedAt is set only in the one tick in which "stop"
            // first appears.
            bool stopped = marked("stop");
            Tick(static_cast<unsigned long>(std::lround(time)));
            if (!stopped && marked("stop"))
                stoppedAt = time;
        }
        ASSERT_EQ(marks(), (Marks { "stop", "done" }));
        double toneAt = -1;
        // Looks for the first block after the stop with a sample above 3500. The early sound peaks
        // at 3000 and the loop at 2000, so only the tone, at 7000, can pass.
        for (const auto& [start, block] : played)
            if (toneAt < 0 && start > stoppedAt
                && std::any_of(block.begin(), block.end(), [](int16_t v) { return std::abs(v) > 3500; }))
                toneAt = start;
        ASSERT_GE(toneAt, 0) << "the tone sounded";
        // With n at 200 the tone's block may start from about 154 to about 293 ms after the stop.
        // One block of leeway is given before the due time because the tone may begin in the
        // middle of a block.
        double due = stoppedAt + n;
        EXPECT_GE(toneAt, due - kBlockMs) << "not before its time";
        EXPECT_LE(toneAt, due + 2 * kBlockMs) << "its first sample is in one of the two blocks after its start";
    }
}

TEST_F(Scripts, SingleStepsRunOneCommandEachUntilSteppingStops)
{
    Script("s", [](ArchiveWriter& w) {
        Call(w, "Mark", "A");
        WriteDynaStepCommand(w, "DynaStartSingleStep");
        Call(w, "Mark", "B");
        WriteDynaWait(w, 1000);
        // While stepping, this command is passed without calling Hold, so "hold stepped" must not
        // show up in the marks.
        WriteDynaWaitCall(w, "Hold", "stepped");
        WriteDynaStepCommand(w, "DynaStopSingleStep");
        WriteDynaWait(w, 100);
        Call(w, "Mark", "D");
    });
    Script("step", [](ArchiveWriter& w) { WriteDynaStepCommand(w, "DynaSingleStep"); });
    Start("s");
    Tick();
    Tick(1500);
    EXPECT_EQ(marks(), Marks{"A"}) << "a suspended stepped run waits for steps, not time";
    // The last step stops the stepping at 1500, and the wait of 100 then counts from there: D
    // comes at 1600, although 1100, counted from the start of the run, has long passed.
    struct Step { bool byCommand; Marks after; } steps[] = {
        {false, {"A", "B"}},
        {true, {"A", "B"}},   // the wait passes at once
        {false, {"A", "B"}},  // a waiting call does not call while stepping
        {true, {"A", "B"}},   // stepping stops: the run waits 100 ms from now
    };
    for (const Step& step : steps) {
        // A step can come from another script's command or from a message to the page's window;
        // the rows alternate to show that both move the same suspended run by one command.
        if (step.byCommand)
            Start("step");
        else
            PostMessage(page->GetPageWindow(), Page::kSingleStepMessage, 0, 0);
        Tick();
        EXPECT_EQ(marks(), step.after);
    }
    Tick(1599);
    EXPECT_EQ(marks().size(), 2u);
    Tick(1600);
    EXPECT_EQ(marks(), (Marks{"A", "B", "D"}));
    PostMessage(page->GetPageWindow(), Page::kSingleStepMessage, 0, 0);
    Tick();
    EXPECT_EQ(marks().size(), 3u) << "the step slot is empty";
}

TEST_F(Scripts, NothingIsLeftToStepAfterAFinalStartOrInAnEmptySequence)
{
    Script("last", [](ArchiveWriter& w) {
        Call(w, "Mark", "A");
        WriteDynaStepCommand(w, "DynaStartSingleStep");
    });
    Script("empty", [](ArchiveWriter&) {});
    Start("last");
    Start("empty");
    Tick();
    // A run is kept for stepping only if a command follows. Here the start of stepping is the last
    // command and the other sequence has none, so nothing is suspended.
    EXPECT_EQ(DynaSeqContinuation::Count(), 0u);
    PostMessage(page->GetPageWindow(), Page::kSingleStepMessage, 0, 0);
    Tick(2000);
    EXPECT_EQ(marks(), Marks{"A"});
}

TEST_F(Scripts, RecordsReadTheFieldsTheirVersionsHave)
{
    DynaSeq* sequence = Load([](ArchiveWriter& w) {
        WriteDynaSeq(w, [&] {
            // The blits between the other records help to show that each record reads exactly its
            // own fields; reading too much or too little would garble the one after it.
            WriteDynaBlit(w);
            WriteDynaStartSound(w, "Loop", 1, -3, 1);
            WriteDynaBlit(w);
            // Group 7 is asked for, but word 1 has no place for it, so it must read back as 0.
            WriteDynaWaitSound(w, "Old", 7, 1);
            WriteDynaKillCancel(w, 2);
            WriteDynaStopSound(w, "Loop");
        });
    });
    ASSERT_EQ(sequence->GetCount(), 6u);
    auto* start = dynamic_cast<DynaStartSound*>(sequence->GetCom(1));
    auto* wait = dynamic_cast<DynaWaitSound*>(sequence->GetCom(3));
    auto* kill = dynamic_cast<DynaKillCancel*>(sequence->GetCom(4));
    ASSERT_TRUE(start && wait && kill);
    EXPECT_EQ(start->GetLooped(), 1);
    EXPECT_EQ(start->GetVolumeGroup(), -3);
    EXPECT_EQ(wait->GetVolumeGroup(), 0) << "the first version has no group";
    EXPECT_EQ(wait->GetName(page.get()), "Old");
    EXPECT_EQ(kill->GetKind(), 2);
    EXPECT_EQ(sequence->GetCom(6), nullptr);
    Script("s", [](ArchiveWriter& w) {
        WriteDynaBlit(w);
        Call(w, "Mark", "after blit");
    });
    Start("s");
    Tick();
    EXPECT_EQ(marks(), Marks{"after blit"});
}

TEST_F(Scripts, BadRecordsAreRefused)
{
    // Each row spoils the word of one kind of record and leaves the rest as usual, so a refusal
    // can be traced to that reader.
    struct Case { const char* what; std::function<void(ArchiveWriter&)> write; } cases[] = {
        {"command word", [](ArchiveWriter& w) { WriteDynaSeq(w, [&] { w.Object("DynaWait"); WriteDynaComSchema(w, 6); }); }},
        {"wait word", [](ArchiveWriter& w) { WriteDynaSeq(w, [&] { WriteDynaWait(w, 5, 3); }); }},
        {"call word", [](ArchiveWriter& w) { WriteDynaSeq(w, [&] { WriteDynaCall(w, "Mark", "", 2); }); }},
        {"sequence word", [](ArchiveWriter& w) { WriteDynaSeq(w, {}, 3); }},
        {"named word", [](ArchiveWriter& w) { WriteDynaNamedSeq(w, "n", {}, 4); }},
    };
    for (const Case& c : cases) {
        bool refused = false;
        try {
            Load(c.write);
        } catch (CNotSupportedException* e) {
            // MFC exceptions are thrown as pointers that the catcher has to dispose of, hence the
            // guard in each handler.
            CExceptionGuard guard(e);
            refused = true;
        } catch (CArchiveException* e) {
            CExceptionGuard guard(e);
            refused = true;
        }
        EXPECT_TRUE(refused) << c.what;
    }
}

TEST_F(Scripts, TheAbstractCommandInAnArchiveIsAUserError)
{
    std::string shown;
    // Stands in for the message box, which would otherwise wait for a user. The hook refers to the
    // local string shown, so it has to be removed before the test returns.
    SetMessageBoxHook([&](HWND, const char* text, const char*, UINT) {
        shown = text;
        return IDOK;
    });
    bool raised = false;
    try {
        Load([](ArchiveWriter& w) { WriteDynaSeq(w, [&] { w.Object("DynaCom"); }); });
    } catch (CUserException* e) {
        CExceptionGuard guard(e);
        raised = true;
    }
    SetMessageBoxHook(nullptr);
    EXPECT_TRUE(raised);
    EXPECT_EQ(shown, "Object of pure virtual class DynaCom in archive");
}

// A button description whose into (or out-of), click and right-click sequences are the one that
// waits, so that each event that cancels a button's waits finds it.
class WaitingButton : public DynaButton_Scripted {
public:
    // With forInto the sequence is set as the out-of one, since entering the button is what ends
    // an out-of run. Without it the sequence is the into one, which leaving ends.
    WaitingButton(DynaSeq* waiting, bool forInto) : DynaButton_Scripted("Waiting")
    {
        (forInto ? m_outSeq : m_inSeq) = waiting;
        m_clickSeq = m_rClickSeq = waiting;
    }
    // The sequence belongs to the fixture and sits in several fields at once, so the fields are
    // cleared before the base destructor can see them.
    ~WaitingButton() override { m_inSeq = m_outSeq = m_clickSeq = m_rClickSeq = nullptr; }
};

TEST_F(Scripts, TheKindOfARunDecidesWhichButtonEventsEndItsWait)
{
    DynaSeq* waiting = Load([](ArchiveWriter& w) {
        WriteDynaSeq(w, [&w] {
            WriteDynaWait(w, 100);
            Call(w, "Mark", "done");
        });
    });
    auto cancel = [&](short kind) {
        return Load([kind](ArchiveWriter& w) { WriteDynaSeq(w, [&w, kind] { WriteDynaCancel(w, kind); }); });
    };
    DynaSeq* cancelInto = cancel(0);
    DynaSeq* cancelClick = cancel(2);
    DynaSeq* cancelRClick = cancel(5);
    WaitingButton enters(waiting, true), leaves(waiting, false);
    // The events, in the order of the columns below; a cancel command runs for the button whose
    // sequence it is part of.
    const std::function<void()> events[] = {
        [&] { page->DynaInto(&enters); },
        [&] { page->DynaOutof(&leaves); },
        [&] { cancelInto->Execute(page.get(), &leaves, DynaSeq::SeqKindGeneral); },
        [&] { cancelClick->Execute(page.get(), &leaves, DynaSeq::SeqKindGeneral); },
        [&] { cancelRClick->Execute(page.get(), &leaves, DynaSeq::SeqKindGeneral); },
    };
    // Per kind, per event (pointer enters, pointer leaves, cancel of kind 0, 2, 5): x where the
    // event ends the run's wait.
    const char* ends[7] = {".xx..", "x....", "...x.", ".....", ".....", "....x", "....."};
    for (int kind = 0; kind < 7; ++kind)
        for (size_t event = 0; event < std::size(events); ++event) {
            marks().clear();
            // Runs are started for the button leaves, yet entering the button enters ends a run of
            // kind 1, so it is not the button object that decides the match.
            waiting->Execute(page.get(), &leaves, DynaSeq::SeqKind(kind));
            events[event]();
            // The wait is 100 ms, so after 150 a run that was not cancelled has marked "done"
            // within this tick, and none is carried over to the next pair.
            Tick(now + 150);
            // For kind 2 the row is "...x.", so only event 3, the cancel of kind 2, leaves no
            // mark; after the other four events the run still finishes.
            const bool ended = ends[kind][event] == 'x';
            EXPECT_EQ(marks(), ended ? Marks{} : Marks{"done"}) << "kind " << kind << ", event " << event;
        }
}

} // namespace
