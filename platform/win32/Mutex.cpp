/*
 * Keeps the in-process state of a mutex: the owning thread and how often it has taken it. The
 * first take enters the mutex in a list of the thread, and the thread's end walks that list to
 * abandon what it still owns. The Outside hooks run only at the change between free and owned,
 * which is where a named mutex adds its lock between processes.
 */
#include "win32/Mutex.h"

#include "win32/LastError.h"
#include "win32/MutexObject.h"
#include "win32/NamedMutex.h"
#include "win32/Thread.h"
#include "win32/Wait.h"

#include <vector>

namespace {

// The mutexes the calling thread has taken; walked when the thread ends.
struct OwnedMutexes {
    DWORD threadId = 0;
    // Weak, so the list keeps no closed mutex alive. An entry may be stale or repeated; Abandon
    // therefore checks the owner first.
    std::vector<std::weak_ptr<MutexObject>> mutexes;
    ~OwnedMutexes()
    {
        AbandonAll();
    }
    void AbandonAll()
    {
        // Moved out first, so a second call, such as the destructor's after an explicit one, finds
        // nothing to do.
        auto taken = std::move(mutexes);
        mutexes.clear();
        for (auto& weak : taken) {
            if (auto mutex = weak.lock())
                mutex->Abandon(threadId);
        }
    }
};

thread_local OwnedMutexes ownedMutexes;

} // namespace

KernelObject::Take MutexObject::TryTake(DWORD threadId)
{
    // The owner never waits for itself. Three takes need three releases, and only the last one
    // frees the mutex.
    if (owner_ == threadId) {
        ++count_;
        return Take::Yes;
    }
    if (owner_ != 0)
        return Take::No;
    Take take = AcquireOutside();
    if (take == Take::No || take == Take::Failed)
        return take;
    owner_ = threadId;
    count_ = 1;
    ownedMutexes.threadId = threadId;
    ownedMutexes.mutexes.push_back(weak_from_this());
    // Abandonment within the process is reported once, to the next taker. One found by the Outside
    // hook comes back through `take` instead.
    if (abandoned_) {
        abandoned_ = false;
        return Take::Abandoned;
    }
    return take;
}

// Gives back one take. Unlike Release, it neither locks nor wakes waiters, and it ignores a thread
// that is not the owner.
void MutexObject::Untake(DWORD threadId)
{
    if (owner_ != threadId || count_ == 0)
        return;
    if (--count_ == 0) {
        owner_ = 0;
        ReleaseOutside(false);
    }
}

BOOL MutexObject::Release(DWORD threadId)
{
    auto lock = LockWaits();
    if (owner_ != threadId) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    if (--count_ == 0) {
        owner_ = 0;
        ReleaseOutside(false);
        NotifyWaitersLocked();
    }
    return TRUE;
}

void MutexObject::Abandon(DWORD threadId)
{
    auto lock = LockWaits();
    if (owner_ != threadId)
        return;
    owner_ = 0;
    count_ = 0;
    abandoned_ = true;
    // The flag tells the hook that the owner ended without releasing. Waiters are woken only after
    // the state is free, so one of them can take it.
    ReleaseOutside(true);
    NotifyWaitersLocked();
}

KernelObject::Take MutexObject::AcquireOutside()
{
    return Take::Yes;
}

void MutexObject::ReleaseOutside(bool)
{
}

void AbandonMutexesOfThisThread()
{
    ownedMutexes.AbandonAll();
}

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name)
{
    HANDLE handle;
    if (name && *name) {
        handle = CreateNamedMutex(name);
    } else {
        handle = AddHandle(std::make_shared<MutexObject>());
        // Clears any older error: a leftover ERROR_ALREADY_EXISTS would make the test below skip
        // the initial take.
        SetLastError(ERROR_SUCCESS);
    }
    // An existing named mutex is opened without taking it, as on Windows.
    if (handle && initialOwner && GetLastError() != ERROR_ALREADY_EXISTS) {
        WaitForSingleObject(handle, INFINITE);
        SetLastError(ERROR_SUCCESS);
    }
    return handle;
}

HANDLE OpenMutexA(DWORD, BOOL, LPCSTR name)
{
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return OpenNamedMutex(name);
}

BOOL ReleaseMutex(HANDLE mutex)
{
    auto object = ObjectFromHandleAs<MutexObject>(mutex);
    if (!object)
        return FALSE;
    return object->Release(GetCurrentThreadId());
}
