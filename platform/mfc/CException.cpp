/*
 * Turns failure causes into message text and raises exceptions as pointers. The AfxThrow functions
 * build the objects; a catch site then asks for the text through the virtual GetErrorMessage and
 * ends with Delete. File and archive exceptions look their text up by cause in a table and add the
 * file name, while the others copy a fixed sentence. Both routes end in CopyMessage, which guards
 * the caller's buffer.
 */
#include "mfc/CException.h"

#include <cerrno>
#include <cstring>

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CException)
IMPLEMENT_DYNAMIC(CUserException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)

namespace {

// Returns FALSE without writing when there is no buffer or no room even for the terminator. A cut
// text still counts as success.
BOOL CopyMessage(LPCSTR text, LPSTR lpszError, UINT nMaxError)
{
    if (!lpszError || nMaxError == 0)
        return FALSE;
    size_t n = std::strlen(text);
    // Leaves one byte for the terminator: with nMaxError 5, "Out of memory." is cut to 4
    // characters, "Out ", plus the zero.
    if (n >= nMaxError)
        n = nMaxError - 1;
    std::memcpy(lpszError, text, n);
    lpszError[n] = '\0';
    return TRUE;
}

// The text of a cause from its table (the second entry stands for unknown causes), with the
// file's name when there is one.
template <size_t N>
BOOL CauseMessage(const char* const (&texts)[N], int cause, const CString& name, LPSTR lpszError, UINT nMaxError,
    UINT* pnHelpContext)
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    // A cause is used directly as a table index, so each table must follow the order of its enum
    // and hold at least two entries. In the file table, cause 2 gives "The file could not be
    // found." and cause 99 falls back to entry 1.
    const char* text = (cause >= 0 && static_cast<size_t>(cause) < N) ? texts[cause] : texts[1];
    if (name.IsEmpty())
        return CopyMessage(text, lpszError, nMaxError);
    CString full;
    full.Format("%s (%s)", text, static_cast<LPCSTR>(name));
    return CopyMessage(full, lpszError, nMaxError);
}

} // namespace

CException::CException(BOOL bAutoDelete)
    : m_bAutoDelete(bAutoDelete)
{
}

void CException::Delete()
{
    // The flag must be TRUE only for objects made with new. Nothing may touch the object after
    // this call, since it may be gone.
    if (m_bAutoDelete)
        delete this;
}

BOOL CException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    // The base class has no text, so the buffer is emptied; a caller that ignores the FALSE result
    // still reads a valid string.
    if (lpszError && nMaxError)
        *lpszError = '\0';
    return FALSE;
}

BOOL CMemoryException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    return CopyMessage("Out of memory.", lpszError, nMaxError);
}

BOOL CNotSupportedException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    return CopyMessage("Unsupported operation was attempted.", lpszError, nMaxError);
}

BOOL CUserException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    return CopyMessage("The operation was stopped.", lpszError, nMaxError);
}

CFileException::CFileException(int cause, LONG lOsError, LPCSTR lpszFileName)
    : m_cause(cause)
    , m_lOsError(lOsError)
    , m_strFileName(lpszFileName)
{
}

BOOL CFileException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    // One entry per value of the CFileException enum, in the same order; adding a cause means
    // adding a text at the same place.
    static const char* const texts[] = {
        "No error occurred.",
        "An unspecified error occurred.",
        "The file could not be found.",
        "The path is invalid.",
        "Too many files are open.",
        "Access to the file was denied.",
        "The file handle is invalid.",
        "The current directory cannot be removed.",
        "The directory is full.",
        "The seek operation failed.",
        "A hardware input/output error occurred.",
        "A sharing violation occurred.",
        "A locking violation occurred.",
        "The disk is full.",
        "The end of the file was reached.",
    };
    return CauseMessage(texts, m_cause, m_strFileName, lpszError, nMaxError, pnHelpContext);
}

// Several error numbers share one cause, so the mapping cannot be reversed; m_lOsError carries a
// separate code. Numbers not listed become generic.
int CFileException::ErrnoToException(int err)
{
    switch (err) {
    case 0:
        return none;
    case ENOENT:
        return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return badPath;
    case EMFILE:
    case ENFILE:
        return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
        return accessDenied;
    case EBADF:
        return invalidFile;
    case ESPIPE:
    case EINVAL:
        return badSeek;
    case EIO:
        return hardIO;
    case EAGAIN:
    case EDEADLK:
        return lockViolation;
    case ENOSPC:
    case EFBIG:
        return diskFull;
    default:
        return generic;
    }
}

CArchiveException::CArchiveException(int cause, LPCSTR lpszArchiveName)
    : m_cause(cause)
    , m_strFileName(lpszArchiveName)
{
}

BOOL CArchiveException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    // Indexed by the CArchiveException enum, so both must change together.
    static const char* const texts[] = {
        "No error occurred.",
        "An unspecified error occurred while reading the archive.",
        "The archive is read-only.",
        "Unexpected end of the archive.",
        "The archive is write-only.",
        "The archive refers to an object or class it does not hold.",
        "The archive holds an object of an unexpected or unknown class.",
        "The archive holds a class of an unsupported schema.",
    };
    return CauseMessage(texts, m_cause, m_strFileName, lpszError, nMaxError, pnHelpContext);
}

void AfxThrowMemoryException()
{
    // Raised when memory has run out, so it is never allocated itself.
    static CMemoryException outOfMemory(FALSE);
    // Every caller gets the same object, built with auto-delete off. A catch site must therefore
    // use Delete(), which leaves it alone, and not the delete operator.
    throw &outOfMemory;
}

void AfxThrowNotSupportedException()
{
    throw new CNotSupportedException;
}

void AfxThrowUserException()
{
    throw new CUserException;
}

void AfxThrowFileException(int cause, LONG lOsError, LPCSTR lpszFileName)
{
    throw new CFileException(cause, lOsError, lpszFileName);
}

void AfxThrowArchiveException(int cause, LPCSTR lpszArchiveName)
{
    throw new CArchiveException(cause, lpszArchiveName);
}
