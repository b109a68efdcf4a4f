#include "win32/Wait.h"

#include "win32/KernelObject.h"
#include "win32/LastError.h"
#include "win32/Thread.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// How often a wait re-checks objects that other processes change.
constexpr auto outsidePeriod = std::chrono::milliseconds(5);

// Guarded by the wait lock.
struct WaitState {
    uint64_t epoch = 0;
    std::condition_variable changed;
    std::vector<int> pollingFds;
};

WaitState* g_state = nullptr;

// A child of a fork has only the forking thread: the waits of its parent's other threads are not
// its own, and a condition they waited on would wait for them for ever. The child gets a state of
// its own (the parent's is left as it is), and the wait lock is never copied while held.
std::mutex* g_heldAtFork = nullptr;

void BeforeFork()
{
    g_heldAtFork = LockWaits().release();
}

void AfterForkInParent()
{
    g_heldAtFork->unlock();
}

// The states of the parents stay reachable in the child, never used again: a child that ends
// through exit() holds no lost allocation.
std::vector<WaitState*>* g_parentStates = nullptr;

void AfterForkInChild()
{
    if (!g_parentStates)
        g_parentStates = new std::vector<WaitState*>;
    g_parentStates->push_back(g_state);
    g_state = new WaitState;
    g_heldAtFork->unlock();
}

WaitState& State()
{
    // Never destroyed: detached threads may still wait while the process ends.
    static const bool made = [] {
        g_state = new WaitState;
        pthread_atfork(BeforeFork, AfterForkInParent, AfterForkInChild);
        return true;
    }();
    (void)made;
    return *g_state;
}

// The calling thread's own eventfd, for waits that block in poll().
class ThreadEventFd {
public:
    ~ThreadEventFd()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    int Get()
    {
        if (fd_ < 0)
            fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        return fd_;
    }

private:
    int fd_ = -1;
};

thread_local ThreadEventFd threadEventFd;

DWORD TryObjects(const std::vector<std::shared_ptr<KernelObject>>& objects, bool waitAll, DWORD tid)
{
    if (!waitAll) {
        for (size_t i = 0; i < objects.size(); ++i) {
            switch (objects[i]->TryTake(tid)) {
            case KernelObject::Take::Yes:
                return WAIT_OBJECT_0 + static_cast<DWORD>(i);
            case KernelObject::Take::Abandoned:
                return WAIT_ABANDONED_0 + static_cast<DWORD>(i);
            case KernelObject::Take::Failed:
                return WAIT_FAILED;
            case KernelObject::Take::No:
                break;
            }
        }
        return WAIT_TIMEOUT;
    }
    if (objects.empty())
        return WAIT_TIMEOUT;
    std::vector<KernelObject::Take> taken;
    for (const auto& object : objects) {
        KernelObject::Take take = object->TryTake(tid);
        if (take == KernelObject::Take::No || take == KernelObject::Take::Failed) {
            DWORD error = GetLastError();
            for (size_t i = taken.size(); i-- > 0;)
                objects[i]->Untake(tid);
            SetLastError(error);
            return take == KernelObject::Take::No ? WAIT_TIMEOUT : WAIT_FAILED;
        }
        taken.push_back(take);
    }
    auto abandoned = std::find(taken.begin(), taken.end(), KernelObject::Take::Abandoned);
    if (abandoned != taken.end())
        return WAIT_ABANDONED_0 + static_cast<DWORD>(abandoned - taken.begin());
    return WAIT_OBJECT_0;
}

void BlockInPoll(std::unique_lock<std::mutex>& lock, int fd, Clock::time_point until)
{
    WaitState& state = State();
    int own = threadEventFd.Get();
    state.pollingFds.push_back(own);
    lock.unlock();
    auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    pollfd fds[2] = { { fd, POLLIN, 0 }, { own, POLLIN, 0 } };
    poll(fds, own >= 0 ? 2 : 1, static_cast<int>(std::clamp<long long>(left, 0, 1 << 30)));
    uint64_t drained;
    if (own >= 0 && read(own, &drained, sizeof drained) < 0) {
        // Nothing was pending: the wake-up came from the descriptor or the clock.
    }
    lock.lock();
    auto& fds2 = state.pollingFds;
    fds2.erase(std::find(fds2.begin(), fds2.end(), own));
}

DWORD Wait(DWORD count, const HANDLE* handles, bool waitAll, DWORD milliseconds, const WaitWake* wake)
{
    if (count > MAXIMUM_WAIT_OBJECTS || (count > 0 && !handles)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<std::shared_ptr<KernelObject>> objects;
    bool outside = false;
    for (DWORD i = 0; i < count; ++i) {
        auto object = ObjectFromHandle(handles[i]);
        if (!object)
            return WAIT_FAILED;
        if (waitAll && std::find(objects.begin(), objects.end(), object) != objects.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return WAIT_FAILED;
        }
        outside = outside || object->ChangesOutside();
        objects.push_back(std::move(object));
    }
    const bool forever = milliseconds == INFINITE;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : milliseconds);
    const DWORD tid = GetCurrentThreadId();
    const bool withArrival = wake && wake->arrived;
    WaitState& state = State();

    auto lock = LockWaits();
    for (;;) {
        DWORD result = TryObjects(objects, waitAll, tid);
        if (result != WAIT_TIMEOUT)
            return result;
        if (withArrival) {
            uint64_t seen = state.epoch;
            lock.unlock();
            bool arrived = wake->arrived();
            lock.lock();
            if (arrived)
                return WAIT_OBJECT_0 + count;
            if (state.epoch != seen)
                continue;
        }
        Clock::time_point now = Clock::now();
        if (!forever && now >= deadline)
            return WAIT_TIMEOUT;
        Clock::time_point until = forever ? Clock::time_point::max() : deadline;
        if (outside)
            until = std::min(until, now + outsidePeriod);
        else if (forever && wake && wake->fd >= 0)
            until = now + std::chrono::hours(24);
        if (wake && wake->fd >= 0)
            BlockInPoll(lock, wake->fd, until);
        else if (until == Clock::time_point::max())
            state.changed.wait(lock);
        else
            state.changed.wait_until(lock, until);
    }
}

} // namespace

void NotifyWaitersLocked()
{
    WaitState& state = State();
    ++state.epoch;
    state.changed.notify_all();
    const uint64_t one = 1;
    for (int fd : state.pollingFds) {
        if (write(fd, &one, sizeof one) < 0) {
            // The counter is already pending: the thread wakes all the same.
        }
    }
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    return Wait(1, &handle, false, milliseconds, nullptr);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds)
{
    if (count == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    return Wait(count, handles, waitAll != FALSE, milliseconds, nullptr);
}

DWORD WaitForObjectsOrWake(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
    const WaitWake& wake)
{
    return Wait(count, handles, waitAll != FALSE, milliseconds, &wake);
}

void WakeThreadWait(DWORD)
{
    // Every wait re-checks on any change; the threads of this process are few.
    auto lock = LockWaits();
    NotifyWaitersLocked();
}
