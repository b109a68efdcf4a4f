// Several processes on one settings record: attach, share, detach, crashes and races.
#include "Namespaces.h"
#include "KilledProcesses.h"
#include "SettingsHome.h"
#include "SettingsLock.h"
#include "win32/Thread.h"
#include "win32/FileMapping.h"
#include "win32/KernelObject.h"
#include "win32/RuntimeFolder.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <gtest/gtest.h>

namespace {

// A view of one shared block, as another program would map it.
class RawBlock {
public:
    explicit RawBlock(int number)
    {
        std::string name = "FerrovantaSettingsData70680-76_" + std::to_string(number);
        mapping_ = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
        view_ = mapping_ ? static_cast<unsigned char*>(MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, 0)) : nullptr;
    }
    ~RawBlock()
    {
        if (view_)
            UnmapViewOfFile(view_);
        if (mapping_)
            CloseHandle(mapping_);
    }
    bool Open() const { return view_ != nullptr; }
    int32_t Int(size_t offset) const
    {
        int32_t value;
        std::memcpy(&value, view_ + offset, 4);
        return value;
    }
    unsigned char* At(size_t offset) { return view_ + offset; }

private:
    HANDLE mapping_ = nullptr;
    unsigned char* view_ = nullptr;
};

// Offsets in a data block: the record's fields lie 12 bytes in.
constexpr size_t kRecord = 12;
constexpr size_t kInUse = kRecord + 70680;

constexpr const char kBaseName[] = "FerrovantaSettingsData70680-76";

// No process can open the record's block any more.
bool RecordUnreachable()
{
    HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "FerrovantaSettingsData70680-76_1");
    if (mapping)
        CloseHandle(mapping);
    return mapping == nullptr;
}

// Nothing of the settings' shared memory is left: no root, header or data block in the system's
// shared memory, and none of their names in the runtime folder.
bool NoRecordLeft()
{
    bool none = true;
    for (std::string name : {std::string(kBaseName), std::string(kBaseName) + "_0", std::string(kBaseName) + "_1"}) {
        std::string object = RuntimeObjectName("mapping", name);
        none = none && !std::filesystem::exists("/dev/shm/" + object)
            && !std::filesystem::exists(RuntimeFolder() + "/" + object + ".ref");
    }
    return none && RecordUnreachable();
}

// The lines of the home's logs.
std::string Logs(const std::string& home)
{
    std::string all;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(home + "/logs", error)) {
        std::ifstream in(entry.path(), std::ios::binary);
        all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return all;
}

// Names a process as the holder of the lock, held: its main thread, and its process word. A
// holder that holds its byte in the holders file marks the byte's content there, which outlives
// its process; a holder of an older build marks nothing.
void NameHolder(int32_t process, bool holdsItsByte)
{
    RawBlock header(0);
    ASSERT_TRUE(header.Open());
    int32_t held = 0;
    std::memcpy(header.At(4), &held, 4);
    std::memcpy(header.At(8), &process, 4);
    std::memcpy(header.At(12), &process, 4);
    std::fstream holders(RuntimeFolder() + "/" + RuntimeObjectName("mapping", "FerrovantaSettingsData70680-76_0")
            + ".holders",
        std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(holders.is_open());
    holders.seekp(process);
    holders.put(holdsItsByte ? 1 : 0);
    ASSERT_TRUE(holders.good());
}

} // namespace

