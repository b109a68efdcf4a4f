// Files through handles, over the path mapping. Share modes are not enforced; byte-range locks
// (LockFile) are, per handle, as on Windows.
#pragma once

#include <cstdio>

#include "win32/WinTypes.h"

#define GENERIC_READ 0x80000000
#define GENERIC_WRITE 0x40000000
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_FLAG_WRITE_THROUGH 0x80000000
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define INVALID_SET_FILE_POINTER 0xFFFFFFFF
#define INVALID_FILE_SIZE 0xFFFFFFFF

struct OVERLAPPED;
typedef OVERLAPPED* LPOVERLAPPED;

// Write-through needs nothing more here: every write reaches the system at once, so it
// survives the process.
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES attributes,
    DWORD disposition, DWORD flags, HANDLE templateFile);
#define CreateFile CreateFileA
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytes, LPDWORD bytesRead, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytes, LPDWORD bytesWritten, LPOVERLAPPED overlapped);
DWORD SetFilePointer(HANDLE file, LONG distance, LPLONG distanceHigh, DWORD method);
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
BOOL SetEndOfFile(HANDLE file);
BOOL FlushFileBuffers(HANDLE file);
// Fails at once with ERROR_LOCK_VIOLATION when another handle holds an overlapping range.
BOOL LockFile(HANDLE file, DWORD offsetLow, DWORD offsetHigh, DWORD bytesLow, DWORD bytesHigh);
// ERROR_NOT_LOCKED unless exactly this range was locked through this handle.
BOOL UnlockFile(HANDLE file, DWORD offsetLow, DWORD offsetHigh, DWORD bytesLow, DWORD bytesHigh);

// The descriptor behind a file handle, -1 when the handle is no file.
int FileDescriptor(HANDLE file);

// Opens a native path with open(2)'s flags (O_CLOEXEC added) as the layer's files are opened:
// only a regular file is a file here. A folder, a pipe or a device is refused at once (-1, errno
// EACCES), and opening does not block on one that took a file's place meanwhile.
int OpenRegularFile(const char* native, int flags, unsigned mode = 0666);
// The same, but a folder opens too, as open(2) allows it (read-only): for a database engine
// that opens the folder of its files to make their names durable.
int OpenRegularFileOrFolder(const char* native, int flags, unsigned mode = 0666);
// The same for reading through a stream: null where OpenRegularFile refuses.
std::FILE* ReadRegularFile(const char* native);
// What a name holds that is no file here, in words ("a folder", "a named pipe", "a device", "a
// socket"); null for a regular file and for a name that holds nothing. A symbolic link counts
// as what it points to, as the openers above take it.
const char* NoRegularFileAt(const char* native);
// unlink(2) and rename(2) for the layer's files, which remove or replace a regular file only:
// whatever else holds the name (NoRegularFileAt) is not the caller's, is refused (-1, errno
// EACCES) and stays as it is.
int RemoveRegularFile(const char* native);
int RenameOverRegularFile(const char* from, const char* to);
