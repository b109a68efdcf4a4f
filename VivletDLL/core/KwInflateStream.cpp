#include "core/KwInflateStream.h"

#include "core/KwStreamException.h"

namespace {
// Compressed input is pulled from the source in pieces of this size, and gathered up to the
// second size before zlib runs over it.
constexpr unsigned kPullSize = 100;
constexpr unsigned kGatherSize = 32000;
}

KwInflateStream::KwInflateStream(KwInStream* source)
    : KwZlibStream(kPullSize, kGatherSize), m_source(source)
{
    InflateInit();
}

KwInflateStream::~KwInflateStream()
{
    try {
        InflateEnd();
    } catch (const KwStreamException&) {
        // Ending only frees zlib's state; there is nobody left to tell.
    }
}

int KwInflateStream::stRead(void* buffer, unsigned count)
{
    return InflateRead(buffer, count, m_source);
}