TEST(SharedRecord, ProcessesAttachShareValuesAndTheLastOneFreesTheRecord)
{
    SettingsHome home;
    const std::string dir = home.home + "/";
    pid_t first = StartHelper({"jpeg", "55", "touch", dir + "first", "wait", dir + "go", "expect-jpeg", "66"});
    WaitForFile(dir + "first");
    {
        RawBlock header(0), data(1);
        ASSERT_TRUE(header.Open() && data.Open());
        EXPECT_EQ(header.Int(0), 1) << "first data block";
        EXPECT_EQ(header.Int(4), -1) << "lock free";
        EXPECT_EQ(data.Int(kRecord + 0), 1) << "one process";
        EXPECT_EQ(data.Int(kRecord + 70380), 70680);
        EXPECT_STREQ(reinterpret_cast<char*>(data.At(kRecord + 70389)), "QXSE");

        pid_t second = StartHelper({"expect-jpeg", "55", "jpeg", "66", "touch", dir + "second", "wait", dir + "end2"});
        WaitForFile(dir + "second");
        EXPECT_EQ(data.Int(kRecord + 0), 2);
        EXPECT_EQ(data.Int(kRecord + 6508), 66) << "the second process's value is in the shared record";
        std::ofstream(dir + "end2").put('1');
        EXPECT_EQ(WaitHelper(second), 0);
        EXPECT_EQ(data.Int(kRecord + 0), 1);

        std::ofstream(dir + "go").put('1');
        EXPECT_EQ(WaitHelper(first), 0) << "the first process sees the second one's value";
        EXPECT_EQ(data.At(kInUse)[0], 0) << "the last process freed the slot";
        EXPECT_EQ(data.Int(4), -1) << "no slot in use";
    }
    EXPECT_TRUE(NoRecordLeft());
    EXPECT_EQ(home.Data("Preferences", "ImageJPEGQuality"), "66");
}

TEST(SharedRecord, AKilledProcessLeavesNoStaleRecordForTheNextStart)
{
    SettingsHome home;
    const std::string dir = home.home + "/";
    pid_t killed = StartHelper({"ftp", "17", "touch", dir + "up", "wait", dir + "never"});
    WaitForFile(dir + "up");
    DeclareKilledProcesses();
    kill(killed, SIGKILL);
    EXPECT_EQ(WaitHelper(killed), 128 + SIGKILL);
    EXPECT_TRUE(RecordUnreachable());

    pid_t next = StartHelper({"touch", dir + "next", "wait", dir + "go"});
    WaitForFile(dir + "next");
    {
        RawBlock data(1);
        ASSERT_TRUE(data.Open());
        EXPECT_EQ(data.Int(kRecord + 0), 1) << "a fresh record, counting only the new process";
        EXPECT_EQ(data.Int(kRecord + 6144), 3) << "loaded afresh: the killed process never wrote back";
    }
    std::ofstream(dir + "go").put('1');
    EXPECT_EQ(WaitHelper(next), 0);
    EXPECT_TRUE(NoRecordLeft()) << "the next start's end takes the killed process's leftovers with its own";
}

TEST(SharedRecord, AHolderOfTheLockThatDiesBlocksNobody)
{
    // The holder dies once it has named itself, or between taking the lock and naming itself.
    for (const char* how : {"hold-lock", "half-lock"}) {
        SettingsHome home;
        const std::string dir = home.home + "/" + how;
        pid_t keeper = StartHelper({"touch", dir + "up", "wait", dir + "go", "expect-jpeg", "71"});
        WaitForFile(dir + "up");
        pid_t holder = StartHelper({how, dir + "held"});
        WaitForFile(dir + "held");
        {
            RawBlock header(0);
            ASSERT_TRUE(header.Open());
            EXPECT_EQ(header.Int(4), 0) << how << ": the lock is held";
        }
        DeclareKilledProcesses();
        kill(holder, SIGKILL);
        WaitHelper(holder);

        EXPECT_EQ(RunHelper({"jpeg", "71", "expect-jpeg", "71"}), 0) << how;
        std::ofstream(dir + "go").put('1');
        EXPECT_EQ(WaitHelper(keeper), 0) << how << ": the record stayed readable and shared";
        EXPECT_EQ(home.Data("Preferences", "ImageJPEGQuality"), "71") << how;
        home.SetData("Preferences", "ImageJPEGQuality", "80");
    }
}

