/*
 * Forks children of the test process and judges them by exit status, or kills one after a pipe has
 * reported its progress. Both functions reap the children they wait for.
 */
#include "ForkedProcesses.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

bool RunInChildren(int count, const std::function<int(int)>& body)
{
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        pid_t child = fork();
        if (child == 0)
            _exit(body(i));
        if (child < 0)
            return false;
        children.push_back(child);
    }
    bool allPassed = true;
    for (pid_t child : children) {
        int status = 0;
        // Waiting comes before the test of allPassed, so a failed child does not leave later ones
        // unreaped.
        waitpid(child, &status, 0);
        allPassed = allPassed && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return allPassed;
}

void KillDuringSteps(const std::function<void(unsigned)>& step, unsigned delayMicroseconds)
{
    int ready[2];
    if (pipe(ready) != 0)
        return;
    pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        for (unsigned i = 0;; ++i) {
            step(i);
            if (i == 0 && write(ready[1], "x", 1) != 1)
                _exit(1);
        }
    }
    // With the parent's write end closed, read returns 0 instead of blocking forever if the child
    // dies during its first step.
    close(ready[1]);
    char c;
    if (child > 0 && read(ready[0], &c, 1) == 1)
        usleep(delayMicroseconds);
    close(ready[0]);
    if (child > 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
}
