/*
 * Exercises the trace log through real files: a test starts the log in a folder under the home,
 * writes to it, and reads the current log file back through LogLines, Logged and SplitStamped. The
 * log's state lasts as long as the process, so tests call InitTraceLog first, which puts the level
 * back to 5 and chooses the file anew. What depends on the program's name is checked in a renamed
 * copy of this test program, and what depends on several writers with threads and forked
 * processes.
 */
#include "TraceLogStd.h"

#include "ForkedProcesses.h"
#include "KilledProcesses.h"
#include "core/QXRegistry.h"
#include "win32/MessageBox.h"
#include "win32/Mutex.h"
#include "win32/PathMapping.h"
#include "win32/RuntimeFolder.h"
#include "win32/Time.h"
#include "win32/Wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The test program's log prefix: the first four characters of "sources_tests".
const char* kPrefix = "sour";

// Differs from the log's own fallback folder, "/logs/" under the home, so a file name shows which
// of the two was used. The closing slash keeps InitTraceLog from adding a separator.
std::string Folder()
{
    return VivletHome() + "/log/";
}

std::string Today(int monthsBack = 0, int daysBack = 0)
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    int year = t.wYear, month = t.wMonth - monthsBack, day = t.wDay - daysBack;
    // Only months wrap: one month back from January 2024 is December 2023. The day may become 0,
    // as with Today(1, 1) on 1 March, which gives month 02 and day 00; the log compares the parts
    // as plain numbers, so that still counts as older than 1 February.
    while (month < 1) {
        month += 12;
        --year;
    }
    char date[32];
    std::snprintf(date, sizeof date, "(%04d-%02d-%02d)", year, month, day);
    return date;
}

std::vector<std::string> LogLines()
{
    std::string path;
    // The log's file name may hold a backslash as separator, so it is mapped before the stream
    // opens it. A file that cannot be opened gives an empty list, which the test of the unopenable
    // file relies on.
    MapPath(TraceLog::GetLogFileName(), path);
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool Logged(const std::string& text)
{
    // Compares line ends, so the stamp in front does not matter, but a line with more text after
    // the wanted one does not count. All lines are searched because the wanted one need not be the
    // last: the end line of StopLogging is followed by blank lines.
    for (const auto& line : LogLines())
        if (line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0)
            return true;
    return false;
}

// A stamped line: "hh:mm:ss.mmm", two blanks, "   0", the process, " :" and the thread in
// hexadecimal, a tab, then the text.
bool SplitStamped(const std::string& line, std::string& text)
{
    size_t tab = line.find('\t');
    // A tab at 26 or later guarantees that the fixed places read below, 0 to 18, exist in the
    // line.
    if (tab == std::string::npos || tab < 26)
        return false;
    const std::string time = "dd:dd:dd.ddd";
    for (size_t i = 0; i < time.size(); ++i)
        if (time[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(line[i])) : line[i] != time[i])
            return false;
    // Places 12 to 18 hold two blanks, the 0 in four columns and a blank. A journal stamp has its
    // level in three columns there, so its digit stands one place earlier and the line is refused.
    if (line.compare(12, 7, "     0 ") != 0 || line.find(" :", 19) > tab)
        return false;
    for (size_t i = 19; i < tab; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(line[i])) && line[i] != ' ' && line[i] != ':')
            return false;
    text = line.substr(tab + 1);
    return true;
}

} // namespace

TEST(TraceLog, WritesStampedLevelledLinesIntoTheDailyFile)
{
    InitTraceLog(nullptr, true, false, KwString(Folder().c_str()));
    EXPECT_EQ(std::string(TraceLog::GetLogFileName()), Folder() + kPrefix + Today() + ".log");
    ASSERT_FALSE(LogLines().empty());
    // The start line has to be the first of the file, so the file must hold nothing from an
    // earlier run of the log.
    EXPECT_NE(LogLines().front().find("\tStarting Program/DLL \""), std::string::npos);

    TraceLog writer(1);
    struct Case {
        int level;
        const char* text;
        // Whether the line passes the test "level below 5": 4 does and 5 does not, and -1 is
        // replaced by the writer's own level, 1.
        bool written;
    } cases[] = {{5, "level five", false}, {4, "level four", true}, {3, "level three", true}, {0, "level zero", true},
        {-1, "own level", true}, {9, "level nine", false}};
    for (const auto& c : cases)
        writer.Write(c.level, c.text, true);
    for (const auto& c : cases)
        EXPECT_EQ(Logged(c.text), c.written) << c.text;
    std::string text;
    ASSERT_TRUE(SplitStamped(LogLines().back(), text)) << LogLines().back();
    // "level nine" was the last call but is filtered out, so the last line in the file is the one
    // before it.
    EXPECT_EQ(text, "own level");
    EXPECT_NE(std::string(TraceLog::GetLastLogEntry()).find("own level"), std::string::npos);

    writer.Write("raw text", false);
    EXPECT_EQ(LogLines().back(), "raw text");
    // The level belongs to the whole process, not to this writer, and stays at 10 until
    // InitTraceLog sets it to 5 again.
    TraceLog::SetLogLevel(10);
    writer.Write(9, "now shown", true);
    EXPECT_TRUE(Logged("now shown"));
}

