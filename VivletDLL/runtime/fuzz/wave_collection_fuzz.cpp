// Any bytes as a wave collection: every entry loads, gives its raw data and goes into a quick
// loader, or gives nothing; never a read outside the file or an allocation beyond it. Every wave
// that loads is played and mixed into the whole ring of blocks (streamed ones read their file).
#include "runtime/MemoryWave.h"
#include "runtime/WaveCollection.h"

#include "win32/GlobalMemory.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string TempFile(const uint8_t* data, size_t size)
{
    char path[] = "/tmp/wave-collection-fuzz-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        std::abort();
    if (size && write(fd, data, size) != static_cast<ssize_t>(size))
        std::abort();
    close(fd);
    return path;
}

// The output, started once: 44.1 kHz 16-bit stereo on the null device, filled by the caller.
void StartOutput()
{
    static bool started = [] {
        InitSound(0);
        const uint8_t format[] = { 'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
            1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0, 'd', 'a', 't', 'a', 4, 0, 0, 0, 0, 0, 0, 0 };
        std::string path = TempFile(format, sizeof format);
        bool ok = PlayWave(path.c_str()) == 1;
        std::remove(path.c_str());
        SetLoadStrategy(1);
        return ok;
    }();
    (void)started;
}

void Play(MemoryWave* wave)
{
    if (!wave)
        return;
    if (PlayMemoryWave(wave))
        DispatchSoundMessages();
    StopAllSounds();
    FreeMemoryWave(wave);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartOutput();
    std::string collection = TempFile(data, size);
    std::string quick = collection + ".quick";
    if (SetWaveCollection(collection.c_str(), nullptr)) {
        SaveQuickLoader(quick.c_str());
        for (int pass = 0; pass < 2; ++pass) {
            int count = QueryFilesInCollection();
            for (int i = 0; i < count && i < 64; ++i) {
                char name[64] = {};
                QuerySoundName(i, name, sizeof name - 1);
                Play(LoadCollectedWave(name));
                unsigned char header[204];
                if (HGLOBAL raw = GetCollectedWaveData(name, header, sizeof header))
                    GlobalFree(raw);
            }
            SetWaveCollection(collection.c_str(), quick.c_str());
        }
        CloseWaveCollection();
    }
    std::remove(quick.c_str());
    std::remove(collection.c_str());
    return 0;
}
