/*
 * Moves bytes between a file and a buffer, and builds on that the encoding of numbers, string
 * lengths and object graphs. Loading and storing number classes and objects in one shared sequence
 * starting at 1, so both sides must enter them in the same order: a class before its first object,
 * and an object before its record. ReadObject and WriteObject recurse through each object's
 * Serialize, and the numbering turns repeated or circular pointers into back-references. Malformed
 * input or use in the wrong direction ends in an archive exception from Fail.
 */
#include "mfc/CArchive.h"

#include "mfc/ArchiveTags.h"
#include "mfc/CException.h"
#include "mfc/CFile.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace ArchiveTags;

// As a 16-bit length this value is refused on loading, so the longest length written in 16 bits is
// 0xFFFD.
constexpr WORD kWideStringMarker = 0xFFFE;
constexpr WORD kNotSerializable = 0xFFFF;
// Bounds the stack buffer that ReadNewClass fills from a length found in the stream.
constexpr size_t kMaxClassName = 64;

CArchive::Observer* g_observer = nullptr;

// Counts one nesting level for the life of a scope, so the depth is also restored when a nested
// read throws.
struct DepthGuard {
    explicit DepthGuard(int& depth)
        : depth_(depth)
    {
        ++depth_;
    }
    ~DepthGuard() { --depth_; }
    int& depth_;
};

} // namespace

// The buffer has at least 128 bytes whatever size is asked for, and the caller's own buffer is not
// used. The store count starts at 1 to match the load side, where entry 0 is null.
CArchive::CArchive(CFile* pFile, UINT nMode, int nBufSize, void*)
    : m_pFile(pFile)
    , m_bLoading((nMode & load) != 0)
    , m_bClosed(false)
    , m_bNoFlushOnDelete((nMode & bNoFlushOnDelete) != 0)
    , m_buffer(static_cast<size_t>(std::max(nBufSize, 128)))
    , m_nBufPos(0)
    , m_nBufEnd(0)
    , m_nConsumed(0)
    , m_nDepth(0)
    , m_nWideTagFrom(kWideTag)
    , m_nStoreCount(1)
{
    // Index 0 stands for the null reference.
    if (m_bLoading)
        m_loadArray.push_back({nullptr, false});
}

CArchive::~CArchive()
{
    if (!m_bClosed && !m_bLoading && !m_bNoFlushOnDelete && m_pFile) {
        try {
            // An exception must not leave a destructor, so it is deleted here. Callers that need
            // to know of a failed write have to call Close.
            Flush();
        } catch (CException* e) {
            e->Delete();
        }
    }
}

void CArchive::Fail(int cause) const
{
    AfxThrowArchiveException(cause, m_pFile ? static_cast<LPCSTR>(m_pFile->GetFilePath()) : nullptr);
}

void CArchive::FillBuffer()
{
    m_nBufPos = 0;
    m_nBufEnd = m_pFile->Read(m_buffer.data(), static_cast<UINT>(m_buffer.size()));
}

UINT CArchive::Read(void* lpBuf, UINT nMax)
{
    if (!m_bLoading)
        Fail(CArchiveException::writeOnly);
    BYTE* out = static_cast<BYTE*>(lpBuf);
    UINT done = 0;
    while (done < nMax) {
        if (m_nBufPos == m_nBufEnd) {
            UINT left = nMax - done;
            // With the buffer empty, a rest at least as large as the buffer goes straight to the
            // caller. With a 4096-byte buffer holding 10 bytes, a read of 5000 copies those 10 and
            // then reads 4990 directly.
            if (left >= m_buffer.size()) {
                UINT n = m_pFile->Read(out + done, left);
                done += n;
                break;
            }
            FillBuffer();
            if (m_nBufEnd == 0)
                break;
        }
        size_t n = std::min<size_t>(nMax - done, m_nBufEnd - m_nBufPos);
        std::memcpy(out + done, m_buffer.data() + m_nBufPos, n);
        m_nBufPos += n;
        done += static_cast<UINT>(n);
    }
    // Counts bytes handed out, not bytes fetched from the file, so the positions given to the
    // observer do not depend on the buffer size.
    m_nConsumed += done;
    return done;
}

