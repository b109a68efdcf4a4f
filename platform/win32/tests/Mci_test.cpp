/*
 * Tests CD audio and its volume at three levels: MCI commands against a fake drive and a clock
 * moved by hand, the Linux drive classes against a port that records ioctls, and the aux calls
 * against fake devices. Small helpers fill the MCI parameter blocks and return the error code.
 * Drive positions are CD frames, 75 to the second, whatever time format the caller has set. When a
 * play ends by itself, its notice is posted by a poll, so tests advance the clock, call
 * mciPollNotices and then read the window's queue.
 */
#include "win32/AuxVolume.h"
#include "win32/Mci.h"

#include "backends/cdrom/CdLinux.h"

#include "FakeCdDrive.h"
#include "ManualAudio.h"
#include "NoCdDrive.h"
#include "RecordingWindow.h"

#include <gtest/gtest.h>

#include <linux/cdrom.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Converts to CD frames: Seconds(180) is 13500.
constexpr DWORD Seconds(DWORD s) { return s * 75; }

std::string ErrorText(MCIERROR error)
{
    char text[128];
    EXPECT_TRUE(mciGetErrorString(error, text, sizeof text));
    return text;
}

MCIERROR OpenCd(MCIDEVICEID& id)
{
    MCI_OPEN_PARMS open {};
    // With MCI_OPEN_TYPE_ID this field holds a numeric device type instead of a pointer to a name,
    // hence the casts.
    open.lpstrDeviceType = reinterpret_cast<LPCSTR>(static_cast<DWORD_PTR>(MCI_DEVTYPE_CD_AUDIO));
    MCIERROR error = mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID | MCI_OPEN_SHAREABLE,
        reinterpret_cast<DWORD_PTR>(&open));
    // The block starts zeroed, so the id is 0 after a failed open that fills nothing in.
    id = open.wDeviceID;
    return error;
}

// Track 0 asks about the whole disc and leaves MCI_TRACK out. A caller that expects a failure
// passes error to receive the code; without it, a failure fails the test.
DWORD StatusOf(MCIDEVICEID id, DWORD item, DWORD track = 0, MCIERROR* error = nullptr)
{
    MCI_STATUS_PARMS status {};
    status.dwItem = item;
    status.dwTrack = track;
    MCIERROR result = mciSendCommand(id, MCI_STATUS, MCI_STATUS_ITEM | (track ? MCI_TRACK : 0),
        reinterpret_cast<DWORD_PTR>(&status));
    if (error)
        *error = result;
    else
        EXPECT_EQ(result, 0u) << "item " << item;
    return static_cast<DWORD>(status.dwReturn);
}

MCIERROR SetFormat(MCIDEVICEID id, DWORD format)
{
    MCI_SET_PARMS set {};
    set.dwTimeFormat = format;
    return mciSendCommand(id, MCI_SET, MCI_SET_TIME_FORMAT, reinterpret_cast<DWORD_PTR>(&set));
}

// Both positions are read in the device's current time format, so a caller that passes TMSF values
// must have set that format first.
MCIERROR PlayWithNotice(MCIDEVICEID id, HWND window, DWORD from, DWORD to)
{
    MCI_PLAY_PARMS play {};
    play.dwCallback = reinterpret_cast<DWORD_PTR>(window);
    play.dwFrom = from;
    play.dwTo = to;
    return mciSendCommand(id, MCI_PLAY, MCI_FROM | MCI_TO | MCI_NOTIFY, reinterpret_cast<DWORD_PTR>(&play));
}

// The notices posted to the window so far, as their codes.
std::vector<WPARAM> Notices(HWND window)
{
    std::vector<WPARAM> codes;
    MSG msg;
    // The filter leaves other messages, such as timers, in the queue. Notices are removed as they
    // are read, so a second call returns just the newer ones.
    while (PeekMessage(&msg, window, MM_MCINOTIFY, MM_MCINOTIFY, PM_REMOVE))
        codes.push_back(msg.wParam);
    return codes;
}

// The clock and the drive are members, so they exist before SetUp opens the device and outlast the
// close in TearDown.
class Mci : public testing::Test {
protected:
    void SetUp() override
    {
        // 3:00, a data track of 0:30, 2:00:10.
        drive.Insert({ Seconds(180), Seconds(30), Seconds(120) + 10 }, { 2 });
        ASSERT_EQ(OpenCd(id), 0u);
        window = MakeWindow(0, 0, 0, 10, 10);
    }
    void TearDown() override
    {
        // The result is ignored because some tests have closed the device already.
        mciSendCommand(id, MCI_CLOSE, MCI_WAIT, 0);
        DestroyWindow(window);
    }

