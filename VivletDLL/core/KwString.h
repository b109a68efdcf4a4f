// KwString: the reference-counted, copy-on-write 8-bit string of the engine's interfaces.
// Strings cross module boundaries by value, so the buffer layout, the sharing rules and the
// allocator (the global one) are part of the interface between modules.
#pragma once

#include <cstdarg>
#include <cstdint>

class CString;

// Header in front of every string buffer; the characters follow directly.
struct KwStringData {
    int32_t nRefs;        // >= 1 shared count; -1 locked; -2 static, never counted or freed
    int32_t nDataLength;  // characters in use, without the terminator
    int32_t nAllocLength; // characters the buffer can hold, without the terminator
    char* data() { return reinterpret_cast<char*>(this + 1); }
};

class KwString {
public:
    KwString();
    KwString(const KwString& src);
    KwString(const char* text);
    KwString(const unsigned char* text);
    KwString(const char* text, int count);
    KwString(char ch, int repeat);
    KwString(const CString& src);
    ~KwString();

    KwString& operator=(const KwString& src);
    KwString& operator=(const char* text);
    KwString& operator=(const unsigned char* text);
    KwString& operator=(const CString& src);
    KwString& operator=(char ch);

    int GetLength() const { return GetData()->nDataLength; }
    int GetAllocLength() const { return GetData()->nAllocLength; }
    bool IsEmpty() const { return GetData()->nDataLength == 0; }
    void Empty();
    operator const char*() const { return m_pchData; }
    char GetAt(int index) const { return m_pchData[index]; }
    char operator[](int index) const { return m_pchData[index]; }
    void SetAt(int index, char ch);

    int Compare(const char* text) const;
    int CompareNoCase(const char* text) const;
    int Collate(const char* text) const;
    int CollateNoCase(const char* text) const;

    KwString& operator+=(const char* text);
    KwString& operator+=(char ch);
    KwString& operator+=(const KwString& src);
    friend KwString operator+(const KwString& a, const KwString& b);
    friend KwString operator+(const KwString& a, const char* b);
    friend KwString operator+(const char* a, const KwString& b);
    friend KwString operator+(const KwString& a, char b);
    friend KwString operator+(char a, const KwString& b);

    KwString Mid(int first, int count) const;
    KwString Mid(int first) const;
    KwString Left(int count) const;
    KwString Right(int count) const;
    KwString SpanIncluding(const char* set) const;
    KwString SpanExcluding(const char* set) const;

    int Find(char ch) const;
    int Find(char ch, int start) const;
    int Find(const char* sub) const;
    int Find(const char* sub, int start) const;
    int ReverseFind(char ch) const;
    int FindOneOf(const char* set) const;

    void MakeUpper();
    void MakeLower();
    void MakeReverse();
    void CharToOemA();
    void OemToCharA();
    void TrimLeft();
    void TrimLeft(char target);
    void TrimLeft(const char* set);
    void TrimRight();
    void TrimRight(char target);
    void TrimRight(const char* set);
    int Insert(int index, char ch);
    int Insert(int index, const char* text);
    int Delete(int index, int count = 1);
    int Replace(char oldCh, char newCh);
    int Replace(const char* oldText, const char* newText);
    int ReplaceNoCase(const char* oldText, const char* newText);
    int Remove(char ch);

    char* GetBuffer(int minLength);
    void ReleaseBuffer(int newLength = -1);
    char* GetBufferSetLength(int newLength);
    void FreeExtra();
    char* LockBuffer();
    void UnlockBuffer();

    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* format, va_list args);
    // Windows message formatting: %1, %2, ... take the arguments in order, each a text unless
    // the insert names another printf form (%1!d!); the memory exception when that fails.
    void FormatMessageA(const char* format, ...);

    // The text as 16-bit characters, kept in this string's own buffer behind the narrow text;
    // valid until the string next changes.
    operator const unsigned short*();
    operator CString() const;

protected:
    char* m_pchData;

    KwStringData* GetData() const { return reinterpret_cast<KwStringData*>(m_pchData) - 1; }
    void Init();
    void AllocBuffer(int length);
    void Release();
    static void Release(KwStringData* data);
    void CopyBeforeWrite();
    void AllocBeforeWrite(int length);
    void AllocCopy(KwString& dest, int copyLength, int copyIndex, int extraLength) const;
    void AssignCopy(int length, const char* text);
    void ConcatCopy(int length1, const char* text1, int length2, const char* text2);
    void ConcatInPlace(int length, const char* text);
    static int SafeStrlen(const char* text);

private:
    void Adopt(KwStringData* fresh);
    bool Owns(const char* text) const;
    int Insert(int index, const char* text, int count);
    void CutLeft(int count);
    void CutRight(int length);
    int ReplaceAll(const char* oldText, const char* newText, bool ignoreCase);
};

const KwString& KwGetEmptyString();

bool operator==(const KwString& a, const KwString& b);
bool operator==(const KwString& a, const char* b);
bool operator==(const char* a, const KwString& b);
bool operator!=(const KwString& a, const KwString& b);
bool operator!=(const KwString& a, const char* b);
bool operator!=(const char* a, const KwString& b);
bool operator<(const KwString& a, const KwString& b);
bool operator<(const KwString& a, const char* b);
bool operator<(const char* a, const KwString& b);
bool operator>(const KwString& a, const KwString& b);
bool operator>(const KwString& a, const char* b);
bool operator>(const char* a, const KwString& b);
bool operator<=(const KwString& a, const KwString& b);
bool operator<=(const KwString& a, const char* b);
bool operator<=(const char* a, const KwString& b);
bool operator>=(const KwString& a, const KwString& b);
bool operator>=(const KwString& a, const char* b);
bool operator>=(const char* a, const KwString& b);
