// The audio backend: what the wave-output functions need of a sound device. Blocks of PCM samples
// are handed over in order and play one after another; the caller asks how many have finished.
// `VIVLET_AUDIO=sdl|null|wav:PATH` chooses the backend; without it, SDL where a display is
// available, else null. Tests install their own device with UseAudioBackend.
#pragma once

#include "win32/WinTypes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

namespace vivlet {

struct AudioFormat {
    int channels = 2;
    int rate = 44100;
    int bits = 16;
    int BlockAlign() const { return channels * bits / 8; }
    int BytesPerSecond() const { return rate * BlockAlign(); }
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    virtual const char* Name() const = 0;
    // The clock sound runs on, in milliseconds, wrapping at 2^32.
    virtual DWORD Now();
    // False when no device plays this format (or none is there).
    virtual bool Open(const AudioFormat& format) = 0;
    virtual void Close() = 0;
    // Hands over one block; it plays after the blocks handed before it.
    virtual void Queue(const void* data, size_t bytes) = 0;
    // How many of the blocks handed since Open or the last Drop have finished playing.
    virtual size_t Finished() = 0;
    // The content of the next finished block, as it was when it finished; called in order, once
    // per finished block, by whoever counted it.
    virtual void Played(const void* data, size_t bytes);
    // The block playing now stops where it is and leaves the device; the result is how many of
    // its bytes played (0, and nothing leaves, when no block plays or the device cannot tell).
    // The caller hands its content to Played with that length when it is not 0. A reset calls
    // it before Drop.
    virtual size_t Cut() { return 0; }
    // Forgets every block that has not finished.
    virtual void Drop() = 0;
    // Milliseconds until the next handed block finishes; INFINITE when none is handed or the
    // device tells through the wake function instead.
    virtual DWORD NextFinish() = 0;
    // How many blocks the device takes ahead of the one playing. Blocks not yet handed stay with
    // the caller, who may still change them.
    virtual size_t Ahead() const { return SIZE_MAX; }

    // Called from any thread when blocks finished before NextFinish said they would.
    void SetWake(std::function<void()> wake);

    // Once the device failed to open, the process plays to the fallback and asks it no more.
    bool Unavailable() const { return m_unavailable.load(); }
    void MarkUnavailable() { m_unavailable.store(true); }

protected:
    void Wake();

private:
    std::atomic<bool> m_unavailable { false };
    std::mutex m_wakeMutex;
    std::function<void()> m_wake;
};

// The process's audio backend, made on first use.
AudioBackend& Audio();
// From now on the process uses this backend (owned by the caller); null goes back to the one
// VIVLET_AUDIO chooses. Only while no device is open.
void UseAudioBackend(AudioBackend* backend);
// The backend that always works, for when the chosen one finds no device.
AudioBackend& FallbackAudio();

} // namespace vivlet