TEST(SharedRecord, AProcessThatMeetsAnotherTagEndsAndTheRunningOnesGoOn)
{
    SettingsHome home;
    const std::string dir = home.home + "/";
    pid_t running = StartHelper({"touch", dir + "up", "wait", dir + "go", "attached"});
    WaitForFile(dir + "up");
    RawBlock data(1);
    ASSERT_TRUE(data.Open());
    data.At(kRecord + 70389)[3] = 'X';

    EXPECT_EQ(RunHelper({"jpeg", "12"}), 1);
    EXPECT_EQ(data.Int(kRecord + 0), 1) << "the refused process did not count itself in";
    EXPECT_EQ(data.Int(kRecord + 6508), 80) << "nor change a value";

    data.At(kRecord + 70389)[3] = 'E';
    std::ofstream(dir + "go").put('1');
    EXPECT_EQ(WaitHelper(running), 0);
}

TEST(SharedRecord, TwoWritersAtOnceLoseNoWrite)
{
    SettingsHome home;
    const std::string dir = home.home + "/";
    // One process keeps the record while the writers come and go.
    pid_t keeper = StartHelper({"touch", dir + "up", "wait", dir + "go"});
    WaitForFile(dir + "up");
    home.SetData("Preferences", "MostRecentCount", "400");
    pid_t a = StartHelper({"wait", dir + "start", "write", "0", "60"});
    pid_t b = StartHelper({"wait", dir + "start", "write", "1", "60"});
    std::ofstream(dir + "start").put('1');
    EXPECT_EQ(WaitHelper(a), 0);
    EXPECT_EQ(WaitHelper(b), 0);
    std::ofstream(dir + "go").put('1');
    EXPECT_EQ(WaitHelper(keeper), 0);

    EXPECT_EQ(home.Data("Preferences", "LastProject"), "60");
    EXPECT_EQ(home.Data("Preferences", "BorderScreenSize"), "60");
    EXPECT_EQ(home.Data("Preferences", "LastFolder"), "60");
    EXPECT_EQ(home.Data("Preferences", "DefaultTextWidth"), "60");
    // Both add to one list: every id of both is in it, each writer's in its own order.
    std::string pages = home.Data("Preferences", "MostRecentPages");
    std::vector<int> ids;
    for (size_t at = 0; at < pages.size(); at = pages.find(',', at) + 1) {
        ids.push_back(std::atoi(pages.c_str() + at));
        if (pages.find(',', at) == std::string::npos)
            break;
    }
    ASSERT_EQ(ids.size(), 120u) << pages;
    int last[2] = {61, 1061};
    for (int id : ids) {
        int writer = id >= 1000;
        EXPECT_EQ(id, last[writer] - 1) << pages;
        last[writer] = id;
    }
}

TEST(SharedRecord, AProcessEndingThroughExitWritesItsRecordValuesBack)
{
    SettingsHome home;
    EXPECT_EQ(RunHelper({"ftp", "9"}), 0);
    EXPECT_EQ(home.Data("Preferences", "FTPMaxErr"), "9");
    EXPECT_EQ(home.Product("Datapaths", "ActivePath"), "0");
}

TEST(SharedRecord, WithoutTheProductFolderTheRecordKeepsItsDefaultsAndNothingIsWrittenBack)
{
    EXPECT_EQ(RunHelper({"ftp", "9", "attached"}), 0);
    QXRegistry product("VURuzided", nullptr);
    KwString value;
    EXPECT_NE(product.GetString("Preferences", "FTPMaxErr", value), 0);
}

// The lock names its holder as every build reads the words, its thread and its process id alone,
// so that a waiter of an older build finds a living holder alive; the mark that it holds its byte
// is the byte's content in the holders file, there while it holds the lock.
TEST(SharedRecord, AHolderIsNamedAsEveryBuildReadsItAndMarksItsByteInTheHoldersFile)
{
    SettingsHome home;
    const std::string holders = home.home + "/lock.holders";
    alignas(8) uint32_t words[2] = { 0, 0 };
    int32_t count = -1;
    SettingsLock lock(&count, words, holders);
    const uint32_t me = GetCurrentThreadId();
    auto mark = [&] {
        std::ifstream file(holders, std::ios::binary);
        file.seekg(me);
        char value = 0;
        file.get(value);
        return static_cast<int>(value);
    };
    ASSERT_TRUE(lock.Lock());
    EXPECT_EQ(words[0], me);
    EXPECT_EQ(static_cast<pid_t>(words[1]), getpid());
    EXPECT_EQ(mark(), 1);
    lock.Unlock();
    EXPECT_EQ(count, -1);
    EXPECT_EQ(words[0], 0u);
    EXPECT_EQ(mark(), 0);
}

