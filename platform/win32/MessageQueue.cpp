// Posting, sending, retrieving and dispatching messages; timers.
#include "win32/Messages.h"

#include "win32/InputState.h"
#include "win32/LastError.h"
#include "win32/MessageSenders.h"
#include "win32/ThreadQueue.h"
#include "win32/WindowObject.h"

#include <string>

using namespace vivlet;

namespace {

// Counts this thread's SendMessage calls to its own windows that have not returned. A window
// procedure may send again, hence a count and not a flag.
thread_local int sendDepth = 0;
thread_local DWORD lastMessageTime = 0;

// Null when the handle has no window object. The shared pointer keeps the queue alive for the
// caller even if the window goes meanwhile.
std::shared_ptr<ThreadQueue> QueueOf(HWND hwnd)
{
    auto w = FindWindowObject(hwnd);
    return w ? w->queue : nullptr;
}

// The time is cut to 32 bits and wraps after about 49.7 days, so compare two times by their
// difference.
MSG MakeMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return { hwnd, message, wParam, lParam, static_cast<DWORD>(NowMs()), {} };
}

} // namespace

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Without a window the message goes to the calling thread's own queue; otherwise to the queue
    // of the window, whichever thread posts.
    if (!hwnd) {
        ThreadQueue::Current()->Post(MakeMsg(nullptr, message, wParam, lParam));
        return TRUE;
    }
    auto q = QueueOf(hwnd);
    if (!q) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    q->Post(MakeMsg(hwnd, message, wParam, lParam));
    return TRUE;
}

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return PostMessage(hwnd, message, wParam, lParam);
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto q = QueueOf(hwnd);
    if (!q) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    auto self = ThreadQueue::Current();
    // A thread cannot wait for its own answer, so a window of the same queue has its procedure
    // called directly, ahead of whatever is queued.
    if (q == self) {
        ++sendDepth;
        LRESULT r = CallWindowProcOf(hwnd, message, wParam, lParam);
        --sendDepth;
        return r;
    }
    // Shared between the sender and the receiving queue, so neither depends on the other's
    // lifetime. The result is read only after AwaitReply returns.
    auto sent = std::make_shared<SentMessage>();
    *sent = { hwnd, message, wParam, lParam, 0, false, self, nullptr };
    q->Send(sent);
    self->AwaitReply(sent);
    return sent->result;
}

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return SendMessage(hwnd, message, wParam, lParam);
}

BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto q = ThreadQueue::Find(threadId);
    if (!q) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    q->Post(MakeMsg(nullptr, message, wParam, lParam));
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    ThreadQueue::Current()->PostQuit(exitCode);
}

BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    MSG m;
    if (!ThreadQueue::Current()->Peek(m, hwnd, filterMin, filterMax, removeFlags))
        return FALSE;
    if (msg)
        *msg = m;
    // Updated after a peek with PM_NOREMOVE as well, so GetMessageTime tells of the last message
    // seen, not the last one removed.
    lastMessageTime = m.time;
    return TRUE;
}

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    return PeekMessage(msg, hwnd, filterMin, filterMax, removeFlags);
}

BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    auto q = ThreadQueue::Current();
    MSG m;
    // Being woken does not prove that a matching message is there, so Peek decides each time.
    while (!q->Peek(m, hwnd, filterMin, filterMax, PM_REMOVE))
        q->WaitForArrival(INFINITE, hwnd, filterMin, filterMax);
    if (msg)
        *msg = m;
    lastMessageTime = m.time;
    // WM_QUIT is still copied to msg; only the return value sets it apart and ends the caller's
    // loop.
    return m.message != WM_QUIT;
}

BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    return GetMessage(msg, hwnd, filterMin, filterMax);
}

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg)
        return FALSE;
    if (msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP)
        return TRUE;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)
        return FALSE;
    // Printable characters come from the display's text input; the control characters that it
    // does not produce come from here.
    WPARAM c = 0;
    switch (msg->wParam) {
    // These four key codes equal their ASCII control characters (8, 9, 13 and 27), so they pass
    // through unchanged.
    case VK_BACK:
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE:
        c = msg->wParam;
        break;
    default:
        // Ctrl with a letter gives 1 to 26: for C, 67 - 65 + 1 = 3. With Alt down as well nothing
        // is made, since many layouts use Ctrl+Alt as AltGr to type printable characters.
        if (msg->wParam >= 'A' && msg->wParam <= 'Z' && IsKeyDown(VK_CONTROL) && !IsKeyDown(VK_MENU))
            c = msg->wParam - 'A' + 1;
    }
    if (c) {
        UINT message = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
        ThreadQueue::Current()->PostNext({ msg->hwnd, message, c, msg->lParam, msg->time, msg->pt });
    }
    return TRUE;
}

