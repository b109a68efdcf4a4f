// Sounds played, stopped and ended from several threads at once, on the null device at real
// pace: run under the thread sanitizer, nothing may race.
#include "SoundFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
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

} // namespace
