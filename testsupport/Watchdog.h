// A call that may hang for good (a thread spinning while it holds a lock every later call
// waits for): run on a thread of its own, it either returns or the test program ends with a
// failure, instead of hanging until the test runner kills it without a word.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

inline void MustReturn(std::function<void()> call, const char* what)
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> returned = done->get_future();
    std::thread([call = std::move(call), done] {
        call();
        done->set_value();
    }).detach();
    if (returned.wait_for(std::chrono::seconds(30)) == std::future_status::ready)
        return;
    ADD_FAILURE() << what << " never returned";
    std::fprintf(stderr, "%s never returned: the program cannot go on\n", what);
    std::fflush(nullptr);
    std::_Exit(1);
}

// Ends the process with a message when what it guards does not end in time: a hang fails the
// test instead of holding it for ever.
class Watchdog {
public:
    Watchdog(std::chrono::milliseconds limit, std::string what)
        : m_thread([this, limit, what = std::move(what)] {
            std::unique_lock lock(m_lock);
            if (!m_changed.wait_for(lock, limit, [&] { return m_done; })) {
                std::fprintf(stderr, "hangs: %s\n", what.c_str());
                std::fflush(stderr);
                std::abort();
            }
        })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_lock);
            m_done = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_done = false;
    std::thread m_thread;
};
