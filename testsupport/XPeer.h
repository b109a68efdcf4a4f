// x_peer (testsupport/programs/x_peer.cpp), another program on the X display, as the tests
// labelled xvfb start it; their program defines X_PEER, its path.
#pragma once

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
        if (posix_spawn(&pid_, X_PEER, nullptr, nullptr, argv.data(), ::environ) != 0)
            pid_ = -1;
    }
    ~XPeer() { Wait(); }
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

private:
    std::vector<std::string> args_;
    pid_t pid_ = -1;
    int status_ = -1;
};
