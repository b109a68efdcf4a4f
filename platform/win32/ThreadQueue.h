// Internal: the message queue of one thread. Posted and input messages wait in order; messages
// sent from other threads wait apart and run on this thread whenever it looks at its queue; timers
// and paint requests are turned into messages only when nothing else is waiting.
#pragma once

#include "win32/Messages.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vivlet {

struct SentMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
    bool done = false;
    std::shared_ptr<class ThreadQueue> sender;
    // Run in place of the window procedure when set.
    std::function<LRESULT()> call;
};

struct QueueTimer {
    HWND hwnd;
    UINT_PTR id;
    UINT elapse;
    TIMERPROC proc;
    uint64_t due;
    uint64_t order;
};

class ThreadQueue {
public:
    explicit ThreadQueue(DWORD threadId) : threadId(threadId) { }
    ~ThreadQueue();

    // The calling thread's queue, made on first use.
    static std::shared_ptr<ThreadQueue> Current();
    static std::shared_ptr<ThreadQueue> Find(DWORD threadId);
    // The calling thread is ending: its windows go and waiting senders are answered now, not
    // when its thread-local objects are destroyed.
    static void EndCurrent();

    void Post(const MSG& msg);
    // Puts a message before every other, as the next one to retrieve.
    void PostNext(const MSG& msg);
    void PostQuit(int code);
    void Send(const std::shared_ptr<SentMessage>& sent);
    // The thread has ended: sends waiting for it, and any that still arrive, are answered with 0.
    void Close();
    // Ends a wait of this thread, from any thread.
    void Wake();

    // Runs the messages other threads sent to this thread; returns whether there were any.
    bool RunIncomingSends();
    // Whether this thread runs, now, a message that `sender` sent and waits for: sent by it
    // directly, or by a thread that answers such a message in turn.
    bool Answers(DWORD sender, int depth = 0);
    // Whether this thread runs, now, a message another thread sent.
    bool AnswersAny();
    // Retrieves the next message as PeekMessage does.
    bool Peek(MSG& msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT flags);
    // Status bits (QS_) of what is waiting now.
    DWORD Status();
    // Waits until an object is signalled, `ready` holds, or the time-out (ms, INFINITE) or
    // `timerDue` (a NowMs time) passes; `ready` is asked again whenever something arrives for the
    // thread. The display thread watches its display's input meanwhile.
    DWORD Wait(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs, const std::function<bool()>& ready,
        uint64_t timerDue);
    // Waits for anything new: a message posted or sent, input, or a timer whose WM_TIMER the
    // filter lets through falling due.
    void WaitForArrival(DWORD timeoutMs, HWND hwnd, UINT filterMin, UINT filterMax);
    // When the next timer whose WM_TIMER the filter lets through falls due; UINT64_MAX for none.
    uint64_t NextTimerDue(HWND hwnd, UINT filterMin, UINT filterMax);
    // Waits for the answer to a message this thread sent, running sends to this thread meanwhile.
    void AwaitReply(const std::shared_ptr<SentMessage>& sent);

    void SetTimer(const QueueTimer& timer);
    bool KillTimer(HWND hwnd, UINT_PTR id);
    UINT_PTR FreeTimerId();
    void ForgetWindow(HWND hwnd);

    const DWORD threadId;

private:
    bool TakePosted(MSG& msg, HWND hwnd, UINT filterMin, UINT filterMax, bool remove);
    bool TakeTimer(MSG& msg, HWND hwnd, UINT filterMin, UINT filterMax, bool remove);
    static void Complete(SentMessage& sent);

    std::mutex mutex_;
    bool woken_ = false;
    std::deque<MSG> posted_;
    std::deque<std::shared_ptr<SentMessage>> incoming_;
    // The threads whose sent messages this thread runs now, the innermost last.
    std::vector<DWORD> answering_;
    bool quit_ = false;
    int quitCode_ = 0;
    bool closed_ = false;
    std::vector<QueueTimer> timers_;
    uint64_t timerOrder_ = 0;
    UINT_PTR nextTimerId_ = 1;
};

uint64_t NowMs();
bool MessageMatches(const MSG& msg, HWND hwnd, UINT filterMin, UINT filterMax);

} // namespace vivlet
