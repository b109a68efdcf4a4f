// The wave mixer: the engine's software sound output, a flat C library that the host and the
// engine's own sound users call. Handles of playing voices are 32-bit and never 0; 0 from a play
// call means nothing plays. Callback values carry pointers and are pointer-sized.
//
// Until PlayWave has started the output every play call fails with 0, and the notifications of
// voices that are not playing happen at once.
#pragma once

#include "win32/WinTypes.h"

#include <cstdint>

// One loaded wave, a playing voice or a ring block: the mixer's own record.
struct MemoryWave;

// Called at the end of a voice with the two values given to SetNotifyCallBack.
typedef void (*SoundNotifyCallBack)(uintptr_t user, uintptr_t data);

extern "C" {

int InitSound(DWORD unused);
int ExitSound();
// Starts output in the format of the wave file; 1 when the device plays.
int PlayWave(const char* file);
int PlayDifferentWave(const char* file);
MemoryWave* LoadWave(const char* file);
DWORD PlayMemoryWave(MemoryWave* wave);
DWORD PlayMemoryWaveLooped(MemoryWave* wave);
DWORD PlayMemoryWaveInGroup(MemoryWave* wave, int group);
DWORD PlayMemoryWaveLoopedInGroup(MemoryWave* wave, int group);
int StopPlayingMemoryWave(DWORD voice, int remix);
int FreeMemoryWave(MemoryWave* wave);
void StopAllSounds();
void StopPlayingMainWave();
void SetMainPeak(int volume);
// Groups 0-255; a volume above 120 is stored as 128 (unity).
void SetGroupVolume(int volume, int group);
void SetNotifyWindow(DWORD voice, HWND window, UINT message, WPARAM wParam);
void SetNotifyCallBack(DWORD voice, SoundNotifyCallBack callback, uintptr_t user, uintptr_t data);
void SetMainWaveNotifyWindow(HWND window, UINT message, WPARAM wParam);
int DispatchSoundMessages();
DWORD BytesPerSecond();
int AddWave(void* unused);
void SetReadingCallback(void* a, void* b, void* c);
void DebugStr(const char* text);
// 1 while screens load their sprite data, 0 otherwise.
void SetLoadStrategy(int strategy);
int ResetSound();
// 128 for a group above 255.
int GetVolume(unsigned int group);

} // extern "C"

// The strategy last set.
int GetLoadStrategy();

// Load strategy 1 while a screen loads; back to 0 on every way out, exceptions too.
class LoadStrategyScope {
public:
    LoadStrategyScope() { SetLoadStrategy(1); }
    ~LoadStrategyScope() { SetLoadStrategy(0); }
    LoadStrategyScope(const LoadStrategyScope&) = delete;
    LoadStrategyScope& operator=(const LoadStrategyScope&) = delete;
};
