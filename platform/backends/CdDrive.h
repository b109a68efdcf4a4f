// The CD drive under the media control interface. Addresses are frames from the start of the
// disc's program area (75 frames a second). Operations answer an MCI error code, 0 for success.
// `VIVLET_CDROM` names the drive's device (default /dev/cdrom); "none" means no drive. Tests
// install their own drive with UseCdDrive.
#pragma once

#include "win32/WinTypes.h"

#include <vector>

namespace vivlet {

constexpr DWORD kCdFramesPerSecond = 75;

struct CdTrack {
    DWORD start = 0;  // first frame
    DWORD frames = 0; // length
    bool audio = true;
};

enum class CdMode {
    NoDisc,    // the drive is there, no readable disc
    Stopped,   // nothing playing, and no play ended by itself since the last play
    Playing,
    Paused,
    Completed, // the last play reached its end
    Failed,    // the last play ended in an error
};

class CdDrive {
public:
    virtual ~CdDrive() = default;

    virtual const char* Name() const = 0;
    // MCIERR_DEVICE_NOT_INSTALLED when there is no drive.
    virtual DWORD Open() = 0;
    virtual void Close() = 0;
    // The disc's tracks in order; track n is tracks[n - 1].
    virtual DWORD ReadToc(std::vector<CdTrack>& tracks) = 0;
    // Plays frames from up to, not including, to.
    virtual DWORD Play(DWORD from, DWORD to) = 0;
    virtual DWORD Pause() = 0;
    virtual DWORD Resume() = 0;
    virtual DWORD Stop() = 0;
    virtual DWORD Status(CdMode& mode, DWORD& position) = 0;
};

// The process's CD drive, made on first use.
CdDrive& CdAudioDrive();
// From now on the process uses this drive (owned by the caller); null goes back to the one
// VIVLET_CDROM names. Only while no MCI device is open.
void UseCdDrive(CdDrive* drive);
// The drive of a machine without one: every open fails.
CdDrive& NoCdDrive();

} // namespace vivlet
