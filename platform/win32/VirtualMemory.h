// Reserving address space and committing it page by page.
#pragma once

#include "win32/WinTypes.h"

#define PAGE_NOACCESS 0x01
#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04
#define MEM_COMMIT 0x00001000
#define MEM_RESERVE 0x00002000
#define MEM_DECOMMIT 0x00004000
#define MEM_RELEASE 0x00008000

// MEM_RESERVE maps inaccessible pages; MEM_COMMIT makes pages of a reservation usable
// (zero-filled the first time); both at once do both.
LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD type, DWORD protect);
// MEM_RELEASE frees a whole reservation (size 0, its base address); MEM_DECOMMIT drops pages.
BOOL VirtualFree(LPVOID address, SIZE_T size, DWORD type);