    ManualAudio clock;
    FakeCdDrive drive;
    MCIDEVICEID id = 0;
    HWND window = nullptr;
};

} // namespace

TEST(MciNone, EveryOpenFailsAsNotInstalled)
{
    for (const char* device : { "none", "/nonexistent/cdrom" }) {
        // The variable is set before each open, so both a drive that is switched off by name and a
        // path that does not exist are tried.
        setenv("VIVLET_CDROM", device, 1);
        MCIDEVICEID id = 7;
        EXPECT_EQ(OpenCd(id), static_cast<MCIERROR>(MCIERR_DEVICE_NOT_INSTALLED)) << device;
        EXPECT_EQ(ErrorText(MCIERR_DEVICE_NOT_INSTALLED), "The specified device is not installed on the system.");
        EXPECT_EQ(mciSendCommand(1, MCI_STOP, 0, 0), static_cast<MCIERROR>(MCIERR_INVALID_DEVICE_ID));
    }
    // The environment belongs to the whole process, so the setting must not reach later tests.
    unsetenv("VIVLET_CDROM");
    char text[8];
    EXPECT_FALSE(mciGetErrorString(12345, text, sizeof text));
    EXPECT_TRUE(mciGetErrorString(MCIERR_HARDWARE, text, sizeof text));
    // A text that is too long is cut to fit and still terminated: 7 characters and the null in 8
    // bytes.
    EXPECT_EQ(std::strlen(text), 7u);
}

TEST_F(Mci, StatusItemsFollowTheTimeFormat)
{
    EXPECT_EQ(StatusOf(id, MCI_STATUS_NUMBER_OF_TRACKS), 3u);
    EXPECT_EQ(StatusOf(id, MCI_STATUS_READY), 1u);
    EXPECT_EQ(StatusOf(id, MCI_STATUS_MODE), static_cast<DWORD>(MCI_MODE_STOP));
    EXPECT_EQ(StatusOf(id, MCI_CDA_STATUS_TYPE_TRACK, 1), static_cast<DWORD>(MCI_CDA_TRACK_AUDIO));
    EXPECT_EQ(StatusOf(id, MCI_CDA_STATUS_TYPE_TRACK, 2), static_cast<DWORD>(MCI_CDA_TRACK_OTHER));

    ASSERT_EQ(SetFormat(id, MCI_FORMAT_TMSF), 0u);
    // In TMSF a track's length comes back as MSF, without a track number, while its position below
    // starts with the track.
    EXPECT_EQ(StatusOf(id, MCI_STATUS_LENGTH, 3), MCI_MAKE_MSF(2, 0, 10));
    EXPECT_EQ(StatusOf(id, MCI_STATUS_POSITION, 3), MCI_MAKE_TMSF(3, 0, 0, 0));
    ASSERT_EQ(SetFormat(id, MCI_FORMAT_MILLISECONDS), 0u);
    // 13500 frames / 75 = 180 seconds, or 180000 ms.
    EXPECT_EQ(StatusOf(id, MCI_STATUS_LENGTH, 1), 180000u);
    EXPECT_EQ(StatusOf(id, MCI_STATUS_POSITION, 2), 180000u);
    ASSERT_EQ(SetFormat(id, MCI_FORMAT_MSF), 0u);
    // MSF positions count the two seconds before the first track, so track 1 starts at 0:02:00.
    // The millisecond position above leaves them out: track 2 is at 180000, not 182000.
    EXPECT_EQ(StatusOf(id, MCI_STATUS_POSITION, 1), MCI_MAKE_MSF(0, 2, 0));
    EXPECT_EQ(SetFormat(id, 5), static_cast<MCIERROR>(MCIERR_BAD_TIME_FORMAT));

    MCIERROR error = 0;
    // The disc has three tracks, so 4 is the first number out of range.
    StatusOf(id, MCI_STATUS_LENGTH, 4, &error);
    EXPECT_EQ(error, static_cast<MCIERROR>(MCIERR_OUTOFRANGE));
    drive.Eject();
    // Without a disc, ready and mode are still answered without an error; it is the track count,
    // which needs the disc's contents, that fails.
    EXPECT_EQ(StatusOf(id, MCI_STATUS_READY), 0u);
    EXPECT_EQ(StatusOf(id, MCI_STATUS_MODE), static_cast<DWORD>(MCI_MODE_NOT_READY));
    StatusOf(id, MCI_STATUS_NUMBER_OF_TRACKS, 0, &error);
    EXPECT_EQ(error, static_cast<MCIERROR>(MCIERR_DEVICE_NOT_READY));
}

