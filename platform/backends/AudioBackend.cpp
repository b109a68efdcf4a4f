// Chooses the audio backend: `VIVLET_AUDIO=sdl|null|wav:PATH`; without it, SDL where a display is
// available and the display is not headless, else null. The SDL device lives in its own library
// beside this one, so processes without sound never load SDL.
#include "backends/AudioBackend.h"

#include "backends/null/AudioNull.h"
#include "win32/LogSink.h"
#include "win32/Time.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>

namespace vivlet {

DWORD AudioBackend::Now()
{
    return timeGetTime();
}

// The default ignores the samples; a backend that needs a finished block's content overrides this.
void AudioBackend::Played(const void*, size_t) {}

void AudioBackend::SetWake(std::function<void()> wake)
{
    std::lock_guard lock(m_wakeMutex);
    m_wake = std::move(wake);
}

void AudioBackend::Wake()
{
    // The function is copied under the lock and called after it is released, so a wake function
    // may itself call SetWake without locking m_wakeMutex twice.
    std::function<void()> wake;
    {
        std::lock_guard lock(m_wakeMutex);
        wake = m_wake;
    }
    if (wake)
        wake();
}

namespace {

AudioBackend* LoadSdl()
{
    Dl_info info {};
    // dladdr gives the file name of the library that holds this very function, which is how the
    // SDL library is found beside it.
    if (!dladdr(reinterpret_cast<void*>(&LoadSdl), &info) || !info.dli_fname)
        return nullptr;
    std::string path = info.dli_fname;
    // Keeps the folder with its slash: "/opt/app/libA.so" gives "/opt/app/libVivletAudioSdl.so".
    // Without a slash, npos + 1 is 0, the prefix is empty and dlopen searches for the bare name.
    path = path.substr(0, path.find_last_of('/') + 1) + "libVivletAudioSdl.so";
    // The handle is not closed after success, since the code of the returned backend lives in that
    // library.
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        LayerLog(LayerLogLevel::Warning, "audio: %s", dlerror());
        return nullptr;
    }
    using Factory = AudioBackend* (*)();
    auto create = reinterpret_cast<Factory>(dlsym(lib, "VivletCreateSdlAudio"));
    return create ? create() : nullptr;
}

AudioBackend* Make()
{
    const char* chosen = std::getenv("VIVLET_AUDIO");
    // "wav:out.wav" passes on "out.wav"; a bare "wav:" fails the last test and ends below as an
    // unknown value, with the null backend.
    if (chosen && std::strncmp(chosen, "wav:", 4) == 0 && chosen[4])
        return new AudioWav(chosen + 4);
    bool wantSdl;
    if (chosen) {
        wantSdl = std::strcmp(chosen, "sdl") == 0;
        if (!wantSdl && std::strcmp(chosen, "null") != 0)
            LayerLogAndTell(LayerLogLevel::Warning, "audio: unknown VIVLET_AUDIO \"%s\", using null", chosen);
    } else {
        const char* display = std::getenv("VIVLET_DISPLAY");
        bool headless = display && std::strcmp(display, "headless") == 0;
        wantSdl = !headless && (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"));
    }
    if (wantSdl) {
        if (AudioBackend* sdl = LoadSdl())
            return sdl;
        LayerLog(LayerLogLevel::Warning, "audio: the SDL sound device is not available, using null");
    }
    return new AudioNull;
}

std::atomic<AudioBackend*> g_chosen { nullptr };

} // namespace

AudioBackend& Audio()
{
    // An installed backend is looked up first on each call, so Make does not run until a call
    // finds none installed.
    if (AudioBackend* chosen = g_chosen.load())
        return *chosen;
    // Lives until the process ends, like the display.
    static AudioBackend* made = Make();
    return *made;
}

void UseAudioBackend(AudioBackend* backend)
{
    g_chosen.store(backend);
}

AudioBackend& FallbackAudio()
{
    static AudioBackend* fallback = new AudioNull;
    return *fallback;
}

} // namespace vivlet
