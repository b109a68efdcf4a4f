// Processes: the calling process, and child processes started over posix_spawn with an
// argument vector, never through a shell.
#pragma once

#include "win32/WinTypes.h"

#include <memory>

class KernelObject;

#define CREATE_NEW_CONSOLE 0x00000010
#define CREATE_NEW_PROCESS_GROUP 0x00000200
#define CREATE_SEPARATE_WOW_VDM 0x00000800
#define CREATE_DEFAULT_ERROR_MODE 0x04000000
#define STARTF_USESHOWWINDOW 0x00000001

struct STARTUPINFOA {
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
};
typedef STARTUPINFOA STARTUPINFO;
typedef STARTUPINFOA* LPSTARTUPINFOA;

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
typedef PROCESS_INFORMATION* LPPROCESS_INFORMATION;

DWORD GetCurrentProcessId();
// The pseudo-handle of the calling process.
HANDLE GetCurrentProcess();
void GetStartupInfoA(LPSTARTUPINFOA info);
#define GetStartupInfo GetStartupInfoA

// The command line is split into the child's argument vector by SplitCommandLine. The program
// is the application name, else the first argument: a path is mapped; a bare name is looked for
// in the program's folder, the current folder and PATH, also without a ".exe" ending.
// Creation flags and handle inheritance are ignored; the thread handle and id stand for the
// process. A child that dies of a signal ends with exit code 128 + the signal number.
BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags, LPVOID environment,
    LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo, LPPROCESS_INFORMATION processInformation);
#define CreateProcess CreateProcessA
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
// A started program has no input-idle state to wait for here: returns 0 at once.
DWORD WaitForInputIdle(HANDLE process, DWORD milliseconds);

std::shared_ptr<KernelObject> CurrentProcessObject();
