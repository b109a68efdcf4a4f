/*
 * Implements text strings whose copies share one reference-counted buffer until one of them is
 * changed. A header with the count, length and capacity sits in front of the characters that
 * m_pchData points to. Changing methods either make the buffer their own first, through
 * CopyBeforeWrite, AllocBeforeWrite or GetBuffer, or build a new string and assign it. Whoever
 * writes the text also keeps the stored length and the closing zero in step. Strings without text
 * normally share one static block, which is not counted, written to or freed.
 */
#include "mfc/CString.h"

#include "mfc/CArchive.h"
#include "mfc/CException.h"
#include "win32/CodePage.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Builds the shared block in static storage, with one extra byte for the closing zero. Its count
// of -1 makes the tests for more than one holder fail, and its capacity of 0 sends text that needs
// room to a new buffer. Other methods recognise it by address.
CString::StringData* CString::EmptyData()
{
    static StringData* empty = [] {
        alignas(StringData) static unsigned char storage[sizeof(StringData) + 1];
        auto* d = new (storage) StringData{{-1}, 0, 0};
        d->chars()[0] = '\0';
        return d;
    }();
    return empty;
}

static int SafeLength(LPCSTR lpsz)
{
    if (!lpsz)
        return 0;
    size_t n = std::strlen(lpsz);
    // The margin below INT_MAX is the one AllocBuffer uses, and it keeps the cast to int in range.
    if (n > INT_MAX - 64)
        AfxThrowMemoryException();
    return static_cast<int>(n);
}

static int CheckedSum(int a, int b)
{
    // Compares by subtraction, because a + b could itself overflow. With b at 1000, an a of
    // 2147483000 exceeds the limit of 2147482583 and throws.
    if (a > INT_MAX - 64 - b)
        AfxThrowMemoryException();
    return a + b;
}

// Gives one byte for each unit, with '?' where there is no ANSI character, so the caller can size
// its buffer by counting units.
static char ToCp1252(unsigned short wc)
{
    int ansi = AnsiFromCodePoint(wc);
    return ansi < 0 ? '?' : static_cast<char>(ansi);
}

CString::CString()
    : m_pchData(EmptyData()->chars())
{
}

CString::CString(const CString& stringSrc)
    : m_pchData(stringSrc.m_pchData)
{
    StringData* d = Data();
    // The static block has no real count, so only allocated buffers gain a holder.
    if (d != EmptyData())
        d->nRefs.fetch_add(1);
}

CString::CString(char ch, int nRepeat)
    : m_pchData(EmptyData()->chars())
{
    if (nRepeat > 0) {
        AllocBuffer(nRepeat);
        std::memset(m_pchData, ch, static_cast<size_t>(nRepeat));
    }
}

CString::CString(LPCSTR lpsz)
    : m_pchData(EmptyData()->chars())
{
    int n = SafeLength(lpsz);
    if (n) {
        AllocBuffer(n);
        std::memcpy(m_pchData, lpsz, static_cast<size_t>(n));
    }
}

CString::CString(LPCSTR lpch, int nLength)
    : m_pchData(EmptyData()->chars())
{
    if (lpch && nLength > 0) {
        AllocBuffer(nLength);
        std::memcpy(m_pchData, lpch, static_cast<size_t>(nLength));
    }
}

CString::CString(const unsigned char* psz)
    : CString(reinterpret_cast<LPCSTR>(psz))
{
}

// The member must point at the shared block first, because the assignment inspects and releases
// the current buffer.
CString::CString(const unsigned short* lpsz)
    : m_pchData(EmptyData()->chars())
{
    *this = lpsz;
}

CString::~CString()
{
    Release();
}

void CString::Release()
{
    StringData* d = Data();
    // fetch_sub returns the count before the decrement, so 1 means this was the last holder.
    if (d != EmptyData() && d->nRefs.fetch_sub(1) == 1)
        std::free(d);
    m_pchData = EmptyData()->chars();
}

