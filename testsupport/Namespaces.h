// Tests that run programs in a namespace of their own (unshare: a mount namespace for a small
// file system, a pid namespace for process ids of its own) skip, saying so, where the system
// gives none; under CI (CI=true), which must run them, they fail instead.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

inline bool RunsUnderCi()
{
    const char* ci = std::getenv("CI");
    return ci && std::strcmp(ci, "true") == 0;
}

// In a test's body: `usable` false skips the test (fails it under CI); `kind` names the namespace.
#define REQUIRE_NAMESPACE(usable, kind)                                                                            \
    do {                                                                                                           \
        if (!(usable)) {                                                                                           \
            if (RunsUnderCi())                                                                                     \
                FAIL() << "no " kind " of its own for a test, which CI must run";                                  \
            GTEST_SKIP() << "no " kind " of its own for a test";                                                   \
        }                                                                                                          \
    } while (0)
