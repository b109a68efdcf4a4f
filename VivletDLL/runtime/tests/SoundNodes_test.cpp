/*
 * Runs sprites whose node trees play, await and stop sounds, against the mixer on a device that
 * the tests move on by hand. Two clocks are at work: Tick sets the animation time, while Advance
 * and Complete move the device, so a test can tell a loop ended by the mixer from one ended by its
 * time mark. The mixer works on a thread of its own, hence the bounded waits before a result is
 * read. A test calls Prepare first, then Sprite, then Tick.
 */
#include "NodeFixture.h"

#include "runtime/MemoryWave.h"
#include "runtime/Project.h"
#include "runtime/SoundServer.h"
#include "runtime/WaveCollection.h"

#include "ManualAudio.h"
#include "WaveFiles.h"

#include <algorithm>
#include <functional>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <thread>

namespace {

class SoundNodes : public NodeFixture {
protected:
    void SetUp() override
    {
        NodeFixture::SetUp();
        std::string home = std::getenv("VIVLET_HOME");
        InitSound(0);
        ASSERT_TRUE(WaveFiles::WriteFile(home + "/format.wav", WaveFiles::Wav(std::vector<int16_t>(8, 0))));
        // Playing this short silent file starts the output before a node asks for a sound.
        ASSERT_EQ(PlayWave((home + "/format.wav").c_str()), 1);
        std::string collection = home + "/sounds.kwc";
        // The bell has only 300 samples but a length value of 2500, so its voice can end long
        // before its stated time. The hum's two samples have opposite signs, which makes its
        // repeats easy to recognise, and its length value is 0.
        ASSERT_TRUE(WaveFiles::WriteFile(collection,
            WaveFiles::Collection({ { "Bell", std::vector<int16_t>(300, 700), 0, 2500 }, { "Hum", { 50, -50 }, 0, 0 } })));
        ASSERT_EQ(SetWaveCollection(collection.c_str(), nullptr), 1);
    }
    void TearDown() override
    {
        // Takes things down in the reverse order of SetUp: the nodes first, then the collection,
        // and the mixer last.
        NodeFixture::TearDown();
        CloseWaveCollection();
        ExitSound();
    }

    void Prepare(const std::function<NodeRecord(const Pics&)>& root)
    {
        LoadTrees([&](NodeWriter& n, const Pics& p) { n.Define("main", FrameCtrlRecord { 6, 0, { root(p) }, {} }); });
        // Runs after the trees are loaded, since it is given the loaded project's sprite sets.
        project->GetSoundServer()->Update(&project->GetBaseObjectList());
    }