TEST_F(Mci, PlayMovesOnTheClockAndTellsItsEnd)
{
    ASSERT_EQ(SetFormat(id, MCI_FORMAT_TMSF), 0u);
    // Plays track 3 from 0:01 to 1:00, which is 59 seconds. The drive must be given the same range
    // in absolute frames.
    ASSERT_EQ(PlayWithNotice(id, window, MCI_MAKE_TMSF(3, 0, 1, 0), MCI_MAKE_TMSF(3, 1, 0, 0)), 0u);
    ASSERT_EQ(drive.Plays().size(), 1u);
    EXPECT_EQ(drive.Plays()[0].from, drive.TrackStart(3) + Seconds(1));
    EXPECT_EQ(drive.Plays()[0].to, drive.TrackStart(3) + Seconds(60));

    // 30 seconds after a start at 0:01 the position is 0:31, short of the end, so the poll below
    // must post nothing.
    clock.Advance(30000);
    EXPECT_EQ(StatusOf(id, MCI_STATUS_MODE), static_cast<DWORD>(MCI_MODE_PLAY));
    EXPECT_EQ(StatusOf(id, MCI_STATUS_POSITION), MCI_MAKE_TMSF(3, 0, 31, 0));
    EXPECT_EQ(StatusOf(id, MCI_STATUS_CURRENT_TRACK), 3u);
    mciPollNotices();
    EXPECT_TRUE(Notices(window).empty());

    // 30 + 29 = 59 seconds, exactly the end of the range.
    clock.Advance(29000);
    mciPollNotices();
    EXPECT_EQ(Notices(window), std::vector<WPARAM> { MCI_NOTIFY_SUCCESSFUL });
    EXPECT_EQ(StatusOf(id, MCI_STATUS_MODE), static_cast<DWORD>(MCI_MODE_STOP));
    // A second poll must not repeat a notice that has been delivered.
    mciPollNotices();
    EXPECT_TRUE(Notices(window).empty());
}

TEST_F(Mci, APendingNoticeEndsOnce)
{
    ASSERT_EQ(SetFormat(id, MCI_FORMAT_TMSF), 0u);
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table capture nothing and get all they
        // touch as arguments.
        void (*end)(MCIDEVICEID, HWND, FakeCdDrive&);
        std::vector<WPARAM> notices;
        // The new play's own notice is still pending.
        bool stillPending = false;
    };
    // Stop, pause and a new play settle the old notice within the command itself. What happens on
    // the drive's side is noticed at the next poll, so those cases call mciPollNotices.
    const Case cases[] = {
        { "a new play", [](MCIDEVICEID id, HWND w, FakeCdDrive&) { PlayWithNotice(id, w, MCI_MAKE_TMSF(1, 0, 0, 0), MCI_MAKE_TMSF(1, 1, 0, 0)); },
            { MCI_NOTIFY_SUPERSEDED }, true },
        { "stop", [](MCIDEVICEID id, HWND, FakeCdDrive&) { mciSendCommand(id, MCI_STOP, 0, 0); }, { MCI_NOTIFY_ABORTED } },
        { "pause", [](MCIDEVICEID id, HWND, FakeCdDrive&) { mciSendCommand(id, MCI_PAUSE, 0, 0); }, { MCI_NOTIFY_ABORTED } },
        { "a drive error", [](MCIDEVICEID, HWND, FakeCdDrive& d) { d.BreakDown(); mciPollNotices(); }, { MCI_NOTIFY_FAILURE } },
        { "an early end", [](MCIDEVICEID, HWND, FakeCdDrive& d) { d.FinishNow(); mciPollNotices(); }, { MCI_NOTIFY_SUCCESSFUL } },
        { "a drive stopped at the end", [](MCIDEVICEID, HWND, FakeCdDrive& d) { d.StopAtTheEnd(); mciPollNotices(); },
            { MCI_NOTIFY_SUCCESSFUL } },
    };
    for (const Case& c : cases) {
        ASSERT_EQ(PlayWithNotice(id, window, MCI_MAKE_TMSF(1, 0, 0, 0), MCI_MAKE_TMSF(1, 2, 0, 0)), 0u);
        c.end(id, window, drive);
        EXPECT_EQ(Notices(window), c.notices) << c.name;
        // Stopping again shows that the first notice is used up. After a new play it is that
        // play's own notice that is aborted here, and the next case starts from a stopped device.
        mciSendCommand(id, MCI_STOP, 0, 0);
        EXPECT_EQ(Notices(window), c.stillPending ? std::vector<WPARAM> { MCI_NOTIFY_ABORTED } : std::vector<WPARAM> {})
            << c.name;
    }
}

