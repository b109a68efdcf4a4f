// Mutexes: owned by one thread at a time, re-entrant for it, abandoned when the owning thread
// ends without releasing. A named mutex is shared by every process of this user and
// VIVLET_HOME; one whose owning process dies is acquired by the next waiter as WAIT_ABANDONED.
#pragma once

#include "win32/WinTypes.h"

#define SYNCHRONIZE 0x00100000L
#define MUTEX_ALL_ACCESS 0x001F0001L
#define MUTEX_MODIFY_STATE 0x0001

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
#define CreateMutex CreateMutexA
// Opens a named mutex that some process of this user and VIVLET_HOME has open;
// ERROR_FILE_NOT_FOUND otherwise.
HANDLE OpenMutexA(DWORD access, BOOL inherit, LPCSTR name);
#define OpenMutex OpenMutexA
BOOL ReleaseMutex(HANDLE mutex);
