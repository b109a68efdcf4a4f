// The main program on an X display of its own that goes away (a session closed, a dropped
// forwarding, the server restarted): the program showing the sample in its window ends, and says
// why; it never stays behind spinning on the dead connection.
#include "KilledProcesses.h"
#include "PrivateXvfb.h"
#include "SampleProject.h"

#include "win32/Module.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

bool HasXvfb()
{
    const char* ci = std::getenv("CI");
    return std::getenv("DISPLAY") || (ci && std::string(ci) == "true");
}

// The main program on the archive, on the display, its standard error kept in a file.
pid_t StartHost(const std::string& archive, const std::string& display, const std::string& errors)
{
    std::string program = ProgramFile();
    program = program.substr(0, program.find_last_of('/') + 1) + "ZOZodozO.bin";
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("VIVLET_DISPLAY", "sdl", 1);
        setenv("VIVLET_AUDIO", "null", 1);
        execl(program.c_str(), program.c_str(), archive.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), {} };
}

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
    PrivateXvfb xvfb;
    ASSERT_FALSE(xvfb.Name().empty()) << "Xvfb did not start";
    const std::string errors = home + "/host.err";
    pid_t host = StartHost(home + "/sample/" + Sample::kArchiveName, xvfb.Name(), errors);
    ASSERT_GT(host, 0);
    EXPECT_TRUE(WindowsShow(xvfb.Name(), 1, std::chrono::seconds(20)));
    xvfb.Kill();
    EXPECT_TRUE(Ends(host, std::chrono::seconds(20))) << "still running: " << ReadAll(errors);
    EXPECT_NE(ReadAll(errors).find("the connection to the display " + xvfb.Name() + " is lost"), std::string::npos);
}

} // namespace
