/*
 * Implements file handles over descriptors, along with helpers that open, remove and rename by
 * native path. CreateFileA maps the name, turns access and disposition into open flags and wraps
 * the resulting descriptor in a FileObject. The other handle calls find that object again and work
 * on its descriptor, so reads, writes and seeks through one handle share one position. Opening
 * goes through OpenOfKind, which turns away anything but regular files and, on request, folders.
 */
#include "win32/File.h"

#include "win32/KernelObject.h"
#include "win32/LastError.h"
#include "win32/PathMapping.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Owns the descriptor and closes it with the last reference, so a call still holding the object
// can finish. Closing also drops the system's range locks.
class FileObject : public KernelObject {
public:
    explicit FileObject(int fd)
        : fd(fd)
    {
    }
    ~FileObject() override
    {
        close(fd);
    }
    const int fd;
    std::mutex lock;
    // Offset and length of each range locked through this handle, guarded by lock. The system does
    // not report conflicts between locks of the same open file description, so LockFile has to
    // check them here.
    std::vector<std::pair<uint64_t, uint64_t>> lockedRanges;
};

// Join(5, 1) is 0x100000005; the high half is widened before the shift so that no bits are lost.
uint64_t Join(DWORD low, DWORD high)
{
    return (static_cast<uint64_t>(high) << 32) | low;
}

bool SetRangeLock(int fd, short type, uint64_t offset, uint64_t length)
{
    // Zeroing matters: these lock commands require l_pid to be 0.
    struct flock range = {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = static_cast<off_t>(offset);
    range.l_len = static_cast<off_t>(length);
    // Locks of the open file description belong to the handle, not the process, as on Windows.
    return fcntl(fd, F_OFD_SETLK, &range) == 0;
}

} // namespace