void CArchive::ReadExactly(void* lpBuf, UINT nCount)
{
    if (Read(lpBuf, nCount) != nCount)
        Fail(CArchiveException::endOfFile);
}

void CArchive::Write(const void* lpBuf, UINT nMax)
{
    if (m_bLoading)
        Fail(CArchiveException::readOnly);
    const BYTE* in = static_cast<const BYTE*>(lpBuf);
    // With 4000 of 4096 bytes held, a write of 100 does not fit the remaining 96: the buffer is
    // flushed and the 100 bytes start a new one. A write of 5000 goes directly to the file, after
    // the flush so that the order is kept.
    if (nMax > m_buffer.size() - m_nBufEnd) {
        Flush();
        if (nMax >= m_buffer.size()) {
            m_pFile->Write(in, nMax);
            return;
        }
    }
    std::memcpy(m_buffer.data() + m_nBufEnd, in, nMax);
    m_nBufEnd += nMax;
}

void CArchive::Flush()
{
    if (m_bLoading || m_nBufEnd == 0)
        return;
    size_t n = m_nBufEnd;
    // Emptied before the write, so if the write throws, the destructor does not send the same
    // bytes again.
    m_nBufEnd = 0;
    m_pFile->Write(m_buffer.data(), static_cast<UINT>(n));
}

void CArchive::Close()
{
    Flush();
    m_bClosed = true;
    m_pFile = nullptr;
}

// Drops what is buffered without writing it, and leaves nothing for the destructor to flush.
void CArchive::Abort()
{
    m_bClosed = true;
    m_nBufEnd = m_nBufPos = 0;
    m_pFile = nullptr;
}

bool CArchive::RemainingAtLeast(ULONGLONG nBytes)
{
    ULONGLONG buffered = m_nBufEnd - m_nBufPos;
    if (buffered >= nBytes)
        return true;
    try {
        ULONGLONG length = m_pFile->GetLength();
        ULONGLONG position = m_pFile->GetPosition();
        // The file position is already past the buffered bytes, so they are added back. The
        // comparison keeps the unsigned difference from wrapping when the position lies beyond the
        // end.
        return buffered + (length > position ? length - position : 0) >= nBytes;
    } catch (CException* e) {
        // A file that cannot tell its length: the reads themselves find its end.
        e->Delete();
        return true;
    }
}

DWORD CArchive::ReadStringLength()
{
    BYTE b;
    *this >> b;
    DWORD len = b;
    if (b == 0xFF) {
        WORD w;
        *this >> w;
        if (w == kWideStringMarker)
            Fail(CArchiveException::generic);
        len = w;
        if (w == 0xFFFF)
            *this >> len;
    }
    // Checked before the caller sees the length, so a few corrupt bytes cannot make it reserve up
    // to 4 GB.
    if (!RemainingAtLeast(len))
        Fail(CArchiveException::endOfFile);
    return len;
}

void CArchive::WriteStringLength(DWORD nLength)
{
    // A length of 254 takes one byte, 255 to 0xFFFD take three, and from 0xFFFE on seven, because
    // the last two 16-bit values have meanings of their own.
    if (nLength < 0xFF) {
        *this << static_cast<BYTE>(nLength);
    } else if (nLength < kWideStringMarker) {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(nLength);
    } else {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << nLength;
    }
}

CArchive& CArchive::operator<<(float f)
{
    // Copies the bit pattern instead of converting the value, and leaves the byte order to the
    // integer operator.
    DWORD bits;
    std::memcpy(&bits, &f, sizeof bits);
    return *this << bits;
}

CArchive& CArchive::operator<<(double d)
{
    ULONGLONG bits;
    std::memcpy(&bits, &d, sizeof bits);
    return *this << bits;
}

