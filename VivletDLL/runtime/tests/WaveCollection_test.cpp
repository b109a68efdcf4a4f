/*
 * Checks how waves are found in a collection file, loaded whole or streamed from it, and how a
 * quick loader is saved from an open collection and used or left aside later. Tests write a
 * collection from samples they know, open it with SetWaveCollection, load waves by name, then
 * compare the samples in memory, or the blocks the fake device played, with the source. The open
 * collection, its quick loader and the language belong to the library and not to a wave, so the
 * order of opening, saving and loading matters throughout. Waves are freed by the test that loaded
 * them.
 */
#include "SoundFixture.h"

#include "win32/GlobalMemory.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using WaveFiles::CollectedWave;

// Counts up from start and begins again after 20000 samples, so the default start gives 1 to
// 20000: it fits 16 bits and holds no zero that could pass for silence. Neighbouring samples
// differ, so a shift by even one sample shows in a comparison.
std::vector<int16_t> Ramp(size_t count, int16_t start = 1)
{
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = static_cast<int16_t>(start + static_cast<int>(i % 20000));
    return samples;
}

// Copies only what is held in memory, so it suits waves loaded whole; a streaming wave has an
// empty sample buffer. The length is in bytes, two to a sample.
std::vector<int16_t> SamplesOf(const MemoryWave* wave)
{
    std::vector<int16_t> out(wave->LoadedLength() / 2);
    std::memcpy(out.data(), wave->samples.data(), out.size() * 2);
    return out;
}

// The played output, concatenated, cut to n samples.
std::vector<int16_t> Join(const std::vector<std::vector<int16_t>>& blocks, size_t n)
{
    std::vector<int16_t> out;
    for (const auto& block : blocks)
        out.insert(out.end(), block.begin(), block.end());
    // The minimum keeps resize from padding: output that is too short stays short and fails the
    // comparison, where added zeros could pass for silence that was played.
    out.resize(std::min(n, out.size()));
    return out;
}

TEST_F(SoundTest, CollectedWavesLoadWholeUpToOneBlockAndStreamBeyond)
{
    // The limit is one block of 8192 bytes: 4096 samples fill it exactly and load whole, 4097 make
    // 8194 bytes and stream. The empty entry is never loaded but counts among the four.
    std::string path = WriteCollection({
        { "Whole", Ramp(4096), 0, 93 },
        { "Streams", Ramp(4097), 0, 250 },
        { "Odd", {}, 0, 0 },
        { "Byte", std::vector<int16_t>(50, -3 * 255), 0, 10, true },
    });
    ASSERT_EQ(SetWaveCollection(path.c_str(), nullptr), 1);
    EXPECT_EQ(QueryFilesInCollection(), 4);
    // The size reported is the 250 given to the entry, not its 8194 bytes of samples. A name that
    // is not found gives 0.
    EXPECT_EQ(QueryCollectedWaveSize("streams"), 250u);
    EXPECT_EQ(QueryCollectedWaveSize("Missing"), 0u);

    MemoryWave* whole = LoadCollectedWave("whole");
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->stream, nullptr);
    EXPECT_EQ(SamplesOf(whole), Ramp(4096));
    EXPECT_EQ(std::string(whole->name), "whole") << "the name as asked for";

    MemoryWave* streams = LoadCollectedWave("Streams");
    ASSERT_NE(streams, nullptr);
    EXPECT_NE(streams->stream, nullptr);
    EXPECT_TRUE(streams->samples.empty());
    EXPECT_EQ(streams->totalLength, 8194u);

    MemoryWave* eight = LoadCollectedWave("BYTE");
    ASSERT_NE(eight, nullptr);
    EXPECT_EQ(eight->totalLength, 100u) << "50 stored bytes";
    EXPECT_EQ(SamplesOf(eight), std::vector<int16_t>(50, -3 * 255)) << "widened as b x 255";

    // Indices start at 0, so 1 is the second entry and 4 is the first one past the end. The name
    // comes back in capitals although it was written in mixed case; its 7 letters and a terminator
    // fill the buffer exactly.
    char name[8] = {};
    EXPECT_EQ(QuerySoundName(1, name, sizeof name), 7);
    EXPECT_EQ(std::string(name, 7), "STREAMS");
    EXPECT_EQ(QuerySoundName(4, name, sizeof name), 0) << "no entry beyond the directory";
    EXPECT_EQ(QuerySoundName(-1, name, sizeof name), 0);
    EXPECT_EQ(GetSoundFile(3, name, sizeof name), 1);
    EXPECT_EQ(GetSoundFile(4, name, sizeof name), 0);

    unsigned char header[300];
    // The fill value marks bytes nobody wrote: byte 204 must still hold it, although the buffer
    // offers room for 300.
    std::memset(header, 0xEE, sizeof header);
    HGLOBAL raw = GetCollectedWaveData("byte", header, sizeof header);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(header[204], 0xEE) << "at most the 204 header bytes";
    EXPECT_EQ(header[202], 1);
    EXPECT_EQ(static_cast<signed char*>(GlobalLock(raw))[0], -3) << "raw, not widened";
    // The returned block belongs to the caller, who unlocks and frees it.
    GlobalUnlock(raw);
    GlobalFree(raw);

    for (MemoryWave* wave : { whole, streams, eight })
        FreeMemoryWave(wave);
    CloseWaveCollection();
    EXPECT_EQ(QueryFilesInCollection(), 0);
    EXPECT_EQ(LoadCollectedWave("whole"), nullptr);
}

