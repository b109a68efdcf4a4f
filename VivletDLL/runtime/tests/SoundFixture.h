// The wave mixer on the manual sound device: output started in 44.1 kHz 16-bit stereo, waves
// made in memory or in a collection file, and waits for what the watcher thread does.
#pragma once

#include "runtime/MemoryWave.h"
#include "runtime/WaveCollection.h"

#include "ManualAudio.h"
#include "WaveFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

// The task ids of the process's sound watcher threads.
inline std::vector<std::string> SoundWatcherThreads()
{
    std::vector<std::string> watchers;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name == "SoundWatcher")
            watchers.push_back(entry.path().filename().string());
    }
    return watchers;
}

class SoundTest : public testing::Test {
protected:
    void SetUp() override
    {
        home = std::getenv("VIVLET_HOME");
        InitSound(0);
        std::string format = home + "/format.wav";
        ASSERT_TRUE(WaveFiles::WriteFile(format, WaveFiles::Wav(std::vector<int16_t>(64, 0))));
        ASSERT_EQ(PlayWave(format.c_str()), 1);
    }
    void TearDown() override
    {
        SetLoadStrategy(0);
        ExitSound();
        SoundSetLanguage(0);
    }

    // A wave whose samples are all in memory.
    static MemoryWave* MakeWave(const std::vector<int16_t>& samples)
    {
        auto* wave = new MemoryWave;
        DWORD bytes = static_cast<DWORD>(samples.size() * 2);
        wave->samples.assign(bytes + 20, 0);
        std::memcpy(wave->samples.data(), samples.data(), bytes);
        wave->header.dwBufferLength = wave->loadedCopy = wave->totalLength = bytes;
        return wave;
    }

    // Waits until the condition holds, however long the mixer's thread takes on a loaded
    // machine; false when it did not within two minutes, which only a hang takes.
    static bool WaitFor(const std::function<bool()>& condition)
    {
        const auto hung = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= hung)
                return condition();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Finishes n blocks and waits until they are recorded.
    std::vector<std::vector<int16_t>> Complete(size_t n)
    {
        size_t before = device.PlayedBlocks().size();
        size_t done = device.Complete(n);
        EXPECT_TRUE(WaitFor([&] { return device.PlayedBlocks().size() >= before + done; }));
        auto all = device.PlayedBlocks();
        return { all.begin() + static_cast<long>(before), all.end() };
    }

    std::string WriteCollection(const std::vector<WaveFiles::CollectedWave>& waves, const char* name = "waves.kwc")
    {
        std::string path = home + "/" + name;
        EXPECT_TRUE(WaveFiles::WriteFile(path, WaveFiles::Collection(waves)));
        return path;
    }

    ManualAudio device;
    std::string home;
};
