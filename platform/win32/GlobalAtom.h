// Global atoms: one table of reference-counted names per user (and VIVLET_HOME), shared by all
// of the user's processes, with numbers from 0xC000. Names compare without regard to case and
// hold 1 to 255 characters.
#pragma once

#include "win32/WinTypes.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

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

class FileLock;

namespace vivlet {
// Removes every atom whose name begins with the prefix and goes on after it, whatever its count:
// the leftovers of processes that died between adding and deleting such atoms. With ownerPrefix,
// the atoms a GlobalAtomOwner of that prefix in a running process claims stay, and the records
// of ended processes go as well. The number removed.
size_t GlobalDeleteAtomsExtending(const std::string& prefix, const std::string& ownerPrefix = "");

// A record, itself a global atom named with ownerPrefix, that this process owns the atoms of the
// names: made before they are added, it keeps them from GlobalDeleteAtomsExtending's sweep while
// the process runs, stopped or not, by a lock the process holds (see SharedAtomTable), and it lets
// GlobalTakeOwnedAtoms take them whole. The claim ends with Withdraw, or with the object, or, with
// the process, at the next sweep.
class GlobalAtomOwner {
public:
    GlobalAtomOwner(const std::string& ownerPrefix, const std::vector<std::string>& names);
    ~GlobalAtomOwner();
    GlobalAtomOwner(const GlobalAtomOwner&) = delete;
    GlobalAtomOwner& operator=(const GlobalAtomOwner&) = delete;
    // The record's atom; 0 with the last error set when it could not be entered.
    ATOM Atom() const { return atom_; }
    // Ends the claim, in one step with every take: from then on nothing of it is taken, and the
    // record and the atoms the owner added for its names (given in the names' order, 0 for one not
    // added) that are still in the table go, each counted down once. True when a taker took this
    // owner's offer (and counted its atoms down): another owner offering the same names at once
    // hears its own offer not taken. False otherwise. Once only.
    bool Withdraw(const std::vector<ATOM>& atoms);

private:
    std::string ownerPrefix_, owner_;
    std::vector<std::string> names_;
    std::unique_ptr<FileLock> lock_;
    ATOM atom_ = 0;
    bool withdrawn_ = false;
};

// Takes the atoms (in their order) of an offer whose owner (a GlobalAtomOwner of ownerPrefix)
// still runs and has not withdrawn it, whole: only where its record claims exactly the names of
// these atoms. Each is counted down once and names gets their names; false, nothing changed,
// otherwise (a late request's numbers, reused since for another owner's names, take nothing).
bool GlobalTakeOwnedAtoms(const std::string& ownerPrefix, const std::vector<ATOM>& atoms, std::vector<std::string>& names);
} // namespace vivlet

#define GlobalAddAtom GlobalAddAtomA
#define GlobalFindAtom GlobalFindAtomA
#define GlobalGetAtomName GlobalGetAtomNameA
