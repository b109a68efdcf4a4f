// A drop target for tests of drops from other programs: notes the names of each CF_HDROP block
// dropped on it (the first block's first name, the last name, how many), each CF_TEXT block's
// text, and the point of the drop.
#pragma once

#include "com/DragDrop.h"
#include "win32/Clipboard.h"
#include "win32/GlobalMemory.h"

#include <cstring>
#include <string>
#include <vector>

class DropReceiver : public IDropTarget {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL at, DWORD*) override
    {
        ++drops;
        point = at;
        FORMATETC format { CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL };
        STGMEDIUM medium {};
        if (FAILED(data->GetData(&format, &medium))) {
            format.cfFormat = CF_TEXT;
            if (SUCCEEDED(data->GetData(&format, &medium))) {
                texts.emplace_back(static_cast<const char*>(GlobalLock(medium.hGlobal)));
                GlobalUnlock(medium.hGlobal);
                ReleaseStgMedium(&medium);
            }
            return S_OK;
        }
        const SIZE_T size = GlobalSize(medium.hGlobal);
        auto* bytes = static_cast<const char*>(GlobalLock(medium.hGlobal));
        DROPFILES header;
        std::memcpy(&header, bytes, sizeof header);
        for (SIZE_T next = header.pFiles; next < size && bytes[next]; next += std::strlen(bytes + next) + 1) {
            if (names == 0)
                first = bytes + next;
            last = bytes + next;
            ++names;
        }
        GlobalUnlock(medium.hGlobal);
        ReleaseStgMedium(&medium);
        return S_OK;
    }
    int drops = 0;
    size_t names = 0;
    std::string first, last;
    std::vector<std::string> texts;
    POINTL point {};
};
