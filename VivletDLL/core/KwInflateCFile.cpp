/*
 * Presents a forward-only decompressor as a seekable file. Reads and skips go through ReadSome,
 * which keeps m_position equal to the number of bytes the current inflater has produced. Moving
 * back means returning the source to m_start and building a new inflater. The const methods move
 * this shared state too, so even GetLength disturbs the source.
 */
#include "core/KwInflateCFile.h"

#include "core/KwInflateStream.h"
#include "core/KwStreamException.h"
#include "mfc/CException.h"

#include <climits>

namespace {
constexpr UINT kScratchSize = 1024;
}

template <class F>
auto KwInflateCFile::AsFileException(F&& f) const
{
    try {
        return f();
    } catch (KwStreamException* e) {
        // Takes over the heap exception so that its text lives until the file exception is built,
        // and is freed as the throw unwinds.
        std::unique_ptr<KwStreamException> owned(e);
        AfxThrowFileException(e->GetCode(), -1, e->GetText());
    }
}

KwInflateCFile::KwInflateCFile(KwInFileStream* source)
    : m_source(source)
{
    // Taken before the inflater pulls any input, since Restart must return to the first compressed
    // byte.
    m_start = AsFileException([&] { return source->stGetPosition(); });
    m_inflater = std::make_unique<KwInflateStream>(source);
}

// Defined here because unique_ptr needs the complete KwInflateStream to delete it.
KwInflateCFile::~KwInflateCFile() = default;

UINT KwInflateCFile::ReadSome(void* buffer, UINT count) const
{
    int got = AsFileException([&] { return m_inflater->stRead(buffer, count); });
    m_position += static_cast<ULONGLONG>(got);
    return static_cast<UINT>(got);
}

UINT KwInflateCFile::Read(void* lpBuf, UINT nCount)
{
    return ReadSome(lpBuf, nCount);
}

void KwInflateCFile::Skip(ULONGLONG count) const
{
    unsigned char scratch[kScratchSize];
    while (count > 0) {
        UINT got = ReadSome(scratch, count < kScratchSize ? UINT(count) : kScratchSize);
        // Data that ends early stops the skip, which is what lets GetLength ask for ULLONG_MAX
        // bytes.
        if (got == 0)
            break;
        count -= got;
    }
}

void KwInflateCFile::Restart() const
{
    AsFileException([&] { return m_source->stSeek(long(m_start), 0); });
    m_inflater = std::make_unique<KwInflateStream>(m_source);
    m_position = 0;
}

ULONGLONG KwInflateCFile::Seek(LONGLONG lOff, UINT nFrom)
{
    LONGLONG target;
    switch (nFrom) {
    case begin: target = lOff; break;
    case current: target = LONGLONG(m_position) + lOff; break;
    case end: target = LONGLONG(GetLength()) + lOff; break;
    default: AfxThrowFileException(-1, -1);
    }
    // From position 60, a target of 50 restarts and skips 50 bytes, while 90 just skips 30. A
    // target below 0 ends at 0 and one past the end stops at the end, so the result may differ
    // from the request.
    if (target < LONGLONG(m_position)) {
        Restart();
        if (target > 0)
            Skip(ULONGLONG(target));
    } else {
        Skip(ULONGLONG(target) - m_position);
    }
    return m_position;
}

ULONGLONG KwInflateCFile::GetLength() const
{
    if (m_length < 0) {
        // Measuring runs the inflater to its end, so the reader's place is saved and reached again
        // by a restart and a skip.
        ULONGLONG kept = m_position;
        Skip(ULLONG_MAX);
        m_length = LONGLONG(m_position);
        Restart();
        Skip(kept);
    }
    return ULONGLONG(m_length);
}

void KwInflateCFile::Write(const void*, UINT)
{
    AfxThrowFileException(-1, -1);
}

int KwInflateCFile::GetInflateResult() const
{
    return m_inflater->GetInflateResult();
}
