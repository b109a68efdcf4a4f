/*
 * Gives a thread a message queue that other threads can post to, send to and wake. Peek serves its
 * sources in a fixed order: sends run first, then come posted messages, the quit flag, painting
 * and timers. A send ends when it is marked done and its sender woken; the sender meanwhile sits
 * in AwaitReply and keeps running sends addressed to itself. mutex_ guards the state of one queue
 * and is released before a window procedure, Wake or Complete runs, while registryMutex guards
 * only the map from thread id to queue.
 */
#include "win32/ThreadQueue.h"

#include "backends/DisplayBackend.h"
#include "win32/InputState.h"
#include "win32/Thread.h"
#include "win32/WindowObject.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <sys/syscall.h>
#include <unistd.h>

namespace vivlet {

namespace {

std::mutex registryMutex;
std::map<DWORD, std::weak_ptr<ThreadQueue>>& Registry()
{
    // Allocated once and not destroyed, so threads still running during the process's exit can use
    // it. The weak pointers keep the map from prolonging a queue's life.
    static auto* registry = new std::map<DWORD, std::weak_ptr<ThreadQueue>>;
    return *registry;
}

// The thread's queue, made on first use, and its owner. Plain pointers: they stay valid while the
// thread's other thread-local objects are destroyed, and through the process's end.
thread_local std::shared_ptr<ThreadQueue>* t_queue = nullptr;

void EndQueue()
{
    if (!t_queue)
        return;
    // The local reference keeps the queue alive until Close has run. With t_queue null, a second
    // call returns at once.
    std::shared_ptr<ThreadQueue> queue = std::move(*t_queue);
    delete t_queue;
    t_queue = nullptr;
    {
        std::lock_guard lock(registryMutex);
        // From here on Find misses this queue; only threads that already hold it can still send,
        // and Close deals with those.
        Registry().erase(queue->threadId);
    }
    ForgetThreadWindows(queue->threadId);
    // A sender may still hold the queue: it must not wait for a thread that is gone.
    queue->Close();
}

// Whether the calling thread's thread-local objects go because the process ends (exit), not
// because the thread does: the main thread's go only in exit, and a thread inside a window
// procedure that answers another thread's send leaves it only through exit. The queue then stays
// as it is: closing windows would talk to a display that may be gone, and the process's exit
// handlers still ask whom this thread answers.
bool EndsWithTheProcess(ThreadQueue& queue)
{
    // On Linux the main thread's id equals the process id.
    return syscall(SYS_gettid) == getpid() || queue.AnswersAny();
}

// Ends the thread's queue when the thread ends by itself: its windows go and waiting senders are
// answered.
struct QueueEnder {
    bool armed = false;
    ~QueueEnder()
    {
        if (armed && t_queue && !EndsWithTheProcess(**t_queue))
            EndQueue();
    }
};
thread_local QueueEnder ender;

bool IsInputMessage(UINT m)
{
    return (m >= WM_KEYFIRST && m <= WM_KEYLAST) || (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST);
}

} // namespace

uint64_t NowMs()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// A null hwnd accepts messages of any window, and -1 only those without a window. Bounds of 0 and
// 0 switch the message filter off; otherwise both ends are included.
bool MessageMatches(const MSG& msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    if (hwnd == reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) {
        if (msg.hwnd)
            return false;
    } else if (hwnd && msg.hwnd != hwnd) {
        return false;
    }
    if (filterMin == 0 && filterMax == 0)
        return true;
    return msg.message >= filterMin && msg.message <= filterMax;
}

ThreadQueue::~ThreadQueue()
{
    for (auto& sent : incoming_)
        Complete(*sent);
}

// The result must be stored before this call. done is set under the sender's mutex because
// AwaitReply reads it under that mutex, so a sender that sees done also sees the result.
void ThreadQueue::Complete(SentMessage& sent)
{
    if (!sent.sender) {
        sent.done = true;
        return;
    }
    {
        std::lock_guard lock(sent.sender->mutex_);
        sent.done = true;
    }
    // Wake locks the sender's mutex again, which is why the scope above ends first.
    sent.sender->Wake();
}

std::shared_ptr<ThreadQueue> ThreadQueue::Current()
{
    if (!t_queue) {
        // Using ender here also makes the thread construct it, so that its destructor runs when
        // the thread ends.
        ender.armed = true;
        t_queue = new std::shared_ptr<ThreadQueue>(std::make_shared<ThreadQueue>(GetCurrentThreadId()));
        std::lock_guard lock(registryMutex);
        Registry()[(*t_queue)->threadId] = *t_queue;
    }
    return *t_queue;
}

void ThreadQueue::EndCurrent()
{
    EndQueue();
}

std::shared_ptr<ThreadQueue> ThreadQueue::Find(DWORD threadId)
{
    std::lock_guard lock(registryMutex);
    auto it = Registry().find(threadId);
    // The caller gets shared ownership, so the queue outlives its thread for as long as the caller
    // uses it.
    return it == Registry().end() ? nullptr : it->second.lock();
}

void ThreadQueue::Post(const MSG& msg)
{
    {
        std::lock_guard lock(mutex_);
        posted_.push_back(msg);
    }
    Wake();
}

void ThreadQueue::PostNext(const MSG& msg)
{
    {
        std::lock_guard lock(mutex_);
        posted_.push_front(msg);
    }
    Wake();
}

void ThreadQueue::PostQuit(int code)
{
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        quitCode_ = code;
    }
    Wake();
}

