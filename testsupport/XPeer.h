// x_peer (testsupport/programs/x_peer.cpp), another program on the X display, as the tests
// labelled xvfb start it; their program defines X_PEER, its path. What it prints is kept for
// Output.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

class XPeer {
public:
    explicit XPeer(std::vector<std::string> args) : args_(std::move(args))
    {
        std::vector<char*> argv { const_cast<char*>(X_PEER) };
        for (std::string& a : args_)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2] = { -1, -1 };
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (pipe2(out, O_CLOEXEC) == 0) {
            posix_spawn_file_actions_adddup2(&actions, out[1], 1);
            output_ = out[0];
        }
        if (posix_spawn(&pid_, X_PEER, &actions, nullptr, argv.data(), ::environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        if (out[1] >= 0)
            close(out[1]);
    }
    ~XPeer()
    {
        Wait();
        if (output_ >= 0)
            close(output_);
    }
    XPeer(const XPeer&) = delete;
    XPeer& operator=(const XPeer&) = delete;

    // True once it has ended; does not wait.
    bool Ended()
    {
        if (pid_ > 0 && waitpid(pid_, &status_, WNOHANG) == pid_)
            pid_ = -1;
        return pid_ <= 0;
    }
    // Waits for its end: its exit status, -1 when it did not start or did not exit.
    int Wait()
    {
        if (pid_ > 0 && waitpid(pid_, &status_, 0) == pid_)
            pid_ = -1;
        return pid_ < 0 && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }
    // True once it has printed what; does not wait.
    bool Said(const std::string& what)
    {
        if (output_ >= 0)
            fcntl(output_, F_SETFL, fcntl(output_, F_GETFL) | O_NONBLOCK);
        ReadPrinted();
        return printed_.find(what) != std::string::npos;
    }
    // Sends it a signal while it runs.
    void Signal(int signal)
    {
        if (pid_ > 0)
            kill(pid_, signal);
    }
    // What it printed, once it has ended.
    std::string Output()
    {
        Wait();
        ReadPrinted();
        return printed_;
    }

private:
    // Reads what it printed up to the end of the pipe, or up to what the pipe holds when it does
    // not block.
    void ReadPrinted()
    {
        char buffer[4096];
        for (ssize_t n; output_ >= 0 && (n = read(output_, buffer, sizeof buffer)) > 0;)
            printed_.append(buffer, static_cast<size_t>(n));
    }

    std::vector<std::string> args_;
    pid_t pid_ = -1;
    int status_ = -1;
    int output_ = -1;
    std::string printed_;
};
