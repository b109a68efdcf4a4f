/*
 * Counts the users of one device list, with the count and the list guarded by the same mutex. The
 * constructor fills the list when the count leaves 0 and the destructor empties it when the count
 * is back at 0. Outside that span the static functions find no devices, so setting does nothing
 * and reading answers 0.
 */
#include "runtime/CDVolume.h"

#include "win32/AuxVolume.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

constexpr size_t kMaxDevices = 10;

struct KeptDevice {
    UINT id;
    DWORD support;
    DWORD volume;
};

std::mutex volumeMutex;
int users = 0;
std::vector<KeptDevice> kept;

void Enumerate()
{
    kept.clear();
    UINT count = auxGetNumDevs();
    // The limit counts kept devices, not ids, so skipped devices take no room.
    for (UINT id = 0; id < count && kept.size() < kMaxDevices; ++id) {
        AUXCAPS caps {};
        if (auxGetDevCaps(id, &caps, sizeof caps) != MMSYSERR_NOERROR)
            continue;
        if (!(caps.wTechnology & (AUXCAPS_CDAUDIO | AUXCAPS_AUXIN)))
            continue;
        DWORD volume = 0;
        if (caps.dwSupport & AUXCAPS_VOLUME)
            auxGetVolume(id, &volume);
        kept.push_back({ id, caps.dwSupport, volume });
    }
}

} // namespace

CDVolume::CDVolume()
{
    std::lock_guard lock(volumeMutex);
    // Later users must not enumerate again: they would note an already changed volume as the one
    // to give back.
    if (users++ == 0)
        Enumerate();
}

CDVolume::~CDVolume()
{
    std::lock_guard lock(volumeMutex);
    if (--users > 0)
        return;
    for (const KeptDevice& device : kept)
        if (device.support & AUXCAPS_VOLUME)
            auxSetVolume(device.id, device.volume);
    kept.clear();
}

void CDVolume::SetVolume(short percent, int permanent)
{
    std::lock_guard lock(volumeMutex);
    // Beyond 0 to 100 the channel value would wrap.
    DWORD level = static_cast<DWORD>(std::clamp<int>(percent, 0, 100)) * 65535 / 100;
    // Each 16-bit half is one channel: 50 percent gives 3276750 / 100 = 32767, so both halves hold
    // 0x7FFF.
    DWORD volume = level | (level << 16);
    for (KeptDevice& device : kept) {
        if (!(device.support & AUXCAPS_VOLUME))
            continue;
        auxSetVolume(device.id, volume);
        // Replacing the noted volume makes the destructor send this one instead of the earlier
        // one.
        if (permanent)
            device.volume = volume;
    }
}

int CDVolume::GetVolume()
{
    std::lock_guard lock(volumeMutex);
    if (kept.empty() || !(kept.front().support & AUXCAPS_VOLUME))
        return 0;
    DWORD volume = 0;
    auxGetVolume(kept.front().id, &volume);
    // Takes the high byte of the low half, the left channel, and rounds down: 0x7FFF gives 127 *
    // 100 / 256 = 49.
    return static_cast<int>((volume >> 8) & 0xFF) * 100 / 256;
}
