// What the sound fuzz targets share: the input as a temporary file, the output started once on
// the null device, and a loaded wave played once and looped, each mixed into the whole ring.
#pragma once

#include "runtime/MemoryWave.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace fuzzsound {

inline std::string TempFile(const char* prefix, const uint8_t* data, size_t size)
{
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd < 0)
        std::abort();
    if (size && write(fd, data, size) != static_cast<ssize_t>(size))
        std::abort();
    close(fd);
    return pattern;
}

// 44.1 kHz 16-bit stereo under the loading strategy, so that a play mixes the ring at once.
inline void StartOutput()
{
    static bool started = [] {
        InitSound(0);
        const uint8_t format[] = { 'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
            1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0, 'd', 'a', 't', 'a', 4, 0, 0, 0, 0, 0, 0, 0 };
        std::string path = TempFile("sound-fuzz-format", format, sizeof format);
        bool ok = PlayWave(path.c_str()) == 1;
        std::remove(path.c_str());
        SetLoadStrategy(1);
        return ok;
    }();
    (void)started;
}

// Once and looped: a loop goes round its samples as often as a block needs. Frees the wave.
inline void Play(MemoryWave* wave)
{
    if (!wave)
        return;
    for (auto play : { &PlayMemoryWave, &PlayMemoryWaveLooped }) {
        if (play(wave))
            DispatchSoundMessages();
        StopAllSounds();
    }
    FreeMemoryWave(wave);
}

} // namespace fuzzsound
