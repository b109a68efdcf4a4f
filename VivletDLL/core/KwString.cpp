// KwString buffers, sharing, assignment, concatenation, comparison and extraction.
#include "core/KwString.h"

#include "core/KwStringAlloc.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <new>

namespace {

// The shared empty buffer: never counted, never freed, never written.
struct {
    KwStringData header;
    char text[4];
} g_emptyBuffer = {{-2, 0, 0}, {0, 0, 0, 0}};

char* EmptyChars()
{
    return g_emptyBuffer.header.data();
}

} // namespace

// Reads the count that also marks the buffer's kind: 1 or more is the number of strings sharing
// it, -1 a locked buffer with a single owner, -2 the static empty buffer. atomic_ref needs a
// non-const object, hence the cast; nothing is written.
int32_t KwStringRefs(const KwStringData* data)
{
    return std::atomic_ref<int32_t>(const_cast<KwStringData*>(data)->nRefs).load(std::memory_order_acquire);
}

KwStringData* KwStringNewBuffer(int length)
{
    // Leaves room for the header and the final NUL, so the size sum cannot exceed INT_MAX.
    if (length < 0 || length > INT_MAX - static_cast<int>(sizeof(KwStringData)) - 1)
        KwThrowMemoryException();
    auto* data = static_cast<KwStringData*>(
        ::operator new(sizeof(KwStringData) + static_cast<size_t>(length) + 1, std::nothrow));
    if (!data)
        KwThrowMemoryException();
    data->nRefs = 1;
    // The length is set to the full size at once, although the characters are still unset; the
    // caller must fill them or correct the length.
    data->nDataLength = length;
    data->nAllocLength = length;
    data->data()[length] = 0;
    return data;
}

const KwString& KwGetEmptyString()
{
    // Never destroyed: the filter worker may still calculate while the process ends.
    static const KwString& empty = *new KwString;
    return empty;
}

// --- buffers ---

void KwString::Init()
{
    m_pchData = EmptyChars();
}

// Overwrites m_pchData without releasing it, so the string must be on the empty buffer or already
// released.
void KwString::AllocBuffer(int length)
{
    if (length == 0)
        Init();
    else
        m_pchData = KwStringNewBuffer(length)->data();
}

void KwString::Release(KwStringData* data)
{
    if (KwStringRefs(data) == -2)
        return;
    // fetch_sub gives the count before the subtraction: 2 leaves one owner, 1 was the last. A
    // locked buffer gives -1 and is freed too, as it has just one owner.
    if (std::atomic_ref<int32_t>(data->nRefs).fetch_sub(1, std::memory_order_acq_rel) <= 1)
        ::operator delete(data);
}

void KwString::Release()
{
    Release(GetData());
    Init();
}

// Moves this string onto a freshly made buffer; a locked string stays locked.
void KwString::Adopt(KwStringData* fresh)
{
    KwStringData* old = GetData();
    if (KwStringRefs(old) == -1 && fresh->nRefs != -2)
        fresh->nRefs = -1;
    // The old buffer goes last, after callers have copied from it, so their source text may lie
    // inside it.
    Release(old);
    m_pchData = fresh->data();
}

bool KwString::Owns(const char* text) const
{
    const KwStringData* data = GetData();
    // The upper bound is inclusive, so the place of the final NUL counts as well.
    return text >= m_pchData && text <= m_pchData + data->nAllocLength;
}

int KwString::SafeStrlen(const char* text)
{
    return text ? static_cast<int>(strlen(text)) : 0;
}

void KwString::CopyBeforeWrite()
{
    KwStringData* data = GetData();
    // Only a shared buffer is copied; a locked one is already private. The copy includes the NUL
    // but no spare room.
    if (KwStringRefs(data) > 1) {
        KwStringData* copy = KwStringNewBuffer(data->nDataLength);
        memcpy(copy->data(), m_pchData, static_cast<size_t>(data->nDataLength) + 1);
        Adopt(copy);
    }
}

// Makes room for text that will replace the whole content. The old characters may be dropped, and
// a buffer that is reused keeps its old length field, so the caller has to set both.
void KwString::AllocBeforeWrite(int length)
{
    KwStringData* data = GetData();
    int refs = KwStringRefs(data);
    if ((refs == 1 || refs == -1) && length <= data->nAllocLength)
        return;
    if (refs == -2 && length == 0)
        return;
    Release();
    AllocBuffer(length);
}

// Builds dest from copyLength characters starting at copyIndex, followed by extraLength unset
// ones. The range must lie within this string, and dest must hold no buffer of its own, since its
// pointer is overwritten.
void KwString::AllocCopy(KwString& dest, int copyLength, int copyIndex, int extraLength) const
{
    int total = copyLength + extraLength;
    if (total == 0) {
        dest.Init();
        return;
    }
    dest.AllocBuffer(total);
    memcpy(dest.m_pchData, m_pchData + copyIndex, static_cast<size_t>(copyLength));
}

