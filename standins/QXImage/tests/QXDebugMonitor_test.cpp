#include "QXImage.h"

#include "ForkedProcesses.h"
#include "win32/RuntimeFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The library's own trace log starts when the library is loaded, in the log folder of the home
// of that moment (each test gets a fresh home only later).
const std::string loadedLogs = VivletHome() + "/logs";

// The lengths of the log files of that folder, where the library writes when no settings name
// another.
std::map<std::string, size_t> LogLengths()
{
    std::map<std::string, size_t> lengths;
    if (std::filesystem::exists(loadedLogs))
        for (const auto& entry : std::filesystem::directory_iterator(loadedLogs))
            lengths[entry.path().string()] = entry.file_size();
    return lengths;
}

// What the log files hold beyond the given lengths (all of it without them).
std::string LogText(const std::map<std::string, size_t>& before = {})
{
    std::string all;
    for (const auto& [path, length] : LogLengths()) {
        auto known = before.find(path);
        all += ReadAll(path).substr(known == before.end() ? 0 : std::min(known->second, length));
    }
    return all;
}

struct Output {
    std::string debugger;
    std::string log;
};

// Runs the calls in a fresh process whose program folder holds the channel file (none when
// channelFile is null), and returns what reached the debugger output and the log.
Output RunMonitor(const char* channelFile, const std::function<void()>& calls)
{
    static int run = 0;
    std::string folder = VivletHome() + "/program" + std::to_string(run++);
    std::filesystem::create_directories(folder);
    if (channelFile)
        std::ofstream(folder + "/QXDebug.txt", std::ios::binary) << channelFile;
    std::string captured = folder + "/stderr.txt";
    // The library's log runs from its load on, in this process and the child alike: what the
    // child adds to it is the child's.
    std::map<std::string, size_t> logged = LogLengths();
    EXPECT_TRUE(RunInChildren(1, [&](int) {
        setenv("VIVLET_PROGRAM_DIR", folder.c_str(), 1);
        setenv("VIVLET_DEBUG_OUTPUT", "1", 1);
        int fd = open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        calls();
        return 0;
    }));
    return Output{ReadAll(captured), LogText(logged)};
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

TEST(QXDebugMonitor, OnlyListedChannelsReachTheDebuggerAndTheLog)
{
    const std::string longWord = std::string(2000, 'L') + " Short\n";
    struct Case {
        const char* file;
        const char* channel;
        bool shown;
    } cases[] = {
        {nullptr, "GiPtr", false},
        {"GiPtr\n", "GiPtr", true},
        {"GiPtr\n", "giptr", false},
        {"GiPtr\n", "GiPtrX", false},
        {"GiPtrX\n", "GiPtr", false},
        {"  VivletDLL_Page\tVivletDLL_Error\r\n", "VivletDLL_Error", true},
        {"# VivletDLL_Page\nGiPtr\n", "VivletDLL_Page", false},
        {"#\tGiPtr Other\nThird\n", "Other", false},
        {"#\tGiPtr Other\nThird\n", "Third", true},
        {"first #second third\n", "#second", false},
        {"a#b\n", "a#b", true},
        {longWord.c_str(), "Short", true},
    };
    for (const auto& c : cases) {
        Output out = RunMonitor(c.file, [&] {
            EXPECT_EQ(QXDebugMonitor(c.channel, "value %d of %s", 7, "seven"), 0);
        });
        // The debugger sees the channel, then the log's own line, then the text.
        EXPECT_EQ(Contains(out.debugger, std::string(c.channel) + " [QXDeMon]: "), c.shown)
            << (c.file ? c.file : "no file") << " / " << c.channel;
        EXPECT_EQ(Contains(out.debugger, "\nvalue 7 of seven\n"), c.shown) << c.channel;
        EXPECT_EQ(Contains(out.log, std::string(c.channel) + ": value 7 of seven"), c.shown) << c.channel;
        // The library started its log when it was loaded.
        EXPECT_FALSE(Contains(out.log, "without initializing")) << c.channel;
    }
}

TEST(QXDebugMonitor, TheLibrarysLogStartsWhenItIsLoaded)
{
    std::string log = LogText();
    EXPECT_TRUE(Contains(log, "Starting Program/DLL")) << log;
    EXPECT_TRUE(Contains(log, "QXImage")) << log;
}

TEST(QXDebugMonitor, CountsOnlyTheFirst499Names)
{
    std::string names;
    for (int i = 0; i < 600; ++i)
        names += "ch" + std::to_string(i) + "\n";
    Output out = RunMonitor(names.c_str(), [] {
        QXDebugMonitor("ch498", "in");
        QXDebugMonitor("ch499", "out");
    });
    EXPECT_TRUE(Contains(out.debugger, "ch498 [QXDeMon]: "));
    EXPECT_FALSE(Contains(out.debugger, "ch499"));
}

TEST(QXDebugMonitor, LongTextsCarryTheOverflowNotice)
{
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += static_cast<char>('a' + i % 26);
    Output out = RunMonitor("Big\n", [&] { QXDebugMonitor("Big", "%s", text.c_str()); });
    std::string expected = "\nQXDebugMonitor - Buffer Overflow\n " + text.substr(34, 4095 - 34) + "\n";
    EXPECT_TRUE(Contains(out.debugger, expected));
}

TEST(QXDebugMonitor, ReadsTheChannelFileOncePerProcess)
{
    Output out = RunMonitor("A\n", [] {
        QXDebugMonitor("A", "before");
        std::ofstream(std::string(std::getenv("VIVLET_PROGRAM_DIR")) + "/QXDebug.txt") << "B\n";
        QXDebugMonitor("A", "still");
        QXDebugMonitor("B", "not yet");
    });
    EXPECT_TRUE(Contains(out.log, "A: still"));
    EXPECT_FALSE(Contains(out.debugger, "not yet"));
}

TEST(QXDebugMonitor, CallFromAStaticDestructorStillWrites)
{
    Output out = RunMonitor("Late\n", [] {
        static struct Late {
            ~Late() { QXDebugMonitor("Late", "from a destructor"); }
        } late;
        QXDebugMonitor("Late", "early");
        std::exit(0);
    });
    EXPECT_TRUE(Contains(out.log, "Late: early"));
    EXPECT_TRUE(Contains(out.log, "Late: from a destructor"));
}
