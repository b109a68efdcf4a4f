// Whole-stream compression and decompression from one stream into another.
#pragma once

#include "core/KwZlibStream.h"

class KwInStream;
class KwOutStream;

class KwCodec {
public:
    virtual ~KwCodec() = default;
    virtual int Uncompress(KwOutStream* target, KwInStream* source, unsigned count) = 0;
    virtual int Compress(KwOutStream* target, KwInStream* source, unsigned count) = 0;
};

class KwZlibCodec : public KwZlibStream, public KwCodec {
public:
    KwZlibCodec();
    ~KwZlibCodec() override = default;

    // Inflates from the source until count bytes came out (0: no limit) or the zlib stream ended;
    // returns the bytes produced. GetInflateResult tells a clean end from damaged data.
    int Uncompress(KwOutStream* target, KwInStream* source, unsigned count) override;
    // Deflates count bytes of the source (0: all of it) into a complete zlib stream; returns the
    // bytes taken from the source.
    int Compress(KwOutStream* target, KwInStream* source, unsigned count) override;
};
