// Runs a program on a home whose disk is full: in a mount namespace of its own, the home's
// files (those of VIVLET_HOME, its run folders left out) are copied to a small tmpfs that is then
// laid over the home and filled to its last block (or, for a read-only home, made read-only), and
// /dev/shm is a tmpfs of the namespace's own, so that nothing the program leaves reaches the
// system's shared memory. The home's files
// outside the namespace are not touched: whatever the program writes goes with the namespace, and
// so do the processes it started.
#pragma once

#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

// Starts a program with its arguments, found on the PATH when named without a folder; -1 when
// it cannot be started.
inline pid_t StartProgram(std::vector<std::string> all)
{
    std::vector<char*> argv;
    for (std::string& arg : all)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}

struct FullHomeRun {
    // The program's exit code, 128 + the signal that ended it; -1 when the system gives no
    // namespace for it (the test skips). A program that has not ended after a minute is killed.
    int exitCode = -1;
    // What the program wrote to its standard output and standard error.
    std::string output;
};

enum class HomeState { Full, ReadOnly };

// args: the program and its arguments; folder: where it starts (the home when empty).
inline FullHomeRun RunOnFullHome(std::vector<std::string> args, std::string folder = "", HomeState state = HomeState::Full)
{
    FullHomeRun run;
    static const bool usable = std::system("unshare -rmpf --kill-child --mount-proc true >/dev/null 2>&1") == 0;
    if (!usable)
        return run;
    const std::string home = std::getenv("VIVLET_HOME");
    const std::string output = home + "/full-home-output.txt";
    if (folder.empty())
        folder = home;
    // /mnt is the namespace's own from the first mount on; the tmpfs is laid over the home by a bind.
    const char* script =
        "exec >\"$1\" 2>&1; home=$2; folder=$3; state=$4; shift 4;"
        "mount -t tmpfs -o size=16m tmpfs /dev/shm && mount -t tmpfs -o size=256k tmpfs /mnt || exit 200;"
        "for f in \"$home\"/* \"$home\"/.[!.]*; do"
        "  case ${f##*/} in run-*|full-home-output.txt) ;; *) [ -e \"$f\" ] && { cp -a \"$f\" /mnt/ || exit 200; } ;; esac;"
        "done;"
        "mount --bind /mnt \"$home\" || exit 200;"
        "if [ \"$state\" = read-only ]; then mount -o remount,bind,ro \"$home\" || exit 200;"
        "else cat /dev/zero >\"$home/.fill\" 2>/dev/null; fi;"
        "cd \"$folder\" || exit 200;"
        "exec timeout -s KILL 60 \"$@\"";
    // A pid namespace of its own (with its own /proc) ends whatever the program started when the
    // program ends.
    std::vector<std::string> all = {"unshare", "-rmpf", "--kill-child", "--mount-proc", "sh", "-c", script, "sh", output, home, folder,
        state == HomeState::ReadOnly ? "read-only" : "full"};
    all.insert(all.end(), args.begin(), args.end());
    pid_t pid = StartProgram(all);
    if (pid == -1)
        return run;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return run;
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (code == 200)
        return run;
    run.exitCode = code;
    std::ifstream in(output, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    run.output = text.str();
    return run;
}