// The poll timer of a pending notice goes with the notice: it never fires into what the thread
// does next.
TEST_F(Mci, NoPollTimerOutlivesThePendingNotice)
{
    ASSERT_EQ(SetFormat(id, MCI_FORMAT_TMSF), 0u);
    ASSERT_EQ(PlayWithNotice(id, window, MCI_MAKE_TMSF(1, 0, 0, 0), MCI_MAKE_TMSF(1, 2, 0, 0)), 0u);
    mciSendCommand(id, MCI_CLOSE, MCI_WAIT, 0);
    // The device is closed already; 0 keeps TearDown from using the old id.
    id = 0;
    EXPECT_EQ(Notices(window), std::vector<WPARAM> { MCI_NOTIFY_ABORTED });
    bool timer = false;
    // This waits in real time because WM_TIMER does not depend on the manual clock. The loop takes
    // messages for any window and for the thread itself, so a timer left behind would be caught
    // wherever it belongs.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    while (!timer && std::chrono::steady_clock::now() < until) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            timer = timer || msg.message == WM_TIMER;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(timer);
}

TEST_F(Mci, ErrorsOfTheDriveAndOfTheCallerReachTheCaller)
{
    ASSERT_EQ(SetFormat(id, MCI_FORMAT_TMSF), 0u);
    // The drive's own error code must come back from the command unchanged.
    drive.FailNext(FakeCdDrive::Op::Play, MCIERR_HARDWARE);
    EXPECT_EQ(PlayWithNotice(id, window, MCI_MAKE_TMSF(1, 0, 0, 0), MCI_MAKE_TMSF(1, 1, 0, 0)),
        static_cast<MCIERROR>(MCIERR_HARDWARE));
    EXPECT_EQ(PlayWithNotice(id, window, MCI_MAKE_TMSF(4, 0, 0, 0), MCI_MAKE_TMSF(4, 1, 0, 0)),
        static_cast<MCIERROR>(MCIERR_OUTOFRANGE));
    // Track 3 is 2:00:10 long, so an end at 5:00 lies beyond it.
    EXPECT_EQ(PlayWithNotice(id, window, MCI_MAKE_TMSF(3, 0, 0, 0), MCI_MAKE_TMSF(3, 5, 0, 0)),
        static_cast<MCIERROR>(MCIERR_OUTOFRANGE));
    EXPECT_EQ(mciSendCommand(id, MCI_STATUS, MCI_STATUS_ITEM, 0), static_cast<MCIERROR>(MCIERR_NULL_PARAMETER_BLOCK));
    // A command that MCI defines but this device does not carry out gets a different error from a
    // number that is no command at all, as below.
    EXPECT_EQ(mciSendCommand(id, MCI_COPY, 0, 0), static_cast<MCIERROR>(MCIERR_UNSUPPORTED_FUNCTION));
    EXPECT_EQ(mciSendCommand(id, 0x0999, 0, 0), static_cast<MCIERROR>(MCIERR_UNRECOGNIZED_COMMAND));
    drive.FailNext(FakeCdDrive::Op::Open, MCIERR_HARDWARE);
    MCIDEVICEID second = 0;
    EXPECT_EQ(OpenCd(second), static_cast<MCIERROR>(MCIERR_HARDWARE));
    // None of the refused plays may count as started, and none may leave a notice although each
    // asked for one.
    EXPECT_TRUE(drive.Plays().empty());
    EXPECT_TRUE(Notices(window).empty());
}

