// Any bytes as a wave file: a wave holding exactly the file's samples, or nothing.
#include "runtime/MemoryWave.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    char path[] = "/tmp/wave-file-fuzz-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        std::abort();
    if (size && write(fd, data, size) != static_cast<ssize_t>(size))
        std::abort();
    close(fd);
    if (MemoryWave* wave = LoadWave(path)) {
        if (wave->LoadedLength() > size || wave->samples.size() < wave->LoadedLength())
            std::abort();
        FreeMemoryWave(wave);
    }
    std::remove(path);
    return 0;
}