TEST(TraceLog, FormatCutsLongTextsWithTheOverflowMarker)
{
    InitTraceLog(nullptr, false, false, KwString(Folder().c_str()));
    TraceLog writer(1);
    std::string text(5000, 'z');
    writer.Format(0, "%s", text.c_str());
    std::string stamped;
    ASSERT_TRUE(SplitStamped(LogLines().back(), stamped));
    // Of the 5000 characters 4095 are kept, and the 24 of the marker overwrite the first of them,
    // which leaves 4071 times "z".
    EXPECT_EQ(stamped, "xxx Buffer Overflow xxx " + std::string(4095 - 24, 'z'));
    writer.Format(0, "%d items", 3);
    EXPECT_TRUE(Logged("\t3 items"));
}

TEST(TraceLog, FolderGetsItsSeparatorAndOldLogsGo)
{
    // The files have to be there before InitTraceLog, since that is where old logs are deleted.
    std::filesystem::create_directories(Folder());
    // The limit is today's date one month back. A day before it is old, while the limit itself,
    // used for the next name, is not yet older and stays.
    std::string old = std::string("abcd") + Today(1, 1) + ".log";
    std::string edge = std::string("abcd") + Today(1, 0) + ".log";
    // With 7 letters, the 12 characters of the date and ".log" this name has the 23 characters its
    // rule asks for. The general rule for logs passes it over, as its fifth character is not "(".
    std::string ftp = std::string("QXG_FTP") + Today(1, 1) + ".log";
    std::string zip = std::string("logs") + Today(1, 1) + ".zip";
    std::string other = "short.log";
    for (const auto& name : {old, edge, ftp, zip, other})
        std::ofstream(Folder() + name) << "x";
    // Old enough and named like a log, but a directory, which the deletion leaves alone.
    std::filesystem::create_directories(Folder() + "dirx" + Today(2) + ".log");

    std::string withoutSeparator = Folder().substr(0, Folder().size() - 1);
    InitTraceLog(nullptr, false, false, KwString(withoutSeparator.c_str()));
    EXPECT_EQ(std::string(TraceLog::GetLogFileName()), withoutSeparator + "\\" + kPrefix + Today() + ".log");
    for (const auto& [name, kept] : std::vector<std::pair<std::string, bool>>{
             {old, false}, {edge, true}, {ftp, false}, {zip, false}, {other, true}, {"dirx" + Today(2) + ".log", true}})
        EXPECT_EQ(std::filesystem::exists(Folder() + name), kept) << name;
}

TEST(TraceLog, StopsCleanly)
{
    InitTraceLog(nullptr, false, false, KwString(Folder().c_str()));
    TraceLog(1).Write("first line");
    TraceLog::StopLogging(false);
    EXPECT_TRUE(Logged(" terminated correctly")) << "the end line is written before the file closes";
    size_t lines = LogLines().size();
    // StopLogging closes the mutex but does not mark the log as uninitialised. The new writer
    // therefore does not start the log again, and Write returns at the missing mutex.
    TraceLog(1).Write("after stop");
    EXPECT_EQ(LogLines().size(), lines);
}

