/*
 * Plays the audio tracks of a CD through MCI. PlayTracks builds the track list, PlayNext picks
 * from it and PlayTrack starts the track with a notification to the player's window. OnNotify
 * answers a successful end with Continue, which goes on to the next track or takes up an
 * interrupted one. An error other than a failed Open closes the player through OnMciError, so
 * m_closed is tested again after device calls.
 */
#include "runtime/CDAudio.h"

#include "core/DummyWindow.h"
#include "runtime/EngineRandom.h"

#include "QXDebugMonitor.h"
#include "backends/AudioBackend.h"
#include "win32/Messages.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {
constexpr const char* kChannel = "VivletDLL_MCI";
// 99 tracks and the terminator.
constexpr size_t kMaxListEntries = 100;
constexpr DWORD kContinueMargin = 5000;
}

// Marks an operation of the player; the outermost one calls a due close-notify handler last.
class CDAudio::Call {
public:
    explicit Call(CDAudio& audio) : m_audio(audio) { ++m_audio.m_depth; }
    ~Call()
    {
        if (--m_audio.m_depth > 0 || !m_audio.m_notifyDue)
            return;
        // The flag is cleared and the handler copied before the call, and nothing of the player is
        // touched after it, because the handler may destroy the player.
        m_audio.m_notifyDue = false;
        if (CloseNotifyHandler handler = m_audio.m_closeNotify)
            handler();
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

private:
    CDAudio& m_audio;
};

CDAudio::CDAudio()
{
    Call call(*this);
    if (Open(MCI_DEVTYPE_CD_AUDIO, 0))
        return;
    m_closed = 0;
    Set(MCI_FORMAT_TMSF);
    EngineSrand(Now());
    if (m_window) {
        m_window->SetOnMessage<CDAudio>(MM_MCINOTIFY, &CDAudio::OnNotify);
        m_window->SetOnMessage<CDAudio>(WM_CLOSE, &CDAudio::OnClose);
    }
}

CDAudio::~CDAudio()
{
    // The host is ending the player: a failing stop or close must not call the handler, which
    // may end the player again.
    m_closeNotify = nullptr;
    m_notifyDue = false;
    Mci::Stop();
    Mci::Close();
    m_tracks.clear();
}

DWORD CDAudio::Now() const
{
    return vivlet::Audio().Now();
}

void CDAudio::WindowDestroyed()
{
    Call call(*this);
    // Cleared first, so that no later command names the lost window for its notification.
    m_hwnd = nullptr;
    CloseDown();
}

void CDAudio::OnMciError(const char* command, unsigned long, char*)
{
    if (!std::strcmp(command, "Open")) {
        QXDebugMonitor(kChannel, "CDAudio::OnMciError Open not successful");
        return;
    }
    CloseDown();
}

void CDAudio::CloseDown()
{
    Call call(*this);
    if (m_closed)
        return;
    // Set before the device calls: if one of them fails, OnMciError comes back here and returns at
    // once instead of recursing.
    m_closed = 1;
    Mci::Stop();
    Mci::Close();
    m_tracks.clear();
    m_notifyDue = m_closeNotify != nullptr;
}

int CDAudio::Ready()
{
    return Status(MCI_STATUS_READY, 0) != 0;
}

bool CDAudio::IsPlaying()
{
    return Status(MCI_STATUS_MODE, 0) == MCI_MODE_PLAY;
}

DWORD CDAudio::GetNumberOfTracks()
{
    return Status(MCI_STATUS_NUMBER_OF_TRACKS, 0);
}

DWORD CDAudio::EndPosition(DWORD track)
{
    DWORD length = Status(MCI_STATUS_LENGTH, track);
    int minute = MCI_MSF_MINUTE(length);
    int second = MCI_MSF_SECOND(length);
    int frame = MCI_MSF_FRAME(length);
    // A length of zero has no last frame to step back to, so the track's start is returned.
    if (minute == 0 && second == 0 && frame == 0)
        return MCI_MAKE_TMSF(track, 0, 0, 0);
    // The last frame of a track is its length less one, at 75 frames a second. A length of 3:00:00
    // borrows twice and ends at 2:59:74.
    if (--frame < 0) {
        frame = 74;
        if (--second < 0) {
            second = 59;
            --minute;
        }
    }
    return MCI_MAKE_TMSF(track, minute, second, frame);
}

DWORD CDAudio::GetTrack()
{
    Call call(*this);
    if (IsPlaying())
        m_currentTrack = Status(MCI_STATUS_CURRENT_TRACK, 0);
    return m_currentTrack;
}

void CDAudio::PlayTracks(short flags, DWORD first, DWORD last, const DWORD* list)
{
    Call call(*this);
    if (!Ready())
        return;
    m_flags = flags;
    m_tracks.clear();
    if (list) {
        size_t i = 0;
        // The list ends at a zero entry, and at most 99 entries are looked at. Data tracks are
        // left out but still count in i.
        for (; i + 1 < kMaxListEntries && list[i] && !m_closed; ++i)
            if (Status(MCI_CDA_STATUS_TYPE_TRACK, list[i]) == MCI_CDA_TRACK_AUDIO)
                m_tracks.push_back(list[i]);
        if (i + 1 == kMaxListEntries && list[i])
            QXDebugMonitor(kChannel, "CDAudio::PlayTracks - list cut after %zu tracks", i);
    } else {
        if (!first)
            first = 1;
        if (!last)
            last = GetNumberOfTracks();
        for (DWORD track = first; track <= last && !m_closed; ++track)
            if (Status(MCI_CDA_STATUS_TYPE_TRACK, track) == MCI_CDA_TRACK_AUDIO)
                m_tracks.push_back(track);
    }
    if (m_closed)
        return;
    size_t n = m_tracks.size();
    // Shuffled only once, here; with Repeat each pass therefore plays the same order.
    if ((flags & Shuffle) && n >= 2)
        for (int round = 0; round < 5; ++round)
            for (size_t j = 0; j < n; ++j)
                std::swap(m_tracks[j], m_tracks[static_cast<size_t>(EngineRand()) % n]);
    // PlayNext adds one first, so -1 makes it start at index 0.
    if (flags & Repeat)
        m_lastIndex = -1;
    if ((flags & KeepPlaying) && IsPlaying()) {
        DWORD track = Status(MCI_STATUS_CURRENT_TRACK, 0);
        if (track && !m_closed) {
            auto at = std::find(m_tracks.begin(), m_tracks.end(), track);
            // The running track is not started again. With the list 2, 5, 7 and track 5 running,
            // Repeat remembers index 1 and goes on with 7; otherwise 5 is taken out, and 2 and 7
            // follow.
            if (at != m_tracks.end()) {
                if (flags & Repeat)
                    m_lastIndex = static_cast<int>(at - m_tracks.begin());
                else
                    m_tracks.erase(at);
            }
            m_currentTrack = track;
            m_playing = 1;
            return;
        }
    }
    if (!m_closed)
        PlayNext();
}

void CDAudio::PlayNext()
{
    if (m_tracks.empty()) {
        m_playing = 0;
        m_currentTrack = 0;
        return;
    }
    DWORD track;
    // Repeat keeps the list and wraps its index around; without it each track is removed as it is
    // started, and the empty list ends playback.
    if (m_flags & Repeat) {
        int next = m_lastIndex + 1;
        if (next < 0 || static_cast<size_t>(next) >= m_tracks.size())
            next = 0;
        m_lastIndex = next;
        track = m_tracks[static_cast<size_t>(next)];
    } else {
        track = m_tracks.front();
        m_tracks.erase(m_tracks.begin());
    }
    PlayTrack(track);
}

void CDAudio::PlayTrack(DWORD track)
{
    QXDebugMonitor(kChannel, "CDAudio::PlayTrack - Playing track %d", static_cast<int>(track));
    if (!Ready() || m_closed || track > GetNumberOfTracks() || m_closed)
        return;
    m_endPosition = EndPosition(track);
    // Continue compares the length with clock time, so it is read in milliseconds. TMSF must be
    // back in force before Play, whose positions are built in it.
    Set(MCI_FORMAT_MILLISECONDS);
    m_trackLength = Status(MCI_STATUS_LENGTH, track);
    Set(MCI_FORMAT_TMSF);
    if (m_closed)
        return;
    if (Play(MCI_MAKE_TMSF(track, 0, 0, 0), m_endPosition, m_hwnd))
        return;
    m_playing = 1;
    m_startTime = Now();
    m_currentTrack = track;
}

void CDAudio::Stop()
{
    Call call(*this);
    Mci::Stop();
    m_playing = 0;
    m_currentTrack = 0;
}

void CDAudio::Pause()
{
    Call call(*this);
    if (m_pauseTime)
        return;
    // 0 means not paused.
    m_pauseTime = std::max<DWORD>(Now(), 1);
    // The position has to be read before the device is stopped and closed; Resume opens it again
    // and plays from there.
    m_pausedPosition = Status(MCI_STATUS_POSITION, 0);
    Mci::Stop();
    Mci::Close();
    m_playing = 0;
}

void CDAudio::Resume()
{
    Call call(*this);
    if (!m_pauseTime)
        return;
    if (Open(MCI_DEVTYPE_CD_AUDIO, 0)) {
        CloseDown();
        return;
    }
    Set(MCI_FORMAT_TMSF);
    // Moves the start forward by the length of the pause. Started at 1000, paused at 5000 and
    // resumed at 9000, the start becomes 5000 and the elapsed time is still 4000.
    m_startTime += Now() - m_pauseTime;
    m_pauseTime = 0;
    m_playing = 1;
    Play(m_pausedPosition, m_endPosition, m_hwnd);
}

void CDAudio::Continue()
{
    Call call(*this);
    m_autoContinue = 1;
    // Goes on only when a track should be running but the device is not playing.
    if (!m_playing || IsPlaying() || m_closed)
        return;
    DWORD elapsed = Now() - m_startTime;
    // A track within five seconds of its end counts as finished. Of 180000 ms, 176000 elapsed
    // leads to the next track, while 100500 resumes at 1:40 and frame 37.
    if (m_trackLength < elapsed + kContinueMargin) {
        PlayNext();
        return;
    }
    DWORD from = MCI_MAKE_TMSF(m_currentTrack, elapsed / 60000, elapsed / 1000 % 60,
        static_cast<uint64_t>(elapsed) * 75 / 1000 % 75);
    Play(from, m_endPosition, m_hwnd);
}

void CDAudio::OnNotify(WPARAM code, LPARAM)
{
    Call call(*this);
    switch (code) {
    case MCI_NOTIFY_SUCCESSFUL:
        QXDebugMonitor(kChannel, "cdaudio::notify - Command Successful");
        if (m_autoContinue)
            Continue();
        break;
    // A replaced or aborted command must not lead to Continue, or stopping would start music
    // again.
    case MCI_NOTIFY_SUPERSEDED:
    case MCI_NOTIFY_ABORTED:
        QXDebugMonitor(kChannel, "cdaudio::notify - new command changes old");
        break;
    case MCI_NOTIFY_FAILURE:
        QXDebugMonitor(kChannel, "cdaudio::notify - device error: closing Device now");
        CloseDown();
        break;
    default:
        break;
    }
}

void CDAudio::OnClose()
{
    Call call(*this);
    CloseDown();
}
