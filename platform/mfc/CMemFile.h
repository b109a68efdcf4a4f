// A file in memory: owned and growing, or over a caller's fixed buffer.
#pragma once

#include "mfc/CFile.h"

class CMemFile : public CFile {
    DECLARE_DYNAMIC(CMemFile)
public:
    explicit CMemFile(UINT nGrowBytes = 1024);
    // Over the caller's buffer, which stays the caller's; it holds nBufferSize bytes of content
    // and does not grow.
    CMemFile(BYTE* lpBuffer, UINT nBufferSize);
    ~CMemFile() override;

    BOOL Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr) override;
    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    ULONGLONG GetLength() const override { return m_nFileSize; }
    void SetLength(ULONGLONG dwNewLen) override;
    ULONGLONG GetPosition() const override { return m_nPosition; }
    void LockRange(ULONGLONG dwPos, ULONGLONG dwCount) override;
    void UnlockRange(ULONGLONG dwPos, ULONGLONG dwCount) override;
    void Flush() override {}
    void Close() override;
    void Abort() override;

private:
    void GrowTo(size_t nNewSize);

    BYTE* m_lpBuffer;
    size_t m_nBufferSize;
    size_t m_nFileSize;
    size_t m_nPosition;
    UINT m_nGrowBytes;
    bool m_bOwned;
};
