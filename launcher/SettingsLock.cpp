#include "SettingsLock.h"

#include "TraceLogStd.h"
#include "win32/File.h"
#include "win32/Thread.h"
#include "win32/Time.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <mutex>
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

SettingsLock::SettingsLock(int32_t* count, uint32_t* holder, const std::string& holdersFile)
    : count_(count), holder_(holder), withHolders_(!holdersFile.empty())
{
    if (withHolders_)
        holders_ = OpenRegularFile(holdersFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
}

SettingsLock::~SettingsLock()
{
    if (holders_ >= 0)
        close(holders_);
}

bool SettingsLock::Mark(uint32_t thread, bool holding) const
{
    const char value = holding ? 1 : 0;
    ssize_t written;
    do
        written = pwrite(holders_, &value, 1, static_cast<off_t>(thread));
    while (written < 0 && errno == EINTR);
    return written == 1;
}

bool SettingsLock::Marked(uint32_t thread) const
{
    char value = 0;
    ssize_t read;
    do
        read = pread(holders_, &value, 1, static_cast<off_t>(thread));
    while (read < 0 && errno == EINTR);
    return read == 1 && value == 1;
}

SettingsLock::Byte SettingsLock::ByteLock(uint32_t thread, bool take, bool wait) const
{
    if (holders_ < 0)
        return Byte::Failed;
    struct flock byte = {};
    byte.l_type = take ? F_WRLCK : F_UNLCK;
    byte.l_whence = SEEK_SET;
    byte.l_start = static_cast<off_t>(thread);
    byte.l_len = 1;
    int result;
    do
        result = fcntl(holders_, wait ? F_OFD_SETLKW : F_OFD_SETLK, &byte);
    while (result != 0 && errno == EINTR);
    if (result == 0)
        return Byte::Had;
    return errno == EAGAIN || errno == EACCES ? Byte::Held : Byte::Failed;
}

bool SettingsLock::HolderGone(int32_t process, uint32_t thread, bool& claimed) const
{
    claimed = false;
    // A thread this process noted as its own, or a holder that names no process: its thread
    // tells. (This process's own byte locks never keep it out of a byte.) The caller's own thread
    // is never asked: it is inside Lock().
    if (holders_ < 0 || process <= 0 || (process == static_cast<int32_t>(getpid()) && Own(thread)))
        return !ThreadAlive(process, thread);
    // A holder of another process, or one that only bears this process's id (a process of another
    // pid namespace that shares the home, or a dead one whose id this process received): its
    // byte is claimed before anything else is asked. A held byte is a living thread that holds or
    // takes the lock, marked or not yet; a claimed one keeps a holder that gave the lock back
    // from taking it again under the same words before the take-over is tried. A marked holder
    // whose byte is free ended, whatever process has its id now: its mark goes with it. A holder
    // without the mark (of a build without the holders file, or one that could not mark its
    // byte) is left to its thread's life, as is one whose byte cannot be asked about.
    switch (ByteLock(thread, true, false)) {
    case Byte::Held:
        return false;
    case Byte::Had:
        claimed = true;
        if (Marked(thread)) {
            Mark(thread, false);
            return true;
        }
        break;
    case Byte::Failed:
        break;
    }
    return !ThreadAlive(process, thread);
}

void SettingsLock::Note(uint32_t thread, bool own)
{
    std::lock_guard<std::mutex> guard(ownMutex_);
    if (own)
        own_.insert(thread);
    else
        own_.erase(thread);
}

bool SettingsLock::Own(uint32_t thread) const
{
    std::lock_guard<std::mutex> guard(ownMutex_);
    return own_.count(thread) != 0;
}

bool SettingsLock::Lock()
{
    if (!count_)
        return false;
    std::atomic_ref<int32_t> count(*count_);
    std::atomic_ref<uint64_t> owner(*reinterpret_cast<uint64_t*>(holder_));
    const uint32_t me = GetCurrentThreadId();
    const int32_t process = static_cast<int32_t>(getpid());
    // Noted before the words can name it, so that no other thread of this process judges it by
    // the byte that this process's own lock keeps free for it.
    Note(me, true);
    // The byte is this thread's for as long as it waits for or holds the lock, and the process
    // word says so. A thread of a lock with a holders file that cannot have its byte names no
    // process, so that waiters judge it by its thread alone instead of taking its free byte for
    // its end.
    const bool byte = ByteLock(me, true, true) == Byte::Had;
    if (byte)
        Mark(me, true);
    const uint64_t mine = Holder(me, byte || !withHolders_ ? process : 0);
    const Clock::time_point start = Clock::now();
    Clock::time_point namelessSince = start, noted = start;
    bool nameless = false;
    for (;;) {
        int32_t expected = -1;
        if (count.compare_exchange_strong(expected, 0)) {
            owner.store(mine);
            localHolder_.store(me);
            return true;
        }
        uint64_t seen = owner.load();
        uint32_t holder = ThreadOf(seen);
        int32_t holderProcess = ProcessOf(seen);
        bool takeOver = false;
        bool claimed = false;
        if (holder == me && (holderProcess == process || holderProcess == 0)) {
            // This thread is here, waiting, so the lock it seems to hold is a dead
            // predecessor's that had the same ids (a process id given out again).
            nameless = false;
            takeOver = true;
        } else if (holder != 0) {
            nameless = false;
            takeOver = HolderGone(holderProcess, holder, claimed);
        } else if (!nameless) {
            nameless = true;
            namelessSince = Clock::now();
        } else {
            takeOver = Clock::now() - namelessSince > kNamelessLimit;
        }
        // The pair changes only if no one took the lock since it was read.
        bool tookOver = takeOver && owner.compare_exchange_strong(seen, mine);
        if (claimed)
            ByteLock(holder, false, false);
        if (tookOver) {
            localHolder_.store(me);
            TraceLog(1).Format(1, "SettingsLock: thread %u of process %d ended while holding the lock; thread %u goes on",
                holder, static_cast<int>(holderProcess), me);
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
    localHolder_.store(0);
    std::atomic_ref<uint64_t>(*reinterpret_cast<uint64_t*>(holder_)).store(0);
    std::atomic_ref<int32_t>(*count_).store(-1);
    const uint32_t me = GetCurrentThreadId();
    if (holders_ >= 0)
        Mark(me, false);
    ByteLock(me, false, false);
    Note(me, false);
}

bool SettingsLock::HeldByCaller() const
{
    // This process's own note: the shared words may name the caller's ids for a dead process
    // that had them before.
    return count_ && localHolder_.load() == GetCurrentThreadId()
        && ThreadOf(std::atomic_ref<uint64_t>(*reinterpret_cast<uint64_t*>(holder_)).load()) == GetCurrentThreadId();
}