// Overwrites m_pchData without releasing it, so it is for strings that hold the shared block. The
// length is set to nLen at once, and the caller must then fill in the characters.
void CString::AllocBuffer(int nLen)
{
    if (nLen == 0) {
        m_pchData = EmptyData()->chars();
        return;
    }
    if (nLen < 0 || nLen > INT_MAX - 64)
        AfxThrowMemoryException();
    void* p = std::malloc(sizeof(StringData) + static_cast<size_t>(nLen) + 1);
    if (!p)
        AfxThrowMemoryException();
    auto* d = new (p) StringData{{1}, nLen, nLen};
    d->chars()[nLen] = '\0';
    m_pchData = d->chars();
}

// Makes the buffer this string's own with room for nLen characters, without keeping the text.
void CString::AllocBeforeWrite(int nLen)
{
    StringData* d = Data();
    // A buffer with a single holder and enough capacity is kept, with its old length; the caller
    // sets the new length and closing zero.
    if (d->nRefs.load() > 1 || nLen > d->nAllocLength || d == EmptyData()) {
        if (nLen == 0) {
            Release();
            return;
        }
        CString fresh;
        // Allocated before the old buffer is released, so a failure leaves the string intact.
        fresh.AllocBuffer(nLen);
        Release();
        m_pchData = fresh.m_pchData;
        // Ownership has passed to this string; without the reset, the destructor of fresh would
        // release the same buffer.
        fresh.m_pchData = EmptyData()->chars();
    }
}

void CString::AssignCopy(int nSrcLen, LPCSTR lpszSrcData)
{
    if (nSrcLen == 0) {
        Empty();
        return;
    }
    // This happens when a string is assigned its own text from the third character on.
    // AllocBeforeWrite might free that source, and memcpy does not allow overlap, so the part is
    // copied out first.
    if (lpszSrcData >= m_pchData && lpszSrcData <= m_pchData + GetAllocLength()) {
        // The source lies inside this string's own buffer.
        *this = CString(lpszSrcData, nSrcLen);
        return;
    }
    AllocBeforeWrite(nSrcLen);
    std::memcpy(m_pchData, lpszSrcData, static_cast<size_t>(nSrcLen));
    Data()->nDataLength = nSrcLen;
    m_pchData[nSrcLen] = '\0';
}

void CString::CopyBeforeWrite()
{
    StringData* d = Data();
    if (d->nRefs.load() > 1) {
        CString fresh;
        fresh.AllocBuffer(d->nDataLength);
        // The extra byte carries the closing zero.
        std::memcpy(fresh.m_pchData, m_pchData, static_cast<size_t>(d->nDataLength) + 1);
        // After the swap, fresh holds the shared buffer, and its destructor gives up this string's
        // share.
        std::swap(m_pchData, fresh.m_pchData);
    }
}

void CString::Empty()
{
    Release();
}

// The index is not checked here or in SetAt; the caller keeps it within the text.
char CString::GetAt(int nIndex) const
{
    return m_pchData[nIndex];
}

void CString::SetAt(int nIndex, char ch)
{
    CopyBeforeWrite();
    m_pchData[nIndex] = ch;
}

const CString& CString::operator=(const CString& stringSrc)
{
    // Also covers self-assignment, where there is nothing to count or release.
    if (m_pchData == stringSrc.m_pchData)
        return *this;
    StringData* src = stringSrc.Data();
    if (src != EmptyData())
        src->nRefs.fetch_add(1);
    Release();
    m_pchData = stringSrc.m_pchData;
    return *this;
}

const CString& CString::operator=(char ch)
{
    AssignCopy(1, &ch);
    return *this;
}

const CString& CString::operator=(LPCSTR lpsz)
{
    AssignCopy(SafeLength(lpsz), lpsz);
    return *this;
}

const CString& CString::operator=(const unsigned char* psz)
{
    return *this = reinterpret_cast<LPCSTR>(psz);
}

const CString& CString::operator=(const unsigned short* lpsz)
{
    int n = 0;
    if (lpsz)
        while (lpsz[n])
            ++n;
    if (n == 0) {
        Empty();
        return *this;
    }
    AllocBeforeWrite(n);
    for (int i = 0; i < n; ++i)
        m_pchData[i] = ToCp1252(lpsz[i]);
    m_pchData[n] = '\0';
    Data()->nDataLength = n;
    return *this;
}

