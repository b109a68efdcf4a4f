// The zlib layer under the compressing and decompressing streams: one zlib stream record, a small
// transfer buffer between zlib and the other stream, and the state the operations check.
#pragma once

#include <zlib.h>

class KwInStream;
class KwOutStream;

class KwZlibStream {
public:
    enum State { Idle = 0, Deflating = 1, Inflating = 2, InflateEnded = 3 };

    // Codes of the KwStreamException the zlib layer throws by value, with the text "Zlib-Fehler".
    enum Error {
        ErrDeflateInit = -4,
        ErrInflateInit = -5,
        ErrDeflate = -6,
        ErrDeflateEnd = -8,
        ErrInflateEnd = -9,
        ErrBuffer = -10,
        ErrState = -11,
    };

    // Pulls from a source and pieces written to a target are at most bufferSize bytes. Inflation
    // gathers pulls until gatherSize bytes are pending (at least one pull) before zlib runs: every
    // inflate call costs zlib a window update, so feeding it larger pieces keeps a stream of
    // small pulls close to the speed of one-call decompression.
    explicit KwZlibStream(unsigned bufferSize, unsigned gatherSize = 0);
    virtual ~KwZlibStream();
    KwZlibStream(const KwZlibStream&) = delete;
    KwZlibStream& operator=(const KwZlibStream&) = delete;

    State GetState() const { return m_state; }
    // How the last inflation ended: Z_OK while it runs (or none ran), Z_STREAM_END after a clean
    // end, otherwise the zlib code of the failure (Z_BUF_ERROR when the compressed data stopped
    // short, Z_DATA_ERROR for damaged data). Kept after InflateEnd until the next InflateInit.
    int GetInflateResult() const { return m_inflateResult; }
    bool InflateFailed() const { return m_inflateResult != Z_OK && m_inflateResult != Z_STREAM_END; }

    void DeflateInit();
    void DeflateWrite(const void* data, unsigned count, KwOutStream* target);
    void DeflateFinish(KwOutStream* target);
    void InflateInit();
    int InflateRead(void* buffer, unsigned count, KwInStream* source);
    void InflateEnd();
    // Ends whatever zlib stream is open, raising nothing; for callers unwinding from a failure.
    void Abandon() noexcept;

private:
    [[noreturn]] static void Fail(int code);
    void Need(bool allowed) const;
    void FlushOutput(KwOutStream* target);
    void Gather(KwInStream* source);

    z_stream m_z{};
    unsigned char* m_buffer = nullptr;
    unsigned m_bufferSize;
    unsigned m_gatherSize;
    State m_state = Idle;
    int m_inflateResult = Z_OK;
};
