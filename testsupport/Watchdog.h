// A call that may hang for good (a thread spinning while it holds a lock every later call
// waits for): run on a thread of its own, it either returns or the test program ends with a
// failure, instead of hanging until the test runner kills it without a word.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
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
