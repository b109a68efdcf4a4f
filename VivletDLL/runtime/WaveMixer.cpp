#include "runtime/WaveMixer.h"

#include "TraceLogStd.h"

#include "win32/Messages.h"

#include <array>
#include <atomic>
#include <mutex>

namespace {

// The sound mutex: one for all of the mixer's state.
std::recursive_mutex& SoundMutex()
{
    static auto* mutex = new std::recursive_mutex;
    return *mutex;
}

std::array<unsigned char, 256> g_volumes = [] {
    std::array<unsigned char, 256> v;
    v.fill(128);
    return v;
}();
std::atomic<int> g_loadStrategy{0};

void NoOutput(const char* function)
{
    TraceLog(4).Format(-1, "%s: no wave output device yet", function);
}

} // namespace

extern "C" {

int InitSound(DWORD)
{
    std::lock_guard lock(SoundMutex());
    g_volumes.fill(128);
    return 1;
}

int ExitSound()
{
    NoOutput("ExitSound");
    return 1;
}

int PlayWave(const char*)
{
    NoOutput("PlayWave");
    return 0;
}

int PlayDifferentWave(const char* file)
{
    ExitSound();
    return PlayWave(file);
}

MemoryWave* LoadWave(const char*)
{
    NoOutput("LoadWave");
    return nullptr;
}

// Output never started: every play call fails.
DWORD PlayMemoryWave(MemoryWave*)
{
    return 0;
}

DWORD PlayMemoryWaveLooped(MemoryWave*)
{
    return 0;
}

DWORD PlayMemoryWaveInGroup(MemoryWave*, int)
{
    return 0;
}

DWORD PlayMemoryWaveLoopedInGroup(MemoryWave*, int)
{
    return 0;
}

int StopPlayingMemoryWave(DWORD, int)
{
    return 0;
}

int FreeMemoryWave(MemoryWave*)
{
    return 0;
}

void StopAllSounds() {}

void StopPlayingMainWave()
{
    std::lock_guard lock(SoundMutex());
    g_volumes[0] = 1;
}

void SetMainPeak(int volume)
{
    SetGroupVolume(volume, 0);
}

void SetGroupVolume(int volume, int group)
{
    if (group < 0 || group > 255)
        return;
    std::lock_guard lock(SoundMutex());
    g_volumes[group] = static_cast<unsigned char>(volume > 120 ? 128 : volume < 0 ? 0 : volume);
}

// No voice plays, so the voice has ended: the notification goes out at once.
void SetNotifyWindow(DWORD, HWND window, UINT message, WPARAM wParam)
{
    PostMessage(window, message, wParam, 0);
}

void SetNotifyCallBack(DWORD, SoundNotifyCallBack callback, uintptr_t user, uintptr_t data)
{
    if (callback)
        callback(user, data);
}

void SetMainWaveNotifyWindow(HWND, UINT, WPARAM) {}

int DispatchSoundMessages()
{
    return 0;
}

DWORD BytesPerSecond()
{
    return 44100;
}

int AddWave(void*)
{
    return 1;
}

void SetReadingCallback(void*, void*, void*) {}

void DebugStr(const char*) {}

void SetLoadStrategy(int strategy)
{
    g_loadStrategy.store(strategy, std::memory_order_relaxed);
}

int ResetSound()
{
    return 0;
}

int GetVolume(unsigned int group)
{
    return group > 255 ? 128 : g_volumes[group];
}

} // extern "C"

int GetLoadStrategy()
{
    return g_loadStrategy.load(std::memory_order_relaxed);
}
