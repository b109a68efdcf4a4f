// Test main shared by every test program: each test gets its own temporary VIVLET_HOME and,
// unless the test says otherwise, the headless display; message boxes answer at once; the
// working folder is the same at the start of every test, and so is the headless display's
// input (the pointer, the keys and buttons held). A test during which the engine's memory pool refused a release fails.
// When the home goes, the shared memory that processes of the test left behind by dying goes
// with it, as the next start in that home would have taken it. What dead processes left, freed
// so or by a later process's first open in the home (noted in the run folder's "swept"), the test
// main names on standard error, and, unless the test kills processes on purpose and says so
// (KilledProcesses.h), in a line naming the test added to the file VIVLET_TEST_LEFTOVERS names,
// which tools/shm-guard reads: a process that ends without closing what it opened fails the run
// there.
#include "KilledProcesses.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <pthread.h>
#include <string>
#include <sys/file.h>
#include <sys/mman.h>
#include <system_error>
#include <vector>
#include <unistd.h>

// The engine's count of releases its pools refused because the object that holds the arena
// still lived: an object was released twice. Absent from programs that do not link the engine.
extern "C" int VivletRefusedPoolReleases() __attribute__((weak));
// Puts the headless display's pointer back at the screen's corner and lets go of every key and
// button. Absent from programs that do not link the platform layer.
extern "C" void VivletRestartHeadlessInput() __attribute__((weak));

namespace {

int RefusedPoolReleases()
{
    return VivletRefusedPoolReleases ? VivletRefusedPoolReleases() : 0;
}

class PoolGuard : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override { refused_ = RefusedPoolReleases(); }
    void OnTestEnd(const testing::TestInfo&) override
    {
        int refused = RefusedPoolReleases() - refused_;
        if (refused > 0)
            ADD_FAILURE() << "VivletDLL_Error: MemoryPool::Free - release refused: its arena's holder still lives ("
                          << refused << " times)";
    }

private:
    int refused_ = 0;
};

// A named object of a home is a reference file "<name>.ref" in a run folder of the home
// ("run-<uid>"), which each process that has the object open holds a shared lock on, and, for a
// mapping, the shared memory "/<name>". A process killed while it was the last to have the object
// open leaves both; the next process of the home to open the name takes the leftover. A test's
// home is never opened again: the leftovers of its dead processes go with it. An object a living
// process still holds is left alone; a process that opens or closes one meanwhile waits, as it
// does for another process, on the run folder's "objects.lock". Gives the names of the shared
// memory it freed and of that the run folder's "swept" says a process freed.
std::vector<std::string> FreeLeftSharedMemory(const std::string& home)
{
    std::vector<std::string> freed;
    const std::string runFolder = "run-" + std::to_string(geteuid());
    std::vector<std::filesystem::path> folders;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(home, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->path().filename() == runFolder && it->is_directory(ec))
            folders.push_back(it->path());
    for (const std::filesystem::path& folder : folders) {
        int lock = open((folder / "objects.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lock < 0 || flock(lock, LOCK_EX) != 0) {
            if (lock >= 0)
                close(lock);
            continue;
        }
        std::ifstream swept(folder / "swept");
        for (std::string name; std::getline(swept, name);)
            if (!name.empty())
                freed.push_back(name);
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            const std::filesystem::path& path = entry.path();
            const std::string name = path.filename().string();
            const std::string stem = name.size() > 4 ? name.substr(0, name.size() - 4) : "";
            if (stem.rfind("vivlet-", 0) != 0 || name.compare(name.size() - 4, 4, ".ref") != 0)
                continue;
            int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
            if (fd < 0)
                continue;
            if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
                if (shm_unlink(("/" + stem).c_str()) == 0)
                    freed.push_back(stem);
                unlink(path.c_str());
            }
            close(fd);
        }
        close(lock);
    }
    return freed;
}

bool KillsProcesses(const testing::TestInfo& test)
{
    const testing::TestResult* result = test.result();
    for (int i = 0; result && i < result->test_property_count(); ++i)
        if (std::string(result->GetTestProperty(i).key()) == kKillsProcessesProperty)
            return true;
    return false;
}

