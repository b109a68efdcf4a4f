// Threads. Thread ids are the system's thread ids. A thread handle is signalled once the
// thread's function has returned, the mutexes it still owned are abandoned and its windows are
// gone.
#pragma once

#include "win32/WinTypes.h"

#include <memory>

class KernelObject;

#define STILL_ACTIVE 259L

typedef DWORD(WINAPI* LPTHREAD_START_ROUTINE)(LPVOID parameter);

DWORD GetCurrentThreadId();
// The pseudo-handle of the calling thread, valid only in that thread.
HANDLE GetCurrentThread();

HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
    LPVOID parameter, DWORD creationFlags, LPDWORD threadId);
// The C run time's variant: same thread, handle returned as an integer.
uintptr_t _beginthreadex(void* security, unsigned stackSize, unsigned(WINAPI* start)(void*), void* argument,
    unsigned initFlag, unsigned* threadId);
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);

// The kernel object of the calling thread (also for threads the layer did not start).
std::shared_ptr<KernelObject> CurrentThreadObject();
