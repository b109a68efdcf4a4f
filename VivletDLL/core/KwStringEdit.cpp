// KwString comparison, searching, in-place changes and buffer access.
#include "core/KwString.h"

#include "core/KwStringAlloc.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

// Takes null as the empty string, so the comparisons and searches below can hand the result
// straight to the C library, which accepts no null.
const char* NonNull(const char* text)
{
    return text ? text : "";
}

bool IsWhite(char c)
{
    // strchr finds the terminator when asked for 0, so the zero test keeps a zero byte from
    // counting as white space.
    return c && strchr(" \t\n\v\f\r", c);
}

// Counts the leading characters the predicate accepts, 3 for three blanks before a word. The zero
// test must come first: a predicate built on strchr would accept the terminator, and the loop
// would run on past the text.
template <typename Pred> int LeadingRun(const char* text, Pred inRun)
{
    int n = 0;
    while (text[n] && inRun(text[n]))
        ++n;
    return n;
}

// Index where the trailing run of the C string begins (its length when there is none).
template <typename Pred> int TrailingRunStart(const char* text, Pred inRun)
{
    // Holds the start of the current run and is dropped when a character breaks it. For "ab c"
    // followed by two blanks it becomes 2, then -1 at the c, then 4, which is the result.
    int start = -1;
    int i = 0;
    for (; text[i]; ++i) {
        if (!inRun(text[i]))
            start = -1;
        else if (start < 0)
            start = i;
    }
    return start < 0 ? i : start;
}

// Tries each position in turn. The test of text[i] ends an attempt at the terminator, so a sub
// longer than the rest fails without reading beyond it. The casts matter because toupper is not
// defined for negative char values.
const char* FindNoCase(const char* text, const char* sub)
{
    size_t n = strlen(sub);
    for (; *text; ++text) {
        size_t i = 0;
        while (i < n && text[i] && toupper(static_cast<unsigned char>(text[i])) == toupper(static_cast<unsigned char>(sub[i])))
            ++i;
        if (i == n)
            return text;
    }
    return nullptr;
}

// strcmp promises only the sign of its result; this makes it exactly -1, 0 or 1 for Compare.
int Sign(int v)
{
    return (v > 0) - (v < 0);
}

} // namespace

// --- comparison ---

int KwString::Compare(const char* text) const
{
    return Sign(strcmp(m_pchData, NonNull(text)));
}

// Unlike Compare, the result is not reduced to -1, 0 or 1, so only its sign has a meaning.
int KwString::CompareNoCase(const char* text) const
{
    return strcasecmp(m_pchData, NonNull(text));
}

// The order is that of the current C locale and can differ from the byte order Compare uses.
int KwString::Collate(const char* text) const
{
    return strcoll(m_pchData, NonNull(text));
}

// strcoll has no form that ignores case, so both texts are lowered in copies and those are
// collated; the string itself stays as it is.
int KwString::CollateNoCase(const char* text) const
{
    std::string a = m_pchData;
    std::string b = NonNull(text);
    auto lower = [](std::string& s) {
        for (char& c : s)
            c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    };
    lower(a);
    lower(b);
    return strcoll(a.c_str(), b.c_str());
}

// A KwString on the right converts to const char* for Compare, so these operators compare up to
// the first zero byte and do not look at the stored lengths.
bool operator==(const KwString& a, const KwString& b) { return a.Compare(b) == 0; }
bool operator==(const KwString& a, const char* b) { return a.Compare(b) == 0; }
bool operator==(const char* a, const KwString& b) { return b.Compare(a) == 0; }
bool operator!=(const KwString& a, const KwString& b) { return a.Compare(b) != 0; }
bool operator!=(const KwString& a, const char* b) { return a.Compare(b) != 0; }
bool operator!=(const char* a, const KwString& b) { return b.Compare(a) != 0; }
bool operator<(const KwString& a, const KwString& b) { return a.Compare(b) < 0; }
bool operator<(const KwString& a, const char* b) { return a.Compare(b) < 0; }
// With the C string on the left the operands are swapped, so the test is mirrored: "a" < "b" asks
// "b".Compare("a"), which is 1, and tests for > 0.
bool operator<(const char* a, const KwString& b) { return b.Compare(a) > 0; }
bool operator>(const KwString& a, const KwString& b) { return a.Compare(b) > 0; }
bool operator>(const KwString& a, const char* b) { return a.Compare(b) > 0; }
bool operator>(const char* a, const KwString& b) { return b.Compare(a) < 0; }
bool operator<=(const KwString& a, const KwString& b) { return a.Compare(b) <= 0; }
bool operator<=(const KwString& a, const char* b) { return a.Compare(b) <= 0; }
bool operator<=(const char* a, const KwString& b) { return b.Compare(a) >= 0; }
bool operator>=(const KwString& a, const KwString& b) { return a.Compare(b) >= 0; }
bool operator>=(const KwString& a, const char* b) { return a.Compare(b) >= 0; }
bool operator>=(const char* a, const KwString& b) { return b.Compare(a) <= 0; }

