// 8-bit string with shared, copy-on-write storage: copies share one buffer until one of them
// writes. Text is Windows-1252, as the engine keeps it.
#pragma once

#include "win32/WinTypes.h"

#include <atomic>
#include <cstdarg>

class CArchive;

// One pointer is the whole object: length, capacity and reference count sit in a header in front
// of the characters. Copying a string can therefore mean copying the pointer and raising the
// count, and code that changes text in place must first make sure that no other copy shares the
// buffer.
class CString {
public:
    CString();
    CString(const CString& stringSrc);
    // Not explicit, so a lone char converts to a one-character string wherever a CString is
    // expected. A repeat count of 0 gives an empty string.
    CString(char ch, int nRepeat = 1);
    CString(LPCSTR lpsz);
    CString(LPCSTR lpch, int nLength);
    CString(const unsigned char* psz);
    // 16-bit text, converted to Windows-1252; characters it lacks become '?'.
    CString(const unsigned short* lpsz);
    ~CString();

    // Reads the stored count instead of scanning for the terminator, so the cost does not grow
    // with the text, and a NUL inside the text would be counted.
    int GetLength() const { return Data()->nDataLength; }
    BOOL IsEmpty() const { return GetLength() == 0; }
    void Empty();
    char GetAt(int nIndex) const;
    // Yields a copy of the character, not a reference, so s[0] = 'x' does not compile; writing
    // goes through SetAt.
    char operator[](int nIndex) const { return GetAt(nIndex); }
    void SetAt(int nIndex, char ch);
    // The pointer leads into this string's own buffer and stays owned by it. It holds good only
    // until the string is changed or destroyed, so the CString must be kept alive beside any
    // stored pointer.
    operator LPCSTR() const { return m_pchData; }
    LPCSTR GetString() const { return m_pchData; }

    const CString& operator=(const CString& stringSrc);
    const CString& operator=(char ch);
    const CString& operator=(LPCSTR lpsz);
    const CString& operator=(const unsigned char* psz);
    const CString& operator=(const unsigned short* lpsz);

    const CString& operator+=(const CString& string);
    const CString& operator+=(char ch);
    const CString& operator+=(LPCSTR lpsz);

    friend CString operator+(const CString& string1, const CString& string2);
    // The char overloads are an exact match. Without them, s + 'x' could be read either as joining
    // two strings or as pointer arithmetic on the LPCSTR conversion.
    friend CString operator+(const CString& string, char ch);
    friend CString operator+(char ch, const CString& string);
    friend CString operator+(const CString& string, LPCSTR lpsz);
    friend CString operator+(LPCSTR lpsz, const CString& string);

    int Compare(LPCSTR lpsz) const;
    int CompareNoCase(LPCSTR lpsz) const;
    int Collate(LPCSTR lpsz) const;
    int CollateNoCase(LPCSTR lpsz) const;

    CString Mid(int nFirst, int nCount) const;
    CString Mid(int nFirst) const;
    CString Left(int nCount) const;
    CString Right(int nCount) const;
    CString SpanIncluding(LPCSTR lpszCharSet) const;
    CString SpanExcluding(LPCSTR lpszCharSet) const;

    void MakeUpper();
    void MakeLower();
    void MakeReverse();
    void TrimRight();
    void TrimLeft();
    void TrimRight(char chTarget);
    void TrimLeft(char chTarget);
    void TrimRight(LPCSTR lpszTargets);
    void TrimLeft(LPCSTR lpszTargets);

    int Replace(char chOld, char chNew);
    int Replace(LPCSTR lpszOld, LPCSTR lpszNew);
    int Remove(char chRemove);
    int Insert(int nIndex, char ch);
    int Insert(int nIndex, LPCSTR pstr);
    int Delete(int nIndex, int nCount = 1);

    int Find(char ch) const;
    int Find(char ch, int nStart) const;
    int Find(LPCSTR lpszSub) const;
    int Find(LPCSTR lpszSub, int nStart) const;
    int ReverseFind(char ch) const;
    int FindOneOf(LPCSTR lpszCharSet) const;

    // The attribute counts the hidden this as argument 1, so the format string is argument 2 and
    // the first value to match against it is argument 3.
    void Format(LPCSTR lpszFormat, ...) __attribute__((format(printf, 2, 3)));
    // The 0 says that there are no arguments to match, since they are inside argList; the format
    // string itself can still be checked.
    void FormatV(LPCSTR lpszFormat, va_list argList) __attribute__((format(printf, 2, 0)));

