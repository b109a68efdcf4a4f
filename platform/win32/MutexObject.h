// The mutex kernel object. The in-process part (owner thread, recursion count) is here; a
// named mutex adds the cross-process part by overriding the Outside hooks.
#pragma once

#include "win32/KernelObject.h"

class MutexObject : public KernelObject, public std::enable_shared_from_this<MutexObject> {
public:
    Take TryTake(DWORD threadId) override;
    void Untake(DWORD threadId) override;
    // FALSE with ERROR_NOT_OWNER when the thread does not own it.
    BOOL Release(DWORD threadId);
    // The thread ends: a mutex it still owns becomes abandoned.
    void Abandon(DWORD threadId);

protected:
    // With the wait lock held, when no thread of this process owns the mutex.
    virtual Take AcquireOutside();
    virtual void ReleaseOutside(bool abandoned);

private:
    DWORD owner_ = 0;
    unsigned count_ = 0;
    bool abandoned_ = false;
};

// Called by a thread as it ends, before it counts as ended.
void AbandonMutexesOfThisThread();
