#include "backends/AuxDevices.h"

#include <atomic>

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
    static NoAuxDevices none;
    AuxDevices* devices = installed.load();
    return devices ? *devices : none;
}

void UseAuxDevices(AuxDevices* devices)
{
    installed.store(devices);
}

} // namespace vivlet
