// A minimal data object that hosts fill with formats and hand to a page's drag: an ordered list
// of format and medium pairs.
#pragma once

#include "com/DataObject.h"

#include <vector>

class CDataXferObj : public IDataObject {
public:
    // A new object without entries and with no reference: the caller takes the first.
    static CDataXferObj* Create();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    // At 0 the object goes, releasing the media its entries own.
    ULONG STDMETHODCALLTYPE Release() override;

    // The first entry of the format's clipboard format and aspect; the medium handed out names
    // this object as its release owner, with one reference added.
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override;
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override;
    // Appends an entry. With release set the entry owns the medium; without, it keeps its own
    // copy of the block (or its own reference of a stream or storage). A medium this object
    // handed out comes back as a reference only: it is dropped, no entry is added.
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** enumerator) override;
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override;
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override;
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override;

    // The enumerator of a copy of formats.
    class CEnumFormatEtc : public IEnumFORMATETC {
    public:
        CEnumFormatEtc(IUnknown* owner, ULONG count, const FORMATETC* formats);
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
        ULONG STDMETHODCALLTYPE AddRef() override;
        ULONG STDMETHODCALLTYPE Release() override;
        HRESULT STDMETHODCALLTYPE Next(ULONG count, FORMATETC* formats, ULONG* fetched) override;
        HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
        HRESULT STDMETHODCALLTYPE Reset() override;
        HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC** clone) override;

    private:
        virtual ~CEnumFormatEtc() = default;
        ULONG m_refs = 0;
        // Not counted: the enumerator holds copies of everything it hands out.
        IUnknown* m_owner;
        ULONG m_index = 0;
        std::vector<FORMATETC> m_formats;
    };

private:
    CDataXferObj() = default;
    virtual ~CDataXferObj();
    struct Entry {
        FORMATETC format;
        STGMEDIUM medium;
    };
    const Entry* Find(const FORMATETC* format) const;
    ULONG m_refs = 0;
    std::vector<Entry> m_entries;
};
