// The auxiliary audio devices beside the sound device (CD audio output, line input), whose volume
// the aux functions set. This system keeps no mixer of its own: by default the one device is the
// CD drive's audio output (none without a drive). Tests install devices of their own with
// UseAuxDevices.
#pragma once

#include "win32/WinTypes.h"

#include <cstddef>
#include <string>

namespace vivlet {

struct AuxDeviceCaps {
    std::string name;
    WORD technology = 0; // AUXCAPS_CDAUDIO, AUXCAPS_AUXIN
    DWORD support = 0;   // AUXCAPS_VOLUME, AUXCAPS_LRVOLUME
};

class AuxDevices {
public:
    virtual ~AuxDevices() = default;
    virtual size_t Count() = 0;
    // Each answers false for an index past the end.
    virtual bool Caps(size_t index, AuxDeviceCaps& caps) = 0;
    // Volume: left channel in the low word, right in the high word.
    virtual bool GetVolume(size_t index, DWORD& volume) = 0;
    virtual bool SetVolume(size_t index, DWORD volume) = 0;
};

// The process's aux devices: those installed, else the CD drive's volume.
AuxDevices& Aux();
// From now on the process uses these devices (owned by the caller); null goes back to none.
void UseAuxDevices(AuxDevices* devices);

} // namespace vivlet
