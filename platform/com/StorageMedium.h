// Data formats and storage media of OLE data transfer.
#pragma once

#include "com/Unknown.h"

typedef WORD CLIPFORMAT;
struct DVTARGETDEVICE;
struct IStream;
struct IStorage;

#define DVASPECT_CONTENT 1
#define TYMED_NULL 0
#define TYMED_HGLOBAL 1
#define TYMED_FILE 2
#define TYMED_ISTREAM 4
#define TYMED_ISTORAGE 8

struct FORMATETC {
    CLIPFORMAT cfFormat;
    DVTARGETDEVICE* ptd;
    DWORD dwAspect;
    LONG lindex;
    DWORD tymed;
};
typedef FORMATETC* LPFORMATETC;

struct STGMEDIUM {
    DWORD tymed;
    union {
        HGLOBAL hGlobal;
        LPOLESTR lpszFileName;
        IStream* pstm;
        IStorage* pstg;
    };
    IUnknown* pUnkForRelease;
};
typedef STGMEDIUM* LPSTGMEDIUM;

// With a release owner, releases only the owner; otherwise frees what the medium holds.
// The medium is left empty (TYMED_NULL).
void ReleaseStgMedium(LPSTGMEDIUM medium);
