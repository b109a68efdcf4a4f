/*
 * Implements binary file access over a POSIX descriptor, held in m_fd, where -1 means closed. Open
 * maps the path, stores the descriptor and marks it for closing; the other calls pass it to the
 * system and turn a failing errno into a CFileException that carries the stored name. Close
 * reports errors, whereas Abort ignores them and so serves the destructor and reopening.
 */
#include "mfc/CFile.h"

#include "mfc/CException.h"
#include "win32/File.h"
#include "win32/LastError.h"
#include "win32/PathMapping.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

IMPLEMENT_DYNAMIC(CFile, CObject)

namespace {

// The one place where a file name becomes an open descriptor: engine paths go through the
// layer's path mapping (backslashes, drive folders, letter case, Windows-1252 names), and only a
// regular file opens.
int OpenDescriptor(LPCSTR path, int oflags)
{
    std::string native;
    // A path that cannot be mapped is reported like a missing file, so callers have only errno to
    // look at.
    if (!MapPath(path, native)) {
        errno = ENOENT;
        return -1;
    }
    return OpenRegularFile(native.c_str(), oflags);
}

DWORD ErrnoToWin32(int err)
{
    switch (err) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case EAGAIN:
        return ERROR_LOCK_VIOLATION;
    case ENAMETOOLONG:
        return ERROR_INVALID_NAME;
    default:
        return ERROR_INVALID_FUNCTION;
    }
}

} // namespace

CFile::CFile()
    : m_fd(-1)
    , m_bCloseOnDelete(FALSE)
{
}

CFile::CFile(LPCSTR lpszFileName, UINT nOpenFlags)
    : CFile()
{
    // A local object collects the cause; its values are then passed on to build the heap exception
    // that is thrown, since catch sites expect a pointer they can Delete().
    CFileException e;
    if (!Open(lpszFileName, nOpenFlags, &e))
        AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

CFile::~CFile()
{
    // A descriptor whose flag is FALSE is left open. Abort is used because a destructor must not
    // throw.
    if (m_fd >= 0 && m_bCloseOnDelete)
        Abort();
}

BOOL CFile::Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    if (m_fd >= 0)
        Abort();
    int oflags = 0;
    // The low two bits hold the access mode: modeCreate | modeReadWrite is 0x1002, which masks to
    // 2 and gives O_RDWR. The value 3 is also treated as read and write.
    switch (nOpenFlags & 3) {
    case modeRead:
        oflags = O_RDONLY;
        break;
    case modeWrite:
        oflags = O_WRONLY;
        break;
    default:
        oflags = O_RDWR;
        break;
    }
    // Creating empties an existing file unless modeNoTruncate is given; that flag has no effect
    // without modeCreate.
    if (nOpenFlags & modeCreate)
        oflags |= (nOpenFlags & modeNoTruncate) ? O_CREAT : (O_CREAT | O_TRUNC);
    m_strFileName = lpszFileName;
    int fd = lpszFileName ? OpenDescriptor(lpszFileName, oflags) : (errno = ENOENT, -1);
    if (fd < 0) {
        // Saved at once, because later calls may overwrite errno.
        int err = errno;
        SetLastError(ErrnoToWin32(err));
        if (pError) {
            pError->m_cause = CFileException::ErrnoToException(err);
            pError->m_lOsError = static_cast<LONG>(ErrnoToWin32(err));
            pError->m_strFileName = lpszFileName;
        }
        return FALSE;
    }
    m_fd = fd;
    m_bCloseOnDelete = TRUE;
    return TRUE;
}

void CFile::ThrowErrno(int err) const
{
    SetLastError(ErrnoToWin32(err));
    AfxThrowFileException(CFileException::ErrnoToException(err), static_cast<LONG>(ErrnoToWin32(err)), m_strFileName);
}

UINT CFile::Read(void* lpBuf, UINT nCount)
{
    UINT done = 0;
    // The system may deliver fewer bytes than asked, so reading goes on until the buffer is full
    // or the file ends. A result below nCount thus means end of file: asking for 100 bytes with 60
    // left returns 60.
    while (done < nCount) {
        ssize_t n = ::read(m_fd, static_cast<char*>(lpBuf) + done, nCount - done);
        if (n < 0) {
            // A signal interrupted the call before any data moved, so it is simply repeated.
            if (errno == EINTR)
                continue;
            ThrowErrno(errno);
        }
        if (n == 0)
            break;
        done += static_cast<UINT>(n);
    }
    return done;
}

