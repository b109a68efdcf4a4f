// A re-entrant lock: the owning thread may take it again, and gives it up after as many Unlocks.
#pragma once

#include "win32/WinTypes.h"

#include <mutex>

class CCriticalSection {
public:
    CCriticalSection() = default;
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    BOOL Lock()
    {
        m_mutex.lock();
        return TRUE;
    }
    BOOL Unlock()
    {
        m_mutex.unlock();
        return TRUE;
    }

private:
    std::recursive_mutex m_mutex;
};
