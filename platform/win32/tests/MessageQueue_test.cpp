/*
 * Exercises a Win32-style message queue running on Linux: posted, sent, thread, quit and timer
 * messages, and the waits they end. Tests with a second thread publish its window handle or thread
 * id through an atomic, spin until that is set, and join the thread before they read its results.
 * Windows from MakeWindow report what reaches them to Recorder. A Take before the step under test
 * empties it, so that a later Take shows that step alone.
 */
#include "DisplayInput.h"
#include "RecordingWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace {

// Long enough never to pass in a working run: a lost wake-up shows as a time-out.
constexpr DWORD patience = 20000;

// The scheduler's state letter of a thread of this process: 'S' while it sleeps in a wait.
char ThreadState(DWORD tid)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The thread's name stands in parentheses and may itself hold spaces or a ')', so the last ')'
    // counts. In "12 (a) b) S 1" it is at index 8, and the state letter is two further on, at 10.
    size_t close = line.rfind(')');
    // A thread that has gone leaves the line empty, which gives '?' and so counts as not asleep.
    return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

// True once the thread is seen asleep on many readings in a row; a thread that spins is runnable.
bool SeenAsleep(DWORD tid)
{
    // One reading in another state sets the count back to 0, so success needs about 40 ms of
    // unbroken sleep. The loop gives up after 10000 readings.
    int inARow = 0;
    for (DWORD waited = 0; waited < patience && inARow < 20; waited += 2) {
        inARow = ThreadState(tid) == 'S' ? inARow + 1 : 0;
        Sleep(2);
    }
    return inARow >= 20;
}

} // namespace

TEST(MessageQueue, PostedMessagesComeInOrderThroughFilters)
{
    HWND a = MakeWindow(WS_POPUP, 0, 0, 10, 10);
    HWND b = MakeWindow(WS_POPUP, 0, 0, 10, 10);
    PostMessage(a, WM_USER + 1, 0, 0);
    PostMessage(b, WM_USER + 2, 0, 0);
    PostMessage(nullptr, WM_USER + 3, 0, 0);
    PostMessage(a, WM_USER + 4, 0, 0);

    MSG m;
    // The window filter passes over the older message for a and takes the one for b, leaving +1,
    // +3 and +4 in that order.
    ASSERT_TRUE(PeekMessage(&m, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 2));
    // Both +3 and +4 fit the range and the older one wins. PM_NOREMOVE leaves it queued for the
    // next call.
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_USER + 3, WM_USER + 4, PM_NOREMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 3));
    // A window handle of -1 picks only messages posted without a window, so +3 is taken although
    // +1 is older.
    ASSERT_TRUE(PeekMessage(&m, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
    EXPECT_EQ(m.hwnd, nullptr);
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 4));
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));

    // The quit request comes out once the queue is empty: GetMessage then returns 0 and carries
    // the exit code in wParam.
    PostQuitMessage(3);
    EXPECT_FALSE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.wParam, 3u);
    DestroyWindow(a);
    DestroyWindow(b);
}

TEST(MessageQueue, SendFromAnotherThreadRunsOnTheWindowsThread)
{
    HWND hwnd = MakeWindow(WS_POPUP, 0, 0, 10, 10);
    DWORD windowThread = GetCurrentThreadId();
    LRESULT answer = -1;
    Recorder::Get().Take();
    std::thread sender([&] { answer = SendMessage(hwnd, WM_USER + 9, 42, 0); });
    // The send reaches the window only when its thread looks at its queue.
    ASSERT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, patience, QS_SENDMESSAGE), static_cast<DWORD>(WAIT_OBJECT_0));
    // No posted message is there to find, hence false, but the call lets the pending send run.
    // Without it the sender would stay blocked and the join below would hang.
    EXPECT_FALSE(PeekMessage(nullptr, nullptr, 0, 0, PM_NOREMOVE));
    sender.join();
    EXPECT_EQ(answer, 0);
    auto seen = Recorder::Get().Take(WM_USER + 9);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].thread, windowThread);
    EXPECT_EQ(seen[0].wParam, 42u);
    DestroyWindow(hwnd);
}

