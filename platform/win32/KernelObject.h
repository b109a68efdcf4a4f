// Kernel objects and the process's handle table.
//
// Every HANDLE the layer hands out (events, mutexes, threads, processes, files, file mappings,
// find handles, ...) names a KernelObject in one process-wide table. A handle value is never
// reused, so a stale handle fails with ERROR_INVALID_HANDLE instead of reaching a new object.
//
// Waitable state lives under one process-wide lock, the wait lock (LockWaits). An object that
// changes its signalled state does so while holding the wait lock and then calls
// NotifyWaitersLocked, which wakes every wait in the process to re-check its objects (see
// Wait.h). Objects whose state other processes change (named mutexes, processes) say so through
// ChangesOutside; waits on them also re-check on a short period.
#pragma once

#include "win32/WinTypes.h"

#include <memory>
#include <mutex>

class KernelObject {
public:
    // Failed: the object cannot be taken now or later (its state could not be written); the
    // last error says why, and the wait fails.
    enum class Take { No, Yes, Abandoned, Failed };

    virtual ~KernelObject() = default;

    // Called with the wait lock held. Tries to satisfy a wait of the given thread; on Yes or
    // Abandoned the object has done what a satisfied wait does (an auto-reset event reset, a
    // mutex owned).
    virtual Take TryTake(DWORD threadId);
    // Called with the wait lock held: undoes a TryTake that succeeded, when a wait for all
    // objects could not take the others.
    virtual void Untake(DWORD threadId);
    // True when the signalled state may change without a call in this process.
    virtual bool ChangesOutside() const;
};

// The one lock around every waitable state of the process.
std::unique_lock<std::mutex> LockWaits();
// With the wait lock held: every wait re-checks its objects and its wake source.
void NotifyWaitersLocked();

HANDLE AddHandle(std::shared_ptr<KernelObject> object);
// The object behind a handle; null and ERROR_INVALID_HANDLE when the handle names none.
// GetCurrentProcess() and GetCurrentThread() name the calling process and thread.
std::shared_ptr<KernelObject> ObjectFromHandle(HANDLE handle);
void SetLastErrorInvalidHandle();

template <class T>
std::shared_ptr<T> ObjectFromHandleAs(HANDLE handle)
{
    auto typed = std::dynamic_pointer_cast<T>(ObjectFromHandle(handle));
    if (!typed)
        SetLastErrorInvalidHandle();
    return typed;
}

BOOL CloseHandle(HANDLE handle);

#define DUPLICATE_CLOSE_SOURCE 0x00000001
#define DUPLICATE_SAME_ACCESS 0x00000002
// Within this process only: a second handle to the same object.
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, LPHANDLE target,
    DWORD access, BOOL inherit, DWORD options);
