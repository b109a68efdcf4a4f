// Any bytes as a wave file: a wave holding exactly the file's samples, or nothing. A wave in the
// output's format is played, once and looped, and mixed into the whole ring of blocks.
#include "FuzzSound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsound::StartOutput();
    std::string path = fuzzsound::TempFile("wave-file-fuzz", data, size);
    if (MemoryWave* wave = LoadWave(path.c_str())) {
        if (wave->LoadedLength() > size || wave->samples.size() < wave->LoadedLength())
            std::abort();
        fuzzsound::Play(wave);
    }
    std::remove(path.c_str());
    return 0;
}
