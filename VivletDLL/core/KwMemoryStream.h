// A stream over a memory block: either a caller's block read in place (not owned, read-only) or a
// block of its own that grows as it is written. Positions are 32-bit like those of the file streams.
#pragma once

#include "core/KwStream.h"

#include <cstddef>
#include <vector>

class KwMemoryStream : public KwFileStream {
public:
    // An empty, writable block of its own.
    KwMemoryStream() = default;
    // Reads the caller's block in place; the block must outlive the stream. Writing raises code 2.
    KwMemoryStream(const void* data, size_t size);
    ~KwMemoryStream() override = default;

    int stRead(void* buffer, unsigned count) override;
    int stWrite(const void* buffer, unsigned count) override;
    unsigned stGetLength() override { return m_size; }
    unsigned stGetPosition() override { return m_position; }
    long stSeek(long offset, int origin) override;
    int stLock(unsigned position, unsigned count, int reserved) override;
    int stUnlock(unsigned position, unsigned count) override;

    const unsigned char* GetData() const { return m_data; }

private:
    void Grow(size_t size);

    const unsigned char* m_data = nullptr;
    unsigned m_size = 0;
    unsigned m_position = 0;
    bool m_readOnly = false;
    std::vector<unsigned char> m_own;
};
