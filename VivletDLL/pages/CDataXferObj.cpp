/*
 * Keeps data in several formats for a drag and serves it through IDataObject. SetData appends
 * entries, GetData and QueryGetData look them up through Find, and EnumFormatEtc hands out a
 * snapshot of their formats. A medium handed out shares the entry's data and holds a reference to
 * the object, so that data lives until the last receiver has released its medium. Both the object
 * and its enumerator start at a count of 0 and delete themselves when Release brings them back to
 * it.
 */
#include "pages/CDataXferObj.h"

#include "QXDebugMonitor.h"

#include "win32/GlobalMemory.h"

#include <cstring>
#include <new>

CDataXferObj* CDataXferObj::Create()
{
    return new (std::nothrow) CDataXferObj;
}

CDataXferObj::~CDataXferObj()
{
    // No entry names this object as its release owner: SetData clears that field for a medium that
    // came from here. Otherwise the entry would hold a reference to its own object, and this
    // destructor would not be reached.
    for (Entry& entry : m_entries)
        ReleaseStgMedium(&entry.medium);
}

HRESULT CDataXferObj::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDataObject) {
        *object = static_cast<IDataObject*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CDataXferObj::AddRef()
{
    return ++m_refs;
}

ULONG CDataXferObj::Release()
{
    // The count is kept in a local because m_refs is gone after the delete. On a fresh object from
    // Create, a QueryInterface followed by Release goes 0, 1, 0 and deletes it, so a caller takes
    // its own reference first.
    const ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

const CDataXferObj::Entry* CDataXferObj::Find(const FORMATETC* format) const
{
    if (!format)
        return nullptr;
    // Only clipboard format and aspect are compared; tymed, lindex and ptd play no part. Of two
    // entries with the same pair the earlier one answers, though the enumerator lists both.
    for (const Entry& entry : m_entries)
        if (entry.format.cfFormat == format->cfFormat && entry.format.dwAspect == format->dwAspect)
            return &entry;
    return nullptr;
}

HRESULT CDataXferObj::GetData(FORMATETC* format, STGMEDIUM* medium)
{
    const Entry* entry = Find(format);
    if (!entry)
        return DV_E_FORMATETC;
    if (!medium)
        return E_POINTER;
    *medium = entry->medium;
    // For a global block, ReleaseStgMedium on the receiver's side now calls Release here instead
    // of freeing the block, which the entry still owns.
    medium->pUnkForRelease = static_cast<IDataObject*>(this);
    AddRef();
    return S_OK;
}

HRESULT CDataXferObj::GetDataHere(FORMATETC*, STGMEDIUM*)
{
    return DV_E_FORMATETC;
}

HRESULT CDataXferObj::QueryGetData(FORMATETC* format)
{
    return Find(format) ? S_OK : DV_E_FORMATETC;
}

HRESULT CDataXferObj::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out)
{
    QXDebugMonitor("DataObject", "In CDataXferObj::GetCanonicalFormatEtc");
    if (out)
        out->ptd = nullptr;
    return E_NOTIMPL;
}

HRESULT CDataXferObj::SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release)
{
    if (!format || !medium)
        return E_INVALIDARG;
    // One of ours coming back: under its own format the data is already here; under another the
    // new entry holds a copy, since the block stays with the entry it came from.
    const bool ours = medium->pUnkForRelease == static_cast<IDataObject*>(this);
    if (ours) {
        const Entry* here = Find(format);
        if (here && here->medium.tymed == medium->tymed && here->medium.hGlobal == medium->hGlobal) {
            // Pays back the reference GetData added. Without release the caller still holds it and
            // releases the medium itself.
            if (release)
                Release();
            return S_OK;
        }
    }
    // A plain copy of the handles. With release set and a foreign medium it is stored as it is,
    // its release owner included, and the destructor lets it go.
    Entry entry { *format, *medium };
    // The caller's target device is the caller's to free: the entry keeps the format without it,
    // and so do the formats the enumerator hands out.
    entry.format.ptd = nullptr;
    if (!release || ours) {
        // The caller keeps its medium: the entry holds data of its own.
        entry.medium.pUnkForRelease = nullptr;
        switch (medium->tymed) {
        case TYMED_HGLOBAL: {
            const SIZE_T size = GlobalSize(medium->hGlobal);
            // An empty block stays empty.
            HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
            if (!copy)
                return E_OUTOFMEMORY;
            if (size) {
                const void* from = GlobalLock(medium->hGlobal);
                void* to = GlobalLock(copy);
                if (from && to)
                    std::memcpy(to, from, size);
                GlobalUnlock(copy);
                GlobalUnlock(medium->hGlobal);
            }
            entry.medium.hGlobal = copy;
            break;
        }
        case TYMED_ISTREAM:
        case TYMED_ISTORAGE:
            // A stream or storage is shared, not copied: both sides use one object, and for a
            // stream one seek position. The two pointers lie in the same union, so one cast serves
            // both.
            if (medium->pstm)
                reinterpret_cast<IUnknown*>(medium->pstm)->AddRef();
            break;
        default:
            // Returned before anything is added, so the list is unchanged and the caller still
            // owns its medium.
            return DV_E_TYMED;
        }
    }
    m_entries.push_back(entry);
    // The medium handed over was a reference to this object.
    if (ours && release)
        Release();
    return S_OK;
}

