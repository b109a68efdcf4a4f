// Reading RIFF files: descending into chunks and ascending out of them, every chunk bounded by
// its parent and by the file. Files open through the path mapping, for reading only.
#pragma once

#include "win32/WinTypes.h"

VIVLET_DECLARE_HANDLE(HMMIO);
typedef DWORD FOURCC;
typedef char* HPSTR;

#define mmioFOURCC(a, b, c, d)                                                                          \
    (static_cast<FOURCC>(static_cast<BYTE>(a)) | (static_cast<FOURCC>(static_cast<BYTE>(b)) << 8)        \
        | (static_cast<FOURCC>(static_cast<BYTE>(c)) << 16) | (static_cast<FOURCC>(static_cast<BYTE>(d)) << 24))
#define FOURCC_RIFF mmioFOURCC('R', 'I', 'F', 'F')
#define FOURCC_LIST mmioFOURCC('L', 'I', 'S', 'T')

#define MMIO_READ 0x00000000
#define MMIO_ALLOCBUF 0x00010000
#define MMIO_FINDCHUNK 0x0010
#define MMIO_FINDRIFF 0x0020
#define MMIO_FINDLIST 0x0040

#define MMIOERR_CANNOTOPEN 257
#define MMIOERR_CANNOTREAD 259
#define MMIOERR_CANNOTSEEK 261
#define MMIOERR_CHUNKNOTFOUND 265

struct MMCKINFO {
    FOURCC ckid;
    DWORD cksize;
    FOURCC fccType;
    DWORD dwDataOffset;
    DWORD dwFlags;
};
typedef MMCKINFO* LPMMCKINFO;

// Only the I/O buffer size is taken from the information record, as a hint.
struct MMIOINFO {
    DWORD dwFlags;
    FOURCC fccIOProc;
    void* pIOProc;
    UINT wErrorRet;
    HANDLE htask;
    LONG cchBuffer;
    HPSTR pchBuffer;
    HPSTR pchNext;
    HPSTR pchEndRead;
    HPSTR pchEndWrite;
    LONG lBufOffset;
    LONG lDiskOffset;
    DWORD adwInfo[3];
    DWORD dwReserved1;
    DWORD dwReserved2;
    HMMIO hmmio;
};
typedef MMIOINFO* LPMMIOINFO;

// Opens for reading only; null when the file cannot be opened (or another mode is asked for).
HMMIO mmioOpen(LPCSTR name, LPMMIOINFO info, DWORD flags);
UINT mmioClose(HMMIO file, UINT flags);
// Bytes read, 0 at the end, -1 on error.
LONG mmioRead(HMMIO file, HPSTR buffer, LONG bytes);
// SEEK_SET, SEEK_CUR or SEEK_END; the new position or -1.
LONG mmioSeek(HMMIO file, LONG offset, int origin);
// Without a find flag, reads the chunk header at the current position. With MMIO_FINDCHUNK,
// MMIO_FINDRIFF or MMIO_FINDLIST, searches from the current position, inside the parent when one
// is given, for the chunk with the id (and for RIFF and LIST the form type) of `chunk`.
// Afterwards the position is at the chunk's data, behind the form type for RIFF and LIST.
UINT mmioDescend(HMMIO file, LPMMCKINFO chunk, const MMCKINFO* parent, UINT flags);
// Moves to the end of the chunk, past its pad byte.
UINT mmioAscend(HMMIO file, LPMMCKINFO chunk, UINT flags);
