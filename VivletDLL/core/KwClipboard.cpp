/*
 * Moves bytes into and out of movable global memory blocks, the form in which OLE data transfer
 * and the Windows clipboard exchange them. A format record describes the data, a medium carries
 * the block, and the text functions work on bare blocks. The bytes of a block are touched only
 * between GlobalLock and GlobalUnlock, and reading is bounded by GlobalSize.
 */
#include "core/KwClipboard.h"

#include "win32/Windows.h"

#include <algorithm>
#include <cstring>
#include <limits>

int KwClipboard::RegisterFormatHGlobal(FORMATETC* record, const char* formatName)
{
    UINT format = RegisterClipboardFormatA(formatName);
    // The record is filled in even when registration fails, with format 0, so the caller has to
    // look at the result.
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
    // With no release object set, ReleaseStgMedium frees the block itself.
    medium->pUnkForRelease = nullptr;
    medium->hGlobal = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, size);
    if (!medium->hGlobal)
        return -2;
    void* block = GlobalLock(medium->hGlobal);
    if (!block)
        return -3;
    // With null data the block keeps the zeros that GMEM_ZEROINIT gave it.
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
    // A 16-byte block read with size 64 copies 16 bytes and still returns 0, so the result does
    // not tell of a short copy.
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
        // The caller never sees this handle, so it would leak if it were not freed here.
        GlobalFree(block);
        return nullptr;
    }
    if (length)
        std::memcpy(p, text, length);
    p[length] = 0;
    GlobalUnlock(block);
    return block;
}

namespace {

// The bytes of a block up to its first NUL, or all of them without the NULs that end it; never
// more than a string holds.
KwString ReadBlock(HGLOBAL block, bool toFirstNul)
{
    const auto* p = block ? static_cast<const char*>(GlobalLock(block)) : nullptr;
    if (!p)
        return KwString();
    size_t length = std::min<size_t>(GlobalSize(block), static_cast<size_t>(std::numeric_limits<int>::max()));
    if (toFirstNul)
        length = strnlen(p, length);
    // The allocator may round a block up, leaving NULs after the data. For the bytes a, 0, b, 0, 0
    // the first mode stops at length 1; the other trims 5 to 3 and keeps the inner NUL.
    while (length > 0 && p[length - 1] == 0)
        --length;
    KwString text(p, static_cast<int>(length));
    GlobalUnlock(block);
    return text;
}

} // namespace

KwString KwClipboard::BlockText(HGLOBAL block)
{
    return ReadBlock(block, true);
}

KwString KwClipboard::BlockBytes(HGLOBAL block)
{
    return ReadBlock(block, false);
}
