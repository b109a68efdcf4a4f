/*
 * Runs Win32-style threads on detached std::threads and keeps a shared kernel object for each. The
 * new thread and the handle given to its creator share that object, and waiters see it signalled
 * once End has stored an exit code other than STILL_ACTIVE. CreateThread returns only after the
 * new thread has reported its id, so the two run in step up to that point.
 */
#include "win32/Thread.h"

#include "win32/KernelObject.h"
#include "win32/LastError.h"
#include "win32/MutexObject.h"
#include "win32/ThreadQueue.h"

#include <future>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

class ThreadObject : public KernelObject {
public:
    // Runs with the wait lock already held by the wait loop, so exitCode_ is read directly.
    // Nothing is consumed: every waiter on an ended thread succeeds.
    Take TryTake(DWORD) override
    {
        return exitCode_ == STILL_ACTIVE ? Take::No : Take::Yes;
    }
    void End(DWORD code)
    {
        auto lock = LockWaits();
        exitCode_ = code;
        NotifyWaitersLocked();
    }
    DWORD ExitCode()
    {
        auto lock = LockWaits();
        return exitCode_;
    }

private:
    // A thread that returns STILL_ACTIVE counts as running, as on Windows.
    DWORD exitCode_ = STILL_ACTIVE;
};

thread_local DWORD threadId = 0;
thread_local std::shared_ptr<ThreadObject> threadObject;

} // namespace

DWORD GetCurrentThreadId()
{
    if (threadId == 0)
        threadId = static_cast<DWORD>(syscall(SYS_gettid));
    return threadId;
}

HANDLE GetCurrentThread()
{
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));
}

std::shared_ptr<KernelObject> CurrentThreadObject()
{
    if (!threadObject)
        threadObject = std::make_shared<ThreadObject>();
    return threadObject;
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD,
    LPDWORD id)
{
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto object = std::make_shared<ThreadObject>();
    std::promise<DWORD> started;
    std::future<DWORD> startedId = started.get_future();
    try {
        std::thread([object, start, parameter, started = std::move(started)]() mutable {
            // Set before start runs, so that CurrentThreadObject gives the thread the same object
            // its handle refers to.
            threadObject = object;
            started.set_value(GetCurrentThreadId());
            DWORD code = start(parameter);
            AbandonMutexesOfThisThread();
            // A waiter on the handle must find the thread's windows gone.
            vivlet::ThreadQueue::EndCurrent();
            object->End(code);
        }).detach();
    } catch (const std::system_error&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Blocks until the new thread has set the promise, because the id can only be asked for from
    // inside that thread.
    DWORD newId = startedId.get();
    if (id)
        *id = newId;
    return AddHandle(object);
}

uintptr_t _beginthreadex(void* security, unsigned stackSize, unsigned(WINAPI* start)(void*), void* argument,
    unsigned initFlag, unsigned* threadId)
{
    // Stays 0 when CreateThread fails, and 0 is then what the caller's threadId receives.
    DWORD id = 0;
    HANDLE handle = CreateThread(static_cast<LPSECURITY_ATTRIBUTES>(security), stackSize,
        reinterpret_cast<LPTHREAD_START_ROUTINE>(start), argument, initFlag, &id);
    if (threadId)
        *threadId = id;
    return reinterpret_cast<uintptr_t>(handle);
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode)
{
    auto object = ObjectFromHandleAs<ThreadObject>(thread);
    if (!object || !exitCode)
        return FALSE;
    *exitCode = object->ExitCode();
    return TRUE;
}
