// The zlib pump over plain byte sources and sinks, for callers outside the stream family. Unlike
// KwZlibCodec it raises when the compressed data is damaged or cut short.
#pragma once

#include "core/KwZlibCodec.h"

class IByteSource {
public:
    virtual ~IByteSource() = default;
    // Bytes delivered; 0 at the end.
    virtual int Read(void* buffer, unsigned count) = 0;
};

class IByteSink {
public:
    virtual ~IByteSink() = default;
    // Returns 0.
    virtual int Write(const void* data, unsigned count) = 0;
};

class ZlibCodec {
public:
    virtual ~ZlibCodec() = default;

    // Inflates until the zlib stream ends or max bytes came out (0: no limit); returns the bytes
    // produced. Damaged or truncated data raises KwStreamException with the zlib code and
    // "Zlib-Fehler".
    virtual int Inflate(IByteSink* sink, IByteSource* source, unsigned max);
    // Deflates up to max bytes of the source (0: all of it); returns the bytes read.
    virtual int Deflate(IByteSink* sink, IByteSource* source, unsigned max);

private:
    KwZlibCodec m_codec;
};
