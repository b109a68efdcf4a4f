// The flat C entry points through which a host plays CD audio. Each takes the player as a handle
// and does nothing, or answers 0, for a null one.
#pragma once

#include "win32/WinTypes.h"

class CDAudio;

extern "C" {
// A new player; null when its device does not open (the error is kept for CDAudioLastError).
CDAudio* CDAudioCreate();
void CDAudioDestroy(CDAudio* audio);
// The player's last MCI error, which is also kept; with null, the kept one.
DWORD CDAudioLastError(CDAudio* audio);
void CDAudioPlayTrack(CDAudio* audio, DWORD track);
void CDAudioPlayTracks(CDAudio* audio, short flags, DWORD first, DWORD last, const DWORD* list);
void CDAudioStop(CDAudio* audio);
void CDAudioPause(CDAudio* audio);
void CDAudioResume(CDAudio* audio);
void CDAudioContinue(CDAudio* audio);
void CDAudioNoContinue(CDAudio* audio);
int CDAudioReady(CDAudio* audio);
DWORD CDAudioGetTrack(CDAudio* audio);
DWORD CDAudioNumberOfTracks(CDAudio* audio);
// MCI_CDA_TRACK_AUDIO or MCI_CDA_TRACK_OTHER.
DWORD CDAudioStatusTypeTrack(CDAudio* audio, DWORD track);
// The volume from before the first change comes back when the last player or volume user goes.
void CDAudioSetVolume(CDAudio* audio, short percent);
// The new volume stays.
void CDAudioSetVolumePermanent(CDAudio* audio, short percent);
int CDAudioGetVolume(CDAudio* audio);
}