TEST_F(Mci, PauseResumeAndCloseReachTheDrive)
{
    // No format is set here, so the device's initial MSF applies. The disc begins at 0:02:00: one
    // second of play gives 0:03:00, the five paused seconds add nothing, and one more after the
    // resume gives 0:04:00.
    ASSERT_EQ(PlayWithNotice(id, nullptr, MCI_MAKE_MSF(0, 2, 0), MCI_MAKE_MSF(1, 0, 0)), 0u);
    clock.Advance(1000);
    ASSERT_EQ(mciSendCommand(id, MCI_PAUSE, 0, 0), 0u);
    clock.Advance(5000);
    EXPECT_EQ(StatusOf(id, MCI_STATUS_MODE), static_cast<DWORD>(MCI_MODE_PAUSE));
    EXPECT_EQ(StatusOf(id, MCI_STATUS_POSITION), MCI_MAKE_MSF(0, 3, 0));
    ASSERT_EQ(mciSendCommand(id, MCI_RESUME, 0, 0), 0u);
    clock.Advance(1000);
    EXPECT_EQ(StatusOf(id, MCI_STATUS_POSITION), MCI_MAKE_MSF(0, 4, 0));
    EXPECT_TRUE(drive.IsOpen());
    ASSERT_EQ(mciSendCommand(id, MCI_CLOSE, MCI_WAIT, 0), 0u);
    EXPECT_FALSE(drive.IsOpen());
    EXPECT_EQ(mciSendCommand(id, MCI_STOP, 0, 0), static_cast<MCIERROR>(MCIERR_INVALID_DEVICE_ID));
}

namespace {

// Answers the CD-ROM requests from a scripted disc and records each request.
class RecordedPort : public vivlet::CdromPort {
public:
    int Open(const char* path) override
    {
        opened = path;
        // Any non-negative number would do as the descriptor; -1 is what a failed open returns.
        return present ? 3 : -1;
    }
    int Ioctl(int, unsigned long request, void* argument) override
    {
        requests.push_back(request);
        switch (request) {
        case CDROM_GET_CAPABILITY:
            return 0;
        case CDROMREADTOCHDR: {
            auto* header = static_cast<cdrom_tochdr*>(argument);
            header->cdth_trk0 = first;
            // The last entry of starts is the lead-out, not a track: 1 + 4 - 2 = 3 tracks. With a
            // single entry this gives 0, a last track below the first, which the damaged disc test
            // relies on.
            header->cdth_trk1 = static_cast<unsigned char>(first + starts.size() - 2);
            return 0;
        }
        case CDROMREADTOCENTRY: {
            auto* entry = static_cast<cdrom_tocentry*>(argument);
            // The lead-out has its own track number and is kept last. A track below the first
            // gives a negative difference that becomes a huge size_t, so the bounds check refuses
            // it.
            size_t index = entry->cdte_track == CDROM_LEADOUT ? starts.size() - 1 : entry->cdte_track - first;
            if (entry->cdte_format != CDROM_LBA || index >= starts.size())
                return -1;
            entry->cdte_addr.lba = starts[index];
            // The control bit marks data; index 1 is the second track.
            entry->cdte_ctrl = index == dataIndex ? CDROM_DATA_TRACK : 0;
            return 0;
        }
        case CDROMPLAYMSF:
            played = *static_cast<cdrom_msf*>(argument);
            return 0;
        case CDROMVOLREAD:
            *static_cast<cdrom_volctrl*>(argument) = levels;
            return 0;
        case CDROMVOLCTRL:
            // Replaces all four channels at once, so a caller that wants to keep some must read
            // them first.
            levels = *static_cast<cdrom_volctrl*>(argument);
            return 0;
        case CDROMSUBCHNL: {
            auto* channel = static_cast<cdrom_subchnl*>(argument);
            channel->cdsc_audiostatus = audioStatus;
            // The position is the same in each state, so the test can tell that the status does
            // not affect it.
            channel->cdsc_absaddr.lba = 4500;
            // Requests in another address format fail, which holds the drive class to asking for
            // frame addresses.
            return channel->cdsc_format == CDROM_LBA ? 0 : -1;
        }
        default:
            // Pause, stop and the like simply succeed; a test sees them in the request list.
            return 0;
        }
    }
    void Close(int) override { ++closes; }

    bool present = true;
    unsigned char first = 1;
    std::vector<int> starts { 0, 13500, 22500, 31500 }; // three tracks and the lead-out
    size_t dataIndex = 1;
    unsigned char audioStatus = CDROM_AUDIO_PLAY;
    std::string opened;
    std::vector<unsigned long> requests;
    cdrom_msf played {};
    cdrom_volctrl levels { 0x80, 0x40, 0x11, 0x22 };
    int closes = 0;
};

} // namespace

