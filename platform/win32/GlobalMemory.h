// Global memory blocks (GlobalAlloc and friends): the handle is the block's own address, as
// for fixed blocks on Windows; moveable blocks never move here.
#pragma once

#include "win32/WinTypes.h"

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GMEM_SHARE 0x2000
#define GMEM_DDESHARE GMEM_SHARE
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// Null (the block unchanged) when it cannot grow; the handle may change.
HGLOBAL GlobalReAlloc(HGLOBAL memory, SIZE_T bytes, UINT flags);
LPVOID GlobalLock(HGLOBAL memory);
BOOL GlobalUnlock(HGLOBAL memory);
SIZE_T GlobalSize(HGLOBAL memory);
// Null on success; the handle itself when it names no block.
HGLOBAL GlobalFree(HGLOBAL memory);

#define LMEM_FIXED 0x0000
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
// Local blocks are global blocks: one heap.
inline HLOCAL LocalAlloc(UINT flags, SIZE_T bytes)
{
    return GlobalAlloc(flags, bytes);
}
inline HLOCAL LocalFree(HLOCAL memory)
{
    return GlobalFree(memory);
}
