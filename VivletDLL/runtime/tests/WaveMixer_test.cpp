#include "SoundFixture.h"
#include "Watchdog.h"

#include "runtime/SoundServer.h"

#include "core/QXRegistry.h"

#include "win32/Messages.h"
#include "win32/Window.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr size_t kBlockSamples = 4096;

bool All(const std::vector<int16_t>& block, int16_t value)
{
    return std::all_of(block.begin(), block.end(), [&](int16_t s) { return s == value; });
}

TEST(WaveMixer, WithoutOutputNothingPlaysAndNotificationsComeAtOnce)
{
    InitSound(0);
    EXPECT_EQ(PlayWave("missing.wav"), 0);
    EXPECT_EQ(LoadWave("missing.wav"), nullptr);
    EXPECT_EQ(PlayMemoryWave(nullptr), 0u);
    EXPECT_EQ(PlayMemoryWaveLoopedInGroup(nullptr, 3), 0u);
    int calls = 0;
    SetNotifyCallBack(7, [](uintptr_t user, uintptr_t data) { *reinterpret_cast<int*>(user) += static_cast<int>(data); },
        reinterpret_cast<uintptr_t>(&calls), 5);
    EXPECT_EQ(calls, 5) << "a voice that does not play has ended: the callback runs at once";
}

TEST(WaveMixer, GroupVolumes)
{
    InitSound(0);
    const struct {
        int volume, group, expected;
        unsigned read;
    } cases[] = { { 60, 3, 60, 3 }, { 121, 4, 128, 4 }, { 127, 5, 128, 5 }, { 10, 256, 128, 300 }, { 0, 6, 0, 6 } };
    for (const auto& c : cases) {
        SetGroupVolume(c.volume, c.group);
        EXPECT_EQ(GetVolume(c.read), c.expected) << c.volume << " in " << c.group;
    }
    EXPECT_EQ(GetVolume(255), 128);
}

TEST_F(SoundTest, OutputFormatAndRefusals)
{
    EXPECT_EQ(BytesPerSecond(), 176400u);
    EXPECT_EQ(GetVolume(10), 60) << "starting the output sets group 10";
    std::string mono8 = home + "/mono8.wav";
    ASSERT_TRUE(WaveFiles::WriteFile(mono8, WaveFiles::Wav({ 0, 0 }, 1, 22050, 8)));
    EXPECT_EQ(PlayDifferentWave(mono8.c_str()), 0) << "the output is 16-bit PCM only";

    std::string formatPath = home + "/format.wav";
    ASSERT_EQ(PlayWave(formatPath.c_str()), 1);
    std::string other = home + "/other.wav";
    ASSERT_TRUE(WaveFiles::WriteFile(other, WaveFiles::Wav({ 400, -400 }, 1, 22050)));
    MemoryWave* wrongRate = LoadWave(other.c_str());
    ASSERT_NE(wrongRate, nullptr);
    EXPECT_EQ(std::string(wrongRate->name), "other.wav");
    EXPECT_EQ(reinterpret_cast<int16_t*>(wrongRate->samples.data())[0], 100) << "loaded samples are divided by 4";
    EXPECT_EQ(PlayMemoryWave(wrongRate), 0u) << "a wave in another format than the output's";
    FreeMemoryWave(wrongRate);

    MemoryWave* wave = MakeWave({ 1, 2 });
    SetGroupVolume(0, 7);
    EXPECT_EQ(PlayMemoryWaveInGroup(wave, 7), 0u) << "a silent group";
    FreeMemoryWave(wave);
}

TEST_F(SoundTest, FirstVoiceIsScaledLaterOnesAddedAndClampedInAlternatingOrder)
{
    SetLoadStrategy(1); // nothing fills behind the test's back
    SetGroupVolume(64, 3);
    MemoryWave* a = MakeWave({ 30000, 100 });
    MemoryWave* b = MakeWave({ 30000, 0 });
    MemoryWave* c = MakeWave({ -30000, -50 });
    ASSERT_NE(PlayMemoryWaveLooped(a), 0u);
    ASSERT_NE(PlayMemoryWaveLoopedInGroup(b, 3), 0u);
    ASSERT_NE(PlayMemoryWaveLooped(c), 0u);
    EXPECT_EQ(DispatchSoundMessages(), 1);
    auto blocks = Complete(2);
    ASSERT_EQ(blocks.size(), 2u);
    // a, b, c: 30000 + (64 x 30000 >> 7) clamps at 32767, then -30000; 100 + (b's 0 skipped) - 50
    // c, b, a: -30000 + 15000 + 30000; -50 + 100
    // The order turns on every block for the life of the process: either may come first.
    const int16_t ascending[2] = { 2767, 50 }, descending[2] = { 15000, 50 };
    const bool ascendingFirst = blocks[0][0] == ascending[0];
    for (int k = 0; k < 2; ++k)
        for (size_t i = 0; i < kBlockSamples; i += 977)
            EXPECT_EQ(blocks[k][i], ((k == 0) == ascendingFirst ? ascending : descending)[i % 2])
                << "block " << k << " sample " << i;
    for (MemoryWave* wave : { a, b, c })
        FreeMemoryWave(wave);
}

