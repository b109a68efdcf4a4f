// For tests, in place of the system's logon start ("ADVAPI32.DLL"): CreateProcessWithLogonW starts
// the program as the current user and hands it the password on its standard input, a pipe, as a
// logon service would hold it apart from the arguments and the environment. It notes the user, the
// domain, the logon flags and the child's process id (never the password) as one line in
// "logon.txt" of VIVLET_HOME; a file "logon-fails" there makes it fail with error 1326.
#include "win32/CommandLine.h"
#include "win32/LastError.h"
#include "win32/LogonProcess.h"
#include "win32/RuntimeFolder.h"

#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

std::string Utf8(LPCWSTR text)
{
    std::string out;
    for (; text && *text; ++text) {
        auto c = static_cast<char32_t>(*text);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace

extern "C" __attribute__((visibility("default"))) BOOL CreateProcessWithLogonW(LPCWSTR userName, LPCWSTR domain,
    LPCWSTR password, DWORD logonFlags, LPCWSTR applicationName, LPWSTR commandLine, DWORD, LPVOID, LPCWSTR,
    LPSTARTUPINFOW, LPPROCESS_INFORMATION information)
{
    std::string home = VivletHome();
    struct stat info;
    if (stat((home + "/logon-fails").c_str(), &info) == 0) {
        SetLastError(1326);
        return FALSE;
    }
    std::vector<std::string> arguments = SplitCommandLine(Utf8(commandLine));
    std::string program = Utf8(applicationName);
    int pipeEnds[2];
    if (arguments.empty() || pipe2(pipeEnds, O_CLOEXEC) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], 0);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[0]);
    if (spawned == 0) {
        std::string secret = Utf8(password);
        [[maybe_unused]] ssize_t written = write(pipeEnds[1], secret.data(), secret.size());
        for (char& c : secret)
            c = 0;
    }
    close(pipeEnds[1]);
    if (spawned != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (std::FILE* note = std::fopen((home + "/logon.txt").c_str(), "a")) {
        std::fprintf(note, "user=%s domain=%s flags=%u pid=%d\n", Utf8(userName).c_str(), Utf8(domain).c_str(),
            static_cast<unsigned>(logonFlags), static_cast<int>(pid));
        std::fclose(note);
    }
    *information = {};
    information->dwProcessId = static_cast<DWORD>(pid);
    return TRUE;
}
