/*
 * Drives the MCI wrapper against a fake CD drive, with and without an open device. Tests that
 * check log output run themselves again in a child process: the child makes the calls and reports
 * by its exit code, and the parent searches the text it wrote. The other test works in one process
 * and compares return values, the plays the drive received and the errors the wrapper reported.
 */
#include "CDFixture.h"

#include "runtime/Mci.h"

#include "MonitorChild.h"

#include <string>
#include <vector>

namespace {

// An Mci that records its errors.
class RecordingMci : public Mci {
public:
    // Failed commands arrive here; keeping them as "command number text" lets a test check their
    // order and count as well as their wording.
    void OnMciError(const char* command, unsigned long error, char* text) override
    {
        errors.push_back(std::string(command) + " " + std::to_string(error) + " " + text);
    }
    std::vector<std::string> errors;
};

// Names as they stand in the log after "Mci::". Paste is left out because its line lacks that
// prefix; it is checked separately.
const char* const kMethods[] = { "Close", "Break", "Copy", "Cue", "Cut", "Delete", "Pause", "Put", "Realize",
    "Resume", "Spin", "Stop", "Escape", "Freeze", "Unfreeze", "GetDevCaps", "Info", "Load", "Save", "Play",
    "Record", "Seek", "Set", "Status", "Step", "Update", "Where", "Window" };

void CallEveryMethod(Mci& mci)
{
    RECT r {};
    char buffer[16];
    mci.Close();
    mci.Break(0, nullptr);
    mci.Copy();
    mci.Cue();
    mci.Cut();
    mci.Delete();
    mci.Paste();
    mci.Pause();
    mci.Put();
    mci.Realize();
    mci.Resume();
    mci.Spin();
    mci.Stop();
    mci.Escape("x");
    mci.Freeze(&r);
    mci.Unfreeze(nullptr);
    mci.GetDevCaps(MCI_GETDEVCAPS_CAN_PLAY);
    mci.Info(MCI_INFO_PRODUCT, buffer, sizeof buffer);
    mci.Load("a");
    mci.Save(nullptr);
    mci.Play(DWORD(-1), DWORD(-1), nullptr);
    mci.Record(0, 1, 0);
    mci.Seek(0, MCI_SEEK_TO_START);
    mci.Set(MCI_FORMAT_TMSF, 0, MCI_SET_TIME_FORMAT);
    mci.Status(MCI_STATUS_MODE, 0);
    mci.Step(1, 0);
    mci.Update(&r, nullptr);
    mci.Where(&r, 0);
    mci.Window(nullptr, -1, nullptr);
}

} // namespace

TEST(MciWrapper, EveryCommandWithoutADeviceOnlyLogs)
{
    FakeCdDrive drive;
    drive.Insert({ Seconds(10) });
    // This branch runs only in the child process. It must end in std::exit, or the child would go
    // on to the parent's half and start a child itself.
    if (InMonitorChild()) {
        RecordingMci mci;
        CallEveryMethod(mci);
        // Exit code 0 needs all three: no error reported, no last error stored, and the drive not
        // opened by any of the calls.
        std::exit(mci.errors.empty() && mci.GetLastError() == 0 && drive.Opens() == 0 ? 0 : 1);
    }
    std::string out;
    // The second argument is this test's own full name, by which the child finds it. Renaming the
    // test means changing the string too.
    ASSERT_TRUE(RunInMonitorChild("VivletDLL_MCI", "MciWrapper.EveryCommandWithoutADeviceOnlyLogs", out)) << out;
    for (const char* method : kMethods) {
        std::string line = std::string("VivletDLL_MCI: Mci::") + method + " - Device not open!";
        EXPECT_NE(out.find(line), std::string::npos) << line;
    }
    EXPECT_NE(out.find("VivletDLL_MCI: Paste - Device not open!"), std::string::npos) << out;
    EXPECT_EQ(out.find("Mci::Paste"), std::string::npos);
}

