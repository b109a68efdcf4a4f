/*
 * Decides which auxiliary devices the process sees. Each call to Aux() tries the installed pointer
 * first, then falls back to the CD drive's volume, or to an empty device list when VIVLET_CDROM is
 * "none".
 */
#include "backends/AuxDevices.h"

#include "backends/cdrom/CdLinux.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace vivlet {

namespace {

class NoAuxDevices : public AuxDevices {
public:
    size_t Count() override { return 0; }
    bool Caps(size_t, AuxDeviceCaps&) override { return false; }
    bool GetVolume(size_t, DWORD&) override { return false; }
    bool SetVolume(size_t, DWORD) override { return false; }
};

std::atomic<AuxDevices*> installed { nullptr };

} // namespace

AuxDevices& Aux()
{
    AuxDevices* devices = installed.load();
    if (devices)
        return *devices;
    // The CD drive's own volume, where VIVLET_CDROM (or /dev/cdrom) names a drive.
    static NoAuxDevices none;
    // The path is fixed when this static is first built; an unset or empty variable gives
    // /dev/cdrom.
    static CdVolumeLinux drive([] {
        const char* path = std::getenv("VIVLET_CDROM");
        return std::string(path && *path ? path : "/dev/cdrom");
    }(), SystemCdromPort());
    const char* path = std::getenv("VIVLET_CDROM");
    if (path && !std::strcmp(path, "none"))
        return none;
    return drive;
}

void UseAuxDevices(AuxDevices* devices)
{
    installed.store(devices);
}

} // namespace vivlet