    // Ticks a millisecond at a time, while the sound may end, until the sprite shows the frame.
    unsigned long TickUntilShown(ActiveObject* sprite, const char* frame, unsigned long from, unsigned long until)
    {
        for (unsigned long t = from; t < until; ++t) {
            Tick(t);
            if (Shown(sprite) == frame)
                return t;
            // Gives the mixer's thread real time to end a voice between two ticks; without it the
            // animation time would run through before that thread got a turn.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Reaching the limit means the frame never came, so callers test for a result below it.
        return until;
    }

    bool WaitForQueued(size_t n)
    {
        for (int i = 0; i < 5000 && device.Queued() < n; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Asks once more, so that blocks queued during the last sleep still count.
        return device.Queued() >= n;
    }

    ManualAudio device;
};

// With sound switched off for the project nothing plays, but the nodes keep the wave's time: a
// sound node moves the time mark by the wave's length, and a sound condition with a wave loops
// until its deadline (the length, without the second the mixer's end would otherwise get).
TEST_F(SoundNodes, WithSoundOffNothingPlaysAndTheWavesTimeIsKept)
{
    Prepare([](const Pics& p) {
        return SeqNodeRecord({ SoundNodeRecord("SoundNode", "Bell"),
            RepNodeRecord(SoundCondition(nullptr, NoField()), { Pic(p, A, 100) }),
            RepNodeRecord(SoundCondition("Bell", NoField()), { Pic(p, B, 100) }), Pic(p, C, 100) });
    });
    project->SetSound(0);
    // A silent wave of two samples, played directly before and after the run. Voice numbers go up
    // by one, so a second number of before + 1 shows that the nodes started no voice.
    auto* probe = new MemoryWave;
    probe->samples.assign(4 + 20, 0);
    probe->header.dwBufferLength = probe->loadedCopy = probe->totalLength = 4;
    DWORD before = PlayMemoryWave(probe);
    ActiveObject* sprite = Sprite("main");
    unsigned long b = TickUntilShown(sprite, "b", 1000, 1500);
    EXPECT_LT(b, 1300u) << "no voice was started: the condition without a name ends at once";
    unsigned long c = TickUntilShown(sprite, "c", b, 5000);
    EXPECT_GE(c, b + 2500);
    EXPECT_LE(c, b + 2600) << "the bell's 2500 ms, no more";
    EXPECT_EQ(PlayMemoryWave(probe), before + 1) << "no voice played in between";
    // Stops the probe's voice first, as its samples are freed next.
    StopAllSounds();
    FreeMemoryWave(probe);
}

// A sound condition without a wave name waits for the voice its sequence started last: the loop
// ends when the mixer ends that voice, long before the sequence's time mark.
TEST_F(SoundNodes, ASoundConditionWithoutANameWaitsForTheSequencesVoice)
{
    Prepare([](const Pics& p) {
        return SeqNodeRecord({ SoundNodeRecord("SoundNode", "Bell"),
            RepNodeRecord(SoundCondition(nullptr, NoField()), { Pic(p, A, 100) }), Pic(p, B, 100) });
    });
    ActiveObject* sprite = Sprite("main");
    Tick(1000);
    ASSERT_TRUE(WaitForQueued(1)) << "the bell plays";
    Tick(1500);
    EXPECT_EQ(Shown(sprite), "a") << "the loop goes on while the bell sounds";
    // Moves the device's time on and finishes blocks, so the mixer can see that the bell is over.
    // The animation time stays at 1500, well short of the mark at 1000 + 2500.
    device.Advance(1000);
    device.Complete(8);
    unsigned long moved = TickUntilShown(sprite, "b", 1501, 3400);
    EXPECT_LT(moved, 3400u) << "the end came from the mixer, before the 3500 ms time mark";
}

// The volume variants play in their own group: at the group's volume.
TEST_F(SoundNodes, TheVolumeVariantsPlayInTheirGroup)
{
    SetGroupVolume(64, 3);
    const struct {
        const char* name;
        std::function<NodeRecord(const Pics&)> root;
    } rows[] = {
        { "sound volume node", [](const Pics& p) { return SeqNodeRecord({ SoundVolNodeRecord("SoundNode", "Bell", 3), Pic(p, A, 5000) }); } },
        { "sound volume condition",
            [](const Pics& p) { return RepNodeRecord(SoundCondition("Bell", NoField(), 3), { Pic(p, A, 5000) }); } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Prepare(row.root);
        Sprite("main");
        size_t before = device.PlayedBlocks().size();
        Tick(1000);
        ASSERT_TRUE(WaitForQueued(1));
        device.Complete(1);
        // The finished block is recorded on another thread, so the count may lag behind Complete.
        // The first new block then has the index before.
        for (int i = 0; i < 2000 && device.PlayedBlocks().size() == before; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        auto blocks = device.PlayedBlocks();
        ASSERT_GT(blocks.size(), before);
        EXPECT_EQ(blocks[before][0], 350) << "the bell's 700 at half volume";
        // Clears away this row's voice, its queued blocks and its screen, so that the next row
        // starts afresh and its wait for a queued block is not met by old ones.
        StopAllSounds();
        device.Complete(22);
        screen.reset();
    }
}

TEST_F(SoundNodes, ASoundConditionLoopsUntilTheMixerEndsItsVoice)
{
    Prepare([](const Pics& p) {
        return SeqNodeRecord({ RepNodeRecord(SoundCondition("Bell", NoField()), { Pic(p, A, 100) }), Pic(p, B, 100) });
    });
    ActiveObject* sprite = Sprite("main");
    Tick(1000);
    EXPECT_EQ(Shown(sprite), "a");
    ASSERT_TRUE(WaitForQueued(1)) << "the bell plays";
    Tick(1700);
    EXPECT_EQ(Shown(sprite), "a") << "the loop goes on while the bell sounds";
    device.Advance(1000); // past the end the mixer foresaw for the bell's last samples
    unsigned long moved = TickUntilShown(sprite, "b", 1701, 4000);
    EXPECT_LT(moved, 4000u) << "the end came from the mixer, long before the 4500 ms deadline";
}

TEST_F(SoundNodes, WithoutAnEndTheConditionWaitsForItsDeadline)
{
    Prepare([](const Pics& p) {
        return SeqNodeRecord({ RepNodeRecord(SoundCondition("Bell", NoField()), { Pic(p, A, 100) }), Pic(p, B, 100) });
    });
    ActiveObject* sprite = Sprite("main");
    Tick(1000);
    // The device is neither advanced nor completed in this test, so no end comes from the mixer.
    // The deadline is 1000 + 2500 + 1000 = 4500, and 4400 is still inside the loop.
    Tick(4400);
    EXPECT_EQ(Shown(sprite), "a");
    unsigned long moved = TickUntilShown(sprite, "b", 4401, 5000);
    EXPECT_GE(moved, 4490u) << "2500 ms of the bell and 1000 more";
    // Leaves room for the 100 ms picture that may be showing when the deadline passes.
    EXPECT_LE(moved, 4610u);
}

TEST_F(SoundNodes, StartSoundLoopsInItsGroupUntilAStopSoundNode)
{
    SetGroupVolume(64, 3);
    Prepare([](const Pics& p) {
        // The picture between the two nodes holds the sequence for 100 ms, so the tick at 1150 is
        // past the stop node and inside the second picture.
        return SeqNodeRecord({ SoundVolNodeRecord("StartSoundNode", "Hum", 3), Pic(p, A, 100),
            SoundNodeRecord("StopSoundNode", "Bell"), Pic(p, B, 100) });
    });
    ActiveObject* sprite = Sprite("main");
    Tick(1000);
    ASSERT_TRUE(WaitForQueued(8));
    auto blocks = device.PlayedBlocks();
    size_t before = blocks.size();
    device.Complete(1);
    for (int i = 0; i < 2000 && device.PlayedBlocks().size() == before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    blocks = device.PlayedBlocks();
    ASSERT_GT(blocks.size(), before);
    EXPECT_EQ(blocks.back()[0], 25) << "the hum at half volume";
    // Odd places in the block hold the hum's second sample: -50 at half volume is -25. A wave of
    // two samples reaches place 4095 only by repeating.
    EXPECT_EQ(blocks.back()[4095], -25) << "looping";
    Tick(1150);
    EXPECT_EQ(Shown(sprite), "b");
    EXPECT_FALSE(device.IsOpen()) << "the stop node stopped the hum, whatever its own name: no voice is left";
    EXPECT_EQ(project->GetSoundServer()->GetDuration("Hum"), 1000u) << "a length value of 0 counts as a second";
    EXPECT_EQ(project->GetSoundServer()->GetDuration("Bell"), 2500u);
}

// A sprite's loop ends with its screen at once: the blocks already queued are mixed again without
// it, and a voice of someone else plays on alone.
TEST_F(SoundNodes, ASpritesLoopEndsWithItsScreenFromTheQueuedBlocksToo)
{
    Prepare([](const Pics& p) { return SeqNodeRecord({ SoundNodeRecord("StartSoundNode", "Hum"), Pic(p, A, 5000) }); });
    auto* other = new MemoryWave;
    other->samples.assign(4 + 20, 0);
    // A steady 1000 makes the hum visible in the mix: with it a sample would be 1050 or 950.
    const int16_t two[2] = { 1000, 1000 };
    std::memcpy(other->samples.data(), two, 4);
    other->header.dwBufferLength = other->loadedCopy = other->totalLength = 4;
    ASSERT_NE(PlayMemoryWaveLooped(other), 0u);
    Sprite("main");
    Tick(1000);
    ASSERT_TRUE(WaitForQueued(8));
    device.Complete(1);
    for (int i = 0; i < 2000 && device.PlayedBlocks().size() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Waits for a full queue again, so that there are eight blocks mixed with the hum when the
    // screen goes.
    ASSERT_TRUE(WaitForQueued(8));
    screen.reset();
    size_t before = device.PlayedBlocks().size();
    // Finishes just those eight blocks, which were queued before the reset. A single sample other
    // than 1000 would mean that the hum was still in a block.
    device.Complete(8);
    for (int i = 0; i < 2000 && device.PlayedBlocks().size() < before + 8; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto blocks = device.PlayedBlocks();
    ASSERT_GE(blocks.size(), before + 8);
    for (size_t k = before; k < before + 8; ++k)
        EXPECT_TRUE(std::all_of(blocks[k].begin(), blocks[k].end(), [](int16_t v) { return v == 1000; })) << "block " << k;
    StopAllSounds();
    FreeMemoryWave(other);
}

} // namespace