TEST(TraceLog, JournalModeWritesFromItsThreadAndStopsIt)
{
    InitTraceLog(nullptr, false, true, KwString(Folder().c_str()));
    TraceLog writer(1);
    writer.Write(9, "journal line", true);
    // Joins the journal thread after it has emptied its queue, so the file is complete when it is
    // read next.
    TraceLog::StopLogging(false);
    std::vector<std::string> lines = LogLines();
    auto at = [&](const char* text) {
        return std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    // A text that is not found gives the end iterator, which would make the comparison of
    // positions below pass or fail for the wrong reason; both are therefore checked first.
    ASSERT_NE(at("JournalThread starting."), lines.end());
    ASSERT_NE(at("journal line"), lines.end()) << "no level test in journal mode";
    EXPECT_LT(at("JournalThread starting."), at("journal line"))
        << "the journal's start line comes before what the starting thread logs next, however late the journal thread runs";
    EXPECT_TRUE(Logged(" terminated correctly"));
}

TEST(TraceLog, UnopenableFileShowsOneBoxAndLogsNothing)
{
    std::filesystem::create_directories(VivletHome());
    // With a plain file at this place the folder below it cannot be made, and opening the log file
    // fails.
    std::ofstream(VivletHome() + "/blocker") << "a file where a folder should be";
    int boxes = 0;
    SetMessageBoxHook([&](HWND, const char* text, const char* caption, UINT) {
        ++boxes;
        EXPECT_STREQ(caption, "Log Error");
        EXPECT_NE(std::string(text).find("Logging is disabled"), std::string::npos);
        return IDOK;
    });
    std::string folder = VivletHome() + "/blocker/log/";
    InitTraceLog(nullptr, true, false, KwString(folder.c_str()));
    // The second start fails in the same way but shows no box, since FirstTelling lets the same
    // message through once.
    InitTraceLog(nullptr, true, false, KwString(folder.c_str()));
    // The hook holds a reference to the local counter, so it is taken off before the test ends.
    SetMessageBoxHook(nullptr);
    EXPECT_EQ(boxes, 1);
    TraceLog(1).Write("nowhere");
    // The last entry is set only when the log file is open, so the dropped line must not show up
    // there either.
    EXPECT_EQ(std::string(TraceLog::GetLastLogEntry()).find("nowhere"), std::string::npos);
    EXPECT_TRUE(LogLines().empty()) << "nothing reached a file";
}

TEST(TraceLog, FolderComesFromTheActiveDataPathsSettings)
{
    std::string program = VivletHome() + "/program";
    std::filesystem::create_directories(program);
    setenv("VIVLET_PROGRAM_DIR", program.c_str(), 1);
    std::ofstream(VivletHome() + "/Zelko.inf") << "[VURuzided]\r\nCompany=C\r\nProduct=P\r\nVersion=1\r\nShortId=VUR\r\n";
    QXRegistry product("VURuzided", nullptr);
    // Leads FolderFromSettings along values that differ from its defaults: ActivePath 1 instead of
    // 0 selects "Path1", which names "Second", whose "Locations"/"Log" entry holds the folder.
    ASSERT_EQ(product.SetInt("Datapaths", "ActivePath", 1), 0);
    ASSERT_EQ(product.SetString("Datapaths", "Path1", "Second"), 0);
    QXRegistry data("VURuzided", "Second");
    std::string folder = EnginePath(VivletHome()) + "\\second-logs";
    ASSERT_EQ(data.SetString("Locations", "Log", folder.c_str()), 0);

    // The empty folder argument is what makes InitTraceLog ask the settings.
    InitTraceLog(nullptr, false, false, KwString());
    unsetenv("VIVLET_PROGRAM_DIR");
    EXPECT_EQ(std::string(TraceLog::GetLogFileName()), folder + "\\" + kPrefix + Today() + ".log");
    TraceLog(1).Write("into the settings' folder");
    EXPECT_TRUE(Logged("into the settings' folder"));
}

TEST(TraceLog, FlushBuffersLeavesJournalModeWithEveryQueuedLineWritten)
{
    InitTraceLog(nullptr, false, true, KwString(Folder().c_str()));
    TraceLog writer(1);
    writer.Write(9, "queued line", true);
    // Ends the journal thread once its queue is written, then opens the file for direct writing,
    // as journal mode had left it closed on this side.
    writer.FlushBuffers();
    EXPECT_TRUE(Logged("queued line"));
    writer.Write(1, "direct line", true);
    std::string text;
    ASSERT_TRUE(SplitStamped(LogLines().back(), text)) << "direct lines have the direct stamp: " << LogLines().back();
    EXPECT_EQ(text, "direct line");
}

TEST(TraceLog, AppendFileToLogCopiesTheFileBetweenDashLines)
{
    std::string input = VivletHome() + "/report.txt";
    std::filesystem::create_directories(VivletHome());
    for (bool journal : {false, true}) {
        // Clears the first round's log, whose lines would otherwise be found in the second round.
        std::filesystem::remove_all(Folder());
        std::ofstream(input, std::ios::binary) << "first report line\r\nsecond report line\r\n";
        InitTraceLog(nullptr, false, journal, KwString(Folder().c_str()));
        TraceLog writer(1);
        EXPECT_TRUE(writer.AppendFileToLog(input.c_str()));
        writer.Write(0, "after the report", true);
        TraceLog::StopLogging(false);
        std::vector<std::string> lines = LogLines();
        auto at = [&](const std::string& text) {
            return std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
        };
        ASSERT_NE(at("first report line"), lines.end()) << "journal " << journal;
        EXPECT_EQ(at("first report line") + 1, at("second report line"));
        EXPECT_LT(at("Appending File"), at("first report line"));
        EXPECT_LT(at("second report line"), at("after the report"));
        std::string all;
        for (const std::string& l : lines)
            all += l + "\n";
        ASSERT_NE(at("second report line") + 1, lines.end()) << "journal " << journal << ":\n" << all;
        // In journal mode the report is one queue entry, and the thread adds a line end to it. If
        // the report kept its own last line end, a blank line would stand here instead of the
        // dashes.
        EXPECT_NE((at("second report line") + 1)->find(std::string(63, '-')), std::string::npos) << "journal " << journal << ":\n" << all;
    }
    std::string missing = VivletHome() + "/missing.txt";
    InitTraceLog(nullptr, false, false, KwString(Folder().c_str()));
    EXPECT_TRUE(TraceLog(1).AppendFileToLog(missing.c_str()));
    EXPECT_TRUE(std::filesystem::exists(missing)) << "a missing file is made empty";
}

TEST(TraceLog, DumpStackBannersStandTogetherWhileOthersWrite)
{
    const std::string start = "B*A*C*K*T*R*A*C*E***S*T*A*R*T*S", end = "B*A*C*K*T*R*A*C*E***E*N*D*S";
    InitTraceLog(nullptr, false, false, KwString(Folder().c_str()));
    std::atomic<bool> done{false};
    std::thread other([&] {
        TraceLog writer(1);
        while (!done)
            writer.Write(4, "other thread", true);
    });
    TraceLog writer(1);
    // Nothing has filled the backtrace list, so each dump is just its two banners and the second
    // must directly follow the first.
    for (int i = 0; i < 50; ++i)
        writer.DumpStack();
    // Set before the join, which would otherwise wait forever for the writing loop.
    done = true;
    other.join();
    std::vector<std::string> lines = LogLines();
    int dumps = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find(start) == std::string::npos)
            continue;
        ++dumps;
        ASSERT_LT(i + 1, lines.size());
        EXPECT_NE(lines[i + 1].find(end), std::string::npos) << "line between the banners: " << lines[i + 1];
    }
    EXPECT_EQ(dumps, 50);
}