void ThreadQueue::Send(const std::shared_ptr<SentMessage>& sent)
{
    bool queued = false;
    {
        std::lock_guard lock(mutex_);
        // Checked under the lock Close takes to set it: a send is either queued before Close
        // empties the list or answered below, and none is left waiting between the two.
        if (!closed_) {
            incoming_.push_back(sent);
            queued = true;
        }
    }
    if (queued)
        Wake();
    else
        Complete(*sent);
}

void ThreadQueue::Close()
{
    std::deque<std::shared_ptr<SentMessage>> pending;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        // Taken out in one step so that Complete, which locks the senders' queues, runs without
        // this queue's lock.
        pending.swap(incoming_);
    }
    for (auto& sent : pending)
        Complete(*sent);
}

// Must be called without mutex_ held. woken_ remembers a wake that comes before the thread starts
// to wait; the two calls after it end a wait already under way, in the wait layer or in the
// display's own wait.
void ThreadQueue::Wake()
{
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    WakeThreadWait(threadId);
    if (IsDisplayThreadId(threadId))
        Display().Wake();
}

bool ThreadQueue::RunIncomingSends()
{
    bool any = false;
    for (;;) {
        std::shared_ptr<SentMessage> sent;
        {
            std::lock_guard lock(mutex_);
            if (incoming_.empty())
                return any;
            // Taken one at a time and run unlocked, because the procedure may send, post or look
            // at this queue again. A nested call then runs the remaining sends, and this loop
            // finds the list empty.
            sent = incoming_.front();
            incoming_.pop_front();
        }
        any = true;
        // 0 stands for a send without a sender: AnswersAny counts it, while Answers has no queue
        // to follow for it.
        DWORD sender = sent->sender ? sent->sender->threadId : 0;
        {
            std::lock_guard lock(mutex_);
            answering_.push_back(sender);
        }
        struct Answered {
            ThreadQueue* queue;
            ~Answered()
            {
                std::lock_guard lock(queue->mutex_);
                queue->answering_.pop_back();
            }
        };
        {
            // Leaving this scope removes the sender from answering_, even on an exception, and
            // does so before Complete lets the sender go on.
            Answered answered { this };
            sent->result = sent->call ? sent->call()
                                      : CallWindowProcOf(sent->hwnd, sent->message, sent->wParam, sent->lParam);
        }
        Complete(*sent);
    }
}

bool ThreadQueue::AnswersAny()
{
    std::lock_guard lock(mutex_);
    return !answering_.empty();
}

// If this thread runs a message from B while B runs one from A, answering_ here holds B and B's
// holds A, so Answers(A) finds A at depth 1. The list is copied first because the recursion locks
// other queues, and two threads asking about each other while holding their own locks could
// deadlock.
bool ThreadQueue::Answers(DWORD sender, int depth)
{
    std::vector<DWORD> senders;
    {
        std::lock_guard lock(mutex_);
        senders = answering_;
    }
    if (std::find(senders.begin(), senders.end(), sender) != senders.end())
        return true;
    // A chain of sends longer than this is not followed.
    if (depth >= 16)
        return false;
    for (DWORD through : senders) {
        auto queue = through ? Find(through) : nullptr;
        if (queue && queue.get() != this && queue->Answers(sender, depth + 1))
            return true;
    }
    return false;
}

