// Decompresses a zlib stream while a reader takes bytes from it. Damaged or truncated data ends the
// stream at the damage; GetInflateResult then tells such an end from a clean one.
#pragma once

#include "core/KwStream.h"
#include "core/KwZlibStream.h"

class KwInflateStream : public KwZlibStream, public KwInStream {
public:
    // The source is not owned and must outlive the stream.
    explicit KwInflateStream(KwInStream* source);
    ~KwInflateStream() override;

    // Bytes produced; 0 once the stream has ended.
    int stRead(void* buffer, unsigned count) override;

private:
    KwInStream* m_source;
};
