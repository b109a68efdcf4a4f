// A CD drive for tests: a disc of tracks laid end to end from frame 0, played on the sound
// device's clock (ManualAudio moves it by hand); errors injected per operation; every play
// recorded.
#pragma once

#include "backends/AuxDevices.h"
#include "backends/CdDrive.h"

#include <map>
#include <vector>

class FakeCdDrive : public vivlet::CdDrive {
public:
    enum class Op { Open, ReadToc, Play, Pause, Resume, Stop, Status };
    struct PlayCall {
        DWORD from;
        DWORD to;
    };

    // Installs itself as the process's drive until it goes.
    FakeCdDrive();
    ~FakeCdDrive() override;

    const char* Name() const override { return "fake"; }
    DWORD Open() override;
    void Close() override;
    DWORD ReadToc(std::vector<vivlet::CdTrack>& tracks) override;
    DWORD Play(DWORD from, DWORD to) override;
    DWORD Pause() override;
    DWORD Resume() override;
    DWORD Stop() override;
    DWORD Status(vivlet::CdMode& mode, DWORD& position) override;

    // The disc: one track per length in frames; audio unless listed in data (1-based numbers).
    void Insert(const std::vector<DWORD>& frames, const std::vector<DWORD>& data = {});
    void Eject();
    // The next call of the operation answers the error.
    void FailNext(Op op, DWORD error);
    // The play ends now, at its end or in a device error.
    void FinishNow();
    // The play runs to its end, and the drive then reports itself stopped, not completed.
    void StopAtTheEnd();
    void BreakDown();

    const std::vector<PlayCall>& Plays() const { return m_plays; }
    int Opens() const { return m_opens; }
    bool IsOpen() const { return m_openCount > 0; }
    DWORD TrackStart(DWORD track) const { return m_tracks.at(track - 1).start; }

private:
    DWORD Injected(Op op);
    void Advance();

    std::vector<vivlet::CdTrack> m_tracks;
    std::map<Op, DWORD> m_failures;
    std::vector<PlayCall> m_plays;
    vivlet::CdMode m_mode = vivlet::CdMode::NoDisc;
    DWORD m_position = 0;
    DWORD m_to = 0;
    DWORD m_startedAt = 0;
    DWORD m_startedFrom = 0;
    int m_opens = 0;
    int m_openCount = 0;
};

// Aux devices for tests: their caps and volumes as the test sets them. Installs itself until it
// goes.
class FakeAuxDevices : public vivlet::AuxDevices {
public:
    struct Device {
        vivlet::AuxDeviceCaps caps;
        DWORD volume = 0;
    };
    explicit FakeAuxDevices(std::vector<Device> devices);
    ~FakeAuxDevices() override;

    size_t Count() override { return devices.size(); }
    bool Caps(size_t index, vivlet::AuxDeviceCaps& caps) override;
    bool GetVolume(size_t index, DWORD& volume) override;
    bool SetVolume(size_t index, DWORD volume) override;

    std::vector<Device> devices;
};
