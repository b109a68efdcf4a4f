/*
 * Answers the aux calls from the device list behind Aux(), turning its true or false into MMSYSERR
 * codes. The volume calls go through VolumeDevice first, so a bad device number and a device
 * without volume support are told apart before the volume is touched.
 */
#include "win32/AuxVolume.h"

#include "backends/AuxDevices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using vivlet::Aux;

UINT auxGetNumDevs()
{
    return static_cast<UINT>(Aux().Count());
}

MMRESULT auxGetDevCaps(UINT_PTR device, LPAUXCAPS caps, UINT size)
{
    if (!caps)
        return MMSYSERR_INVALPARAM;
    vivlet::AuxDeviceCaps found;
    if (!Aux().Caps(device, found))
        return MMSYSERR_BADDEVICEID;
    AUXCAPS full {};
    std::snprintf(full.szPname, sizeof full.szPname, "%s", found.name.c_str());
    full.wTechnology = found.technology;
    full.dwSupport = found.support;
    // A size below the structure's gives the caller just the leading part; a larger one leaves the
    // rest of the buffer as it was.
    std::memcpy(caps, &full, std::min<size_t>(size, sizeof full));
    return MMSYSERR_NOERROR;
}

MMRESULT auxGetDevCapsA(UINT_PTR device, LPAUXCAPS caps, UINT size)
{
    return auxGetDevCaps(device, caps, size);
}

namespace {

MMRESULT VolumeDevice(UINT device)
{
    vivlet::AuxDeviceCaps caps;
    if (!Aux().Caps(device, caps))
        return MMSYSERR_BADDEVICEID;
    return (caps.support & AUXCAPS_VOLUME) ? MMSYSERR_NOERROR : MMSYSERR_NOTSUPPORTED;
}

} // namespace

MMRESULT auxGetVolume(UINT device, LPDWORD volume)
{
    if (!volume)
        return MMSYSERR_INVALPARAM;
    if (MMRESULT result = VolumeDevice(device))
        return result;
    return Aux().GetVolume(device, *volume) ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
}

MMRESULT auxSetVolume(UINT device, DWORD volume)
{
    if (MMRESULT result = VolumeDevice(device))
        return result;
    return Aux().SetVolume(device, volume) ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
}
