// Drops from other programs, as the display reports them: file names and texts in UTF-8 become
// the blocks OLE receivers read (CF_HDROP with Windows-1252 names, CF_TEXT), and are handed to
// the drop target under the pointer as a drag that enters, moves and drops at once.
#pragma once

#include "com/DataObject.h"

#include <string>
#include <vector>

namespace vivlet {

// The longest name a CF_HDROP block takes, without its zero, and the bounds of one drop's names,
// kept against memory far above what a user selects: the most names, and the most bytes of them.
inline constexpr size_t kMaxDropName = 259;
inline constexpr size_t kMaxDropNames = 256 * 1024;
inline constexpr size_t kMaxDropBytes = 64 * 1024 * 1024;
// The longest dropped text, in bytes.
inline constexpr size_t kMaxDropText = 16 * 1024 * 1024;

// The names of one drop as they come, within the bounds; the names beyond them are counted.
struct DropNames {
    std::vector<std::string> names;
    size_t bytes = 0;
    size_t beyond = 0;
    void Add(std::string name);
};

// What a CF_HDROP block left out of its drop: names without a Windows-1252 form (or empty, or
// too long), and names beyond the bounds.
struct DropLeftOut {
    size_t unconverted = 0;
    size_t beyond = 0;
    size_t Total() const { return unconverted + beyond; }
};

// A CF_HDROP block of the names that convert; the others are left out, counted in leftOut and
// logged once for the drop. Null when no name is left.
HGLOBAL MakeDropFiles(const DropNames& utf8Names, POINT at, DropLeftOut* leftOut = nullptr);
// The user hears that names of a drop were left out, and how many of how many.
void TellDropLeftOut(const DropLeftOut& leftOut, size_t dropped);
// A CF_TEXT block of the text (characters without a Windows-1252 form become '?'); null for a
// text beyond the limit.
HGLOBAL MakeDropText(const std::string& utf8);
// The user hears that a dropped text of so many bytes, beyond the limit, was refused.
void TellDropTextRefused(size_t bytes);

// Hands the block (which the drop owns from then on) to the target registered for the window
// under the point, or its nearest ancestor, once the calling thread takes its messages again;
// nothing happens, and the block is freed, when there is none.
void DeliverDesktopDrop(HWND window, POINT screen, CLIPFORMAT format, HGLOBAL block);

// What the receivers make of the delivery of one drop: begin runs before the target is asked and
// end after the delivery has let go of it, also when the target throws (the engine counts the
// delivery as a tick of its pages, so a page whose window goes during it goes after it).
void SetDesktopDropScope(void (*begin)(), void (*end)());

} // namespace vivlet
