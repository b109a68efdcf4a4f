// Global atoms: one table of reference-counted names per user (and VIVLET_HOME), shared by all
// of the user's processes, with numbers from 0xC000. Names compare without regard to case and
// hold 1 to 255 characters.
#pragma once

#include "win32/WinTypes.h"

#include <cstddef>
#include <string>

// Enters the name, or counts it once more; 0 on failure.
ATOM GlobalAddAtomA(LPCSTR name);
// 0 with ERROR_FILE_NOT_FOUND when no atom has the name.
ATOM GlobalFindAtomA(LPCSTR name);
// Counts the atom down once and removes it at 0. Returns 0 on success, the atom itself on
// failure (ERROR_INVALID_HANDLE for one not in the table).
ATOM GlobalDeleteAtom(ATOM atom);
// Copies the atom's name, cut to size - 1 characters, and returns the characters copied;
// 0 on failure.
UINT GlobalGetAtomNameA(ATOM atom, LPSTR buffer, int size);

namespace vivlet {
// Removes every atom whose name begins with the prefix and goes on after it, whatever its count:
// the leftovers of processes that died between adding and deleting such atoms. The number removed.
size_t GlobalDeleteAtomsExtending(const std::string& prefix);
} // namespace vivlet

#define GlobalAddAtom GlobalAddAtomA
#define GlobalFindAtom GlobalFindAtomA
#define GlobalGetAtomName GlobalGetAtomNameA
