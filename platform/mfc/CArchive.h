// The object stream over a file. Loading reads the stream byte-exactly and checks every tag,
// index, class and length against what the stream holds; storing writes the same encoding.
// Integers are little-endian at fixed widths.
#pragma once

#include "mfc/CObject.h"

#include <unordered_map>
#include <vector>

class ArchiveOwnership;
class CFile;
class CString;
template <class T> struct SerialRead;

class CArchive {
public:
    enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2 };

    CArchive(CFile* pFile, UINT nMode, int nBufSize = 4096, void* lpBuf = nullptr);
    // A storing archive that was not closed writes out what it holds (errors are dropped).
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return m_bLoading; }
    BOOL IsStoring() const { return !m_bLoading; }
    CFile* GetFile() const { return m_pFile; }

    // Reads up to nMax bytes and returns how many there were; short only at the end of the file.
    UINT Read(void* lpBuf, UINT nMax);
    void Write(const void* lpBuf, UINT nMax);
    void Flush();
    void Close();
    void Abort();

    // Writes null, a back-reference, or the class and record of an object not written before.
    void WriteObject(const CObject* pOb);
    void WriteClass(const CRuntimeClass* pClassRef);
    // Enters an object into the index space without reading or writing it.
    void MapObject(const CObject* pOb);
    // Classes and objects entered into the index space of a load so far. A reference read while
    // this count stays the same was a back-reference (or null): the object belongs to whoever
    // read it first.
    size_t GetLoadedCount() const { return m_loadArray.size(); }
    // Objects whose record failed, innermost first. ReadObject hands none of them to its
    // caller, so whoever owns the load frees them.
    const std::vector<CObject*>& GetUnfinishedObjects() const { return m_unfinished; }
    // True for an object whose record is being read or failed.
    BOOL IsUnfinished(const CObject* pOb) const;

    // What loads read, for tools that take a stream apart (a fuzzer's mutator learns an input's
    // records so). While an observer is set, every loading archive reports each object reference
    // once its tag is read, and the end of each record it created once that record is read.
    class Observer {
    public:
        virtual ~Observer() = default;
        // The tag of a reference at [begin, end) of ar's stream, the class asked for, and what it
        // gave: null (index 0), an object read before, or a new object whose record follows;
        // with the object's index.
        virtual void Reference(const CArchive& ar, ULONGLONG begin, ULONGLONG end, const CRuntimeClass* requested,
                               const CObject* object, DWORD index, bool created) = 0;
        virtual void RecordEnd(const CArchive& ar, const CObject* object, ULONGLONG end) = 0;
    };
    static void SetLoadObserver(Observer* observer);
    // Bytes a loading archive has handed out so far.
    ULONGLONG GetLoadedBytes() const { return m_nConsumed; }

    void SetLoadParams(UINT nGrowBy = 1024);
    void SetStoreParams(UINT nHashSize = 2053, UINT nBlockSize = 128);
    // Index from which references are written in the 32-bit form; 0x7FFF unless a fixture asks
    // for that form earlier.
    void SetStoreWideTagFrom(DWORD nIndex) { m_nWideTagFrom = nIndex; }

    // The length prefix of a string: a byte; 0xFF announces a 16-bit length, whose 0xFFFF
    // announces a 32-bit one. Loading refuses the wide-string marker and a length beyond what
    // the file still holds.
    DWORD ReadStringLength();
    void WriteStringLength(DWORD nLength);
    // Whether the stream still holds nBytes, for counts read from it: true when the file cannot
    // tell its length (the reads then find its end).
    bool RemainingAtLeast(ULONGLONG nBytes);

    CArchive& operator<<(BYTE by) { return WriteLE(by); }
    CArchive& operator<<(char ch) { return WriteLE(static_cast<BYTE>(ch)); }
    CArchive& operator<<(signed char ch) { return WriteLE(static_cast<BYTE>(ch)); }
    CArchive& operator<<(WORD w) { return WriteLE(w); }
    CArchive& operator<<(SHORT w) { return WriteLE(static_cast<WORD>(w)); }
    CArchive& operator<<(DWORD dw) { return WriteLE(dw); }
    CArchive& operator<<(int i) { return WriteLE(static_cast<DWORD>(i)); }
    CArchive& operator<<(ULONGLONG dw) { return WriteLE(dw); }
    CArchive& operator<<(LONGLONG l) { return WriteLE(static_cast<ULONGLONG>(l)); }
    CArchive& operator<<(float f);
    CArchive& operator<<(double d);
    CArchive& operator<<(const CObject* pOb)
    {
        WriteObject(pOb);
        return *this;
    }

    CArchive& operator>>(BYTE& by) { return ReadLE(by); }
    CArchive& operator>>(char& ch) { return ReadAs<BYTE>(ch); }
    CArchive& operator>>(signed char& ch) { return ReadAs<BYTE>(ch); }
    CArchive& operator>>(WORD& w) { return ReadLE(w); }
    CArchive& operator>>(SHORT& w) { return ReadAs<WORD>(w); }
    CArchive& operator>>(DWORD& dw) { return ReadLE(dw); }
    CArchive& operator>>(int& i) { return ReadAs<DWORD>(i); }
    CArchive& operator>>(ULONGLONG& dw) { return ReadLE(dw); }
    CArchive& operator>>(LONGLONG& l) { return ReadAs<ULONGLONG>(l); }
    CArchive& operator>>(float& f);
    CArchive& operator>>(double& d);

    // Deepest nesting of objects read inside objects; deeper streams are refused.
    static constexpr int kMaxObjectDepth = 1024;