void ReportFreed(const testing::TestInfo& test, const std::vector<std::string>& freed)
{
    const std::string name = std::string(test.test_suite_name()) + "." + test.name();
    std::string names;
    for (const std::string& object : freed)
        names += " " + object;
    const bool killed = KillsProcesses(test);
    std::fprintf(stderr, "vivlet-test: %s: dead processes of the test left %zu shared memory object(s), which only a sweep freed%s:%s\n",
        name.c_str(), freed.size(), killed ? " (the test kills processes)" : "", names.c_str());
    const char* leftovers = std::getenv("VIVLET_TEST_LEFTOVERS");
    if (killed || !leftovers || !*leftovers)
        return;
    const std::string line = name + ":" + names + "\n";
    int fd = open(leftovers, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        std::fprintf(stderr, "vivlet-test: cannot add to %s\n", leftovers);
    if (fd >= 0)
        close(fd);
}

// A test that moved the pointer would leave it over the next test's window, where a page would
// find its objects under it and light them up; one that pressed a key or button and never let go
// (a key down posted alone) would leave it held for the next.
class FreshInput : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override
    {
        if (VivletRestartHeadlessInput)
            VivletRestartHeadlessInput();
    }
};

class FreshHome : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vivlet-test-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            std::abort();
        home_ = tmpl;
        setenv("VIVLET_HOME", home_.c_str(), 1);
        std::error_code ec;
        folder_ = std::filesystem::current_path(ec);
    }
    void OnTestEnd(const testing::TestInfo& test) override
    {
        // A test that changed into its home leaves it before the home goes.
        std::error_code ec;
        if (!folder_.empty())
            std::filesystem::current_path(folder_, ec);
        std::vector<std::string> freed = FreeLeftSharedMemory(home_);
        if (!freed.empty())
            ReportFreed(test, freed);
        std::filesystem::remove_all(home_, ec);
    }

private:
    std::string home_;
    std::filesystem::path folder_;
};

// The address sanitizer's run-time of this compiler holds none of its locks across a fork: a
// child forked while another thread was inside the sanitizer's allocator (a renderer's thread of
// a shown window, a thread that ends) waits for ever at its first allocation, as a message box on
// the SDL display does (SDL shows it from a child). Later run-times hold them across the fork
// themselves, in the order the leak check takes them.
#if defined(__clang__) && defined(__has_feature)
#if __has_feature(address_sanitizer) && __clang_major__ < 18
#define VIVLET_HOLD_SANITIZER_LOCKS_ACROSS_FORKS 1
#endif
#endif

#if VIVLET_HOLD_SANITIZER_LOCKS_ACROSS_FORKS
} // namespace
namespace __lsan {
void LockThreadRegistry();
void UnlockThreadRegistry();
void LockAllocator();
void UnlockAllocator();
} // namespace __lsan
namespace __sanitizer {
void StackDepotLockAll();
void StackDepotUnlockAll();
} // namespace __sanitizer
namespace {

void HoldSanitizerLocks()
{
    __lsan::LockThreadRegistry();
    __lsan::LockAllocator();
    __sanitizer::StackDepotLockAll();
}

void ReleaseSanitizerLocks()
{
    __sanitizer::StackDepotUnlockAll();
    __lsan::UnlockAllocator();
    __lsan::UnlockThreadRegistry();
}

// Registered before every library's own fork handlers (the program's pre-initialisers run before
// any library's initialisers), so that the hold is taken last before a fork and let go first
// after it: those handlers allocate.
void HoldSanitizerLocksAcrossForks()
{
    pthread_atfork(HoldSanitizerLocks, ReleaseSanitizerLocks, ReleaseSanitizerLocks);
}
__attribute__((section(".preinit_array"), used)) void (*const kHoldSanitizerLocksAcrossForks)() = HoldSanitizerLocksAcrossForks;
#endif

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    setenv("VIVLET_DISPLAY", "headless", 0);
    // No test, nor any program a test starts, waits for a user to answer a message box; the test
    // of the box itself unsets it in its own program.
    setenv("VIVLET_MESSAGE_BOXES", "answer", 1);
    testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
    listeners.Append(new FreshHome);
    listeners.Append(new FreshInput);
    // Before the printer, so that the test's result shows the pool's failure.
    testing::TestEventListener* printer = listeners.Release(listeners.default_result_printer());
    listeners.Append(new PoolGuard);
    if (printer)
        listeners.Append(printer);
    return RUN_ALL_TESTS();
}
