// The test program tools/tests/shm-guard runs through tools/shm-guard: each test leaves shared
// memory behind in its own way. Built with the tests, registered as none.
#include "KilledProcesses.h"
#include "win32/Windows.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A child process that opens a mapping of the home and, once it has, ends without closing it
// (kill false) or waits to be killed (kill true).
void ChildHoldingAMapping(bool killIt)
{
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        HANDLE mapping = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "Probe");
        if (!mapping || write(ready[1], "x", 1) != 1)
            _exit(1);
        if (!killIt)
            _exit(0);
        for (;;)
            pause();
    }
    close(ready[1]);
    char c = 0;
    EXPECT_EQ(read(ready[0], &c, 1), 1) << "the child opened its mapping";
    close(ready[0]);
    if (killIt) {
        DeclareKilledProcesses();
        kill(child, SIGKILL);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
}

} // namespace

TEST(Probe, ChildEndsHoldingAMapping)
{
    ChildHoldingAMapping(false);
}

// The test's own first open in the home frees what the child left.
TEST(Probe, ChildEndsHoldingAMappingThatALaterOpenFrees)
{
    ChildHoldingAMapping(false);
    HANDLE mapping = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "Later");
    ASSERT_NE(mapping, nullptr);
    CloseHandle(mapping);
}

TEST(Probe, KilledChildLeavesAMapping)
{
    ChildHoldingAMapping(true);
}

// The test's own process holds the mapping past the test, and past the end of the home.
TEST(Probe, KeepsAMappingPastItsEnd)
{
    EXPECT_NE(CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "Kept"), nullptr);
}

TEST(Probe, ClosesItsMapping)
{
    HANDLE mapping = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "Closed");
    ASSERT_NE(mapping, nullptr);
    CloseHandle(mapping);
}
