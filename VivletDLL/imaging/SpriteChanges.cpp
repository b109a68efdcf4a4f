/*
 * Bumps and reads one atomic counter; relaxed ordering publishes no other writes between threads.
 */
#include "imaging/SpriteChanges.h"

#include <atomic>

namespace {

std::atomic<uint64_t> g_changes{0};

} // namespace

void SpriteChanges::Note()
{
    g_changes.fetch_add(1, std::memory_order_relaxed);
}

uint64_t SpriteChanges::Count()
{
    return g_changes.load(std::memory_order_relaxed);
}