namespace {

bool IsFileOrFolder(mode_t mode, bool folderToo)
{
    return S_ISREG(mode) || (folderToo && S_ISDIR(mode));
}

int OpenOfKind(const char* native, int flags, unsigned mode, bool folderToo)
{
    struct stat before;
    // Checked before opening because merely opening a pipe or device can have effects. A missing
    // name passes, so that O_CREAT can still make the file.
    if (stat(native, &before) == 0 && !IsFileOrFolder(before.st_mode, folderToo)) {
        errno = EACCES;
        return -1;
    }
    // O_NONBLOCK keeps the open from hanging if a pipe has taken the name since the check.
    int fd = open(native, flags | O_CLOEXEC | O_NONBLOCK, mode);
    if (fd < 0)
        return -1;
    struct stat opened;
    // Tests what was actually opened, which catches a name that changed hands between stat and
    // open.
    if (fstat(fd, &opened) != 0 || !IsFileOrFolder(opened.st_mode, folderToo)) {
        close(fd);
        // Set after close, which may itself change errno.
        errno = EACCES;
        return -1;
    }
    // Non-blocking mode was wanted for the open alone, so the caller gets an ordinary blocking
    // descriptor.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace

int OpenRegularFile(const char* native, int flags, unsigned mode)
{
    return OpenOfKind(native, flags, mode, false);
}

int OpenRegularFileOrFolder(const char* native, int flags, unsigned mode)
{
    return OpenOfKind(native, flags, mode, true);
}

std::FILE* ReadRegularFile(const char* native)
{
    int fd = OpenRegularFile(native, O_RDONLY);
    std::FILE* file = fd >= 0 ? fdopen(fd, "rb") : nullptr;
    // A successful fdopen takes over the descriptor; after a failed one it still has to be closed
    // here.
    if (!file && fd >= 0)
        close(fd);
    return file;
}

const char* NoRegularFileAt(const char* native)
{
    struct stat info;
    // A name that cannot be examined also gives null, so the remove and rename functions go on to
    // the system call and return its own errno.
    if (stat(native, &info) != 0 || S_ISREG(info.st_mode))
        return nullptr;
    if (S_ISDIR(info.st_mode))
        return "a folder";
    if (S_ISFIFO(info.st_mode))
        return "a named pipe";
    if (S_ISSOCK(info.st_mode))
        return "a socket";
    return "a device";
}

int RemoveRegularFile(const char* native)
{
    if (NoRegularFileAt(native)) {
        errno = EACCES;
        return -1;
    }
    return unlink(native);
}

int RenameOverRegularFile(const char* from, const char* to)
{
    if (NoRegularFileAt(from) || NoRegularFileAt(to)) {
        errno = EACCES;
        return -1;
    }
    return rename(from, to);
}

// Share mode, security attributes, flags and template are ignored.
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD, HANDLE)
{
    std::string path;
    if (!MapPath(name, path))
        return INVALID_HANDLE_VALUE;
    int flags = O_CLOEXEC;
    // Access with neither generic right opens the file read-only.
    if ((access & GENERIC_READ) && (access & GENERIC_WRITE))
        flags |= O_RDWR;
    else if (access & GENERIC_WRITE)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    // CREATE_NEW fails on an existing file through O_EXCL. OPEN_EXISTING and TRUNCATE_EXISTING
    // fail on a missing one because they lack O_CREAT.
    switch (disposition) {
    case CREATE_NEW:
        flags |= O_CREAT | O_EXCL;
        break;
    case CREATE_ALWAYS:
        flags |= O_CREAT | O_TRUNC;
        break;
    case OPEN_EXISTING:
        break;
    case OPEN_ALWAYS:
        flags |= O_CREAT;
        break;
    case TRUNCATE_EXISTING:
        flags |= O_TRUNC;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    struct stat before;
    // Must be sampled before the open: afterwards the file exists whether or not this call created
    // it.
    const bool existed = stat(path.c_str(), &before) == 0;
    int fd = OpenRegularFile(path.c_str(), flags);
    if (fd < 0) {
        // Saved at once, since the calls that follow may overwrite errno.
        const int error = errno;
        SetLastErrorFromErrno(error);
        struct stat folder;
        size_t slash = path.rfind('/');
        std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
        // ENOENT covers both a missing file and a missing folder, so the parent is examined to
        // tell them apart. The parent of "/a/b" is "/a", of "/b" it is "/", and of "b" it is ".".
        if (error == ENOENT && stat(parent.c_str(), &folder) != 0)
            SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE handle = AddHandle(std::make_shared<FileObject>(fd));
    const bool reportsExisting = disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
    // A successful open can still leave ERROR_ALREADY_EXISTS, which tells the caller that the file
    // was there before.
    SetLastError(existed && reportsExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytes, LPDWORD bytesRead, LPOVERLAPPED)
{
    auto object = ObjectFromHandleAs<FileObject>(file);
    // Cleared before the checks, so a failed call reports 0 bytes.
    if (bytesRead)
        *bytesRead = 0;
    if (!object || (!buffer && bytes > 0))
        return FALSE;
    DWORD done = 0;
    // One read may deliver less than asked, so it repeats until the buffer is full or the file
    // ends. Reaching the end is success with a smaller count, possibly 0.
    while (done < bytes) {
        ssize_t got = read(object->fd, static_cast<char*>(buffer) + done, bytes - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            SetLastErrorFromErrno(errno);
            return FALSE;
        }
        if (got == 0)
            break;
        done += static_cast<DWORD>(got);
    }
    if (bytesRead)
        *bytesRead = done;
    return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytes, LPDWORD bytesWritten, LPOVERLAPPED)
{
    auto object = ObjectFromHandleAs<FileObject>(file);
    if (bytesWritten)
        *bytesWritten = 0;
    if (!object || (!buffer && bytes > 0))
        return FALSE;
    DWORD done = 0;
    while (done < bytes) {
        ssize_t put = write(object->fd, static_cast<const char*>(buffer) + done, bytes - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0) {
            SetLastErrorFromErrno(errno);
            // Unlike ReadFile, a failure partway reports the bytes that were already written.
            if (bytesWritten)
                *bytesWritten = done;
            return FALSE;
        }
        done += static_cast<DWORD>(put);
    }
    if (bytesWritten)
        *bytesWritten = done;
    return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LPLONG distanceHigh, DWORD method)
{
    auto object = ObjectFromHandleAs<FileObject>(file);
    if (!object)
        return INVALID_SET_FILE_POINTER;
    // Without a high part the distance is a signed 32-bit value; with one, the two form a
    // signed 64-bit value.
    int64_t move = distanceHigh ? static_cast<int64_t>(Join(static_cast<DWORD>(distance), static_cast<DWORD>(*distanceHigh)))
                                : distance;
    int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : -1;
    if (whence < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    // The target is worked out as an absolute position so that a negative one gets its own error.
    // From the end of a 100-byte file, -10 gives 90 and -101 is refused.
    off_t base = whence == SEEK_SET ? 0 : lseek(object->fd, 0, whence);
    if (base < 0 || base + move < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    off_t position = lseek(object->fd, static_cast<off_t>(base + move), SEEK_SET);
    if (position < 0) {
        SetLastErrorFromErrno(errno);
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh)
        *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(position) >> 32);
    // The low half of a valid position can equal INVALID_SET_FILE_POINTER; the cleared error lets
    // callers tell the two apart.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(position);
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh)
{
    auto object = ObjectFromHandleAs<FileObject>(file);
    struct stat info;
    if (!object || fstat(object->fd, &info) != 0)
        return INVALID_FILE_SIZE;
    if (sizeHigh)
        *sizeHigh = static_cast<DWORD>(static_cast<uint64_t>(info.st_size) >> 32);
    // As in SetFilePointer, the cleared error marks a low half of 0xFFFFFFFF as a real size.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(info.st_size);
}

BOOL SetEndOfFile(HANDLE file)
{
    auto object = ObjectFromHandleAs<FileObject>(file);
    if (!object)
        return FALSE;
    // The current position becomes the new length, so callers seek first. Moving the end outward
    // fills the gap with zeros.
    off_t position = lseek(object->fd, 0, SEEK_CUR);
    if (position < 0 || ftruncate(object->fd, position) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE file)
{
    auto object = ObjectFromHandleAs<FileObject>(file);
    if (!object)
        return FALSE;
    if (fsync(object->fd) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL LockFile(HANDLE file, DWORD offsetLow, DWORD offsetHigh, DWORD bytesLow, DWORD bytesHigh)
{
    auto object = ObjectFromHandleAs<FileObject>(file);
    if (!object)
        return FALSE;
    uint64_t offset = Join(offsetLow, offsetHigh);
    uint64_t length = Join(bytesLow, bytesHigh);
    // Held across the check, the system lock and the insertion, so two threads cannot both claim
    // overlapping ranges through one handle.
    std::lock_guard<std::mutex> guard(object->lock);
    // A handle's own ranges never overlap either, as on Windows.
    for (auto& [start, count] : object->lockedRanges) {
        // Ranges are half-open: with 0..10 held, a range starting at 10 does not conflict.
        if (length > 0 && offset < start + count && start < offset + length) {
            SetLastError(ERROR_LOCK_VIOLATION);
            return FALSE;
        }
    }
    // A system range of length 0 would reach to the end of any file: an empty range locks nothing.
    if (offset > INT64_MAX - length || (length > 0 && !SetRangeLock(object->fd, F_WRLCK, offset, length))) {
        SetLastError(ERROR_LOCK_VIOLATION);
        return FALSE;
    }
    // Empty ranges are recorded too, so that UnlockFile can find them.
    object->lockedRanges.emplace_back(offset, length);
    return TRUE;
}

BOOL UnlockFile(HANDLE file, DWORD offsetLow, DWORD offsetHigh, DWORD bytesLow, DWORD bytesHigh)
{
    auto object = ObjectFromHandleAs<FileObject>(file);
    if (!object)
        return FALSE;
    std::pair<uint64_t, uint64_t> range(Join(offsetLow, offsetHigh), Join(bytesLow, bytesHigh));
    std::lock_guard<std::mutex> guard(object->lock);
    // Offset and length must both match: after locking 100 bytes at 0, unlocking 50 at 0 fails.
    auto found = std::find(object->lockedRanges.begin(), object->lockedRanges.end(), range);
    if (found == object->lockedRanges.end()
        || (range.second > 0 && !SetRangeLock(object->fd, F_UNLCK, range.first, range.second))) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    // Forgotten only once the system has released it, so a failed unlock leaves the record in
    // place.
    object->lockedRanges.erase(found);
    return TRUE;
}

int FileDescriptor(HANDLE file)
{
    // The descriptor still belongs to the handle: the caller must not close it or use it after the
    // handle's object is gone.
    auto object = std::dynamic_pointer_cast<FileObject>(ObjectFromHandle(file));
    return object ? object->fd : -1;
}
