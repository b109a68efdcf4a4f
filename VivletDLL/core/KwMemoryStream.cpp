/*
 * Keeps one position in a block of bytes, shared by reading and writing. Reads go through m_data,
 * which points at the caller's block or at m_own; writes go to m_own and call Grow when they pass
 * the end. Position never exceeds m_size, which stSeek enforces and the subtraction in stRead
 * relies on.
 */
#include "core/KwMemoryStream.h"

#include "core/KwStreamException.h"

#include <climits>
#include <cstring>

namespace {
constexpr size_t kMaxSize = UINT_MAX;
}

KwMemoryStream::KwMemoryStream(const void* data, size_t size)
    : m_data(static_cast<const unsigned char*>(data)), m_readOnly(true)
{
    // A null pointer is accepted only together with size 0.
    if (size > kMaxSize || (size && !data))
        KwStreamException::Raise(1, "KwMemoryStream - block too large");
    m_size = static_cast<unsigned>(size);
}

int KwMemoryStream::stRead(void* buffer, unsigned count)
{
    unsigned n = m_size - m_position;
    if (count < n)
        n = count;
    // The count is returned as an int, so a longer read is split over several calls.
    if (n > INT_MAX)
        n = INT_MAX;
    if (n) {
        std::memcpy(buffer, m_data + m_position, n);
        m_position += n;
    }
    return static_cast<int>(n);
}

int KwMemoryStream::stWrite(const void* buffer, unsigned count)
{
    // Tested before the count, so even an empty write to a read-only block raises.
    if (m_readOnly)
        KwStreamException::Raise(2, "KwMemoryStream::stWrite - read-only block");
    if (!count)
        return 0;
    size_t end = size_t(m_position) + count;
    if (end > kMaxSize)
        KwStreamException::Raise(3, "KwMemoryStream::stWrite - block too large");
    // Overwriting inside the block leaves its length alone: at position 4 of 10 bytes, writing 3
    // ends at 7 and m_size stays 10. The source must not lie in this stream's own block, because
    // Grow may move it.
    if (end > m_size)
        Grow(end);
    std::memcpy(m_own.data() + m_position, buffer, count);
    m_position = static_cast<unsigned>(end);
    return 0;
}

// The size of m_own is the room available, while m_size counts the bytes written. A first write of
// 10 bytes makes room for 64; growing to 110 later makes it 128. The size must not exceed
// kMaxSize, or the loop would not end.
void KwMemoryStream::Grow(size_t size)
{
    if (size > m_own.size()) {
        // Doubling keeps a stream written in small pieces linear overall.
        size_t capacity = m_own.size() < 64 ? 64 : m_own.size();
        while (capacity < size)
            capacity = capacity > kMaxSize / 2 ? kMaxSize : capacity * 2;
        m_own.resize(capacity);
    }
    // The resize may have moved the bytes, so m_data is set again; pointers from an earlier
    // GetData are then stale.
    m_data = m_own.data();
    m_size = static_cast<unsigned>(size);
}

long KwMemoryStream::stSeek(long offset, int origin)
{
    long long base;
    switch (origin) {
    case 0: base = 0; break;
    case 1: base = m_position; break;
    case 2: base = m_size; break;
    default: KwStreamException::Raise(4, "KwMemoryStream::stSeek - bad origin");
    }
    long long target = base + offset;
    // The end itself is a valid target, but nothing beyond it, so a later write cannot leave a
    // gap.
    if (target < 0 || target > m_size)
        KwStreamException::Raise(4, "KwMemoryStream::stSeek - out of Bounds");
    m_position = static_cast<unsigned>(target);
    return static_cast<long>(target);
}

// A memory block belongs to one stream and one thread: nothing to lock against.
int KwMemoryStream::stLock(unsigned, unsigned, int)
{
    return 0;
}

int KwMemoryStream::stUnlock(unsigned, unsigned)
{
    return 0;
}
