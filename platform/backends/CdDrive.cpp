/*
 * Decides which CD drive the process uses and builds the Linux one on demand. An installed drive
 * wins over the environment; after it, "none" gives a drive that answers its operations with an
 * error code. One mutex guards both pointers while the choice is made, but not the use of the
 * drive returned.
 */
#include "backends/CdDrive.h"

#include "backends/cdrom/CdLinux.h"
#include "win32/Mci.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace vivlet {

namespace {

class CdNone : public CdDrive {
public:
    const char* Name() const override { return "none"; }
    DWORD Open() override { return MCIERR_DEVICE_NOT_INSTALLED; }
    void Close() override { }
    DWORD ReadToc(std::vector<CdTrack>&) override { return MCIERR_DEVICE_NOT_INSTALLED; }
    DWORD Play(DWORD, DWORD) override { return MCIERR_DEVICE_NOT_INSTALLED; }
    DWORD Pause() override { return MCIERR_DEVICE_NOT_INSTALLED; }
    DWORD Resume() override { return MCIERR_DEVICE_NOT_INSTALLED; }
    DWORD Stop() override { return MCIERR_DEVICE_NOT_INSTALLED; }
    DWORD Status(CdMode&, DWORD&) override { return MCIERR_DEVICE_NOT_INSTALLED; }
};

std::mutex driveMutex;
CdDrive* installed = nullptr;
std::unique_ptr<CdDrive> chosen;

} // namespace

CdDrive& NoCdDrive()
{
    static CdNone none;
    return none;
}

CdDrive& CdAudioDrive()
{
    std::lock_guard lock(driveMutex);
    if (installed)
        return *installed;
    const char* path = std::getenv("VIVLET_CDROM");
    if (path && !std::strcmp(path, "none"))
        return NoCdDrive();
    // Built once and kept while another drive is installed, so earlier references stay valid and
    // the device path stays that of the first call.
    if (!chosen)
        chosen = std::make_unique<CdLinux>(path && *path ? path : "/dev/cdrom", SystemCdromPort());
    return *chosen;
}

void UseCdDrive(CdDrive* drive)
{
    std::lock_guard lock(driveMutex);
    installed = drive;
}

} // namespace vivlet
