/*
 * Checks that named mutexes and named file mappings are shared between processes, belong to one
 * home folder and vanish with their last holder. Helper children play the other process: a test
 * reads a line from the child to know that it has reached a state, acts on the same name itself,
 * then kills the child or closes its input to end it. VIVLET_HOME selects the home, and leftovers
 * are looked for in /dev/shm and in the runtime folder. The order of opening, killing and opening
 * again is what the tests are about, so it must be kept.
 */
#include "win32/Windows.h"

#include "HelperChild.h"
#include "win32/RuntimeFolder.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

TEST(NamedMutex, KilledHolderLeavesItAbandoned)
{
    Child child({ "hold-mutex", "Test_LogLockingMutex" });
    // Waiting for this line puts the child's hold on the mutex before the create below, which
    // therefore has to report ERROR_ALREADY_EXISTS.
    ASSERT_EQ(child.ReadLine(), "held");
    HANDLE mutex = CreateMutex(nullptr, FALSE, "Test_LogLockingMutex");
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(WaitForSingleObject(mutex, 30), static_cast<DWORD>(WAIT_TIMEOUT));
    child.Kill();
    // An abandoned wait still hands over ownership, so the release after it succeeds. The
    // abandoned state is reported once: the next wait gives the plain WAIT_OBJECT_0.
    EXPECT_EQ(WaitForSingleObject(mutex, 5000), static_cast<DWORD>(WAIT_ABANDONED));
    ASSERT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitForSingleObject(mutex, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

TEST(NamedMutex, ExistsOnlyWhileOpenAndOnlyForItsHome)
{
    EXPECT_EQ(OpenMutex(MUTEX_ALL_ACCESS, FALSE, "Alone"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // TRUE makes the calling thread the owner at once, so the wait through the second handle below
    // is a second, nested acquisition.
    HANDLE first = CreateMutex(nullptr, TRUE, "Alone");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    HANDLE second = OpenMutex(MUTEX_ALL_ACCESS, FALSE, "Alone");
    ASSERT_NE(second, nullptr);
    // The same mutex: its owner takes it again through either handle.
    EXPECT_EQ(WaitForSingleObject(second, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    // Two releases match the two acquisitions, the initial ownership and the wait. Either handle
    // will do, since both name one mutex.
    ReleaseMutex(second);
    ReleaseMutex(first);
    CloseHandle(first);
    CloseHandle(second);
    EXPECT_EQ(OpenMutex(MUTEX_ALL_ACCESS, FALSE, "Alone"), nullptr);

    std::string home = std::getenv("VIVLET_HOME");
    // The child has to start while the variable points elsewhere, so that its "Shared" belongs to
    // the other home. The variable is put back only after the child has reported that it holds the
    // mutex.
    setenv("VIVLET_HOME", (home + "/elsewhere").c_str(), 1);
    Child other({ "hold-mutex", "Shared" });
    ASSERT_EQ(other.ReadLine(), "held");
    setenv("VIVLET_HOME", home.c_str(), 1);
    HANDLE mine = CreateMutex(nullptr, FALSE, "Shared");
    // ERROR_SUCCESS instead of ERROR_ALREADY_EXISTS tells that the mutex is new, although the
    // child holds one of the same name under its own home.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    // Within the process too, another home's object of the same name is another object.
    setenv("VIVLET_HOME", (home + "/third").c_str(), 1);
    HANDLE third = CreateMutex(nullptr, TRUE, "Shared");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    setenv("VIVLET_HOME", home.c_str(), 1);
    // The variable has changed twice since this handle was made. An open handle stays with the
    // object it was created for.
    EXPECT_EQ(WaitForSingleObject(mine, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    ReleaseMutex(mine);
    CloseHandle(mine);
    ReleaseMutex(third);
    CloseHandle(third);
}

TEST(FileMapping, SharesBytesBetweenProcessesAndEndsWithTheLast)
{
    // INVALID_HANDLE_VALUE asks for shared memory with no file behind it. The size is passed as a
    // high and a low half, here 0 and 4096.
    HANDLE mapping = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "Settings");
    ASSERT_NE(mapping, nullptr);
    // A view size of 0 maps from the offset to the end of the mapping.
    auto* bytes = static_cast<unsigned char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[0], 0);
    bytes[0] = 7;
    {
        Child child({ "map", "Settings", "16", "9" });
        // The child prints the byte it found before it stores its own, so 7 proves it saw this
        // process's write. The 9 may be expected only after "mapped" has arrived.
        EXPECT_EQ(child.ReadLine(), "7");
        EXPECT_EQ(child.ReadLine(), "mapped");
        EXPECT_EQ(bytes[0], 9);
        // The view alone keeps the mapping alive here once the handle is closed.
        CloseHandle(mapping);
        UnmapViewOfFile(bytes);
        // This process has dropped both its handle and its view by now, so the name can be found
        // only because the child still has it open.
        HANDLE again = OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, "Settings");
        ASSERT_NE(again, nullptr);
        CloseHandle(again);
        child.CloseInput();
        EXPECT_EQ(child.Wait(), 0);
    }
    EXPECT_EQ(OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, "Settings"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // The same name now gives a new object with a size of its own. Its first byte is 0 and not the
    // 9 left in the old one.
    HANDLE fresh = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, "Settings");
    auto* zero = static_cast<unsigned char*>(MapViewOfFile(fresh, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero[0], 0);
    UnmapViewOfFile(zero);
    CloseHandle(fresh);
}

// A process killed as the last holder of a name leaves its shared memory and reference file; the
// next process that opens any name of the home frees them, though it never opens that name. The
// run folder's note of what sweeps freed keeps its newest lines only, however many sweeps a home
// has seen.
TEST(FileMapping, TheNextOpenerOfTheHomeFreesWhatDeadHoldersLeft)
{
    const std::string left = RuntimeObjectName("mapping", "Left behind");
    std::string old;
    // The old notes pass 100000 bytes, well over the 40000 allowed further down, so the sweep has
    // to shorten the file.
    for (int i = 0; old.size() < 100000; ++i)
        old += "vivlet-0-noted-by-a-sweep-" + std::to_string(i) + "\n";
    std::ofstream(RuntimeFolder() + "/swept", std::ios::binary) << old;
    {
        Child holder({ "map", "Left behind", "70704", "5" });
        EXPECT_EQ(holder.ReadLine(), "0");
        EXPECT_EQ(holder.ReadLine(), "mapped");
        // The kill gives the child no chance to clean up, which is how the leftover arises.
        holder.Kill();
    }
    ASSERT_TRUE(std::filesystem::exists("/dev/shm/" + left)) << "the dead holder left its memory";
    {
        // This child stays alive while another one opens a further name, so one run shows both
        // sides: the dead holder's memory goes and the living holder's stays.
        Child living({ "map", "Still held", "16", "1" });
        EXPECT_EQ(living.ReadLine(), "0");
        EXPECT_EQ(living.ReadLine(), "mapped");
        Child next({ "map", "Another", "16", "2" });
        EXPECT_EQ(next.ReadLine(), "0");
        EXPECT_EQ(next.ReadLine(), "mapped");
        EXPECT_FALSE(std::filesystem::exists("/dev/shm/" + left));
        EXPECT_FALSE(std::filesystem::exists(RuntimeFolder() + "/" + left + ".ref"));
        std::ifstream swept(RuntimeFolder() + "/swept");
        const std::string noted(std::istreambuf_iterator<char>(swept), {});
        // The newest note has to be the last line: the tail of the file, as long as the name plus
        // its line feed, is compared with exactly that.
        EXPECT_TRUE(noted.size() >= left.size() + 1 && noted.compare(noted.size() - left.size() - 1, std::string::npos,
                        left + "\n") == 0)
            << "the run folder notes what the sweep freed";
        EXPECT_LE(noted.size(), 40000u) << "the oldest notes went";
        // A result of 0 from rfind with position 0 means that the text begins with this prefix.
        // Had the cut fallen inside a line, the file would start with a fragment.
        EXPECT_EQ(noted.rfind("vivlet-0-noted-by-a-sweep-", 0), 0u) << "whole lines are kept";
        // Without its last line, the file must be one unbroken piece of the old notes, so nothing
        // was reordered or dropped from the middle.
        EXPECT_NE(old.find(noted.substr(0, noted.size() - left.size() - 1)), std::string::npos);
        // The lines written here named nothing a process freed.
        std::ofstream(RuntimeFolder() + "/swept", std::ios::binary | std::ios::trunc) << left << "\n";
        EXPECT_TRUE(std::filesystem::exists("/dev/shm/" + RuntimeObjectName("mapping", "Still held")))
            << "a name a living process holds stays";
        next.CloseInput();
        EXPECT_EQ(next.Wait(), 0);
        living.CloseInput();
        EXPECT_EQ(living.Wait(), 0);
    }
}

// A process that opened names in the home before a holder died there has swept already: when it
// opens the dead holder's name, it takes the leftover over, and the run folder notes that too.
TEST(FileMapping, AnOpenThatTakesOverWhatADeadHolderLeftNotesIt)
{
    // This open comes before the holder exists, so the sweep made by this process cannot have met
    // the leftover.
    HANDLE first = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, "First");
    ASSERT_NE(first, nullptr);
    const std::string left = RuntimeObjectName("mapping", "Taken over");
    {
        Child holder({ "map", "Taken over", "16", "5" });
        EXPECT_EQ(holder.ReadLine(), "0");
        EXPECT_EQ(holder.ReadLine(), "mapped");
        holder.Kill();
    }
    ASSERT_TRUE(std::filesystem::exists("/dev/shm/" + left)) << "the dead holder left its memory";
    HANDLE again = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, "Taken over");
    ASSERT_NE(again, nullptr);
    // The call returns a handle for a new name and for an existing one alike. Only the last error
    // tells them apart.
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << "no living process held it";
    std::ifstream swept(RuntimeFolder() + "/swept");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(swept), {}), left + "\n")
        << "the run folder notes the memory taken over";
    CloseHandle(again);
    CloseHandle(first);
}

TEST(FileMapping, RefusesMemoryThatIsNotPrivateToTheUser)
{
    // A name someone else made first is never adopted.
    std::string squatted = "/" + RuntimeObjectName("mapping", "Squatted");
    // The object is made directly through shm_open, with access for others requested, and not by
    // the mapping code. Closing the descriptor leaves the name in place until shm_unlink.
    int fd = shm_open(squatted.c_str(), O_RDWR | O_CREAT, 0666);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, "Squatted"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    shm_unlink(squatted.c_str());

    // Memory that became readable by others is not opened again.
    Child child({ "map", "Opened", "16", "1" });
    ASSERT_EQ(child.ReadLine(), "0");
    ASSERT_EQ(child.ReadLine(), "mapped");
    std::string opened = "/" + RuntimeObjectName("mapping", "Opened");
    fd = shm_open(opened.c_str(), O_RDWR, 0);
    ASSERT_GE(fd, 0);
    // fchmod is not subject to the umask, so the mode becomes exactly 0644 whatever the user's
    // settings are.
    ASSERT_EQ(fchmod(fd, 0644), 0);
    close(fd);
    EXPECT_EQ(OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, "Opened"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    child.CloseInput();
    EXPECT_EQ(child.Wait(), 0);
    // The child was the last holder, so its end has to remove the name, even though the mode of
    // the memory was changed meanwhile.
    EXPECT_LT(shm_open(opened.c_str(), O_RDONLY, 0), 0);
}

TEST(FileMapping, ViewsCheckOffsetAndSize)
{
    HANDLE mapping = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 100, nullptr);
    ASSERT_NE(mapping, nullptr);
    // A view's offset must be a multiple of the Windows allocation granularity of 64 KB. 4096 is
    // page aligned and still refused.
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 4096, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MAPPED_ALIGNMENT));
    // One byte more than the 100 bytes of the mapping.
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 101), nullptr);
    // With no file to take a size from, a size of 0 is refused.
    EXPECT_EQ(CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
    // The address of a local variable was never returned by MapViewOfFile, so there is no view to
    // remove.
    EXPECT_FALSE(UnmapViewOfFile(&mapping));
    CloseHandle(mapping);
}
