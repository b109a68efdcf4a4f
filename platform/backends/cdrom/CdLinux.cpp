/*
 * Drives a CD-ROM device through an injected port, once as an audio player and once as a volume
 * control. The player keeps one descriptor between a counted Open and Close, and its other calls
 * fail while there is none. The volume side holds nothing open: each query or change opens the
 * drive, uses it and closes it again. Both accept a device after it has answered the capability
 * request.
 */
#include "backends/cdrom/CdLinux.h"

#include "win32/Mci.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace vivlet {

namespace {

class SystemPort : public CdromPort {
public:
    // O_NONBLOCK lets the drive open with no disc in it.
    int Open(const char* path) override { return ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC); }
    int Ioctl(int fd, unsigned long request, void* argument) override { return ::ioctl(fd, request, argument); }
    void Close(int fd) override { ::close(fd); }
};

// Absolute addresses count the two seconds before the program area.
constexpr DWORD kLeadIn = 2 * kCdFramesPerSecond;

// Splits a frame address into minute, second and frame. At 75 frames a second, frame 0 becomes
// 150, which is 0:02:00, and frame 4500 becomes 4650, which is 1:02:00.
void ToMsf(DWORD frame, unsigned char& minute, unsigned char& second, unsigned char& rest)
{
    frame += kLeadIn;
    minute = static_cast<unsigned char>(frame / (60 * kCdFramesPerSecond));
    second = static_cast<unsigned char>(frame / kCdFramesPerSecond % 60);
    rest = static_cast<unsigned char>(frame % kCdFramesPerSecond);
}

} // namespace

CdromPort& SystemCdromPort()
{
    static SystemPort port;
    return port;
}

CdLinux::~CdLinux()
{
    if (m_fd >= 0)
        m_port.Close(m_fd);
}

// Opens nest: the first takes the descriptor and later ones just raise the count. A failed open
// leaves the count alone, so it needs no Close.
DWORD CdLinux::Open()
{
    if (m_fd < 0) {
        m_fd = m_port.Open(m_path.c_str());
        if (m_fd < 0)
            return MCIERR_DEVICE_NOT_INSTALLED;
        // A device that is not a CD drive answers no drive capabilities.
        if (m_port.Ioctl(m_fd, CDROM_GET_CAPABILITY, nullptr) < 0) {
            m_port.Close(m_fd);
            m_fd = -1;
            return MCIERR_DEVICE_NOT_INSTALLED;
        }
    }
    ++m_opens;
    return 0;
}

// The descriptor goes with the last matching Close; a surplus Close does nothing.
void CdLinux::Close()
{
    if (m_opens > 0 && --m_opens == 0 && m_fd >= 0) {
        m_port.Close(m_fd);
        m_fd = -1;
    }
}

// Use the tracks only when this returns 0, since a failure midway leaves those read so far without
// lengths.
DWORD CdLinux::ReadToc(std::vector<CdTrack>& tracks)
{
    tracks.clear();
    if (m_fd < 0)
        return MCIERR_DEVICE_NOT_INSTALLED;
    cdrom_tochdr header {};
    if (m_port.Ioctl(m_fd, CDROMREADTOCHDR, &header) < 0)
        return MCIERR_DEVICE_NOT_READY;
    if (header.cdth_trk0 < 1 || header.cdth_trk1 < header.cdth_trk0 || header.cdth_trk1 > 99)
        return MCIERR_HARDWARE;
    std::vector<DWORD> starts;
    // The loop runs one step past the last track to read the lead-out, so there is one more start
    // than there are tracks.
    for (int track = header.cdth_trk0; track <= header.cdth_trk1 + 1; ++track) {
        cdrom_tocentry entry {};
        entry.cdte_track = static_cast<unsigned char>(track > header.cdth_trk1 ? CDROM_LEADOUT : track);
        entry.cdte_format = CDROM_LBA;
        if (m_port.Ioctl(m_fd, CDROMREADTOCENTRY, &entry) < 0)
            return MCIERR_HARDWARE;
        if (entry.cdte_addr.lba < 0 || (!starts.empty() && static_cast<DWORD>(entry.cdte_addr.lba) < starts.back()))
            return MCIERR_HARDWARE;
        starts.push_back(static_cast<DWORD>(entry.cdte_addr.lba));
        if (track <= header.cdth_trk1)
            tracks.push_back({ starts.back(), 0, !(entry.cdte_ctrl & CDROM_DATA_TRACK) });
    }
    // A track ends where the next begins: starts 0, 15000 and 40000 give lengths 15000 and 25000.
    for (size_t i = 0; i < tracks.size(); ++i)
        tracks[i].frames = starts[i + 1] - starts[i];
    return 0;
}