void ThreadQueue::AwaitReply(const std::shared_ptr<SentMessage>& sent)
{
    WaitWake wake;
    // An incoming send ends the wait as well as the reply does: two threads sending to each other
    // would otherwise both block for ever.
    wake.arrived = [&] {
        std::lock_guard lock(mutex_);
        return sent->done || !incoming_.empty();
    };
    for (;;) {
        RunIncomingSends();
        {
            std::lock_guard lock(mutex_);
            if (sent->done)
                return;
        }
        WaitForObjectsOrWake(0, nullptr, FALSE, INFINITE, wake);
    }
}

bool ThreadQueue::TakePosted(MSG& msg, HWND hwnd, UINT filterMin, UINT filterMax, bool remove)
{
    std::lock_guard lock(mutex_);
    auto it = std::find_if(posted_.begin(), posted_.end(),
        [&](const MSG& m) { return MessageMatches(m, hwnd, filterMin, filterMax); });
    if (it == posted_.end())
        return false;
    msg = *it;
    if (remove)
        posted_.erase(it);
    return true;
}

bool ThreadQueue::TakeTimer(MSG& msg, HWND hwnd, UINT filterMin, UINT filterMax, bool remove)
{
    std::lock_guard lock(mutex_);
    uint64_t now = NowMs();
    QueueTimer* best = nullptr;
    for (auto& t : timers_) {
        MSG probe { t.hwnd, WM_TIMER, 0, 0, 0, {} };
        if (t.due > now || !MessageMatches(probe, hwnd, filterMin, filterMax))
            continue;
        // The timer overdue longest wins; among equal due times, the one set first.
        if (!best || t.due < best->due || (t.due == best->due && t.order < best->order))
            best = &t;
    }
    if (!best)
        return false;
    msg = { best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), static_cast<DWORD>(now), {} };
    // Counted from now, not from the old due time, so missed periods give one message. With elapse
    // 100 and due 1000, a timer taken at 1350 is next due at 1450.
    if (remove)
        best->due = now + best->elapse;
    return true;
}

uint64_t ThreadQueue::NextTimerDue(HWND hwnd, UINT filterMin, UINT filterMax)
{
    std::lock_guard lock(mutex_);
    uint64_t due = UINT64_MAX;
    for (const auto& t : timers_) {
        MSG probe { t.hwnd, WM_TIMER, 0, 0, 0, {} };
        if (MessageMatches(probe, hwnd, filterMin, filterMax))
            due = std::min(due, t.due);
    }
    return due;
}

bool ThreadQueue::Peek(MSG& msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT flags)
{
    bool remove = flags & PM_REMOVE;
    RunIncomingSends();
    if (IsDisplayThreadId(threadId))
        PumpDisplay();
    if (TakePosted(msg, hwnd, filterMin, filterMax, remove)) {
        // Key state follows retrieval: a message only looked at leaves it unchanged.
        if (remove && IsInputMessage(msg.message))
            ApplyToKeyState(msg);
        return true;
    }
    {
        std::lock_guard lock(mutex_);
        // Quit is a flag, not a queued message, so matching posted messages come out before it. It
        // ignores the window and message filters, and only a removing call clears it.
        if (quit_) {
            msg = { nullptr, WM_QUIT, static_cast<WPARAM>(quitCode_), 0, static_cast<DWORD>(NowMs()), {} };
            if (remove)
                quit_ = false;
            return true;
        }
    }
    // Made afresh on each call and not stored in the queue, so remove has no effect on it.
    MSG paint { NextWindowToPaint(threadId, hwnd), WM_PAINT, 0, 0, static_cast<DWORD>(NowMs()), {} };
    if (paint.hwnd && MessageMatches(paint, hwnd, filterMin, filterMax)) {
        msg = paint;
        return true;
    }
    return TakeTimer(msg, hwnd, filterMin, filterMax, remove);
}

DWORD ThreadQueue::Status()
{
    DWORD status = 0;
    uint64_t now = NowMs();
    {
        std::lock_guard lock(mutex_);
        for (const auto& m : posted_) {
            if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST)
                status |= QS_KEY;
            else if (m.message == WM_MOUSEMOVE)
                status |= QS_MOUSEMOVE;
            else if (IsInputMessage(m.message))
                status |= QS_MOUSEBUTTON;
            else
                status |= QS_POSTMESSAGE;
        }
        if (quit_)
            status |= QS_POSTMESSAGE;
        if (!incoming_.empty())
            status |= QS_SENDMESSAGE;
        for (const auto& t : timers_)
            if (t.due <= now)
                status |= QS_TIMER;
    }
    if (NextWindowToPaint(threadId, nullptr))
        status |= QS_PAINT;
    return status;
}

