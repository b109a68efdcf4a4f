/*
 * Carries out Win32 file and folder calls with POSIX ones. A path argument first goes through
 * MapPath, and the system call then works on the native path; most failures are turned from errno
 * into the Win32 last error, while _access reports through errno itself. A search reads its whole
 * folder when it is opened, so FindNextFileA only steps through a sorted snapshot held behind the
 * handle until FindClose gives it up.
 */
#include "win32/FileSystem.h"

#include "win32/CodePage.h"
#include "win32/File.h"
#include "win32/KernelObject.h"
#include "win32/LastError.h"
#include "win32/NoCase.h"
#include "win32/PathMapping.h"
#include "win32/RuntimeFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

class FindObject : public KernelObject {
public:
    std::vector<WIN32_FIND_DATAA> entries;
    // Index of the entry to hand out next: 1 after FindFirstFileA, and entries.size() once the
    // search is used up.
    size_t next = 0;
};

FILETIME ToFileTime(const timespec& time)
{
    // 100-nanosecond steps since 1601.
    uint64_t ticks = (static_cast<uint64_t>(time.tv_sec) + 11644473600ull) * 10000000ull
        + static_cast<uint64_t>(time.tv_nsec) / 100;
    // The low half comes first. Unix time 0 gives 116444736000000000 ticks; a time before 1970
    // also comes out right, since the unsigned sum wraps back.
    return { static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32) };
}

DWORD Attributes(const struct stat& info)
{
    DWORD attributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    // Only the owner's write bit counts, not those of the group or others.
    if (!(info.st_mode & S_IWUSR))
        attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes;
}

// Windows' wildcards, on Windows-1252 names regardless of case; "*.*" matches every name.
bool Matches(const char* mask, const char* name)
{
    // The test runs again on each recursion, so it also holds for the tail of a mask: "a*.*"
    // becomes "a" and "*", and matches "abc" though that has no dot.
    if (!std::strcmp(mask, "*.*"))
        mask = "*";
    if (*mask == 0)
        return *name == 0;
    // The star either stands for nothing more, or takes one character of the name and stays in
    // force.
    if (*mask == '*')
        return Matches(mask + 1, name) || (*name && Matches(mask, name + 1));
    if (*name == 0)
        return false;
    if (*mask != '?' && Upper1252(static_cast<unsigned char>(*mask)) != Upper1252(static_cast<unsigned char>(*name)))
        return false;
    return Matches(mask + 1, name + 1);
}

