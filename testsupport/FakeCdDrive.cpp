/*
 * Plays a pretend disc by arithmetic on the audio backend's clock: no timer runs, and Advance
 * brings the mode and position up to date when a call needs them. Play and Resume note a start
 * frame and a start time, from which Advance works out the rest. Operations that return an error
 * code first look for an injected one, and finding it they return before they touch the disc, mode
 * or position. The second class answers by index from a list of devices that the test can also
 * reach directly.
 */
#include "FakeCdDrive.h"

#include "backends/AudioBackend.h"
#include "win32/Mci.h"

using vivlet::CdMode;
using vivlet::kCdFramesPerSecond;

FakeCdDrive::FakeCdDrive()
{
    vivlet::UseCdDrive(this);
}

FakeCdDrive::~FakeCdDrive()
{
    vivlet::UseCdDrive(nullptr);
}

void FakeCdDrive::Insert(const std::vector<DWORD>& frames, const std::vector<DWORD>& data)
{
    m_tracks.clear();
    DWORD start = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        bool audio = true;
        // Numbers in data count from 1 and i from 0. Lengths 300, 450 and 200 with data {2} give
        // starts 0, 300 and 750, the middle track not audio.
        for (DWORD number : data)
            audio = audio && number != i + 1;
        m_tracks.push_back({ start, frames[i], audio });
        start += frames[i];
    }
    m_mode = CdMode::Stopped;
    m_position = 0;
}

void FakeCdDrive::Eject()
{
    m_tracks.clear();
    m_mode = CdMode::NoDisc;
}

void FakeCdDrive::FailNext(Op op, DWORD error)
{
    // One error is held per operation: a second call before the first is used up replaces it.
    m_failures[op] = error;
}

DWORD FakeCdDrive::Injected(Op op)
{
    auto found = m_failures.find(op);
    if (found == m_failures.end())
        return 0;
    // The error is copied out first because erasing the entry invalidates the iterator.
    DWORD error = found->second;
    m_failures.erase(found);
    return error;
}

void FakeCdDrive::Advance()
{
    if (m_mode != CdMode::Playing)
        return;
    DWORD elapsed = vivlet::Audio().Now() - m_startedAt;
    // The product is taken in 64 bits and before the division, so a long play neither overflows
    // nor loses part seconds. At 75 frames a second, 2000 ms after a start at frame 300 gives 450.
    uint64_t position = m_startedFrom + uint64_t(elapsed) * kCdFramesPerSecond / 1000;
    if (position >= m_to) {
        m_position = m_to;
        m_mode = CdMode::Completed;
    } else {
        m_position = static_cast<DWORD>(position);
    }
}

void FakeCdDrive::FinishNow()
{
    Advance();
    if (m_mode == CdMode::Playing)
        m_mode = CdMode::Completed;
}

void FakeCdDrive::StopAtTheEnd()
{
    Advance();
    if (m_mode != CdMode::Playing && m_mode != CdMode::Completed)
        return;
    m_position = m_to;
    m_mode = CdMode::Stopped;
}

void FakeCdDrive::BreakDown()
{
    Advance();
    m_mode = CdMode::Failed;
}

DWORD FakeCdDrive::Open()
{
    if (DWORD error = Injected(Op::Open))
        return error;
    ++m_opens;
    ++m_openCount;
    return 0;
}

void FakeCdDrive::Close()
{
    // A surplus Close is ignored, so the count never drops below zero.
    if (m_openCount > 0)
        --m_openCount;
}

DWORD FakeCdDrive::ReadToc(std::vector<vivlet::CdTrack>& tracks)
{
    if (DWORD error = Injected(Op::ReadToc))
        return error;
    if (m_mode == CdMode::NoDisc)
        return MCIERR_DEVICE_NOT_READY;
    tracks = m_tracks;
    return 0;
}

DWORD FakeCdDrive::Play(DWORD from, DWORD to)
{
    if (DWORD error = Injected(Op::Play))
        return error;
    if (m_mode == CdMode::NoDisc)
        return MCIERR_DEVICE_NOT_READY;
    m_plays.push_back({ from, to });
    m_mode = CdMode::Playing;
    m_position = m_startedFrom = from;
    m_to = to;
    m_startedAt = vivlet::Audio().Now();
    return 0;
}

DWORD FakeCdDrive::Pause()
{
    if (DWORD error = Injected(Op::Pause))
        return error;
    // Settling the clock first fixes the position of the pause, and a play that has already run
    // out stays Completed instead of turning into Paused.
    Advance();
    if (m_mode == CdMode::Playing)
        m_mode = CdMode::Paused;
    return 0;
}

DWORD FakeCdDrive::Resume()
{
    if (DWORD error = Injected(Op::Resume))
        return error;
    if (m_mode == CdMode::Paused) {
        m_mode = CdMode::Playing;
        // Counting starts afresh from the paused frame, so the time spent paused is not played;
        // m_to still holds the end of the original play.
        m_startedFrom = m_position;
        m_startedAt = vivlet::Audio().Now();
    }
    return 0;
}

DWORD FakeCdDrive::Stop()
{
    if (DWORD error = Injected(Op::Stop))
        return error;
    Advance();
    if (m_mode != CdMode::NoDisc)
        m_mode = CdMode::Stopped;
    return 0;
}

DWORD FakeCdDrive::Status(CdMode& mode, DWORD& position)
{
    if (DWORD error = Injected(Op::Status))
        return error;
    Advance();
    mode = m_mode;
    position = m_position;
    return 0;
}

FakeAuxDevices::FakeAuxDevices(std::vector<Device> devices) : devices(std::move(devices))
{
    vivlet::UseAuxDevices(this);
}

FakeAuxDevices::~FakeAuxDevices()
{
    vivlet::UseAuxDevices(nullptr);
}

bool FakeAuxDevices::Caps(size_t index, vivlet::AuxDeviceCaps& caps)
{
    if (index >= devices.size())
        return false;
    caps = devices[index].caps;
    return true;
}

bool FakeAuxDevices::GetVolume(size_t index, DWORD& volume)
{
    if (index >= devices.size())
        return false;
    volume = devices[index].volume;
    return true;
}

bool FakeAuxDevices::SetVolume(size_t index, DWORD volume)
{
    if (index >= devices.size())
        return false;
    devices[index].volume = volume;
    return true;
}
