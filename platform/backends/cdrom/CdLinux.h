// A CD drive through the kernel's CD-ROM ioctls: the table of contents, play, pause and stop of
// audio the drive plays itself (no digital extraction), and its state from the subchannel. The
// port is the seam the tests record and answer.
#pragma once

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

} // namespace vivlet