// The first entry in directory order that is neutral or in the current language wins; a language's
// own entry gets no preference over a neutral one before it. With 'G', "hello" therefore gives 1
// from the first file and 2 from the second. An entry in another language is passed over as if it
// were absent.
TEST_F(SoundTest, LanguageEntries)
{
    std::string neutralFirst = WriteCollection({ { "Hello", { 1 }, 0 }, { "Hello", { 2 }, 'G' }, { "Only", { 3 }, 'G' } }, "a.kwc");
    std::string germanFirst = WriteCollection({ { "Hello", { 2 }, 'G' }, { "Hello", { 1 }, 0 } }, "b.kwc");
    const struct {
        const std::string* file;
        char language;
        const char* name;
        int expected; // first sample, 0 when not found
    } cases[] = {
        { &neutralFirst, 'G', "hello", 1 },
        { &germanFirst, 'G', "hello", 2 },
        { &neutralFirst, 0, "only", 0 },
        { &neutralFirst, 'G', "only", 3 },
        { &neutralFirst, 'F', "only", 0 },
    };
    for (const auto& c : cases) {
        ASSERT_EQ(SetWaveCollection(c.file->c_str(), ""), 1);
        // The language is set after the collection is opened, so it has to act on a directory that
        // is already open.
        SoundSetLanguage(c.language);
        MemoryWave* wave = LoadCollectedWave(c.name);
        // Zero can stand for "not found" because the entries hold only 1, 2 or 3 as their first
        // sample.
        EXPECT_EQ(wave ? reinterpret_cast<int16_t*>(wave->samples.data())[0] : 0, c.expected)
            << c.name << " in " << (c.language ? c.language : '0');
        FreeMemoryWave(wave);
    }
    SoundSetLanguage('G');
    // The collection of the last row is still open here. In German all three of its entries count
    // and index 2 is "ONLY"; in French only the neutral "Hello" is left, so index 1 is already
    // past the end.
    char name[16];
    EXPECT_EQ(GetSoundFile(2, name, sizeof name), 1);
    EXPECT_STREQ(name, "ONLY");
    SoundSetLanguage('F');
    EXPECT_EQ(GetSoundFile(1, name, sizeof name), 0) << "only the neutral entry counts in French";
}