TEST_F(SoundTest, VoiceStartedWhileBlocksQueueLandsTwoBlocksAfterThePlayingOne)
{
    MemoryWave* first = MakeWave({ 1000 });
    MemoryWave* second = MakeWave({ 500 });
    ASSERT_NE(PlayMemoryWaveLooped(first), 0u);
    ASSERT_TRUE(WaitFor([&] { return device.Queued() == 8; }));
    ASSERT_NE(PlayMemoryWaveLooped(second), 0u);
    auto blocks = Complete(8);
    ASSERT_EQ(blocks.size(), 8u);
    for (size_t k = 0; k < 8; ++k)
        EXPECT_TRUE(All(blocks[k], k < 2 ? 1000 : 1500)) << "block " << k;
    FreeMemoryWave(first);
    FreeMemoryWave(second);
}

// A device that plays at its own pace tells the watcher when its next block finishes and wakes
// nobody. A voice started on an idle output is filled by the watcher, which must then wait for
// those blocks, not for a message, or the voice stalls and never ends.
TEST_F(SoundTest, TheWatcherWaitsForTheBlocksItQueuedOnADeviceThatTellsItsTimes)
{
    ASSERT_EQ(Complete(1).size(), 1u);
    ASSERT_TRUE(WaitFor([&] { return !device.IsOpen(); })) << "nothing plays: the device closed";
    device.TellFinishTimes();
    MemoryWave* wave = MakeWave(std::vector<int16_t>(kBlockSamples * 10, 7));
    DWORD voice = PlayMemoryWave(wave);
    ASSERT_NE(voice, 0u);
    std::atomic<int> ended { 0 };
    SetNotifyCallBack(voice, [](uintptr_t user, uintptr_t) { ++*reinterpret_cast<std::atomic<int>*>(user); },
        reinterpret_cast<uintptr_t>(&ended), 0);
    ASSERT_TRUE(WaitFor([&] { return device.Queued() == 8; }));
    device.Complete(8);
    ASSERT_TRUE(WaitFor([&] { return device.Queued() == 8; })) << "the watcher took the blocks back and filled more";
    device.Complete(8);
    device.Advance(1000);
    EXPECT_TRUE(WaitFor([&] { return ended.load() == 1; })) << "the voice ended";
    auto blocks = device.PlayedBlocks();
    ASSERT_EQ(blocks.size(), 17u);
    for (size_t k = 1; k < blocks.size(); ++k)
        EXPECT_TRUE(All(blocks[k], k <= 10 ? 7 : 0)) << "block " << k;
    FreeMemoryWave(wave);
}

TEST_F(SoundTest, VolumeChangeMixesTheQueuedBlocksAgain)
{
    MemoryWave* tone = MakeWave({ 1000, -1000, 40 });
    ASSERT_NE(PlayMemoryWaveLoopedInGroup(tone, 3), 0u);
    ASSERT_TRUE(WaitFor([&] { return device.Queued() == 8; }));
    SetGroupVolume(64, 3);
    auto blocks = Complete(8);
    ASSERT_EQ(blocks.size(), 8u);
    // The loop runs on from where it stood: sample n of the output is sample n mod 3 of the wave.
    const int16_t halved[3] = { 500, -500, 20 };
    size_t n = 0;
    for (const auto& block : blocks)
        for (int16_t s : block)
            ASSERT_EQ(s, halved[n++ % 3]) << "sample " << n - 1;
    FreeMemoryWave(tone);
}

// Group volumes kept in the settings: read with their defaults (and the queued blocks mixed again
// at once), written back as they stand.
TEST_F(SoundTest, SoundGroupsComeFromTheSettingsAndGoBackToThem)
{
    QXRegistry store("VURuzided", nullptr);
    store.SetInt("Groups", "SoundGroups", 3);
    store.SetInt("Groups", "Sound0", 64);
    store.SetInt("Groups", "Sound1", 200);
    store.SetInt("Groups", "Sound3", 5);
    SetGroupVolume(90, 2);
    SetGroupVolume(77, 3);
    MemoryWave* wave = MakeWave({ 1000 });
    ASSERT_NE(PlayMemoryWaveLooped(wave), 0u);
    ASSERT_TRUE(WaitFor([&] { return device.Queued() == 8; }));
    InitSoundGroups("Groups", &store);
    EXPECT_EQ(GetVolume(0), 64);
    EXPECT_EQ(GetVolume(1), 128) << "above 120 is unity";
    EXPECT_EQ(GetVolume(2), 128) << "a group without a value takes the default";
    EXPECT_EQ(GetVolume(3), 77) << "beyond the count nothing is read";
    auto blocks = Complete(8);
    ASSERT_EQ(blocks.size(), 8u);
    for (size_t k = 0; k < blocks.size(); ++k)
        EXPECT_TRUE(All(blocks[k], 500)) << "the queued block " << k << " was mixed again at half volume";

    SetGroupVolume(33, 1);
    UpdateSoundGroups("Groups", &store);
    const struct {
        const char* key;
        int expected;
    } written[] = { { "Sound0", 64 }, { "Sound1", 33 }, { "Sound2", 128 }, { "Sound3", 5 } };
    for (const auto& w : written) {
        int value = 0;
        store.GetInt("Groups", w.key, -1, value);
        EXPECT_EQ(value, w.expected) << w.key;
    }

    // At most 256 groups; without a store nothing happens.
    store.SetInt("Groups", "SoundGroups", 100000);
    store.SetInt("Groups", "Sound255", 12);
    InitSoundGroups("Groups", &store);
    EXPECT_EQ(GetVolume(255), 12);
    InitSoundGroups("Groups", nullptr);
    UpdateSoundGroups("Groups", nullptr);
    EXPECT_EQ(GetVolume(255), 12);
    FreeMemoryWave(wave);
}

