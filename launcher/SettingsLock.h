// SettingsLock: the cross-process spin lock of the settings record, a counter (-1 free, 0 held),
// the holder's thread id and its process id, all in shared memory. The holder's two words are
// one 8-byte aligned pair, thread first, read and changed together, so that a waiter never sees
// one holder's thread with another's process. It has no kernel object, so a
// waiter looks after the holder: it takes the lock over when the holder's thread is gone, and
// waits as long as the holder lives, however long that is (a slow disk, a stopped process),
// saying so in the log every few seconds.
//
// Where the lock has a holders file (beside the shared record's mapping), a thread that takes
// the lock also holds a lock on the byte of its thread id in that file, from before it takes the
// counter until after it gives it back. The kernel drops that byte lock when the holder's process
// dies, so a holder whose process id was since given to another process is told from a living
// one: its byte is free. Such a holder also marks its byte in the file (the byte's content is 1
// while the thread waits for or holds the lock), a mark that outlives its process; a holder
// whose byte is held lives, marked or not, and a holder without the mark (of an older build,
// which holds no byte) is waited for while its thread lives. A waiter holds the byte of the
// holder it judges until it has tried the take-over, so that a holder that gave the lock back
// cannot take it again under the same words meanwhile. The shared words are written as every
// build writes them.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>

class SettingsLock {
public:
    // holder: the thread word, followed by the process word (0 where a process that names
    // only its thread took the lock). holdersFile: the holders file, none when empty.
    SettingsLock(int32_t* count, uint32_t* holder, const std::string& holdersFile = std::string());
    ~SettingsLock();
    SettingsLock(const SettingsLock&) = delete;
    SettingsLock& operator=(const SettingsLock&) = delete;

    // Always true once taken; false only for a lock without a place.
    bool Lock();
    void Unlock();
    bool HeldByCaller() const;

private:
    enum class Byte { Had, Held, Failed };
    // Takes (or gives back) the byte of a thread id in the holders file; wait: until it is had.
    // Held: another process has it; Failed: no holders file, or the system would not say.
    Byte ByteLock(uint32_t thread, bool take, bool wait) const;
    // Writes (or reads) the mark of a thread that holds its byte: the byte's content in the file.
    bool Mark(uint32_t thread, bool holding) const;
    bool Marked(uint32_t thread) const;
    // True when the holder named by the words is gone: its thread ended or, with a holders file,
    // its process. *claimed: the holder's byte is held by the caller, to be given back after
    // the take-over was tried, so the holder cannot come back meanwhile.
    bool HolderGone(int32_t process, uint32_t thread, bool& claimed) const;
    // This process's threads inside Lock() or holding the lock, as this process noted them: the
    // only ones that the process id in the words may be taken to name.
    void Note(uint32_t thread, bool own);
    bool Own(uint32_t thread) const;

    int32_t* count_;
    uint32_t* holder_;
    bool withHolders_;
    int holders_ = -1;
    // The thread of this process that holds the lock; 0 when none does.
    std::atomic<uint32_t> localHolder_{0};
    mutable std::mutex ownMutex_;
    std::set<uint32_t> own_;
};

// Takes the lock for a scope unless the calling thread holds it already.
class SettingsLockHold {
public:
    explicit SettingsLockHold(SettingsLock& lock) : lock_(lock), taken_(!lock.HeldByCaller() && lock.Lock()) {}
    ~SettingsLockHold()
    {
        if (taken_)
            lock_.Unlock();
    }
    SettingsLockHold(const SettingsLockHold&) = delete;
    SettingsLockHold& operator=(const SettingsLockHold&) = delete;

private:
    SettingsLock& lock_;
    bool taken_;
};
