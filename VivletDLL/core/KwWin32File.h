// The stream faces over a Win32 file handle, either opened and owned by the stream or lent to it.
// Failures raise KwStreamException pointers; only stLock reports failure by its result.
#pragma once

#include "core/KwStream.h"
#include "win32/WinTypes.h"

class KwWin32File : public KwFileStream {
public:
    KwWin32File() = default;
    // Works on the handle without owning it.
    explicit KwWin32File(HANDLE handle);
    // Opens the file with CFile-style flags; failure raises code 7 with the file name as text.
    KwWin32File(const char* fileName, unsigned flags);
    // Closes an owned handle; a failed close is not raised from here (use Close to learn of it).
    ~KwWin32File() override;
    KwWin32File(const KwWin32File&) = delete;
    KwWin32File& operator=(const KwWin32File&) = delete;

    // Flags: access (flags & 3: read, write, read and write), sharing (flags & 0x70), 0x1000
    // create, 0x2000 with it keeps an existing file. False when the file cannot be opened.
    bool Open(const char* fileName, unsigned flags);
    // Closes the handle, owned or not; a failed close raises code 8. Returns 0.
    int Close();

    int stRead(void* buffer, unsigned count) override;
    // Returns the count; a short write raises code 3.
    int stWrite(const void* buffer, unsigned count) override;
    // The file pointer is where it was before.
    unsigned stGetLength() override;
    unsigned stGetPosition() override;
    long stSeek(long offset, int origin) override;
    // 0 on success, -1 when the range cannot be locked.
    int stLock(unsigned position, unsigned count, int reserved) override;
    int stUnlock(unsigned position, unsigned count) override;

    HANDLE GetHandle() const { return m_handle; }

private:
    HANDLE m_handle = nullptr;
    bool m_owned = false;
};
