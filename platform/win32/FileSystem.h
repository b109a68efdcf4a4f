// Files and folders by name, over the path mapping.
#pragma once

#include "win32/File.h"

#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFF

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
};
typedef WIN32_FIND_DATAA WIN32_FIND_DATA;
typedef WIN32_FIND_DATAA* LPWIN32_FIND_DATAA;
typedef LPWIN32_FIND_DATAA LPWIN32_FIND_DATA;

// The pattern's last component may hold * and ?; names match regardless of case, in name order.
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data);
#define FindFirstFile FindFirstFileA
BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data);
#define FindNextFile FindNextFileA
BOOL FindClose(HANDLE find);

// Deletes a regular file; whatever else holds the name (a folder, a pipe) stays:
// ERROR_ACCESS_DENIED.
BOOL DeleteFileA(LPCSTR name);
#define DeleteFile DeleteFileA
BOOL CopyFileA(LPCSTR existing, LPCSTR target, BOOL failIfExists);
#define CopyFile CopyFileA
// Renames a file in one step; fails with ERROR_ALREADY_EXISTS when the new name exists, as on
// Windows, so that nothing is ever replaced.
BOOL MoveFileA(LPCSTR existing, LPCSTR newName);
#define MoveFile MoveFileA
DWORD GetFileAttributesA(LPCSTR name);
#define GetFileAttributes GetFileAttributesA
BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES attributes);
#define CreateDirectory CreateDirectoryA
// 0 when the file exists with the access asked (0 exists, 2 write, 4 read, 6 both), else -1.
int _access(const char* path, int mode);
