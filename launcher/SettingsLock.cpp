#include "SettingsLock.h"

#include "TraceLogStd.h"
#include "win32/Thread.h"
#include "win32/Time.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kTimeout = std::chrono::seconds(10);
// A lock counted as held with no holder named: its taker died between the two stores.
constexpr auto kNamelessLimit = std::chrono::seconds(2);

// Thread ids are the kernel's task ids; a task that ended, or a zombie, holds nothing.
bool ThreadAlive(uint32_t tid)
{
    std::ifstream stat("/proc/" + std::to_string(tid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size())
        return false;
    char state = line[close + 2];
    return state != 'Z' && state != 'X' && state != 'x';
}

} // namespace

bool SettingsLock::Lock()
{
    std::atomic_ref<int32_t> count(*count_);
    std::atomic_ref<uint32_t> owner(*owner_);
    const uint32_t me = GetCurrentThreadId();
    const Clock::time_point start = Clock::now();
    Clock::time_point namelessSince = start;
    bool nameless = false;
    for (;;) {
        int32_t expected = -1;
        if (count.compare_exchange_strong(expected, 0)) {
            owner.store(me);
            return true;
        }
        uint32_t holder = owner.load();
        bool takeOver = false;
        if (holder != 0) {
            nameless = false;
            takeOver = !ThreadAlive(holder);
        } else if (!nameless) {
            nameless = true;
            namelessSince = Clock::now();
        } else {
            takeOver = Clock::now() - namelessSince > kNamelessLimit;
        }
        if (takeOver && owner.compare_exchange_strong(holder, me)) {
            TraceLog(1).Format(1, "SettingsLock: thread %u ended while holding the lock; thread %u goes on",
                holder, me);
            return true;
        }
        if (Clock::now() - start > kTimeout) {
            TraceLog(1).Format(0, "SettingsLock: thread %u still holds the lock after %d s; going on without it",
                holder, static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(kTimeout).count()));
            return false;
        }
        Sleep(1);
    }
}

void SettingsLock::Unlock()
{
    std::atomic_ref<uint32_t>(*owner_).store(0);
    std::atomic_ref<int32_t>(*count_).store(-1);
}

bool SettingsLock::HeldByCaller() const
{
    return std::atomic_ref<uint32_t>(*owner_).load() == GetCurrentThreadId();
}
