// The mixer's output as a listener hears it: waves of a collection played at known moments on the
// WAV device, which writes what played at its real pace; the track is then read back and every
// tone found in it with its onset, its length and its pitch.
#include "runtime/MemoryWave.h"
#include "runtime/WaveCollection.h"

#include "WaveFiles.h"
#include "backends/null/AudioNull.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

// A stereo sine that is never exactly 0, so that a tone's length is the count of its frames that
// are not silent.
std::vector<int16_t> Tone(double hertz, long frames)
{
    std::vector<int16_t> samples;
    samples.reserve(static_cast<size_t>(frames) * 2);
    for (long n = 0; n < frames; ++n) {
        auto s = static_cast<int16_t>(std::lround(6000 * std::sin(2 * kPi * hertz * n / kRate + 0.3)));
        if (s == 0)
            s = 1;
        samples.push_back(s);
        samples.push_back(s);
    }
    return samples;
}

// The left channel of a 16-bit stereo WAV file as the WAV device writes it.
std::vector<int16_t> ReadTrack(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> left;
    for (size_t at = 44; at + 3 < bytes.size(); at += 4)
        left.push_back(static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) | bytes[at + 1] << 8));
    return left;
}

// How strongly the frames carry the frequency (mean amplitude of its component).
double Level(const std::vector<int16_t>& track, long from, long count, double hertz)
{
    double re = 0, im = 0;
    for (long n = from; n < from + count && n < static_cast<long>(track.size()); ++n) {
        re += track[static_cast<size_t>(n)] * std::cos(2 * kPi * hertz * n / kRate);
        im += track[static_cast<size_t>(n)] * std::sin(2 * kPi * hertz * n / kRate);
    }
    return 2 * std::hypot(re, im) / static_cast<double>(std::max(count, 1L));
}

// A stretch of sound: where it starts and how many of its frames are not silent. Stretches less
// than 100 ms apart count as one, so that a late block's gap does not split a tone.
struct Heard {
    long onset;
    long frames;
    long end;
};

std::vector<Heard> Segments(const std::vector<int16_t>& track)
{
    std::vector<Heard> heard;
    const long gap = kRate / 10;
    for (long n = 0; n < static_cast<long>(track.size()); ++n) {
        if (track[static_cast<size_t>(n)] == 0)
            continue;
        if (heard.empty() || n - heard.back().end > gap)
            heard.push_back({ n, 0, n });
        heard.back().frames += 1;
        heard.back().end = n + 1;
    }
    return heard;
}

class SoundTrack : public testing::Test {
protected:
    void SetUp() override
    {
        home = std::getenv("VIVLET_HOME");
        path = home + "/track.wav";
        device = std::make_unique<vivlet::AudioWav>(path);
        vivlet::UseAudioBackend(device.get());
        InitSound(0);
        ASSERT_TRUE(WaveFiles::WriteFile(home + "/format.wav", WaveFiles::Wav(std::vector<int16_t>(64, 0))));
        ASSERT_EQ(PlayWave((home + "/format.wav").c_str()), 1);
    }
    void TearDown() override
    {
        CloseWaveCollection();
        ExitSound();
        vivlet::UseAudioBackend(nullptr);
        device.reset();
    }

    // Plays the wave at the moment `at` ms after `start`; the moment it was asked to play.
    static Clock::time_point PlayAt(Clock::time_point start, long at, MemoryWave* wave, bool loop, DWORD* voice)
    {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(at));
        Clock::time_point asked = Clock::now();
        *voice = loop ? PlayMemoryWaveLooped(wave) : PlayMemoryWave(wave);
        return asked;
    }

    std::string home;
    std::string path;
    std::unique_ptr<vivlet::AudioWav> device;
};

