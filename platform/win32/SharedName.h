// One process's reference to a named object that the processes of this user and VIVLET_HOME
// share (named mutexes, named file mappings).
//
// Every process that has the name open holds a shared flock on the name's reference file in
// the runtime folder, so the name exists exactly while some living process holds it. Opening
// and closing run under an exclusive lock of the runtime folder, so the first opener sets the
// object up and the last closer tears it down without a race. A process's first open in a run
// folder frees every name there that no living process holds (the leftovers of processes that
// died as their last holders), whether or not it is ever opened again, and notes the names
// whose shared memory it freed in the folder's "swept"; a later open that takes over a name's
// leftover notes it there too (NoteTakenOver).
#pragma once

#include <functional>
#include <memory>
#include <string>

class SharedName {
public:
    struct Hooks {
        // Under the folder lock. fresh: no living process had the name open (leftovers of a
        // dead one are to be replaced). False refuses the open, with the last error set.
        std::function<bool(const std::string& stem, bool fresh)> setUp;
        // Under the folder lock, when the last process closes the name.
        std::function<void(const std::string& stem)> tearDown;
    };

    // Null with the last error set when the name cannot be opened; with create false, also
    // when no process has it open (ERROR_FILE_NOT_FOUND). existed tells whether one had.
    static std::unique_ptr<SharedName> Open(const std::string& kind, const std::string& name, bool create,
        Hooks hooks, bool& existed);
    ~SharedName();
    SharedName(const SharedName&) = delete;
    SharedName& operator=(const SharedName&) = delete;

    // Under the folder lock, from a fresh set-up: notes in the folder's "swept" that the shared
    // memory a dead process left under the name at stem was freed.
    static void NoteTakenOver(const std::string& stem);

    // Path of the name's files without extension: companions are stem + ".<suffix>".
    const std::string& Stem() const;

private:
    SharedName(std::string folder, std::string stem, int fd, Hooks hooks);

    std::string folder_;
    std::string stem_;
    int fd_;
    Hooks hooks_;
};