void CString::ConcatInPlace(int nSrcLen, LPCSTR lpszSrcData)
{
    if (nSrcLen == 0)
        return;
    StringData* d = Data();
    // With length 5 and capacity 8, three more characters fit in place, while four lead to a new
    // buffer of exactly 9. Concat finishes before the old buffer is released, so the source may
    // lie inside it.
    if (d->nRefs.load() > 1 || d->nDataLength + nSrcLen > d->nAllocLength) {
        *this = Concat(d->nDataLength, m_pchData, nSrcLen, lpszSrcData);
        return;
    }
    // The source may be this string's own text, as when a string is appended to itself.
    std::memmove(m_pchData + d->nDataLength, lpszSrcData, static_cast<size_t>(nSrcLen));
    d->nDataLength += nSrcLen;
    m_pchData[d->nDataLength] = '\0';
}

CString CString::Concat(int nLen1, LPCSTR p1, int nLen2, LPCSTR p2)
{
    CString s;
    // A total of 0 leaves s on the shared block, and one that is too large throws before anything
    // is allocated.
    int total = CheckedSum(nLen1, nLen2);
    if (total) {
        s.AllocBuffer(total);
        std::memcpy(s.m_pchData, p1, static_cast<size_t>(nLen1));
        std::memcpy(s.m_pchData + nLen1, p2, static_cast<size_t>(nLen2));
    }
    return s;
}

const CString& CString::operator+=(const CString& string)
{
    ConcatInPlace(string.GetLength(), string.m_pchData);
    return *this;
}

const CString& CString::operator+=(char ch)
{
    ConcatInPlace(1, &ch);
    return *this;
}

const CString& CString::operator+=(LPCSTR lpsz)
{
    ConcatInPlace(SafeLength(lpsz), lpsz);
    return *this;
}

CString operator+(const CString& string1, const CString& string2)
{
    return CString::Concat(string1.GetLength(), string1.m_pchData, string2.GetLength(), string2.m_pchData);
}

CString operator+(const CString& string, char ch)
{
    return CString::Concat(string.GetLength(), string.m_pchData, 1, &ch);
}

CString operator+(char ch, const CString& string)
{
    return CString::Concat(1, &ch, string.GetLength(), string.m_pchData);
}

CString operator+(const CString& string, LPCSTR lpsz)
{
    return CString::Concat(string.GetLength(), string.m_pchData, SafeLength(lpsz), lpsz);
}

CString operator+(LPCSTR lpsz, const CString& string)
{
    return CString::Concat(SafeLength(lpsz), lpsz, string.GetLength(), string.m_pchData);
}

static int FoldAscii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

int CString::Compare(LPCSTR lpsz) const
{
    return std::strcmp(m_pchData, lpsz ? lpsz : "");
}

// Compares unsigned bytes, so characters above 0x7F sort after ASCII, and folds only A to Z. "ABc"
// against "abD" gives -1, from 'c' less 'd'. If the other text ends first, the difference is
// already non-zero, so testing *a for the end is enough.
int CString::CompareNoCase(LPCSTR lpsz) const
{
    const unsigned char* a = reinterpret_cast<const unsigned char*>(m_pchData);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(lpsz ? lpsz : "");
    for (;; ++a, ++b) {
        int d = FoldAscii(*a) - FoldAscii(*b);
        if (d != 0 || *a == 0)
            return d;
    }
}

int CString::Collate(LPCSTR lpsz) const
{
    return Compare(lpsz);
}

int CString::CollateNoCase(LPCSTR lpsz) const
{
    return CompareNoCase(lpsz);
}

CString CString::Mid(int nFirst, int nCount) const
{
    int len = GetLength();
    // Out-of-range arguments are cut to fit: Mid(3, 10) of "hello" becomes start 3, count 2 and
    // gives "lo". The start is clamped first because the limit on the count depends on it.
    nFirst = std::clamp(nFirst, 0, len);
    nCount = std::clamp(nCount, 0, len - nFirst);
    // Taking the whole text shares the buffer instead of copying it.
    if (nFirst == 0 && nCount == len)
        return *this;
    return CString(m_pchData + nFirst, nCount);
}

