// A program of the application for the multi-process tests: attached to the settings of the
// home it is started in, it runs the commands of its command line in order and ends with 0, or
// with 3 when an expectation failed.
//   wait PATH        waits until PATH exists, or until the program that started it has ended
//   touch PATH       creates PATH
//   jpeg N           sets the image JPEG quality (written through)
//   expect-jpeg N    the image JPEG quality is N
//   ftp N            sets the FTP error limit (kept in the record until the exit write-back)
//   write K COUNT    writer K sets its own values COUNT times, and adds to the page list
//   hold-lock PATH   takes the settings lock by hand in the shared header, creates PATH, sleeps
//   half-lock PATH   the same, but dies as it were between taking the lock and naming itself
//   hold-lock-until PATH GO   takes the lock by hand, creates PATH, waits for GO, lets it go
//   hold-allocator-mutex PATH GO   holds the shared blocks' mutex, creates PATH, waits for GO
//   add-datapaths FOLDER N   adds the datapaths FOLDER/D0.ini to D<N-1>.ini (named FOLDER's name
//                    and D0.., rooted the same with R0\..); each one answered with an index must
//                    be in the list at that index once all are added
//   thread-add-datapaths FOLDER N   the same on a second thread of the process
//   expect-datapaths N   the list holds N datapaths
//   attached         the process works on the shared record
#include "Settings.h"
#include "win32/FileMapping.h"
#include "win32/KernelObject.h"
#include "win32/Mutex.h"
#include "win32/RuntimeFolder.h"
#include "win32/Wait.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <utility>
#include <vector>
#include <unistd.h>

namespace {

bool Exists(const char* path)
{
    return access(path, F_OK) == 0;
}

HANDLE g_mapping = nullptr;

int32_t* MapHeader()
{
    g_mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "FerrovantaSettingsData70680-76_0");
    auto* header = g_mapping ? static_cast<int32_t*>(MapViewOfFile(g_mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0)) : nullptr;
    if (!header)
        std::exit(5);
    return header;
}

// A process that lets the lock go closes the header it mapped by hand, as the settings close
// theirs: where it is the block's last holder, the block goes with it.
void UnmapHeader(int32_t* header)
{
    UnmapViewOfFile(header);
    CloseHandle(g_mapping);
    g_mapping = nullptr;
}

// The byte of this thread in the lock's holders file, held and marked as the settings hold and
// mark it while they hold the lock (the lock is dropped by the kernel when the process dies; the
// mark stays).
int HoldByte()
{
    std::string file = RuntimeFolder() + "/" + RuntimeObjectName("mapping", "FerrovantaSettingsData70680-76_0") + ".holders";
    int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    struct flock byte = {};
    byte.l_type = F_WRLCK;
    byte.l_whence = SEEK_SET;
    byte.l_start = static_cast<off_t>(syscall(SYS_gettid));
    byte.l_len = 1;
    const char mark = 1;
    if (fd < 0 || fcntl(fd, F_OFD_SETLKW, &byte) != 0 || pwrite(fd, &mark, 1, byte.l_start) != 1)
        std::exit(6);
    return fd;
}

// Takes the lock as the settings do: the thread's byte, the counter, then the process, then the
// thread.
int32_t* TakeLockByHand(bool named, int* byte = nullptr)
{
    int fd = HoldByte();
    if (byte)
        *byte = fd;
    int32_t* header = MapHeader();
    std::atomic_ref<int32_t> count(header[1]);
    for (int32_t free = -1; !count.compare_exchange_strong(free, 0); free = -1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (named) {
        std::atomic_ref<int32_t>(header[3]).store(static_cast<int32_t>(getpid()));
        std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(header + 2)).store(static_cast<uint32_t>(syscall(SYS_gettid)));
    }
    return header;
}

void HoldLock(const char* signal, bool named)
{
    TakeLockByHand(named);
    std::ofstream(signal).put('1');
    for (;;)
        pause();
}