// Replaces the whole content; the text may lie inside this string's own buffer.
void KwString::AssignCopy(int length, const char* text)
{
    KwStringData* data = GetData();
    int refs = KwStringRefs(data);
    // A private or locked buffer with enough room is reused, and memmove copes with overlap:
    // assigning 3 characters from offset 2 of "abcdef" gives "cde" with room for 6. A locked
    // buffer takes this branch for length 0 too, and so stays locked.
    if ((refs == 1 || refs == -1) && length <= data->nAllocLength) {
        if (length)
            memmove(m_pchData, text, static_cast<size_t>(length));
    } else if (length == 0) {
        Release();
        return;
    } else {
        KwStringData* fresh = KwStringNewBuffer(length);
        memcpy(fresh->data(), text, static_cast<size_t>(length));
        Adopt(fresh);
    }
    // Fetched again because Adopt may have replaced the buffer that data points to.
    GetData()->nDataLength = length;
    m_pchData[length] = 0;
}

void KwString::ConcatCopy(int length1, const char* text1, int length2, const char* text2)
{
    // Checked by subtraction, since the sum itself could overflow.
    if (length1 > INT_MAX - length2)
        KwThrowMemoryException();
    int total = length1 + length2;
    if (total == 0) {
        Init();
        return;
    }
    AllocBuffer(total);
    if (length1)
        memcpy(m_pchData, text1, static_cast<size_t>(length1));
    if (length2)
        memcpy(m_pchData + length1, text2, static_cast<size_t>(length2));
}

void KwString::ConcatInPlace(int length, const char* text)
{
    if (length == 0)
        return;
    KwStringData* data = GetData();
    int refs = KwStringRefs(data);
    // Comparing with the room minus the new length avoids an overflowing sum. A shared or static
    // buffer must not be written, so it takes the path below.
    if (refs <= 1 && refs != -2 && data->nDataLength <= data->nAllocLength - length) {
        memmove(m_pchData + data->nDataLength, text, static_cast<size_t>(length));
        data->nDataLength += length;
        m_pchData[data->nDataLength] = 0;
        return;
    }
    // A string that grows by appending gets room for half its length again, so that appending
    // n characters one at a time costs time in proportion to n.
    const int have = data->nDataLength;
    if (have > INT_MAX - length)
        KwThrowMemoryException();
    const int64_t limit = INT_MAX - static_cast<int64_t>(sizeof(KwStringData)) - 1;
    const int64_t wanted = static_cast<int64_t>(have) + length;
    // Appending 1 character to 10 asks for 15, so 4 more fit without allocating; appending 20 to 4
    // asks for exactly 24. The limit caps only the spare room, and KwStringNewBuffer raises if the
    // needed length itself is too big.
    const int64_t grown = std::max(wanted, std::min(static_cast<int64_t>(have) + have / 2, limit));
    KwStringData* fresh = KwStringNewBuffer(static_cast<int>(grown));
    memcpy(fresh->data(), m_pchData, static_cast<size_t>(have));
    memcpy(fresh->data() + have, text, static_cast<size_t>(length));
    // The new buffer's length field still holds its full capacity, so the real length and its NUL
    // are set here.
    fresh->nDataLength = have + length;
    fresh->data()[have + length] = 0;
    Adopt(fresh);
}

// --- construction and assignment ---

KwString::KwString()
{
    Init();
}

KwString::KwString(const KwString& src)
{
    KwStringData* data = src.GetData();
    // A counted buffer is simply shared. A locked one must stay private to its owner, so its text
    // is copied; an empty source leaves this string on the static buffer.
    if (KwStringRefs(data) >= 0) {
        m_pchData = src.m_pchData;
        // Relaxed order is enough, because the source's own reference keeps the buffer alive
        // meanwhile.
        std::atomic_ref<int32_t>(data->nRefs).fetch_add(1, std::memory_order_relaxed);
    } else {
        Init();
        AssignCopy(SafeStrlen(src.m_pchData), src.m_pchData);
    }
}

KwString::KwString(const char* text)
{
    Init();
    // A null pointer counts as length 0 and gives an empty string.
    AssignCopy(SafeStrlen(text), text);
}

KwString::KwString(const unsigned char* text) : KwString(reinterpret_cast<const char*>(text))
{
}

KwString::KwString(const char* text, int count)
{
    Init();
    // Exactly count bytes are taken, NULs among them, so the text must have that many. A count of
    // 0 or less gives an empty string.
    if (count > 0) {
        AllocBuffer(count);
        memcpy(m_pchData, text, static_cast<size_t>(count));
    }
}

KwString::KwString(char ch, int repeat)
{
    Init();
    if (repeat > 0) {
        AllocBuffer(repeat);
        memset(m_pchData, ch, static_cast<size_t>(repeat));
    }
}

KwString::~KwString()
{
    Release(GetData());
}

