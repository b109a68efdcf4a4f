// The programs on an X display of their own at its edges. The display goes away (a session
// closed, a dropped forwarding, the server restarted), whenever it goes from the program's start
// to its window: the program ends, and says why; it never stays behind spinning on the dead
// connection, nor dies of a signal. A program ended while its message box is up takes the box
// with it.
#include "KilledProcesses.h"
#include "PrivateXvfb.h"
#include "SampleProject.h"

#include "win32/Module.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

bool HasXvfb()
{
    const char* ci = std::getenv("CI");
    return std::getenv("DISPLAY") || (ci && std::string(ci) == "true");
}

// A program beside the test program, by its name.
std::string Program(const char* name)
{
    std::string program = ProgramFile();
    return program.substr(0, program.find_last_of('/') + 1) + name;
}

// The program with its arguments, on the display, its standard error kept in a file. With boxes,
// its message boxes wait for the user, as they do outside the tests.
pid_t Start(const std::string& program, const std::vector<std::string>& arguments, const std::string& display,
    const std::string& errors, bool boxes = false)
{
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("VIVLET_DISPLAY", "sdl", 1);
        setenv("VIVLET_AUDIO", "null", 1);
        if (boxes)
            unsetenv("VIVLET_MESSAGE_BOXES");
        std::vector<char*> argv { const_cast<char*>(program.c_str()) };
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

// The main program on the archive.
pid_t StartHost(const std::string& archive, const std::string& display, const std::string& errors)
{
    return Start(Program("ZOZodozO.bin"), { archive }, display, errors);
}

// The processes whose parent is the one given.
std::vector<pid_t> ChildrenOf(pid_t parent)
{
    std::vector<pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream in(entry.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(in)), {});
        size_t end = stat.rfind(')');
        if (end == std::string::npos)
            continue;
        std::istringstream rest(stat.substr(end + 1));
        std::string state;
        pid_t ppid = 0;
        if (rest >> state >> ppid && ppid == parent)
            children.push_back(std::stoi(name));
    }
    return children;
}

// The libraries of GL mapped in the process.
std::string GlLibraries(pid_t pid)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line, found;
    while (std::getline(maps, line))
        for (const char* gl : { "libGL", "libEGL", "libGLX", "_dri.so", "libgallium" })
            if (line.find(gl) != std::string::npos && found.find(line.substr(line.find('/'))) == std::string::npos)
                found += line.substr(line.find('/')) + "\n";
    return found;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), {} };
}

// The display goes at moments from the first window the program makes (before its first frame,
// while its pixels' path to the display is set up) to its window shown: each time the program
// ends by itself with its line, never by a signal.
TEST(DisplayLost, TheMainProgramEndsWhenItsDisplayGoes)
{
    if (!HasXvfb())
        GTEST_SKIP() << "no Xvfb";
    // A program whose display went ends at once, without its exit work: what it kept in shared
    // memory is left behind.
    DeclareKilledProcesses();
    const std::string home = std::getenv("VIVLET_HOME");
    std::filesystem::create_directories(home + "/sample");
    ASSERT_TRUE(Sample::WriteSampleProject(home + "/sample"));
    // Milliseconds after the first window is made; -1: once the window shows.
    for (int after : { 0, 5, 15, 30, 60, 100, 200, 400, -1 }) {
        SCOPED_TRACE(after < 0 ? std::string("the display goes once the window shows")
                               : "the display goes " + std::to_string(after) + " ms after the first window is made");
        PrivateXvfb xvfb;
        ASSERT_FALSE(xvfb.Name().empty()) << "Xvfb did not start";
        const std::string errors = home + "/host.err";
        pid_t host = StartHost(home + "/sample/" + Sample::kArchiveName, xvfb.Name(), errors);
        ASSERT_GT(host, 0);
        if (after >= 0) {
            ASSERT_TRUE(WindowsShow(xvfb.Name(), 1, std::chrono::seconds(30), false));
            std::this_thread::sleep_for(std::chrono::milliseconds(after));
        } else {
            EXPECT_TRUE(WindowsShow(xvfb.Name(), 1, std::chrono::seconds(30)));
            // A window's pixels go to the display without GL, whose own connection crashes the
            // program when the display goes.
            EXPECT_EQ(GlLibraries(host), "");
        }
        xvfb.Kill();
        int status = 0;
        ASSERT_TRUE(Ends(host, std::chrono::seconds(30), &status)) << "still running: " << ReadAll(errors);
        EXPECT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status) << ": " << ReadAll(errors);
        EXPECT_NE(ReadAll(errors).find("the connection to the display " + xvfb.Name() + " is lost"), std::string::npos)
            << ReadAll(errors);
    }
}

// A program ended (by SIGTERM: a logout, a kill) while its message box waits for the user: the
// box, which SDL shows from a child process of the program, goes with it. Left, it would stand
// on the screen for nobody and hold the program's sockets and files. The box's child comes to
// the test program once its parent ends; it must end by itself.
TEST(ProgramEnd, AMessageBoxGoesWithTheProgramThatShowedIt)
{
    if (!HasXvfb())
        GTEST_SKIP() << "no Xvfb";
    DeclareKilledProcesses();
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const std::string home = std::getenv("VIVLET_HOME");
    const std::string damaged = home + "/damaged/" + Sample::kArchiveName;
    std::filesystem::create_directories(home + "/damaged");
    std::ofstream(damaged, std::ios::binary) << "not an archive of pages";
    struct Row {
        const char* what;
        std::string program;
        std::vector<std::string> arguments;
    } rows[] = {
        { "the main program's box on an archive it cannot load", Program("ZOZodozO.bin"), { damaged } },
        { "the launcher's refusal of an empty file=", Program("Lumistart"), { "file=" } },
    };
    PrivateXvfb xvfb;
    ASSERT_FALSE(xvfb.Name().empty()) << "Xvfb did not start";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string errors = home + "/boxed.err";
        pid_t program = Start(row.program, row.arguments, xvfb.Name(), errors, true);
        ASSERT_GT(program, 0);
        // The box: a window on the display, shown by a child of the program. (SDL may try
        // other ways to show it first, each in a child that is gone once the box shows.)
        std::vector<pid_t> box;
        for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
             box.size() != 1 && std::chrono::steady_clock::now() < until;) {
            if (WindowsShow(xvfb.Name(), 1, std::chrono::seconds(1)))
                box = ChildrenOf(program);
        }
        ASSERT_EQ(box.size(), 1u) << ReadAll(errors);
        kill(program, SIGTERM);
        EXPECT_TRUE(Ends(program, std::chrono::seconds(30)));
        EXPECT_TRUE(Ends(box[0], std::chrono::seconds(20))) << "the box outlived its program";
    }
}

} // namespace
