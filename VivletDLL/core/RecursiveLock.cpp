/*
 * Wraps a recursive mutex and notes the thread and depth of each hold; ScopedLock gives its hold
 * back on destruction.
 */
#include "core/RecursiveLock.h"

#include "win32/Thread.h"

RecursiveLock::RecursiveLock() : m_owner(0), m_count(0)
{
}

void RecursiveLock::Lock()
{
    m_section.lock();
    MarkHeld();
}

void RecursiveLock::Unlock()
{
    // Counted down before unlocking, while the mutex still guards the depth.
    --m_count;
    m_section.unlock();
}

bool RecursiveLock::MarkHeld()
{
    ++m_count;
    m_owner = GetCurrentThreadId();
    return true;
}

RecursiveLock::ScopedLock::ScopedLock(RecursiveLock* lock, bool alreadyHeld) : m_lock(lock), m_held(true)
{
    if (alreadyHeld)
        m_lock->MarkHeld();
    else
        m_lock->Lock();
}

RecursiveLock::ScopedLock::~ScopedLock()
{
    Release();
}

void RecursiveLock::ScopedLock::Relock()
{
    m_lock->Lock();
    m_held = true;
}

void RecursiveLock::ScopedLock::Release()
{
    if (m_held) {
        // Cleared so the destructor does not unlock again after Release.
        m_held = false;
        m_lock->Unlock();
    }
}
