// Compresses what is written to it into a zlib stream on its target.
#pragma once

#include "core/KwStream.h"
#include "core/KwZlibStream.h"

class KwDeflateStream : public KwZlibStream, public KwOutStream {
public:
    // The target is not owned and must outlive the stream.
    explicit KwDeflateStream(KwOutStream* target);
    // Finishes the zlib stream on the target unless Finish did; a failure then is swallowed, so a
    // caller that must know calls Finish.
    ~KwDeflateStream() override;

    // Returns 0.
    int stWrite(const void* buffer, unsigned count) override;
    // Writes the rest of the data and the end of the zlib stream to the target; failures raise.
    // Later writes raise code -11.
    void Finish();

private:
    KwOutStream* m_target;
};
