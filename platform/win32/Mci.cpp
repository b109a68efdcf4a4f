/*
 * Carries out MCI commands for CD audio on the drive that CdAudioDrive returns. mciSendCommand
 * takes the table lock, and Command finds the device record and calls a handler, which converts
 * between the device's time format and disc frames. A play with MCI_NOTIFY leaves a pending notice
 * in the record; a timer then polls the drive until the play ends and MM_MCINOTIFY is posted. The
 * records, the id counter and the timer are touched only under that lock.
 */
#include "win32/Mci.h"

#include "backends/CdDrive.h"
#include "win32/Messages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <strings.h>
#include <vector>

using vivlet::CdAudioDrive;
using vivlet::CdDrive;
using vivlet::CdMode;
using vivlet::CdTrack;
using vivlet::kCdFramesPerSecond;

namespace {

// State of one opened id. The drive is not part of it: every id works on what CdAudioDrive
// returns, so a command through one id also affects what the others see.
struct Device {
    DWORD format = MCI_FORMAT_MSF;
    // The window of the pending play notice, when one is pending.
    HWND notify = nullptr;
    // Kept apart from the window, which may be null: such a play is still polled to its end, but
    // nothing is posted.
    bool pending = false;
    // Where the pending play ends.
    DWORD playTo = 0;
    // Where a play without a start begins after a seek; none when unset.
    bool seeked = false;
    // Meaningful only while seeked is set.
    DWORD seekFrame = 0;
};

// Recursive, so a thread already holding it can enter mciSendCommand or mciPollNotices again
// without blocking itself.
std::recursive_mutex tableMutex;
std::map<MCIDEVICEID, Device> devices;
MCIDEVICEID nextId = 1;
// One timer serves all devices; 0 means none is running.
UINT_PTR pollTimer = 0;

// Absolute disc times start two seconds before frame 0, so frame 0 reads as 00:02:00.
constexpr DWORD kLeadIn = 2 * kCdFramesPerSecond;
// Also roughly how late a notice can come after the play has ended.
constexpr UINT kPollMilliseconds = 250;

void PollTimer(HWND, UINT, UINT_PTR, DWORD)
{
    mciPollNotices();
}

// The poll timer runs while a play notice is pending, and no longer.
void StopPollingWhenNothingWaits()
{
    // Called after each command and after a poll that finds nothing left to wait for. A single
    // pending device keeps the timer alive.
    if (!pollTimer)
        return;
    for (const auto& entry : devices)
        if (entry.second.pending)
            return;
    KillTimer(nullptr, pollTimer);
    pollTimer = 0;
}

// Posts instead of sending, so the window handles the message later and not inside this call,
// where the table lock is held.
void Notify(HWND window, WPARAM code, MCIDEVICEID id)
{
    if (window)
        PostMessage(window, MM_MCINOTIFY, code, static_cast<LPARAM>(id));
}

// Ends the pending play notice of the device with this code.
void EndNotice(MCIDEVICEID id, Device& device, WPARAM code)
{
    // Does nothing without a pending notice, so callers needn't check first, and a notice is
    // reported once at most.
    if (!device.pending)
        return;
    device.pending = false;
    Notify(device.notify, code, id);
    device.notify = nullptr;
}

// At 75 frames a second, 4651 frames give 1 minute (4651 / 4500), 2 seconds (62 % 60) and 1 frame
// (4651 % 75).
DWORD ToMsf(DWORD frames)
{
    return MCI_MAKE_MSF(frames / (60 * kCdFramesPerSecond), frames / kCdFramesPerSecond % 60, frames % kCdFramesPerSecond);
}

// The inverse of ToMsf: 1, 2 and 1 give (60 + 2) * 75 + 1 = 4651.
DWORD MsfFrames(DWORD minute, DWORD second, DWORD frame)
{
    return (minute * 60 + second) * kCdFramesPerSecond + frame;
}

// The track holding the frame, 1-based; the last one for frames past the end, 1 before the first.
DWORD TrackOf(const std::vector<CdTrack>& tracks, DWORD frame)
{
    // Relies on tracks in rising order of start: the last one that starts at or before the frame
    // wins. An empty list also gives 1, so check for that before using the result as an index.
    DWORD track = 1;
    for (size_t i = 0; i < tracks.size(); ++i)
        if (frame >= tracks[i].start)
            track = static_cast<DWORD>(i + 1);
    return track;
}

// The first frame after the last track, not the last playable one; 0 without tracks.
DWORD DiscEnd(const std::vector<CdTrack>& tracks)
{
    return tracks.empty() ? 0 : tracks.back().start + tracks.back().frames;
}

// A position in the device's time format.
DWORD EncodePosition(DWORD format, const std::vector<CdTrack>& tracks, DWORD frame)
{
    // The three formats count from different points: milliseconds from frame 0, MSF from the
    // lead-in before it, and TMSF from the start of the track.
    switch (format) {
    case MCI_FORMAT_MILLISECONDS:
        // Multiplies in 64 bits so that the product can't wrap, then rounds down: 100 frames at 75
        // a second give 1333 ms.
        return static_cast<DWORD>(uint64_t(frame) * 1000 / kCdFramesPerSecond);
    case MCI_FORMAT_MSF:
        return ToMsf(frame + kLeadIn);
    default: {
        DWORD track = TrackOf(tracks, frame);
        DWORD start = tracks.empty() ? 0 : tracks[track - 1].start;
        // A frame before the first track is still reported as track 1. The unsigned difference
        // would wrap there, so the offset stays 0.
        DWORD offset = frame > start ? frame - start : 0;
        return MCI_MAKE_TMSF(track, offset / (60 * kCdFramesPerSecond), offset / kCdFramesPerSecond % 60,
            offset % kCdFramesPerSecond);
    }
    }
}

// A length in the device's time format: milliseconds, else minutes, seconds and frames.
DWORD EncodeLength(DWORD format, DWORD frames)
{
    // A length is a duration, so unlike a position it gets no lead-in added.
    return format == MCI_FORMAT_MILLISECONDS ? static_cast<DWORD>(uint64_t(frames) * 1000 / kCdFramesPerSecond)
                                              : ToMsf(frames);
}

// Turns a caller's position into a disc frame. Only the track form can fail, and it then leaves
// the frame untouched. The result isn't compared with the disc's end here; Play and Seek do that.
MCIERROR DecodePosition(DWORD format, const std::vector<CdTrack>& tracks, DWORD value, DWORD& frame)
{
    switch (format) {
    case MCI_FORMAT_MILLISECONDS:
        frame = static_cast<DWORD>(uint64_t(value) * kCdFramesPerSecond / 1000);
        return 0;
    case MCI_FORMAT_MSF: {
        DWORD absolute = MsfFrames(MCI_MSF_MINUTE(value), MCI_MSF_SECOND(value), MCI_MSF_FRAME(value));
        // Times inside the lead-in become frame 0, as the subtraction would wrap: 00:01:00 is 75
        // frames, less than 150.
        frame = absolute > kLeadIn ? absolute - kLeadIn : 0;
        return 0;
    }
    default: {
        DWORD track = MCI_TMSF_TRACK(value);
        if (track < 1 || track > tracks.size())
            return MCIERR_OUTOFRANGE;
        // With track 2 starting at frame 15000, track 2 at 00:10:00 gives 15000 + 750 = 15750. The
        // offset isn't held to the track's length and may reach into the next one.
        frame = tracks[track - 1].start + MsfFrames(MCI_TMSF_MINUTE(value), MCI_TMSF_SECOND(value), MCI_TMSF_FRAME(value));
        return 0;
    }
    }
}

// Starts at MCI_FROM if given, else at a remembered seek target, else at the drive's current
// position, and runs to MCI_TO or the end of the disc.
MCIERROR Play(MCIDEVICEID id, Device& device, CdDrive& drive, DWORD_PTR flags, const MCI_PLAY_PARMS* parameters)
{
    // A plain play reads nothing from the block, so null is allowed then.
    if ((flags & (MCI_FROM | MCI_TO | MCI_NOTIFY)) && !parameters)
        return MCIERR_NULL_PARAMETER_BLOCK;
    std::vector<CdTrack> tracks;
    if (MCIERROR error = drive.ReadToc(tracks))
        return error;
    DWORD from = 0;
    if (flags & MCI_FROM) {
        if (MCIERROR error = DecodePosition(device.format, tracks, parameters->dwFrom, from))
            return error;
    } else if (device.seeked) {
        from = device.seekFrame;
    } else {
        CdMode mode;
        if (MCIERROR error = drive.Status(mode, from))
            return error;
    }
    // The end is exclusive, so the default plays the last frame too.
    DWORD to = DiscEnd(tracks);
    if (flags & MCI_TO) {
        if (MCIERROR error = DecodePosition(device.format, tracks, parameters->dwTo, to))
            return error;
    }
    // Also refuses an empty range, such as a play without a start when the drive already stands at
    // the end.
    if (tracks.empty() || from < tracks.front().start || to > DiscEnd(tracks) || from >= to)
        return MCIERR_OUTOFRANGE;
    // Comes after the checks, so a play refused by them leaves the earlier notice pending. It must
    // precede the new notice, which reuses the same fields.
    EndNotice(id, device, MCI_NOTIFY_SUPERSEDED);
    if (MCIERROR error = drive.Play(from, to))
        return error;
    // Only a successful play uses up the seek target; after a failure it is still there for
    // another try.
    device.seeked = false;
    if (flags & MCI_NOTIFY) {
        device.pending = true;
        device.playTo = to;
        device.notify = reinterpret_cast<HWND>(parameters->dwCallback);
        // A timer started for another device is shared, not started twice.
        if (!pollTimer)
            pollTimer = SetTimer(nullptr, 0, kPollMilliseconds, PollTimer);
    }
    return 0;
}

// Doesn't move the drive: it stops it and remembers the frame, which the next play without
// MCI_FROM starts from. If several targets are flagged, start comes before end and end before
// MCI_TO.
MCIERROR Seek(MCIDEVICEID id, Device& device, CdDrive& drive, DWORD_PTR flags, const MCI_SEEK_PARMS* parameters)
{
    std::vector<CdTrack> tracks;
    if (MCIERROR error = drive.ReadToc(tracks))
        return error;
    if (tracks.empty())
        return MCIERR_OUTOFRANGE;
    DWORD frame = 0;
    if (flags & MCI_SEEK_TO_START) {
        frame = tracks.front().start;
    } else if (flags & MCI_SEEK_TO_END) {
        // The disc's end is exclusive, so the last frame is one less.
        frame = DiscEnd(tracks) - 1;
    } else if (flags & MCI_TO) {
        if (!parameters)
            return MCIERR_NULL_PARAMETER_BLOCK;
        if (MCIERROR error = DecodePosition(device.format, tracks, parameters->dwTo, frame))
            return error;
        if (frame >= DiscEnd(tracks))
            return MCIERR_OUTOFRANGE;
    } else {
        return MCIERR_MISSING_PARAMETER;
    }
    // Stopping cuts off a running play, so its notice ends as aborted. The earlier returns leave
    // both play and notice alone.
    EndNotice(id, device, MCI_NOTIFY_ABORTED);
    if (MCIERROR error = drive.Stop())
        return error;
    device.seeked = true;
    device.seekFrame = frame;
    return 0;
}

MCIERROR Set(Device& device, DWORD_PTR flags, const MCI_SET_PARMS* parameters)
{
    // Checked first, so a call that combines a door flag with a time format changes nothing.
    if (flags & (MCI_SET_DOOR_OPEN | MCI_SET_DOOR_CLOSED))
        return MCIERR_UNSUPPORTED_FUNCTION;
    if (flags & MCI_SET_TIME_FORMAT) {
        if (!parameters)
            return MCIERR_NULL_PARAMETER_BLOCK;
        DWORD format = parameters->dwTimeFormat;
        // The encoders and DecodePosition treat whatever is neither milliseconds nor MSF as TMSF,
        // so a new format admitted here needs its own case there.
        if (format != MCI_FORMAT_MILLISECONDS && format != MCI_FORMAT_MSF && format != MCI_FORMAT_TMSF)
            return MCIERR_BAD_TIME_FORMAT;
        device.format = format;
    }
    return 0;
}

// Works in two stages: mode, readiness and time format need no track list and are answered even
// without a disc, while the other items read the list first.
MCIERROR Status(Device& device, CdDrive& drive, DWORD_PTR flags, MCI_STATUS_PARMS* parameters)
{
    if (!parameters)
        return MCIERR_NULL_PARAMETER_BLOCK;
    if (!(flags & MCI_STATUS_ITEM))
        return MCIERR_MISSING_PARAMETER;
    CdMode mode;
    DWORD position;
    if (MCIERROR error = drive.Status(mode, position))
        return error;
    switch (parameters->dwItem) {
    case MCI_STATUS_MODE:
        parameters->dwReturn = mode == CdMode::NoDisc ? MCI_MODE_NOT_READY
            : mode == CdMode::Playing                 ? MCI_MODE_PLAY
            : mode == CdMode::Paused                  ? MCI_MODE_PAUSE
                                                      : MCI_MODE_STOP;
        return 0;
    case MCI_STATUS_READY:
        parameters->dwReturn = mode != CdMode::NoDisc;
        return 0;
    case MCI_STATUS_TIME_FORMAT:
        parameters->dwReturn = device.format;
        return 0;
    default:
        break;
    }
    std::vector<CdTrack> tracks;
    MCIERROR error = drive.ReadToc(tracks);
    // Must come before the error check: a track list that can't be read means no medium here, not
    // a failed command.
    if (parameters->dwItem == MCI_STATUS_MEDIA_PRESENT) {
        parameters->dwReturn = !error && !tracks.empty();
        return 0;
    }
    if (error)
        return error;
    if (tracks.empty())
        return MCIERR_DEVICE_NOT_READY;
    // The track number is read only with MCI_TRACK. It is 1-based, so 0 is refused before the
    // subtraction below could wrap.
    const bool withTrack = flags & MCI_TRACK;
    if (withTrack && (parameters->dwTrack < 1 || parameters->dwTrack > tracks.size()))
        return MCIERR_OUTOFRANGE;
    const CdTrack* track = withTrack ? &tracks[parameters->dwTrack - 1] : nullptr;
    switch (parameters->dwItem) {
    case MCI_STATUS_NUMBER_OF_TRACKS:
        parameters->dwReturn = tracks.size();
        return 0;
    case MCI_STATUS_LENGTH:
        // Without a track, the length runs from the first track's start to the disc's end, leaving
        // out what lies before the first track.
        parameters->dwReturn = EncodeLength(device.format, track ? track->frames : DiscEnd(tracks) - tracks.front().start);
        return 0;
    // A track's start comes first, then the disc's start. After a seek the drive is merely
    // stopped, so the remembered target is reported in place of the drive's position until it
    // plays or pauses.
    case MCI_STATUS_POSITION:
        if (track)
            position = track->start;
        else if (flags & MCI_STATUS_START)
            position = tracks.front().start;
        else if (device.seeked && mode != CdMode::Playing && mode != CdMode::Paused)
            position = device.seekFrame;
        parameters->dwReturn = EncodePosition(device.format, tracks, position);
        return 0;
    case MCI_STATUS_CURRENT_TRACK:
        parameters->dwReturn = TrackOf(tracks, position);
        return 0;
    case MCI_CDA_STATUS_TYPE_TRACK:
        if (!track)
            return MCIERR_MISSING_PARAMETER;
        parameters->dwReturn = track->audio ? MCI_CDA_TRACK_AUDIO : MCI_CDA_TRACK_OTHER;
        return 0;
    default:
        return MCIERR_BAD_CONSTANT;
    }
}

// Fixed answers for a CD audio device; the drive isn't asked.
MCIERROR GetDevCaps(DWORD_PTR flags, MCI_GETDEVCAPS_PARMS* parameters)
{
    if (!parameters)
        return MCIERR_NULL_PARAMETER_BLOCK;
    if (!(flags & MCI_GETDEVCAPS_ITEM))
        return MCIERR_MISSING_PARAMETER;
    switch (parameters->dwItem) {
    case MCI_GETDEVCAPS_HAS_AUDIO:
    case MCI_GETDEVCAPS_CAN_PLAY:
        parameters->dwReturn = TRUE;
        return 0;
    case MCI_GETDEVCAPS_DEVICE_TYPE:
        parameters->dwReturn = MCI_DEVTYPE_CD_AUDIO;
        return 0;
    case MCI_GETDEVCAPS_CAN_RECORD:
    case MCI_GETDEVCAPS_HAS_VIDEO:
    case MCI_GETDEVCAPS_USES_FILES:
    case MCI_GETDEVCAPS_COMPOUND_DEVICE:
    case MCI_GETDEVCAPS_CAN_EJECT:
    case MCI_GETDEVCAPS_CAN_SAVE:
        parameters->dwReturn = FALSE;
        return 0;
    default:
        return MCIERR_BAD_CONSTANT;
    }
}

MCIERROR CopyText(const char* text, LPSTR buffer, DWORD size)
{
    if (!buffer || size == 0)
        return MCIERR_NULL_PARAMETER_BLOCK;
    std::snprintf(buffer, size, "%s", text);
    // The text is cut and still terminated when it doesn't fit, and the error tells the caller so.
    // "cdaudio" has 7 characters and needs a size of 8.
    return std::strlen(text) >= size ? MCIERR_PARAM_OVERFLOW : 0;
}

MCIERROR Sysinfo(DWORD_PTR flags, MCI_SYSINFO_PARMS* parameters)
{
    if (!parameters)
        return MCIERR_NULL_PARAMETER_BLOCK;
    // Type 0 is accepted as well as CD audio.
    if (parameters->wDeviceType != 0 && parameters->wDeviceType != MCI_DEVTYPE_CD_AUDIO)
        return MCIERR_INVALID_DEVICE_NAME;
    if (flags & MCI_SYSINFO_QUANTITY) {
        // With MCI_SYSINFO_OPEN this counts open ids, otherwise drives: 0 when the drive's name is
        // "none", else 1.
        DWORD count = (flags & MCI_SYSINFO_OPEN) ? static_cast<DWORD>(devices.size())
                                                 : std::strcmp(CdAudioDrive().Name(), "none") != 0;
        if (!parameters->lpstrReturn || parameters->dwRetSize < sizeof count)
            return MCIERR_PARAM_OVERFLOW;
        // The count goes into the text buffer as a binary DWORD, not as digits. Copying bytes
        // avoids relying on the buffer's alignment.
        std::memcpy(parameters->lpstrReturn, &count, sizeof count);
        return 0;
    }
    if (flags & MCI_SYSINFO_NAME) {
        if (parameters->dwNumber != 1)
            return MCIERR_OUTOFRANGE;
        return CopyText("cdaudio", parameters->lpstrReturn, parameters->dwRetSize);
    }
    return MCIERR_MISSING_PARAMETER;
}

MCIERROR Open(DWORD_PTR flags, MCI_OPEN_PARMS* parameters)
{
    if (!parameters)
        return MCIERR_NULL_PARAMETER_BLOCK;
    if (flags & MCI_OPEN_TYPE_ID) {
        // With a type id the pointer field holds a number in its low 16 bits and must not be read
        // as a string.
        if ((reinterpret_cast<DWORD_PTR>(parameters->lpstrDeviceType) & 0xFFFF) != MCI_DEVTYPE_CD_AUDIO)
            return MCIERR_INVALID_DEVICE_NAME;
    } else if (flags & MCI_OPEN_TYPE) {
        if (!parameters->lpstrDeviceType || strcasecmp(parameters->lpstrDeviceType, "cdaudio") != 0)
            return MCIERR_INVALID_DEVICE_NAME;
    } else {
        return MCIERR_INVALID_DEVICE_NAME;
    }
    // The drive is opened before an id is taken, so a failure leaves the table unchanged.
    if (MCIERROR error = CdAudioDrive().Open())
        return error;
    // Skips ids still in use and the two reserved values; the counter goes back to 1 where it
    // would reach MCI_ALL_DEVICE_ID.
    while (devices.count(nextId) || nextId == 0 || nextId == MCI_ALL_DEVICE_ID)
        nextId = nextId + 1 == MCI_ALL_DEVICE_ID ? 1 : nextId + 1;
    parameters->wDeviceID = nextId++;
    // Indexing alone creates the record, with MSF as its time format.
    devices[parameters->wDeviceID];
    return 0;
}

MCIERROR Command(MCIDEVICEID id, UINT message, DWORD_PTR flags, DWORD_PTR parameters)
{
    // Opening and system queries need no device, so they come before the id is looked up.
    if (message == MCI_OPEN)
        return Open(flags, reinterpret_cast<MCI_OPEN_PARMS*>(parameters));
    if (message == MCI_SYSINFO)
        return Sysinfo(flags, reinterpret_cast<MCI_SYSINFO_PARMS*>(parameters));
    // MCI_ALL_DEVICE_ID is never handed out, so a command sent to it ends here as an invalid id.
    auto found = devices.find(id);
    if (found == devices.end())
        return MCIERR_INVALID_DEVICE_ID;
    Device& device = found->second;
    CdDrive& drive = CdAudioDrive();
    switch (message) {
    case MCI_CLOSE:
        // The notice has to end before the erase, which destroys the record that device refers to.
        EndNotice(id, device, MCI_NOTIFY_ABORTED);
        drive.Close();
        devices.erase(found);
        return 0;
    case MCI_PLAY:
        return Play(id, device, drive, flags, reinterpret_cast<const MCI_PLAY_PARMS*>(parameters));
    case MCI_STOP:
        EndNotice(id, device, MCI_NOTIFY_ABORTED);
        // Forgets the seek target, so the next play without a start begins where the drive stands.
        device.seeked = false;
        return drive.Stop();
    case MCI_PAUSE:
        EndNotice(id, device, MCI_NOTIFY_ABORTED);
        return drive.Pause();
    // Pausing has already ended the notice, and resuming doesn't bring it back.
    case MCI_RESUME:
        return drive.Resume();
    case MCI_SEEK:
        return Seek(id, device, drive, flags, reinterpret_cast<const MCI_SEEK_PARMS*>(parameters));
    case MCI_SET:
        return Set(device, flags, reinterpret_cast<const MCI_SET_PARMS*>(parameters));
    case MCI_STATUS:
        return Status(device, drive, flags, reinterpret_cast<MCI_STATUS_PARMS*>(parameters));
    case MCI_GETDEVCAPS:
        return GetDevCaps(flags, reinterpret_cast<MCI_GETDEVCAPS_PARMS*>(parameters));
    case MCI_INFO: {
        auto* info = reinterpret_cast<MCI_INFO_PARMS*>(parameters);
        if (!info)
            return MCIERR_NULL_PARAMETER_BLOCK;
        if (!(flags & MCI_INFO_PRODUCT))
            return MCIERR_MISSING_PARAMETER;
        return CopyText("CD audio drive", info->lpstrReturn, info->dwRetSize);
    }
    // Accepted without effect.
    case MCI_BREAK:
        return 0;
    // Known commands that a CD can't carry out get a different error from unknown ones.
    case MCI_ESCAPE: case MCI_SPIN: case MCI_STEP: case MCI_RECORD: case MCI_SAVE: case MCI_CUE:
    case MCI_REALIZE: case MCI_WINDOW: case MCI_PUT: case MCI_WHERE: case MCI_FREEZE: case MCI_UNFREEZE:
    case MCI_LOAD: case MCI_CUT: case MCI_COPY: case MCI_PASTE: case MCI_UPDATE: case MCI_DELETE:
        return MCIERR_UNSUPPORTED_FUNCTION;
    default:
        return MCIERR_UNRECOGNIZED_COMMAND;
    }
}

struct ErrorText {
    MCIERROR error;
    const char* text;
};

// Searched by code; 0 has a text too, so success can be looked up like an error.
const ErrorText kErrorTexts[] = {
    { 0, "The specified command was carried out." },
    { MCIERR_INVALID_DEVICE_ID, "Invalid MCI device ID. Use the ID returned when opening the MCI device." },
    { MCIERR_UNRECOGNIZED_COMMAND, "The driver cannot recognize the specified command." },
    { MCIERR_HARDWARE, "There is a problem with your media device. Make sure it is working correctly." },
    { MCIERR_INVALID_DEVICE_NAME, "The specified device is not open or is not recognized by MCI." },
    { MCIERR_OUT_OF_MEMORY, "There is not enough memory available for this task." },
    { MCIERR_PARAM_OVERFLOW, "The output string was too large to fit in the return buffer." },
    { MCIERR_MISSING_PARAMETER, "The specified command requires a parameter. Please supply one." },
    { MCIERR_UNSUPPORTED_FUNCTION, "The MCI device you are using does not support the specified command." },
    { MCIERR_DEVICE_NOT_READY, "The device is not ready." },
    { MCIERR_OUTOFRANGE, "The specified parameter is out of range for the specified command." },
    { MCIERR_FLAGS_NOT_COMPATIBLE, "The specified parameters cannot be used together." },
    { MCIERR_BAD_CONSTANT, "The specified value for the parameter is not valid for this command." },
    { MCIERR_BAD_TIME_FORMAT, "The specified time format is not valid for this device." },
    { MCIERR_NULL_PARAMETER_BLOCK, "A null parameter block was passed to MCI." },
    { MCIERR_DEVICE_NOT_INSTALLED, "The specified device is not installed on the system." },
};

} // namespace

