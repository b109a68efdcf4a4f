// Sounds played, stopped and ended from several threads at once, on the null device at real
// pace: run under the thread sanitizer, nothing may race.
#include "SoundFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

MemoryWave* MakeWave(size_t samples)
{
    auto* wave = new MemoryWave;
    wave->samples.assign(samples * 2 + 20, 1);
    wave->header.dwBufferLength = wave->loadedCopy = wave->totalLength = static_cast<DWORD>(samples * 2);
    return wave;
}

TEST(SoundStress, PlayStopAndEndFromManyThreads)
{
    setenv("VIVLET_AUDIO", "null", 1);
    std::string format = std::string(std::getenv("VIVLET_HOME")) + "/format.wav";
    ASSERT_TRUE(WaveFiles::WriteFile(format, WaveFiles::Wav(std::vector<int16_t>(8, 0))));
    InitSound(0);
    ASSERT_EQ(PlayWave(format.c_str()), 1);
    MemoryWave* shortWave = MakeWave(300);
    MemoryWave* longWave = MakeWave(20000);
    std::atomic<int> ended { 0 };
    auto count = [](uintptr_t user, uintptr_t) { ++*reinterpret_cast<std::atomic<int>*>(user); };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 40; ++i) {
                DWORD voice = (i % 3 == 0) ? PlayMemoryWaveLoopedInGroup(longWave, t) : PlayMemoryWave(shortWave);
                SetNotifyCallBack(voice, count, reinterpret_cast<uintptr_t>(&ended), 0);
                if (i % 4 == 1)
                    SetGroupVolume(64 + i, t);
                if (i % 3 == 0 || i % 5 == 0)
                    StopPlayingMemoryWave(voice, 1);
                if (i % 17 == 0)
                    StopAllSounds();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    StopAllSounds();
    ExitSound();
    EXPECT_GT(ended.load(), 0);
    FreeMemoryWave(shortWave);
    FreeMemoryWave(longWave);
}

