/*
 * Backs each critical section with a recursive mutex on the heap, so initialization must precede
 * every other call and each successful enter needs its own leave.
 */
#include "win32/CriticalSection.h"

void InitializeCriticalSection(LPCRITICAL_SECTION section)
{
    section->lock = new std::recursive_mutex;
}

void DeleteCriticalSection(LPCRITICAL_SECTION section)
{
    delete section->lock;
    section->lock = nullptr;
}

void EnterCriticalSection(LPCRITICAL_SECTION section)
{
    section->lock->lock();
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section)
{
    return section->lock->try_lock();
}

void LeaveCriticalSection(LPCRITICAL_SECTION section)
{
    section->lock->unlock();
}
