// What the drag tests carry: a data object holding a text, and the text a data object holds.
#pragma once

#include "pages/CDataXferObj.h"

#include "com/DataObject.h"
#include "win32/Clipboard.h"
#include "win32/GlobalMemory.h"

#include <cstring>
#include <string>

// A data object with the text as CF_TEXT, and one reference for the caller.
inline CDataXferObj* TextData(const char* text)
{
    CDataXferObj* data = CDataXferObj::Create();
    data->AddRef();
    const size_t size = std::strlen(text) + 1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(block), text, size);
    GlobalUnlock(block);
    FORMATETC format{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = block;
    data->SetData(&format, &medium, TRUE);
    return data;
}

// The CF_TEXT of the data object; "(none)" when it has none.
inline std::string TextIn(IDataObject* data)
{
    FORMATETC format{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    std::string text = "(none)";
    if (data && SUCCEEDED(data->GetData(&format, &medium))) {
        text = static_cast<const char*>(GlobalLock(medium.hGlobal));
        GlobalUnlock(medium.hGlobal);
        ReleaseStgMedium(&medium);
    }
    return text;
}
