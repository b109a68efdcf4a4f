// SettingsLock: the cross-process spin lock of the settings record, a counter (-1 free, 0 held),
// the holder's thread id and its process id, all in shared memory. The holder's two words are
// one 8-byte aligned pair, thread first, read and changed together, so that a waiter never sees
// one holder's thread with another's process. It has no kernel object, so a
// waiter looks after the holder: it takes the lock over when the holder's thread is gone, and
// waits as long as the holder lives, however long that is (a slow disk, a stopped process),
// saying so in the log every few seconds.
#pragma once

#include <cstdint>

class SettingsLock {
public:
    // holder: the thread word, followed by the process word (0 where a process that names
    // only its thread took the lock).
    SettingsLock(int32_t* count, uint32_t* holder) : count_(count), holder_(holder) {}

    // Always true once taken; false only for a lock without a place.
    bool Lock();
    void Unlock();
    bool HeldByCaller() const;

private:
    int32_t* count_;
    uint32_t* holder_;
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