// A holder that is alive but does not move (stopped, or on a slow disk) is waited for as long as it
// lives; the waiter says so in the log, attaches once the lock is free and its change reaches
// the shared settings.
TEST(SharedRecord, AWaiterWaitsForAStoppedHolderAndAttachesWhenItGoesOn)
{
    SettingsHome home;
    const std::string dir = home.home + "/";
    pid_t holder = StartHelper({"hold-lock-until", dir + "held", dir + "go"});
    WaitForFile(dir + "held");
    kill(holder, SIGSTOP);
    pid_t waiter = StartHelper({"jpeg", "77", "attached"});
    bool noted = false;
    for (int n = 0; n < 600 && !noted; ++n) {
        noted = Logs(home.home).find("waits for the settings lock") != std::string::npos;
        if (!noted)
            usleep(100000);
    }
    EXPECT_TRUE(noted) << Logs(home.home);
    kill(holder, SIGCONT);
    std::ofstream(dir + "go").put('1');
    EXPECT_EQ(WaitHelper(holder), 0);
    EXPECT_EQ(WaitHelper(waiter), 0) << "the waiter attached" << Logs(home.home);
    EXPECT_EQ(home.Data("Preferences", "ImageJPEGQuality"), "77");
}

// The lock is held in the name of a living process, one that even has a thread of the holder's
// id. Where the process word bears the mark of a holder that holds its byte, the byte tells: it
// is free, so the holder died and its id went to another process (as happens soon in a small pid
// namespace), and the lock is taken over at once. Without the mark (a holder of an older build,
// which holds no byte) the thread tells: it lives, so the lock is waited for until it is gone.
TEST(SharedRecord, AHolderIsJudgedByItsByteOnlyWhereItHoldsOne)
{
    for (bool holdsItsByte : {true, false}) {
        SettingsHome home;
        const std::string dir = home.home + (holdsItsByte ? "/marked-" : "/older-");
        const std::string value = holdsItsByte ? "73" : "75";
        pid_t keeper = StartHelper({"touch", dir + "up", "wait", dir + "go", "expect-jpeg", value});
        WaitForFile(dir + "up");
        pid_t heir = StartHelper({"touch", dir + "heir", "wait", dir + "never"});
        WaitForFile(dir + "heir");
        // Held, in the name of the main thread of the process that has the id.
        NameHolder(heir, holdsItsByte);
        pid_t writer = StartHelper({"jpeg", value, "expect-jpeg", value});
        int status = 0;
        pid_t ended = 0;
        for (int n = 0; n < 300 && ended == 0
             && (holdsItsByte || Logs(home.home).find("waits for the settings lock") == std::string::npos);
             ++n) {
            ended = waitpid(writer, &status, WNOHANG);
            if (ended == 0)
                usleep(50000);
        }
        if (holdsItsByte) {
            EXPECT_TRUE(ended == writer && WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "the writer waited for a holder that is gone";
        } else {
            EXPECT_EQ(ended, 0) << "the lock was taken from a live holder";
        }
        DeclareKilledProcesses();
        kill(heir, SIGKILL);
        WaitHelper(heir);
        if (ended == 0) {
            EXPECT_EQ(WaitHelperFor(writer, 30), 0) << "the writer goes on once the holder is gone";
        }
        std::ofstream(dir + "go").put('1');
        EXPECT_EQ(WaitHelper(keeper), 0);
    }
}

// A holder that died is named by ids that the next program of the system receives: that program
// finds itself named as the holder while it waits for the lock, and takes the lock over instead
// of waiting for itself. (In a pid namespace of its own, where the next id can be chosen.)
TEST(SharedRecord, AProgramNamedAsTheHolderByADeadOneTakesTheLockOver)
{
    REQUIRE_NAMESPACE(std::system("unshare -rpf --mount-proc true >/dev/null 2>&1") == 0, "pid namespace");
    SettingsHome home;
    const std::string dir = home.home + "/";
    pid_t keeper = StartHelper({"touch", dir + "up", "wait", dir + "go", "expect-jpeg", "74"});
    WaitForFile(dir + "up");
    constexpr int32_t kNextId = 100;
    NameHolder(kNextId, true);
    // Exit 201: the program did not get the id (the system chose another).
    // Root of its namespace to choose the id, the program itself runs as the user, so that it
    // finds the home's run folder and shared memory.
    pid_t run = StartProgram({"unshare", "--kill-child", "-rpf", "--mount-proc", "sh", "-c",
        "echo " + std::to_string(kNextId - 1) + " >/proc/sys/kernel/ns_last_pid || exit 201; \"$@\" & "
        "[ $! = " + std::to_string(kNextId) + " ] || { kill $!; exit 201; }; wait $!",
        "sh", "unshare", "--user", "--map-user=" + std::to_string(geteuid()), "--map-group=" + std::to_string(getegid()),
        "--", SETTINGS_HELPER, "jpeg", "74", "expect-jpeg", "74"});
    int code = WaitHelperFor(run, 15);
    std::ofstream(dir + "go").put('1');
    EXPECT_EQ(WaitHelper(keeper), 0);
    if (code == 201)
        GTEST_SKIP() << "the namespace did not give out the chosen id";
    EXPECT_EQ(code, 0) << "the program waited for itself (-1: it was still waiting after 15 s)";
}

// Two programs of one home, each process 1 of a pid namespace of its own (a sandbox that shares
// the home and the shared memory), add datapaths at once: one on a second thread, the other on
// its main thread, so that each names a holder of the other's process id with a thread it does
// not have. Each waits for the other while it holds the lock, and every datapath added with an
// index is in the list and in the product file.
TEST(SharedRecord, ProgramsOfEqualIdsInTwoPidNamespacesShareTheLock)
{
    REQUIRE_NAMESPACE(std::system("unshare --map-current-user -pf --mount-proc true >/dev/null 2>&1") == 0, "pid namespace");
    SettingsHome home;
    const std::string dir = home.home + "/";
    constexpr int kPaths = 40;
    std::vector<pid_t> writers;
    for (const char* writer : {"A", "B"}) {
        const std::string other = writer[0] == 'A' ? "B" : "A";
        std::filesystem::create_directories(dir + writer);
        writers.push_back(StartProgram({"unshare", "--kill-child", "--map-current-user", "-pf", "--mount-proc", SETTINGS_HELPER, "wait",
            dir + "start", writer[0] == 'A' ? "thread-add-datapaths" : "add-datapaths", dir + writer,
            std::to_string(kPaths), "touch", dir + writer + ".done", "wait", dir + other + ".done",
            "expect-datapaths", std::to_string(2 * kPaths + 1)}));
    }
    std::ofstream(dir + "start").put('1');
    // Two minutes each only a hang takes: under the sanitizers on a loaded machine the two
    // writers' 80 locked writes took over 60 s.
    for (pid_t writer : writers)
        EXPECT_EQ(WaitHelperFor(writer, 120), 0) << "3: an added datapath was lost, or the list is short";
    EXPECT_EQ(home.Product("Datapaths", "Path#"), std::to_string(2 * kPaths + 1));
    std::set<std::string> paths;
    for (int i = 1; i <= 2 * kPaths; ++i)
        paths.insert(home.Product("Datapaths", ("Path" + std::to_string(i)).c_str()));
    paths.erase("<none>");
    EXPECT_EQ(paths.size(), static_cast<size_t>(2 * kPaths)) << "every datapath once in the file";
}

// A process stopped while it holds the mutex of the shared blocks (inside its attach or exit)
// is waited for, however long, and the wait is logged; the waiter attaches when it goes on.
TEST(SharedRecord, AWaiterWaitsForAStoppedHolderOfTheBlocksMutex)
{
    SettingsHome home;
    const std::string dir = home.home + "/";
    pid_t holder = StartHelper({"hold-allocator-mutex", dir + "held", dir + "go"});
    WaitForFile(dir + "held");
    kill(holder, SIGSTOP);
    pid_t waiter = StartHelper({"jpeg", "78", "attached"});
    // The waiter's own notes count its wait: it waits on past the 10 s that waiters once gave up
    // after, however long it took to start.
    const std::string note = "waits for \"FerrovantaSettingsData70680-76Mutex\", held by a living process, for 12 s";
    int status = 0;
    pid_t ended = 0;
    while (ended == 0 && Logs(home.home).find(note) == std::string::npos) {
        ended = waitpid(waiter, &status, WNOHANG);
        usleep(100000);
    }
    EXPECT_EQ(ended, 0) << "the waiter ended while the holder held the mutex" << Logs(home.home);
    kill(holder, SIGCONT);
    std::ofstream(dir + "go").put('1');
    EXPECT_EQ(WaitHelper(holder), 0);
    if (ended == 0) {
        EXPECT_EQ(WaitHelper(waiter), 0) << "the waiter attached" << Logs(home.home);
    }
    EXPECT_EQ(home.Data("Preferences", "ImageJPEGQuality"), "78");
}

// With /dev/shm full, the record cannot be made: the process says so and works on its defaults,
// instead of ending with SIGBUS at its first write into a page that cannot be had.
TEST(SharedRecord, AFullSharedMemoryLeavesAProcessOnItsDefaults)
{
    SettingsHome home;
    int code = RunInFullSharedMemory({SETTINGS_HELPER, "jpeg", "66", "attached"});
    REQUIRE_NAMESPACE(code != -1, "mount namespace");
    EXPECT_EQ(code, 3) << "the helper ran to its end, unattached (128 + a signal when one ended it)";
    EXPECT_NE(Logs(home.home).find("working on the defaults"), std::string::npos) << Logs(home.home);
    EXPECT_EQ(home.Data("Preferences", "ImageJPEGQuality"), "<none>") << "the defaults stay in the process";
}

// A process whose attach fails works on defaults of its own: none of them reaches a settings
// file, neither the datapath's nor the product's.
TEST(SharedRecord, AProcessThatCannotAttachWritesNoSettingsFile)
{
    SettingsHome home;
    // The runtime folder, home of the shared names, cannot be made.
    std::ofstream(home.home + "/run-" + std::to_string(geteuid())).put('x');
    EXPECT_EQ(RunHelper({"jpeg", "55", "ftp", "9"}), 0);
    for (const char* key : {"ImageJPEGQuality", "FTPMaxErr"}) {
        EXPECT_EQ(home.Data("Preferences", key), "<none>") << key;
        EXPECT_EQ(home.Product("Preferences", key), "<none>") << key << ": the defaults' datapath is the product file";
    }
}

// Processes adding the same datapaths at once add each once.
TEST(SharedRecord, ProcessesAddingTheSameDatapathsAtOnceAddEachOnce)
{
    SettingsHome home;
    const std::string dir = home.home + "/";
    constexpr int kPaths = 12;
    std::filesystem::create_directories(dir + "paths");
    std::vector<pid_t> adders;
    for (int i = 0; i < 4; ++i)
        adders.push_back(StartHelper({"wait", dir + "start", "add-datapaths", dir + "paths", std::to_string(kPaths)}));
    std::ofstream(dir + "start").put('1');
    for (pid_t adder : adders)
        EXPECT_EQ(WaitHelper(adder), 0);
    EXPECT_EQ(home.Product("Datapaths", "Path#"), std::to_string(kPaths + 1));
    std::set<std::string> paths;
    for (int i = 1; i <= kPaths; ++i)
        paths.insert(home.Product("Datapaths", ("Path" + std::to_string(i)).c_str()));
    EXPECT_EQ(paths.size(), static_cast<size_t>(kPaths)) << "no datapath twice";
    EXPECT_EQ(paths.count("<none>"), 0u);
}