// The home's own folder, however the path names it (with a trailing '/').
bool IsTheHome(std::string native)
{
    std::string home = VivletHome();
    // Both paths lose their trailing slashes before they are compared, but a lone "/" stays, so
    // that the root does not turn into an empty string.
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return !home.empty() && native == home;
}

} // namespace

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data)
{
    if (!pattern || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string text = pattern;
    size_t slash = text.find_last_of("\\/");
    // The folder keeps its separator: "data\*.map" splits into "data\" and "*.map", and "\*.map"
    // searches the root instead of an empty path.
    std::string folder = slash == std::string::npos ? "." : text.substr(0, slash + 1);
    std::string mask = slash == std::string::npos ? text : text.substr(slash + 1);
    std::string native;
    if (mask.empty() || !MapPath(folder.c_str(), native))
        return INVALID_HANDLE_VALUE;
    DIR* dir = opendir(native.c_str());
    if (!dir) {
        SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    auto find = std::make_shared<FindObject>();
    while (dirent* entry = readdir(dir)) {
        std::string name = Utf8ToAnsi(entry->d_name);
        struct stat info;
        // A name must fit cFileName with its terminator, which the memcpy below relies on. The
        // flag 0 makes fstatat follow links, so a link is listed with its target's data and a
        // dangling one is left out.
        if (name.size() >= MAX_PATH || !Matches(mask.c_str(), name.c_str())
            || fstatat(dirfd(dir), entry->d_name, &info, 0) != 0)
            continue;
        WIN32_FIND_DATAA found = {};
        found.dwFileAttributes = Attributes(info);
        found.ftCreationTime = ToFileTime(info.st_ctim);
        found.ftLastAccessTime = ToFileTime(info.st_atim);
        found.ftLastWriteTime = ToFileTime(info.st_mtim);
        found.nFileSizeHigh = static_cast<DWORD>(static_cast<uint64_t>(info.st_size) >> 32);
        found.nFileSizeLow = static_cast<DWORD>(info.st_size);
        std::memcpy(found.cFileName, name.c_str(), name.size() + 1);
        find->entries.push_back(found);
    }
    closedir(dir);
    if (find->entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // readdir promises no order. The comparison is by byte, so "B" comes before "a".
    std::sort(find->entries.begin(), find->entries.end(),
        [](const WIN32_FIND_DATAA& a, const WIN32_FIND_DATAA& b) { return std::strcmp(a.cFileName, b.cFileName) < 0; });
    *data = find->entries[find->next++];
    return AddHandle(find);
}

BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data)
{
    auto object = ObjectFromHandleAs<FindObject>(find);
    if (!object || !data)
        return FALSE;
    if (object->next >= object->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *data = object->entries[object->next++];
    return TRUE;
}

BOOL FindClose(HANDLE find)
{
    // The type is checked first, so a handle of another kind is refused here and not closed by
    // mistake.
    if (!ObjectFromHandleAs<FindObject>(find))
        return FALSE;
    return CloseHandle(find);
}

BOOL DeleteFileA(LPCSTR name)
{
    std::string native;
    if (!MapPath(name, native))
        return FALSE;
    // A name that holds no file (a folder, a pipe) is not deleted: ERROR_ACCESS_DENIED, as on
    // Windows for a folder.
    if (RemoveRegularFile(native.c_str()) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL MoveFileA(LPCSTR existing, LPCSTR newName)
{
    std::string from, to;
    if (!MapPath(existing, from) || !MapPath(newName, to))
        return FALSE;
    // A hard link fails when the name exists, where rename would replace it.
    if (link(from.c_str(), to.c_str()) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    // Until this succeeds the file has both names. If the old one cannot be removed, the new one
    // is taken away again; the error is recorded before that, as the second unlink may change
    // errno.
    if (unlink(from.c_str()) != 0) {
        SetLastErrorFromErrno(errno);
        unlink(to.c_str());
        return FALSE;
    }
    return TRUE;
}

BOOL CopyFileA(LPCSTR existing, LPCSTR target, BOOL failIfExists)
{
    std::string from, to;
    if (!MapPath(existing, from) || !MapPath(target, to))
        return FALSE;
    int in = OpenRegularFile(from.c_str(), O_RDONLY);
    struct stat info;
    if (in < 0 || fstat(in, &info) != 0) {
        SetLastErrorFromErrno(in < 0 ? errno : EACCES);
        if (in >= 0)
            close(in);
        return FALSE;
    }
    // O_EXCL makes an existing target an error, O_TRUNC empties it. A new target takes the
    // source's permission bits, less the umask.
    int out = OpenRegularFile(to.c_str(), O_WRONLY | O_CREAT | (failIfExists ? O_EXCL : O_TRUNC), info.st_mode & 0777);
    if (out < 0) {
        SetLastErrorFromErrno(errno);
        close(in);
        return FALSE;
    }
    char buffer[65536];
    bool ok = true;
    for (;;) {
        ssize_t got = read(in, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0 || write(out, buffer, static_cast<size_t>(got)) != got) {
            SetLastErrorFromErrno(errno);
            ok = false;
            break;
        }
    }
    close(in);
    // close can report a write error that came late, so it counts as a failed copy; an error
    // already recorded by the loop is kept.
    if (close(out) != 0 && ok) {
        SetLastErrorFromErrno(errno);
        ok = false;
    }
    return ok;
}

DWORD GetFileAttributesA(LPCSTR name)
{
    std::string native;
    struct stat info;
    if (!MapPath(name, native))
        return INVALID_FILE_ATTRIBUTES;
    if (stat(native.c_str(), &info) != 0) {
        SetLastErrorFromErrno(errno);
        return INVALID_FILE_ATTRIBUTES;
    }
    return Attributes(info);
}

BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES)
{
    std::string native;
    if (!MapPath(path, native))
        return FALSE;
    // mkdir makes the last level only, so a missing parent gives ENOENT.
    if (mkdir(native.c_str(), 0777) != 0) {
        // The home is made with the levels above it, which the engine may have no name for (a
        // folder the code page cannot hold): the first program in a new home makes its folders
        // level by level from the root.
        std::error_code error;
        if (errno == ENOENT && IsTheHome(native) && std::filesystem::create_directories(native, error))
            return TRUE;
        SetLastErrorFromErrno(errno);
        if (errno == EEXIST)
            SetLastError(ERROR_ALREADY_EXISTS);
        else if (errno == ENOENT)
            SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

int _access(const char* path, int mode)
{
    std::string native;
    if (!MapPath(path, native)) {
        errno = ENOENT;
        return -1;
    }
    // Bits 2 and 4 ask for write and read. With neither set, as in mode 0, only existence is
    // tested.
    int wanted = ((mode & 2) ? W_OK : 0) | ((mode & 4) ? R_OK : 0);
    return access(native.c_str(), wanted ? wanted : F_OK);
}
