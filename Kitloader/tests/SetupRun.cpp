/*
 * Runs the setup program or the tool as child processes and turns what they leave behind into
 * results a test can compare. Start writes the answers file and hands an argument list to
 * StartCommand, which forks with standard output and error sent to files; Wait reaps the child and
 * reads those files back. The output file can also be polled while the child runs, which is how a
 * test acts at an open question. SetUp has to come first, because the paths are built from home
 * and program. The remaining methods look at or damage the database, settings, logs and named
 * mutexes around a run.
 */
#include "SetupRun.h"

#include "KilledProcesses.h"
#include "win32/KernelObject.h"
#include "win32/Mutex.h"
#include "win32/Profile.h"
#include "win32/Wait.h"

#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <linux/capability.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty text, so a caller may poll an output file before the
// child has created it.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The newline at the end adds no empty line: "a\nb\n" gives two lines, and so does "a\nb".
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The files are joined in the order the directory walk meets them, which is unspecified, so a
// caller can search the text but not rely on the order between files.
std::string LogOf(const std::string& home, const char* prefix)
{
    std::string all;
    // The first run logs into the home's log folder, later ones into the one the settings name.
    for (const auto& entry : fs::recursive_directory_iterator(home))
        if (entry.is_regular_file() && entry.path().filename().string().rfind(prefix, 0) == 0
            && entry.path().extension() == ".log")
            all += ReadFile(entry.path());
    return all;
}

} // namespace

void SetupRun::SetUp()
{
    // The variable must be set and name a folder without these program files: the link and the
    // copy below throw when their target is already there.
    home = std::getenv("VIVLET_HOME");
    program = home + "/program";
    fs::create_directories(program);
    fs::create_symlink(PROGRAM_DIR "/Kitloader", program + "/Kitloader");
    fs::copy_file(PROGRAM_DIR "/Zelko.inf", program + "/Zelko.inf");
    // Set in this process before any start, because the children inherit the environment through
    // fork and execv.
    setenv("VIVLET_PROGRAM_DIR", program.c_str(), 1);
    setenv("VIVLET_PLUGIN_DIR", PROGRAM_DIR "/plugins", 1);
    // Orphans of a killed Setup come to this process, which can then see how they ended.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
}

void SetupRun::WriteImport(const std::string& name, const std::string& text)
{
    fs::create_directories(program + "/Imports");
    std::ofstream(program + "/Imports/" + name, std::ios::binary) << text;
}

void SetupRun::CopySampleImports()
{
    // Existing files are not overwritten but make the copy throw, so this comes before a
    // WriteImport of the same name.
    fs::copy(PROGRAM_DIR "/Imports", program + "/Imports", fs::copy_options::recursive);
}

// With tool arguments {"-dx"} the command is Setup --answers FILE -- -dx, or Kitloader -dx when
// the tool runs alone. The tool alone is not given the answers file, though it is written in both
// cases.
SetupRun::Started SetupRun::Start(const std::vector<std::string>& answers,
    const std::vector<std::string>& toolArguments, bool tool, const std::string& folder)
{
    std::string answerFile = NextStem() + "-answers.txt";
    {
        // The inner block closes the file, and so flushes it, before the fork: the child finds all
        // the answers in it.
        std::ofstream file(answerFile);
        for (const std::string& answer : answers)
            file << answer << "\n";
    }
    std::vector<std::string> arguments;
    if (tool) {
        arguments.push_back(program + "/Kitloader");
        arguments.insert(arguments.end(), toolArguments.begin(), toolArguments.end());
    } else {
        arguments = {PROGRAM_DIR "/Setup", "--answers", answerFile};
        if (!toolArguments.empty()) {
            arguments.push_back("--");
            arguments.insert(arguments.end(), toolArguments.begin(), toolArguments.end());
        }
    }
    return StartCommand(arguments, folder);
}

std::string SetupRun::NextStem() const
{
    // One counter for the whole process, so names do not repeat between tests. Start takes a
    // number for the answers and StartCommand another: the first run has run1-answers.txt and
    // run2-output.txt.
    static int runs = 0;
    return home + "/run" + std::to_string(++runs);
}

