/*
 * Ends the holder's claim on transferred data, through the release owner or by the kind in tymed,
 * then resets the medium.
 */
#include "com/StorageMedium.h"

#include "win32/GlobalMemory.h"

void ReleaseStgMedium(LPSTGMEDIUM medium)
{
    if (!medium)
        return;
    if (medium->pUnkForRelease) {
        medium->pUnkForRelease->Release();
    } else {
        switch (medium->tymed) {
        case TYMED_HGLOBAL:
            GlobalFree(medium->hGlobal);
            break;
        case TYMED_ISTREAM:
        case TYMED_ISTORAGE:
            // Stream and storage interfaces begin with IUnknown's slots.
            if (medium->pstm)
                reinterpret_cast<IUnknown*>(medium->pstm)->Release();
            break;
        default:
            break;
        }
    }
    // Once cleared, the medium can be released again or reused: the second call finds no owner and
    // TYMED_NULL, and frees nothing.
    medium->tymed = TYMED_NULL;
    medium->hGlobal = nullptr;
    medium->pUnkForRelease = nullptr;
}
