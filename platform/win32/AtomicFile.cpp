/*
 * Reads whole files and replaces them whole, under a lock that keeps writers apart. An AtomicFile
 * resolves its path through FinalTarget first, so the lock, the temporary file and the rename all
 * work beside the real file. Its constructor takes the lock and its destructor gives it up; a
 * caller that reads, changes and rewrites must create the object before reading, or another
 * writer's change in between is lost. ReadWholeFile takes no lock itself. A process-wide hook,
 * guarded by its own mutex, can stop a replacement before anything is written.
 */
#include "win32/AtomicFile.h"

#include "win32/File.h"
#include "win32/LastError.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// The mapping is done by setting the last error and reading it back, so a call also changes the
// last error.
DWORD FromErrno(int error)
{
    SetLastErrorFromErrno(error);
    return GetLastError();
}

std::mutex g_hookLock;
std::function<DWORD(const std::string&)>* g_replaceHook = nullptr;

DWORD ReplaceHookResult(const std::string& path)
{
    std::function<DWORD(const std::string&)> hook;
    {
        std::lock_guard<std::mutex> guard(g_hookLock);
        if (!g_replaceHook)
            return ERROR_SUCCESS;
        // The hook is copied and then called outside the lock, so it may itself call
        // SetFileReplaceHook without a deadlock.
        hook = *g_replaceHook;
    }
    return hook(path);
}

} // namespace

std::string FinalTarget(std::string path)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        // One byte more than the link's length: readlink cuts silently, so a full buffer means the
        // target may be incomplete and cannot be used.
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        ssize_t n = readlink(path.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<size_t>(n) >= target.size())
            return path;
        target.resize(static_cast<size_t>(n));
        size_t slash = path.rfind('/');
        // A relative target counts from the link's own directory: /a/b/link pointing to ../c gives
        // /a/b/../c.
        path = target.front() == '/' || slash == std::string::npos ? target : path.substr(0, slash + 1) + target;
    }
    return path;
}

DWORD ReadWholeFile(const std::string& path, std::string& contents, size_t maxSize, bool& truncated, uid_t* owner)
{
    contents.clear();
    truncated = false;
    int fd = OpenRegularFile(path.c_str(), O_RDONLY);
    if (fd < 0)
        return FromErrno(errno);
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        return ERROR_ACCESS_DENIED;
    }
    if (owner)
        *owner = st.st_uid;
    char chunk[65536];
    while (contents.size() < maxSize) {
        ssize_t n = read(fd, chunk, std::min(sizeof chunk, maxSize - contents.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            DWORD err = FromErrno(errno);
            close(fd);
            return err;
        }
        if (n == 0)
            break;
        contents.append(chunk, static_cast<size_t>(n));
    }
    // Exactly maxSize bytes may be the whole file or a part of it, so one more byte is tried.
    if (contents.size() == maxSize) {
        char probe;
        truncated = read(fd, &probe, 1) == 1;
    }
    close(fd);
    return ERROR_SUCCESS;
}

AtomicFile::AtomicFile(std::string path) : path_(FinalTarget(std::move(path))), lockResult_(ERROR_SUCCESS)
{
    lockFd_ = OpenRegularFile((path_ + ".lock").c_str(), O_RDWR | O_CREAT, 0600);
    if (lockFd_ < 0) {
        lockResult_ = FromErrno(errno);
        return;
    }
    // An open-file-description lock excludes other threads of this process as well as other
    // processes, and the kernel drops it when its holder dies.
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto pause = std::chrono::microseconds(100);
    while (fcntl(lockFd_, F_OFD_SETLK, &fl) != 0) {
        if ((errno != EAGAIN && errno != EACCES && errno != EINTR) || std::chrono::steady_clock::now() > deadline) {
            lockResult_ = errno == EAGAIN || errno == EACCES ? ERROR_LOCK_VIOLATION : FromErrno(errno);
            close(lockFd_);
            lockFd_ = -1;
            return;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(20000));
    }
}

AtomicFile::~AtomicFile()
{
    // Closing drops the lock. The .lock file stays: removing it would let one writer lock the old
    // file while another locks a new one.
    if (lockFd_ >= 0)
        close(lockFd_);
}

void SetFileReplaceHook(std::function<DWORD(const std::string& path)> hook)
{
    std::lock_guard<std::mutex> guard(g_hookLock);
    delete g_replaceHook;
    g_replaceHook = hook ? new std::function<DWORD(const std::string&)>(std::move(hook)) : nullptr;
}

DWORD AtomicFile::Replace(std::string_view contents, mode_t newFileMode)
{
    if (lockFd_ < 0)
        return lockResult_;
    if (DWORD hooked = ReplaceHookResult(path_); hooked != ERROR_SUCCESS)
        return hooked;
    struct stat st;
    mode_t mode = stat(path_.c_str(), &st) == 0 ? (st.st_mode & 07777) : newFileMode;
    std::string tmp = path_ + ".tmp";
    // The lock makes this writer the only one, so a leftover of a writer that died is ours to
    // replace; whatever else holds the name (a pipe) is not, and is never waited on.
    int fd = OpenRegularFile(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, mode);
    if (fd < 0)
        return FromErrno(errno);
    // The mode given to open is cut by the umask and ignored for a leftover file, so it is set
    // again here.
    fchmod(fd, mode);
    size_t done = 0;
    while (done < contents.size()) {
        ssize_t n = write(fd, contents.data() + done, contents.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            close(fd);
            unlink(tmp.c_str());
            return ERROR_WRITE_FAULT;
        }
        done += static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the file's name on
    // incomplete contents.
    bool synced = fsync(fd) == 0;
    if (close(fd) != 0 || !synced) {
        unlink(tmp.c_str());
        return ERROR_WRITE_FAULT;
    }
    if (rename(tmp.c_str(), path_.c_str()) != 0) {
        DWORD err = FromErrno(errno);
        unlink(tmp.c_str());
        return err;
    }
    return ERROR_SUCCESS;
}
