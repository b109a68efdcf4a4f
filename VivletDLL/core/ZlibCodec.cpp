/*
 * Runs the KwZlibCodec pump between a caller's source and sink, wrapping both in stream adapters
 * that live for a single call. Inflate then checks how the pump stopped, while Deflate passes its
 * count straight through.
 */
#include "core/ZlibCodec.h"

#include "core/KwStream.h"
#include "core/KwStreamException.h"

namespace {
class SourceStream : public KwInStream {
public:
    explicit SourceStream(IByteSource* source) : m_source(source) {}
    int stRead(void* buffer, unsigned count) override { return m_source->Read(buffer, count); }

private:
    IByteSource* m_source;
};

class SinkStream : public KwOutStream {
public:
    explicit SinkStream(IByteSink* sink) : m_sink(sink) {}
    int stWrite(const void* buffer, unsigned count) override { return m_sink->Write(buffer, count); }

private:
    IByteSink* m_sink;
};
}

int ZlibCodec::Inflate(IByteSink* sink, IByteSource* source, unsigned max)
{
    SourceStream in(source);
    SinkStream out(sink);
    int produced = m_codec.Uncompress(&out, &in, max);
    // Stopping at the limit is no error, since the zlib stream need not have ended there: max 100
    // with 100 bytes produced skips the check.
    bool limited = max != 0 && static_cast<unsigned>(produced) >= max;
    // Input that runs out without a zlib error has no error code of its own, so it is reported as
    // Z_BUF_ERROR.
    if (!limited && m_codec.GetInflateResult() != Z_STREAM_END)
        throw KwStreamException(m_codec.InflateFailed() ? m_codec.GetInflateResult() : Z_BUF_ERROR,
                                "Zlib-Fehler");
    return produced;
}

int ZlibCodec::Deflate(IByteSink* sink, IByteSource* source, unsigned max)
{
    SourceStream in(source);
    SinkStream out(sink);
    return m_codec.Compress(&out, &in, max);
}
