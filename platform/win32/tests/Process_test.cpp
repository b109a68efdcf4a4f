/*
 * Checks how command lines are split and joined, and how CreateProcess starts, finds and reports
 * programs. The helper program is the child: it writes what it received to a file under
 * VIVLET_HOME, exits with a given code or stays until it is killed. RunToEnd takes a short-lived
 * child from start to exit code, while the longer test handles the process itself to see it both
 * running and ended. Anything that goes through the environment must be set before the process is
 * started.
 */
#include "win32/Windows.h"

#include "KilledProcesses.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>

extern char** environ;

namespace {

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Starts the helper by a command line and waits for it; returns its exit code.
DWORD RunToEnd(std::string commandLine, LPCSTR application = nullptr)
{
    // The command line is taken by value because CreateProcess wants a writable buffer. If the
    // start fails, 0xDEAD comes back, a value none of the tests here expect as an exit code.
    STARTUPINFO startup;
    GetStartupInfo(&startup);
    PROCESS_INFORMATION info = {};
    if (!CreateProcess(application, commandLine.data(), nullptr, nullptr, FALSE, CREATE_SEPARATE_WOW_VDM, nullptr,
            nullptr, &startup, &info))
        return 0xDEAD;
    EXPECT_EQ(WaitForInputIdle(info.hProcess, 3000), 0u);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
    // The code is fetched only after the wait has succeeded, as a running process would report
    // STILL_ACTIVE.
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return code;
}

} // namespace

TEST(CommandLine, SplitsByWindowsRules)
{
    // Backslashes are special only before a quote. Three of them and a quote give one backslash
    // and a literal quote; two and a quote give one backslash and open or close a quoted part. Two
    // quotes inside a quoted part give one quote, and shell characters mean nothing.
    struct Case {
        const char* line;
        std::vector<std::string> arguments;
    } cases[] = {
        { "prog a b", { "prog", "a", "b" } },
        { "\"C:\\Program Files\\x.exe\" \"a b\"  c", { "C:\\Program Files\\x.exe", "a b", "c" } },
        { "C:\\dir\\prog.exe \\\\server\\x", { "C:\\dir\\prog.exe", "\\\\server\\x" } },
        { "p a\\\\\\\"b c\\\\\"d e\"", { "p", "a\\\"b", "c\\d e" } },
        { "p \"say \"\"hi\"\"\" \"\"", { "p", "say \"hi\"", "" } },
        { "p ;rm -rf $HOME `x` |y", { "p", ";rm", "-rf", "$HOME", "`x`", "|y" } },
        { "   ", {} },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SplitCommandLine(c.line), c.arguments) << c.line;
        if (!c.arguments.empty()) {
            // Joining need not give back the same text, only text that splits into the same
            // arguments. The blank line has none and is left out.
            EXPECT_EQ(SplitCommandLine(JoinCommandLine(c.arguments)), c.arguments) << c.line;
        }
    }
    EXPECT_NE(std::string(GetCommandLine()).find("platform_win32_tests"), std::string::npos);

    // A program's own arguments (no program name first) split and join by the same rules.
    EXPECT_EQ(SplitArguments("\"C:\\a b\\\\\" x\\y"), (std::vector<std::string> { "C:\\a b\\", "x\\y" }));
    const std::vector<std::string> names = { "file=a\"b.jpg", "c \"d\" e", "\"lead", "x y\\", "", "\\\\srv\\" };
    // These names hold what is hard to quote: inner and leading quotes, a trailing backslash next
    // to a blank, and an empty name that must not disappear.
    EXPECT_EQ(SplitArguments(JoinArguments(names)), names);
}

TEST(Process, StartsWithAnArgumentVectorNeverAShell)
{
    std::string out = std::string(std::getenv("VIVLET_HOME")) + "/args.txt";
    std::string line = "\"" KERNEL_HELPER "\" args " + out + " \"two words\" $HOME;x \\\"quoted\\\" Caf\xE9";
    ASSERT_EQ(RunToEnd(line), 0u);
    // The variable and the semicolon arrive as written, so no shell was involved. The single byte
    // E9 of the command line reaches the child as the UTF-8 pair C3 A9.
    EXPECT_EQ(ReadText(out), "two words\n$HOME;x\n\"quoted\"\nCaf\xC3\xA9\n");
    // With the application named separately, the first word of the line is only the child's
    // argument zero, so "x" need not exist.
    EXPECT_EQ(RunToEnd(std::string("x exit 3"), KERNEL_HELPER), 3u);
}

// A program started with its standard descriptors closed finds them open on /dev/null, so no file
// it opens takes their place (and what it writes to standard error).
TEST(Process, ClosedStandardDescriptorsAreOpenedOnTheNullDevice)
{
    std::string out = std::string(std::getenv("VIVLET_HOME")) + "/descriptors.txt";
    // The closes happen in the child only, between fork and exec, so the test keeps its own
    // descriptors.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addclose(&actions, fd);
    std::string program = KERNEL_HELPER, mode = "descriptors";
    char* argv[] = { program.data(), mode.data(), out.data(), nullptr };
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, KERNEL_HELPER, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadText(out), "/dev/null\n/dev/null\n/dev/null\n");
}

TEST(Process, FindsBareNamesBesideTheProgramAndReportsTheEnd)
{
    std::string folder = std::filesystem::path(KERNEL_HELPER).parent_path().string();
    // The variable stands in for the folder of the running program. The reported module path
    // follows it, and so does the search for a name without a folder.
    setenv("VIVLET_PROGRAM_DIR", folder.c_str(), 1);
    char own[MAX_PATH];
    ASSERT_GT(GetModuleFileName(nullptr, own, MAX_PATH), 0u);
    EXPECT_EQ(std::string(own), folder + "/platform_win32_tests");
    EXPECT_EQ(RunToEnd("WIN32_KERNEL_HELPER.exe exit 5"), 5u);
    unsetenv("VIVLET_PROGRAM_DIR");

    std::string line = "\"" KERNEL_HELPER "\" hold-mutex Held";
    PROCESS_INFORMATION info = {};
    ASSERT_TRUE(CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
    // The helper keeps running while it holds its mutex, so a short wait times out and the exit
    // code reads STILL_ACTIVE.
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 20), static_cast<DWORD>(WAIT_TIMEOUT));
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
    DeclareKilledProcesses();
    kill(static_cast<pid_t>(info.dwProcessId), SIGKILL);
    // The thread handle is signalled when the process ends, just like the process handle.
    EXPECT_EQ(WaitForSingleObject(info.hThread, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
    GetExitCodeProcess(info.hProcess, &code);
    // Death by a signal is reported as 128 plus its number, as shells do: SIGKILL is 9, which
    // gives 137.
    EXPECT_EQ(code, 128u + SIGKILL);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);

    char missing[] = "NoSuchProgram.exe";
    EXPECT_FALSE(CreateProcess(nullptr, missing, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}
