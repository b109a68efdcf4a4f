// What a host may call from an end callback: every exported sound call, wherever the end comes
// from (the voice's own end on the watcher thread, or a call of the test's thread that drops the
// voice). The callback returns, the program goes on, and the library plays afterwards.
#include "SoundFixture.h"
#include "TestPage.h"

#include "runtime/WaveCollection.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <pthread.h>
#include <string>

namespace {

// Where the end of the probed voice comes from.
struct Site {
    const char* name;
    bool atEnd; // the voice ends by itself; else `drop` ends it
    std::function<void()> drop;
};

// What the probed voice's end callback calls.
struct Action {
    const char* name;
    std::function<void()> call;
    enum { kNone, kRemovesOthersCallback, kStopsOther } other = kNone;
};

class EndCallbackTest : public SoundTest {
protected:
    // Moves the device's clock until the condition holds, however long the mixer's thread takes
    // to fill what the clock asks for: a loaded machine only makes it take longer. Two minutes
    // without it is a hang. When it gives up, every voice goes, so that no end callback comes
    // later to the counters and probes of a caller that has returned.
    bool PlayUntil(const std::function<bool()>& done)
    {
        const auto hung = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!done() && std::chrono::steady_clock::now() < hung) {
            device.Advance(50);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (done())
            return true;
        ExitSound();
        return false;
    }

