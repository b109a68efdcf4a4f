// Registration of extension libraries: a library records itself at load (AfxInitExtensionModule,
// then a CDynLinkLibrary on the heap, which the process-wide list keeps) and is taken off the
// list at unload (AfxTermExtensionModule, which deletes its CDynLinkLibrary objects).
#pragma once

#include "mfc/CObject.h"

struct AFX_EXTENSION_MODULE {
    BOOL bInitialized;
    HMODULE hModule;
    HMODULE hResource;
};

BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE hModule);
// bAll: every registered library, as when the process ends.
void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL bAll = FALSE);

class CDynLinkLibrary : public CObject {
    DECLARE_DYNAMIC(CDynLinkLibrary)
public:
    explicit CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL bSystem = FALSE);
    ~CDynLinkLibrary() override;

    // Number of libraries on the list.
    static int GetCount();

    HMODULE m_hModule;
    HMODULE m_hResource;
    BOOL m_bSystem;
};