LRESULT DispatchMessage(const MSG* msg)
{
    if (!msg)
        return 0;
    // Must come before the test for a null window: a timer set without a window has none, yet its
    // procedure has to run.
    if (msg->message == WM_TIMER && msg->lParam) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    if (!msg->hwnd)
        return 0;
    return CallWindowProcOf(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT DispatchMessageA(const MSG* msg)
{
    return DispatchMessage(msg);
}

BOOL WaitMessage()
{
    auto q = ThreadQueue::Current();
    MSG m;
    // PM_NOREMOVE leaves the message for the caller to fetch; if one is already there, the wait is
    // skipped.
    if (!q->Peek(m, nullptr, 0, 0, PM_NOREMOVE))
        q->WaitForArrival(INFINITE, nullptr, 0, 0);
    return TRUE;
}

DWORD GetQueueStatus(UINT flags)
{
    auto q = ThreadQueue::Current();
    // Pumped before the status is read, so that input still held by the display counts.
    if (IsDisplayThread())
        PumpDisplay();
    DWORD status = q->Status() & flags;
    // Both halves carry the same bits: a status of 0x0008 returns 0x00080008.
    return (status << 16) | status;
}

// Waits for the handles or for queued input of a kind in wakeMask. Input is reported as the index
// after the last handle: with two handles, WAIT_OBJECT_0 + 2.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD wakeMask)
{
    if (count > MAXIMUM_WAIT_OBJECTS || (count && !handles)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    auto q = ThreadQueue::Current();
    uint64_t deadline = milliseconds == INFINITE ? UINT64_MAX : NowMs() + milliseconds;
    auto ready = [&] {
        if (IsDisplayThread())
            PumpDisplay();
        return (q->Status() & wakeMask) != 0;
    };
    for (;;) {
        uint64_t now = NowMs();
        // Worked out anew each round from the fixed deadline, so rounds ended early by a timer do
        // not lengthen the whole wait.
        DWORD left = deadline == UINT64_MAX ? INFINITE : static_cast<DWORD>(deadline > now ? deadline - now : 0);
        // Timers shorten the wait only when the mask asks for them: an overdue one would
        // otherwise end every round at once.
        uint64_t timerDue = wakeMask & QS_TIMER ? q->NextTimerDue(nullptr, 0, 0) : UINT64_MAX;
        DWORD r = q->Wait(count, handles, waitAll, left, ready, timerDue);
        if (r != WAIT_TIMEOUT)
            return r;
        // A timeout from Wait may only mean that a timer fell due, so the loop goes on until the
        // deadline itself has passed. The last look at the queue reports input that came just as
        // time ran out.
        if (NowMs() >= deadline)
            return ready() ? WAIT_OBJECT_0 + count : WAIT_TIMEOUT;
    }
}

BOOL InSendMessage()
{
    return sendDepth > 0;
}

BOOL InSendMessageFrom(DWORD threadId)
{
    // Thread id 0 never counts as a sender.
    return threadId && ThreadQueue::Current()->Answers(threadId);
}

DWORD GetMessageTime()
{
    return lastMessageTime;
}

UINT RegisterWindowMessage(LPCSTR name)
{
    return RegisteredNameNumber(name);
}

UINT RegisterWindowMessageA(LPCSTR name)
{
    return RegisterWindowMessage(name);
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    constexpr UINT minimum = 10;
    std::shared_ptr<ThreadQueue> q;
    if (hwnd) {
        q = QueueOf(hwnd);
        if (!q) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
    } else {
        q = ThreadQueue::Current();
        // Without a window, the caller's id is kept only if it names a running timer, which is
        // then replaced; any other id gives way to a free one.
        if (id == 0 || !q->KillTimer(nullptr, id))
            id = q->FreeTimerId();
    }
    // Short periods are raised to the minimum: 0 or 5 becomes 10.
    q->SetTimer({ hwnd, id, elapse < minimum ? minimum : elapse, proc, 0, 0 });
    // Zero means failure, so a window's timer with id 0 is reported as 1. The timer itself keeps
    // id 0, and KillTimer needs that 0.
    return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    auto q = hwnd ? QueueOf(hwnd) : ThreadQueue::Current();
    // FALSE when the window is unknown or its queue has no such timer; the last error is not set
    // here.
    return q && q->KillTimer(hwnd, id);
}