// --- searching ---

int KwString::Find(char ch) const
{
    const char* p = strchr(m_pchData, ch);
    return p ? static_cast<int>(p - m_pchData) : -1;
}

int KwString::Find(char ch, int start) const
{
    start = std::max(start, 0);
    // A start at the very end finds nothing here, while the substring search below accepts it.
    if (start >= GetLength())
        return -1;
    const char* p = strchr(m_pchData + start, ch);
    return p ? static_cast<int>(p - m_pchData) : -1;
}

int KwString::Find(const char* sub) const
{
    return Find(sub, 0);
}

int KwString::Find(const char* sub, int start) const
{
    start = std::max(start, 0);
    // A start equal to the length is allowed because an empty sub is found there: on "abc",
    // Find("", 3) gives 3 and Find("", 4) gives -1. The result counts from the beginning of the
    // string, not from start.
    if (start > GetLength())
        return -1;
    const char* p = strstr(m_pchData + start, NonNull(sub));
    return p ? static_cast<int>(p - m_pchData) : -1;
}

int KwString::ReverseFind(char ch) const
{
    const char* p = strrchr(m_pchData, ch);
    return p ? static_cast<int>(p - m_pchData) : -1;
}

int KwString::FindOneOf(const char* set) const
{
    const char* p = strpbrk(m_pchData, NonNull(set));
    return p ? static_cast<int>(p - m_pchData) : -1;
}

// --- in-place changes ---

void KwString::MakeUpper()
{
    // Other strings may share the buffer, so this one needs its own before any character changes.
    // m_pchData may point elsewhere afterwards and is read only then.
    CopyBeforeWrite();
    for (char* p = m_pchData; *p; ++p)
        *p = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
}

void KwString::MakeLower()
{
    CopyBeforeWrite();
    for (char* p = m_pchData; *p; ++p)
        *p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
}

void KwString::MakeReverse()
{
    CopyBeforeWrite();
    std::reverse(m_pchData, m_pchData + strlen(m_pchData));
}

// Removes count characters from the front; count must not exceed the length, which holds for the
// runs the TrimLeft forms measure. Returning early on 0 lets a string with nothing to trim keep
// sharing its buffer.
void KwString::CutLeft(int count)
{
    if (count == 0)
        return;
    CopyBeforeWrite();
    KwStringData* data = GetData();
    int rest = data->nDataLength - count;
    // The extra byte carries the terminator along with the rest.
    memmove(m_pchData, m_pchData + count, static_cast<size_t>(rest) + 1);
    data->nDataLength = rest;
}

// Shortens the string to length, which must not be above the current one. An unchanged length
// returns before the copy, so a shared buffer stays shared.
void KwString::CutRight(int length)
{
    if (length == GetLength())
        return;
    CopyBeforeWrite();
    GetData()->nDataLength = length;
    m_pchData[length] = 0;
}

void KwString::TrimLeft()
{
    CutLeft(LeadingRun(m_pchData, IsWhite));
}

void KwString::TrimLeft(char target)
{
    CutLeft(LeadingRun(m_pchData, [target](char c) { return c == target; }));
}

void KwString::TrimLeft(const char* set)
{
    if (!set || !*set)
        return;
    CutLeft(LeadingRun(m_pchData, [set](char c) { return strchr(set, c) != nullptr; }));
}

