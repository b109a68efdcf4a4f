/*
 * Starts child programs with posix_spawn and lets the caller wait for them and read their exit
 * codes through handles. CreateProcessA splits the command line, has FindProgram turn the name
 * into a native path, and wraps the new pid in a ProcessObject. Waits and GetExitCodeProcess both
 * end in Ended(), which reaps the child once and keeps its exit code; the wait lock must be held
 * around it. Names stay in the engine's code page during the search and become UTF-8 for the
 * spawn.
 */
#include "win32/Process.h"

#include "win32/CodePage.h"
#include "win32/CommandLine.h"
#include "win32/KernelObject.h"
#include "win32/LastError.h"
#include "win32/Module.h"
#include "win32/NoCase.h"
#include "win32/PathMapping.h"
#include "win32/Thread.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// Owns the duty to reap one child. Once waitpid has returned the pid, the system may give that
// number to another process, so ended_ bars any further wait on it.
class ProcessObject : public KernelObject {
public:
    explicit ProcessObject(pid_t pid)
        : pid_(pid)
    {
    }
    ~ProcessObject() override
    {
        if (!ended_) {
            // Reap the child whenever it ends, so it never lingers as a zombie.
            pid_t pid = pid_;
            // The thread takes a copy of the pid because the object is gone while it waits.
            // Waiting here instead would block whoever drops the last reference until the child
            // ends.
            std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
        }
    }
    // Taking uses nothing up: an ended process satisfies every later wait too.
    Take TryTake(DWORD) override
    {
        return Ended() ? Take::Yes : Take::No;
    }
    bool ChangesOutside() const override
    {
        return true;
    }
    // With the wait lock held.
    bool Ended()
    {
        int status = 0;
        // WNOHANG makes waitpid return 0 while the child runs, which leaves the state unchanged.
        if (!ended_ && waitpid(pid_, &status, WNOHANG) == pid_) {
            ended_ = true;
            // A child that returns 3 gives 3; one killed by SIGKILL (9) gives 137.
            exitCode_ = WIFEXITED(status) ? static_cast<DWORD>(WEXITSTATUS(status))
                                          : static_cast<DWORD>(128 + WTERMSIG(status));
        }
        return ended_;
    }
    // STILL_ACTIVE is 259, above any code Ended() stores, so it cannot be mistaken for a real exit
    // code.
    DWORD ExitCode()
    {
        return Ended() ? exitCode_ : STILL_ACTIVE;
    }

private:
    const pid_t pid_;
    bool ended_ = false;
    DWORD exitCode_ = STILL_ACTIVE;
};

// A folder can pass the X_OK test as well, hence the check for a regular file.
bool Executable(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The folder is native and the name is in the engine's form, so the folder is converted first and
// MapPath then finds the file regardless of case. An empty folder is skipped: it would otherwise
// turn into "/name" in the root. program is set only on success.
bool FindIn(const std::string& folder, const std::string& name, std::string& program)
{
    std::string native;
    if (folder.empty() || !MapPath((EnginePath(folder) + "/" + name).c_str(), native) || !Executable(native))
        return false;
    program = native;
    return true;
}

bool FindProgram(const std::string& name, std::string& program)
{
    if (name.find_first_of("\\/:") != std::string::npos)
        return MapPath(name.c_str(), program) && Executable(program);
    std::vector<std::string> names { name };
    // "tool.exe" is also tried as "tool". The length test keeps a bare ".exe" from adding an empty
    // name.
    if (name.size() > 4 && EqualNoCase(name.substr(name.size() - 4), ".exe"))
        names.push_back(name.substr(0, name.size() - 4));
    std::vector<std::string> folders { ProgramFolder(), "." };
    const char* path = std::getenv("PATH");
    for (std::string rest = path ? path : ""; !rest.empty();) {
        size_t colon = rest.find(':');
        folders.push_back(rest.substr(0, colon));
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
    }
    // Both spellings are tried in one folder before the next, so an earlier folder wins over a
    // closer spelling.
    for (const auto& folder : folders) {
        for (const auto& candidate : names) {
            if (FindIn(folder, candidate, program))
                return true;
        }
    }
    return false;
}

std::vector<std::string> EnvironmentFromBlock(const char* block)
{
    std::vector<std::string> variables;
    // The block is a run of NUL-terminated strings closed by an empty one: "A=1\0B=2\0\0" gives
    // two variables.
    for (const char* entry = block; *entry; entry += std::strlen(entry) + 1)
        variables.push_back(AnsiToUtf8(entry));
    return variables;
}

// The pointers lead into the strings themselves, so texts must outlive the result and stay
// unchanged while it is used. The closing null ends the list for posix_spawn.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (auto& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

DWORD GetCurrentProcessId()
{
    return static_cast<DWORD>(getpid());
}

HANDLE GetCurrentProcess()
{
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
}

std::shared_ptr<KernelObject> CurrentProcessObject()
{
    // Never signalled: the process is running while it waits.
    static auto* self = new std::shared_ptr<KernelObject>(std::make_shared<KernelObject>());
    return *self;
}

void GetStartupInfoA(LPSTARTUPINFOA info)
{
    if (!info)
        return;
    std::memset(info, 0, sizeof *info);
    info->cb = sizeof *info;
}

BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
    DWORD, LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA, LPPROCESS_INFORMATION information)
{
    std::vector<std::string> arguments = SplitCommandLine(commandLine ? commandLine : "");
    if (arguments.empty() && applicationName)
        arguments.push_back(applicationName);
    std::string program;
    if (arguments.empty() || !FindProgram(applicationName ? applicationName : arguments[0], program)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // Converted only now, since FindProgram takes its name in the engine's code page.
    for (auto& argument : arguments)
        argument = AnsiToUtf8(argument);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::string folder;
    if (currentDirectory && !MapPath(currentDirectory, folder)) {
        posix_spawn_file_actions_destroy(&actions);
        return FALSE;
    }
    // The folder change takes place in the child alone; this process keeps its current folder.
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<std::string> variables;
    if (environment)
        variables = EnvironmentFromBlock(static_cast<const char*>(environment));
    std::vector<char*> argv = Pointers(arguments);
    std::vector<char*> envp = Pointers(variables);
    pid_t pid = 0;
    // A given block replaces the whole environment rather than adding to it. posix_spawn returns
    // its error number, so errno is not consulted.
    int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environment ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        SetLastErrorFromErrno(error);
        return FALSE;
    }
    // Both handles share this object, so closing one leaves the other usable. With no information
    // to fill, the object dies on return and its destructor sees to the reaping.
    auto object = std::make_shared<ProcessObject>(pid);
    if (information) {
        information->hProcess = AddHandle(object);
        information->hThread = AddHandle(object);
        information->dwProcessId = static_cast<DWORD>(pid);
        information->dwThreadId = static_cast<DWORD>(pid);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode)
{
    auto object = ObjectFromHandleAs<ProcessObject>(process);
    if (!object || !exitCode)
        return FALSE;
    // ExitCode() may reap the child and set the stored state, which a wait on another thread may
    // be doing too.
    auto lock = LockWaits();
    *exitCode = object->ExitCode();
    return TRUE;
}

DWORD WaitForInputIdle(HANDLE process, DWORD)
{
    if (!ObjectFromHandle(process))
        return 0xFFFFFFFF;
    return 0;
}
