#include "runtime/SoundServer.h"
#include "runtime/WaveMixer.h"

#include <gtest/gtest.h>

namespace {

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
    SetLoadStrategy(1);
    EXPECT_EQ(GetLoadStrategy(), 1);
    SetLoadStrategy(0);
    EXPECT_EQ(BytesPerSecond(), 44100u);
}

TEST(SoundServer, NamesOutsideTheCollectionLastASecond)
{
    SoundServer server(nullptr);
    EXPECT_EQ(server.GetWave("Bell"), nullptr);
    EXPECT_EQ(server.GetDuration("Bell"), 1000u);
    EXPECT_EQ(server.GetDuration(nullptr), 1000u);
}

} // namespace