    // The library plays a voice to its end.
    void ExpectPlaysAndEnds(MemoryWave* wave)
    {
        std::atomic<int> ended { 0 };
        DWORD next = PlayMemoryWave(wave);
        ASSERT_NE(next, 0u);
        SetNotifyCallBack(next, [](uintptr_t u, uintptr_t) { ++*reinterpret_cast<std::atomic<int>*>(u); },
            reinterpret_cast<uintptr_t>(&ended), 0);
        EXPECT_TRUE(PlayUntil([&] { return ended.load() == 1; })) << "the next voice plays and ends";
    }
};

struct Probe {
    const std::function<void()>* call;
    DWORD self = 0;
    std::atomic<int> calls { 0 };
};

void CallProbe(uintptr_t user, uintptr_t)
{
    auto* probe = reinterpret_cast<Probe*>(user);
    (*probe->call)();
    ++probe->calls;
}

TEST_F(EndCallbackTest, EveryExportedCallFromAnEndCallbackReturnsAndTheLibraryPlaysAfterwards)
{
    static std::string format;
    format = home + "/format.wav";
    std::string collection = WriteCollection({ { "Bell", std::vector<int16_t>(300, 7), 0, 10 } });
    std::string quick = home + "/bell.kwq";
    MemoryWave* zeros = MakeWave(std::vector<int16_t>(200, 0));
    MemoryWave* longWave = MakeWave(std::vector<int16_t>(100000, 5));
    DWORD other = 0; // a second voice, playing while the probed one ends
    Probe* probe = nullptr;
    std::atomic<int> selfCalls { 0 };
    auto countSelf = [](uintptr_t u, uintptr_t) { ++*reinterpret_cast<std::atomic<int>*>(u); };

    const Site sites[] = {
        { "its own end", true, [] {} },
        { "StopAllSounds", false, [] { StopAllSounds(); } },
        { "StopPlayingMainWave", false, [] { StopPlayingMainWave(); } },
        { "a new output", false, [] { PlayWave(format.c_str()); } },
        { "ExitSound", false, [] { ExitSound(); } },
        { "CloseWaveCollection", false, [] { CloseWaveCollection(); } },
    };
    const Action actions[] = {
        { "InitSound", [] { EXPECT_EQ(InitSound(0), 1); } },
        { "ExitSound", [] { EXPECT_EQ(ExitSound(), 1); } },
        { "PlayWave", [] { EXPECT_EQ(PlayWave(format.c_str()), 1); } },
        { "PlayDifferentWave", [] { PlayDifferentWave(format.c_str()); } },
        { "ExitSound then PlayWave", [] { ExitSound(); EXPECT_EQ(PlayWave(format.c_str()), 1); } },
        { "every play call",
            [&] {
                StopPlayingMemoryWave(PlayMemoryWave(zeros), 0);
                StopPlayingMemoryWave(PlayMemoryWaveLooped(zeros), 1);
                StopPlayingMemoryWave(PlayMemoryWaveInGroup(zeros, 3), 1);
                StopPlayingMemoryWave(PlayMemoryWaveLoopedInGroup(zeros, 4), 0);
            } },
        { "a play left playing", [&] { PlayMemoryWave(zeros); } },
        { "StopPlayingMemoryWave of itself and of the other voice",
            [&] {
                StopPlayingMemoryWave(probe->self, 1);
                StopPlayingMemoryWave(other, 1);
            },
            Action::kStopsOther },
        { "StopAllSounds", [] { StopAllSounds(); } },
        { "StopPlayingMainWave", [] { StopPlayingMainWave(); } },
        { "volumes", [] { SetMainPeak(100); SetGroupVolume(50, 3); SetGroupVolume(128, 0); } },
        { "SetNotifyCallBack of itself", [&] { SetNotifyCallBack(probe->self, countSelf, reinterpret_cast<uintptr_t>(&selfCalls), 0); } },
        { "SetNotifyCallBack removing the other voice's", [&] { SetNotifyCallBack(other, nullptr, 0, 0); },
            Action::kRemovesOthersCallback },
        { "SetNotifyWindow and SetMainWaveNotifyWindow",
            [&] {
                SetNotifyWindow(other, nullptr, 0, 0);
                SetMainWaveNotifyWindow(nullptr, 0, 0);
            } },
        { "loading", [&] { FreeMemoryWave(LoadWave(format.c_str())); } },
        { "DispatchSoundMessages, the loading strategy and ResetSound",
            [] {
                SetLoadStrategy(1);
                DispatchSoundMessages();
                SetLoadStrategy(0);
                ResetSound();
            } },
        { "the collection",
            [&] {
                EXPECT_EQ(SetWaveCollection(collection.c_str(), nullptr), 1);
                FreeMemoryWave(LoadCollectedWave("Bell"));
                SaveQuickLoader(quick.c_str());
                CloseWaveCollection();
            } },
    };
    for (const Site& site : sites) {
        for (const Action& action : actions) {
            SCOPED_TRACE(std::string(action.name) + " at " + site.name);
            ASSERT_EQ(PlayWave(format.c_str()), 1);
            ASSERT_EQ(SetWaveCollection(collection.c_str(), nullptr), 1);
            Probe p { &action.call };
            probe = &p;
            selfCalls = 0;
            std::atomic<int> otherEnded { 0 };
            // The probed voice first: its callback comes before the other voice's.
            p.self = PlayMemoryWave(site.atEnd ? zeros : longWave);
            ASSERT_NE(p.self, 0u);
            other = PlayMemoryWave(longWave);
            ASSERT_NE(other, 0u);
            SetNotifyCallBack(other, countSelf, reinterpret_cast<uintptr_t>(&otherEnded), 0);
            SetNotifyCallBack(p.self, CallProbe, reinterpret_cast<uintptr_t>(&p), 0);
            site.drop();
            ASSERT_TRUE(PlayUntil([&] { return p.calls.load() == 1; })) << "the callback returned";
            EXPECT_EQ(selfCalls.load(), std::string(action.name) == "SetNotifyCallBack of itself" ? 1 : 0)
                << "a callback set for an ended voice comes at once";
            // Every voice of the row goes, and with it every callback still due.
            ExitSound();
            // A voice dropped with the probed one has ended with it: stopping it does nothing, but
            // its callback, not yet come, may still be removed.
            bool otherQuiet = action.other == Action::kRemovesOthersCallback
                || (action.other == Action::kStopsOther && site.atEnd);
            EXPECT_EQ(otherEnded.load(), otherQuiet ? 0 : 1) << "the other voice's callback comes once, unless removed";
            ASSERT_EQ(PlayWave(format.c_str()), 1);
            ExpectPlaysAndEnds(zeros);
            EXPECT_EQ(p.calls.load(), 1) << "the callback came once";
            CloseWaveCollection();
        }
    }
    FreeMemoryWave(zeros);
    FreeMemoryWave(longWave);
}

// A page whose sound callback waits for a wave, ended by the end callback of a voice dropped
// before that wave's: its sound callback goes with it (its destroy function runs), and the end of
// its wave, dropped in the same call, reaches nothing that is gone.
TEST_F(EndCallbackTest, ASoundCallbackThatAnEarlierEndCallbackRemovesNeverFires)
{
    static std::string format;
    format = home + "/format.wav";
    std::string collection = WriteCollection({ { "Bell", std::vector<int16_t>(3000, 7), 0, 10 } });
    MemoryWave* longWave = MakeWave(std::vector<int16_t>(100000, 5));
    const Site sites[] = {
        { "StopAllSounds", false, [] { StopAllSounds(); } },
        { "StopPlayingMainWave", false, [] { StopPlayingMainWave(); } },
        { "a new output", false, [] { PlayWave(format.c_str()); } },
        { "ExitSound", false, [] { ExitSound(); } },
        { "CloseWaveCollection", false, [] { CloseWaveCollection(); } },
    };
    for (const Site& site : sites) {
        SCOPED_TRACE(site.name);
        ASSERT_EQ(PlayWave(format.c_str()), 1);
        ASSERT_EQ(SetWaveCollection(collection.c_str(), nullptr), 1);
        struct Ending {
            TestPage page;
            CallBackSerializer* sound = nullptr;
        } ending;
        int data = 0;
        DWORD first = PlayMemoryWave(longWave);
        ASSERT_NE(first, 0u);
        ending.sound = ending.page.SetSoundCallback(static_cast<Page::MemberCallback>(&TestPage::OnData),
            static_cast<Page::MemberCallback>(&TestPage::OnCancelled), "Bell", 0, &data);
        ending.page.ClearCallbacksPending();
        SetNotifyCallBack(first,
            [](uintptr_t user, uintptr_t) {
                auto* e = reinterpret_cast<Ending*>(user);
                e->page.ClearCallback(e->sound);
            },
            reinterpret_cast<uintptr_t>(&ending), 0);
        site.drop();
        ending.page.RunPendingCallbacks();
        EXPECT_EQ(ending.page.cancelled, std::vector<void*> { &data }) << "the destroy function ran, once";
        EXPECT_TRUE(ending.page.data_.empty()) << "the main function never";
        ExitSound();
        CloseWaveCollection();
    }
    FreeMemoryWave(longWave);
}

// The address space the process has mapped, in bytes.
size_t MappedBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0)
            return std::stoul(line.substr(7)) * 1024;
    return 0;
}