TEST(CdLinux, ReadsTheDiscAndDrivesItThroughTheIoctls)
{
    RecordedPort port;
    vivlet::CdLinux drive("/dev/sr7", port);
    ASSERT_EQ(drive.Open(), 0u);
    EXPECT_EQ(port.opened, "/dev/sr7");
    std::vector<vivlet::CdTrack> tracks;
    ASSERT_EQ(drive.ReadToc(tracks), 0u);
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_EQ(tracks[1].start, 13500u);
    // A track's length is the distance to the next start: 22500 - 13500 = 9000. The last track is
    // measured to the lead-out, 31500 - 22500.
    EXPECT_EQ(tracks[1].frames, 9000u);
    EXPECT_EQ(tracks[2].frames, 9000u);
    EXPECT_TRUE(tracks[0].audio);
    EXPECT_FALSE(tracks[1].audio);

    // Absolute addresses count the two seconds before the first track; the end is the last frame.
    ASSERT_EQ(drive.Play(13500, 22500), 0u);
    // 13500 + 150 = 13650 frames, or 182 seconds: 3:02:00. The end is exclusive for the caller, so
    // the ioctl gets 22500 - 1 + 150 = 22649, which is 301 seconds and 74 frames: 5:01:74.
    EXPECT_EQ(port.played.cdmsf_min0, 3);
    EXPECT_EQ(port.played.cdmsf_sec0, 2);
    EXPECT_EQ(port.played.cdmsf_frame0, 0);
    EXPECT_EQ(port.played.cdmsf_min1, 5);
    EXPECT_EQ(port.played.cdmsf_sec1, 1);
    EXPECT_EQ(port.played.cdmsf_frame1, 74);
    EXPECT_EQ(drive.Pause(), 0u);
    EXPECT_EQ(drive.Stop(), 0u);
    EXPECT_EQ(port.requests.back(), static_cast<unsigned long>(CDROMSTOP));
    EXPECT_EQ(port.requests[port.requests.size() - 2], static_cast<unsigned long>(CDROMPAUSE));

    // Completed is kept apart from stopped, so a play that ran to its end can be told from a drive
    // with nothing to report.
    const std::pair<unsigned char, vivlet::CdMode> states[] = {
        { CDROM_AUDIO_PLAY, vivlet::CdMode::Playing },
        { CDROM_AUDIO_PAUSED, vivlet::CdMode::Paused },
        { CDROM_AUDIO_COMPLETED, vivlet::CdMode::Completed },
        { CDROM_AUDIO_ERROR, vivlet::CdMode::Failed },
        { CDROM_AUDIO_NO_STATUS, vivlet::CdMode::Stopped },
    };
    for (const auto& [status, mode] : states) {
        port.audioStatus = status;
        vivlet::CdMode seen;
        DWORD position = 0;
        ASSERT_EQ(drive.Status(seen, position), 0u);
        EXPECT_EQ(seen, mode) << int(status);
        EXPECT_EQ(position, 4500u);
    }
    drive.Close();
    EXPECT_EQ(port.closes, 1);
}

TEST(CdLinux, ADamagedTableOfContentsOrNoDriveIsRefused)
{
    RecordedPort port;
    vivlet::CdLinux drive("/dev/cdrom", port);
    ASSERT_EQ(drive.Open(), 0u);
    std::vector<vivlet::CdTrack> tracks;
    // The third track starts before the second, which would give the second a negative length.
    port.starts = { 0, 13500, 500, 31500 };
    EXPECT_EQ(drive.ReadToc(tracks), static_cast<DWORD>(MCIERR_HARDWARE));
    // Just a lead-out: the header then names 0 as the last track, below the first.
    port.starts = { 0 };
    EXPECT_EQ(drive.ReadToc(tracks), static_cast<DWORD>(MCIERR_HARDWARE));
    // Track numbers on a CD begin at 1, so a first track of 0 is refused even with ordered starts.
    port.first = 0;
    port.starts = { 0, 13500 };
    EXPECT_EQ(drive.ReadToc(tracks), static_cast<DWORD>(MCIERR_HARDWARE));
    EXPECT_TRUE(tracks.empty());
    // An empty range has no last frame to send, so it is refused.
    EXPECT_EQ(drive.Play(100, 100), static_cast<DWORD>(MCIERR_OUTOFRANGE));
    drive.Close();

    RecordedPort absent;
    absent.present = false;
    vivlet::CdLinux none("/dev/cdrom", absent);
    EXPECT_EQ(none.Open(), static_cast<DWORD>(MCIERR_DEVICE_NOT_INSTALLED));
    // A command on a drive that never opened reports the same error as the failed open.
    EXPECT_EQ(none.Stop(), static_cast<DWORD>(MCIERR_DEVICE_NOT_INSTALLED));
}