TEST(MessageQueue, ASenderWaitingForItsAnswerStillAnswersSendsToItself)
{
    // Thread B's window, while handling a message from A, sends back to A's window.
    static HWND mine = nullptr;
    // Static because the window procedure below is a lambda without captures, as a plain function
    // pointer requires, and still has to reach this handle.
    mine = MakeWindow(WS_POPUP, 0, 0, 10, 10);
    WNDCLASS wc {};
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        // At this point the first thread is itself blocked in SendMessage. It has to run the
        // nested send from within that wait, or the two threads would wait for each other for
        // good.
        if (m == WM_USER)
            return SendMessage(mine, WM_USER + 1, 0, 0) + 1;
        return DefWindowProc(h, m, w, l);
    };
    wc.lpszClassName = "Echo";
    RegisterClass(&wc);
    std::atomic<HWND> theirs { nullptr };
    std::atomic<bool> done { false };
    std::thread other([&] {
        theirs = CreateWindowEx(0, "Echo", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        MSG m;
        while (!done) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, patience, QS_ALLINPUT);
            while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
                DispatchMessage(&m);
        }
        // A window can be destroyed only by the thread that created it, so this happens here and
        // not in the test body.
        DestroyWindow(theirs);
    });
    while (!theirs)
        std::this_thread::yield();
    Recorder::Get().Take();
    LRESULT r = SendMessage(theirs, WM_USER, 0, 0);
    // The flag is set before the post, so the loop that the post wakes already reads true. The
    // other way round, the thread could go back to sleep until patience runs out.
    done = true;
    PostMessage(theirs, WM_NULL, 0, 0);
    other.join();
    EXPECT_EQ(r, 1) << "DefWindowProc answers 0 on this thread, plus one on the other";
    auto back = Recorder::Get().Take(WM_USER + 1);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].thread, GetCurrentThreadId());
    DestroyWindow(mine);
}

TEST(MessageQueue, ThreadMessagesReachTheirThread)
{
    std::atomic<DWORD> id { 0 };
    std::atomic<UINT> got { 0 };
    std::thread t([&] {
        MSG m;
        PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE); // makes the queue
        // The id is published only after the queue exists, so a post made once the id is seen
        // cannot come too early.
        id = GetCurrentThreadId();
        if (GetMessage(&m, nullptr, 0, 0))
            got = m.message;
    });
    while (!id)
        std::this_thread::yield();
    EXPECT_TRUE(PostThreadMessage(id, WM_APP + 5, 0, 0));
    t.join();
    EXPECT_EQ(got.load(), static_cast<UINT>(WM_APP + 5));
    EXPECT_FALSE(PostThreadMessage(id, WM_APP, 0, 0)) << "the thread is gone";
}

TEST(MessageQueue, ASendToAThreadThatEndsWithoutAnsweringReturnsZero)
{
    std::atomic<HWND> theirs { nullptr };
    std::thread other([&] {
        theirs = MakeWindow(WS_POPUP, 0, 0, 1, 1);
        // Sees the send arrive, then ends without looking at its queue.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, patience, QS_SENDMESSAGE);
    });
    while (!theirs)
        std::this_thread::yield();
    Recorder::Get().Take();
    // Nobody handles this message. The call returns because the receiving thread ends, and that
    // end has to release the sender with 0.
    EXPECT_EQ(SendMessage(theirs, WM_USER + 3, 0, 0), 0);
    other.join();
    // Nothing recorded means the 0 came from the thread's end and not from the window procedure.
    EXPECT_TRUE(Recorder::Get().Take(WM_USER + 3).empty());
    EXPECT_EQ(SendMessage(theirs, WM_USER + 3, 0, 0), 0) << "the window went with its thread";
}

