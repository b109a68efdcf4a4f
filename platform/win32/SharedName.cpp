#include "win32/SharedName.h"

#include "win32/FileLock.h"
#include "win32/LastError.h"
#include "win32/RuntimeFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string FolderLockPath(const std::string& folder)
{
    return folder + "/objects.lock";
}

int OpenReference(const std::string& path)
{
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    struct stat info;
    if (fstat(fd, &info) != 0 || info.st_uid != geteuid() || !S_ISREG(info.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

// True when no process holds the reference file; the caller's description is then locked
// exclusively.
bool Unheld(int fd)
{
    return flock(fd, LOCK_EX | LOCK_NB) == 0;
}

} // namespace

std::unique_ptr<SharedName> SharedName::Open(const std::string& kind, const std::string& name, bool create,
    Hooks hooks, bool& existed)
{
    existed = false;
    std::string folder = RuntimeFolder();
    if (folder.empty())
        return nullptr;
    FileLock folderLock(FolderLockPath(folder), FileLock::Mode::Exclusive);
    if (!folderLock.Held()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    std::string stem = folder + "/" + RuntimeObjectName(kind, name);
    int fd = OpenReference(stem + ".ref");
    if (fd < 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    bool fresh = Unheld(fd);
    if (fresh && !create) {
        close(fd);
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    // Holders only ever keep shared locks outside the folder lock, so this never blocks long.
    if (flock(fd, LOCK_SH) != 0 || !hooks.setUp(stem, fresh)) {
        if (GetLastError() == ERROR_SUCCESS)
            SetLastError(ERROR_ACCESS_DENIED);
        close(fd);
        return nullptr;
    }
    existed = !fresh;
    return std::unique_ptr<SharedName>(new SharedName(folder, stem, fd, std::move(hooks)));
}

SharedName::SharedName(std::string folder, std::string stem, int fd, Hooks hooks)
    : folder_(std::move(folder))
    , stem_(std::move(stem))
    , fd_(fd)
    , hooks_(std::move(hooks))
{
}

SharedName::~SharedName()
{
    FileLock folderLock(FolderLockPath(folder_), FileLock::Mode::Exclusive);
    close(fd_);
    if (!folderLock.Held())
        return;
    int probe = OpenReference(stem_ + ".ref");
    if (probe < 0)
        return;
    if (Unheld(probe)) {
        hooks_.tearDown(stem_);
        unlink((stem_ + ".ref").c_str());
    }
    close(probe);
}

const std::string& SharedName::Stem() const
{
    return stem_;
}
