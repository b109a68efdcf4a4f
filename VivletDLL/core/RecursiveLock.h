// A lock its owning thread may take again, with its owner and depth kept for diagnostics.
#pragma once

#include "win32/WinTypes.h"

#include <atomic>
#include <mutex>

class RecursiveLock {
public:
    RecursiveLock();
    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;

    void Lock();
    void Unlock();
    // Records a hold taken on the lock's section by other means; the matching release leaves it.
    bool MarkHeld();
    DWORD GetOwner() const { return m_owner; }
    int GetCount() const { return m_count; }

    class ScopedLock {
    public:
        explicit ScopedLock(RecursiveLock* lock, bool alreadyHeld = false);
        ~ScopedLock();
        ScopedLock(const ScopedLock&) = delete;
        ScopedLock& operator=(const ScopedLock&) = delete;
        void Relock();
        void Release();

    private:
        RecursiveLock* m_lock;
        bool m_held;
    };

private:
    std::atomic<DWORD> m_owner;
    std::atomic<int> m_count;
    std::recursive_mutex m_section;
};