TEST_F(SoundTest, StopAllSoundsFadesTheQueuedBlocksAndEndsTheVoices)
{
    MemoryWave* tone = MakeWave({ 1000 });
    DWORD voice = PlayMemoryWaveLooped(tone);
    ASSERT_NE(voice, 0u);
    std::atomic<int> ended { 0 };
    SetNotifyCallBack(voice, [](uintptr_t user, uintptr_t) { ++*reinterpret_cast<std::atomic<int>*>(user); },
        reinterpret_cast<uintptr_t>(&ended), 0);
    ASSERT_TRUE(WaitFor([&] { return device.Queued() == 8; }));
    StopAllSounds();
    EXPECT_EQ(ended.load(), 1) << "a removed voice's end callback lets its waiter move on";
    auto blocks = Complete(8);
    ASSERT_EQ(blocks.size(), 8u);
    // 8 queued blocks: the gain drops by one every 4096 x 8 / 128 + 1 = 257 samples.
    EXPECT_EQ(blocks[0][0], 1000);
    EXPECT_EQ(blocks[0][256], 1000);
    EXPECT_EQ(blocks[0][257], 1000 * 127 / 128);
    EXPECT_EQ(blocks[7][4095], 1000 * (128 - (8 * 4096 - 1) / 257) / 128);
    MemoryWave* again = MakeWave({ 7 });
    DWORD next = PlayMemoryWave(again);
    EXPECT_NE(next, 0u) << "the slots are free again";
    FreeMemoryWave(tone);
    FreeMemoryWave(again);
}

LRESULT CALLBACK PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// A plain window of this thread, for the voices' notify messages.
HWND NotifyTarget()
{
    WNDCLASS wc {};
    wc.lpfnWndProc = &PlainProc;
    wc.lpszClassName = "SoundEndTarget";
    RegisterClass(&wc);
    return CreateWindowEx(0, "SoundEndTarget", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
}

// A voice dropped with the others is told of its end as a voice that played out is: its notify
// message is posted and its end callback called, both once.
TEST_F(SoundTest, ADroppedVoiceGetsItsNotifyMessageWithItsEndCallback)
{
    HWND target = NotifyTarget();
    ASSERT_NE(target, nullptr);
    MemoryWave* tone = MakeWave({ 1000 });
    const struct {
        const char* name;
        void (*drop)();
    } rows[] = { { "StopAllSounds", [] { StopAllSounds(); } }, { "ExitSound", [] { ExitSound(); } } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string format = home + "/format.wav";
        ASSERT_EQ(PlayWave(format.c_str()), 1);
        DWORD voice = PlayMemoryWaveLooped(tone);
        ASSERT_NE(voice, 0u);
        std::atomic<int> ended { 0 };
        SetNotifyCallBack(voice, [](uintptr_t user, uintptr_t) { ++*reinterpret_cast<std::atomic<int>*>(user); },
            reinterpret_cast<uintptr_t>(&ended), 0);
        SetNotifyWindow(voice, target, WM_USER + 7, 31);
        row.drop();
        EXPECT_EQ(ended.load(), 1);
        MSG msg;
        ASSERT_TRUE(PeekMessage(&msg, target, WM_USER + 7, WM_USER + 7, PM_REMOVE));
        EXPECT_EQ(msg.wParam, 31u);
        EXPECT_FALSE(PeekMessage(&msg, target, WM_USER + 7, WM_USER + 7, PM_REMOVE)) << "told once";
    }
    FreeMemoryWave(tone);
    DestroyWindow(target);
}

// Voices dropped together end one after the other: the end callback of an earlier one may still
// change a later one's notify window, as it may its end callback, and the later voice tells the
// new window once, at its own end.
TEST_F(SoundTest, AnEarlierDroppedVoiceSetsTheNotifyWindowOfALaterOne)
{
    HWND target = NotifyTarget();
    ASSERT_NE(target, nullptr);
    MemoryWave* tone = MakeWave({ 1000 });
    static DWORD later = 0;
    static HWND window = nullptr;
    window = target;
    DWORD earlier = PlayMemoryWaveLooped(tone);
    later = PlayMemoryWaveLooped(tone);
    ASSERT_NE(earlier, 0u);
    ASSERT_NE(later, 0u);
    SetNotifyWindow(later, target, WM_USER + 7, 31);
    SetNotifyCallBack(earlier, [](uintptr_t, uintptr_t) { SetNotifyWindow(later, window, WM_USER + 8, 42); }, 0, 0);
    StopAllSounds();
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, target, WM_USER + 7, WM_USER + 7, PM_REMOVE)) << "the window set first is replaced";
    ASSERT_TRUE(PeekMessage(&msg, target, WM_USER + 8, WM_USER + 8, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 42u);
    EXPECT_FALSE(PeekMessage(&msg, target, WM_USER + 8, WM_USER + 8, PM_REMOVE)) << "told once";
    FreeMemoryWave(tone);
    DestroyWindow(target);
}