namespace {

// Keeps a thread from finishing its exit until the test lets it: destructors of thread-local
// objects made after the window run before the thread's own clean-up.
struct HeldAtExit {
    HANDLE release = nullptr;
    ~HeldAtExit() { WaitForSingleObject(release, patience); }
};

// Shared by the test and its thread: release is filled in before the thread starts, and the thread
// writes hwnd.
struct WindowThread {
    HANDLE release;
    std::atomic<HWND> hwnd { nullptr };
};

DWORD WINAPI MakeWindowAndEnd(LPVOID parameter)
{
    auto* args = static_cast<WindowThread*>(parameter);
    args->hwnd = MakeWindow(WS_POPUP, 0, 0, 1, 1);
    // Must stay below MakeWindow. Thread-local objects are destroyed in the reverse order of their
    // construction, and this one is constructed when control first passes here.
    thread_local HeldAtExit held;
    held.release = args->release;
    return 0;
}

} // namespace

TEST(MessageQueue, AThreadHandleSignalsOnlyOnceTheThreadsWindowsAreGone)
{
    WindowThread args;
    args.release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, MakeWindowAndEnd, &args, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // The event is set only further down, so this wait must succeed while the thread can still be
    // held in its exit. The windows therefore have to be gone before the handle signals, not in
    // some later clean-up.
    EXPECT_EQ(WaitForSingleObject(thread, patience), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_FALSE(IsWindow(args.hwnd)) << "a waiter on the handle saw a window of a dead thread";
    SetEvent(args.release);
    CloseHandle(thread);
    CloseHandle(args.release);
}

TEST(MessageQueue, TimersFireInTheOrderTheyFallDue)
{
    HWND hwnd = MakeWindow(WS_POPUP, 0, 0, 10, 10);
    // Static so that the timer callback, which can capture nothing, can reach it. It is cleared
    // because it would keep its entries if the test ran again in the same process.
    static std::vector<UINT_PTR> procCalls;
    procCalls.clear();
    // Set out of their order, with gaps no pause of a loaded machine between two calls bridges.
    SetTimer(hwnd, 3, 400, nullptr);
    SetTimer(hwnd, 1, 20, nullptr);
    // Without a window the id passed in is ignored and the returned one counts. The callback runs
    // when the message is dispatched.
    UINT_PTR threadTimer = SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR id, DWORD) { procCalls.push_back(id); });
    ASSERT_NE(threadTimer, 0u);

    std::vector<UINT_PTR> order;
    MSG m;
    while (order.size() < 3 && GetMessage(&m, nullptr, 0, 0)) {
        if (m.message != WM_TIMER)
            continue;
        // Adding 100 marks the timer that has no window: an id of 1 would enter as 101 and not
        // pass for the window's timer 1.
        order.push_back(m.hwnd ? m.wParam : 100 + m.wParam);
        DispatchMessage(&m);
        // Timers repeat, so each is killed after its first message. Otherwise the 20 ms timer
        // would fill the list before the 200 ms one fell due.
        KillTimer(m.hwnd, m.wParam);
    }
    EXPECT_EQ(order, (std::vector<UINT_PTR> { 1, 100 + threadTimer, 3 }));
    EXPECT_EQ(procCalls, (std::vector<UINT_PTR> { threadTimer }));
    EXPECT_FALSE(KillTimer(hwnd, 1));
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_TIMER), static_cast<DWORD>(WAIT_TIMEOUT));
    DestroyWindow(hwnd);
}

TEST(MessageQueue, AWaitThatLeavesOutAnOverdueTimerSleepsUntilWhatItWaitsFor)
{
    // Each wait blocks until a WM_USER message arrives and must not be ended by the timer that is
    // already due.
    struct Case {
        const char* what;
        std::function<UINT()> wait; // the message that ended the wait
    };
    std::vector<Case> cases = {
        { "GetMessage filtered", [] {
             MSG m {};
             GetMessage(&m, nullptr, WM_USER, WM_USER);
             return m.message;
         } },
        { "MsgWaitForMultipleObjects without timers", [] {
             // The mask names posted messages only. The wait retrieves nothing itself, so the peek
             // below fetches the message.
             MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_POSTMESSAGE);
             MSG m {};
             PeekMessage(&m, nullptr, WM_USER, WM_USER, PM_REMOVE);
             return m.message;
         } },
    };
    for (const auto& c : cases) {
        std::atomic<DWORD> tid { 0 };
        std::atomic<UINT> got { 0 };
        std::atomic<bool> timerKept { false };
        std::thread waiter([&] {
            SetTimer(nullptr, 0, 10, nullptr);
            // Goes on only when the timer is due, and only then publishes the thread id, so the
            // readings in the test start with an overdue timer.
            while (!(GetQueueStatus(QS_TIMER) & QS_TIMER))
                MsgWaitForMultipleObjects(0, nullptr, FALSE, patience, QS_TIMER);
            tid = GetCurrentThreadId();
            got = c.wait();
            MSG m;
            // Finding WM_TIMER now shows that the wait passed the timer over without consuming it.
            timerKept = PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE);
        });
        while (!tid)
            std::this_thread::yield();
        EXPECT_TRUE(SeenAsleep(tid)) << c.what << ": the overdue timer keeps the wait awake";
        PostThreadMessage(tid, WM_USER, 0, 0);
        waiter.join();
        EXPECT_EQ(got.load(), static_cast<UINT>(WM_USER)) << c.what;
        EXPECT_TRUE(timerKept) << c.what << ": the timer still waits to be retrieved";
    }
}