KwString& KwString::operator=(const KwString& src)
{
    if (m_pchData == src.m_pchData)
        return *this;
    KwStringData* mine = GetData();
    KwStringData* theirs = src.GetData();
    int myRefs = KwStringRefs(mine);
    int theirRefs = KwStringRefs(theirs);
    if (myRefs == -2 && theirRefs == -2)
        return *this;
    // Locked buffers are never shared: a locked target keeps its own, and a locked source is
    // copied from.
    if (myRefs == -1 || theirRefs == -1) {
        AssignCopy(theirs->nDataLength, src.m_pchData);
        return *this;
    }
    // The new reference is added before the old one is given up, so the source buffer cannot
    // vanish in between. The static empty buffer is not counted.
    if (theirRefs != -2)
        std::atomic_ref<int32_t>(theirs->nRefs).fetch_add(1, std::memory_order_relaxed);
    Release(mine);
    m_pchData = src.m_pchData;
    return *this;
}

KwString& KwString::operator=(const char* text)
{
    AssignCopy(SafeStrlen(text), text);
    return *this;
}

KwString& KwString::operator=(const unsigned char* text)
{
    return *this = reinterpret_cast<const char*>(text);
}

KwString& KwString::operator=(char ch)
{
    // The length is 1 even for a NUL character.
    AssignCopy(1, &ch);
    return *this;
}

void KwString::Empty()
{
    KwStringData* data = GetData();
    if (data->nDataLength == 0)
        return;
    // A locked string keeps its buffer and room; another gives its buffer up and moves to the
    // static empty one.
    if (KwStringRefs(data) == -1) {
        data->nDataLength = 0;
        m_pchData[0] = 0;
    } else {
        Release();
    }
}

void KwString::SetAt(int index, char ch)
{
    // Detaches from other strings first, so that they do not see the change. The index is not
    // checked and must lie below the length, so an empty string has no valid one.
    CopyBeforeWrite();
    m_pchData[index] = ch;
}

// --- concatenation ---

KwString& KwString::operator+=(const char* text)
{
    ConcatInPlace(SafeStrlen(text), text);
    return *this;
}

KwString& KwString::operator+=(char ch)
{
    ConcatInPlace(1, &ch);
    return *this;
}

KwString& KwString::operator+=(const KwString& src)
{
    // Appending a string to itself works, as its old buffer lives until the characters are copied.
    // The stored length is used, so inner NULs are kept.
    ConcatInPlace(src.GetLength(), src.m_pchData);
    return *this;
}

KwString operator+(const KwString& a, const KwString& b)
{
    KwString s;
    // The result starts on the static empty buffer, so ConcatCopy can replace its pointer without
    // losing a buffer.
    s.ConcatCopy(a.GetLength(), a.m_pchData, b.GetLength(), b.m_pchData);
    return s;
}

KwString operator+(const KwString& a, const char* b)
{
    KwString s;
    s.ConcatCopy(a.GetLength(), a.m_pchData, KwString::SafeStrlen(b), b);
    return s;
}

KwString operator+(const char* a, const KwString& b)
{
    KwString s;
    s.ConcatCopy(KwString::SafeStrlen(a), a, b.GetLength(), b.m_pchData);
    return s;
}

KwString operator+(const KwString& a, char b)
{
    KwString s;
    s.ConcatCopy(a.GetLength(), a.m_pchData, 1, &b);
    return s;
}

KwString operator+(char a, const KwString& b)
{
    KwString s;
    s.ConcatCopy(1, &a, b.GetLength(), b.m_pchData);
    return s;
}

// --- extraction ---

KwString KwString::Mid(int first, int count) const
{
    int length = GetLength();
    if (first < 0)
        first = 0;
    if (count < 0)
        count = 0;
    if (first > length)
        first = length;
    // Clamping first beforehand keeps the subtraction from going negative, and no sum can
    // overflow. On "hello", Mid(3, 10) becomes 3 and 2 and gives "lo", while Mid(7, 2) becomes 5
    // and 0 and gives an empty string.
    if (count > length - first)
        count = length - first;
    KwString dest;
    AllocCopy(dest, count, first, 0);
    return dest;
}

KwString KwString::Mid(int first) const
{
    // A negative start counts as 0 here too, so the whole string is returned. A start past the end
    // makes the count negative, which the other Mid turns into 0.
    return Mid(first, GetLength() - (first < 0 ? 0 : first));
}

KwString KwString::Left(int count) const
{
    return Mid(0, count);
}

KwString KwString::Right(int count) const
{
    int length = GetLength();
    if (count < 0)
        count = 0;
    // Clamped before the subtraction, so Right(10) of a 5-character string starts at 0 instead of
    // -5.
    if (count > length)
        count = length;
    return Mid(length - count, count);
}

KwString KwString::SpanIncluding(const char* set) const
{
    // The scan stops at the first character outside the set or at a NUL: "123abc" with the digits
    // as the set gives "123".
    return Left(static_cast<int>(strspn(m_pchData, set)));
}

KwString KwString::SpanExcluding(const char* set) const
{
    // With no character of the set present, the scan runs to the first NUL; "key=val" with "="
    // gives "key".
    return Left(static_cast<int>(strcspn(m_pchData, set)));
}