    // A writable buffer of at least nMinBufLength characters plus the terminator, no longer
    // shared; ReleaseBuffer ends the writing (a negative length: up to the first NUL).
    LPSTR GetBuffer(int nMinBufLength);
    void ReleaseBuffer(int nNewLength = -1);
    LPSTR GetBufferSetLength(int nNewLength);
    void FreeExtra();
    int GetAllocLength() const { return Data()->nAllocLength; }

    friend CArchive& operator<<(CArchive& ar, const CString& string);
    friend CArchive& operator>>(CArchive& ar, CString& string);

private:
    // The header before the characters; the shared empty string has nRefs -1 and is never freed.
    struct StringData {
        // Atomic because copies held by different threads may share one buffer and then change the
        // same count.
        std::atomic<long> nRefs;
        int nDataLength;
        int nAllocLength;
        // The characters begin at the first byte after the header, so both must lie in one block
        // of memory.
        char* chars() { return reinterpret_cast<char*>(this + 1); }
    };
    // Undoes the step made by chars(). It works only on a pointer into such a block, so m_pchData
    // must never be null or point at a plain C string; even an empty string needs a header in
    // front of it.
    StringData* Data() const { return reinterpret_cast<StringData*>(m_pchData) - 1; }
    static StringData* EmptyData();
    void Release();
    void AllocBuffer(int nLen);
    void AssignCopy(int nSrcLen, LPCSTR lpszSrcData);
    void ConcatInPlace(int nSrcLen, LPCSTR lpszSrcData);
    void CopyBeforeWrite();
    void AllocBeforeWrite(int nLen);
    static CString Concat(int nLen1, LPCSTR p1, int nLen2, LPCSTR p2);

    LPSTR m_pchData;
};

// CString converts to LPCSTR and LPCSTR converts to CString, so with this overload alone s == "x"
// would be ambiguous with the built-in pointer comparison. The mixed overloads below settle it.
// Here s2 reaches Compare as a bare LPCSTR, without its stored length.
inline bool operator==(const CString& s1, const CString& s2) { return s1.Compare(s2) == 0; }
inline bool operator==(const CString& s1, LPCSTR s2) { return s1.Compare(s2) == 0; }
inline bool operator==(LPCSTR s1, const CString& s2) { return s2.Compare(s1) == 0; }
inline bool operator!=(const CString& s1, const CString& s2) { return s1.Compare(s2) != 0; }
inline bool operator!=(const CString& s1, LPCSTR s2) { return s1.Compare(s2) != 0; }
inline bool operator!=(LPCSTR s1, const CString& s2) { return s2.Compare(s1) != 0; }
inline bool operator<(const CString& s1, const CString& s2) { return s1.Compare(s2) < 0; }
inline bool operator<(const CString& s1, LPCSTR s2) { return s1.Compare(s2) < 0; }
// Compare needs the CString as its object, so the operands change places and the sign turns round:
// "a" < s is asked as s.Compare("a") > 0. The other ordering operators with an LPCSTR on the left
// do the same.
inline bool operator<(LPCSTR s1, const CString& s2) { return s2.Compare(s1) > 0; }
inline bool operator>(const CString& s1, const CString& s2) { return s1.Compare(s2) > 0; }
inline bool operator>(const CString& s1, LPCSTR s2) { return s1.Compare(s2) > 0; }
inline bool operator>(LPCSTR s1, const CString& s2) { return s2.Compare(s1) < 0; }
inline bool operator<=(const CString& s1, const CString& s2) { return s1.Compare(s2) <= 0; }
inline bool operator<=(const CString& s1, LPCSTR s2) { return s1.Compare(s2) <= 0; }
inline bool operator<=(LPCSTR s1, const CString& s2) { return s2.Compare(s1) >= 0; }
inline bool operator>=(const CString& s1, const CString& s2) { return s1.Compare(s2) >= 0; }
inline bool operator>=(const CString& s1, LPCSTR s2) { return s1.Compare(s2) >= 0; }
inline bool operator>=(LPCSTR s1, const CString& s2) { return s2.Compare(s1) <= 0; }
