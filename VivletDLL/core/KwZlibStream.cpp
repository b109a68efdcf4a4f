#include "core/KwZlibStream.h"

#include "core/KwStream.h"
#include "core/KwStreamException.h"

#include <climits>
#include <new>

KwZlibStream::KwZlibStream(unsigned bufferSize, unsigned gatherSize)
    : m_bufferSize(bufferSize), m_gatherSize(gatherSize > bufferSize ? gatherSize : bufferSize)
{
    m_buffer = new (std::nothrow) unsigned char[m_gatherSize];
    if (!m_buffer)
        Fail(ErrBuffer);
}

KwZlibStream::~KwZlibStream()
{
    // A derived class ends its zlib stream; this only catches one left open by an exception.
    Abandon();
    delete[] m_buffer;
}

void KwZlibStream::Abandon() noexcept
{
    if (m_state == Deflating)
        deflateEnd(&m_z);
    else if (m_state != Idle)
        inflateEnd(&m_z);
    m_state = Idle;
}

void KwZlibStream::Fail(int code)
{
    throw KwStreamException(code, "Zlib-Fehler");
}

void KwZlibStream::Need(bool allowed) const
{
    if (!allowed)
        Fail(ErrState);
}

void KwZlibStream::DeflateInit()
{
    Need(m_state == Idle);
    m_z = z_stream{};
    if (deflateInit(&m_z, Z_DEFAULT_COMPRESSION) != Z_OK)
        Fail(ErrDeflateInit);
    m_state = Deflating;
}

void KwZlibStream::FlushOutput(KwOutStream* target)
{
    unsigned produced = m_bufferSize - m_z.avail_out;
    if (produced)
        target->stWrite(m_buffer, produced);
    m_z.next_out = m_buffer;
    m_z.avail_out = m_bufferSize;
}

void KwZlibStream::DeflateWrite(const void* data, unsigned count, KwOutStream* target)
{
    Need(m_state == Deflating);
    // deflate reports "no progress" for an empty write, which is no error here.
    if (count == 0)
        return;
    m_z.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    m_z.avail_in = count;
    m_z.next_out = m_buffer;
    m_z.avail_out = m_bufferSize;
    do {
        if (deflate(&m_z, Z_NO_FLUSH) != Z_OK)
            Fail(ErrDeflate);
        FlushOutput(target);
    } while (m_z.avail_in);
}

void KwZlibStream::DeflateFinish(KwOutStream* target)
{
    Need(m_state == Deflating);
    m_z.next_out = m_buffer;
    m_z.avail_out = m_bufferSize;
    int result;
    do {
        result = deflate(&m_z, Z_FINISH);
        if (result != Z_OK && result != Z_STREAM_END)
            Fail(ErrDeflate);
        FlushOutput(target);
    } while (result != Z_STREAM_END);
    m_state = Idle;
    if (deflateEnd(&m_z) != Z_OK)
        Fail(ErrDeflateEnd);
}

void KwZlibStream::InflateInit()
{
    Need(m_state == Idle);
    m_z = z_stream{};
    if (inflateInit(&m_z) != Z_OK)
        Fail(ErrInflateInit);
    m_z.avail_in = 0;
    m_inflateResult = Z_OK;
    m_state = Inflating;
}

int KwZlibStream::InflateRead(void* buffer, unsigned count, KwInStream* source)
{
    Need(m_state == Inflating || m_state == InflateEnded);
    // A read of nothing asks nothing of zlib: an inflate call without output space would report
    // "no progress" and end the stream.
    if (m_state == InflateEnded || count == 0)
        return 0;
    if (count > INT_MAX)
        count = INT_MAX;
    m_z.next_out = static_cast<Bytef*>(buffer);
    m_z.avail_out = count;
    for (;;) {
        if (m_z.avail_in == 0)
            Gather(source);
        int result = inflate(&m_z, Z_NO_FLUSH);
        if (result != Z_OK) {
            // Z_NEED_DICT cannot be served here: the data is as unusable as damaged data.
            m_inflateResult = result == Z_NEED_DICT ? Z_DATA_ERROR : result;
            m_state = InflateEnded;
            break;
        }
        if (m_z.avail_out == 0)
            break;
    }
    return static_cast<int>(count - m_z.avail_out);
}

void KwZlibStream::Gather(KwInStream* source)
{
    m_z.next_in = m_buffer;
    m_z.avail_in = 0;
    // A short pull means the source has nothing more for now.
    while (m_z.avail_in + m_bufferSize <= m_gatherSize) {
        int got = source->stRead(m_buffer + m_z.avail_in, m_bufferSize);
        if (got <= 0)
            break;
        m_z.avail_in += got > int(m_bufferSize) ? m_bufferSize : unsigned(got);
        if (got < int(m_bufferSize))
            break;
    }
}

void KwZlibStream::InflateEnd()
{
    Need(m_state == Inflating || m_state == InflateEnded);
    m_state = Idle;
    if (inflateEnd(&m_z) != Z_OK)
        Fail(ErrInflateEnd);
}
