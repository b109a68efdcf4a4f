/*
 * Runs one test again in a fresh copy of the program and collects its standard error through a
 * file. An environment variable, set in the child alone, tells the test which side it is on.
 */
#include "MonitorChild.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {
constexpr const char* kChildVariable = "VIVLET_TEST_MONITOR_CHILD";
}

bool InMonitorChild()
{
    return std::getenv(kChildVariable) != nullptr;
}

bool RunInMonitorChild(const std::string& channels, const std::string& test, std::string& output)
{
    static int runs = 0;
    std::string folder = std::string(std::getenv("VIVLET_HOME")) + "/monitor" + std::to_string(runs++);
    std::filesystem::create_directories(folder);
    // The temporary stream closes at the end of this statement, so the list is complete on disk
    // before the child starts.
    std::ofstream(folder + "/QXDebug.txt") << channels << "\n";
    std::string captured = folder + "/stderr.txt";
    std::string filter = "--gtest_filter=" + test;
    pid_t child = fork();
    if (child == 0) {
        setenv("VIVLET_PROGRAM_DIR", folder.c_str(), 1);
        setenv("VIVLET_DEBUG_OUTPUT", "1", 1);
        setenv(kChildVariable, "1", 1);
        int err = open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int out = open("/dev/null", O_WRONLY);
        dup2(err, 2);
        dup2(out, 1);
        execl("/proc/self/exe", "test", filter.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails; the nonzero status makes the parent return false.
        _exit(127);
    }
    int status = -1;
    waitpid(child, &status, 0);
    std::ifstream in(captured);
    output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