TEST(MciWrapper, CommandsReachTheDeviceAndErrorsComeWithTheirText)
{
    ManualAudio clock;
    FakeCdDrive drive;
    drive.Insert({ Seconds(10), Seconds(20) });
    RecordingMci mci;
    ASSERT_EQ(mci.Open(MCI_DEVTYPE_CD_AUDIO, 0), 0u);
    EXPECT_NE(mci.GetDeviceId(), Mci::kNoDevice);
    EXPECT_EQ(mci.Status(MCI_STATUS_NUMBER_OF_TRACKS, 0), 2u);
    EXPECT_EQ(mci.Set(MCI_FORMAT_TMSF), 0u);
    EXPECT_EQ(mci.Status(MCI_STATUS_LENGTH, 2), MCI_MAKE_MSF(0, 20, 0));
    EXPECT_EQ(mci.GetDevCaps(MCI_GETDEVCAPS_DEVICE_TYPE), static_cast<DWORD>(MCI_DEVTYPE_CD_AUDIO));
    // The start is track 2 plus one second. Track 1 lasts 10 seconds, so the drive gets 10 + 1 =
    // 11. An end of -1 means none given, and play runs to the end of the disc at 10 + 20 = 30.
    EXPECT_EQ(mci.Play(MCI_MAKE_TMSF(2, 0, 1, 0), DWORD(-1), nullptr), 0u);
    ASSERT_EQ(drive.Plays().size(), 1u);
    EXPECT_EQ(drive.Plays()[0].from, Seconds(11));
    EXPECT_EQ(drive.Plays()[0].to, Seconds(30));
    EXPECT_EQ(mci.Seek(MCI_MAKE_TMSF(1, 0, 2, 0), 0), 0u);
    EXPECT_EQ(mci.Status(MCI_STATUS_POSITION, 0), MCI_MAKE_TMSF(1, 0, 2, 0));
    char name[16] = {};
    EXPECT_EQ(mci.Sysinfo(1, name, sizeof name, MCI_SYSINFO_NAME), 0u);
    EXPECT_STREQ(name, "cdaudio");
    EXPECT_TRUE(mci.errors.empty());

    // The failure is set for the next play only, so the one above went through and the one below
    // fails.
    drive.FailNext(FakeCdDrive::Op::Play, MCIERR_HARDWARE);
    EXPECT_EQ(mci.Play(DWORD(-1), DWORD(-1), nullptr), static_cast<MCIERROR>(MCIERR_HARDWARE));
    EXPECT_EQ(mci.Copy(), static_cast<MCIERROR>(MCIERR_UNSUPPORTED_FUNCTION));
    // Opening again while the device is open succeeds and adds no error, which is why two errors
    // are expected below.
    EXPECT_EQ(mci.Open(MCI_DEVTYPE_CD_AUDIO, 0), 0u);
    char text[128];
    mciGetErrorString(MCIERR_HARDWARE, text, sizeof text);
    ASSERT_EQ(mci.errors.size(), 2u);
    EXPECT_EQ(mci.errors[0], "Play " + std::to_string(MCIERR_HARDWARE) + " " + text);
    EXPECT_EQ(mci.errors[1].rfind("Copy ", 0), 0u);
    // The last error is still the one from Copy: the successful Open after it has not cleared it.
    EXPECT_EQ(mci.GetLastError(), static_cast<MCIERROR>(MCIERR_UNSUPPORTED_FUNCTION));
    EXPECT_STREQ(mci.GetErrorText(), "The MCI device you are using does not support the specified command.");
    EXPECT_EQ(mci.SendCommand(MCI_STOP, 0, 0), 0u);

    // The device counts as closed even when closing fails.
    EXPECT_EQ(mci.Close(), 0u);
    EXPECT_EQ(mci.GetDeviceId(), Mci::kNoDevice);
    EXPECT_FALSE(drive.IsOpen());
}

TEST(MciWrapper, APlayerWhoseDeviceDoesNotOpenOnlyLogs)
{
    ManualAudio clock;
    FakeCdDrive drive;
    // Set before the branch, so that it also holds in the child process, and before the CDAudio is
    // made, since its constructor already opens the device.
    drive.FailNext(FakeCdDrive::Op::Open, MCIERR_HARDWARE);
    if (InMonitorChild()) {
        CDAudio audio;
        std::exit(audio.IsClosed() && audio.GetLastError() == MCIERR_HARDWARE ? 0 : 1);
    }
    std::string out;
    ASSERT_TRUE(RunInMonitorChild("VivletDLL_MCI", "MciWrapper.APlayerWhoseDeviceDoesNotOpenOnlyLogs", out)) << out;
    EXPECT_NE(out.find("VivletDLL_MCI: CDAudio::OnMciError Open not successful"), std::string::npos) << out;
    // The player handles the error with its own log line, and the text "MCI Error" must not appear
    // beside it.
    EXPECT_EQ(out.find("MCI Error"), std::string::npos) << out;
}
