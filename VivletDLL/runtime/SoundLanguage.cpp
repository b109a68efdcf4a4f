#include "runtime/SoundLanguage.h"

#include <atomic>

namespace {
// Read and written without the sound mutex: a single value.
std::atomic<char> g_letter{0};
}

extern "C" int SoundSetLanguage(int letter)
{
    char c = static_cast<char>(letter & 0xFF);
    g_letter.store(c, std::memory_order_relaxed);
    return static_cast<unsigned char>(c);
}

char SoundGetLanguage()
{
    return g_letter.load(std::memory_order_relaxed);
}
