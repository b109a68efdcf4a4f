/*
 * Provides shared memory mappings and the views onto them. A MappingObject holds the memory's
 * descriptor: an anonymous memory file when unnamed, a POSIX shared memory object when named, in
 * which case SharedName calls back into SetUp to create or join it. MapViewOfFile maps part of it
 * and enters the view in a mutex-guarded table, where UnmapViewOfFile later finds the length and
 * the reference to release.
 */
#include "win32/FileMapping.h"

#include "win32/KernelObject.h"
#include "win32/LastError.h"
#include "win32/NamedObjects.h"
#include "win32/SharedName.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class MappingObject : public KernelObject {
public:
    ~MappingObject() override
    {
        if (fd_ >= 0)
            close(fd_);
    }

    static std::shared_ptr<MappingObject> Unnamed(uint64_t size)
    {
        auto object = std::make_shared<MappingObject>();
        object->fd_ = memfd_create("mapping", MFD_CLOEXEC);
        object->size_ = size;
        if (object->fd_ < 0 || !Reserve(object->fd_, size)) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        return object;
    }

    static std::shared_ptr<MappingObject> Named(const std::string& name, uint64_t size, bool create, bool& existed)
    {
        auto object = std::make_shared<MappingObject>();
        SharedName::Hooks hooks;
        // This hook captures locals by reference and is valid only while this call runs; the
        // tearDown hook captures nothing and can outlive it.
        hooks.setUp = [&](const std::string& stem, bool fresh) { return object->SetUp(stem, fresh, size); };
        hooks.tearDown = [](const std::string& stem) { shm_unlink(ShmName(stem).c_str()); };
        object->name_ = SharedName::Open("mapping", name, create, std::move(hooks), existed);
        return object->name_ ? object : nullptr;
    }

    int Descriptor() const
    {
        return fd_;
    }
    uint64_t Size() const
    {
        return size_;
    }

private:
    // Sizes the object and reserves its pages: a page that could not be backed later (a full
    // /dev/shm) would end the process that first touches it with SIGBUS, so the mapping is
    // refused at once instead.
    static bool Reserve(int fd, uint64_t size)
    {
        // posix_fallocate returns its error instead of setting errno, hence the comparison with
        // the result.
        int err;
        do
            err = posix_fallocate(fd, 0, static_cast<off_t>(size));
        while (err == EINTR);
        return ftruncate(fd, static_cast<off_t>(size)) == 0 && err == 0;
    }

    static std::string ShmName(const std::string& stem)
    {
        // Keeps the slash, which shm_open expects in front: "/x/abc" gives "/abc". The stem must
        // contain a slash, or substr throws.
        return stem.substr(stem.rfind('/'));
    }

    // True also when the object is missing or cannot be opened; if something does hold the name,
    // the exclusive creation in SetUp then fails.
    static bool OwnedByUs(const std::string& shm)
    {
        int fd = shm_open(shm.c_str(), O_RDONLY, 0);
        if (fd < 0)
            return true;
        struct stat info;
        // No rights for group or others may be set: 0600 passes, 0644 does not.
        bool ours = fstat(fd, &info) == 0 && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
        close(fd);
        if (!ours)
            SetLastError(ERROR_ACCESS_DENIED);
        return ours;
    }

    // A fresh name gets a new object of the given size. Otherwise the existing object is joined
    // and its own size is used, so the size argument has no effect.
    bool SetUp(const std::string& stem, bool fresh, uint64_t size)
    {
        std::string shm = ShmName(stem);
        if (fresh) {
            if (size == 0) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return false;
            }
            // Our own leftover of a dead process goes; a name someone else made is refused,
            // never adopted.
            if (!OwnedByUs(shm))
                return false;
            // Success means that a leftover really was there, which SharedName is told about.
            if (shm_unlink(shm.c_str()) == 0)
                SharedName::NoteTakenOver(stem);
            // O_EXCL makes creation fail if the name has appeared again since the unlink.
            fd_ = shm_open(shm.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
            if (fd_ < 0) {
                SetLastError(ERROR_ACCESS_DENIED);
                return false;
            }
            if (!Reserve(fd_, size)) {
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                // Undone completely, so a failed reservation leaves neither a descriptor nor a
                // name behind.
                close(fd_);
                fd_ = -1;
                shm_unlink(shm.c_str());
                return false;
            }
            size_ = size;
            return true;
        }
        fd_ = shm_open(shm.c_str(), O_RDWR, 0);
        struct stat info;
        // Checked on the opened descriptor, so the answer concerns the very object that will be
        // mapped. On failure the destructor closes fd_.
        if (fd_ < 0 || fstat(fd_, &info) != 0 || info.st_uid != geteuid() || (info.st_mode & 077) != 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        size_ = static_cast<uint64_t>(info.st_size);
        return true;
    }

    int fd_ = -1;
    uint64_t size_ = 0;
    std::unique_ptr<SharedName> name_;
};

