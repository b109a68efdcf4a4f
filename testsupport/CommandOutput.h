// Runs a shell command for a test: its standard output, and its exit code (-1 when it did not
// run or did not exit).
#pragma once

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace vivlet::test {

inline std::string CommandOutput(const std::string& command, int& exitCode)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        exitCode = -1;
        return out;
    }
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    const int status = pclose(pipe);
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

} // namespace vivlet::test
