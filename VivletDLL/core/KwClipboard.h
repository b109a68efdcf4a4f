// Fills OLE data-transfer records for data carried in global memory blocks. Results: 0 success,
// -1 the format name could not be registered, -2 no block could be allocated, -3 the block could
// not be locked, -4 the medium holds no global memory block.
#pragma once

#include "com/StorageMedium.h"
#include "core/KwString.h"

#include <cstddef>

class KwClipboard {
public:
    static int RegisterFormatHGlobal(FORMATETC* record, const char* formatName);
    static int SetFormatHGlobal(FORMATETC* record, unsigned format);
    // The medium then owns a new block with a copy of the data; whoever receives it releases it.
    static int SetMediumDataHGlobal(STGMEDIUM* medium, unsigned size, void* data);
    // Copies at most size bytes, never more than the block holds; the rest of the buffer is left
    // as it was. The medium is not released.
    static int GetMediumDataHGlobal(STGMEDIUM* medium, unsigned size, void* buffer);

    // A new movable block of the text's length + 1 bytes holding the text and a NUL; null when
    // none can be allocated.
    static HGLOBAL TextBlock(const char* text, size_t length);
    static HGLOBAL TextBlock(const KwString& text)
    {
        return TextBlock(text, static_cast<size_t>(text.GetLength()));
    }
    // The text a block holds up to its first NUL, never read past the block's size; empty when
    // the block cannot be locked.
    static KwString BlockText(HGLOBAL block);
    // Every byte a block holds, zero bytes among them (the data of RTF's "\bin"), without the
    // NULs that end it; empty when the block cannot be locked.
    static KwString BlockBytes(HGLOBAL block);
};
