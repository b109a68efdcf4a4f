// The wave collection the sound server loads its waves from. Until collection files are read,
// no collection is open: every lookup finds nothing.
#pragma once

#include "runtime/SoundLanguage.h"
#include "runtime/WaveMixer.h"

extern "C" {

// A new wave holding the named entry's samples, or null.
MemoryWave* LoadCollectedWave(const char* name);
// The entry's length value (its playing time in ms), 0 when no entry matches.
DWORD QueryCollectedWaveSize(const char* name);

} // extern "C"
