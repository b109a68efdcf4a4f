// Inflates arbitrary bytes through the stream (caller reads of varying size) and through the codec,
// and checks that both agree on the bytes produced and on how the data ended.
#include "core/KwInflateStream.h"
#include "core/KwMemoryStream.h"
#include "core/KwZlibCodec.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {
constexpr unsigned kOutputCap = 8u << 20;

class CountingSink : public KwOutStream {
public:
    int stWrite(const void*, unsigned count) override
    {
        total += count;
        return 0;
    }
    unsigned total = 0;
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte drives the read sizes and the rest is the compressed data, so an input
    // replays the same reads.
    unsigned seed = data[0];
    KwMemoryStream source(data + 1, size - 1);
    KwInflateStream inflater(&source);
    std::vector<unsigned char> buffer(70000);
    unsigned total = 0;
    for (;;) {
        seed = seed * 1103515245u + 12345u;
        // Large reads ask for 65536 to 69535 bytes, which fits the 70000-byte buffer; the others
        // ask for 0 to 299.
        unsigned want = (seed >> 16) % 5 == 0 ? 65536 + (seed >> 8) % 4000 : (seed >> 16) % 300;
        int got = inflater.stRead(buffer.data(), want);
        if (got < 0 || unsigned(got) > want)
            std::abort();
        total += unsigned(got);
        // Leaving here also spares the second, unlimited pass below from inflating a huge output.
        if (total > kOutputCap)
            return 0;
        // A read of 0 bytes returns 0 without saying anything about the end.
        if (got == 0 && want != 0)
            break;
    }
    // Once ended, the stream has to stay ended: a further read delivers nothing.
    if (inflater.stRead(buffer.data(), 100) != 0 || inflater.GetState() != KwZlibStream::InflateEnded)
        std::abort();

    KwMemoryStream again(data + 1, size - 1);
    CountingSink sink;
    KwZlibCodec codec;
    int produced = codec.Uncompress(&sink, &again, 0);
    if (unsigned(produced) != total || sink.total != total
        || codec.GetInflateResult() != inflater.GetInflateResult())
        std::abort();
    return 0;
}