TEST_F(SoundTest, EndNotificationsComeOnlyAfterTheQueuedBlocksPlayed)
{
    HWND target = NotifyTarget();
    ASSERT_NE(target, nullptr);

    // The pace comes from the samples per second and the frame's bytes, whatever average the
    // header claims: a block of 8192 bytes is 47 ms (rounded up) in each case.
    MSG msg;
    MemoryWave* shortWave = MakeWave(std::vector<int16_t>(100, 9));
    DWORD voice = 0;
    for (uint32_t claimed : { 176400u, 1764000u, 8820u }) {
        SCOPED_TRACE(claimed);
        std::vector<uint8_t> header = WaveFiles::Wav(std::vector<int16_t>(64, 0));
        for (int i = 0; i < 4; ++i)
            header[28 + i] = static_cast<uint8_t>(claimed >> (8 * i));
        std::string formatPath = home + "/claimed.wav";
        ASSERT_TRUE(WaveFiles::WriteFile(formatPath, header));
        ASSERT_EQ(PlayDifferentWave(formatPath.c_str()), 1);
        EXPECT_EQ(BytesPerSecond(), 176400u);
        voice = PlayMemoryWave(shortWave);
        ASSERT_NE(voice, 0u);
        std::atomic<int> ended { 0 };
        SetNotifyCallBack(voice, [](uintptr_t user, uintptr_t) { ++*reinterpret_cast<std::atomic<int>*>(user); },
            reinterpret_cast<uintptr_t>(&ended), 0);
        SetNotifyWindow(voice, target, WM_USER + 5, 77);
        ASSERT_TRUE(WaitFor([&] { return device.Queued() >= 1; }));
        // Mixed into the first block while none was queued: due one block (47 ms) after the mix.
        device.Advance(46);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(ended.load(), 0);
        EXPECT_FALSE(PeekMessage(&msg, target, WM_USER + 5, WM_USER + 5, PM_REMOVE));
        device.Advance(1);
        ASSERT_TRUE(WaitFor([&] { return ended.load() == 1; }));
        ASSERT_TRUE(WaitFor([&] { return PeekMessage(&msg, target, WM_USER + 5, WM_USER + 5, PM_REMOVE) != 0; }));
        EXPECT_EQ(msg.wParam, 77u);
    }
    // Once ended, new notifications come at once, in the caller's thread.
    int late = 0;
    SetNotifyCallBack(voice, [](uintptr_t user, uintptr_t) { ++*reinterpret_cast<int*>(user); },
        reinterpret_cast<uintptr_t>(&late), 0);
    EXPECT_EQ(late, 1);
    SetNotifyWindow(voice, target, WM_USER + 6, 0);
    EXPECT_TRUE(PeekMessage(&msg, target, WM_USER + 6, WM_USER + 6, PM_REMOVE));
    FreeMemoryWave(shortWave);
    DestroyWindow(target);
}

// On a device whose clock runs ahead of its blocks, every voice still reaches the device whole:
// its end comes when its time is up, but the device closes only once every queued block has
// played. Waves of a collection, loaded whole or streamed.
TEST_F(SoundTest, EveryFrameOfAVoiceReachesTheDeviceBeforeItCloses)
{
    const struct {
        const char* name;
        size_t samples;
    } rows[] = { { "40 ms", 3528 }, { "one block", 4096 }, { "10 blocks", 40960 }, { "10.5 blocks", 43008 },
        { "1 s", 88200 } };
    std::vector<WaveFiles::CollectedWave> waves;
    for (const auto& row : rows)
        waves.push_back({ row.name, std::vector<int16_t>(row.samples, 7), 0, 0 });
    ASSERT_EQ(SetWaveCollection(WriteCollection(waves).c_str(), nullptr), 1);
    Complete(1);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(WaitFor([&] { return !device.IsOpen(); }));
        MemoryWave* wave = LoadCollectedWave(row.name);
        ASSERT_NE(wave, nullptr);
        size_t before = device.PlayedBlocks().size();
        ASSERT_NE(PlayMemoryWave(wave), 0u);
        for (int step = 0; step < 400 && device.IsOpen(); ++step) {
            WaitFor([&] { return device.Queued() > 0 || !device.IsOpen(); });
            device.Advance(200);
            Complete(1);
        }
        EXPECT_FALSE(device.IsOpen());
        auto blocks = device.PlayedBlocks();
        size_t sounded = 0, other = 0;
        for (size_t k = before; k < blocks.size(); ++k)
            for (int16_t v : blocks[k])
                (v == 7 ? sounded : other) += v != 0;
        EXPECT_EQ(sounded, row.samples);
        EXPECT_EQ(other, 0u);
        FreeMemoryWave(wave);
    }
}