namespace {

// Set only in the environment of the renamed copy, where it tells the test to do the check instead
// of starting further copies.
constexpr const char* kProgramCase = "VIVLET_TEST_LOG_PROGRAM";

// Whether the programs of the given name log: checked in a run of this test program copied
// under that name (the log looks at the program's file name).
int RunAs(const std::string& name)
{
    std::string folder = VivletHome() + "/bin";
    std::filesystem::create_directories(folder);
    std::string copy = folder + "/" + name;
    // Fails when the target exists, so a name can be used once per home.
    std::filesystem::copy_file("/proc/self/exe", copy);
    // The copy finds the libraries where the original finds them, beside it.
    std::string libraries = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    pid_t child = fork();
    if (child == 0) {
        setenv(kProgramCase, name.c_str(), 1);
        setenv("LD_LIBRARY_PATH", libraries.c_str(), 1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execl(copy.c_str(), name.c_str(), "--gtest_filter=TraceLog.SomeProgramsLogNothingOrOneModule",
            static_cast<char*>(nullptr));
        // Reached only when execl fails; 127 is none of the results of CheckProgramCase, and a
        // child ended by a signal gives -1.
        _exit(127);
    }
    int status = -1;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// In the renamed program: 0 when the log behaves as the name asks.
int CheckProgramCase(const std::string& name)
{
    std::string folder = Folder();
    InitTraceLog(nullptr, true, false, KwString(folder.c_str()));
    TraceLog(1).Write("program line");
    // InitTraceLog returns before it names a file or makes a folder, so the later writer finds no
    // mutex and drops its line.
    bool silent = std::string(TraceLog::GetLogFileName()).empty() && !std::filesystem::exists(folder)
        && std::string(TraceLog::GetLastLogEntry()).empty();
    if (name.substr(0, 4) != "dorv")
        return silent ? 0 : 1;
    // Only a module whose name begins with "QXSE" logs, into the home's log folder.
    std::string library = VivletHome() + "/QXSEmodule.so";
    std::filesystem::copy_file(TEST_PLUGIN, library);
    void* module = dlopen(library.c_str(), RTLD_NOW);
    if (!silent || !module)
        return 2;
    InitTraceLog(static_cast<HMODULE>(module), false, false, KwString(folder.c_str()));
    TraceLog(1).Write("module line");
    std::string want = EnginePath(VivletHome()) + "/logs/QXSE" + Today() + ".log";
    // The folder passed in must have been replaced by "/logs/". Result 1 means a silent program
    // logged, 2 that the first part or loading the module failed, 3 that the module's log is
    // wrong.
    return std::string(TraceLog::GetLogFileName()) == want && Logged("module line") ? 0 : 3;
}

} // namespace

TEST(TraceLog, SomeProgramsLogNothingOrOneModule)
{
    if (const char* name = std::getenv(kProgramCase))
        std::exit(CheckProgramCase(name));
    for (const char* name : {"qxgu_tests", "QXUN_tests", "dorv_tests"})
        EXPECT_EQ(RunAs(name), 0) << name;
}

TEST(TraceLog, ThreadsAndProcessesWriteWholeLines)
{
    InitTraceLog(nullptr, false, false, KwString(Folder().c_str()));
    constexpr int kLines = 100;
    // Level 4: written, not flushed one by one, so the writers meet often.
    auto writeLines = [](const std::string& who) {
        TraceLog writer(1);
        std::string payload(200, '#');
        for (int i = 0; i < kLines; ++i)
            writer.Format(4, "%s %d %s", who.c_str(), i, payload.c_str());
    };
    // The other processes start before this one has a second thread: a child forked while a
    // thread writes would inherit locks held by a thread it does not have.
    std::vector<pid_t> children;
    for (int p = 0; p < 2; ++p) {
        pid_t child = fork();
        if (child == 0) {
            // Gives the child a file handle and a mutex handle of its own in place of the
            // inherited ones.
            InitTraceLog(nullptr, false, false, KwString(Folder().c_str()));
            writeLines("process" + std::to_string(p));
            // Leaves without running the parent's exit handlers or the rest of the tests in the
            // child.
            _exit(0);
        }
        ASSERT_GT(child, 0);
        children.push_back(child);
    }
    std::thread extra([&] { writeLines("thread"); });
    writeLines("main");
    extra.join();
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    std::map<std::string, int> counts;
    for (const auto& line : LogLines()) {
        std::string text;
        ASSERT_TRUE(SplitStamped(line, text)) << line;
        // The payload and the blank before it are the last 201 characters; a line that another
        // writer had cut into would not end like this.
        ASSERT_EQ(text.substr(text.size() - 201), " " + std::string(200, '#')) << line;
        // The first word names the writer: "process0 17 ###" counts for "process0".
        ++counts[text.substr(0, text.find(' '))];
    }
    for (const char* who : {"thread", "process0", "process1", "main"})
        EXPECT_EQ(counts[who], kLines) << who;
}

TEST(TraceLog, WriterKilledHoldingTheLockDoesNotStopTheOthers)
{
    InitTraceLog(nullptr, false, false, KwString(Folder().c_str()));
    DeclareKilledProcesses();
    KillDuringSteps(
        [](unsigned step) {
            if (step > 0) {
                pause();
                return;
            }
            // The same name InitTraceLog builds from the program's prefix, so this is the log's
            // own lock. It is taken and not released, and later steps only pause, which keeps the
            // process holding it.
            HANDLE mutex = CreateMutexA(nullptr, FALSE, (std::string(kPrefix) + "_LogLockingMutex").c_str());
            WaitForSingleObject(mutex, INFINITE);
        },
        0);
    TraceLog(1).Write("after the dead holder");
    // Passes because TakeLock accepts an abandoned mutex as taken; otherwise Write would return
    // without a line.
    EXPECT_TRUE(Logged("after the dead holder"));
}
