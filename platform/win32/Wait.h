// Waiting on kernel objects, and the hook through which a wait also wakes for its thread's input.
//
// Contract of the wake hook (for message queues and display backends):
// - A wait may carry a WaitWake. Its `arrived` is called on the waiting thread, without the
//   wait lock, before the wait first blocks and again after every wake-up; when it answers true
//   the wait ends with WAIT_OBJECT_0 + count. Objects are checked first, so a signalled object
//   wins over input, as WAIT_OBJECT_0 + i with the lowest i.
// - Whoever makes `arrived` true for thread T from another thread (a posted or sent message, a
//   timer) calls WakeThreadWait(T) afterwards, without holding a lock that `arrived` takes.
//   A wake that comes between T's call of `arrived` and T's blocking is never lost.
// - A display backend whose input arrives on a file descriptor (a display connection) sets
//   `fd`: the wait then blocks in poll() on that descriptor beside the kernel's own wake-up, and
//   a readable descriptor counts as a wake-up (the backend pumps it in `arrived`).
// - No wait busy-waits. Only objects that other processes change (named mutexes, child
//   processes) are re-checked on a short period while a wait holds them.
#pragma once

#include "win32/WinTypes.h"

#include <functional>

#define INFINITE 0xFFFFFFFF
#define WAIT_OBJECT_0 0x00000000L
#define WAIT_ABANDONED_0 0x00000080L
#define WAIT_ABANDONED WAIT_ABANDONED_0
#define WAIT_TIMEOUT 258L
#define WAIT_FAILED 0xFFFFFFFF
#define MAXIMUM_WAIT_OBJECTS 64

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

struct WaitWake {
    std::function<bool()> arrived;
    int fd = -1;
};

// WaitForMultipleObjects that also ends, with WAIT_OBJECT_0 + count, when `wake` reports
// arrival. With waitAll the objects must all be signalled, or input have arrived.
// count may be 0 (then handles may be null).
DWORD WaitForObjectsOrWake(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
    const WaitWake& wake);

// Wakes the waits of the given thread, so that they call `arrived` again.
void WakeThreadWait(DWORD threadId);
