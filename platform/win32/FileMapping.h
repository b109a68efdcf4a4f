// File mappings on the paging file: shared memory. A named mapping is shared by the processes
// of this user and VIVLET_HOME and lives, as on Windows, while some process has a handle or a
// view of it; a new one starts zero-filled.
#pragma once

#include "win32/VirtualMemory.h"

#define FILE_MAP_COPY 0x0001
#define FILE_MAP_WRITE 0x0002
#define FILE_MAP_READ 0x0004
#define FILE_MAP_ALL_ACCESS 0x000F001F

// Only INVALID_HANDLE_VALUE (the paging file) is taken as the file. An existing named
// mapping is opened whole, whatever size is asked, with ERROR_ALREADY_EXISTS.
HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect, DWORD maximumSizeHigh,
    DWORD maximumSizeLow, LPCSTR name);
#define CreateFileMapping CreateFileMappingA
HANDLE OpenFileMappingA(DWORD access, BOOL inherit, LPCSTR name);
#define OpenFileMapping OpenFileMappingA
// bytes 0 maps from the offset to the end. The offset is a multiple of 65536.
LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes);
BOOL UnmapViewOfFile(LPCVOID view);
