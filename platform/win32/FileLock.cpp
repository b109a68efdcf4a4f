/*
 * Locks in the constructor and unlocks by closing the descriptor; any failure leaves fd_ at -1, so
 * callers must ask Held before relying on the lock.
 */
#include "win32/FileLock.h"

#include "win32/File.h"
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

FileLock::FileLock(const std::string& path, Mode mode, bool wait)
{
    int fd = OpenRegularFile(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    int operation = (mode == Mode::Exclusive ? LOCK_EX : LOCK_SH) | (wait ? 0 : LOCK_NB);
    int result;
    // A signal can interrupt a waiting flock; other errors end the attempt.
    do
        result = flock(fd, operation);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        close(fd);
        return;
    }
    fd_ = fd;
}

FileLock::~FileLock()
{
    if (fd_ >= 0)
        close(fd_);
}

bool FileLock::Held() const
{
    return fd_ >= 0;
}

int FileLock::Descriptor() const
{
    return fd_;
}