// The CD drive's volume through its ioctls: 0-255 per channel, read and written as the aux
// device's 16-bit left and right; the channels beyond the two keep their levels.
TEST(CdLinux, TheDrivesVolumeIsTheAuxDevice)
{
    RecordedPort port;
    vivlet::CdVolumeLinux aux("/dev/sr7", port);
    ASSERT_EQ(aux.Count(), 1u);
    vivlet::AuxDeviceCaps caps;
    ASSERT_TRUE(aux.Caps(0, caps));
    EXPECT_EQ(caps.technology, AUXCAPS_CDAUDIO);
    EXPECT_EQ(caps.support, static_cast<DWORD>(AUXCAPS_VOLUME | AUXCAPS_LRVOLUME));
    EXPECT_FALSE(aux.Caps(1, caps));
    DWORD volume = 0;
    ASSERT_TRUE(aux.GetVolume(0, volume));
    // Each byte is repeated to fill 16 bits, with the left channel in the low word: 0x80 gives
    // 0x8080 and 0x40 gives 0x4040.
    EXPECT_EQ(volume, 0x40408080u);
    // Setting keeps the high byte of each word: the left 0xFFFF becomes 0xFF and the right 0x7FFF
    // becomes 0x7F.
    ASSERT_TRUE(aux.SetVolume(0, 0x7FFFFFFF));
    EXPECT_EQ(port.levels.channel0, 0xFF);
    EXPECT_EQ(port.levels.channel1, 0x7F);
    EXPECT_EQ(port.levels.channel2, 0x11);
    EXPECT_EQ(port.levels.channel3, 0x22);
    EXPECT_EQ(port.closes, 4) << "the drive is opened for each request and closed after it";

    RecordedPort absent;
    absent.present = false;
    vivlet::CdVolumeLinux none("/dev/sr7", absent);
    // With no drive to open there is no aux device at all, and reading or setting the volume
    // reports failure.
    EXPECT_EQ(none.Count(), 0u);
    EXPECT_FALSE(none.GetVolume(0, volume));
    EXPECT_FALSE(none.SetVolume(0, 0));
}

TEST(AuxVolume, DevicesAnswerTheirCapsAndVolumes)
{
    NoCdDrive noDrive;
    EXPECT_EQ(auxGetNumDevs(), 0u);
    // The second device declares no volume support, so both volume calls on it below must answer
    // MMSYSERR_NOTSUPPORTED.
    FakeAuxDevices aux({ { { "CD", AUXCAPS_CDAUDIO, AUXCAPS_VOLUME | AUXCAPS_LRVOLUME }, 0x12345678 },
        { { "Line", AUXCAPS_AUXIN, 0 }, 0 } });
    ASSERT_EQ(auxGetNumDevs(), 2u);
    AUXCAPS caps {};
    ASSERT_EQ(auxGetDevCaps(0, &caps, sizeof caps), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    EXPECT_STREQ(caps.szPname, "CD");
    EXPECT_EQ(caps.wTechnology, AUXCAPS_CDAUDIO);
    // Ids count from 0, so with two devices 2 is the first bad one.
    EXPECT_EQ(auxGetDevCaps(2, &caps, sizeof caps), static_cast<MMRESULT>(MMSYSERR_BADDEVICEID));
    DWORD volume = 0;
    ASSERT_EQ(auxGetVolume(0, &volume), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    EXPECT_EQ(volume, 0x12345678u);
    ASSERT_EQ(auxSetVolume(0, 0x7FFF7FFF), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    EXPECT_EQ(aux.devices[0].volume, 0x7FFF7FFFu);
    EXPECT_EQ(auxSetVolume(1, 1), static_cast<MMRESULT>(MMSYSERR_NOTSUPPORTED));
    EXPECT_EQ(auxGetVolume(1, &volume), static_cast<MMRESULT>(MMSYSERR_NOTSUPPORTED));
}
