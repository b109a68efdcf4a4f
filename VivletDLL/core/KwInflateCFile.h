// A read-only MFC file over the decompressed contents of a zlib stream, for readers written
// against CFile. Seeking backwards decompresses again from the start.
#pragma once

#include "mfc/CFile.h"

#include <memory>

class KwInFileStream;
class KwInflateStream;

class KwInflateCFile : public CFile {
public:
    // The compressed data begins at the source's current position. The source is neither owned nor
    // closed and must outlive the adaptor; nobody else may move it while the adaptor reads.
    explicit KwInflateCFile(KwInFileStream* source);
    ~KwInflateCFile() override;

    // Stream failures come out as CFileException, with the stream's code as the cause and its
    // text as the file name.
    UINT Read(void* lpBuf, UINT nCount) override;
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    // The decompressed length, learned once by decompressing the whole stream.
    ULONGLONG GetLength() const override;
    ULONGLONG GetPosition() const override { return m_position; }
    // Always raises CFileException (cause -1): the adaptor is read-only.
    void Write(const void* lpBuf, UINT nCount) override;
    // How the decompression ended so far (see KwZlibStream::GetInflateResult).
    int GetInflateResult() const;

private:
    template <class F> auto AsFileException(F&& f) const;
    UINT ReadSome(void* buffer, UINT count) const;
    void Skip(ULONGLONG count) const;
    void Restart() const;

    KwInFileStream* m_source;
    mutable std::unique_ptr<KwInflateStream> m_inflater;
    mutable ULONGLONG m_position = 0;
    mutable LONGLONG m_length = -1;
    unsigned m_start;
};