// A stopped loop takes the device with it when it was the last voice: the next voice is not
// queued behind what the loop left, its first sample is in the first block played after it.
TEST_F(SoundTest, AfterAStoppedLoopTheNextVoiceSoundsInTheFirstBlock)
{
    MemoryWave* loop = MakeWave({ 3 });
    MemoryWave* next = MakeWave(std::vector<int16_t>(100, 9));
    DWORD looped = PlayMemoryWaveLooped(loop);
    ASSERT_NE(looped, 0u);
    ASSERT_TRUE(WaitFor([&] { return device.Queued() == 8; }));
    Complete(2);
    ASSERT_TRUE(WaitFor([&] { return device.Queued() == 8; }));
    StopPlayingMemoryWave(looped, 1);
    ASSERT_NE(PlayMemoryWave(next), 0u);
    ASSERT_TRUE(WaitFor([&] { return device.Queued() >= 1; }));
    auto blocks = Complete(1);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0][0], 9);
    EXPECT_EQ(blocks[0][99], 9);
    EXPECT_EQ(blocks[0][100], 0);
    FreeMemoryWave(loop);
    FreeMemoryWave(next);
}

// A voice with nothing to play ends at once: its end callback comes, and the device is given back.
TEST_F(SoundTest, AZeroLengthVoiceEndsAtOnce)
{
    ASSERT_EQ(SetWaveCollection(WriteCollection({ { "Empty", {}, 0, 0 } }).c_str(), nullptr), 1);
    std::vector<uint8_t> oneByte = WaveFiles::Wav({});
    oneByte.push_back(0x55);
    oneByte.push_back(0);
    oneByte[40] = 1;
    oneByte[4] += 2;
    std::string oneBytePath = home + "/onebyte.wav";
    ASSERT_TRUE(WaveFiles::WriteFile(oneBytePath, oneByte));
    const struct {
        const char* name;
        MemoryWave* wave;
    } rows[] = { { "an entry of length 0", LoadCollectedWave("Empty") }, { "a data chunk of one byte", LoadWave(oneBytePath.c_str()) } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.wave, nullptr);
        DWORD voice = PlayMemoryWave(row.wave);
        ASSERT_NE(voice, 0u);
        std::atomic<int> ended { 0 };
        SetNotifyCallBack(voice, [](uintptr_t user, uintptr_t) { ++*reinterpret_cast<std::atomic<int>*>(user); },
            reinterpret_cast<uintptr_t>(&ended), 0);
        EXPECT_TRUE(WaitFor([&] { return ended.load() == 1; }));
        for (int i = 0; i < 50 && device.IsOpen(); ++i)
            Complete(8);
        EXPECT_FALSE(device.IsOpen());
        FreeMemoryWave(row.wave);
    }
}

// A voice shorter than one 16-bit sample is never mixed, looped or not, and never holds the
// mixer: a loop of one byte sounds nothing, lets every block go by and stops when asked. A loop
// of an odd length repeats its whole samples.
TEST_F(SoundTest, AVoiceShorterThanOneSampleIsNeverMixedAndItsLoopStops)
{
    // An entry whose header gives a total length of 1 (fields at 4 and 112).
    std::vector<uint8_t> bytes = WaveFiles::Collection({ { "Tick", { 0x2222 }, 0, 0 } });
    const size_t header = 4 + 64;
    bytes[header + 4] = bytes[header + 112] = 1;
    std::string path = home + "/tick.kwc";
    ASSERT_TRUE(WaveFiles::WriteFile(path, bytes));
    ASSERT_EQ(SetWaveCollection(path.c_str(), nullptr), 1);
    MemoryWave* collected = LoadCollectedWave("Tick");
    ASSERT_NE(collected, nullptr);
    ASSERT_EQ(collected->totalLength, 1u);
    MemoryWave* oneByte = MakeWave({ 0x2222 });
    oneByte->totalLength = oneByte->loadedCopy = oneByte->header.dwBufferLength = 1;
    MemoryWave* odd = MakeWave({ 5, 0x2222 });
    odd->totalLength = odd->loadedCopy = odd->header.dwBufferLength = 3;
    const struct {
        const char* name;
        MemoryWave* wave;
        bool loop;
        int16_t sounds; // every sample of the blocks: 0, or the one whole sample repeated
    } rows[] = {
        { "a collected wave of 1 byte, looped", collected, true, 0 },
        { "a collected wave of 1 byte, once", collected, false, 0 },
        { "a wave of 1 byte, looped", oneByte, true, 0 },
        { "a wave of 3 bytes, looped", odd, true, 5 },
    };
    Complete(1); // the output's first block
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(WaitFor([&] { return !device.IsOpen(); }));
        DWORD voice = 0;
        MustReturn([&] { voice = row.loop ? PlayMemoryWaveLooped(row.wave) : PlayMemoryWave(row.wave); }, "the play");
        ASSERT_NE(voice, 0u);
        if (row.loop) {
            EXPECT_TRUE(WaitFor([&] { return device.Queued() == 8; }));
            for (const auto& block : Complete(3))
                EXPECT_TRUE(All(block, row.sounds));
            EXPECT_TRUE(WaitFor([&] { return device.Queued() == 8; })) << "the watcher goes on filling";
            MustReturn([&] { StopPlayingMemoryWave(voice, 1); }, "the stop");
        }
        EXPECT_TRUE(WaitFor([&] {
            device.Complete(8);
            return !device.IsOpen();
        })) << "the voice went and the device with it";
    }
    for (MemoryWave* wave : { collected, oneByte, odd })
        FreeMemoryWave(wave);
}

