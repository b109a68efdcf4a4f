/*
 * Turns the end of a wave into a pending callback: the constructor starts the wave and registers
 * SoundDone, which marks the object pending. Destruction goes in reverse, from notification to
 * voice to wave.
 */
#include "runtime/SoundCallBackSerializer.h"

#include "runtime/WaveCollection.h"
#include "runtime/WaveMixer.h"

SoundCallBackSerializer::SoundCallBackSerializer(const char* wave, int group, Function callback, Function destroy,
    Page* page, void* data)
    : MemberCallBackSerializer(page, callback, destroy, data)
{
    m_wave = LoadCollectedWave(wave ? wave : "");
    if (m_wave)
        m_voice = PlayMemoryWaveInGroup(m_wave, group);
    if (m_voice)
        SetNotifyCallBack(m_voice, &SoundDone, reinterpret_cast<uintptr_t>(this), 0);
    else
        SetPending();
}

SoundCallBackSerializer::~SoundCallBackSerializer()
{
    if (m_voice) {
        // Removing the notification takes the mixer's lock, so no end is being reported after it.
        SetNotifyCallBack(m_voice, nullptr, 0, 0);
        StopPlayingMemoryWave(m_voice, 1);
    }
    // Comes last, so the wave is freed only after its voice has been told to stop.
    if (m_wave)
        FreeMemoryWave(m_wave);
}

void SoundCallBackSerializer::SoundDone(uintptr_t self, uintptr_t)
{
    reinterpret_cast<SoundCallBackSerializer*>(self)->SetPending();
}
