// A byte source over a buffer and a byte sink that collects into a growing heap block, for
// running the zlib pump over memory.
#pragma once

#include "core/ZlibCodec.h"

#include <cstddef>

class MemoryByteSource : public IByteSource {
public:
    MemoryByteSource(const void* data, size_t length) : data_(static_cast<const unsigned char*>(data)), left_(length) {}
    int Read(void* buffer, unsigned count) override;

private:
    const unsigned char* data_;
    size_t left_;
};

// The collected bytes are wiped before they are freed: the sink carries secrets.
class MemoryByteSink : public IByteSink {
public:
    MemoryByteSink() = default;
    ~MemoryByteSink() override;
    MemoryByteSink(const MemoryByteSink&) = delete;
    MemoryByteSink& operator=(const MemoryByteSink&) = delete;

    int Write(const void* data, unsigned count) override;
    const unsigned char* Data() const { return output_; }
    size_t Length() const { return length_; }

private:
    unsigned char* output_ = nullptr;
    size_t length_ = 0;
};