void KwString::TrimRight()
{
    CutRight(TrailingRunStart(m_pchData, IsWhite));
}

void KwString::TrimRight(char target)
{
    CutRight(TrailingRunStart(m_pchData, [target](char c) { return c == target; }));
}

void KwString::TrimRight(const char* set)
{
    if (!set || !*set)
        return;
    CutRight(TrailingRunStart(m_pchData, [set](char c) { return strchr(set, c) != nullptr; }));
}

int KwString::Insert(int index, char ch)
{
    // The temporary string lives until the inner call returns. The explicit count of 1 means even
    // a zero character is inserted.
    return Insert(index, std::string(1, ch).c_str(), 1);
}

int KwString::Insert(int index, const char* text)
{
    if (!text || !*text)
        return GetLength();
    // Text from this string's own buffer would be shifted or released before it is copied in, so
    // it is first copied out.
    if (Owns(text)) {
        std::string copy = text;
        return Insert(index, copy.c_str(), static_cast<int>(copy.size()));
    }
    return Insert(index, text, static_cast<int>(strlen(text)));
}

// Does the work for the public forms; text must lie outside this buffer. An index outside the
// string is moved to the nearer end. Inserting "XY" at 1 into "abcd" moves 4 bytes, "bcd" and the
// terminator, from 1 to 3, giving "aXYbcd" and the result 6.
int KwString::Insert(int index, const char* text, int count)
{
    CopyBeforeWrite();
    int length = GetLength();
    index = std::clamp(index, 0, length);
    // Written as a subtraction so that the check itself cannot overflow.
    if (count > INT_MAX - length)
        KwThrowMemoryException();
    int newLength = length + count;
    GetBuffer(newLength);
    memmove(m_pchData + index + count, m_pchData + index, static_cast<size_t>(length - index) + 1);
    memcpy(m_pchData + index, text, static_cast<size_t>(count));
    GetData()->nDataLength = newLength;
    return newLength;
}

int KwString::Delete(int index, int count)
{
    int length = GetLength();
    index = std::max(index, 0);
    if (count <= 0 || index >= length)
        return length;
    // Cuts a count that reaches beyond the end: for index 2 and count 10 on "abcd" it becomes 2,
    // and the move below shifts just the terminator, leaving "ab".
    count = std::min(count, length - index);
    CopyBeforeWrite();
    memmove(m_pchData + index, m_pchData + index + count, static_cast<size_t>(length - index - count) + 1);
    GetData()->nDataLength = length - count;
    return length;
}

int KwString::Replace(char oldCh, char newCh)
{
    if (oldCh == newCh)
        return 0;
    int length = GetLength();
    // Counting first lets a string without oldCh return before the copy and keep sharing its
    // buffer. The count covers the full length, including what follows a zero byte.
    int count = static_cast<int>(std::count(m_pchData, m_pchData + length, oldCh));
    if (count == 0)
        return 0;
    CopyBeforeWrite();
    std::replace(m_pchData, m_pchData + length, oldCh, newCh);
    return count;
}

int KwString::Remove(char ch)
{
    int length = GetLength();
    int count = static_cast<int>(std::count(m_pchData, m_pchData + length, ch));
    if (count == 0)
        return 0;
    CopyBeforeWrite();
    // std::remove closes the gaps and returns the new end: taking 'a' out of "banana" leaves
    // "bnn", and the length falls from 6 to 3.
    char* end = std::remove(m_pchData, m_pchData + length, ch);
    *end = 0;
    GetData()->nDataLength = length - count;
    return count;
}

int KwString::Replace(const char* oldText, const char* newText)
{
    return ReplaceAll(oldText, newText, false);
}

int KwString::ReplaceNoCase(const char* oldText, const char* newText)
{
    return ReplaceAll(oldText, newText, true);
}

