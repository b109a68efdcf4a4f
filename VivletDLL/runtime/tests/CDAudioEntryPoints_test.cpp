/*
 * Checks the plain functions that a host calls to run the CD player, and the volume control behind
 * them. One group passes null handles or runs without a drive, another drives a player on a
 * simulated disc, and the last replaces the auxiliary sound devices and follows their levels.
 * Players made here are ended with CDAudioDestroy, which also gives up their share in the volume,
 * so the order of ending them decides when the old levels return.
 */
#include "CDFixture.h"

#include "runtime/CDVolume.h"

#include "MonitorChild.h"
#include "NoCdDrive.h"

#include "win32/AuxVolume.h"

#include <cstdlib>
#include <memory>

TEST(CDAudioEntryPoints, WithoutADriveNoPlayerIsMade)
{
    setenv("VIVLET_CDROM", "none", 1);
    // The test starts itself again as a child process to capture its log output. The child sets
    // the same variable, ends here with the result as its exit code and never runs the lines
    // below.
    if (InMonitorChild())
        std::exit(CDAudioCreate() == nullptr ? 0 : 1);
    std::string out;
    ASSERT_TRUE(RunInMonitorChild("VivletDLL_MCI", "CDAudioEntryPoints.WithoutADriveNoPlayerIsMade", out)) << out;
    EXPECT_NE(out.find("VivletDLL_MCI: kwmci CDAudioCreate - new CDAudio failed"), std::string::npos) << out;

    EXPECT_EQ(CDAudioCreate(), nullptr);
    EXPECT_EQ(CDAudioLastError(nullptr), static_cast<DWORD>(MCIERR_DEVICE_NOT_INSTALLED));
    // The second call shows that reading the stored error does not clear it.
    EXPECT_EQ(CDAudioLastError(nullptr), static_cast<DWORD>(MCIERR_DEVICE_NOT_INSTALLED));
    // The variable belongs to the whole process and would take the drive away from later tests.
    unsetenv("VIVLET_CDROM");
}

TEST(CDAudioEntryPoints, EveryFunctionTakesANullHandle)
{
    // The stored error is the process's (a failed creation before leaves its own): a null handle
    // leaves it as it is.
    const DWORD before = CDAudioLastError(nullptr);
    const DWORD list[] = { 1, 0 };
    CDAudioDestroy(nullptr);
    CDAudioPlayTrack(nullptr, 1);
    CDAudioPlayTracks(nullptr, 7, 1, 2, list);
    CDAudioStop(nullptr);
    CDAudioPause(nullptr);
    CDAudioResume(nullptr);
    CDAudioContinue(nullptr);
    CDAudioNoContinue(nullptr);
    CDAudioSetVolume(nullptr, 50);
    CDAudioSetVolumePermanent(nullptr, 50);
    EXPECT_EQ(CDAudioReady(nullptr), 0);
    EXPECT_EQ(CDAudioGetTrack(nullptr), 0u);
    EXPECT_EQ(CDAudioNumberOfTracks(nullptr), 0u);
    EXPECT_EQ(CDAudioStatusTypeTrack(nullptr, 1), 0u);
    EXPECT_EQ(CDAudioGetVolume(nullptr), 0);
    EXPECT_EQ(CDAudioLastError(nullptr), before);
}

TEST_F(CDTest, TheEntryPointsDriveThePlayer)
{
    // Lengths are in seconds and the second list names the data tracks, so track 2 is the one
    // reported as not audio.
    Insert({ 180, 30, 120 }, { 2 });
    CDAudio* audio = CDAudioCreate();
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(CDAudioReady(audio), 1);
    EXPECT_EQ(CDAudioNumberOfTracks(audio), 3u);
    EXPECT_EQ(CDAudioStatusTypeTrack(audio, 1), static_cast<DWORD>(MCI_CDA_TRACK_AUDIO));
    EXPECT_EQ(CDAudioStatusTypeTrack(audio, 2), static_cast<DWORD>(MCI_CDA_TRACK_OTHER));
    CDAudioPlayTrack(audio, 3);
    EXPECT_EQ(NewPlays(), std::vector<Played> { Whole(3) });
    EXPECT_EQ(CDAudioGetTrack(audio), 3u);
    CDAudioPause(audio);
    CDAudioResume(audio);
    // No time passed between pausing and resuming, so the track is played from its start again and
    // counts as whole.
    EXPECT_EQ(NewPlays(), std::vector<Played> { Whole(3) });
    CDAudioStop(audio);
    EXPECT_EQ(CDAudioGetTrack(audio), 0u);
    const DWORD list[] = { 3, 1, 0 };
    CDAudioPlayTracks(audio, 0, 0, 0, list);
    CDAudioNoContinue(audio);
    // These 120 seconds are the full length of track 3. Its end starts nothing because of
    // NoContinue, and track 1 waits for Continue.
    Advance(120000);
    EXPECT_EQ(NewPlays(), std::vector<Played> { Whole(3) });
    CDAudioContinue(audio);
    EXPECT_EQ(NewPlays(), std::vector<Played> { Whole(1) });
    EXPECT_EQ(CDAudioLastError(audio), 0u);
    CDAudioDestroy(audio);
    EXPECT_FALSE(drive.IsOpen());
}

