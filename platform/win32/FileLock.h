// A whole-file flock on a lock file, held while the object lives. The system drops it when the
// holding process dies, so a crashed holder never blocks the others.
#pragma once

#include <string>

class FileLock {
public:
    enum class Mode { Shared, Exclusive };

    // Creates the file (mode 0600) when missing. With wait false, gives up at once when
    // another holder conflicts.
    FileLock(const std::string& path, Mode mode, bool wait = true);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool Held() const;
    // The locked file's descriptor, -1 when not held.
    int Descriptor() const;

private:
    int fd_ = -1;
};
