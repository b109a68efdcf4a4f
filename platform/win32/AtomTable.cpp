/*
 * Keeps numbered names in a text file in the runtime folder, shared by processes of the same user.
 * Lookups parse the whole file; changes go through Update, which holds the file's lock while it
 * reads the table, lets a callback edit the entries and writes everything back. In a counted table
 * an entry goes when its count reaches zero. Some entries are owner records, whose names list
 * hashes of the names an owner claims, and a lock file beside the table tells whether that owner
 * still runs.
 */
#include "win32/AtomTable.h"

#include "win32/AtomicFile.h"
#include "win32/FileLock.h"
#include "win32/LastError.h"
#include "win32/NoCase.h"
#include "win32/RuntimeFolder.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <set>
#include <sstream>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace vivlet {

namespace {

constexpr ATOM kFirst = 0xC000;
// Together with kFirst this fills the rest of the 16-bit range exactly: 0xC000 + 0x4000 - 1 =
// 0xFFFF.
constexpr size_t kMaxEntries = 0x4000;
constexpr size_t kMaxName = 255;
// Comfortably above a full table of the longest names.
constexpr size_t kMaxFile = 16u << 20;

// Takes upper-case digits only, as FormatAtomTable writes them, and gives -1 for anything else.
int Nibble(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// Reads a line of four hexadecimal digits, a decimal count and the name in hexadecimal: "C000 1
// 4142" is atom 0xC000, count 1, name "AB". On failure the entry may be partly filled and must not
// be used.
bool ParseLine(std::string_view line, AtomEntry& entry)
{
    size_t first = line.find(' ');
    size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    // The distance of at most 11 allows ten digits, enough for 4294967295 and too few to overflow
    // the 64-bit sum below.
    if (first != 4 || second == std::string_view::npos || second == first + 1 || second - first > 11)
        return false;
    unsigned atom = 0;
    for (char c : line.substr(0, 4)) {
        if (Nibble(c) < 0)
            return false;
        atom = atom << 4 | static_cast<unsigned>(Nibble(c));
    }
    unsigned long long count = 0;
    for (char c : line.substr(first + 1, second - first - 1)) {
        if (c < '0' || c > '9')
            return false;
        count = count * 10 + static_cast<unsigned>(c - '0');
    }
    std::string_view hex = line.substr(second + 1);
    // A count of zero is refused because the code that counts down would wrap it round to the
    // largest value instead of removing the entry.
    if (atom < kFirst || count == 0 || count > 0xFFFFFFFFull || hex.empty() || hex.size() % 2
        || hex.size() > 2 * kMaxName)
        return false;
    entry.atom = static_cast<ATOM>(atom);
    entry.count = static_cast<unsigned>(count);
    entry.name.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        int high = Nibble(hex[i]), low = Nibble(hex[i + 1]);
        if (high < 0 || low < 0)
            return false;
        entry.name += static_cast<char>(high << 4 | low);
    }
    // Names are also compared as C strings, which a zero byte would cut short.
    return entry.name.find('\0') == std::string::npos;
}

bool GoodName(LPCSTR name)
{
    if (!name || !*name || std::char_traits<char>::length(name) > kMaxName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

std::vector<AtomEntry>::iterator ByName(std::vector<AtomEntry>& entries, LPCSTR name)
{
    return std::find_if(entries.begin(), entries.end(), [&](const AtomEntry& e) { return EqualNoCase(e.name, name); });
}

std::vector<AtomEntry>::iterator ByNumber(std::vector<AtomEntry>& entries, ATOM atom)
{
    return std::find_if(entries.begin(), entries.end(), [&](const AtomEntry& e) { return e.atom == atom; });
}

// Whether the name begins with the prefix (without regard to case) and goes on after it.
bool Extends(std::string_view name, std::string_view prefix)
{
    return name.size() > prefix.size() && EqualNoCase(name.substr(0, prefix.size()), prefix);
}

// The key of a name in an owner record: 16 hexadecimal digits of a hash of the name as names
// compare, without regard to case.
std::string NameKey(std::string_view name)
{
    // Keys are stored in the file and compared by other processes, so all users of a table must
    // compute them alike. Folding case first gives "Abc" and "ABC" the same key, just as ByName
    // treats them as one name.
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : name)
        hash = (hash ^ Upper1252(c)) * 0x100000001b3ull;
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llX", static_cast<unsigned long long>(hash));
    return digits;
}

// Whether the owner whose lock file is at the path has ended: its lock is not held (the system
// drops it with the process), or the file is gone. An ended owner's file is removed.
bool OwnerEnded(const std::string& lockPath)
{
    struct stat there;
    if (lstat(lockPath.c_str(), &there) != 0)
        return true;
    const FileLock probe(lockPath, FileLock::Mode::Exclusive, false);
    if (!probe.Held())
        return false;
    // The probe still holds the lock here, so no owner can be holding it while the file goes.
    unlink(lockPath.c_str());
    return true;
}

// Removes the lock files beside the table's file (at tablePath) of owners that ended: a process
// that died between making its lock file and entering its record leaves one that no record names.
void RemoveEndedOwnersLocks(const std::string& tablePath)
{
    const size_t slash = tablePath.rfind('/');
    const std::string folder = tablePath.substr(0, slash), lockPrefix = tablePath.substr(slash + 1) + ".owner-";
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    // The paths are collected first so that no file is removed while the folder is still being
    // read.
    std::vector<std::string> locks;
    while (const dirent* entry = readdir(dir))
        if (std::string_view(entry->d_name).starts_with(lockPrefix))
            locks.push_back(folder + "/" + entry->d_name);
    closedir(dir);
    for (const std::string& lock : locks)
        OwnerEnded(lock);
}

} // namespace

// Skips malformed lines instead of failing, and keeps the first of two entries that share a number
// or a name, compared without regard to case. The result therefore has unique numbers and names,
// which the searches and Add rely on.
std::vector<AtomEntry> ParseAtomTable(const std::string& contents)
{
    std::vector<AtomEntry> entries;
    std::set<ATOM> numbers;
    std::set<std::string, NoCaseLess> names;
    std::string_view rest(contents);
    while (!rest.empty() && entries.size() < kMaxEntries) {
        size_t end = rest.find('\n');
        if (end == std::string_view::npos)
            break; // a last line without its end was not written whole
        AtomEntry entry;
        if (ParseLine(rest.substr(0, end), entry) && !numbers.count(entry.atom) && !names.count(entry.name)) {
            numbers.insert(entry.atom);
            names.insert(entry.name);
            entries.push_back(std::move(entry));
        }
        rest.remove_prefix(end + 1);
    }
    return entries;
}

// Writes what ParseLine reads: atom 0xC001 with count 2 and name "Hi" becomes "C001 2 4869". Since
// the name is in hexadecimal, spaces or line ends in it cannot break the line format.
std::string FormatAtomTable(const std::vector<AtomEntry>& entries)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const AtomEntry& e : entries) {
        for (int shift = 12; shift >= 0; shift -= 4)
            out += digits[e.atom >> shift & 15];
        out += ' ' + std::to_string(e.count) + ' ';
        // Read as unsigned, so that a byte above 0x7F still gives digit indexes from 0 to 15.
        for (unsigned char c : e.name) {
            out += digits[c >> 4];
            out += digits[c & 15];
        }
        out += '\n';
    }
    return out;
}

