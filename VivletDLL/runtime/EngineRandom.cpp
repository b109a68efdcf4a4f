/*
 * Steps one linear congruential state under a mutex, so callers on different threads share a
 * single sequence.
 */
#include "runtime/EngineRandom.h"

#include <cstdint>
#include <mutex>

namespace {
std::mutex g_lock;
uint32_t g_state = 1;
}

void EngineSrand(unsigned int seed)
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_state = seed;
}

int EngineRand()
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_state = g_state * 1103515245u + 12345u;
    // Uses bits 16 to 30, since the low bits of such a generator repeat quickly; seed 1 first
    // gives 16838.
    return static_cast<int>((g_state >> 16) & kEngineRandMax);
}
