// The aux functions: the volume of the auxiliary audio devices (backends/AuxDevices.h).
#pragma once

#include "win32/WaveOut.h"

#ifndef MMSYSERR_BADDEVICEID
#define MMSYSERR_BADDEVICEID 2
#endif
#ifndef MMSYSERR_NOTSUPPORTED
#define MMSYSERR_NOTSUPPORTED 8
#endif

#define AUXCAPS_CDAUDIO 1
#define AUXCAPS_AUXIN 2
#define AUXCAPS_VOLUME 0x0001
#define AUXCAPS_LRVOLUME 0x0002
#define MAXPNAMELEN 32

struct AUXCAPS {
    WORD wMid;
    WORD wPid;
    UINT vDriverVersion;
    CHAR szPname[MAXPNAMELEN];
    WORD wTechnology;
    WORD wReserved1;
    DWORD dwSupport;
};
typedef AUXCAPS AUXCAPSA;
typedef AUXCAPS* LPAUXCAPS;

UINT auxGetNumDevs();
// MMSYSERR_BADDEVICEID for a device past the end; the caps are cut to size.
MMRESULT auxGetDevCaps(UINT_PTR device, LPAUXCAPS caps, UINT size);
MMRESULT auxGetDevCapsA(UINT_PTR device, LPAUXCAPS caps, UINT size);
// MMSYSERR_NOTSUPPORTED for a device without a volume.
MMRESULT auxGetVolume(UINT device, LPDWORD volume);
MMRESULT auxSetVolume(UINT device, DWORD volume);