void HoldLockUntil(const char* signal, const char* go)
{
    int byte = -1;
    int32_t* header = TakeLockByHand(true, &byte);
    std::ofstream(signal).put('1');
    while (!Exists(go))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(header + 2)).store(0);
    std::atomic_ref<int32_t>(header[3]).store(0);
    std::atomic_ref<int32_t>(header[1]).store(-1);
    const char mark = 0;
    if (pwrite(byte, &mark, 1, static_cast<off_t>(syscall(SYS_gettid))) != 1)
        std::exit(6);
    close(byte);
    UnmapHeader(header);
}

// False when a datapath added with an index is not at that index afterwards.
bool AddDatapaths(const std::string& folder, int count)
{
    const std::string prefix = folder.substr(folder.find_last_of('/') + 1);
    std::vector<std::pair<std::string, int>> added;
    for (int n = 0; n < count; ++n) {
        std::string name = prefix + "D" + std::to_string(n);
        std::string path = folder + "/D" + std::to_string(n) + ".ini", root = prefix + "R" + std::to_string(n) + "\\";
        int index = Settings::AddDatapath(path.c_str(), name.c_str(), root.c_str(), "L", "X", "G\\", "I", "C", "W",
            "", "S", "P", "M");
        if (index != -1)
            added.emplace_back(path, index);
    }
    for (const auto& [path, index] : added)
        if (Settings::GetDatapathIdxByPath(path.c_str()) != index)
            return false;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // A test that stopped early leaves no helper waiting for a file it will never make.
    const pid_t parent = getppid();
    for (int i = 1; i < argc; ++i) {
        std::string command = argv[i];
        const char* arg = i + 1 < argc ? argv[i + 1] : "";
        if (command == "wait") {
            // However long the other processes take: a load that slows them changes no outcome.
            while (!Exists(arg) && getppid() == parent)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ++i;
        } else if (command == "touch") {
            std::ofstream(arg).put('1');
            ++i;
        } else if (command == "jpeg") {
            Settings::SetImageJPEGQuality(std::atoi(arg));
            ++i;
        } else if (command == "expect-jpeg") {
            if (Settings::GetImageJPEGQuality() != std::atoi(arg))
                return 3;
            ++i;
        } else if (command == "ftp") {
            Settings::SetFTPMaxErr(std::atoi(arg));
            ++i;
        } else if (command == "write") {
            int writer = std::atoi(arg);
            int count = std::atoi(argv[i + 2]);
            for (int n = 1; n <= count; ++n) {
                if (writer == 0) {
                    Settings::SetLastProject(n);
                    Settings::SetBorderScreenSize(n);
                } else {
                    Settings::SetLastFolder(n);
                    Settings::SetDefaultTextWidth(n);
                }
                Settings::AddMostRecentPage(writer * 1000 + n);
            }
            i += 2;
        } else if (command == "hold-lock" || command == "half-lock") {
            HoldLock(arg, command == "hold-lock");
        } else if (command == "hold-lock-until") {
            HoldLockUntil(arg, argv[i + 2]);
            i += 2;
        } else if (command == "hold-allocator-mutex") {
            // Holds the shared blocks' mutex, as a process stopped inside its attach would.
            HANDLE mutex = CreateMutexA(nullptr, FALSE, "FerrovantaSettingsData70680-76Mutex");
            if (!mutex || WaitForSingleObject(mutex, INFINITE) != WAIT_OBJECT_0)
                return 6;
            std::ofstream(arg).put('1');
            while (!Exists(argv[i + 2]))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ReleaseMutex(mutex);
            CloseHandle(mutex);
            i += 2;
        } else if (command == "add-datapaths" || command == "thread-add-datapaths") {
            bool kept = false;
            const int count = std::atoi(argv[i + 2]);
            if (command == "add-datapaths")
                kept = AddDatapaths(arg, count);
            else
                std::thread([&] { kept = AddDatapaths(arg, count); }).join();
            if (!kept)
                return 3;
            i += 2;
        } else if (command == "expect-datapaths") {
            if (Settings::GetNumOfDatapaths() != std::atoi(arg))
                return 3;
            ++i;
        } else if (command == "attached") {
            if (!Settings::IsAttached())
                return 3;
        } else {
            return 2;
        }
    }
    return 0;
}
