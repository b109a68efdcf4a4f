// What a start of a process as another user is called with. The layer has no logon of its own:
// a caller binds CreateProcessWithLogonW at run time from "ADVAPI32.DLL", which the plugin folder
// may offer; without it the caller starts the process as the current user.
#pragma once

#include "win32/Process.h"

#define LOGON_WITH_PROFILE 0x00000001
#define LOGON_NETCREDENTIALS_ONLY 0x00000002

struct STARTUPINFOW {
    DWORD cb;
    LPWSTR lpReserved;
    LPWSTR lpDesktop;
    LPWSTR lpTitle;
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
typedef STARTUPINFOW* LPSTARTUPINFOW;

void GetStartupInfoW(LPSTARTUPINFOW info);

typedef BOOL (*CreateProcessWithLogonWFunction)(LPCWSTR userName, LPCWSTR domain, LPCWSTR password,
    DWORD logonFlags, LPCWSTR applicationName, LPWSTR commandLine, DWORD creationFlags, LPVOID environment,
    LPCWSTR currentDirectory, LPSTARTUPINFOW startupInfo, LPPROCESS_INFORMATION processInformation);