DWORD ThreadQueue::Wait(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs,
    const std::function<bool()>& ready, uint64_t timerDue)
{
    uint64_t now = NowMs();
    uint64_t deadline = std::min(timeoutMs == INFINITE ? UINT64_MAX : now + timeoutMs, timerDue);
    // An overdue timer gives 0. At time 1000, a time-out of 500 and a timer due at 1200 give 200.
    // The cap at INFINITE - 1 keeps a very long finite wait from being read as endless.
    DWORD ms = deadline == UINT64_MAX ? INFINITE : static_cast<DWORD>(std::min<uint64_t>(deadline > now ? deadline - now : 0, INFINITE - 1));
    bool display = IsDisplayThreadId(threadId) && DisplayHasSurfaces();
    if (display && count == 0) {
        // The display's own wait watches its input and ends on Wake.
        if (ready())
            return WAIT_OBJECT_0;
        Display().WaitEvent(ms == INFINITE ? -1 : static_cast<int>(std::min<DWORD>(ms, INT32_MAX)));
        // With count 0 this is the same value as WAIT_OBJECT_0 + count, which the wait below
        // returns when ready holds.
        return ready() ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    }
    WaitWake wake;
    wake.arrived = [&] {
        // Pumped before asking, so that ready judges the state after the display's events were
        // handled.
        if (display)
            PumpDisplay();
        return ready();
    };
    if (display)
        wake.fd = Display().EventFd();
    return WaitForObjectsOrWake(count, handles, waitAll, ms, wake);
}

void ThreadQueue::WaitForArrival(DWORD timeoutMs, HWND hwnd, UINT filterMin, UINT filterMax)
{
    // A timer the filter leaves out must not end the wait: once overdue it would end every wait.
    Wait(0, nullptr, FALSE, timeoutMs, [this] {
        // Reading and clearing woken_ under one lock means a later wake is kept for the next wait.
        std::lock_guard lock(mutex_);
        bool arrived = woken_ || !incoming_.empty();
        woken_ = false;
        return arrived;
    }, NextTimerDue(hwnd, filterMin, filterMax));
}

void ThreadQueue::SetTimer(const QueueTimer& timer)
{
    {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(timers_.begin(), timers_.end(),
            [&](const QueueTimer& t) { return t.hwnd == timer.hwnd && t.id == timer.id; });
        QueueTimer t = timer;
        // The caller's due and order are ignored. Setting an existing window and id pair replaces
        // the timer and restarts its period.
        t.due = NowMs() + t.elapse;
        t.order = timerOrder_++;
        if (it != timers_.end())
            *it = t;
        else
            timers_.push_back(t);
    }
    // Ends a wait whose deadline was worked out without this timer.
    Wake();
}

bool ThreadQueue::KillTimer(HWND hwnd, UINT_PTR id)
{
    std::lock_guard lock(mutex_);
    auto it = std::find_if(timers_.begin(), timers_.end(),
        [&](const QueueTimer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == timers_.end())
        return false;
    // TakeTimer makes its messages on demand, so erasing the entry is enough to stop further ones.
    timers_.erase(it);
    return true;
}

UINT_PTR ThreadQueue::FreeTimerId()
{
    std::lock_guard lock(mutex_);
    for (;;) {
        UINT_PTR id = nextTimerId_++;
        // 0 comes up only after the counter wraps and is never given out. The id is not reserved:
        // it counts as used once SetTimer stores it without a window.
        if (id == 0)
            continue;
        bool used = std::any_of(timers_.begin(), timers_.end(),
            [&](const QueueTimer& t) { return !t.hwnd && t.id == id; });
        if (!used)
            return id;
    }
}

// Sends in incoming_ stay, because their senders still wait for an answer.
void ThreadQueue::ForgetWindow(HWND hwnd)
{
    std::lock_guard lock(mutex_);
    std::erase_if(timers_, [&](const QueueTimer& t) { return t.hwnd == hwnd; });
    std::erase_if(posted_, [&](const MSG& m) { return m.hwnd == hwnd; });
}

} // namespace vivlet