SharedAtomTable::SharedAtomTable(std::string fileName, bool counted) : fileName_(std::move(fileName)), counted_(counted)
{
}

bool SharedAtomTable::FilePath(std::string& path) const
{
    std::string folder = RuntimeFolder();
    path = folder.empty() ? "" : folder + "/" + fileName_;
    return !folder.empty();
}

// A file that does not exist counts as an empty table, which lets the first Add create it. A file
// that belongs to another user is refused with ERROR_ACCESS_DENIED.
bool SharedAtomTable::Read(std::vector<AtomEntry>& entries, const std::string& path) const
{
    std::string contents;
    bool truncated = false;
    uid_t owner = 0;
    DWORD result = ReadWholeFile(path, contents, kMaxFile, truncated, &owner);
    if (result == ERROR_FILE_NOT_FOUND) {
        entries.clear();
        return true;
    }
    if (result != ERROR_SUCCESS || owner != geteuid()) {
        SetLastError(result != ERROR_SUCCESS ? result : ERROR_ACCESS_DENIED);
        return false;
    }
    entries = ParseAtomTable(contents);
    return true;
}

// Reading, changing and writing happen under one lock, so two processes cannot overwrite each
// other's changes. The callback may run zero times, when the folder, the lock or the read fails,
// and sets the last error itself when it returns Failed.
bool SharedAtomTable::Update(const std::function<Change(std::vector<AtomEntry>&)>& change)
{
    std::string path;
    std::vector<AtomEntry> entries;
    if (!FilePath(path))
        return false;
    AtomicFile file(path);
    if (file.LockResult() != ERROR_SUCCESS) {
        SetLastError(file.LockResult());
        return false;
    }
    if (!Read(entries, path))
        return false;
    const Change result = change(entries);
    // Neither Unchanged nor Failed writes the file, so edits a callback made before it failed are
    // dropped with the local entries.
    if (result != Change::Changed)
        return result == Change::Unchanged;
    DWORD written = file.Replace(FormatAtomTable(entries), 0600);
    if (written != ERROR_SUCCESS) {
        SetLastError(written);
        return false;
    }
    return true;
}