TEST_F(SoundTest, DamagedCollectionsGiveNothing)
{
    std::vector<uint8_t> good = WaveFiles::Collection({ { "One", Ramp(10), 0, 5 } });
    // The offsets follow the file's layout: a 4-byte count, low byte first, then one 64-byte
    // directory entry with the name in its first 52 bytes and the header offset in the next four,
    // then the wave's header at 68. Bytes FF 7F make the count 32767, and 80 in byte 3 sets its
    // sign. Writing 10 hex at 68 + 6 changes the third byte of the length at 68 + 4, turning 20
    // bytes into 1048596.
    struct Damage {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> apply;
    } damages[] = {
        { "count beyond the file", [](auto& b) { b[0] = 0xFF; b[1] = 0x7F; } },
        { "negative count", [](auto& b) { b[3] = 0x80; } },
        { "name without end", [](auto& b) { std::fill(b.begin() + 4, b.begin() + 4 + 52, 'A'); } },
        { "header offset beyond the file", [](auto& b) { b[4 + 55] = 0x70; } },
        { "samples beyond the file", [](auto& b) { b.resize(b.size() - 4); } },
        { "length beyond the file", [](auto& b) { b[68 + 6] = 0x10; } },
    };
    for (const auto& damage : damages) {
        std::vector<uint8_t> bytes = good;
        damage.apply(bytes);
        std::string path = home + "/damaged.kwc";
        ASSERT_TRUE(WaveFiles::WriteFile(path, bytes));
        // Opening succeeds even for a damaged directory; the damage shows when a wave is looked
        // up, and both ways of getting one must then return null. Only the missing file at the end
        // makes opening fail.
        ASSERT_EQ(SetWaveCollection(path.c_str(), nullptr), 1) << damage.what;
        MemoryWave* wave = LoadCollectedWave("one");
        EXPECT_EQ(wave, nullptr) << damage.what;
        FreeMemoryWave(wave);
        unsigned char header[204];
        EXPECT_EQ(GetCollectedWaveData("one", header, sizeof header), nullptr) << damage.what;
    }
    EXPECT_EQ(SetWaveCollection((home + "/missing.kwc").c_str(), nullptr), 0);
}

TEST_F(SoundTest, StreamingVoicesSoundLikeTheirSamples)
{
    // The two waves have different periods and opposite signs, so a voice that is shifted, missing
    // or added twice changes the sum. The sum stays between -699 and 999, so clamping never plays
    // a part.
    std::vector<int16_t> first(100000), second(100000);
    for (size_t i = 0; i < first.size(); ++i) {
        first[i] = static_cast<int16_t>(i % 1000);
        second[i] = static_cast<int16_t>(-static_cast<int>(i % 700));
    }
    std::string path = WriteCollection({ { "First", first, 0, 50 }, { "Second", second, 0, 60 }, { "Just", Ramp(4097, 10), 0, 9 } });
    ASSERT_EQ(SetWaveCollection(path.c_str(), nullptr), 1);
    MemoryWave* just = LoadCollectedWave("Just");
    ASSERT_TRUE(just && just->stream) << "8194 bytes stream";
    ASSERT_NE(PlayMemoryWave(just), 0u);
    // Filling happens on another thread, so the test waits until eight blocks are queued before it
    // plays them.
    ASSERT_TRUE(WaitFor([&] { return device.Queued() == 8; }));
    std::vector<int16_t> expected = Ramp(4097, 10);
    // The wave ends one sample into its second block; the ten zeros after it show that the rest of
    // that block is silent and holds nothing left over from a read.
    expected.resize(4097 + 10, 0);
    EXPECT_EQ(Join(Complete(8), expected.size()), expected) << "two reads, then silence";
    StopAllSounds();
    // Plays out what is still queued after the stop, so that none of it is counted among the
    // blocks of the two voices below.
    Complete(8);

    // Two streaming voices: the second starts two blocks into the first (it is added into the
    // queued blocks), and every later fill goes voice by voice. Their sum is what plays.
    MemoryWave* a = LoadCollectedWave("First");
    MemoryWave* b = LoadCollectedWave("Second");
    ASSERT_TRUE(a && b && a->stream && b->stream);
    // With this strategy the watcher does not fill, so blocks are mixed only when this thread
    // plays or dispatches, and the second voice's starting point is the same on every run.
    SetLoadStrategy(1);
    ASSERT_NE(PlayMemoryWave(a), 0u);
    ASSERT_NE(PlayMemoryWave(b), 0u); // fills all blocks with the first before it starts
    // The ring holds 22 blocks. Playing them all and dispatching once fills it again, which gives
    // 44 blocks or 180224 samples: enough to pass the end of both voices, at 100000 and 108192,
    // and check the silence behind them.
    std::vector<std::vector<int16_t>> played = Complete(22);
    EXPECT_EQ(DispatchSoundMessages(), 1);
    for (const auto& block : Complete(22))
        played.push_back(block);
    std::vector<int16_t> all = Join(played, 44 * 4096);
    ASSERT_EQ(all.size(), 44u * 4096);
    for (size_t i = 0; i < all.size(); ++i) {
        // The second voice lags by two blocks, 2 x 4096 = 8192 samples. At sample 9000 the first
        // gives 9000 % 1000 = 0 and the second its sample 808, which is -(808 % 700) = -108, so
        // -108 must play.
        int want = (i < first.size() ? first[i] : 0) + (i >= 8192 && i - 8192 < second.size() ? second[i - 8192] : 0);
        ASSERT_EQ(all[i], want) << "sample " << i;
    }
    for (MemoryWave* wave : { just, a, b })
        FreeMemoryWave(wave);
}

