/*
 * Reading moves a cursor through memory the caller must keep alive; writing reallocates to the
 * exact new length each time, so the block never holds spare bytes.
 */
#include "MemoryBytes.h"

#include "SecretWipe.h"

#include <algorithm>
#include <cstring>

int MemoryByteSource::Read(void* buffer, unsigned count)
{
    size_t n = std::min<size_t>(count, left_);
    if (n == 0)
        return 0;
    std::memcpy(buffer, data_, n);
    data_ += n;
    left_ -= n;
    return static_cast<int>(n);
}

MemoryByteSink::~MemoryByteSink()
{
    if (output_)
        WipeBytes(output_, length_);
    delete[] output_;
}

int MemoryByteSink::Write(const void* data, unsigned count)
{
    if (!data || count == 0)
        return 0;
    auto* grown = new unsigned char[length_ + count];
    if (output_)
        std::memcpy(grown, output_, length_);
    std::memcpy(grown + length_, data, count);
    // The outgrown block is wiped too, or each growth would leave a copy in the freed heap.
    if (output_)
        WipeBytes(output_, length_);
    delete[] output_;
    output_ = grown;
    length_ += count;
    return 0;
}
