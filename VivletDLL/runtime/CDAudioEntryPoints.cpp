/*
 * Turns a C++ player into a C handle: CDAudioCreate allocates it, the other calls forward to it,
 * and CDAudioDestroy must end it. The last error lives outside the players, in one atomic that
 * they share, because a failed creation leaves no player to ask. The volume calls go to static
 * functions of CDVolume and so act on the devices, not on one player.
 */
#include "runtime/CDAudioEntryPoints.h"

#include "runtime/CDAudio.h"

#include "QXDebugMonitor.h"

#include <atomic>

namespace {
std::atomic<DWORD> lastError { 0 };
}

extern "C" {

CDAudio* CDAudioCreate()
{
    auto* audio = new CDAudio;
    if (!audio->IsClosed())
        return audio;
    // The error has to be taken before the delete below, which ends the object that holds it.
    lastError = audio->GetLastError();
    QXDebugMonitor("VivletDLL_MCI", "kwmci CDAudioCreate - new CDAudio failed");
    delete audio;
    return nullptr;
}

void CDAudioDestroy(CDAudio* audio)
{
    delete audio;
}

DWORD CDAudioLastError(CDAudio* audio)
{
    // A later call with null answers the error stored here, whichever player it came from.
    if (audio)
        lastError = audio->GetLastError();
    return lastError;
}

void CDAudioPlayTrack(CDAudio* audio, DWORD track)
{
    // Equal ends and no list give a range of one track; flags 0 means neither shuffle nor repeat.
    if (audio)
        audio->PlayTracks(0, track, track, nullptr);
}

void CDAudioPlayTracks(CDAudio* audio, short flags, DWORD first, DWORD last, const DWORD* list)
{
    if (audio)
        audio->PlayTracks(flags, first, last, list);
}

void CDAudioStop(CDAudio* audio)
{
    if (audio)
        audio->Stop();
}

void CDAudioPause(CDAudio* audio)
{
    if (audio)
        audio->Pause();
}

void CDAudioResume(CDAudio* audio)
{
    if (audio)
        audio->Resume();
}

void CDAudioContinue(CDAudio* audio)
{
    if (audio)
        audio->Continue();
}

void CDAudioNoContinue(CDAudio* audio)
{
    if (audio)
        audio->NoContinue();
}

int CDAudioReady(CDAudio* audio)
{
    return audio ? audio->Ready() : 0;
}

DWORD CDAudioGetTrack(CDAudio* audio)
{
    return audio ? audio->GetTrack() : 0;
}

DWORD CDAudioNumberOfTracks(CDAudio* audio)
{
    return audio ? audio->GetNumberOfTracks() : 0;
}

DWORD CDAudioStatusTypeTrack(CDAudio* audio, DWORD track)
{
    return audio ? audio->Status(MCI_CDA_STATUS_TYPE_TRACK, track) : 0;
}

void CDAudioSetVolume(CDAudio* audio, short percent)
{
    // A living player is itself a volume user through its m_volume member, so the device list has
    // been set up by now.
    if (audio)
        CDVolume::SetVolume(percent, 0);
}

void CDAudioSetVolumePermanent(CDAudio* audio, short percent)
{
    if (audio)
        CDVolume::SetVolume(percent, 1);
}

int CDAudioGetVolume(CDAudio* audio)
{
    return audio ? CDVolume::GetVolume() : 0;
}

} // extern "C"