// An output of fewer than 8192 bytes per second (1000 Hz mono: 2000) plays: a block lasts
// 4096 ms, and a voice ends only once the blocks queued before its end have had their time.
TEST_F(SoundTest, AnOutputBelow8192BytesPerSecondPlaysAndEndsItsVoicesOnItsTime)
{
    std::string slow = home + "/slow.wav";
    ASSERT_TRUE(WaveFiles::WriteFile(slow, WaveFiles::Wav(std::vector<int16_t>(8, 0), 1, 1000)));
    ASSERT_EQ(PlayWave(slow.c_str()), 1);
    EXPECT_EQ(BytesPerSecond(), 2000u);
    MemoryWave* wave = MakeWave(std::vector<int16_t>(1000, 11));
    DWORD voice = PlayMemoryWave(wave);
    ASSERT_NE(voice, 0u);
    std::atomic<int> ended { 0 };
    SetNotifyCallBack(voice, [](uintptr_t user, uintptr_t) { ++*reinterpret_cast<std::atomic<int>*>(user); },
        reinterpret_cast<uintptr_t>(&ended), 0);
    ASSERT_TRUE(WaitFor([&] { return device.Queued() > 0; }));
    auto blocks = Complete(1);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(std::count(blocks[0].begin(), blocks[0].end(), int16_t(11)), 1000);
    device.Advance(4000);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ended.load(), 0) << "less than one block's time went by";
    device.Advance(8 * 4096 + 1);
    EXPECT_TRUE(WaitFor([&] { return ended.load() == 1; }));
    FreeMemoryWave(wave);
}

// Voices dropped by StopPlayingMainWave or by a new output end: their end callbacks come, so that
// whoever waits for them moves on.
TEST_F(SoundTest, VoicesDroppedByTheMainStopOrANewOutputEnd)
{
    std::string format = home + "/format.wav";
    const struct {
        const char* name;
        std::function<void()> drop;
    } rows[] = {
        { "StopPlayingMainWave", [] { StopPlayingMainWave(); } },
        { "a new output", [&] { EXPECT_EQ(PlayWave(format.c_str()), 1); } },
    };
    MemoryWave* wave = MakeWave(std::vector<int16_t>(100000, 5));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::atomic<int> ended { 0 };
        DWORD voice = PlayMemoryWave(wave);
        ASSERT_NE(voice, 0u);
        SetNotifyCallBack(voice, [](uintptr_t user, uintptr_t) { ++*reinterpret_cast<std::atomic<int>*>(user); },
            reinterpret_cast<uintptr_t>(&ended), 0);
        row.drop();
        EXPECT_EQ(ended.load(), 1);
        SetGroupVolume(128, 0);
    }
    FreeMemoryWave(wave);
}

