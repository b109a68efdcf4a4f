// Any bytes as a wave collection: every entry loads, gives its raw data and goes into a quick
// loader, or gives nothing; never a read outside the file or an allocation beyond it. Every wave
// that loads is played, once and looped, and mixed into the whole ring of blocks (streamed ones
// read their file).
#include "FuzzSound.h"

#include "runtime/WaveCollection.h"

#include "win32/GlobalMemory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsound::StartOutput();
    std::string collection = fuzzsound::TempFile("wave-collection-fuzz", data, size);
    std::string quick = collection + ".quick";
    if (SetWaveCollection(collection.c_str(), nullptr)) {
        SaveQuickLoader(quick.c_str());
        for (int pass = 0; pass < 2; ++pass) {
            int count = QueryFilesInCollection();
            for (int i = 0; i < count && i < 64; ++i) {
                char name[64] = {};
                QuerySoundName(i, name, sizeof name - 1);
                fuzzsound::Play(LoadCollectedWave(name));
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
