#include "win32/NamedMutex.h"

#include "win32/LastError.h"
#include "win32/MutexObject.h"
#include "win32/NamedObjects.h"
#include "win32/SharedName.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Across processes the mutex is an exclusive flock on its lock file. Its first byte says
// whether a holder has the mutex: a holder that dies leaves it set, so the next one to lock the
// file knows the mutex was abandoned. The byte is written when the file is opened first, so a
// take only ever overwrites it and needs no new room on the disk; a write that fails all the
// same fails the wait, and never counts as a holder elsewhere.
class NamedMutexObject : public MutexObject {
public:
    static std::shared_ptr<NamedMutexObject> Open(const std::string& name, bool create, bool& existed)
    {
        auto object = std::shared_ptr<NamedMutexObject>(new NamedMutexObject);
        SharedName::Hooks hooks;
        hooks.setUp = [&object](const std::string& stem, bool fresh) { return object->SetUp(stem, fresh); };
        hooks.tearDown = [](const std::string& stem) { unlink((stem + ".mutex").c_str()); };
        object->name_ = SharedName::Open("mutex", name, create, std::move(hooks), existed);
        return object->name_ ? object : nullptr;
    }
    ~NamedMutexObject() override
    {
        if (fd_ >= 0)
            close(fd_);
    }
    bool ChangesOutside() const override
    {
        return true;
    }

protected:
    Take AcquireOutside() override
    {
        if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK)
                return Take::No;
            SetLastErrorFromErrno(errno);
            return Take::Failed;
        }
        char held = 0;
        bool abandoned = pread(fd_, &held, 1, 0) == 1 && held == 1;
        const char set = 1;
        if (pwrite(fd_, &set, 1, 0) != 1) {
            int error = errno;
            flock(fd_, LOCK_UN);
            SetLastErrorFromErrno(error == 0 ? ENOSPC : error);
            return Take::Failed;
        }
        return abandoned ? Take::Abandoned : Take::Yes;
    }
    void ReleaseOutside(bool abandoned) override
    {
        const char clear = 0;
        if (!abandoned && pwrite(fd_, &clear, 1, 0) != 1) {
            // The byte stays set: the next holder is told the mutex was abandoned.
        }
        flock(fd_, LOCK_UN);
    }

private:
    NamedMutexObject() = default;

    bool SetUp(const std::string& stem, bool fresh)
    {
        fd_ = open((stem + ".mutex").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0) {
            SetLastErrorFromErrno(errno);
            return false;
        }
        struct stat info;
        if (fstat(fd_, &info) != 0 || info.st_uid != geteuid() || !S_ISREG(info.st_mode))
            return false;
        if (!fresh)
            return true;
        // A mutex that no living process had open starts free, whatever a dead one left; its
        // byte is on the disk before anyone can take it.
        const char clear = 0;
        if (pwrite(fd_, &clear, 1, 0) != 1 || ftruncate(fd_, 1) != 0) {
            SetLastErrorFromErrno(errno == 0 ? ENOSPC : errno);
            return false;
        }
        return true;
    }

    std::unique_ptr<SharedName> name_;
    int fd_ = -1;
};

} // namespace

HANDLE CreateNamedMutex(const char* name)
{
    bool existed = false;
    HANDLE handle = ProcessNamedObjects::CreateOrOpen<MutexObject>(name, [&] {
        return std::shared_ptr<MutexObject>(NamedMutexObject::Open(name, true, existed));
    });
    if (handle && existed)
        SetLastError(ERROR_ALREADY_EXISTS);
    return handle;
}

HANDLE OpenNamedMutex(const char* name)
{
    if (auto object = std::dynamic_pointer_cast<MutexObject>(ProcessNamedObjects::Find(name)))
        return AddHandle(object);
    bool existed = false;
    auto object = NamedMutexObject::Open(name, false, existed);
    if (!object)
        return nullptr;
    return AddHandle(ProcessNamedObjects::Enter(name, object));
}
