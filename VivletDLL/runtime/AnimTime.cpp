#include "runtime/AnimTime.h"

#include "win32/Time.h"

#include <atomic>
#include <cstdint>

namespace {
// One aligned 32-bit word, read and written without a lock.
std::atomic<uint32_t> g_fixedTime{0};
}

unsigned long animTimeGetTime()
{
    uint32_t fixed = g_fixedTime.load(std::memory_order_relaxed);
    return fixed ? fixed : timeGetTime();
}

void animSetTime(unsigned long time)
{
    g_fixedTime.store(static_cast<uint32_t>(time), std::memory_order_relaxed);
}
