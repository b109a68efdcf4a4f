// A CD drive through the kernel's CD-ROM ioctls: the table of contents, play, pause and stop of
// audio the drive plays itself (no digital extraction), and its state from the subchannel. The
// port is the seam the tests record and answer.
#pragma once

#include "backends/AuxDevices.h"
#include "backends/CdDrive.h"

#include <string>

namespace vivlet {

class CdromPort {
public:
    virtual ~CdromPort() = default;
    // A descriptor, or -1.
    virtual int Open(const char* path) = 0;
    virtual int Ioctl(int fd, unsigned long request, void* argument) = 0;
    virtual void Close(int fd) = 0;
};

// open(O_RDONLY | O_NONBLOCK), ioctl and close.
CdromPort& SystemCdromPort();

class CdLinux : public CdDrive {
public:
    CdLinux(std::string path, CdromPort& port) : m_path(std::move(path)), m_port(port) { }
    ~CdLinux() override;

    const char* Name() const override { return "linux"; }
    // Without the device (or without a drive behind it) the drive answers as none.
    DWORD Open() override;
    void Close() override;
    DWORD ReadToc(std::vector<CdTrack>& tracks) override;
    DWORD Play(DWORD from, DWORD to) override;
    DWORD Pause() override;
    DWORD Resume() override;
    DWORD Stop() override;
    DWORD Status(CdMode& mode, DWORD& position) override;

private:
    DWORD Simple(unsigned long request);

    std::string m_path;
    CdromPort& m_port;
    int m_fd = -1;
    int m_opens = 0;
};

// The CD drive's audio output as the one aux device: its volume is the drive's own, read and set
// through the kernel's CD-ROM volume ioctls (0-255 per channel; left and right are the first
// two). Without the drive there is no device.
class CdVolumeLinux : public AuxDevices {
public:
    CdVolumeLinux(std::string path, CdromPort& port) : m_path(std::move(path)), m_port(port) { }

    size_t Count() override;
    bool Caps(size_t index, AuxDeviceCaps& caps) override;
    bool GetVolume(size_t index, DWORD& volume) override;
    bool SetVolume(size_t index, DWORD volume) override;

private:
    // A descriptor of the drive, or -1.
    int OpenDrive();

    std::string m_path;
    CdromPort& m_port;
};

} // namespace vivlet