MCIERROR mciSendCommand(MCIDEVICEID device, UINT message, DWORD_PTR flags, DWORD_PTR parameters)
{
    std::lock_guard lock(tableMutex);
    MCIERROR error = Command(device, message, flags, parameters);
    // Runs after failed commands too, since a play can end the old notice and then fail to start.
    StopPollingWhenNothingWaits();
    // These commands are finished by now, so success is posted at once. A play is left out because
    // its notice waits for the end of the music.
    if (!error && message != MCI_PLAY && (flags & MCI_NOTIFY) && parameters) {
        auto* generic = reinterpret_cast<const MCI_GENERIC_PARMS*>(parameters);
        // For an open, the id passed in isn't the new device's; that one has just been written to
        // the block.
        MCIDEVICEID id = message == MCI_OPEN ? reinterpret_cast<const MCI_OPEN_PARMS*>(parameters)->wDeviceID : device;
        Notify(reinterpret_cast<HWND>(generic->dwCallback), MCI_NOTIFY_SUCCESSFUL, id);
    }
    return error;
}

MCIERROR mciSendCommandA(MCIDEVICEID device, UINT message, DWORD_PTR flags, DWORD_PTR parameters)
{
    return mciSendCommand(device, message, flags, parameters);
}

// The return value tells whether the code is known, even with no buffer to fill. An unknown code
// empties the text.
BOOL mciGetErrorString(MCIERROR error, LPSTR text, UINT size)
{
    for (const ErrorText& entry : kErrorTexts) {
        if (entry.error != error)
            continue;
        if (text && size > 0)
            std::snprintf(text, size, "%s", entry.text);
        return TRUE;
    }
    if (text && size > 0)
        text[0] = 0;
    return FALSE;
}