// Every tone sounds whole and at its own pitch, a short one too, in the order asked for, and the
// stopped loop sounds until its stop. The onsets are printed against the moments asked.
TEST_F(SoundTrack, EveryToneSoundsWholeInOrderAfterAStoppedLoop)
{
    struct Played {
        const char* name;
        double hertz;
        long frames; // 0: the stopped loop
        long at;     // ms after the start
    };
    const Played plays[] = {
        { "40 ms", 2000, kRate * 40 / 1000, 100 },
        { "0.5 s", 500, kRate / 2, 400 },
        { "1 s", 1000, kRate, 1200 },
        { "loop", 750, 0, 2500 },
        { "after the loop", 1500, kRate / 5, 3500 },
    };
    const long loopStop = 3000;
    std::vector<WaveFiles::CollectedWave> waves;
    for (const Played& p : plays)
        waves.push_back({ p.name, Tone(p.hertz, p.frames ? p.frames : kRate * 40 / 1000), 0, 0 });
    std::string collection = home + "/tones.kwc";
    ASSERT_TRUE(WaveFiles::WriteFile(collection, WaveFiles::Collection(waves)));
    ASSERT_EQ(SetWaveCollection(collection.c_str(), nullptr), 1);
    std::vector<MemoryWave*> loaded;
    for (const Played& p : plays) {
        loaded.push_back(LoadCollectedWave(p.name));
        ASSERT_NE(loaded.back(), nullptr) << p.name;
    }

    Clock::time_point start = Clock::now();
    std::vector<Clock::time_point> asked;
    DWORD loopVoice = 0;
    for (size_t i = 0; i < std::size(plays); ++i) {
        DWORD voice = 0;
        if (plays[i].at > loopStop && loopVoice) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(loopStop));
            StopPlayingMemoryWave(loopVoice, 1);
            loopVoice = 0;
        }
        asked.push_back(PlayAt(start, plays[i].at, loaded[i], plays[i].frames == 0, &voice));
        ASSERT_NE(voice, 0u) << plays[i].name;
        if (plays[i].frames == 0)
            loopVoice = voice;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    CloseWaveCollection();
    ExitSound();
    for (MemoryWave* wave : loaded)
        FreeMemoryWave(wave);

    std::vector<int16_t> track = ReadTrack(path);
    std::vector<Heard> heard = Segments(track);
    for (const Heard& h : heard)
        std::printf("heard from %7.1f ms for %7.1f ms (%ld frames)\n", h.onset * 1000.0 / kRate, h.frames * 1000.0 / kRate,
            h.frames);
    ASSERT_EQ(heard.size(), std::size(plays));
    for (size_t i = 0; i < heard.size(); ++i) {
        const Played& p = plays[i];
        double onsetMs = heard[i].onset * 1000.0 / kRate;
        double askedMs = std::chrono::duration<double, std::milli>(asked[i] - device->Origin()).count();
        double lengthMs = heard[i].frames * 1000.0 / kRate;
        std::printf("%-15s asked at %7.1f ms, sounds from %7.1f ms (%+6.1f ms) for %7.1f ms (%ld frames)\n", p.name,
            askedMs, onsetMs, onsetMs - askedMs, lengthMs, heard[i].frames);
        if (p.frames)
            EXPECT_EQ(heard[i].frames, p.frames) << p.name << ": every frame of the tone sounds";
        else
            EXPECT_GE(heard[i].frames, kRate * (loopStop - p.at) / 1000 - kRate / 10) << p.name << ": loops until stopped";
        // Where each tone lies against the wall clock depends on how busy the machine is: only
        // their order is asserted (how near its start a tone sounds is a test in the device's
        // own time).
        if (i > 0) {
            EXPECT_GE(heard[i].onset, heard[i - 1].end) << p.name << ": after the one before it";
        }
        long frames = std::min(heard[i].frames, static_cast<long>(kRate / 5));
        EXPECT_GT(Level(track, heard[i].onset, frames, p.hertz), 4 * Level(track, heard[i].onset, frames, p.hertz * 1.37))
            << p.name << ": the tone's own pitch";
    }
}

} // namespace