// An end callback that starts the next sound, as a handler that chains its sounds does, when its
// voice is dropped by a new output: the next sound is refused or plays and ends, never left in a
// slot that nothing mixes.
TEST_F(SoundTest, AVoiceStartedByTheEndCallbackOfADroppedVoiceEnds)
{
    std::string format = home + "/format.wav";
    struct Chain {
        MemoryWave* next;
        DWORD voice = 0;
        std::atomic<int> ended { 0 };
    };
    MemoryWave* wave = MakeWave(std::vector<int16_t>(100000, 5));
    Chain chain { MakeWave(std::vector<int16_t>(100, 9)) };
    DWORD voice = PlayMemoryWave(wave);
    ASSERT_NE(voice, 0u);
    SetNotifyCallBack(voice,
        [](uintptr_t user, uintptr_t) {
            auto* c = reinterpret_cast<Chain*>(user);
            c->voice = PlayMemoryWave(c->next);
            if (c->voice)
                SetNotifyCallBack(c->voice, [](uintptr_t u, uintptr_t) { ++reinterpret_cast<Chain*>(u)->ended; }, user, 0);
        },
        reinterpret_cast<uintptr_t>(&chain), 0);
    ASSERT_EQ(PlayWave(format.c_str()), 1);
    for (int step = 0; step < 20 && chain.voice && chain.ended.load() == 0; ++step) {
        if (!WaitFor([&] { return device.Queued() > 0 || chain.ended.load() > 0; }))
            break;
        device.Advance(200);
        Complete(8);
    }
    if (chain.voice) {
        EXPECT_EQ(chain.ended.load(), 1) << "the voice started in the callback ends";
    }
    for (int i = 0; i < 50 && device.IsOpen(); ++i)
        Complete(8);
    EXPECT_FALSE(device.IsOpen()) << "no voice is left";
    FreeMemoryWave(chain.next);
    FreeMemoryWave(wave);
}

// An end callback may end the sound system or start another output, as a host's handler does:
// at the voice's end, on the watcher thread, or when the test's thread drops the voice. The
// program goes on, the library starts again and its voices end, and no watcher is left running.
TEST_F(SoundTest, AnEndCallbackMayEndTheSoundSystemOrStartAnotherOutput)
{
    static std::string format;
    format = home + "/format.wav";
    struct Call {
        bool different;
        int result = -1;
        std::atomic<int> calls { 0 };
    };
    auto atEnd = [](uintptr_t user, uintptr_t) {
        auto* call = reinterpret_cast<Call*>(user);
        call->result = call->different ? PlayDifferentWave(format.c_str()) : ExitSound();
        ++call->calls;
    };
    auto count = [](uintptr_t user, uintptr_t) { ++*reinterpret_cast<std::atomic<int>*>(user); };
    // Moves the device's clock until the condition holds.
    auto playUntil = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 100 && !done(); ++i) {
            device.Advance(50);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return WaitFor(done);
    };
    const size_t watchers = SoundWatcherThreads().size();
    MemoryWave* zeros = MakeWave(std::vector<int16_t>(200, 0));
    const struct {
        const char* name;
        bool different;
        bool dropped;
    } rows[] = {
        { "ExitSound at the voice's end", false, false },
        { "PlayDifferentWave at the voice's end", true, false },
        { "ExitSound when StopAllSounds drops the voice", false, true },
        { "PlayDifferentWave when StopAllSounds drops the voice", true, true },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(PlayWave(format.c_str()), 1);
        Call call { row.different };
        DWORD voice = PlayMemoryWave(zeros);
        ASSERT_NE(voice, 0u);
        SetNotifyCallBack(voice, atEnd, reinterpret_cast<uintptr_t>(&call), 0);
        if (row.dropped)
            StopAllSounds();
        ASSERT_TRUE(playUntil([&] { return call.calls.load() == 1; }));
        EXPECT_EQ(call.result, 1);
        if (!row.different) {
            EXPECT_EQ(PlayMemoryWave(zeros), 0u) << "the library is down";
            ASSERT_EQ(PlayWave(format.c_str()), 1);
        }
        std::atomic<int> ended { 0 };
        DWORD next = PlayMemoryWave(zeros);
        ASSERT_NE(next, 0u);
        SetNotifyCallBack(next, count, reinterpret_cast<uintptr_t>(&ended), 0);
        EXPECT_TRUE(playUntil([&] { return ended.load() == 1; })) << "the next voice plays and ends";
    }
    ExitSound();
    EXPECT_TRUE(WaitFor([&] { return SoundWatcherThreads().size() < watchers; })) << "every watcher ended";
    FreeMemoryWave(zeros);
}

// The watcher thread runs below the priority of the thread that started the output.
TEST_F(SoundTest, TheWatcherRunsBelowNormalPriority)
{
    auto niceOf = [](const std::string& task) {
        std::ifstream stat("/proc/self/task/" + task + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        for (int i = 3; i <= 19 && fields >> field; ++i) {
        }
        return std::stoi(field);
    };
    std::vector<std::string> watchers = SoundWatcherThreads();
    ASSERT_FALSE(watchers.empty());
    EXPECT_GT(niceOf(watchers.back()), niceOf(std::to_string(syscall(SYS_gettid))));
}

// A group's volume scales what plays in it: 60 of 128, unity above 120, and a group beyond 255
// is never set and plays at unity.
TEST_F(SoundTest, GroupVolumesScaleWhatPlays)
{
    const struct {
        int volume, group;
        int16_t heard;
    } cases[] = { { 60, 3, 1000 * 60 / 128 }, { 121, 4, 1000 }, { 127, 5, 1000 }, { 10, 256, 1000 } };
    MemoryWave* wave = MakeWave({ 1000 });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group);
        SetGroupVolume(c.volume, c.group);
        DWORD voice = PlayMemoryWaveLoopedInGroup(wave, c.group);
        ASSERT_NE(voice, 0u);
        ASSERT_TRUE(WaitFor([&] { return device.Queued() == 8; }));
        auto blocks = Complete(1);
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_TRUE(All(blocks[0], c.heard)) << blocks[0][0];
        StopPlayingMemoryWave(voice, 0);
    }
    FreeMemoryWave(wave);
}

