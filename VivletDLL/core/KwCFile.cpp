/*
 * Passes each stream call on to the wrapped MFC file through Guarded, which turns a CFileException
 * into a stream exception with code 1 for reads, 2 for writes and 4 for the rest. MFC counts
 * lengths and positions in 64 bits while the stream types have 32, so range checks stand next to
 * the file calls.
 */
#include "core/KwCFile.h"

#include "core/KwStreamException.h"
#include "mfc/CException.h"
#include "mfc/CFile.h"

#include <climits>

namespace {
// Runs a file operation; a CFileException is deleted and the stream exception raised instead.
template <class F>
auto Guarded(int code, const char* text, F&& f)
{
    try {
        return f();
    } catch (CFileException* e) {
        // Deleted before Raise, because Raise throws and nothing after it would run.
        e->Delete();
        KwStreamException::Raise(code, text);
    }
}
}

KwCFile::KwCFile(CFile* file)
    : m_file(file)
{
}

int KwCFile::stRead(void* buffer, unsigned count)
{
    // The result is an int, so a larger request is cut to INT_MAX and comes back as a short read.
    if (count > INT_MAX)
        count = INT_MAX;
    return static_cast<int>(Guarded(1, "KwCFile::stRead - CFileException caught",
                                    [&] { return m_file->Read(buffer, count); }));
}

int KwCFile::stWrite(const void* buffer, unsigned count)
{
    Guarded(2, "KwCFile::stWrite - CFileException caught", [&] {
        m_file->Write(buffer, count);
        return 0;
    });
    return 0;
}

// A length or position that fails, or does not fit the 32-bit faces, is a failure rather than 0.
unsigned KwCFile::stGetLength()
{
    ULONGLONG length = Guarded(4, "KwCFile::stGetLength - CFileException caught",
                               [&] { return m_file->GetLength(); });
    // Without this test a file of 5,000,000,000 bytes would be reported as 705,032,704 bytes long.
    if (length > UINT_MAX)
        KwStreamException::Raise(4, "KwCFile::stGetLength - file too large");
    return static_cast<unsigned>(length);
}

unsigned KwCFile::stGetPosition()
{
    ULONGLONG position = Guarded(4, "KwCFile::stGetPosition - CFileException caught",
                                 [&] { return m_file->GetPosition(); });
    if (position > UINT_MAX)
        KwStreamException::Raise(4, "KwCFile::stGetPosition - file too large");
    return static_cast<unsigned>(position);
}

long KwCFile::stSeek(long offset, int origin)
{
    const char* caught = "KwCFile::stSeek - CFileException caught";
    // Both values are fetched before the file pointer moves, so a refused seek leaves the position
    // as it was.
    auto [length, position] = Guarded(4, caught, [&] {
        return std::pair<ULONGLONG, ULONGLONG>(m_file->GetLength(), m_file->GetPosition());
    });
    long long target;
    switch (origin) {
    case 0: target = offset; break;
    case 1: target = static_cast<long long>(position) + offset; break;
    case 2: target = static_cast<long long>(length) + offset; break;
    default: KwStreamException::Raise(4, "KwCFile::stSeek - bad origin");
    }
    // The sum is made in long long and compared with the length. With length 100 and position 90,
    // offset 10 from origin 1 gives 100, the end, and is allowed; offset 20 gives 110 and raises.
    if (target < 0 || static_cast<ULONGLONG>(target) > length)
        KwStreamException::Raise(4, "KwCFile::stSeek - out of Bounds");
    // CFile also numbers start, current position and end as 0, 1 and 2, so offset and origin pass
    // through unchanged.
    return static_cast<long>(Guarded(4, caught, [&] { return m_file->Seek(offset, UINT(origin)); }));
}

int KwCFile::stLock(unsigned position, unsigned count, int)
{
    Guarded(4, "KwCFile::stLock - CFileException caught", [&] {
        m_file->LockRange(position, count);
        return 0;
    });
    return 0;
}

int KwCFile::stUnlock(unsigned position, unsigned count)
{
    Guarded(4, "KwCFile::stUnlock - CFileException caught", [&] {
        m_file->UnlockRange(position, count);
        return 0;
    });
    return 0;
}
