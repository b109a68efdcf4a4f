#include "SettingsLock.h"

#include "TraceLogStd.h"
#include "win32/Thread.h"
#include "win32/Time.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
// How often a waiter says in the log that it still waits.
constexpr auto kWaitNote = std::chrono::seconds(3);
// A lock counted as held with no holder named: its taker died between the stores.
constexpr auto kNamelessLimit = std::chrono::seconds(2);

// Thread ids are the kernel's task ids; a task that ended, or a zombie, holds nothing. With the
// holder's process known, its thread is looked for in that process alone, so that a reused id
// of another process does not count. A stopped process lives.
bool ThreadAlive(int32_t pid, uint32_t tid)
{
    std::string task = pid > 0 ? "/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid)
                               : "/proc/" + std::to_string(tid);
    std::ifstream stat(task + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size())
        return false;
    char state = line[close + 2];
    return state != 'Z' && state != 'X' && state != 'x';
}

uint64_t Holder(uint32_t thread, int32_t process)
{
    return static_cast<uint64_t>(thread) | static_cast<uint64_t>(static_cast<uint32_t>(process)) << 32;
}

uint32_t ThreadOf(uint64_t holder)
{
    return static_cast<uint32_t>(holder);
}

int32_t ProcessOf(uint64_t holder)
{
    return static_cast<int32_t>(static_cast<uint32_t>(holder >> 32));
}

} // namespace

bool SettingsLock::Lock()
{
    if (!count_)
        return false;
    std::atomic_ref<int32_t> count(*count_);
    std::atomic_ref<uint64_t> owner(*reinterpret_cast<uint64_t*>(holder_));
    const uint32_t me = GetCurrentThreadId();
    const int32_t process = static_cast<int32_t>(getpid());
    const uint64_t mine = Holder(me, process);
    const Clock::time_point start = Clock::now();
    Clock::time_point namelessSince = start, noted = start;
    bool nameless = false;
    for (;;) {
        int32_t expected = -1;
        if (count.compare_exchange_strong(expected, 0)) {
            owner.store(mine);
            return true;
        }
        uint64_t seen = owner.load();
        uint32_t holder = ThreadOf(seen);
        int32_t holderProcess = ProcessOf(seen);
        bool takeOver = false;
        if (holder != 0) {
            nameless = false;
            takeOver = !ThreadAlive(holderProcess, holder);
        } else if (!nameless) {
            nameless = true;
            namelessSince = Clock::now();
        } else {
            takeOver = Clock::now() - namelessSince > kNamelessLimit;
        }
        // The pair changes only if no one took the lock since it was read.
        if (takeOver && owner.compare_exchange_strong(seen, mine)) {
            TraceLog(1).Format(1, "SettingsLock: thread %u ended while holding the lock; thread %u goes on",
                holder, me);
            return true;
        }
        if (Clock::now() - noted >= kWaitNote) {
            noted = Clock::now();
            TraceLog(1).Format(1, "SettingsLock: thread %u waits for the settings lock, held by thread %u of process %d, "
                "for %d s", me, holder, static_cast<int>(holderProcess),
                static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(noted - start).count()));
        }
        Sleep(1);
    }
}

void SettingsLock::Unlock()
{
    std::atomic_ref<uint64_t>(*reinterpret_cast<uint64_t*>(holder_)).store(0);
    std::atomic_ref<int32_t>(*count_).store(-1);
}

bool SettingsLock::HeldByCaller() const
{
    return count_ && ThreadOf(std::atomic_ref<uint64_t>(*reinterpret_cast<uint64_t*>(holder_)).load())
        == GetCurrentThreadId();
}
