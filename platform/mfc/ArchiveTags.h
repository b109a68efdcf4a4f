// The words of an archive's stream that say what a reference stands for, shared by the archive
// and by what reads or rewrites its streams without it. In its own header, not in CArchive.h, so
// that a change here rebuilds only those.
#pragma once

#include "win32/WinTypes.h"

namespace ArchiveTags {

// A null pointer.
constexpr WORD kNullTag = 0x0000;
// A class's first record: its schema word, the length of its name and the name follow.
constexpr WORD kNewClassTag = 0xFFFF;
// Set in a 16-bit reference to a class already named (the rest is the class's index).
constexpr WORD kClassTag = 0x8000;
// A 32-bit reference follows.
constexpr WORD kWideTag = 0x7FFF;
// Set in a 32-bit reference to a class already named.
constexpr DWORD kWideClassTag = 0x80000000;

} // namespace ArchiveTags
