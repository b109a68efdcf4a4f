// Drops from other programs, as the display reports them: file names and texts in UTF-8 become
// the blocks OLE receivers read (CF_HDROP with Windows-1252 names, CF_TEXT), and are handed to
// the drop target under the pointer as a drag that enters, moves and drops at once.
#pragma once

#include "com/DataObject.h"

#include <string>
#include <vector>

namespace vivlet {

// The longest name a CF_HDROP block takes, without its zero, and the most names of one drop.
inline constexpr size_t kMaxDropName = 259;
inline constexpr size_t kMaxDropNames = 4096;
// The longest dropped text, in bytes.
inline constexpr size_t kMaxDropText = 16 * 1024 * 1024;

// A CF_HDROP block of the names that convert; the others (no Windows-1252 form, empty, too
// long, beyond the count) are left out and logged. Null when no name is left.
HGLOBAL MakeDropFiles(const std::vector<std::string>& utf8Names, POINT at);
// A CF_TEXT block of the text (characters without a Windows-1252 form become '?'); null for a
// text beyond the limit.
HGLOBAL MakeDropText(const std::string& utf8);

// Hands the block (which the drop owns from then on) to the target registered for the window
// under the point, or its nearest ancestor, once the calling thread takes its messages again;
// nothing happens, and the block is freed, when there is none.
void DeliverDesktopDrop(HWND window, POINT screen, CLIPFORMAT format, HGLOBAL block);

} // namespace vivlet