void CFile::Write(const void* lpBuf, UINT nCount)
{
    UINT done = 0;
    while (done < nCount) {
        ssize_t n = ::write(m_fd, static_cast<const char*>(lpBuf) + done, nCount - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowErrno(errno);
        }
        // No progress without an error is treated as a full disk; otherwise the loop could spin
        // forever.
        if (n == 0)
            AfxThrowFileException(CFileException::diskFull, -1, m_strFileName);
        done += static_cast<UINT>(n);
    }
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom)
{
    int whence = nFrom == begin ? SEEK_SET : nFrom == current ? SEEK_CUR : nFrom == end ? SEEK_END : -1;
    if (whence < 0)
        AfxThrowFileException(CFileException::badSeek, -1, m_strFileName);
    off_t pos = ::lseek(m_fd, static_cast<off_t>(lOff), whence);
    if (pos < 0)
        AfxThrowFileException(errno == EBADF ? CFileException::invalidFile : CFileException::badSeek,
            static_cast<LONG>(ErrnoToWin32(errno)), m_strFileName);
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::GetLength() const
{
    struct stat st;
    if (::fstat(m_fd, &st) != 0)
        ThrowErrno(errno);
    return static_cast<ULONGLONG>(st.st_size);
}

void CFile::SetLength(ULONGLONG dwNewLen)
{
    if (::ftruncate(m_fd, static_cast<off_t>(dwNewLen)) != 0)
        ThrowErrno(errno);
}

ULONGLONG CFile::GetPosition() const
{
    off_t pos = ::lseek(m_fd, 0, SEEK_CUR);
    if (pos < 0)
        ThrowErrno(errno);
    return static_cast<ULONGLONG>(pos);
}

// The lock belongs to the open file description, not the process, which is why two opens in one
// process exclude each other. The call does not wait: a conflict fails at once. A count of 0
// covers everything from pos to the end of the file, however far it grows.
static bool SetRangeLock(int fd, short type, ULONGLONG pos, ULONGLONG count)
{
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(pos);
    fl.l_len = static_cast<off_t>(count);
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

void CFile::LockRange(ULONGLONG dwPos, ULONGLONG dwCount)
{
    // An exclusive lock needs a descriptor opened for writing.
    if (!SetRangeLock(m_fd, F_WRLCK, dwPos, dwCount))
        AfxThrowFileException(errno == EBADF ? CFileException::invalidFile : CFileException::lockViolation,
            static_cast<LONG>(ERROR_LOCK_VIOLATION), m_strFileName);
}

void CFile::UnlockRange(ULONGLONG dwPos, ULONGLONG dwCount)
{
    if (!SetRangeLock(m_fd, F_UNLCK, dwPos, dwCount))
        AfxThrowFileException(errno == EBADF ? CFileException::invalidFile : CFileException::lockViolation,
            static_cast<LONG>(ERROR_LOCK_VIOLATION), m_strFileName);
}

// Writes go straight to the operating system, so nothing is held back here.
void CFile::Flush() {}

void CFile::Close()
{
    int fd = m_fd;
    // Cleared before closing, so that if the error below throws, the object already counts as
    // closed and the destructor will not close the same number again.
    m_fd = -1;
    m_bCloseOnDelete = FALSE;
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR)
        ThrowErrno(errno);
}

void CFile::Abort()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_bCloseOnDelete = FALSE;
}

CString CFile::GetFileName() const
{
    int slash = -1;
    // Both separators count, and the last one wins: for "Data\maps/a.txt" slash ends at 9 and
    // Mid(10) gives "a.txt". Without a separator it stays -1 and the whole name is returned.
    for (int i = 0; i < m_strFileName.GetLength(); ++i)
        if (m_strFileName[i] == '/' || m_strFileName[i] == '\\')
            slash = i;
    return m_strFileName.Mid(slash + 1);
}