namespace {

FakeAuxDevices::Device AuxDevice(WORD technology, DWORD support, DWORD volume)
{
    return { { "aux", technology, support }, volume };
}

} // namespace

TEST_F(CDTest, VolumeReachesEveryCdDeviceAndComesBackWhenTheLastUserGoes)
{
    // Devices 0 and 1 follow the volume. Device 2 has no volume support and device 3 is of another
    // technology, so both keep their levels throughout.
    FakeAuxDevices aux({
        AuxDevice(AUXCAPS_CDAUDIO, AUXCAPS_VOLUME | AUXCAPS_LRVOLUME, 0x10001000),
        AuxDevice(AUXCAPS_AUXIN, AUXCAPS_VOLUME, 0x20002000),
        AuxDevice(AUXCAPS_CDAUDIO, 0, 0x30003000),
        AuxDevice(4, AUXCAPS_VOLUME, 0x40004000),
    });
    Insert({ 180 });
    CDAudio* audio = CDAudioCreate();
    ASSERT_NE(audio, nullptr);
    {
        CDVolume user;
        CDAudioSetVolume(audio, 50);
        // Half of 0xFFFF is 32767, or 0x7FFF, set in both the left and the right word.
        EXPECT_EQ(aux.devices[0].volume, 0x7FFF7FFFu);
        EXPECT_EQ(aux.devices[1].volume, 0x7FFF7FFFu);
        EXPECT_EQ(aux.devices[2].volume, 0x30003000u);
        EXPECT_EQ(aux.devices[3].volume, 0x40004000u);
        // The high byte of the left channel: 0x7F * 100 / 256.
        EXPECT_EQ(CDAudioGetVolume(audio), 49);
        // Values above 100 act as 100, which gives 0xFFFF per channel. Read back, 0xFF * 100 / 256
        // is 99, so a full volume does not return as 100.
        CDAudioSetVolume(audio, 250);
        EXPECT_EQ(aux.devices[0].volume, 0xFFFFFFFFu);
        EXPECT_EQ(CDAudioGetVolume(audio), 99);
    }
    // The inner user is gone, but the player still counts as one, so the levels are not restored
    // until it is destroyed.
    EXPECT_EQ(aux.devices[0].volume, 0xFFFFFFFFu);
    CDAudioDestroy(audio);
    EXPECT_EQ(aux.devices[0].volume, 0x10001000u);
    EXPECT_EQ(aux.devices[1].volume, 0x20002000u);

    audio = CDAudioCreate();
    CDAudioSetVolumePermanent(audio, 25);
    CDAudioSetVolume(audio, 75);
    CDAudioDestroy(audio);
    // The permanent 25 percent, 0x3FFF, takes the place of the remembered levels, so ending the
    // player returns to it and not to the 75 set later.
    EXPECT_EQ(aux.devices[0].volume, 0x3FFF3FFFu);
    EXPECT_EQ(aux.devices[1].volume, 0x3FFF3FFFu);
}

TEST(CDVolumeAlone, GetVolumeAnswersZeroWithoutAVolumeDevice)
{
    NoCdDrive noDrive;
    {
        CDVolume none;
        EXPECT_EQ(CDVolume::GetVolume(), 0);
    }
    FakeAuxDevices aux({ { { "line", AUXCAPS_AUXIN, 0 }, 0x8000 }, { { "cd", AUXCAPS_CDAUDIO, AUXCAPS_VOLUME }, 0x8000 } });
    CDVolume user;
    // The answer is 0 here although the second device supports volume and stands at 0x8000.
    EXPECT_EQ(CDVolume::GetVolume(), 0);
}
