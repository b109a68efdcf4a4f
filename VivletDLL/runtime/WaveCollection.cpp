#include "runtime/WaveCollection.h"

extern "C" {

MemoryWave* LoadCollectedWave(const char*)
{
    return nullptr;
}

DWORD QueryCollectedWaveSize(const char*)
{
    return 0;
}

} // extern "C"