CString CString::Mid(int nFirst) const
{
    return Mid(nFirst, GetLength());
}

CString CString::Left(int nCount) const
{
    return Mid(0, nCount);
}

CString CString::Right(int nCount) const
{
    int len = GetLength();
    // Clamped before the start is derived from it: asking for 9 of 5 characters gives start 0, not
    // -4.
    nCount = std::clamp(nCount, 0, len);
    return Mid(len - nCount, nCount);
}

CString CString::SpanIncluding(LPCSTR lpszCharSet) const
{
    return Left(static_cast<int>(std::strspn(m_pchData, lpszCharSet ? lpszCharSet : "")));
}

CString CString::SpanExcluding(LPCSTR lpszCharSet) const
{
    // A null set excludes nothing, so the whole text is returned, whereas SpanIncluding returns an
    // empty string for one.
    return Left(static_cast<int>(std::strcspn(m_pchData, lpszCharSet ? lpszCharSet : "")));
}

void CString::MakeUpper()
{
    CopyBeforeWrite();
    // Changes ASCII letters only and stops at the first zero byte.
    for (char* p = m_pchData; *p; ++p)
        if (*p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - ('a' - 'A'));
}

void CString::MakeLower()
{
    CopyBeforeWrite();
    for (char* p = m_pchData; *p; ++p)
        if (*p >= 'A' && *p <= 'Z')
            *p = static_cast<char>(*p + ('a' - 'A'));
}

void CString::MakeReverse()
{
    CopyBeforeWrite();
    std::reverse(m_pchData, m_pchData + GetLength());
}

