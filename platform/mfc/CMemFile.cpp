/*
 * Serves file reads and writes from one block of memory, through a position that Read, Write and
 * Seek share. The position may lie past the end of the content: Read then returns 0, and the next
 * non-empty Write fills the gap with zeros. Write and SetLength call GrowTo before they touch the
 * block, because growing may move it. A block supplied by the caller is neither resized nor freed.
 */
#include "mfc/CMemFile.h"

#include "mfc/CException.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

IMPLEMENT_DYNAMIC(CMemFile, CFile)

CMemFile::CMemFile(UINT nGrowBytes)
    : m_lpBuffer(nullptr)
    , m_nBufferSize(0)
    , m_nFileSize(0)
    , m_nPosition(0)
    , m_nGrowBytes(nGrowBytes ? nGrowBytes : 1024)
    , m_bOwned(true)
{
}

CMemFile::CMemFile(BYTE* lpBuffer, UINT nBufferSize)
    : m_lpBuffer(lpBuffer)
    , m_nBufferSize(nBufferSize)
    , m_nFileSize(nBufferSize)
    , m_nPosition(0)
    , m_nGrowBytes(0)
    , m_bOwned(false)
{
}

CMemFile::~CMemFile()
{
    Abort();
}

BOOL CMemFile::Open(LPCSTR, UINT, CFileException* pError)
{
    if (pError)
        pError->m_cause = CFileException::generic;
    return FALSE;
}

void CMemFile::GrowTo(size_t nNewSize)
{
    if (nNewSize <= m_nBufferSize)
        return;
    if (!m_bOwned)
        AfxThrowFileException(CFileException::diskFull);
    size_t size = m_nBufferSize;
    // Each step adds the fixed amount plus half the current size. With the default 1024, a request
    // for 2000 bytes goes from 0 to 1024 and then to 2560.
    while (size < nNewSize)
        size += m_nGrowBytes + size / 2;
    // The result is held apart until checked, because a failed realloc leaves the old block valid
    // and still to be freed.
    void* p = std::realloc(m_lpBuffer, size);
    if (!p)
        AfxThrowMemoryException();
    m_lpBuffer = static_cast<BYTE*>(p);
    m_nBufferSize = size;
}

UINT CMemFile::Read(void* lpBuf, UINT nCount)
{
    if (m_nPosition >= m_nFileSize || nCount == 0)
        return 0;
    size_t n = std::min<size_t>(nCount, m_nFileSize - m_nPosition);
    std::memcpy(lpBuf, m_lpBuffer + m_nPosition, n);
    m_nPosition += n;
    return static_cast<UINT>(n);
}

void CMemFile::Write(const void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return;
    size_t end = m_nPosition + nCount;
    GrowTo(end);
    if (m_nPosition > m_nFileSize)
        std::memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
    std::memcpy(m_lpBuffer + m_nPosition, lpBuf, nCount);
    m_nPosition = end;
    if (end > m_nFileSize)
        m_nFileSize = end;
}

ULONGLONG CMemFile::Seek(LONGLONG lOff, UINT nFrom)
{
    LONGLONG base = nFrom == begin ? 0 : nFrom == current ? static_cast<LONGLONG>(m_nPosition)
        : nFrom == end                                     ? static_cast<LONGLONG>(m_nFileSize)
                                                           : -1;
    // An unknown nFrom gives base -1 and is refused here too. From base 10, an offset of -10
    // reaches 0 and -11 throws.
    if (base < 0 || (lOff < 0 && -lOff > base))
        AfxThrowFileException(CFileException::badSeek);
    m_nPosition = static_cast<size_t>(base + lOff);
    return m_nPosition;
}

void CMemFile::SetLength(ULONGLONG dwNewLen)
{
    GrowTo(static_cast<size_t>(dwNewLen));
    if (dwNewLen > m_nFileSize)
        std::memset(m_lpBuffer + m_nFileSize, 0, static_cast<size_t>(dwNewLen) - m_nFileSize);
    m_nFileSize = static_cast<size_t>(dwNewLen);
    if (m_nPosition > m_nFileSize)
        m_nPosition = m_nFileSize;
}

void CMemFile::LockRange(ULONGLONG, ULONGLONG)
{
    AfxThrowNotSupportedException();
}

void CMemFile::UnlockRange(ULONGLONG, ULONGLONG)
{
    AfxThrowNotSupportedException();
}

void CMemFile::Close()
{
    Abort();
}

void CMemFile::Abort()
{
    if (m_bOwned)
        std::free(m_lpBuffer);
    // Clearing the pointer lets Abort run again, as it does when the destructor follows Close.
    m_lpBuffer = nullptr;
    m_nBufferSize = m_nFileSize = m_nPosition = 0;
}
