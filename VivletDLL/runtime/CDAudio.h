// A CD player for background music: plays a list of audio tracks in order or shuffled, goes on
// with the next track when the device tells that one has ended, pauses by closing the device and
// resumes by opening it again, and closes down when the device fails. Its hidden window receives
// the device's notices.
#pragma once

#include "core/DWndClient.h"
#include "runtime/CDVolume.h"
#include "runtime/Mci.h"

#include <vector>

class CDAudio : public Mci, public DWndClient {
public:
    enum PlayFlags : short {
        Shuffle = 1,
        Repeat = 2,
        KeepPlaying = 4,
    };
    typedef void (*CloseNotifyHandler)();

    CDAudio();
    ~CDAudio() override;

    DWndClient* GetThis() override { return this; }
    void WindowDestroyed() override;
    void OnMciError(const char* command, unsigned long error, char* text) override;

    int Ready();
    // The list ends with 0; without one, the audio tracks first to last (0: the disc's ends).
    void PlayTracks(short flags, DWORD first, DWORD last, const DWORD* list);
    void Stop();
    void Pause();
    void Resume();
    void Continue();
    void NoContinue() { m_autoContinue = 0; }
    DWORD GetTrack();
    DWORD GetNumberOfTracks();
    void SetCloseNotifyHandler(CloseNotifyHandler handler) { m_closeNotify = handler; }
    // True before the device opened and after it failed.
    bool IsClosed() const { return m_closed; }
    bool IsPlaying();
    // The last frame of the track, as a position.
    DWORD EndPosition(DWORD track);

private:
    class Call;

    void OnNotify(WPARAM code, LPARAM device);
    void OnClose();
    void PlayNext();
    void PlayTrack(DWORD track);
    void CloseDown();
    DWORD Now() const;

    int m_closed = 1;
    int m_autoContinue = 1;
    int m_playing = 0;
    DWORD m_currentTrack = 0;
    std::vector<DWORD> m_tracks;
    int m_lastIndex = -1;
    short m_flags = 0;
    DWORD m_startTime = 0;
    DWORD m_pauseTime = 0;
    DWORD m_pausedPosition = 0;
    DWORD m_trackLength = 0;
    DWORD m_endPosition = 0;
    CloseNotifyHandler m_closeNotify = nullptr;
    // The handler is called when the outermost operation ends, as the last thing it does: the
    // handler may end the player.
    int m_depth = 0;
    bool m_notifyDue = false;
    CDVolume m_volume;
};