// A host that starts the output again from every end callback, time after time, keeps no watcher
// thread that has ended: each would keep its stack mapped.
TEST_F(EndCallbackTest, RestartingTheOutputFromEveryEndCallbackKeepsNoEndedThread)
{
    static std::string format;
    format = home + "/format.wav";
    pthread_attr_t attr;
    size_t stack = 0;
    ASSERT_EQ(pthread_getattr_default_np(&attr), 0);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    MemoryWave* zeros = MakeWave(std::vector<int16_t>(200, 0));
    auto restart = [](uintptr_t user, uintptr_t) {
        EXPECT_EQ(PlayDifferentWave(format.c_str()), 1);
        ++*reinterpret_cast<std::atomic<int>*>(user);
    };
    constexpr int kRounds = 24;
    size_t before = 0;
    for (int round = -4; round < kRounds; ++round) {
        if (round == 0)
            before = MappedBytes();
        std::atomic<int> calls { 0 };
        DWORD voice = PlayMemoryWave(zeros);
        ASSERT_NE(voice, 0u);
        SetNotifyCallBack(voice, restart, reinterpret_cast<uintptr_t>(&calls), 0);
        ASSERT_TRUE(PlayUntil([&] { return calls.load() == 1; }));
    }
    size_t grown = MappedBytes() - std::min(before, MappedBytes());
    EXPECT_LT(grown, kRounds * stack / 2) << grown << " bytes more mapped after " << kRounds << " restarts";
    ExpectPlaysAndEnds(zeros);
    FreeMemoryWave(zeros);
}

} // namespace