HRESULT CDataXferObj::EnumFormatEtc(DWORD direction, IEnumFORMATETC** enumerator)
{
    if (!enumerator)
        return E_POINTER;
    *enumerator = nullptr;
    if (direction != DATADIR_GET)
        return E_NOTIMPL;
    std::vector<FORMATETC> formats;
    for (const Entry& entry : m_entries)
        formats.push_back(entry.format);
    auto* made = new (std::nothrow) CEnumFormatEtc(static_cast<IDataObject*>(this), ULONG(formats.size()),
        formats.data());
    if (!made)
        return E_OUTOFMEMORY;
    // The constructor leaves the count at 0; this reference is the caller's.
    made->AddRef();
    *enumerator = made;
    return S_OK;
}

HRESULT CDataXferObj::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*)
{
    QXDebugMonitor("DataObject", "In CDataXferObj::DAdvise");
    return OLE_E_ADVISENOTSUPPORTED;
}

HRESULT CDataXferObj::DUnadvise(DWORD)
{
    return OLE_E_ADVISENOTSUPPORTED;
}

HRESULT CDataXferObj::EnumDAdvise(IEnumSTATDATA**)
{
    QXDebugMonitor("DataObject", "In CDataXferObj::EnumDAdvise");
    return OLE_E_ADVISENOTSUPPORTED;
}

CDataXferObj::CEnumFormatEtc::CEnumFormatEtc(IUnknown* owner, ULONG count, const FORMATETC* formats)
    : m_owner(owner)
{
    if (formats && count)
        m_formats.assign(formats, formats + count);
}

HRESULT CDataXferObj::CEnumFormatEtc::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IEnumFORMATETC) {
        *object = static_cast<IEnumFORMATETC*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CDataXferObj::CEnumFormatEtc::AddRef()
{
    return ++m_refs;
}

ULONG CDataXferObj::CEnumFormatEtc::Release()
{
    const ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CDataXferObj::CEnumFormatEtc::Next(ULONG count, FORMATETC* formats, ULONG* fetched)
{
    if (m_formats.empty()) {
        if (fetched)
            *fetched = 0;
        return S_FALSE;
    }
    // Without fetched a caller could not learn of a short read, so that is allowed for a single
    // format only. With 3 formats, Next(2) copies two and answers S_OK; the next Next(2) copies
    // one, sets fetched to 1 and answers S_FALSE.
    if (!fetched && count != 1)
        return E_POINTER;
    if (!formats || m_index >= m_formats.size()) {
        if (fetched)
            *fetched = 0;
        return S_FALSE;
    }
    ULONG copied = 0;
    while (copied < count && m_index < m_formats.size())
        formats[copied++] = m_formats[m_index++];
    if (fetched)
        *fetched = copied;
    return copied == count ? S_OK : S_FALSE;
}

HRESULT CDataXferObj::CEnumFormatEtc::Skip(ULONG count)
{
    const ULONG left = ULONG(m_formats.size()) - m_index;
    // Compared with what is left before adding, so a huge count cannot wrap the index. At index 1
    // of 3, Skip(2) moves to 3 with S_OK, while Skip(3) also stops at 3 but answers S_FALSE.
    if (count <= left) {
        m_index += count;
        return S_OK;
    }
    m_index = ULONG(m_formats.size());
    return S_FALSE;
}

HRESULT CDataXferObj::CEnumFormatEtc::Reset()
{
    m_index = 0;
    return S_OK;
}

HRESULT CDataXferObj::CEnumFormatEtc::Clone(IEnumFORMATETC** clone)
{
    if (!clone)
        return E_POINTER;
    auto* made = new (std::nothrow) CEnumFormatEtc(m_owner, ULONG(m_formats.size()), m_formats.data());
    if (!made) {
        *clone = nullptr;
        return E_OUTOFMEMORY;
    }
    // The clone starts at the same position; from then on the two move independently.
    made->m_index = m_index;
    made->AddRef();
    *clone = made;
    return S_OK;
}