// Builds the result apart first, so either text may lie inside this string's buffer; the search
// goes on behind zero bytes inside the length.
int KwString::ReplaceAll(const char* oldText, const char* newText, bool ignoreCase)
{
    // An empty oldText would match at every position without moving p forward, and the inner loop
    // would not end.
    if (!oldText || !*oldText)
        return 0;
    size_t oldLength = strlen(oldText);
    size_t newLength = static_cast<size_t>(SafeStrlen(newText));
    const char* end = m_pchData + GetLength();
    std::string out;
    int count = 0;
    // Each pass handles one stretch up to a zero byte. The search continues behind each hit in the
    // source, so inserted text is not searched again: replacing "X" by "--" in "aXbX" builds
    // "a--b--" with count 2.
    for (const char* p = m_pchData; p < end;) {
        const char* hit;
        while ((hit = ignoreCase ? FindNoCase(p, oldText) : strstr(p, oldText)) != nullptr) {
            out.append(p, hit);
            out.append(NonNull(newText), newLength);
            p = hit + oldLength;
            ++count;
        }
        size_t rest = strlen(p);
        out.append(p, rest);
        p += rest;
        if (p < end)
            out.push_back('\0');
        // Steps over the zero byte just copied, or beyond end, which finishes the loop.
        ++p;
    }
    if (count == 0)
        return 0;
    if (out.size() > static_cast<size_t>(INT_MAX) - 16)
        KwThrowMemoryException();
    int length = static_cast<int>(out.size());
    CopyBeforeWrite();
    // The old characters need not be carried into a larger buffer, since out already holds the
    // whole result.
    if (length > GetAllocLength()) {
        KwStringData* fresh = KwStringNewBuffer(length);
        Adopt(fresh);
    }
    memcpy(m_pchData, out.data(), out.size());
    GetData()->nDataLength = length;
    m_pchData[length] = 0;
    return count;
}

// --- buffer access ---

char* KwString::GetBuffer(int minLength)
{
    KwStringData* data = GetData();
    minLength = std::max(minLength, 0);
    // A new buffer is needed when others share this one or it is too small. The request is raised
    // to the current length so no text is lost: asking for 2 with 5 characters in a shared buffer
    // allocates 5.
    if (KwStringRefs(data) > 1 || minLength > data->nAllocLength) {
        int length = data->nDataLength;
        KwStringData* fresh = KwStringNewBuffer(std::max(minLength, length));
        memcpy(fresh->data(), m_pchData, static_cast<size_t>(length) + 1);
        fresh->nDataLength = length;
        Adopt(fresh);
    }
    return m_pchData;
}

void KwString::ReleaseBuffer(int newLength)
{
    CopyBeforeWrite();
    KwStringData* data = GetData();
    // The static buffer must not be written, so neither its length nor its terminator is touched.
    if (KwStringRefs(data) == -2)
        return;
    // A negative length means the caller wrote a terminated text to be measured; the search stops
    // at the allocated length should no terminator be found.
    if (newLength < 0)
        newLength = static_cast<int>(strnlen(m_pchData, static_cast<size_t>(data->nAllocLength)));
    newLength = std::min(newLength, data->nAllocLength);
    data->nDataLength = newLength;
    m_pchData[newLength] = 0;
}

char* KwString::GetBufferSetLength(int newLength)
{
    // GetBuffer has to come first, because ReleaseBuffer cuts the length down to what the buffer
    // can hold.
    GetBuffer(newLength);
    ReleaseBuffer(std::max(newLength, 0));
    return m_pchData;
}

void KwString::FreeExtra()
{
    KwStringData* data = GetData();
    int length = data->nDataLength;
    if (data->nAllocLength <= length)
        return;
    if (length == 0) {
        Release();
        return;
    }
    KwStringData* fresh = KwStringNewBuffer(length);
    // The terminator is not copied, as KwStringNewBuffer has already set one at length.
    memcpy(fresh->data(), m_pchData, static_cast<size_t>(length));
    Adopt(fresh);
}

// The shared empty buffer cannot be locked; a string holding it stays on it.
char* KwString::LockBuffer()
{
    // Leaves the string with a buffer no other shares, so that writing -1 below does not wipe out
    // a count other strings depend on.
    char* chars = GetBuffer(0);
    if (KwStringRefs(GetData()) != -2)
        GetData()->nRefs = -1;
    return chars;
}

void KwString::UnlockBuffer()
{
    // Only a locked buffer goes back to a count of 1; an ordinary count, or the static mark, is
    // left alone.
    if (KwStringRefs(GetData()) == -1)
        GetData()->nRefs = 1;
}
