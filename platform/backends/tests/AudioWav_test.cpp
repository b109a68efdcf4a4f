/*
 * Plays short blocks in real time and checks what the sound layer made of them: the WAV track left
 * on disk, the blocks handed back, and the answers of the waveOut calls. The first test drives the
 * WAV device directly, queueing blocks, waiting for them to finish and then reporting them as
 * played. The tests that go through waveOut with a device of their own install it with
 * UseAudioBackend, a choice that outlives the local object, so they put nullptr back after closing
 * and before the object goes. Expected lengths and positions come from byte rates and steady-clock
 * readings, so where a clock is read matters.
 */
#include "backends/null/AudioNull.h"

#include "win32/Wait.h"
#include "win32/WaveOut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace {

// Builds the number from the low byte up: 40 1F 00 00 gives 0x1F40, or 8000. The bytes go through
// uint8_t because a signed char of 0x80 or more would spread its sign over the higher bits, and
// the top byte is widened before its shift so that it cannot overflow an int. The caller checks
// that four bytes exist at the offset.
uint32_t Le32(const std::vector<char>& b, size_t at)
{
    return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 | static_cast<uint8_t>(b[at + 2]) << 16
        | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

// The count runs on over the blocks of an open device, so a caller passes the total so far (2,
// then 3), not the number still awaited. After 5000 sleeps of at least 1 ms the wait gives up. A
// failed ASSERT returns from this helper alone; the calling test runs on, marked as failed.
void WaitFinished(vivlet::AudioBackend& device, size_t n)
{
    for (int i = 0; i < 5000 && device.Finished() < n; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GE(device.Finished(), n);
}

TEST(AudioWav, WritesWhatPlayedWithSilenceForUnderrunsAndWholeSizes)
{
    std::string path = std::string(std::getenv("VIVLET_HOME")) + "/out.wav";
    vivlet::AudioWav device(path);
    vivlet::AudioFormat format { 2, 8000, 16 }; // 32000 bytes per second: a 320-byte block is 10 ms
    ASSERT_TRUE(device.Open(format));
    // 160 samples of 2 bytes make the 320 bytes queued, which is 80 stereo frames. The value is
    // not zero, so the track shows sound and silence apart.
    std::vector<int16_t> block(160, 1234);
    device.Queue(block.data(), 320);
    device.Queue(block.data(), 320);
    WaitFinished(device, 2);
    device.Played(block.data(), 320);
    device.Played(block.data(), 320);
    std::this_thread::sleep_for(std::chrono::milliseconds(40)); // nothing plays: an underrun
    device.Queue(block.data(), 320);
    WaitFinished(device, 3);
    device.Played(block.data(), 320);

    // The file is read while the device is still open, so the sizes in its header must already be
    // right after the last Played, without Close to complete them.
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 44u + 960u);
    EXPECT_EQ(Le32(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(Le32(bytes, 40), bytes.size() - 44);
    EXPECT_EQ(Le32(bytes, 24), 8000u);
    // Counts samples, not frames. The low byte must be unsigned, or its sign would overwrite the
    // high byte; the high byte keeps its sign for negative samples.
    auto sample = [&](size_t i) { return static_cast<int16_t>(static_cast<uint8_t>(bytes[44 + 2 * i]) | bytes[45 + 2 * i] << 8); };
    EXPECT_EQ(sample(0), 1234);
    EXPECT_EQ(sample(319), 1234) << "the two blocks played back to back";
    // Two blocks fill samples 0 to 319, so 320 is the first one of the underrun.
    EXPECT_EQ(sample(320), 0) << "silence while nothing played";
    size_t samples = (bytes.size() - 44) / 2;
    // Three blocks alone are 480 samples; anything above that is the silence put between them.
    EXPECT_GT(samples, 480u);
    EXPECT_EQ(sample(samples - 1), 1234) << "the last block lands after the silence";
    device.Close();
}

std::vector<char> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// No message loop runs in these tests, so the wait calls waveOutPoll itself between looks at the
// header's flag. It gives up after 5000 rounds, and a failure here does not stop the calling test.
void WaitDone(HWAVEOUT device, const WAVEHDR& header)
{
    for (int i = 0; i < 5000 && !(header.dwFlags & WHDR_DONE); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        waveOutPoll(device);
    }
    ASSERT_TRUE(header.dwFlags & WHDR_DONE);
}

// A reset stops the block that sounds where it is: the track keeps what of it played, as a
// listener heard it, and nothing after.
TEST(AudioWav, AResetKeepsWhatOfTheSoundingBlockPlayed)
{
    std::string path = std::string(std::getenv("VIVLET_HOME")) + "/reset.wav";
    vivlet::AudioWav wav(path);
    vivlet::UseAudioBackend(&wav);
    WAVEFORMATEX format { WAVE_FORMAT_PCM, 2, 8000, 32000, 4, 16, 0 }; // a 32000-byte block is 1 s
    HWAVEOUT device = nullptr;
    ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, 0), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    // 16000 samples are 32000 bytes. The three headers share this buffer, as the test measures how
    // much played and not which block it was.
    std::vector<int16_t> samples(16000, 1234);
    WAVEHDR headers[3] {};
    // Read before the first write, and again after the reset returns, so the elapsed time can only
    // exceed the playing time and serves as an upper bound.
    auto begin = std::chrono::steady_clock::now();
    for (WAVEHDR& header : headers) {
        header.lpData = reinterpret_cast<LPSTR>(samples.data());
        header.dwBufferLength = 32000;
        ASSERT_EQ(waveOutPrepareHeader(device, &header, sizeof header), static_cast<MMRESULT>(MMSYSERR_NOERROR));
        ASSERT_EQ(waveOutWrite(device, &header, sizeof header), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    }
    WaitDone(device, headers[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the second block sounds
    ASSERT_EQ(waveOutReset(device), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begin).count();
    ASSERT_EQ(waveOutClose(device), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    vivlet::UseAudioBackend(nullptr);

    std::vector<char> bytes = ReadAll(path);
    ASSERT_GE(bytes.size(), 44u);
    size_t played = bytes.size() - 44;
    // At 32 bytes per ms the least is 32000 + 640 = 32640 bytes.
    EXPECT_GE(played, 32000u + 20 * 32) << "the first block and at least the 20 ms of the second that played";
    // With 1,025,000 microseconds gone by, for example, the limit is 32800 bytes, plus 4 for one
    // frame of rounding.
    EXPECT_LE(played, static_cast<size_t>(elapsed) * 32000 / 1000000 + 4) << "no more than the time that went by";
    EXPECT_EQ(played % 4, 0u) << "whole frames";
    EXPECT_EQ(Le32(bytes, 40), played);
}

// A reset less than one frame after a block was written keeps nothing of that block, and the
// blocks after it land at their own time (1000 frames per second: a frame is 1 ms).
TEST(AudioWav, BlocksAfterAResetWithinAFrameLandAtTheirTime)
{
    std::string path = std::string(std::getenv("VIVLET_HOME")) + "/frame.wav";
    vivlet::AudioWav wav(path);
    vivlet::UseAudioBackend(&wav);
    WAVEFORMATEX format { WAVE_FORMAT_PCM, 1, 1000, 2000, 2, 16, 0 };
    HWAVEOUT device = nullptr;
    ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, 0), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    // A value per block tells in the track which one a sample came from. Each block is 20 mono
    // samples: 40 bytes, or 20 ms.
    std::vector<int16_t> first(20, 1111), cut(20, 2222), last(20, 3333);
    WAVEHDR headers[3] {};
    std::vector<int16_t>* blocks[3] = { &first, &cut, &last };
    for (int i = 0; i < 3; ++i) {
        headers[i].lpData = reinterpret_cast<LPSTR>(blocks[i]->data());
        headers[i].dwBufferLength = 40;
        ASSERT_EQ(waveOutPrepareHeader(device, &headers[i], sizeof headers[i]), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    }
    ASSERT_EQ(waveOutWrite(device, &headers[0], sizeof headers[0]), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    // Taken after the first write, while lastWritten is taken before the last one. The gap is thus
    // never longer than the true distance between the two blocks, which makes it a fair lower
    // bound.
    auto firstWritten = std::chrono::steady_clock::now();
    WaitDone(device, headers[0]);
    ASSERT_EQ(waveOutWrite(device, &headers[1], sizeof headers[1]), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    // Follows the write at once, to fall within the block's first 1 ms frame.
    ASSERT_EQ(waveOutReset(device), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto lastWritten = std::chrono::steady_clock::now();
    ASSERT_EQ(waveOutWrite(device, &headers[2], sizeof headers[2]), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    WaitDone(device, headers[2]);
    ASSERT_EQ(waveOutClose(device), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    vivlet::UseAudioBackend(nullptr);

    std::vector<char> bytes = ReadAll(path);
    ASSERT_GE(bytes.size(), 44u + 80);
    std::vector<int16_t> track((bytes.size() - 44) / 2);
    std::memcpy(track.data(), bytes.data() + 44, track.size() * 2);
    // At one mono sample per ms, the index is also the time in ms since the track began. If the
    // value is missing, the index equals the track's size and the check for a whole last block
    // fails with 0 against 20.
    auto at = std::find(track.begin(), track.end(), 3333) - track.begin();
    auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(lastWritten - firstWritten).count();
    EXPECT_EQ(track.front(), 1111);
    EXPECT_GE(at, gap) << "the last block lands no earlier than it was written";
    EXPECT_EQ(track.size() - static_cast<size_t>(at), last.size()) << "and whole, at the end";
}

// A device that does not open is asked once: the null device plays in its place from then on.
TEST(WaveOut, ADeviceThatDoesNotOpenIsAskedOnce)
{
    struct Missing : vivlet::AudioBackend {
        int opens = 0;
        const char* Name() const override { return "missing"; }
        // Counts the attempt, then refuses; the count is what the test reads at the end.
        bool Open(const vivlet::AudioFormat&) override { return ++opens, false; }
        void Close() override { }
        void Queue(const void*, size_t) override { }
        size_t Finished() override { return 0; }
        void Drop() override { }
        DWORD NextFinish() override { return INFINITE; }
    } missing;
    vivlet::UseAudioBackend(&missing);
    WAVEFORMATEX format { WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0 };
    for (int i = 0; i < 3; ++i) {
        HWAVEOUT device = nullptr;
        // The caller sees success although the device refused, since another one stands in for it.
        EXPECT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, 0), static_cast<MMRESULT>(MMSYSERR_NOERROR));
        EXPECT_EQ(waveOutClose(device), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    }
    vivlet::UseAudioBackend(nullptr);
    EXPECT_EQ(missing.opens, 1);
}

TEST(WaveOut, RefusesFormatsAndSecondOpensAndReturnsBlocksOnReset)
{
    WAVEFORMATEX format { WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0 };
    WAVEFORMATEX float32 = format;
    float32.wBitsPerSample = 32;
    // A query takes no handle to fill: it asks about the format and opens nothing, so the real
    // open below is still the first.
    EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, &float32, 0, 0, WAVE_FORMAT_QUERY), static_cast<MMRESULT>(WAVERR_BADFORMAT));
    EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, &format, 0, 0, WAVE_FORMAT_QUERY), static_cast<MMRESULT>(MMSYSERR_NOERROR));

    // Static, so that the lambda can reach it without a capture; one with captures would not
    // convert to the plain function pointer that waveOutOpen is given. It outlives the test, hence
    // the clear for a repeated run.
    static std::vector<LPWAVEHDR> done;
    done.clear();
    auto callback = [](HWAVEOUT, UINT message, DWORD_PTR, DWORD_PTR header, DWORD_PTR) {
        if (message == WOM_DONE)
            done.push_back(reinterpret_cast<LPWAVEHDR>(header));
    };
    HWAVEOUT device = nullptr;
    ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(+callback), 0, CALLBACK_FUNCTION),
        static_cast<MMRESULT>(MMSYSERR_NOERROR));
    // A failed check leaves no device open for the tests after it.
    struct Closer {
        HWAVEOUT device;
        ~Closer()
        {
            // The reset comes first because a close is refused while blocks are queued, as the
            // test itself checks below.
            if (device) {
                waveOutReset(device);
                waveOutClose(device);
            }
        }
    } closer { device };
    HWAVEOUT second = nullptr;
    EXPECT_EQ(waveOutOpen(&second, WAVE_MAPPER, &format, 0, 0, 0), static_cast<MMRESULT>(MMSYSERR_ALLOCATED));

    // 8192 bytes at 176400 bytes per second last about 46 ms, so the three blocks, some 139 ms
    // together, are still queued when the close is tried.
    std::vector<char> samples(8192);
    WAVEHDR headers[3] {};
    for (WAVEHDR& header : headers) {
        header.lpData = samples.data();
        header.dwBufferLength = 8192;
        EXPECT_EQ(waveOutWrite(device, &header, sizeof header), static_cast<MMRESULT>(WAVERR_UNPREPARED));
        ASSERT_EQ(waveOutPrepareHeader(device, &header, sizeof header), static_cast<MMRESULT>(MMSYSERR_NOERROR));
        ASSERT_EQ(waveOutWrite(device, &header, sizeof header), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    }
    EXPECT_EQ(waveOutClose(device), static_cast<MMRESULT>(WAVERR_STILLPLAYING));
    EXPECT_EQ(waveOutReset(device), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    // Checked straight after the reset, so the callbacks must have run before it returned. The
    // ASSERT also guards the indexing below.
    ASSERT_EQ(done.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(done[i], &headers[i]) << "in the order written";
        EXPECT_TRUE(headers[i].dwFlags & WHDR_DONE);
        EXPECT_FALSE(headers[i].dwFlags & WHDR_INQUEUE);
    }
    EXPECT_EQ(waveOutPoll(device), INFINITE) << "nothing queued";
    EXPECT_EQ(waveOutClose(device), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    // The device is closed by now; clearing the handle keeps the destructor from closing it a
    // second time.
    closer.device = nullptr;
}

} // namespace
