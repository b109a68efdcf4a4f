// Profile (INI) files with the Windows rules. A file name without a folder names a file in
// VIVLET_HOME; "win.ini" there is the Windows profile. A read parses the file again only when it
// changed since this process last parsed it (another file, other times or size), and every write
// replaces it whole under the writers' lock (see AtomicFile.h), so a flush has nothing to do.
//
// A file read only in part (a NUL byte, larger than 16 MB, a read fault) is damaged: reads take
// what comes before the damage, writes leave the file as it is and fail (ERROR_INVALID_DATA), and
// the first read of it in a process says so in the log and through the message hook.
#pragma once

#include "win32/LastError.h"
#include "win32/WinTypes.h"

#include <string>

// The file a profile file name stands for, as an engine path: a name without folder lies in
// VIVLET_HOME, any other name is itself.
std::string ProfileFileName(LPCSTR fileName);

// With section null: the section names, each ended by a zero, and a final zero; with key null:
// the section's key names likewise (a list that does not fit is cut, ends in two zeros and
// gives size - 2). Otherwise the entry's value (blanks around it and a pair of enclosing quotes
// removed), or the default with its trailing blanks removed; a text that does not fit is cut
// and gives size - 1. Returns the number of characters delivered, without the final zero.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPSTR out, DWORD size,
    LPCSTR fileName);
// The entry's leading decimal number; the default when there is no entry.
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);
// Sets the entry (creating section and file as needed); a null value removes the entry and a
// null key the whole section. Section, key and value null together ask for a flush, which
// always answers FALSE. A name or value that would break the file's lines is refused.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

// True when the file is missing or reads whole; false when it is damaged, with what is wrong
// with it in *damage ("is damaged (NUL byte at offset 52)"), which is emptied otherwise.
bool ProfileReadWhole(LPCSTR fileName, std::string* damage = nullptr);

// While a batch lives, the writes of its thread are collected, and when it ends (or commits) each
// file is written once: under the file's lock its contents as they stand then take every change
// in order and replace the file whole. Until then the thread's reads do not see the changes. A
// batch begun inside another on the same thread joins the outer one.
class ProfileWriteBatch {
public:
    ProfileWriteBatch();
    ~ProfileWriteBatch();
    ProfileWriteBatch(const ProfileWriteBatch&) = delete;
    ProfileWriteBatch& operator=(const ProfileWriteBatch&) = delete;

    // Writes every file; false when one could not be written (the last error tells why, and
    // FailedFile names it). With nothing to write it is true and leaves the last error alone.
    bool Commit();
    // The file-system path of the last file a commit of this batch could not write; empty when
    // every commit wrote all.
    const std::string& FailedFile() const { return failed_; }
    // Drops the changes collected so far, so an operation that cannot be whole writes nothing
    // (a batch joined to an outer one leaves that one's changes to it).
    void Discard();

private:
    bool owner_ = false;
    std::string failed_;
};

DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPSTR out, DWORD size);
UINT GetProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue);
BOOL WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value);

inline DWORD GetPrivateProfileString(LPCSTR s, LPCSTR k, LPCSTR d, LPSTR o, DWORD n, LPCSTR f)
{
    return GetPrivateProfileStringA(s, k, d, o, n, f);
}
inline UINT GetPrivateProfileInt(LPCSTR s, LPCSTR k, INT d, LPCSTR f) { return GetPrivateProfileIntA(s, k, d, f); }
inline BOOL WritePrivateProfileString(LPCSTR s, LPCSTR k, LPCSTR v, LPCSTR f)
{
    return WritePrivateProfileStringA(s, k, v, f);
}
