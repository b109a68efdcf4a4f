// The settings lock between threads of one process: the words are those of the shared header,
// here in a test's memory.
#include "SettingsLock.h"
#include "TraceLogStd.h"
#include "win32/Thread.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>
#include <gtest/gtest.h>

namespace {

struct Words {
    int32_t count = -1;
    alignas(8) uint32_t holder[2] = {0, 0};
};

// The id of a thread that has ended.
uint32_t EndedThread()
{
    uint32_t id = 0;
    std::thread([&] { id = GetCurrentThreadId(); }).join();
    return id;
}

// Threads that take the lock at once, each holding it a moment; true if two ever held it together.
bool TwoHeldItAtOnce(SettingsLock& lock, int threads, int rounds)
{
    std::atomic<int> inside{0};
    std::atomic<bool> overlap{false};
    std::vector<std::thread> takers;
    for (int t = 0; t < threads; ++t)
        takers.emplace_back([&] {
            for (int n = 0; n < rounds; ++n) {
                EXPECT_TRUE(lock.Lock());
                if (inside.fetch_add(1) != 0)
                    overlap = true;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                inside.fetch_sub(1);
                lock.Unlock();
            }
        });
    for (std::thread& taker : takers)
        taker.join();
    return overlap;
}

} // namespace

// A holder that ended is taken over by one waiter alone, whether it named its process or, as a
// process of an older build does, only its thread; the waiters behind it wait for the new holder.
TEST(SettingsLock, OneWaiterTakesOverFromAnEndedHolder)
{
    for (int32_t process : {static_cast<int32_t>(getpid()), 0}) {
        for (int round = 0; round < 20; ++round) {
            Words words;
            SettingsLock lock(&words.count, words.holder);
            words.count = 0;
            words.holder[0] = EndedThread();
            words.holder[1] = static_cast<uint32_t>(process);
            EXPECT_FALSE(TwoHeldItAtOnce(lock, 8, 3)) << "process word " << process << ", round " << round;
            EXPECT_EQ(words.count, -1);
            EXPECT_EQ(words.holder[0], 0u);
            EXPECT_EQ(words.holder[1], 0u);
        }
    }
}

// A holder that names only its thread (the process word 0) is waited for while it lives.
TEST(SettingsLock, AHolderThatNamesOnlyItsThreadIsWaitedFor)
{
    Words words;
    SettingsLock lock(&words.count, words.holder);
    std::atomic<bool> held{false}, holding{false};
    std::thread holder([&] {
        std::atomic_ref<int32_t>(words.count).store(0);
        std::atomic_ref<uint32_t>(words.holder[0]).store(GetCurrentThreadId());
        holding = true;
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        holding = false;
        std::atomic_ref<uint32_t>(words.holder[0]).store(0);
        std::atomic_ref<int32_t>(words.count).store(-1);
    });
    while (!held)
        std::this_thread::yield();
    ASSERT_TRUE(lock.Lock());
    EXPECT_FALSE(holding) << "the lock was taken from a live holder";
    EXPECT_EQ(words.holder[1], static_cast<uint32_t>(getpid())) << "the new holder names its process";
    lock.Unlock();
    holder.join();
}

// Words that name the calling thread of this process belong to a dead process that had the same
// ids: the caller is not taken for their holder, and its Lock() takes the lock over.
TEST(SettingsLock, WordsNamingTheCallerAreADeadPredecessors)
{
    Words words;
    SettingsLock lock(&words.count, words.holder);
    words.count = 0;
    words.holder[0] = GetCurrentThreadId();
    words.holder[1] = static_cast<uint32_t>(getpid());
    EXPECT_FALSE(lock.HeldByCaller());
    std::atomic<bool> done{false}, rescued{false};
    std::thread watch([&] {
        for (int n = 0; n < 500 && !done; ++n)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!done) {
            rescued = true; // a waiter that waits for itself is let go
            std::atomic_ref<int32_t>(words.count).store(-1);
        }
    });
    EXPECT_TRUE(lock.Lock());
    done = true;
    watch.join();
    EXPECT_FALSE(rescued) << "the caller waited for itself";
    EXPECT_TRUE(lock.HeldByCaller());
    lock.Unlock();
    EXPECT_FALSE(lock.HeldByCaller());
}

// A holder that bears this process's id with a thread this process lacks (a process of another
// pid namespace that shares the home) and holds its byte in the holders file lives, marked or
// not: without the mark it is giving the lock back, or taking it again under the same words. The
// waiter says in the log that it waits, and takes the lock once the holder lets go.
TEST(SettingsLock, AHolderWhoseByteIsHeldIsWaitedForMarkedOrNot)
{
    const std::string home = std::getenv("VIVLET_HOME");
    InitTraceLog(nullptr, false, false, KwString((home + "/logs/").c_str()));
    for (bool marked : {false, true}) {
        const std::string holders = home + (marked ? "/marked.holders" : "/unmarked.holders");
        Words words;
        SettingsLock lock(&words.count, words.holder, holders);
        const uint32_t thread = EndedThread();
        words.count = 0;
        words.holder[0] = thread;
        words.holder[1] = static_cast<uint32_t>(getpid());
        // The holder's own open of the file, with its byte locked and marked as the case says.
        int file = open(holders.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(file, 0);
        struct flock byte = {};
        byte.l_type = F_WRLCK;
        byte.l_whence = SEEK_SET;
        byte.l_start = thread;
        byte.l_len = 1;
        ASSERT_EQ(fcntl(file, F_OFD_SETLK, &byte), 0);
        const char mark = marked ? 1 : 0;
        ASSERT_EQ(pwrite(file, &mark, 1, thread), 1);

        std::atomic<bool> taken{false};
        std::thread waiter([&] {
            EXPECT_TRUE(lock.Lock());
            taken = true;
            lock.Unlock();
        });
        const std::string note = "waits for the settings lock, held by thread " + std::to_string(thread) + " ";
        auto noted = [&] {
            std::ifstream log(TraceLog::GetLogFileName(), std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
            return text.find(note) != std::string::npos;
        };
        while (!taken && !noted())
            usleep(10000);
        EXPECT_FALSE(taken) << (marked ? "marked" : "unmarked") << ": the lock was taken from a holder whose byte is held";

        // The holder gives the lock back.
        std::atomic_ref<uint32_t>(words.holder[0]).store(0);
        std::atomic_ref<uint32_t>(words.holder[1]).store(0);
        std::atomic_ref<int32_t>(words.count).store(-1);
        byte.l_type = F_UNLCK;
        fcntl(file, F_OFD_SETLK, &byte);
        close(file);
        waiter.join();
        EXPECT_TRUE(taken);
        EXPECT_EQ(words.count, -1);
    }
}
