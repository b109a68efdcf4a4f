/*
 * Reads, writes, seeks and locks through a Win32 handle and turns failed calls into numbered
 * KwStreamException raises. Open translates the flag word into CreateFileA arguments and marks the
 * handle as owned; a handle passed to the constructor is only borrowed. That mark decides whether
 * the destructor or a later Open closes the handle. The stream methods work on the handle's own
 * file pointer, so each read, write or seek affects the next one.
 */
#include "core/KwWin32File.h"

#include "core/KwStreamException.h"
#include "win32/File.h"
#include "win32/KernelObject.h"

#include <climits>
#include <cstdint>

namespace {
DWORD Access(unsigned flags)
{
    switch (flags & 3) {
    case 0: return GENERIC_READ;
    case 1: return GENERIC_WRITE;
    case 2: return GENERIC_READ | GENERIC_WRITE;
    default: return 0;
    }
}

// The flags say what others are denied and the result what they may do: 0x20 denies writing and so
// gives FILE_SHARE_READ. Other values share nothing.
DWORD Sharing(unsigned flags)
{
    switch (flags & 0x70) {
    case 0x20: return FILE_SHARE_READ;
    case 0x30: return FILE_SHARE_WRITE;
    case 0x40: return FILE_SHARE_READ | FILE_SHARE_WRITE;
    default: return 0;
    }
}

// 0x2000 counts only together with 0x1000: 0x1001 empties an existing file, 0x3001 keeps it, and
// 0x2001 just opens it.
DWORD Creation(unsigned flags)
{
    if (!(flags & 0x1000))
        return OPEN_EXISTING;
    return (flags & 0x2000) ? OPEN_ALWAYS : CREATE_ALWAYS;
}
}

KwWin32File::KwWin32File(HANDLE handle)
    : m_handle(handle)
{
}

KwWin32File::KwWin32File(const char* fileName, unsigned flags)
{
    // Open leaves no handle behind on failure, so nothing leaks although the destructor does not
    // run after a throwing constructor.
    if (!Open(fileName, flags))
        KwStreamException::Raise(7, fileName);
}

KwWin32File::~KwWin32File()
{
    if (m_handle && m_owned)
        CloseHandle(m_handle);
}

bool KwWin32File::Open(const char* fileName, unsigned flags)
{
    // A handle this object opened earlier would otherwise stay open for good; one it was given
    // belongs to whoever gave it.
    if (m_handle && m_owned)
        CloseHandle(m_handle);
    m_handle = nullptr;
    m_owned = false;
    // Access value 3 names no access at all: nothing to open.
    if ((flags & 3) == 3 || !fileName)
        return false;
    HANDLE h = CreateFileA(fileName, Access(flags), Sharing(flags), nullptr, Creation(flags),
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    m_handle = h;
    m_owned = true;
    return true;
}

int KwWin32File::Close()
{
    if (!m_handle)
        return 0;
    BOOL closed = CloseHandle(m_handle);
    // Cleared before the raise, so the destructor cannot close the same handle again.
    m_handle = nullptr;
    m_owned = false;
    if (!closed)
        KwStreamException::Raise(8);
    return 0;
}

int KwWin32File::stRead(void* buffer, unsigned count)
{
    if (count == 0)
        return 0;
    // Keeps the count within the int result. Fewer bytes than asked for may come back, and 0 at
    // the end of the file.
    if (count > INT_MAX)
        count = INT_MAX;
    DWORD read = 0;
    if (!ReadFile(m_handle, buffer, count, &read, nullptr))
        KwStreamException::Raise(1);
    return static_cast<int>(read);
}

int KwWin32File::stWrite(const void* buffer, unsigned count)
{
    if (count == 0)
        return 0;
    DWORD written = 0;
    if (!WriteFile(m_handle, buffer, count, &written, nullptr))
        KwStreamException::Raise(2);
    if (written < count)
        KwStreamException::Raise(3);
    return static_cast<int>(count);
}

unsigned KwWin32File::stGetPosition()
{
    DWORD position = SetFilePointer(m_handle, 0, nullptr, FILE_CURRENT);
    if (position == INVALID_SET_FILE_POINTER)
        KwStreamException::Raise(4);
    return position;
}

long KwWin32File::stSeek(long offset, int origin)
{
    // SetFilePointer gets a 32-bit distance here, so a wider offset is refused rather than cut.
    if (offset < INT32_MIN || offset > INT32_MAX)
        KwStreamException::Raise(4);
    DWORD position = SetFilePointer(m_handle, static_cast<LONG>(offset), nullptr, static_cast<DWORD>(origin));
    if (position == INVALID_SET_FILE_POINTER)
        KwStreamException::Raise(4);
    return static_cast<long>(position);
}

unsigned KwWin32File::stGetLength()
{
    // Must be read before the seek to the end moves the file pointer; it is the place to return
    // to.
    unsigned position = stGetPosition();
    long end = stSeek(0, FILE_END);
    if (stSeek(static_cast<long>(position), FILE_BEGIN) != static_cast<long>(position))
        KwStreamException::Raise(4);
    return static_cast<unsigned>(end);
}

int KwWin32File::stLock(unsigned position, unsigned count, int)
{
    // The zero arguments are the high halves of offset and size, so both stay 32-bit values.
    return LockFile(m_handle, position, 0, count, 0) ? 0 : -1;
}

int KwWin32File::stUnlock(unsigned position, unsigned count)
{
    if (!UnlockFile(m_handle, position, 0, count, 0))
        KwStreamException::Raise(6);
    return TRUE;
}