TEST(MessageQueue, IdleWaitEndsOnPostSendAndInput)
{
    HWND hwnd = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
    vivlet::test::DispatchPending();
    // Messages left from creating and showing the window would end the waits below at once, so the
    // queue must be proved empty first.
    ASSERT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));

    // The arrive function runs on a second thread. The message number also tells the loop below
    // which case is the send.
    struct Case {
        const char* what;
        std::function<void()> arrive;
        UINT message;
    };
    std::vector<Case> cases = {
        { "post", [&] { PostMessage(hwnd, WM_USER + 7, 0, 0); }, WM_USER + 7 },
        { "send", [&] { SendMessage(hwnd, WM_USER + 8, 0, 0); }, WM_USER + 8 },
        { "input", [&] { vivlet::test::MoveMouse(hwnd, 5, 5); }, WM_MOUSEMOVE },
    };
    for (const auto& c : cases) {
        Recorder::Get().Take();
        std::thread other(c.arrive);
        DWORD r = MsgWaitForMultipleObjects(0, nullptr, FALSE, patience, QS_ALLINPUT);
        EXPECT_EQ(r, static_cast<DWORD>(WAIT_OBJECT_0)) << c.what;
        // A send is answered as soon as the thread looks at its queue.
        while (c.message == WM_USER + 8 && Recorder::Get().Take(c.message).empty())
            MsgWaitForMultipleObjects(0, nullptr, FALSE, patience, QS_ALLINPUT), vivlet::test::DispatchPending();
        // Once the other thread is joined nothing more can arrive from it, so the dispatch after
        // it empties the queue for the next case.
        other.join();
        vivlet::test::DispatchPending();
    }
    DestroyWindow(hwnd);
}

TEST(MessageQueue, WaitEndsOnAKernelObjectOrOnInput)
{
    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(event);
    std::thread setter([&] { SetEvent(event); });
    // With one handle, WAIT_OBJECT_0 stands for the event and WAIT_OBJECT_0 + 1 for the queue.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, patience, QS_ALLINPUT), static_cast<DWORD>(WAIT_OBJECT_0));
    setter.join();
    // A manual-reset event stays signalled, and would answer the second wait in place of the
    // posted message.
    ResetEvent(event);
    PostMessage(nullptr, WM_USER, 0, 0);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, patience, QS_ALLINPUT), static_cast<DWORD>(WAIT_OBJECT_0 + 1));
    // Takes the message out so that it does not linger in this thread's queue for later tests.
    EXPECT_TRUE(PeekMessage(nullptr, nullptr, WM_USER, WM_USER, PM_REMOVE));
    CloseHandle(event);
}

TEST(MessageQueue, RegisteredMessagesAreStablePerName)
{
    // Registered messages lie between 0xC000 and 0xFFFF. Letter case does not matter in a name,
    // but the trailing space does: without it the number differs.
    UINT a = RegisterWindowMessage("Ferrovanta_StartFile ");
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    EXPECT_EQ(RegisterWindowMessage("FERROVANTA_STARTFILE "), a);
    EXPECT_NE(RegisterWindowMessage("Ferrovanta_StartFile"), a);
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
}
