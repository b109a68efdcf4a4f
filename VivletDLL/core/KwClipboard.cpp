#include "core/KwClipboard.h"

#include "win32/Windows.h"

#include <algorithm>
#include <cstring>

int KwClipboard::RegisterFormatHGlobal(FORMATETC* record, const char* formatName)
{
    UINT format = RegisterClipboardFormatA(formatName);
    SetFormatHGlobal(record, format);
    return format ? 0 : -1;
}

int KwClipboard::SetFormatHGlobal(FORMATETC* record, unsigned format)
{
    record->cfFormat = static_cast<CLIPFORMAT>(format);
    record->ptd = nullptr;
    record->dwAspect = DVASPECT_CONTENT;
    record->lindex = -1;
    record->tymed = TYMED_HGLOBAL;
    return 0;
}

int KwClipboard::SetMediumDataHGlobal(STGMEDIUM* medium, unsigned size, void* data)
{
    medium->tymed = TYMED_HGLOBAL;
    medium->pUnkForRelease = nullptr;
    medium->hGlobal = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, size);
    if (!medium->hGlobal)
        return -2;
    void* block = GlobalLock(medium->hGlobal);
    if (!block)
        return -3;
    if (size && data)
        std::memcpy(block, data, size);
    GlobalUnlock(medium->hGlobal);
    return 0;
}

int KwClipboard::GetMediumDataHGlobal(STGMEDIUM* medium, unsigned size, void* buffer)
{
    if (medium->tymed != TYMED_HGLOBAL || !medium->hGlobal)
        return -4;
    void* block = GlobalLock(medium->hGlobal);
    if (!block)
        return -3;
    size_t n = std::min<size_t>(size, GlobalSize(medium->hGlobal));
    if (n && buffer)
        std::memcpy(buffer, block, n);
    GlobalUnlock(medium->hGlobal);
    return 0;
}

HGLOBAL KwClipboard::TextBlock(const char* text, size_t length)
{
    HGLOBAL block = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, length + 1);
    if (!block)
        return nullptr;
    auto* p = static_cast<char*>(GlobalLock(block));
    if (!p) {
        GlobalFree(block);
        return nullptr;
    }
    if (length)
        std::memcpy(p, text, length);
    p[length] = 0;
    GlobalUnlock(block);
    return block;
}

KwString KwClipboard::BlockText(HGLOBAL block)
{
    const auto* p = block ? static_cast<const char*>(GlobalLock(block)) : nullptr;
    if (!p)
        return KwString();
    KwString text(p, static_cast<int>(strnlen(p, GlobalSize(block))));
    GlobalUnlock(block);
    return text;
}
