// Any bytes as a wave collection: every entry loads, gives its raw data and goes into a quick
// loader, or gives nothing; never a read outside the file or an allocation beyond it.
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string collection = TempFile(data, size);
    std::string quick = collection + ".quick";
    if (SetWaveCollection(collection.c_str(), nullptr)) {
        SaveQuickLoader(quick.c_str());
        for (int pass = 0; pass < 2; ++pass) {
            int count = QueryFilesInCollection();
            for (int i = 0; i < count && i < 64; ++i) {
                char name[64] = {};
                QuerySoundName(i, name, sizeof name - 1);
                FreeMemoryWave(LoadCollectedWave(name));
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
