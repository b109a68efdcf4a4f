// SettingsLock: the cross-process spin lock of the settings record, a counter (-1 free, 0 held)
// and the holder's thread id, both in shared memory. It has no kernel object, so a waiter looks
// after a holder that died: it takes the lock over when the holder's thread is gone, and gives
// up, with a log line, after ten seconds of waiting for a live one.
#pragma once

#include <cstdint>

class SettingsLock {
public:
    SettingsLock(int32_t* count, uint32_t* owner) : count_(count), owner_(owner) {}

    // False when the wait timed out; the lock is then not held.
    bool Lock();
    void Unlock();
    bool HeldByCaller() const;

private:
    int32_t* count_;
    uint32_t* owner_;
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
