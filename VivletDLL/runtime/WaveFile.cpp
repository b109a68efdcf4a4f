/*
 * Wave files are read and written here through a descriptor that each WaveFile owns and closes in
 * its destructor. Open and CreateBeside return it in a shared pointer, or null on failure. Reads
 * and writes name their own offset and leave the descriptor's file position alone, so users of one
 * file don't disturb each other's place.
 */
#include "runtime/MemoryWave.h"

#include "win32/File.h"
#include "win32/PathMapping.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::shared_ptr<WaveFile> WaveFile::Open(const char* enginePath, bool writable)
{
    std::string path;
    if (!enginePath || !*enginePath || !MapPath(enginePath, path))
        return nullptr;
    // Opening for writing empties an existing file at once; CreateBeside leaves the old one
    // untouched.
    int fd = writable ? ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)
                      : OpenRegularFile(path.c_str(), O_RDONLY);
    if (fd < 0)
        return nullptr;
    return std::shared_ptr<WaveFile>(new WaveFile(fd));
}

std::shared_ptr<WaveFile> WaveFile::CreateBeside(const std::string& path, std::string& temporary)
{
    struct stat old {};
    // lstat doesn't follow a symbolic link, so a link counts as no regular file and is refused
    // below.
    bool replaces = ::lstat(path.c_str(), &old) == 0;
    // A pipe or a device is no file to put a new one in place of.
    if (replaces
        && (!S_ISREG(old.st_mode) || ::access(path.c_str(), W_OK) != 0 || (old.st_mode & 0222) == 0))
        return nullptr;
    // A short name of its own, whatever the length of the file's: a name near the system's limit
    // is a name too.
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    static std::atomic<unsigned> counter { 0 };
    unsigned seed = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())
        ^ static_cast<unsigned>(::getpid()) << 16;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        // The multiplier is odd, so different sums modulo 2^32 give different names; the atomic
        // counter keeps threads apart.
        std::snprintf(name, sizeof name, ".kwq-%08x", (seed + counter++) * 2654435761u);
        std::string candidate = folder + name;
        // A new file gets the mode the user's umask leaves of 0666; a replacement the old one's.
        int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, replaces ? 0600 : 0666);
        if (fd < 0) {
            // Only a taken name is worth another try.
            if (errno == EEXIST)
                continue;
            return nullptr;
        }
        // Unlike the mode given to open, fchmod's isn't cut by the umask: an old 0664 stays 0664.
        if (replaces)
            ::fchmod(fd, old.st_mode & 07777);
        temporary = candidate;
        return std::shared_ptr<WaveFile>(new WaveFile(fd));
    }
    return nullptr;
}

// Compares device and inode, so another spelling of the path or a link to the file matches too.
bool WaveFile::IsFile(const std::string& path) const
{
    struct stat mine {}, other {};
    return ::fstat(m_fd, &mine) == 0 && ::stat(path.c_str(), &other) == 0 && mine.st_dev == other.st_dev
        && mine.st_ino == other.st_ino;
}

bool WaveFile::Sync() const
{
    return ::fsync(m_fd) == 0;
}

WaveFile::~WaveFile()
{
    ::close(m_fd);
}

// End of file and an error both end the loop with a short count: 8192 bytes asked with 5000 left
// returns 5000.
size_t WaveFile::ReadAt(uint64_t at, void* buffer, size_t bytes) const
{
    size_t done = 0;
    while (done < bytes) {
        ssize_t n = ::pread(m_fd, static_cast<char*>(buffer) + done, bytes - done, static_cast<off_t>(at + done));
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

bool WaveFile::WriteAt(uint64_t at, const void* buffer, size_t bytes) const
{
    size_t done = 0;
    while (done < bytes) {
        ssize_t n = ::pwrite(m_fd, static_cast<const char*>(buffer) + done, bytes - done, static_cast<off_t>(at + done));
        // A write that makes no progress fails too, or the loop could spin; earlier pieces stay
        // written.
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

uint64_t WaveFile::Size() const
{
    struct stat st {};
    return ::fstat(m_fd, &st) == 0 && st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// Cuts long text and keeps a final zero. The text must not lie in the name itself, which is
// cleared first.
void MemoryWave::SetName(const char* text)
{
    std::memset(name, 0, sizeof name);
    if (text)
        std::strncpy(name, text, sizeof name - 1);
}