// Every view keeps its mapping alive until it is unmapped.
struct Views {
    std::mutex lock;
    // Keyed by the view's address. The length is kept because munmap needs it and UnmapViewOfFile
    // receives only the address.
    std::map<const void*, std::pair<std::shared_ptr<MappingObject>, size_t>> views;
};

Views& TheViews()
{
    // Never destroyed, so views can still be unmapped during exit.
    static Views* views = new Views;
    return *views;
}

} // namespace

HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD maximumSizeHigh,
    DWORD maximumSizeLow, LPCSTR name)
{
    // Only memory not backed by a file is supported, which callers request with
    // INVALID_HANDLE_VALUE.
    if (file != INVALID_HANDLE_VALUE || (protect != PAGE_READWRITE && protect != PAGE_READONLY)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    uint64_t size = (static_cast<uint64_t>(maximumSizeHigh) << 32) | maximumSizeLow;
    if (!name || !*name) {
        // Size 0 is refused here for unnamed mappings only. A named one may already exist and
        // bring its own size, so SetUp decides.
        if (size == 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        auto object = MappingObject::Unnamed(size);
        if (!object)
            return nullptr;
        SetLastError(ERROR_SUCCESS);
        return AddHandle(object);
    }
    bool existed = false;
    HANDLE handle = ProcessNamedObjects::CreateOrOpen<MappingObject>(
        name, [&] { return MappingObject::Named(name, size, true, existed); });
    if (handle && existed)
        SetLastError(ERROR_ALREADY_EXISTS);
    return handle;
}

HANDLE OpenFileMappingA(DWORD, BOOL, LPCSTR name)
{
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // An object already open in this process is reused before SharedName is asked.
    if (auto object = std::dynamic_pointer_cast<MappingObject>(ProcessNamedObjects::Find(name)))
        return AddHandle(object);
    bool existed = false;
    auto object = MappingObject::Named(name, 0, false, existed);
    if (!object)
        return nullptr;
    return AddHandle(ProcessNamedObjects::Enter(name, object));
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes)
{
    auto object = ObjectFromHandleAs<MappingObject>(mapping);
    if (!object)
        return nullptr;
    uint64_t offset = (static_cast<uint64_t>(offsetHigh) << 32) | offsetLow;
    // Offsets follow Windows' 64 KB granularity: 65536 passes, 4096 does not.
    if (offset % 65536 != 0) {
        SetLastError(ERROR_MAPPED_ALIGNMENT);
        return nullptr;
    }
    // The offset is tested first so that the subtraction cannot wrap. With size 100000 and offset
    // 65536, at most 34464 bytes fit.
    if (offset >= object->Size() || bytes > object->Size() - offset) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A length of 0 asks for everything from the offset to the end.
    size_t length = bytes ? bytes : static_cast<size_t>(object->Size() - offset);
    // FILE_MAP_ALL_ACCESS holds the copy bit too: only the copy right alone asks for a private copy.
    const bool copy = access == FILE_MAP_COPY;
    // A private copy is writable too, since its changes never reach the shared memory.
    int protection = PROT_READ | ((copy || (access & FILE_MAP_WRITE)) ? PROT_WRITE : 0);
    int flags = copy ? MAP_PRIVATE : MAP_SHARED;
    void* view = mmap(nullptr, length, protection, flags, object->Descriptor(), static_cast<off_t>(offset));
    if (view == MAP_FAILED) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    Views& views = TheViews();
    std::lock_guard<std::mutex> guard(views.lock);
    views.views[view] = { object, length };
    return view;
}

BOOL UnmapViewOfFile(LPCVOID view)
{
    // Declared outside the block so that, if this is the last reference, the mapping is destroyed
    // after the table's lock is released.
    std::shared_ptr<MappingObject> object;
    {
        Views& views = TheViews();
        std::lock_guard<std::mutex> guard(views.lock);
        auto found = views.views.find(view);
        if (found == views.views.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // Unmapping and erasing share one lock: once unmapped, the address can be given to another
        // thread's view, whose entry must not be the one erased here.
        munmap(const_cast<void*>(view), found->second.second);
        object = std::move(found->second.first);
        views.views.erase(found);
    }
    return TRUE;
}