CArchive& CArchive::operator>>(float& f)
{
    DWORD bits;
    *this >> bits;
    std::memcpy(&f, &bits, sizeof f);
    return *this;
}

CArchive& CArchive::operator>>(double& d)
{
    ULONGLONG bits;
    *this >> bits;
    std::memcpy(&d, &bits, sizeof d);
    return *this;
}

void CArchive::SetLoadParams(UINT nGrowBy)
{
    if (m_bLoading)
        m_loadArray.reserve(std::min<size_t>(nGrowBy, 1u << 16));
}

void CArchive::SetStoreParams(UINT nHashSize, UINT)
{
    if (!m_bLoading)
        m_storeMap.reserve(nHashSize);
}

CRuntimeClass* CArchive::ReadNewClass()
{
    WORD schema, length;
    *this >> schema >> length;
    if (length > kMaxClassName)
        Fail(CArchiveException::badClass);
    char name[kMaxClassName + 1];
    ReadExactly(name, length);
    name[length] = '\0';
    // A zero byte inside the name would make the lookup see a shorter one: four bytes "AB\0C"
    // would be looked up as "AB".
    if (std::strlen(name) != length)
        Fail(CArchiveException::badClass);
    CRuntimeClass* cls = CRuntimeClass::FromName(name);
    if (!cls || cls->m_wSchema == kNotSerializable)
        Fail(CArchiveException::badClass);
    if (cls->m_wSchema != schema)
        Fail(CArchiveException::badSchema);
    // The class takes an index of its own. In a fresh archive the first class is 1 and its first
    // object is 2.
    m_loadArray.push_back({cls, true});
    return cls;
}

CObject* CArchive::ReadObject(const CRuntimeClass* pClassRefRequested)
{
    if (!m_bLoading)
        Fail(CArchiveException::writeOnly);
    DepthGuard depth(m_nDepth);
    // Serialize can call back into this method for each nested object, so the limit protects the
    // stack from a stream that nests without end.
    if (m_nDepth > kMaxObjectDepth)
        Fail(CArchiveException::generic);

    // Taken before the tag, so the reported range also covers a class record that follows it.
    const ULONGLONG begin = m_nConsumed;
    WORD tag;
    *this >> tag;
    if (tag == kNullTag) {
        if (g_observer)
            g_observer->Reference(*this, begin, m_nConsumed, pClassRefRequested, nullptr, 0, false);
        return nullptr;
    }

    CRuntimeClass* cls;
    if (tag == kNewClassTag) {
        cls = ReadNewClass();
    } else {
        DWORD index;
        bool isClass;
        if (tag == kWideTag) {
            DWORD wide;
            *this >> wide;
            isClass = (wide & kWideClassTag) != 0;
            index = wide & ~kWideClassTag;
        } else {
            // For example, 0x8001 is the class at index 1 and means a new object of it follows,
            // while 0x0002 is the object at index 2.
            isClass = (tag & kClassTag) != 0;
            index = tag & ~kClassTag;
        }
        // The kind must match as well as the range, because the entry is an untyped pointer and
        // the casts below rely on it.
        if (index == 0 || index >= m_loadArray.size() || m_loadArray[index].isClass != isClass)
            Fail(CArchiveException::badIndex);
        if (!isClass) {
            CObject* ob = static_cast<CObject*>(m_loadArray[index].p);
            // The entry can be null even at a valid index, since MapObject may enter a null
            // pointer.
            if (ob && pClassRefRequested && !ob->IsKindOf(pClassRefRequested))
                Fail(CArchiveException::badClass);
            if (g_observer)
                g_observer->Reference(*this, begin, m_nConsumed, pClassRefRequested, ob, index, false);
            return ob;
        }
        cls = static_cast<CRuntimeClass*>(m_loadArray[index].p);
    }

    // Tested before anything is created, so a class of the wrong kind leaves no object behind.
    if (pClassRefRequested && !cls->IsDerivedFrom(pClassRefRequested))
        Fail(CArchiveException::badClass);
    CObject* ob = cls->CreateObject();
    if (!ob)
        Fail(CArchiveException::badClass);
    // Entered before its record, so the record's own references may point back at it. A
    // record that fails leaves the object to the caller's allocation scheme, as it may already
    // be referred to.
    m_loadArray.push_back({ob, false});
    if (g_observer)
        g_observer->Reference(*this, begin, m_nConsumed, pClassRefRequested, ob,
                              static_cast<DWORD>(m_loadArray.size() - 1), true);
    // Works as a stack of the records now being read. When one fails, its object moves to the
    // unfinished list while the exception unwinds, which puts the innermost first.
    m_reading.push_back(ob);
    try {
        ob->Serialize(*this);
    } catch (...) {
        m_reading.pop_back();
        m_unfinished.push_back(ob);
        throw;
    }
    m_reading.pop_back();
    if (g_observer)
        g_observer->RecordEnd(*this, ob, m_nConsumed);
    return ob;
}

