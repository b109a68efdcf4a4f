/*
 * Implements the global atom calls on one shared table, along with the claims by which a running
 * process marks atoms as its own. An owner first locks a file under a random name and then enters
 * a record atom carrying that name. Withdraw ends the claim, and the destructor calls it for
 * claims still open.
 */
#include "win32/GlobalAtom.h"

#include "win32/AtomTable.h"
#include "win32/LastError.h"

#include "win32/FileLock.h"

#include <cstdio>
#include <cstring>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

using namespace vivlet;

namespace {

SharedAtomTable& Atoms()
{
    // Left allocated for good, so an owner destroyed at exit still has a table to withdraw from.
    static auto* table = new SharedAtomTable("atoms", true);
    return *table;
}

} // namespace

ATOM GlobalAddAtomA(LPCSTR name)
{
    return Atoms().Add(name);
}

ATOM GlobalFindAtomA(LPCSTR name)
{
    return Atoms().Find(name);
}

ATOM GlobalDeleteAtom(ATOM atom)
{
    return Atoms().Delete(atom) ? 0 : atom;
}

UINT GlobalGetAtomNameA(ATOM atom, LPSTR buffer, int size)
{
    if (!buffer || size <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string name;
    if (!Atoms().Name(atom, name)) {
        buffer[0] = 0;
        return 0;
    }
    // Leaves room for the terminator: "Hello" into a buffer of 4 copies "Hel" and returns 3.
    size_t n = std::min(name.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, name.data(), n);
    buffer[n] = 0;
    return static_cast<UINT>(n);
}

size_t vivlet::GlobalDeleteAtomsExtending(const std::string& prefix, const std::string& ownerPrefix)
{
    return Atoms().DeleteExtending(prefix, ownerPrefix);
}

vivlet::GlobalAtomOwner::GlobalAtomOwner(const std::string& ownerPrefix, const std::vector<std::string>& names)
    : ownerPrefix_(ownerPrefix)
    , names_(names)
{
    std::random_device random;
    char owner[17];
    // Two 32-bit numbers make 16 hex digits, which with the terminator fill the 17 bytes.
    std::snprintf(owner, sizeof owner, "%08x%08x", random(), random());
    owner_ = owner;
    const std::string lockPath = Atoms().OwnerLockPath(owner_);
    // A sweep may take a lock file for an ended owner's in the moment between its making and its
    // locking, and remove it: the owner then locks it again under its name.
    for (int attempt = 0; attempt < 3 && !lockPath.empty(); ++attempt) {
        // The lock comes before the record, so the record does not appear in the table without a
        // held lock behind it.
        lock_ = std::make_unique<FileLock>(lockPath, FileLock::Mode::Exclusive, false);
        struct stat locked {}, named {};
        // Same inode and device mean the locked file is still the one at the path. If it was
        // removed or replaced, others would not find this lock by name, so another attempt
        // follows. A lock that was refused ends the loop at once.
        if (!lock_->Held() || (fstat(lock_->Descriptor(), &locked) == 0 && lstat(lockPath.c_str(), &named) == 0
                                  && locked.st_ino == named.st_ino && locked.st_dev == named.st_dev))
            break;
        lock_.reset();
    }
    // Also reached with no lock after three replaced files; atom_ then stays 0.
    if (lockPath.empty() || !lock_ || !lock_->Held()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return;
    }
    atom_ = Atoms().Add(SharedAtomTable::OwnerRecord(ownerPrefix, owner_, names).c_str());
}

bool vivlet::GlobalAtomOwner::Withdraw(const std::vector<ATOM>& atoms)
{
    if (withdrawn_ || !lock_ || !lock_->Held())
        return false;
    // Set before the table call, so the destructor's Withdraw does nothing after an explicit one.
    withdrawn_ = true;
    std::vector<AtomEntry> held;
    // Names without a matching atom get 0; the destructor passes an empty list, so there all do.
    for (size_t n = 0; n < names_.size(); ++n)
        held.push_back({ n < atoms.size() ? atoms[n] : ATOM(0), 1, names_[n] });
    return Atoms().EndClaim(ownerPrefix_, owner_, held);
}

vivlet::GlobalAtomOwner::~GlobalAtomOwner()
{
    // What the owner's last call failed with stays its last error.
    const DWORD error = GetLastError();
    Withdraw({});
    SetLastError(error);
}

bool vivlet::GlobalTakeOwnedAtoms(const std::string& ownerPrefix, const std::vector<ATOM>& atoms, std::vector<std::string>& names)
{
    return Atoms().TakeClaimed(ownerPrefix, atoms, names);
}
