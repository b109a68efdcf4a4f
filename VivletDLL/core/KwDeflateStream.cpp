#include "core/KwDeflateStream.h"

#include "core/KwStreamException.h"

namespace {
// Compressed output goes to the target in pieces of at most this size.
constexpr unsigned kPieceSize = 100;
}

KwDeflateStream::KwDeflateStream(KwOutStream* target)
    : KwZlibStream(kPieceSize), m_target(target)
{
    DeflateInit();
}

KwDeflateStream::~KwDeflateStream()
{
    if (GetState() != Deflating)
        return;
    try {
        DeflateFinish(m_target);
    } catch (const KwStreamException&) {
    } catch (KwStreamException* e) {
        delete e;
    } catch (...) {
        // A destructor must not throw, whatever the target raises.
    }
}

int KwDeflateStream::stWrite(const void* buffer, unsigned count)
{
    DeflateWrite(buffer, count, m_target);
    return 0;
}

void KwDeflateStream::Finish()
{
    DeflateFinish(m_target);
}
