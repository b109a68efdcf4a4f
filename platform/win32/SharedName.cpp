#include "win32/SharedName.h"

#include "win32/File.h"
#include "win32/FileLock.h"
#include "win32/LastError.h"
#include "win32/RuntimeFolder.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/mman.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// The notes of "swept" that are kept: the newest, some tens of kilobytes of them, so that a home
// used for years does not gather every sweep of its life.
constexpr off_t kSweptKept = 32768;

// Appends the names to the folder's "swept", under the folder lock; past twice what is kept, the
// file keeps its newest whole lines. Only a note: the sweep is done whatever becomes of it.
void NoteSwept(const std::string& folder, const std::string& names)
{
    const std::string path = folder + "/swept";
    int note = OpenRegularFile(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW, 0600);
    if (note < 0)
        return;
    struct stat info;
    bool noted = write(note, names.data(), names.size()) == static_cast<ssize_t>(names.size());
    if (!noted || fstat(note, &info) != 0 || info.st_size <= 2 * kSweptKept) {
        close(note);
        return;
    }
    std::string tail(static_cast<size_t>(kSweptKept), '\0');
    ssize_t got = pread(note, tail.data(), tail.size(), info.st_size - kSweptKept);
    close(note);
    if (got != kSweptKept)
        return;
    tail.erase(0, tail.find('\n') + 1);
    const std::string kept = path + ".new";
    int out = OpenRegularFile(kept.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
    if (out < 0)
        return;
    bool written = write(out, tail.data(), tail.size()) == static_cast<ssize_t>(tail.size());
    if (close(out) == 0 && written)
        rename(kept.c_str(), path.c_str());
    else
        unlink(kept.c_str());
}

// Under the folder lock, once a process for each run folder it opens names in: every name no
// living process holds is a leftover of processes that died while they were its last holders.
// The next opener of that name would take it, but a name no process opens again (a block number
// a new chain does not reach) would stay for good: its shared memory, its companion files and
// its reference file go now. The names whose shared memory went are added to the folder's
// "swept", a line each, so that what dead processes left can be told afterwards (the newest of
// them: the file is trimmed as it grows).
void FreeLeftovers(const std::string& folder)
{
    static std::mutex lock;
    static std::set<std::string> swept;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!swept.insert(folder).second)
            return;
    }
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir))
        names.push_back(entry->d_name);
    closedir(dir);
    const std::string suffix = ".ref";
    std::string freed;
    for (const std::string& name : names) {
        if (name.rfind("vivlet-", 0) != 0 || name.size() <= suffix.size()
            || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string object = name.substr(0, name.size() - suffix.size());
        int fd = OpenReference(folder + "/" + name);
        if (fd < 0)
            continue;
        if (Unheld(fd)) {
            if (shm_unlink(("/" + object).c_str()) == 0)
                freed += object + "\n";
            for (const std::string& companion : names)
                if (companion != name && companion.rfind(object + ".", 0) == 0)
                    unlink((folder + "/" + companion).c_str());
            unlink((folder + "/" + name).c_str());
        }
        close(fd);
    }
    if (freed.empty())
        return;
    NoteSwept(folder, freed);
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
    FreeLeftovers(folder);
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

void SharedName::NoteTakenOver(const std::string& stem)
{
    const size_t slash = stem.rfind('/');
    NoteSwept(stem.substr(0, slash), stem.substr(slash + 1) + "\n");
}

const std::string& SharedName::Stem() const
{
    return stem_;
}