// End callbacks that end the sound system or start another output, on the watcher and on the
// threads that drop voices, while other threads play and start outputs of their own: nothing
// races, nothing waits for itself, and once the last exit is done no watcher runs.
TEST(SoundStress, EndCallbacksThatExitOrRestartTheOutput)
{
    setenv("VIVLET_AUDIO", "null", 1);
    static std::string format;
    format = std::string(std::getenv("VIVLET_HOME")) + "/format.wav";
    ASSERT_TRUE(WaveFiles::WriteFile(format, WaveFiles::Wav(std::vector<int16_t>(8, 0))));
    InitSound(0);
    ASSERT_EQ(PlayWave(format.c_str()), 1);
    MemoryWave* shortWave = MakeWave(300);
    static std::atomic<int> callbacks { 0 };
    static std::atomic<bool> quiet { false };
    callbacks = 0;
    quiet = false;
    auto atEnd = [](uintptr_t what, uintptr_t) {
        ++callbacks;
        if (quiet.load())
            return;
        if (what == 1)
            ExitSound();
        else if (what == 2)
            PlayDifferentWave(format.c_str());
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 30; ++i) {
                if (i % 10 == 9)
                    (t % 2 ? PlayDifferentWave : PlayWave)(format.c_str());
                DWORD voice = PlayMemoryWave(shortWave);
                SetNotifyCallBack(voice, atEnd, static_cast<uintptr_t>((i + t) % 3), 0);
                if (i % 7 == 3)
                    StopAllSounds();
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    quiet = true;
    ExitSound();
    EXPECT_GT(callbacks.load(), 0);
    for (int i = 0; i < 5000 && !SoundWatcherThreads().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(SoundWatcherThreads().empty());
    FreeMemoryWave(shortWave);
}

// Random steps of two threads against end callbacks that do random steps of their own, on the
// watcher and on the thread that drops their voice: end the sound system, start another output,
// stop everything, play, or remove the callback of another voice. A callback once removed never
// comes, nothing races, nothing waits for itself. Seeds 1 to 4 in about a second under the thread
// sanitizer; VIVLET_SOUND_STRESS_SECONDS runs further seeds for that long.
struct Token {
    DWORD voice = 0;
    std::atomic<bool> removed { false };
};

struct EndStress {
    std::mutex mutex; // guards tokens and random
    std::vector<std::unique_ptr<Token>> tokens;
    std::mt19937 random;
    MemoryWave* wave = nullptr;
    std::atomic<int> late { 0 };
    std::atomic<int> ends { 0 };
    std::atomic<bool> quiet { false };
    std::string format;

    explicit EndStress(uint32_t seed) : random(seed) { }

    int Roll(int n)
    {
        std::lock_guard lock(mutex);
        return static_cast<int>(random() % static_cast<unsigned>(n));
    }

    // Plays a voice whose end callback takes random steps.
    void Play()
    {
        DWORD voice = PlayMemoryWave(wave);
        if (!voice)
            return;
        auto token = std::make_unique<Token>();
        token->voice = voice;
        SetNotifyCallBack(voice, &AtEnd, reinterpret_cast<uintptr_t>(this), reinterpret_cast<uintptr_t>(token.get()));
        // Only a callback already set can be removed: a voice that ended before it was set has
        // its callback called at once, and a removal before that is none.
        std::lock_guard lock(mutex);
        tokens.push_back(std::move(token));
    }

    // Removes the callback of a voice still to end; it must not come after that.
    void RemoveOne()
    {
        Token* token = nullptr;
        {
            std::lock_guard lock(mutex);
            if (!tokens.empty())
                token = tokens[random() % tokens.size()].get();
        }
        if (!token)
            return;
        SetNotifyCallBack(token->voice, nullptr, 0, 0);
        token->removed.store(true);
    }

    void Step()
    {
        switch (Roll(10)) {
        case 0: ExitSound(); break;
        case 1: PlayDifferentWave(format.c_str()); break;
        case 2: PlayWave(format.c_str()); break;
        case 3: StopAllSounds(); break;
        case 4: RemoveOne(); break;
        default: Play(); break;
        }
    }

    static void AtEnd(uintptr_t self, uintptr_t user)
    {
        auto* stress = reinterpret_cast<EndStress*>(self);
        if (reinterpret_cast<Token*>(user)->removed.load())
            ++stress->late;
        ++stress->ends;
        if (!stress->quiet.load() && stress->Roll(3) == 0)
            stress->Step();
    }
};

TEST(SoundStress, ExitSoundRacingEndCallbacksThatTakeRandomSteps)
{
    setenv("VIVLET_AUDIO", "null", 1);
    std::string format = std::string(std::getenv("VIVLET_HOME")) + "/format.wav";
    ASSERT_TRUE(WaveFiles::WriteFile(format, WaveFiles::Wav(std::vector<int16_t>(8, 0))));
    MemoryWave* wave = MakeWave(100);
    InitSound(0);
    const char* seconds = std::getenv("VIVLET_SOUND_STRESS_SECONDS");
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds ? std::atoi(seconds) : 0);
    uint32_t seed = 1;
    for (; seed <= 4 || std::chrono::steady_clock::now() < until; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        EndStress stress(seed);
        stress.wave = wave;
        stress.format = format;
        ASSERT_EQ(PlayWave(format.c_str()), 1);
        std::vector<std::thread> threads;
        for (int t = 0; t < 2; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < 60; ++i) {
                    stress.Step();
                    std::this_thread::sleep_for(std::chrono::microseconds(stress.Roll(1500)));
                }
            });
        for (auto& thread : threads)
            thread.join();
        stress.quiet = true;
        ExitSound();
        EXPECT_EQ(stress.late.load(), 0) << "a removed callback came";
        EXPECT_GT(stress.ends.load(), 0);
    }
    std::fprintf(stderr, "sound stress: seeds 1 to %u\n", seed - 1);
    for (int i = 0; i < 5000 && !SoundWatcherThreads().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(SoundWatcherThreads().empty()) << "the last ExitSound leaves no watcher";
    FreeMemoryWave(wave);
}

// A host whose last sound call ends the sound system from an end callback, on the watcher or
// on its own thread in StopAllSounds, leaves no watcher that nothing will ever collect: the
// thread sanitizer reports one as a thread leak when the process ends.
TEST(SoundStress, AnExitFromTheLastEndCallbackLeavesNoWatcherBehind)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("VIVLET_AUDIO", "null", 1);
    std::string format = std::string(std::getenv("VIVLET_HOME")) + "/format.wav";
    ASSERT_TRUE(WaveFiles::WriteFile(format, WaveFiles::Wav(std::vector<int16_t>(8, 0))));
    for (bool dropped : { false, true }) {
        SCOPED_TRACE(dropped ? "in StopAllSounds" : "at the voice's end");
        EXPECT_EXIT(
            {
                static std::atomic<int> calls { 0 };
                InitSound(0);
                if (PlayWave(format.c_str()) != 1)
                    std::exit(2);
                MemoryWave* wave = MakeWave(dropped ? 100000 : 100);
                DWORD voice = PlayMemoryWave(wave);
                SetNotifyCallBack(voice, [](uintptr_t, uintptr_t) { ExitSound(); ++calls; }, 0, 0);
                if (dropped)
                    StopAllSounds();
                for (int i = 0; i < 5000 && (calls.load() == 0 || !SoundWatcherThreads().empty()); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                FreeMemoryWave(wave);
                std::exit(calls.load() == 1 && SoundWatcherThreads().empty() ? 0 : 3);
            },
            testing::ExitedWithCode(0), "");
    }
}

} // namespace