private:
    // Reads one object reference: null, a back-reference, or a new object created by its class
    // and read by its Serialize. With a class given, the object must be of it. The read makes no
    // claim, so an object read twice would have two owners: the engine reads objects through
    // ArchiveOwnership, the platform's own classes (DECLARE_SERIAL) through SerialRead, and tests
    // that read a stream's first object through CArchiveTestAccess; nothing else reaches it.
    CObject* ReadObject(const CRuntimeClass* pClassRefRequested);
    friend class ArchiveOwnership;
    template <class T> friend struct SerialRead;
    friend struct CArchiveTestAccess;

    template <class T>
    CArchive& WriteLE(T value)
    {
        BYTE bytes[sizeof(T)];
        for (size_t i = 0; i < sizeof(T); ++i)
            bytes[i] = static_cast<BYTE>(static_cast<ULONGLONG>(value) >> (8 * i));
        Write(bytes, sizeof(T));
        return *this;
    }
    template <class T>
    CArchive& ReadLE(T& value)
    {
        BYTE bytes[sizeof(T)];
        ReadExactly(bytes, sizeof(T));
        ULONGLONG v = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            v |= static_cast<ULONGLONG>(bytes[i]) << (8 * i);
        value = static_cast<T>(v);
        return *this;
    }
    template <class U, class T>
    CArchive& ReadAs(T& value)
    {
        U u;
        ReadLE(u);
        value = static_cast<T>(u);
        return *this;
    }

    void ReadExactly(void* lpBuf, UINT nCount);
    void FillBuffer();
    CRuntimeClass* ReadNewClass();
    void WriteReference(DWORD nIndex, bool bClass);
    [[noreturn]] void Fail(int cause) const;

    struct LoadEntry {
        void* p;
        bool isClass;
    };

    CFile* m_pFile;
    bool m_bLoading;
    bool m_bClosed;
    bool m_bNoFlushOnDelete;
    std::vector<BYTE> m_buffer;
    size_t m_nBufPos;
    size_t m_nBufEnd;
    ULONGLONG m_nConsumed;
    int m_nDepth;
    DWORD m_nWideTagFrom;
    std::vector<LoadEntry> m_loadArray;
    std::vector<CObject*> m_reading;
    std::vector<CObject*> m_unfinished;
    std::unordered_map<const void*, DWORD> m_storeMap;
    DWORD m_nStoreCount;
};

// The plain read of a pointer to a class declared with DECLARE_SERIAL, which names its class.
template <class T> struct SerialRead {
    static T* Read(CArchive& ar) { return static_cast<T*>(ar.ReadObject(T::SerialClass())); }
};
