// The exception family. Exceptions are thrown as pointers to heap objects
// (`throw new CFileException(...)`, or the AfxThrow functions); a catch site owns the pointer and
// gives it back with Delete(), most simply through CExceptionGuard.
#pragma once

#include "mfc/CObject.h"
#include "mfc/CString.h"

class CException : public CObject {
    DECLARE_DYNAMIC(CException)
public:
    // An exception that is not auto-deleting (a static instance) survives Delete().
    explicit CException(BOOL bAutoDelete = TRUE);
    void Delete();
    // Copies the text, cut to nMaxError - 1 characters; FALSE when there is none.
    virtual BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const;

    BOOL m_bAutoDelete;
};

// Owns a caught exception pointer and deletes it at the end of the catch block; Release() hands
// it on, as before `throw;`.
class CExceptionGuard {
public:
    explicit CExceptionGuard(CException* e)
        : m_e(e)
    {
    }
    ~CExceptionGuard()
    {
        if (m_e)
            m_e->Delete();
    }
    CExceptionGuard(const CExceptionGuard&) = delete;
    CExceptionGuard& operator=(const CExceptionGuard&) = delete;
    CException* Release()
    {
        CException* e = m_e;
        m_e = nullptr;
        return e;
    }

private:
    CException* m_e;
};

class CMemoryException : public CException {
    DECLARE_DYNAMIC(CMemoryException)
public:
    explicit CMemoryException(BOOL bAutoDelete = TRUE)
        : CException(bAutoDelete)
    {
    }
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;
};

class CNotSupportedException : public CException {
    DECLARE_DYNAMIC(CNotSupportedException)
public:
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;
};

class CUserException : public CException {
    DECLARE_DYNAMIC(CUserException)
public:
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;
};

class CFileException : public CException {
    DECLARE_DYNAMIC(CFileException)
public:
    enum {
        none,
        generic,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile
    };
    explicit CFileException(int cause = none, LONG lOsError = -1, LPCSTR lpszFileName = nullptr);
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;

    // The cause that an operating-system error number (errno) stands for.
    static int ErrnoToException(int err);

    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;
};

class CArchiveException : public CException {
    DECLARE_DYNAMIC(CArchiveException)
public:
    enum { none, generic, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema };
    explicit CArchiveException(int cause = none, LPCSTR lpszArchiveName = nullptr);
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;

    int m_cause;
    CString m_strFileName;
};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowNotSupportedException();
[[noreturn]] void AfxThrowUserException();
[[noreturn]] void AfxThrowFileException(int cause, LONG lOsError = -1, LPCSTR lpszFileName = nullptr);
[[noreturn]] void AfxThrowArchiveException(int cause, LPCSTR lpszArchiveName = nullptr);
