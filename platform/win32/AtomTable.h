// A table of names and numbers that every process of the user shares: a file in the runtime
// folder, read whole and rewritten whole under its lock (see AtomicFile). Numbers run from
// 0xC000 to 0xFFFF; names compare without regard to case and hold 1 to 255 characters.
// A counted table (global atoms) keeps a reference count per name and drops a name whose count
// reaches 0; an uncounted one (registered message names) keeps every name for good.
//
// The file holds one entry a line: the number in four hexadecimal digits, the count in decimal
// and the name in hexadecimal digits, separated by one blank. A damaged line is skipped; so is a
// line that repeats a number or a name already read.
#pragma once

#include "win32/WinTypes.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace vivlet {

struct AtomEntry {
    ATOM atom = 0;
    unsigned count = 0;
    std::string name;
};

// The entries of a table file's contents, damaged lines left out.
std::vector<AtomEntry> ParseAtomTable(const std::string& contents);
std::string FormatAtomTable(const std::vector<AtomEntry>& entries);

class SharedAtomTable {
public:
    // fileName: the table's file in the runtime folder.
    SharedAtomTable(std::string fileName, bool counted);

    // The name's number, entering the name or counting it once more. 0 with the last error
    // set: ERROR_INVALID_PARAMETER for a bad name, ERROR_NOT_ENOUGH_MEMORY for a full table,
    // or why the file could not be used.
    ATOM Add(LPCSTR name);
    // 0 with ERROR_FILE_NOT_FOUND when the name is not in the table.
    ATOM Find(LPCSTR name);
    // Counts the name down once; false with ERROR_INVALID_HANDLE for a number not in use.
    bool Delete(ATOM atom);
    // The name of a number; false with ERROR_INVALID_HANDLE when it is not in use.
    bool Name(ATOM atom, std::string& name);
    // Removes, whatever their counts, the names that begin with the prefix (without regard to
    // case) and go on after it, in one rewrite, but for the names an owner record of a running
    // owner claims: a name that begins with ownerPrefix (not empty), as OwnerRecord makes it,
    // whose owner holds the lock on OwnerLockPath. The records of owners that ended (or damaged
    // ones) go in the same rewrite, their names with them, and so do the lock files no owner
    // holds (of owners that ended before they entered their records). The number of names removed, records
    // left out; 0 with the last error set when the file could not be used.
    size_t DeleteExtending(const std::string& prefix, const std::string& ownerPrefix = "");
    // The record that the owner (lower-case hexadecimal digits naming it) owns the names: the
    // prefix, the owner and a key of each name, separated by blanks. The owner holds an
    // exclusive FileLock on OwnerLockPath(owner) from before it enters the record until after it
    // deletes it: a process (in any process id namespace) holds it until it ends, stopped or not.
    static std::string OwnerRecord(
        const std::string& ownerPrefix, const std::string& owner, const std::vector<std::string>& names);
    // Beside the table's file; empty where there is no runtime folder.
    std::string OwnerLockPath(const std::string& owner) const;
    // Takes the names an owner offers, in one step with the owner's EndClaim and the sweeps:
    // where the record of a running owner (ownerPrefix, as OwnerRecord makes it) claims exactly
    // the names of the atoms, in their order, each atom is counted down once, names gets their
    // names and that owner's record (the first such, where several offer the same names) is
    // marked taken: from then on it claims nothing. Otherwise nothing changes, and false with
    // ERROR_INVALID_HANDLE for a number not in use or ERROR_ACCESS_DENIED where no running owner
    // claims just these names.
    bool TakeClaimed(const std::string& ownerPrefix, const std::vector<ATOM>& atoms, std::vector<std::string>& names);
    // Ends the claim of the owner's record (ownerPrefix, the owner and the atoms' names) in one
    // step: its lock file goes (from then on it counts as ended and TakeClaimed takes nothing of
    // it) and its record leaves the table. True when a taker had marked the record taken (and
    // counted its atoms down); otherwise the atoms it still holds (each by its number, where that
    // still has its name) are counted down once.
    bool EndClaim(const std::string& ownerPrefix, const std::string& owner, const std::vector<AtomEntry>& atoms);

private:
    enum class Change { Failed, Unchanged, Changed };
    // Takes the table's lock, reads the table and lets change alter its entries, then rewrites
    // it where they changed. False with the last error set when the file could not be used or
    // change failed (change sets the error).
    bool Update(const std::function<Change(std::vector<AtomEntry>&)>& change);
    bool FilePath(std::string& path) const;
    // The record's text after its prefix: "OWNER KEY...". Its keys, in their order, where the
    // owner runs; false for the record of an ended owner or a damaged one.
    bool ClaimsOfRunningOwner(const std::string& record, std::vector<std::string>& keys) const;
    bool Read(std::vector<AtomEntry>& entries, const std::string& path) const;

    std::string fileName_;
    bool counted_;
};

} // namespace vivlet