SetupRun::Started SetupRun::StartCommand(std::vector<std::string> arguments, const std::string& folder)
{
    std::string stem = NextStem();
    // Named before the fork, so that parent and child hold the same paths.
    Started started{-1, stem + "-output.txt", stem + "-errors.txt"};
    started.pid = fork();
    if (started.pid == 0) {
        // A group of its own, which a watchdog ends whole (WaitAtMost).
        setpgid(0, 0);
        int out = open(started.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(started.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(err, 2);
        // The exit codes 125, 126 and 127 tell a failed preparation here from the program's own
        // result. _exit is used because the child is a copy of the test process and must not run
        // its exit handlers or flush its buffers a second time.
        if (!folder.empty() && chdir(folder.c_str()) != 0)
            _exit(126);
        // What root may do past the permissions ends at exec (the programs started after it
        // inherit the bound).
        if (geteuid() == 0
            && (prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0
                || prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) != 0))
            _exit(125);
        // The pointers lead into the strings of arguments, which live until execv replaces the
        // process; execv needs the null at the end and does not search PATH.
        std::vector<char*> argv;
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return started;
}

SetupRun::Result SetupRun::Wait(const Started& started)
{
    Result result;
    int status = 0;
    waitpid(started.pid, &status, 0);
    // A signal's number is added to 128, as shells do: an end by SIGKILL, 9, gives 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.events = EventsOf(started);
    result.errors = ReadFile(started.errors);
    return result;
}

SetupRun::Started SetupRun::StartAtRepairQuestion()
{
    Result installed = Run({});
    EXPECT_EQ(installed.exitCode, 0) << installed.errors;
    Garble(Database());
    Started setup = Start({"wait"});
    // ASSERT_EQ can only return from a void function, hence the lambda. On a mismatch the failure
    // is recorded and the started Setup still reaches the caller, who has to wait for it.
    [&] { ASSERT_EQ(FirstEvents(setup), std::vector<std::string>{"QUESTION DBREP_REPAIR_NOW"}); }();
    return setup;
}

std::vector<std::string> SetupRun::FirstEvents(const Started& started) const
{
    for (int i = 0; i < 3000 && EventsOf(started).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return EventsOf(started);
}

SetupRun::Result SetupRun::WaitAtMost(const Started& started, int seconds)
{
    for (int i = 0; i < seconds * 100; ++i) {
        siginfo_t ended = {};
        // WNOWAIT leaves an ended child to be reaped by Wait, which needs its status. While it
        // still runs, WNOHANG makes the call succeed with si_pid at 0, so the id is compared too.
        if (waitid(P_PID, static_cast<id_t>(started.pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0
            && ended.si_pid == started.pid)
            return Wait(started);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    DeclareKilledProcesses();
    // The negative id means the whole group, whose number is the child's own id since
    // StartCommand's setpgid.
    kill(-started.pid, SIGKILL);
    Result result = Wait(started);
    // The tool, adopted by this process once Setup is gone, ends with its group.
    while (waitpid(-started.pid, nullptr, 0) > 0) {
    }
    // Replaces the 137 that Wait made of the kill, so a run out of time differs from one killed
    // otherwise.
    result.exitCode = -1;
    return result;
}

std::vector<std::string> SetupRun::EventsOf(const Started& started) const
{
    return Lines(ReadFile(started.output));
}

SetupRun::Result SetupRun::Run(const std::vector<std::string>& answers, const std::vector<std::string>& toolArguments,
    bool killAtQuestion)
{
    Started setup = Start(answers, toolArguments);
    if (!killAtQuestion)
        return Wait(setup);
    for (int i = 0; i < 3000 && ReadFile(setup.output).find("QUESTION") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(ReadFile(setup.output).find("QUESTION"), std::string::npos) << "no question came";
    EXPECT_FALSE(CompressionMutexFree()) << "held while the question is open";
    // Opening, unlike creating, fails when no process has a mutex of that name, so a handle shows
    // that it exists during the question.
    HANDLE storage = OpenMutexA(SYNCHRONIZE, FALSE, "QXStorageServerMutex");
    HANDLE database = OpenMutexA(SYNCHRONIZE, FALSE, "QXDatabaseServerMutex");
    EXPECT_NE(storage, nullptr);
    EXPECT_NE(database, nullptr);
    CloseHandle(storage);
    CloseHandle(database);
    DeclareKilledProcesses();
    kill(setup.pid, SIGKILL);
    // Setup is reaped by its id before the wait for any child below, which could otherwise take
    // Setup's end for the tool's. Events and errors are those written up to here; only the exit
    // code is the tool's.
    Result result = Wait(setup);
    // The tool, now this process's child, ends by itself.
    int status = 0;
    pid_t tool = waitpid(-1, &status, 0);
    EXPECT_GT(tool, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

std::vector<std::string> SetupRun::Query(const std::string& database, const char* sql) const
{
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    // A read-only open creates no file: a missing database, like a statement that does not
    // compile, gives no rows.
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                const unsigned char* text = sqlite3_column_text(statement, c);
                // An SQL NULL becomes an empty column: 1, NULL, 'x' gives "1||x".
                row += (c ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "");
            }
            rows.push_back(row);
        }
    }
    // Both calls accept null, so this also serves a failed open or prepare. The statement goes
    // first, since sqlite3_close refuses a connection that still has one.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

std::string SetupRun::IniValue(const char* section, const char* key) const
{
    char value[512] = {};
    // A missing key reads as the empty default, just like an empty value, and a value is cut to
    // 511 characters. SetIniValue has to use the same section prefix.
    GetPrivateProfileStringA((std::string("VURuzided_#_") + section).c_str(), key, "", value, sizeof value, DataIni().c_str());
    return value;
}

void SetupRun::SetIniValue(const char* section, const char* key, const char* value) const
{
    WritePrivateProfileStringA((std::string("VURuzided_#_") + section).c_str(), key, value, DataIni().c_str());
}

std::string SetupRun::ToolLog() const
{
    return LogOf(home, "Kitl");
}

std::string SetupRun::SetupLog() const
{
    return LogOf(home, "Setu");
}

bool SetupRun::CompressionMutexFree() const
{
    HANDLE mutex = CreateMutexA(nullptr, FALSE, "QXDatabaseCompressionMutex");
    DWORD got = WaitForSingleObject(mutex, 0);
    // An abandoned mutex also passes to the waiter, so it counts as free and must be released like
    // one taken normally. The wait of 0 ms keeps a held mutex from blocking the test.
    bool free = got == WAIT_OBJECT_0 || got == WAIT_ABANDONED;
    if (free)
        ReleaseMutex(mutex);
    CloseHandle(mutex);
    return free;
}

void SetupRun::Exec(const std::string& database, const char* sql) const
{
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

void SetupRun::Garble(const std::string& path) const
{
    // 5000 equal bytes lack the header an SQLite file begins with, so the file cannot be opened as
    // a database.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(5000, '\x5a');
}