// While a screen loads, the watcher leaves filling to the loading thread, which queues the whole
// ring at once; back to the normal strategy, the watcher keeps eight blocks queued.
TEST_F(SoundTest, TheLoadingStrategyQueuesTheWholeRing)
{
    MemoryWave* wave = MakeWave({ 1000 });
    SetLoadStrategy(1);
    ASSERT_NE(PlayMemoryWaveLooped(wave), 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(device.Queued(), 0u) << "the watcher does not fill";
    EXPECT_EQ(DispatchSoundMessages(), 1);
    EXPECT_EQ(device.Queued(), 22u);
    EXPECT_EQ(DispatchSoundMessages(), 0) << "fewer than 19 blocks free";
    SetLoadStrategy(0);
    auto blocks = Complete(22);
    ASSERT_EQ(blocks.size(), 22u);
    EXPECT_TRUE(All(blocks[21], 1000));
    EXPECT_TRUE(WaitFor([&] { return device.Queued() == 8; })) << "the watcher fills again";
    FreeMemoryWave(wave);
}

// Damaged or unplayable wave files give no wave and start no output.
TEST_F(SoundTest, DamagedWaveFilesLoadNothing)
{
    const std::vector<uint8_t> good = WaveFiles::Wav({ 100, -100, 200, -200 });
    struct Damage {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> apply;
    } damages[] = {
        { "not RIFF", [](auto& b) { b[0] = 'X'; } },
        { "not WAVE", [](auto& b) { b[8] = 'X'; } },
        { "no format chunk", [](auto& b) { b[12] = 'X'; } },
        { "not PCM", [](auto& b) { b[20] = 3; } },
        { "8-bit samples", [](auto& b) { b[34] = 8; } },
        { "no data chunk", [](auto& b) { b[36] = 'X'; } },
        { "empty data", [](auto& b) { b[40] = 0; b.resize(44); } },
        { "cut inside the header", [](auto& b) { b.resize(30); } },
        { "a format chunk too short", [](auto& b) { b[16] = 8; } },
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        std::vector<uint8_t> bytes = good;
        damage.apply(bytes);
        std::string path = home + "/damaged.wav";
        ASSERT_TRUE(WaveFiles::WriteFile(path, bytes));
        EXPECT_EQ(LoadWave(path.c_str()), nullptr);
        EXPECT_EQ(PlayDifferentWave(path.c_str()), 0);
    }
}

TEST_F(SoundTest, LoopedAndStoppedVoicesNeverNotify)
{
    MemoryWave* wave = MakeWave({ 3, 3 });
    std::atomic<int> ended { 0 };
    auto count = [](uintptr_t user, uintptr_t) { ++*reinterpret_cast<std::atomic<int>*>(user); };
    DWORD looped = PlayMemoryWaveLooped(wave);
    DWORD stopped = PlayMemoryWave(wave);
    SetNotifyCallBack(looped, count, reinterpret_cast<uintptr_t>(&ended), 0);
    SetNotifyCallBack(stopped, count, reinterpret_cast<uintptr_t>(&ended), 0);
    StopPlayingMemoryWave(stopped, 1);
    device.Advance(10000);
    Complete(8);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ended.load(), 0);
    StopPlayingMemoryWave(looped, 0);
    EXPECT_EQ(ended.load(), 0);
    FreeMemoryWave(wave);
}

TEST_F(SoundTest, The79thVoiceIsRefused)
{
    SetLoadStrategy(1);
    MemoryWave* wave = MakeWave({ 1 });
    std::vector<DWORD> voices;
    for (int i = 0; i < 78; ++i)
        voices.push_back(PlayMemoryWaveLooped(wave));
    EXPECT_EQ(std::count(voices.begin(), voices.end(), 0u), 0);
    std::sort(voices.begin(), voices.end());
    EXPECT_EQ(std::unique(voices.begin(), voices.end()), voices.end()) << "handles are distinct";
    EXPECT_EQ(PlayMemoryWaveLooped(wave), 0u);
    StopPlayingMemoryWave(voices[5], 0);
    EXPECT_NE(PlayMemoryWaveLooped(wave), 0u) << "a stopped voice's slot is free again";
    FreeMemoryWave(wave);
}

TEST(SoundServer, NamesOutsideTheCollectionLastASecond)
{
    SoundServer server(nullptr);
    EXPECT_EQ(server.GetWave("Bell"), nullptr);
    EXPECT_EQ(server.GetDuration("Bell"), 1000u);
    EXPECT_EQ(server.GetDuration(nullptr), 1000u);
}

} // namespace
