// The SDL sound device: blocks go into SDL's own queue, two at a time, so that the blocks behind
// them stay changeable; finished blocks are counted from the size of that queue by whoever asks,
// so no SDL thread ever touches the caller's state.
#include "backends/AudioBackend.h"

#include "win32/LogSink.h"
#include "win32/Wait.h"

#include <SDL2/SDL.h>

#include <dlfcn.h>

#include <atomic>
#include <deque>

namespace vivlet {

namespace {

// ALSA writes its complaints on standard error, several lines for every device SDL tries on a
// machine without a sound card; while SDL looks for a device they are passed over, and what SDL
// took, or that it took none, goes to the log. ALSA is asked through the library SDL loads.
class QuietAlsa {
public:
    QuietAlsa()
    {
        m_library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (m_library)
            m_setHandler = reinterpret_cast<SetHandler>(dlsym(m_library, "snd_lib_error_set_handler"));
        if (m_setHandler)
            m_setHandler(Ignore);
    }
    ~QuietAlsa()
    {
        if (m_setHandler)
            m_setHandler(nullptr);
        if (m_library)
            dlclose(m_library);
    }
    QuietAlsa(const QuietAlsa&) = delete;
    QuietAlsa& operator=(const QuietAlsa&) = delete;

private:
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    static void Ignore(const char*, int, const char*, int, const char*, ...) { }

    void* m_library = nullptr;
    SetHandler m_setHandler = nullptr;
};

class AudioSdl : public AudioBackend {
public:
    const char* Name() const override { return "sdl"; }

    bool Open(const AudioFormat& format) override
    {
        std::lock_guard lock(m_mutex);
        if (m_device)
            return false;
        QuietAlsa quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            LayerLog(LayerLogLevel::Warning, "audio: %s", SDL_GetError());
            return false;
        }
        SDL_AudioSpec want {};
        want.freq = format.rate;
        want.format = format.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
        want.channels = static_cast<Uint8>(format.channels);
        want.samples = 1024;
        SDL_AudioSpec have {};
        m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (!m_device) {
            LayerLog(LayerLogLevel::Warning, "audio: %s", SDL_GetError());
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        static std::atomic<bool> told = false;
        if (!told.exchange(true))
            LayerLog(LayerLogLevel::Info, "audio: playing through SDL's \"%s\" sound device", SDL_GetCurrentAudioDriver());
        m_bytesPerSecond = format.BytesPerSecond();
        m_sizes.clear();
        m_finished = 0;
        SDL_PauseAudioDevice(m_device, 0);
        return true;
    }

    void Close() override
    {
        std::lock_guard lock(m_mutex);
        if (!m_device)
            return;
        SDL_CloseAudioDevice(m_device);
        m_device = 0;
        m_sizes.clear();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void Queue(const void* data, size_t bytes) override
    {
        std::lock_guard lock(m_mutex);
        if (!m_device || SDL_QueueAudio(m_device, data, static_cast<Uint32>(bytes)) != 0)
            return;
        m_sizes.push_back(bytes);
    }

    size_t Finished() override
    {
        std::lock_guard lock(m_mutex);
        Count();
        return m_finished;
    }

    void Drop() override
    {
        std::lock_guard lock(m_mutex);
        if (m_device)
            SDL_ClearQueuedAudio(m_device);
        m_sizes.clear();
        m_finished = 0;
    }

    DWORD NextFinish() override
    {
        std::lock_guard lock(m_mutex);
        size_t consumed = Count();
        if (m_sizes.empty())
            return INFINITE;
        size_t left = m_sizes.front() - consumed;
        return static_cast<DWORD>(left * 1000 / static_cast<size_t>(m_bytesPerSecond)) + 1;
    }

    size_t Ahead() const override { return 2; }

private:
    // Moves the blocks SDL has taken out of its queue to the finished ones; returns how much of
    // the first unfinished block it has taken.
    size_t Count()
    {
        if (!m_device)
            return 0;
        size_t outstanding = 0;
        for (size_t size : m_sizes)
            outstanding += size;
        size_t queued = SDL_GetQueuedAudioSize(m_device);
        size_t consumed = outstanding > queued ? outstanding - queued : 0;
        while (!m_sizes.empty() && m_sizes.front() <= consumed) {
            consumed -= m_sizes.front();
            m_sizes.pop_front();
            ++m_finished;
        }
        return consumed;
    }

    std::mutex m_mutex;
    SDL_AudioDeviceID m_device = 0;
    int m_bytesPerSecond = 176400;
    std::deque<size_t> m_sizes;
    size_t m_finished = 0;
};

} // namespace

} // namespace vivlet

extern "C" __attribute__((visibility("default"))) vivlet::AudioBackend* VivletCreateSdlAudio()
{
    return new vivlet::AudioSdl;
}