static bool IsSpace(char c)
{
    // The range from tab to carriage return also takes in line feed, vertical tab and form feed.
    // The test does not depend on the locale.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The length bound stops the scan when each character matches, so a string of blanks is counted
// whole and then trimmed to nothing.
template <class Pred>
static int LeadingCount(LPCSTR s, int len, Pred pred)
{
    int n = 0;
    while (n < len && pred(s[n]))
        ++n;
    return n;
}

template <class Pred>
static int TrailingCount(LPCSTR s, int len, Pred pred)
{
    int n = 0;
    while (n < len && pred(s[len - 1 - n]))
        ++n;
    return n;
}

void CString::TrimRight()
{
    // For "ab" followed by two blanks, n is 2 and Delete(2, 2) leaves "ab". With n at 0, the
    // buffer stays shared.
    if (int n = TrailingCount(m_pchData, GetLength(), IsSpace))
        Delete(GetLength() - n, n);
}

void CString::TrimLeft()
{
    if (int n = LeadingCount(m_pchData, GetLength(), IsSpace))
        Delete(0, n);
}

void CString::TrimRight(char chTarget)
{
    if (int n = TrailingCount(m_pchData, GetLength(), [=](char c) { return c == chTarget; }))
        Delete(GetLength() - n, n);
}

void CString::TrimLeft(char chTarget)
{
    if (int n = LeadingCount(m_pchData, GetLength(), [=](char c) { return c == chTarget; }))
        Delete(0, n);
}

void CString::TrimRight(LPCSTR lpszTargets)
{
    // strchr also matches the closing zero of the set, so a zero character is ruled out first. A
    // null set trims nothing.
    auto in = [=](char c) { return c != '\0' && lpszTargets && std::strchr(lpszTargets, c); };
    if (int n = TrailingCount(m_pchData, GetLength(), in))
        Delete(GetLength() - n, n);
}

void CString::TrimLeft(LPCSTR lpszTargets)
{
    auto in = [=](char c) { return c != '\0' && lpszTargets && std::strchr(lpszTargets, c); };
    if (int n = LeadingCount(m_pchData, GetLength(), in))
        Delete(0, n);
}

int CString::Replace(char chOld, char chNew)
{
    // Searching first avoids a private copy when nothing will change.
    if (chOld == chNew || Find(chOld) < 0)
        return 0;
    CopyBeforeWrite();
    int count = 0;
    for (int i = 0; i < GetLength(); ++i)
        if (m_pchData[i] == chOld) {
            m_pchData[i] = chNew;
            ++count;
        }
    return count;
}

int CString::Replace(LPCSTR lpszOld, LPCSTR lpszNew)
{
    int oldLen = SafeLength(lpszOld);
    // An empty search text would match at each position without moving start forward.
    if (oldLen == 0)
        return 0;
    int newLen = SafeLength(lpszNew);
    CString result;
    int count = 0;
    int start = 0;
    // Matches do not overlap, and replacements are not searched again: replacing "aa" with "b" in
    // "aaa" gives "ba" and a count of 1. The result is built apart, so both arguments may point
    // into this string's text.
    for (int at; (at = Find(lpszOld, start)) >= 0; start = at + oldLen) {
        result += Mid(start, at - start);
        result.ConcatInPlace(newLen, lpszNew);
        ++count;
    }
    if (count) {
        result += Mid(start);
        *this = result;
    }
    return count;
}

int CString::Remove(char chRemove)
{
    CopyBeforeWrite();
    int len = GetLength();
    // std::remove slides the kept characters down and returns their new end: taking 'a' out of
    // "banana" leaves "bnn" and a removed count of 3.
    char* end = std::remove(m_pchData, m_pchData + len, chRemove);
    int removed = static_cast<int>(m_pchData + len - end);
    if (removed) {
        *end = '\0';
        Data()->nDataLength = len - removed;
    }
    return removed;
}

int CString::Insert(int nIndex, char ch)
{
    return Insert(nIndex, CString(ch));
}

int CString::Insert(int nIndex, LPCSTR pstr)
{
    int n = SafeLength(pstr);
    // A negative index inserts at the front, and one past the end appends.
    nIndex = std::clamp(nIndex, 0, GetLength());
    if (n)
        *this = Left(nIndex) + CString(pstr, n) + Mid(nIndex);
    return GetLength();
}

int CString::Delete(int nIndex, int nCount)
{
    int len = GetLength();
    if (nIndex < 0)
        nIndex = 0;
    if (nCount > 0 && nIndex < len) {
        nCount = std::min(nCount, len - nIndex);
        CopyBeforeWrite();
        // Moves the tail together with its closing zero. Delete(2, 3) on "abcdef" moves two bytes,
        // 'f' and the zero, and leaves "abf".
        std::memmove(m_pchData + nIndex, m_pchData + nIndex + nCount, static_cast<size_t>(len - nIndex - nCount) + 1);
        Data()->nDataLength = len - nCount;
    }
    return GetLength();
}

int CString::Find(char ch) const
{
    return Find(ch, 0);
}

int CString::Find(char ch, int nStart) const
{
    if (nStart < 0 || nStart >= GetLength())
        return -1;
    // Searches by stored length and so looks past embedded zero characters, where ReverseFind and
    // the substring search stop.
    const void* p = std::memchr(m_pchData + nStart, ch, static_cast<size_t>(GetLength() - nStart));
    return p ? static_cast<int>(static_cast<const char*>(p) - m_pchData) : -1;
}

int CString::Find(LPCSTR lpszSub) const
{
    return Find(lpszSub, 0);
}

int CString::Find(LPCSTR lpszSub, int nStart) const
{
    // A start equal to the length is allowed, so an empty lpszSub is found at the very end.
    if (!lpszSub || nStart < 0 || nStart > GetLength())
        return -1;
    const char* p = std::strstr(m_pchData + nStart, lpszSub);
    return p ? static_cast<int>(p - m_pchData) : -1;
}

int CString::ReverseFind(char ch) const
{
    const char* p = std::strrchr(m_pchData, ch);
    return p ? static_cast<int>(p - m_pchData) : -1;
}

int CString::FindOneOf(LPCSTR lpszCharSet) const
{
    const char* p = std::strpbrk(m_pchData, lpszCharSet ? lpszCharSet : "");
    return p ? static_cast<int>(p - m_pchData) : -1;
}

void CString::Format(LPCSTR lpszFormat, ...)
{
    va_list args;
    va_start(args, lpszFormat);
    FormatV(lpszFormat, args);
    va_end(args);
}

void CString::FormatV(LPCSTR lpszFormat, va_list argList)
{
    va_list measure;
    // The measuring pass uses up its argument list, so it works on a copy and leaves argList for
    // the pass that writes.
    va_copy(measure, argList);
    int n = std::vsnprintf(nullptr, 0, lpszFormat, measure);
    va_end(measure);
    if (n <= 0) {
        Empty();
        return;
    }
    // Formatted apart from the current text, because an argument may point into it.
    CString result;
    result.AllocBuffer(n);
    std::vsnprintf(result.m_pchData, static_cast<size_t>(n) + 1, lpszFormat, argList);
    *this = result;
}

LPSTR CString::GetBuffer(int nMinBufLength)
{
    StringData* d = Data();
    if (d->nRefs.load() > 1 || nMinBufLength > d->nAllocLength) {
        int len = d->nDataLength;
        CString fresh;
        fresh.AllocBuffer(std::max(nMinBufLength, len));
        std::memcpy(fresh.m_pchData, m_pchData, static_cast<size_t>(len) + 1);
        // AllocBuffer set the length to the full capacity; this restores the length of the text. A
        // caller that changes the length through the pointer must report it with ReleaseBuffer.
        fresh.Data()->nDataLength = len;
        std::swap(m_pchData, fresh.m_pchData);
    }
    return m_pchData;
}

void CString::ReleaseBuffer(int nNewLength)
{
    CopyBeforeWrite();
    StringData* d = Data();
    // A negative length means measure up to the first zero, looking no further than the capacity.
    if (nNewLength < 0)
        nNewLength = static_cast<int>(strnlen(m_pchData, static_cast<size_t>(d->nAllocLength)));
    if (d == EmptyData())
        return;
    d->nDataLength = std::min(nNewLength, d->nAllocLength);
    m_pchData[d->nDataLength] = '\0';
}

LPSTR CString::GetBufferSetLength(int nNewLength)
{
    GetBuffer(nNewLength);
    // The static block must not be written to. Characters beyond the old text are not initialised
    // when the string grows.
    if (Data() != EmptyData()) {
        Data()->nDataLength = nNewLength;
        m_pchData[nNewLength] = '\0';
    }
    return m_pchData;
}

void CString::FreeExtra()
{
    StringData* d = Data();
    // The copy is allocated at exactly the text's length, and assigning it releases this string's
    // hold on the larger buffer.
    if (d->nDataLength != d->nAllocLength)
        *this = CString(m_pchData, d->nDataLength);
}

CArchive& operator<<(CArchive& ar, const CString& string)
{
    // The length goes first and no closing zero is written; the reading operator depends on this
    // order.
    ar.WriteStringLength(static_cast<DWORD>(string.GetLength()));
    ar.Write(string.m_pchData, static_cast<UINT>(string.GetLength()));
    return ar;
}

CArchive& operator>>(CArchive& ar, CString& string)
{
    DWORD len = ar.ReadStringLength();
    if (len > static_cast<DWORD>(INT_MAX - 64))
        AfxThrowArchiveException(CArchiveException::endOfFile);
    // Grown step by step, so a length the stream cannot back costs no more than the bytes present.
    constexpr DWORD kStep = 1 << 20;
    CString text;
    DWORD done = 0;
    while (done < len) {
        // A length of 2500000 is read in parts of 1048576, 1048576 and 402848 bytes.
        DWORD part = std::min(kStep, len - done);
        LPSTR p = text.GetBuffer(static_cast<int>(done + part));
        if (ar.Read(p + done, part) != part)
            AfxThrowArchiveException(CArchiveException::endOfFile);
        done += part;
        // Records the bytes read so far as text, so that the next GetBuffer carries them into the
        // larger buffer.
        text.ReleaseBuffer(static_cast<int>(done));
    }
    // Assigned only after a complete read, so an exception leaves the caller's string unchanged.
    string = text;
    return ar;
}
