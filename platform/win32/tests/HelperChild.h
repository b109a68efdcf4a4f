// The kernel helper program as a child of a test, with its standard input and output on pipes.
#pragma once

#include "KilledProcesses.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

class Child {
public:
    // wrapper: a program the helper runs under (found on the PATH), with its arguments.
    explicit Child(std::vector<std::string> args, std::vector<std::string> wrapper = {})
    {
        int in[2], out[2];
        EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
        EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // The wrapper, the helper, then its arguments.
        wrapper.emplace_back(KERNEL_HELPER);
        wrapper.insert(wrapper.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& arg : wrapper)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        EXPECT_EQ(posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        stdin_ = in[1];
        stdout_ = fdopen(out[0], "r");
    }
    ~Child()
    {
        CloseInput();
        if (pid_ > 0) {
            // A child still running here is killed: what it holds is left behind. One that has
            // ended already (not yet waited for) is only waited for.
            siginfo_t ended = {};
            if (waitid(P_PID, static_cast<id_t>(pid_), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == 0) {
                DeclareKilledProcesses();
                kill(pid_, SIGKILL);
            }
            Wait();
        }
        fclose(stdout_);
    }
    std::string ReadLine()
    {
        char line[1024] = {};
        if (!fgets(line, sizeof line, stdout_))
            return "";
        std::string text = line;
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }
    pid_t Pid() const { return pid_; }
    void CloseInput()
    {
        if (stdin_ >= 0)
            close(stdin_);
        stdin_ = -1;
    }
    void Kill()
    {
        DeclareKilledProcesses();
        kill(pid_, SIGKILL);
        Wait();
    }
    int Wait()
    {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    FILE* stdout_ = nullptr;
};

} // namespace
