/*
 * Pumps whole streams through the inherited zlib layer in pieces of at most 100 bytes held on the
 * stack. Each call opens a zlib stream, loops until the limit or the end of the data, and closes
 * it again, so one object serves one call at a time.
 */
#include "core/KwZlibCodec.h"

#include "core/KwStream.h"

#include <climits>

namespace {
constexpr unsigned kBufferSize = 113;
constexpr unsigned kChunk = 100;

// Needs done below wanted unless wanted is 0, or the subtraction wraps. A count of 250 gives
// pieces of 100, 100 and 50.
unsigned NextChunk(unsigned wanted, unsigned done)
{
    if (wanted == 0 || wanted - done > kChunk)
        return kChunk;
    return wanted - done;
}
}

KwZlibCodec::KwZlibCodec()
    : KwZlibStream(kBufferSize)
{
}

// A failure of either stream leaves the codec idle, ready for the next call.
int KwZlibCodec::Uncompress(KwOutStream* target, KwInStream* source, unsigned count)
{
    // Stands outside the try: when a zlib stream is already open this throws, and that stream must
    // not be abandoned.
    InflateInit();
    unsigned done = 0;
    try {
        unsigned char chunk[kChunk];
        while ((count == 0 || done < count) && done < INT_MAX - kChunk) {
            int got = InflateRead(chunk, NextChunk(count, done), source);
            if (got <= 0)
                break;
            target->stWrite(chunk, static_cast<unsigned>(got));
            done += static_cast<unsigned>(got);
        }
    } catch (...) {
        Abandon();
        throw;
    }
    InflateEnd();
    return static_cast<int>(done);
}

int KwZlibCodec::Compress(KwOutStream* target, KwInStream* source, unsigned count)
{
    DeflateInit();
    unsigned done = 0;
    try {
        unsigned char chunk[kChunk];
        while ((count == 0 || done < count) && done < INT_MAX - kChunk) {
            unsigned wanted = NextChunk(count, done);
            int got = source->stRead(chunk, wanted);
            if (got <= 0)
                break;
            unsigned n = unsigned(got) < wanted ? unsigned(got) : wanted;
            DeflateWrite(chunk, n, target);
            done += n;
        }
        DeflateFinish(target);
    } catch (...) {
        Abandon();
        throw;
    }
    return static_cast<int>(done);
}