void CArchive::SetLoadObserver(Observer* observer)
{
    g_observer = observer;
}

BOOL CArchive::IsUnfinished(const CObject* pOb) const
{
    for (const CObject* ob : m_reading)
        if (ob == pOb)
            return TRUE;
    for (const CObject* ob : m_unfinished)
        if (ob == pOb)
            return TRUE;
    return FALSE;
}

void CArchive::WriteReference(DWORD nIndex, bool bClass)
{
    // 0x7FFF is excluded because as a 16-bit word it announces the wide form, and with the class
    // bit it would be 0xFFFF, the new-class tag. The minimum lets the threshold be lowered but not
    // raised past that.
    if (nIndex < std::min<DWORD>(m_nWideTagFrom, kWideTag))
        *this << static_cast<WORD>(bClass ? (kClassTag | nIndex) : nIndex);
    else
        *this << kWideTag << static_cast<DWORD>(bClass ? (kWideClassTag | nIndex) : nIndex);
}

void CArchive::WriteClass(const CRuntimeClass* pClassRef)
{
    if (m_bLoading)
        Fail(CArchiveException::readOnly);
    if (pClassRef->m_wSchema == kNotSerializable)
        Fail(CArchiveException::badClass);
    auto it = m_storeMap.find(pClassRef);
    if (it != m_storeMap.end()) {
        WriteReference(it->second, true);
        return;
    }
    size_t length = std::strlen(pClassRef->m_lpszClassName);
    *this << kNewClassTag << static_cast<WORD>(pClassRef->m_wSchema) << static_cast<WORD>(length);
    Write(pClassRef->m_lpszClassName, static_cast<UINT>(length));
    m_storeMap[pClassRef] = m_nStoreCount++;
}

void CArchive::WriteObject(const CObject* pOb)
{
    if (m_bLoading)
        Fail(CArchiveException::readOnly);
    if (!pOb) {
        *this << kNullTag;
        return;
    }
    // Objects are known by address, so each must stay alive until storing ends. Another object
    // placed at a freed address would be written as a reference to the old one.
    auto it = m_storeMap.find(pOb);
    if (it != m_storeMap.end()) {
        WriteReference(it->second, false);
        return;
    }
    WriteClass(pOb->GetRuntimeClass());
    // Numbered after its class and before its record, as ReadObject does. A cycle back to this
    // object then finds it here and writes a reference instead of recursing forever.
    m_storeMap[pOb] = m_nStoreCount++;
    const_cast<CObject*>(pOb)->Serialize(*this);
}

// Takes an index without leaving anything in the stream, so the storing and the loading side must
// both call it at the same point. Otherwise the later references would point at the wrong entries.
void CArchive::MapObject(const CObject* pOb)
{
    if (m_bLoading)
        m_loadArray.push_back({const_cast<CObject*>(pOb), false});
    else if (pOb && !m_storeMap.count(pOb))
        m_storeMap[pOb] = m_nStoreCount++;
}
