// SettingsLock: the cross-process spin lock of the settings record, a counter (-1 free, 0 held),
// the holder's thread id and its process id, all in shared memory. It has no kernel object, so a
// waiter looks after the holder: it takes the lock over when the holder's thread is gone, and
// waits as long as the holder lives, however long that is (a slow disk, a stopped process),
// saying so in the log every few seconds.
#pragma once

#include <cstdint>

class SettingsLock {
public:
    SettingsLock(int32_t* count, uint32_t* owner, int32_t* ownerProcess)
        : count_(count), owner_(owner), ownerProcess_(ownerProcess)
    {
    }

    // Always true once taken; false only for a lock without a place.
    bool Lock();
    void Unlock();
    bool HeldByCaller() const;

private:
    int32_t* count_;
    uint32_t* owner_;
    int32_t* ownerProcess_;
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
