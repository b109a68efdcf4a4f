// A virtual X server of the test's own, for the tests labelled xvfb that kill it, and what they
// watch on it. Users link X11.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// A private virtual X server on a free display number, which the test may kill; its screen as
// Xvfb takes it (width x height x depth).
class PrivateXvfb {
public:
    explicit PrivateXvfb(const char* screen = "800x600x24")
    {
        int number[2];
        if (pipe(number) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(number[1], 3);
            int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp",
                static_cast<char*>(nullptr));
            _exit(127);
        }
        close(number[1]);
        char text[16] = {};
        ssize_t n = read(number[0], text, sizeof text - 1);
        close(number[0]);
        if (n > 0)
            name_ = ":" + std::to_string(std::atoi(text));
    }
    ~PrivateXvfb() { Kill(); }
    const std::string& Name() const { return name_; }
    void Kill()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// Whether so many top-level windows show on the display within the time; with shown false,
// whether so many are made, shown or not (a program has opened the display and makes its
// windows).
inline bool WindowsShow(const std::string& display, unsigned windows, std::chrono::seconds limit, bool shown = true)
{
    Display* x = XOpenDisplay(display.c_str());
    if (!x)
        return false;
    bool there = false;
    for (auto until = std::chrono::steady_clock::now() + limit; !there && std::chrono::steady_clock::now() < until;) {
        Window root = None, parent = None, *children = nullptr;
        unsigned count = 0, viewable = 0;
        if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count; ++i) {
                XWindowAttributes a {};
                if (!shown || (XGetWindowAttributes(x, children[i], &a) && a.map_state == IsViewable))
                    ++viewable;
            }
            if (children)
                XFree(children);
        }
        there = viewable >= windows;
        if (!there)
            std::this_thread::sleep_for(std::chrono::milliseconds(shown ? 50 : 2));
    }
    XCloseDisplay(x);
    return there;
}

// Whether the process ends within the time, with its wait status; one still there then is
// killed.
inline bool Ends(pid_t pid, std::chrono::seconds limit, int* status = nullptr)
{
    for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
        if (waitpid(pid, status, WNOHANG) == pid)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return false;
}

