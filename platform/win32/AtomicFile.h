// A file that several processes read and rewrite. A writer holds an exclusive lock on the file's
// ".lock" companion, writes the new contents to its ".tmp" companion and renames that over the
// file, so a reader sees the old contents or the new, never a part, and a writer that dies
// leaves the old file whole (its lock goes with it). A path that is a symbolic link stands for
// the link's target: the target is replaced, with its companions beside it, and the link stays.
#pragma once

#include "win32/WinTypes.h"

#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

// Reads the whole file, at most maxSize bytes (truncated tells whether there was more).
// Returns ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND or ERROR_ACCESS_DENIED.
// owner, when given, receives the file's owner.
DWORD ReadWholeFile(const std::string& path, std::string& contents, size_t maxSize, bool& truncated,
    uid_t* owner = nullptr);

// The file a path ends in: a symbolic link (or a chain of them) is followed to its target, even
// one that does not exist yet, so that a writer replaces the target and the link stays a link.
std::string FinalTarget(std::string path);

class AtomicFile {
public:
    // Takes the lock, waiting up to ten seconds for another writer.
    explicit AtomicFile(std::string path);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // ERROR_SUCCESS when the lock is held; the reason otherwise.
    DWORD LockResult() const { return lockResult_; }
    // Replaces the file; a file that did not exist is created with newFileMode, an existing one
    // keeps its mode.
    DWORD Replace(std::string_view contents, mode_t newFileMode);

private:
    std::string path_;
    int lockFd_ = -1;
    DWORD lockResult_;
};

// For tests: called before every replacement with the file's path; a result other than
// ERROR_SUCCESS fails the replacement with it, the file left as it was. An empty hook removes it.
void SetFileReplaceHook(std::function<DWORD(const std::string& path)> hook);
