/*
 * Checks waits on events, threads and mutexes, and WaitForObjectsOrWake, which a caller's own
 * condition can end as well. Most waits use a timeout of 0 to read a state without blocking. A
 * wait that succeeds also changes that state: it resets an automatic event or takes a mutex, so
 * the order of the checks matters. Helper threads are joined or waited for before their results
 * are read.
 */
#include "win32/Windows.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Owns a handle and closes it at the end of the scope, unless it is null. Do not copy one: both
// copies would close the same handle.
struct Handle {
    HANDLE h;
    explicit Handle(HANDLE handle)
        : h(handle)
    {
    }
    ~Handle()
    {
        if (h)
            CloseHandle(h);
    }
    operator HANDLE() const
    {
        return h;
    }
};

// The 7 becomes the thread's exit code, which ThreadHandleSignalsWithItsExitCode reads back.
DWORD WINAPI SetEventProc(LPVOID event)
{
    SetEvent(static_cast<HANDLE>(event));
    return 7;
}

// Ends while still owning the mutex, which is what makes it abandoned.
DWORD WINAPI TakeMutexAndEnd(LPVOID mutex)
{
    return WaitForSingleObject(static_cast<HANDLE>(mutex), INFINITE);
}

} // namespace

TEST(Wait, EventsResetAsTheirKindSays)
{
    // The second argument chooses manual reset and the third the first state: manual starts unset,
    // automatic starts set.
    Handle manual(CreateEvent(nullptr, TRUE, FALSE, nullptr));
    Handle automatic(CreateEvent(nullptr, FALSE, TRUE, nullptr));
    EXPECT_EQ(WaitForSingleObject(manual, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(manual, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    ResetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), static_cast<DWORD>(WAIT_TIMEOUT));

    // The first wait uses up the signal, so the second runs out its 10 ms.
    EXPECT_EQ(WaitForSingleObject(automatic, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(automatic, 10), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST(Wait, ReturnsTheLowestSignalledIndexOrWaitsForAll)
{
    Handle a(CreateEvent(nullptr, TRUE, FALSE, nullptr));
    Handle b(CreateEvent(nullptr, FALSE, TRUE, nullptr));
    Handle c(CreateEvent(nullptr, TRUE, TRUE, nullptr));
    HANDLE all[] = { a, b, c };
    // Both b and c are set; b has the lower index, 1, and only b is reset by being chosen.
    EXPECT_EQ(WaitForMultipleObjects(3, all, FALSE, 0), static_cast<DWORD>(WAIT_OBJECT_0 + 1));
    // b reset itself; a wait for all must not consume c's or b's state when a is not set.
    SetEvent(b);
    EXPECT_EQ(WaitForMultipleObjects(3, all, TRUE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    // Proves that the failed wait for all left b set. This wait resets b, so it must be set again
    // below.
    EXPECT_EQ(WaitForSingleObject(b, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    SetEvent(a);
    SetEvent(b);
    EXPECT_EQ(WaitForMultipleObjects(3, all, TRUE, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(b, 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST(Wait, RefusesBadHandlesAndArguments)
{
    Handle event(CreateEvent(nullptr, TRUE, FALSE, nullptr));
    // Created set, so a wait that still reached the closed event would succeed instead of failing.
    HANDLE stale = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    ASSERT_TRUE(CloseHandle(stale));
    EXPECT_FALSE(CloseHandle(stale));
    EXPECT_EQ(WaitForSingleObject(stale, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // A wait for all refuses the same handle given twice, and a plain wait refuses an empty list.
    HANDLE twice[] = { event, event };
    EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(0, nullptr, FALSE, 0), WAIT_FAILED);
    EXPECT_FALSE(SetEvent(nullptr));
}

TEST(Wait, ThreadHandleSignalsWithItsExitCode)
{
    Handle event(CreateEvent(nullptr, TRUE, FALSE, nullptr));
    DWORD id = 0;
    Handle thread(CreateThread(nullptr, 0, SetEventProc, event.h, 0, &id));
    ASSERT_NE(thread.h, nullptr);
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_EQ(WaitForSingleObject(thread, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
    // The procedure sets the event before it returns, so once the thread has ended no further
    // waiting is needed.
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_EQ(WaitForSingleObject(GetCurrentThread(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST(Wait, MutexIsReentrantOwnedAndAbandonedWithItsThread)
{
    // Created already owned, and the wait below takes it a second time. Two releases therefore
    // succeed and the third fails.
    Handle mutex(CreateMutex(nullptr, TRUE, nullptr));
    EXPECT_EQ(WaitForSingleObject(mutex, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD otherResult = 0;
    // Ownership belongs to the thread, so this one can neither take nor release the mutex. The
    // join comes before otherResult is read.
    std::thread([&] {
        otherResult = WaitForSingleObject(mutex, 20);
        EXPECT_FALSE(ReleaseMutex(mutex));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    }).join();
    EXPECT_EQ(otherResult, static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_FALSE(ReleaseMutex(mutex));

    Handle thread(CreateThread(nullptr, 0, TakeMutexAndEnd, mutex.h, 0, nullptr));
    ASSERT_EQ(WaitForSingleObject(thread, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
    // WAIT_ABANDONED still hands over the mutex. The next wait takes it again, hence two releases.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), static_cast<DWORD>(WAIT_ABANDONED));
    EXPECT_EQ(WaitForSingleObject(mutex, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    ReleaseMutex(mutex);
    ReleaseMutex(mutex);
}

TEST(Wait, WakeSourceEndsTheWaitAfterTheObjects)
{
    Handle event(CreateEvent(nullptr, TRUE, FALSE, nullptr));
    std::atomic<bool> posted { false };
    const DWORD waiter = GetCurrentThreadId();
    // The condition is read on the waiting thread while another sets it, so the flag is atomic.
    WaitWake wake { [&] { return posted.load(); } };

    EXPECT_EQ(WaitForObjectsOrWake(1, &event.h, FALSE, 0, wake), static_cast<DWORD>(WAIT_TIMEOUT));
    std::thread poster([&] {
        usleep(20000);
        // The flag must be set before the wake, or the woken wait could find its condition still
        // false and go on sleeping.
        posted = true;
        WakeThreadWait(waiter);
    });
    // The wake source counts as the index after the last object: with one object, WAIT_OBJECT_0 +
    // 1.
    EXPECT_EQ(WaitForObjectsOrWake(1, &event.h, FALSE, INFINITE, wake), static_cast<DWORD>(WAIT_OBJECT_0 + 1));
    poster.join();
    SetEvent(event);
    // posted is still true here, so both could end the wait; the object wins.
    EXPECT_EQ(WaitForObjectsOrWake(1, &event.h, FALSE, INFINITE, wake), static_cast<DWORD>(WAIT_OBJECT_0));
}

TEST(Wait, WakeSourceDescriptorAndEventsBothEndAPollingWait)
{
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    Handle event(CreateEvent(nullptr, FALSE, FALSE, nullptr));
    // Takes the byte it finds, so one written byte ends one wait. The pipe must be non-blocking,
    // or a check of the empty pipe would hang here.
    auto readable = [&] {
        char c;
        return read(pipeFds[0], &c, 1) == 1;
    };
    fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    // With the descriptor given, writing to the pipe is enough to end the wait; nobody calls
    // WakeThreadWait.
    WaitWake wake { readable, pipeFds[0] };

    std::thread writer([&] {
        usleep(20000);
        ASSERT_EQ(write(pipeFds[1], "x", 1), 1);
    });
    EXPECT_EQ(WaitForObjectsOrWake(1, &event.h, FALSE, INFINITE, wake), static_cast<DWORD>(WAIT_OBJECT_0 + 1));
    writer.join();

    std::thread setter([&] {
        usleep(20000);
        SetEvent(event);
    });
    EXPECT_EQ(WaitForObjectsOrWake(1, &event.h, FALSE, INFINITE, wake), static_cast<DWORD>(WAIT_OBJECT_0));
    setter.join();
    // No objects are needed when there is a wake source. The pipe and the event were both used up
    // above, so the time runs out.
    EXPECT_EQ(WaitForObjectsOrWake(0, nullptr, FALSE, 10, wake), static_cast<DWORD>(WAIT_TIMEOUT));
    close(pipeFds[0]);
    close(pipeFds[1]);
}

// A named mutex whose state cannot be written (no room for its file's byte: a file size limit
// of 0 stands in for a full disk) is never taken for one held elsewhere: it cannot be made, or a
// wait for it fails at once with the error. With room again the name works.
TEST(Wait, ANamedMutexWithoutRoomFailsInsteadOfWaiting)
{
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit none = old;
    // Only the soft limit drops, so the old one can be restored without privileges.
    none.rlim_cur = 0;
    // The default action of SIGXFSZ would end the process; ignored, it lets the write fail with an
    // error.
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
    // Cleared so that an error found afterwards comes from the calls below.
    SetLastError(ERROR_SUCCESS);
    HANDLE made = CreateMutexA(nullptr, FALSE, "WaitTestNoRoom");
    DWORD waited = made ? WaitForSingleObject(made, 200) : WAIT_FAILED;
    DWORD error = GetLastError();
    // The limit holds for the whole process, so it is lifted before the checks, whose output may
    // go to a file.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(waited, WAIT_FAILED) << "a mutex that cannot be written counts as held";
    EXPECT_NE(error, static_cast<DWORD>(ERROR_SUCCESS));
    if (made)
        CloseHandle(made);
    HANDLE again = CreateMutexA(nullptr, FALSE, "WaitTestNoRoom");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(WaitForSingleObject(again, 200), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(again));
    CloseHandle(again);
}