// Returns the number a name already has, in whatever letter case it was added, or gives it a new
// one. In a counted table each successful call needs a matching Delete, except once the count
// stands at its maximum.
ATOM SharedAtomTable::Add(LPCSTR name)
{
    if (!GoodName(name))
        return 0;
    ATOM atom = 0;
    bool done = Update([&](std::vector<AtomEntry>& entries) {
        auto it = ByName(entries, name);
        if (it != entries.end()) {
            atom = it->atom;
            // A full count stays where it is, as one more would wrap it to zero, which ParseLine
            // rejects.
            if (!counted_ || it->count == 0xFFFFFFFFu)
                return Change::Unchanged;
            it->count++;
            return Change::Changed;
        }
        if (entries.size() >= kMaxEntries) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return Change::Failed;
        }
        std::set<ATOM> used;
        for (const AtomEntry& e : entries)
            used.insert(e.atom);
        // Takes the lowest free number: with C000 and C002 in use, it is C001. The size check
        // above guarantees a gap, so the search cannot run past 0xFFFF. Numbers of deleted atoms
        // are thus used again.
        atom = kFirst;
        while (used.count(atom))
            ++atom;
        entries.push_back({ atom, 1, name });
        return Change::Changed;
    });
    return done ? atom : 0;
}

// Only reads, outside Update, so another process may delete the atom before the caller uses it.
ATOM SharedAtomTable::Find(LPCSTR name)
{
    if (!GoodName(name))
        return 0;
    std::string path;
    std::vector<AtomEntry> entries;
    if (!FilePath(path) || !Read(entries, path))
        return 0;
    auto it = ByName(entries, name);
    if (it == entries.end()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    return it->atom;
}

// In a counted table a count of 2 drops to 1 and the entry stays; a count of 1 removes it. In an
// uncounted table the call succeeds for an atom that exists and changes nothing.
bool SharedAtomTable::Delete(ATOM atom)
{
    return Update([&](std::vector<AtomEntry>& entries) {
        auto it = ByNumber(entries, atom);
        if (it == entries.end() || atom < kFirst) {
            SetLastError(ERROR_INVALID_HANDLE);
            return Change::Failed;
        }
        if (!counted_)
            return Change::Unchanged;
        if (--it->count == 0)
            entries.erase(it);
        return Change::Changed;
    });
}

// Without names the result is just prefix and owner, which serves as the mark of a claim that was
// taken. Each name adds 17 characters, and ParseLine drops an entry whose name exceeds kMaxName
// bytes, so only a limited number of names fits.
std::string SharedAtomTable::OwnerRecord(
    const std::string& ownerPrefix, const std::string& owner, const std::vector<std::string>& names)
{
    std::string record = ownerPrefix + owner;
    for (const std::string& name : names)
        record += " " + NameKey(name);
    return record;
}

// The path is empty when there is no runtime folder. Its ".owner-" part must match the prefix
// RemoveEndedOwnersLocks looks for.
std::string SharedAtomTable::OwnerLockPath(const std::string& owner) const
{
    std::string path;
    return FilePath(path) ? path + ".owner-" + owner : std::string();
}

// Expects the record with its prefix already cut off. A false result means a malformed owner as
// well as one that ended, and for the latter its lock file is removed on the way.
bool SharedAtomTable::ClaimsOfRunningOwner(const std::string& record, std::vector<std::string>& keys) const
{
    std::istringstream fields(record);
    std::string owner;
    // The owner becomes part of a file name, so only lower-case hexadecimal digits are accepted; a
    // slash would lead to another folder.
    if (!(fields >> owner) || owner.find_first_not_of("0123456789abcdef") != std::string::npos)
        return false;
    const std::string lock = OwnerLockPath(owner);
    if (lock.empty() || OwnerEnded(lock))
        return false;
    keys.clear();
    for (std::string key; fields >> key;)
        keys.push_back(key);
    return true;
}

// Hands over the names of the given atoms and counts each down, provided that a running owner's
// record claims exactly these names in the same order. Check, mark and countdown are one Update,
// so two takers cannot both be served by one record.
bool SharedAtomTable::TakeClaimed(
    const std::string& ownerPrefix, const std::vector<ATOM>& atoms, std::vector<std::string>& names)
{
    std::vector<std::string> taken;
    bool done = Update([&](std::vector<AtomEntry>& entries) {
        std::vector<std::string> keys;
        for (ATOM atom : atoms) {
            auto it = ByNumber(entries, atom);
            if (it == entries.end()) {
                SetLastError(ERROR_INVALID_HANDLE);
                return Change::Failed;
            }
            taken.push_back(it->name);
            keys.push_back(NameKey(it->name));
        }
        // The first running owner that claims just these names is served, and its record marked
        // taken in this step: its atoms' counts go down once here, and its EndClaim reads the mark.
        auto served = entries.end();
        // With no atoms the list of keys would be empty and equal that of a record already marked
        // as taken, so this case is kept from matching.
        if (!atoms.empty() && !ownerPrefix.empty())
            served = std::find_if(entries.begin(), entries.end(), [&](const AtomEntry& e) {
                std::vector<std::string> claims;
                return Extends(e.name, ownerPrefix)
                    && ClaimsOfRunningOwner(e.name.substr(ownerPrefix.size()), claims) && claims == keys;
            });
        if (served == entries.end()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return Change::Failed;
        }
        std::istringstream fields(served->name.substr(ownerPrefix.size()));
        std::string owner;
        fields >> owner;
        // The record is renamed instead of erased: finding the bare mark is how EndClaim learns
        // that the offer was taken.
        served->name = OwnerRecord(ownerPrefix, owner, {});
        for (ATOM atom : atoms) {
            // Looked up afresh for each atom, since an erase invalidates iterators into the
            // vector.
            auto it = ByNumber(entries, atom);
            if (--it->count == 0)
                entries.erase(it);
        }
        return Change::Changed;
    });
    names = done ? taken : std::vector<std::string>();
    return done;
}

// Withdraws an owner's claim and returns whether a taker had it. If the full record is still
// there, it goes and the atoms are counted down; if only the mark is found, the mark goes and the
// counts are left alone; if neither is found, the atoms are counted down as not taken.
bool SharedAtomTable::EndClaim(const std::string& ownerPrefix, const std::string& owner, const std::vector<AtomEntry>& atoms)
{
    std::vector<std::string> names;
    for (const AtomEntry& a : atoms)
        names.push_back(a.name);
    const std::string record = OwnerRecord(ownerPrefix, owner, names), mark = OwnerRecord(ownerPrefix, owner, {});
    const std::string lock = OwnerLockPath(owner);
    bool ended = false, taken = false;
    Update([&](std::vector<AtomEntry>& entries) {
        // Under the table's lock, as a taker checks that the owner runs.
        unlink(lock.c_str());
        ended = true;
        auto own = ByName(entries, record.c_str());
        // Without names the record and the mark are the same text, so finding it would say nothing
        // about a taker.
        if (own == entries.end() && !names.empty()) {
            own = ByName(entries, mark.c_str());
            taken = own != entries.end();
        }
        bool changed = own != entries.end();
        if (changed)
            entries.erase(own);
        // A taker counted the atoms of the offer it took down; the others are this owner's to count
        // down, once each, and never another owner's of the same names.
        if (!taken)
            for (const AtomEntry& a : atoms) {
                // An atom of 0, which Add returns on failure, has no entry to count down.
                auto it = a.atom ? ByNumber(entries, a.atom) : entries.end();
                // The number may have passed to another name since, because Add reuses free ones,
                // so the name has to match too.
                if (it == entries.end() || !EqualNoCase(it->name, a.name))
                    continue;
                changed = true;
                if (--it->count == 0)
                    entries.erase(it);
            }
        return changed ? Change::Changed : Change::Unchanged;
    });
    // The callback did not run, as when the table could not be locked or read, but the owner's
    // lock file should still go.
    if (!ended)
        unlink(lock.c_str());
    return taken;
}

// Removes entries that extend the prefix, whatever their counts, unless a running owner claims
// them. The result leaves out the owner records dropped along the way.
size_t SharedAtomTable::DeleteExtending(const std::string& prefix, const std::string& ownerPrefix)
{
    size_t removed = 0;
    std::string path;
    FilePath(path);
    bool done = Update([&](std::vector<AtomEntry>& entries) {
        const size_t before = entries.size();
        // The names the records of running owners claim; the records of ended ones go.
        std::set<std::string> claimed;
        // This pass must finish before the next one, which needs the complete set of claims. Its
        // predicate both collects the keys of running owners and drops the records of the others.
        if (!ownerPrefix.empty())
            std::erase_if(entries, [&](const AtomEntry& e) {
                std::vector<std::string> keys;
                if (!Extends(e.name, ownerPrefix) || !ClaimsOfRunningOwner(e.name.substr(ownerPrefix.size()), keys))
                    return Extends(e.name, ownerPrefix);
                claimed.insert(keys.begin(), keys.end());
                return false;
            });
        const size_t records = before - entries.size();
        std::erase_if(entries, [&](const AtomEntry& e) {
            return Extends(e.name, prefix) && !(!ownerPrefix.empty() && Extends(e.name, ownerPrefix))
                && !claimed.count(NameKey(e.name));
        });
        // With 10 entries, 2 dropped records and 3 dropped names, 5 remain and 10 - 5 - 2 = 3 is
        // reported.
        removed = before - entries.size() - records;
        if (!ownerPrefix.empty())
            RemoveEndedOwnersLocks(path);
        return before == entries.size() ? Change::Unchanged : Change::Changed;
    });
    return done ? removed : 0;
}

// Looks a number up without counting it; on failure the caller's string is left as it was.
bool SharedAtomTable::Name(ATOM atom, std::string& name)
{
    std::string path;
    std::vector<AtomEntry> entries;
    if (!FilePath(path) || !Read(entries, path))
        return false;
    auto it = ByNumber(entries, atom);
    if (it == entries.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    name = it->name;
    return true;
}

} // namespace vivlet
