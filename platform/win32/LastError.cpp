/*
 * Holds one Windows error code per thread, set directly or translated from errno. Both ways write
 * the same slot, so GetLastError returns whichever came last, and reading doesn't clear it.
 */
#include "win32/LastError.h"

#include <cerrno>

namespace {
thread_local DWORD lastError = ERROR_SUCCESS;
}

DWORD GetLastError()
{
    return lastError;
}

void SetLastError(DWORD code)
{
    lastError = code;
}

void SetLastErrorFromErrno(int error)
{
    switch (error) {
    // Success is stored too and replaces an older error.
    case 0:
        SetLastError(ERROR_SUCCESS);
        break;
    case ENOENT:
        SetLastError(ERROR_FILE_NOT_FOUND);
        break;
    case ENOTDIR:
    case ELOOP:
        SetLastError(ERROR_PATH_NOT_FOUND);
        break;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case EBADF:
        SetLastError(ERROR_ACCESS_DENIED);
        break;
    case EEXIST:
        SetLastError(ERROR_FILE_EXISTS);
        break;
    case ENOTEMPTY:
        SetLastError(ERROR_DIR_NOT_EMPTY);
        break;
    case EMFILE:
    case ENFILE:
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
        break;
    case ENOSPC:
    case EDQUOT:
        SetLastError(ERROR_DISK_FULL);
        break;
    case ENOMEM:
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        break;
    case ENAMETOOLONG:
        SetLastError(ERROR_INVALID_NAME);
        break;
    case EAGAIN:
        SetLastError(ERROR_LOCK_VIOLATION);
        break;
    // Errors without a case of their own share one code, so a caller can't tell them apart.
    default:
        SetLastError(ERROR_INVALID_FUNCTION);
        break;
    }
}