// 8-bit samples stream too: each stored byte b plays as b x 255, across the chunk reads.
TEST_F(SoundTest, EightBitWavesStreamWidened)
{
    // Stored bytes run from -100 to 99, so the widened samples stay within 16 bits, from -25500 to
    // 25245. The 5000 stored bytes alone would fit in one block; it is the widened size of 10000
    // bytes that makes the wave stream.
    std::vector<int16_t> samples(5000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>((static_cast<int>(i % 200) - 100) * 255);
    ASSERT_EQ(SetWaveCollection(WriteCollection({ { "Eight", samples, 0, 10, true } }).c_str(), nullptr), 1);
    MemoryWave* wave = LoadCollectedWave("eight");
    ASSERT_TRUE(wave && wave->stream) << "10000 bytes in 16-bit form stream";
    ASSERT_NE(PlayMemoryWave(wave), 0u);
    ASSERT_TRUE(WaitFor([&] { return device.Queued() == 8; }));
    std::vector<int16_t> expected = samples;
    expected.resize(samples.size() + 100, 0);
    EXPECT_EQ(Join(Complete(8), expected.size()), expected) << "then silence";
    FreeMemoryWave(wave);
}

TEST_F(SoundTest, QuickLoaderGivesTheCollectionsSamples)
{
    std::vector<int16_t> shortOne = Ramp(300, 7);
    std::vector<int16_t> longOne = Ramp(6000, -900);
    std::string path = WriteCollection({
        { "Short", shortOne, 0, 10 },
        { "Long", longOne, 0, 70 },
        { "Eight", std::vector<int16_t>(20, 5 * 255), 0, 1, true },
    });
    ASSERT_EQ(SetWaveCollection(path.c_str(), nullptr), 1);
    std::string quick = home + "/waves.kwq";
    ASSERT_EQ(SaveQuickLoader(quick.c_str()), 1);
    // The folder does not exist, so nothing can be created there and the save reports 0.
    EXPECT_EQ(SaveQuickLoader((home + "/no/such/folder.kwq").c_str()), 0);
    // A lambda that returns a value cannot use ASSERT, which returns without one. It only records
    // the failure, so the pointers are asserted together before they are first used.
    auto load = [&](const char* name) {
        MemoryWave* wave = LoadCollectedWave(name);
        EXPECT_NE(wave, nullptr) << name;
        return wave;
    };
    // Loaded while no quick loader is open, as the reference. Both waves are held whole in memory,
    // so their samples can still be read after the collection is opened again below.
    MemoryWave* plainShort = load("short");
    MemoryWave* plainEight = load("eight");
    ASSERT_EQ(SetWaveCollection(path.c_str(), quick.c_str()), 1);
    MemoryWave* quickShort = load("short");
    MemoryWave* quickEight = load("eight");
    MemoryWave* quickLong = load("long");
    ASSERT_TRUE(plainShort && plainEight && quickShort && quickEight && quickLong);
    EXPECT_EQ(SamplesOf(quickShort), SamplesOf(plainShort));
    EXPECT_EQ(SamplesOf(quickEight), SamplesOf(plainEight));
    EXPECT_EQ(SamplesOf(quickShort), shortOne);

    ASSERT_NE(PlayMemoryWave(quickLong), 0u);
    ASSERT_TRUE(WaitFor([&] { return device.Queued() == 8; }));
    EXPECT_EQ(Join(Complete(8), longOne.size()), longOne) << "a long wave streams from the collection";
    for (MemoryWave* wave : { plainShort, plainEight, quickShort, quickEight, quickLong })
        FreeMemoryWave(wave);
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<char> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Directory order is unspecified, so the names are sorted to let two listings be compared.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Ten short waves, 42 KB of quick loader.
std::vector<CollectedWave> TenWaves()
{
    std::vector<CollectedWave> waves;
    // Each wave starts 100 higher than the one before, so samples served under the wrong name are
    // noticed. At 4000 bytes each wave stays below one block and loads whole, as SamplesOf needs.
    for (int i = 0; i < 10; ++i)
        waves.push_back({ "Wave" + std::to_string(i), Ramp(2000, static_cast<int16_t>(i * 100)), 0, 10 });
    return waves;
}

// Every wave loads from the open collection with its own samples.
void ExpectEveryWaveLoads(const std::vector<CollectedWave>& waves)
{
    for (const CollectedWave& w : waves) {
        MemoryWave* wave = LoadCollectedWave(w.name.c_str());
        // A fatal failure here leaves only this helper; the calling test goes on.
        ASSERT_NE(wave, nullptr) << w.name;
        EXPECT_EQ(SamplesOf(wave), w.samples) << w.name;
        FreeMemoryWave(wave);
    }
}

// A quick loader is written whole or not at all: a save whose writes fail part-way (a limit on
// the size of files) leaves the old quick loader as it was and nothing beside it, and the open
// collection and quick loader are never written over.
TEST_F(SoundTest, AQuickLoaderIsSavedWholeOrNotAtAll)
{
    std::vector<CollectedWave> waves = TenWaves();
    std::string path = WriteCollection(waves);
    ASSERT_EQ(SetWaveCollection(path.c_str(), nullptr), 1);
    std::string quick = home + "/waves.kwq";
    ASSERT_EQ(SaveQuickLoader(quick.c_str()), 1);
    std::vector<char> saved = ReadAll(quick);
    // Makes sure the file is well above the 16384 bytes allowed below, or the second save would
    // not be cut short.
    ASSERT_GT(saved.size(), 40000u);
    std::vector<std::string> files = FilesIn(home);

    // Going over the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write fails with an error that SaveQuickLoader can report.
    struct sigaction ignore {}, old {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old);
    rlimit unlimited {};
    getrlimit(RLIMIT_FSIZE, &unlimited);
    // Only the soft limit is lowered; the hard limit stays, so the process may raise the soft one
    // again afterwards.
    rlimit limited = unlimited;
    limited.rlim_cur = 16384;
    setrlimit(RLIMIT_FSIZE, &limited);
    int result = SaveQuickLoader(quick.c_str());
    // The limit and the signal's handling hold for the whole process, so both are put back before
    // the checks.
    setrlimit(RLIMIT_FSIZE, &unlimited);
    sigaction(SIGXFSZ, &old, nullptr);
    EXPECT_EQ(result, 0) << "the writes failed part-way";
    EXPECT_EQ(ReadAll(quick), saved) << "the old quick loader is untouched";
    EXPECT_EQ(FilesIn(home), files) << "no partial file is left";

    std::vector<char> collection = ReadAll(path);
    EXPECT_EQ(SaveQuickLoader(path.c_str()), 0) << "the open collection's own file";
    ASSERT_EQ(SetWaveCollection(path.c_str(), quick.c_str()), 1);
    EXPECT_EQ(SaveQuickLoader(quick.c_str()), 0) << "the open quick loader's own file";
    EXPECT_EQ(ReadAll(path), collection);
    EXPECT_EQ(ReadAll(quick), saved);
    ExpectEveryWaveLoads(waves);
}

// A new quick loader takes the place of the old one with the old one's mode, or is made with
// what the umask leaves of 0666; a read-only one stays as it is and the save fails.
TEST_F(SoundTest, AQuickLoaderKeepsTheModeOfTheFileItReplacesAndLeavesAReadOnlyOne)
{
    std::string path = WriteCollection(TenWaves());
    ASSERT_EQ(SetWaveCollection(path.c_str(), nullptr), 1);
    namespace fs = std::filesystem;
    // A new file gets 0666 without the umask's bits: 022 leaves 0644 and 077 leaves 0600. For a
    // replaced file the umask must not count: 0664 stays 0664 even under 077.
    const struct {
        const char* name;
        fs::perms mode; // of the old quick loader; none: no old one
        mode_t umask;
        bool saved;
        fs::perms expected;
    } rows[] = {
        { "no old file, umask 022", fs::perms::none, 022, true, fs::perms(0644) },
        { "no old file, umask 077", fs::perms::none, 077, true, fs::perms(0600) },
        { "no old file, umask 002", fs::perms::none, 002, true, fs::perms(0664) },
        { "an old file of 0600", fs::perms(0600), 022, true, fs::perms(0600) },
        { "an old file of 0664", fs::perms(0664), 077, true, fs::perms(0664) },
        { "a read-only old file", fs::perms(0444), 022, false, fs::perms(0444) },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string quick = home + "/mode.kwq";
        fs::remove(quick);
        std::vector<char> old { 'o', 'l', 'd' };
        if (row.mode != fs::perms::none) {
            std::ofstream(quick, std::ios::binary).write(old.data(), 3);
            // The mode is set explicitly because a file made by the stream gets its mode from the
            // umask in force.
            fs::permissions(quick, row.mode);
        }
        mode_t umask = ::umask(row.umask);
        EXPECT_EQ(SaveQuickLoader(quick.c_str()), row.saved ? 1 : 0);
        ::umask(umask);
        EXPECT_EQ(fs::status(quick).permissions(), row.expected);
        if (!row.saved)
            EXPECT_EQ(ReadAll(quick), old);
        else
            EXPECT_GT(ReadAll(quick).size(), 3u);
        fs::permissions(quick, fs::perms(0644));
    }
}

// A quick loader goes where its name leads: through a link to the link's file (the link stays a
// link), under a name as long as a name may be; never in place of a pipe or a device.
TEST_F(SoundTest, AQuickLoaderIsWrittenThroughLinksAndNeverOverAPipeOrADevice)
{
    namespace fs = std::filesystem;
    std::string path = WriteCollection(TenWaves());
    ASSERT_EQ(SetWaveCollection(path.c_str(), nullptr), 1);
    fs::create_directory(home + "/quick");
    // Saved outside the folder under test, so that it never appears in that folder's listings.
    // Every successful row must produce the same bytes.
    std::string reference = home + "/reference.kwq";
    ASSERT_EQ(SaveQuickLoader(reference.c_str()), 1);
    const std::vector<char> expected = ReadAll(reference);
    const std::string folder = home + "/quick/";
    // 251 letters and the 4 of the ending make 255 bytes, the usual limit for a file name on
    // Linux. A temporary file named by adding to this name could not be created.
    const std::string longName = folder + std::string(251, 'q') + ".kwq";
    const struct {
        const char* name;
        std::string quick; // the name given
        std::function<void()> make;
        std::string file; // where the quick loader lands; empty when the save fails
    } rows[] = {
        { "a link to an old quick loader", folder + "link.kwq",
            [&] {
                std::ofstream(folder + "old.kwq") << "old";
                fs::create_symlink("old.kwq", folder + "link.kwq");
            },
            folder + "old.kwq" },
        { "a link to a file still to come", folder + "ahead.kwq", [&] { fs::create_symlink("new.kwq", folder + "ahead.kwq"); },
            folder + "new.kwq" },
        { "a name of 255 bytes", longName, [] {}, longName },
        { "a pipe", folder + "pipe.kwq", [&] { ASSERT_EQ(::mkfifo((folder + "pipe.kwq").c_str(), 0644), 0); }, "" },
        { "a link to a device", folder + "null.kwq", [&] { fs::create_symlink("/dev/null", folder + "null.kwq"); }, "" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.make();
        // symlink_status looks at the link itself, not at what it leads to. The long name does not
        // exist yet, so its type is not_found and a regular file is expected after the save.
        fs::file_type type = fs::symlink_status(row.quick).type();
        // Files of earlier rows stay in the folder, so the listing is taken anew for each row,
        // after make has run.
        std::vector<std::string> before = FilesIn(folder);
        EXPECT_EQ(SaveQuickLoader(row.quick.c_str()), row.file.empty() ? 0 : 1);
        EXPECT_EQ(fs::symlink_status(row.quick).type(), type == fs::file_type::not_found ? fs::file_type::regular : type)
            << "a link stays a link, a pipe a pipe";
        if (row.file.empty()) {
            EXPECT_EQ(FilesIn(folder), before) << "nothing is left beside it";
            EXPECT_TRUE(fs::is_character_file("/dev/null"));
            continue;
        }
        EXPECT_EQ(fs::symlink_status(row.file).type(), fs::file_type::regular);
        EXPECT_EQ(ReadAll(row.file), expected);
        ASSERT_EQ(SetWaveCollection(path.c_str(), row.quick.c_str()), 1);
        ExpectEveryWaveLoads(TenWaves());
        // Opens the collection without a quick loader again, so that each row saves from the same
        // state as the first.
        ASSERT_EQ(SetWaveCollection(path.c_str(), nullptr), 1);
    }
}

// A quick loader written before its collection was rewritten with other waves is left aside,
// though its count still fits: every wave comes as the collection has it now. (The samples a
// quick loader copied are not compared: a wave changed in place with its length kept is not told.)
TEST_F(SoundTest, AStaleQuickLoaderIsLeftAside)
{
    auto same = [](std::vector<CollectedWave>&) {};
    // The first function shapes the collection before the quick loader is saved, the second
    // changes it afterwards. The lengthened wave ends at 4000 samples or 8000 bytes, still below
    // one block, so it loads whole and can be compared.
    const struct {
        const char* name;
        std::function<void(std::vector<CollectedWave>&)> before; // the collection the quick loader is made of
        std::function<void(std::vector<CollectedWave>&)> change;
    } changes[] = {
        { "the first wave cut to a tenth", same, [](auto& w) { w[0].samples.resize(200); } },
        // Read by the stale headers, the first wave would sound cut to a tenth and the second
        // would sound the first one's samples.
        { "the first wave made ten times as long", [](auto& w) { w[0].samples = Ramp(400); },
            [](auto& w) { w[0].samples = Ramp(4000); } },
        { "a wave renamed", same, [](auto& w) { w[3].name = "Other"; } },
        { "a wave made 8-bit", same,
            [](auto& w) { w[7] = { w[7].name, std::vector<int16_t>(2000, 3 * 255), 0, 10, true }; } },
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        std::vector<CollectedWave> waves = TenWaves();
        change.before(waves);
        std::string path = WriteCollection(waves);
        ASSERT_EQ(SetWaveCollection(path.c_str(), nullptr), 1);
        std::string quick = home + "/stale.kwq";
        // Has to come before the change: the quick loader must describe the old waves while the
        // collection opened next holds the new ones.
        ASSERT_EQ(SaveQuickLoader(quick.c_str()), 1);
        change.change(waves);
        ASSERT_EQ(SetWaveCollection(WriteCollection(waves).c_str(), quick.c_str()), 1);
        ExpectEveryWaveLoads(waves);
    }
}

// A quick loader that does not fit its collection (cut short, another count, a header outside
// it) is left aside: the collection's own directory gives every wave.
TEST_F(SoundTest, ADamagedQuickLoaderLeavesTheCollectionsOwnDirectory)
{
    std::vector<CollectedWave> waves = TenWaves();
    std::string path = WriteCollection(waves);
    ASSERT_EQ(SetWaveCollection(path.c_str(), nullptr), 1);
    std::string quick = home + "/waves.kwq";
    ASSERT_EQ(SaveQuickLoader(quick.c_str()), 1);
    const std::vector<char> good = ReadAll(quick);
    // The cut at 16384 bytes falls inside a file of more than 40000. The last damage hits the
    // tenth entry, at 4 + 64 x 9 = 580: its byte 55 is the top byte of the header offset, which
    // then points about a gigabyte into the file. The other nine entries keep theirs.
    struct Damage {
        const char* what;
        std::function<void(std::vector<char>&)> apply;
    } damages[] = {
        { "cut short", [](auto& b) { b.resize(16384); } },
        { "another count", [](auto& b) { b[0] = 9; } },
        { "a header outside the file", [](auto& b) { b[4 + 64 * 9 + 55] = 0x40; } },
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        std::vector<char> bytes = good;
        damage.apply(bytes);
        std::string damaged = home + "/damaged.kwq";
        ASSERT_TRUE(WaveFiles::WriteFile(damaged, std::vector<uint8_t>(bytes.begin(), bytes.end())));
        // Opening still returns 1, because an unusable quick loader does not count as a failure.
        // The count must be the collection's 10, not the 9 written into the damaged copy.
        ASSERT_EQ(SetWaveCollection(path.c_str(), damaged.c_str()), 1);
        EXPECT_EQ(QueryFilesInCollection(), 10);
        ExpectEveryWaveLoads(waves);
    }
}

TEST_F(SoundTest, ClosingTheCollectionEndsItsStreamingVoices)
{
    // 9000 samples are 18000 bytes, so the wave streams and its voice depends on the open
    // collection.
    std::string path = WriteCollection({ { "Long", Ramp(9000), 0, 100 } });
    ASSERT_EQ(SetWaveCollection(path.c_str(), nullptr), 1);
    MemoryWave* wave = LoadCollectedWave("long");
    ASSERT_NE(wave, nullptr);
    // Atomic because an end callback may run on the watcher's thread as well as on this one.
    std::atomic<int> ended { 0 };
    DWORD voice = PlayMemoryWave(wave);
    SetNotifyCallBack(voice, [](uintptr_t user, uintptr_t) { ++*reinterpret_cast<std::atomic<int>*>(user); },
        reinterpret_cast<uintptr_t>(&ended), 0);
    // Opening even the same path again replaces the collection, and this ends the voices that
    // stream from the old one.
    ASSERT_EQ(SetWaveCollection(path.c_str(), nullptr), 1) << "replacing the collection";
    Complete(2);
    CloseWaveCollection();
    // Exactly one call: the voice is not told of its end a second time when the new collection
    // closes.
    EXPECT_EQ(ended.load(), 1);
    // The wave outlives the collection it came from, and the test still has to free it.
    FreeMemoryWave(wave);
}

} // namespace