// Plays the half-open range from `from` up to but not including `to`; an empty range is refused,
// which also keeps `to - 1` from wrapping.
DWORD CdLinux::Play(DWORD from, DWORD to)
{
    if (m_fd < 0)
        return MCIERR_DEVICE_NOT_INSTALLED;
    if (to <= from)
        return MCIERR_OUTOFRANGE;
    // The end address is the last frame played.
    cdrom_msf msf {};
    ToMsf(from, msf.cdmsf_min0, msf.cdmsf_sec0, msf.cdmsf_frame0);
    ToMsf(to - 1, msf.cdmsf_min1, msf.cdmsf_sec1, msf.cdmsf_frame1);
    return m_port.Ioctl(m_fd, CDROMPLAYMSF, &msf) < 0 ? MCIERR_HARDWARE : 0;
}

DWORD CdLinux::Simple(unsigned long request)
{
    if (m_fd < 0)
        return MCIERR_DEVICE_NOT_INSTALLED;
    return m_port.Ioctl(m_fd, request, nullptr) < 0 ? MCIERR_HARDWARE : 0;
}

DWORD CdLinux::Pause() { return Simple(CDROMPAUSE); }
DWORD CdLinux::Resume() { return Simple(CDROMRESUME); }
DWORD CdLinux::Stop() { return Simple(CDROMSTOP); }

// A drive that cannot answer for its subchannel counts as having no disc, which is a state and not
// an error, so the call still returns 0.
DWORD CdLinux::Status(CdMode& mode, DWORD& position)
{
    mode = CdMode::NoDisc;
    position = 0;
    if (m_fd < 0)
        return MCIERR_DEVICE_NOT_INSTALLED;
    cdrom_subchnl channel {};
    channel.cdsc_format = CDROM_LBA;
    if (m_port.Ioctl(m_fd, CDROMSUBCHNL, &channel) < 0)
        return 0;
    switch (channel.cdsc_audiostatus) {
    case CDROM_AUDIO_PLAY: mode = CdMode::Playing; break;
    case CDROM_AUDIO_PAUSED: mode = CdMode::Paused; break;
    case CDROM_AUDIO_COMPLETED: mode = CdMode::Completed; break;
    case CDROM_AUDIO_ERROR: mode = CdMode::Failed; break;
    default: mode = CdMode::Stopped; break;
    }
    position = channel.cdsc_absaddr.lba < 0 ? 0 : static_cast<DWORD>(channel.cdsc_absaddr.lba);
    return 0;
}

// The caller closes the descriptor it gets.
int CdVolumeLinux::OpenDrive()
{
    int fd = m_port.Open(m_path.c_str());
    if (fd >= 0 && m_port.Ioctl(fd, CDROM_GET_CAPABILITY, nullptr) < 0) {
        m_port.Close(fd);
        return -1;
    }
    return fd;
}

size_t CdVolumeLinux::Count()
{
    int fd = OpenDrive();
    if (fd < 0)
        return 0;
    m_port.Close(fd);
    return 1;
}

bool CdVolumeLinux::Caps(size_t index, AuxDeviceCaps& caps)
{
    if (index != 0 || Count() == 0)
        return false;
    caps.name = "CD Audio";
    caps.technology = 1; // AUXCAPS_CDAUDIO
    caps.support = 0x1 | 0x2; // AUXCAPS_VOLUME | AUXCAPS_LRVOLUME
    return true;
}

bool CdVolumeLinux::GetVolume(size_t index, DWORD& volume)
{
    int fd = index == 0 ? OpenDrive() : -1;
    if (fd < 0)
        return false;
    cdrom_volctrl levels {};
    bool ok = m_port.Ioctl(fd, CDROMVOLREAD, &levels) == 0;
    m_port.Close(fd);
    // Multiplying by 0x101 stretches a byte over 16 bits, so 0x80 becomes 0x8080 and 0xFF becomes
    // 0xFFFF. Left goes in the low word, right in the high one.
    if (ok)
        volume = static_cast<DWORD>(levels.channel0) * 0x101 | static_cast<DWORD>(levels.channel1) * 0x101 << 16;
    return ok;
}

bool CdVolumeLinux::SetVolume(size_t index, DWORD volume)
{
    int fd = index == 0 ? OpenDrive() : -1;
    if (fd < 0)
        return false;
    // The channels beyond the first two keep their levels.
    cdrom_volctrl levels {};
    // The levels are read first because the write sets all channels together. If the read fails
    // nothing is written.
    bool ok = m_port.Ioctl(fd, CDROMVOLREAD, &levels) == 0;
    // The high byte of each word is the drive's level: 0xC0008000 sets left to 0x80 and right to
    // 0xC0.
    levels.channel0 = static_cast<unsigned char>((volume & 0xFFFF) >> 8);
    levels.channel1 = static_cast<unsigned char>(volume >> 24);
    ok = ok && m_port.Ioctl(fd, CDROMVOLCTRL, &levels) == 0;
    m_port.Close(fd);
    return ok;
}

} // namespace vivlet
