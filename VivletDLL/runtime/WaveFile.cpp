#include "runtime/MemoryWave.h"

#include "win32/PathMapping.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::shared_ptr<WaveFile> WaveFile::Open(const char* enginePath, bool writable)
{
    std::string path;
    if (!enginePath || !*enginePath || !MapPath(enginePath, path))
        return nullptr;
    int fd = writable ? ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)
                      : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    return std::shared_ptr<WaveFile>(new WaveFile(fd));
}

std::shared_ptr<WaveFile> WaveFile::CreateBeside(const std::string& path, std::string& temporary)
{
    mode_t mode = 0644;
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0) {
        if (::access(path.c_str(), W_OK) != 0 || (old.st_mode & 0222) == 0)
            return nullptr;
        mode = old.st_mode & 0777;
    }
    std::vector<char> name(path.begin(), path.end());
    for (char c : std::string(".XXXXXX"))
        name.push_back(c);
    name.push_back(0);
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    ::fchmod(fd, mode);
    temporary = name.data();
    return std::shared_ptr<WaveFile>(new WaveFile(fd));
}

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

void MemoryWave::SetName(const char* text)
{
    std::memset(name, 0, sizeof name);
    if (text)
        std::strncpy(name, text, sizeof name - 1);
}
