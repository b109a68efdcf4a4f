// The temporary filter database of a process: the first number n from 1 to 99 whose lock file
// Filtered<n>.dlck in the Galleries folder this process can create and lock. The lock (an open
// file description lock on bytes 0 and 1) is held until the process ends; a number counts as
// claimed only while its lock is held, and a lock file whose lock is held is never removed.
#include "Settings.h"
#include "SettingsAccess.h"
#include "TraceLogStd.h"
#include "win32/File.h"
#include "win32/PathMapping.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace settings;

namespace {

struct TempDatabase {
    KwString name;
    int lockFd = -1;
};

TempDatabase& Temp()
{
    static TempDatabase* temp = new TempDatabase;
    return *temp;
}

bool LockHead(int fd)
{
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 2;
    return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// The descriptor still names the file at path (nobody removed it meanwhile).
bool StillThere(int fd, const std::string& path)
{
    struct stat open, named;
    return fstat(fd, &open) == 0 && stat(path.c_str(), &named) == 0 && open.st_ino == named.st_ino
        && open.st_dev == named.st_dev;
}

enum class Probe { Claimed, Taken, Removed };

Probe TryNumber(const std::string& path, int& claimedFd)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        int fd = OpenRegularFile(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        bool created = fd >= 0;
        if (!created && errno == EEXIST)
            fd = OpenRegularFile(path.c_str(), O_RDWR);
        if (fd < 0)
            return Probe::Taken;
        if (!LockHead(fd)) {
            close(fd);
            return Probe::Taken;
        }
        if (!StillThere(fd, path)) {
            close(fd);
            continue;
        }
        if (!created) {
            // Left by a process that ended: it goes, and the number is free for the next scan.
            unlink(path.c_str());
            close(fd);
            return Probe::Removed;
        }
        static const char kText[] = "QXT LockFile";
        if (write(fd, kText, sizeof kText - 1) != static_cast<ssize_t>(sizeof kText - 1))
            TraceLog(1).Format(1, "Settings: could not write the lock file \"%s\"", path.c_str());
        claimedFd = fd;
        return Probe::Claimed;
    }
    return Probe::Taken;
}

} // namespace

KwString Settings::GetTempDataBaseName()
{
    TempDatabase& temp = Temp();
    if (!temp.name.IsEmpty())
        return temp.name;
    KwString galleries = GetGalleriesDir(GetDBFileName());
    KwString file;
    for (int n = 1; n <= 99; ++n) {
        file.Format("%sFiltered%d.dlck", (const char*)galleries, n);
        std::string native;
        if (!MapPath(file, native))
            break;
        int fd = -1;
        if (TryNumber(native, fd) != Probe::Claimed)
            continue;
        if (temp.lockFd >= 0)
            close(temp.lockFd);
        temp.lockFd = fd;
        temp.name.Format("%sFiltered%d.mdb", (const char*)galleries, n);
        return temp.name;
    }
    TraceLog(1).Format(1, "Settings: no temporary database number is free in \"%s\"", (const char*)galleries);
    return KwString();
}

void Settings::SetTempDataBaseName(const char* name)
{
    Temp().name = name ? name : "";
}