BOOL mciGetErrorStringA(MCIERROR error, LPSTR text, UINT size)
{
    return mciGetErrorString(error, text, size);
}

// Called by the timer. Ending a notice changes a record but removes none, so the loop over the
// table stays valid.
void mciPollNotices()
{
    std::lock_guard lock(tableMutex);
    bool waiting = false;
    for (auto& [id, device] : devices) {
        if (!device.pending)
            continue;
        CdMode mode;
        DWORD position;
        MCIERROR error = CdAudioDrive().Status(mode, position);
        // A stop within one second of the planned end counts as a full play: with an end at 20000
        // and 75 frames a second, position 19925 is successful and 19900 aborted. Modes not named
        // here keep the notice waiting.
        if (error || mode == CdMode::Failed || mode == CdMode::NoDisc)
            EndNotice(id, device, MCI_NOTIFY_FAILURE);
        else if (mode == CdMode::Completed)
            EndNotice(id, device, MCI_NOTIFY_SUCCESSFUL);
        else if (mode == CdMode::Stopped)
            // A drive that forgets a finished play reports it stopped: at its end, it played whole.
            EndNotice(id, device, position + kCdFramesPerSecond >= device.playTo ? MCI_NOTIFY_SUCCESSFUL : MCI_NOTIFY_ABORTED);
        else
            waiting = true;
    }
    if (!waiting)
        StopPollingWhenNothingWaits();
}
