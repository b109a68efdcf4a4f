/*
 * Keeps a process-wide, mutex-guarded list of library objects that add themselves on construction
 * and remove themselves on destruction. A module state must be initialised before an object is
 * built from it, because the constructor copies its handles.
 */
#include "mfc/CDynLinkLibrary.h"

#include <algorithm>
#include <mutex>
#include <vector>

IMPLEMENT_DYNAMIC(CDynLinkLibrary, CObject)

namespace {

struct LibraryList {
    std::mutex lock;
    std::vector<CDynLinkLibrary*> libraries;
};

LibraryList& Libraries()
{
    // Allocated once and never freed, so destructors that run late in process exit still find a
    // live list and mutex.
    static LibraryList* list = new LibraryList;
    return *list;
}

} // namespace

BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE hModule)
{
    if (state.bInitialized)
        return TRUE;
    state.hModule = hModule;
    state.hResource = hModule;
    state.bInitialized = TRUE;
    return TRUE;
}

void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL bAll)
{
    if (!state.bInitialized)
        return;
    // Matches are gathered under the lock but deleted after it is released: each destructor takes
    // the same non-recursive mutex and erases from the vector being walked here.
    std::vector<CDynLinkLibrary*> doomed;
    {
        LibraryList& list = Libraries();
        std::lock_guard<std::mutex> hold(list.lock);
        for (CDynLinkLibrary* lib : list.libraries)
            if (bAll || lib->m_hModule == state.hModule)
                doomed.push_back(lib);
    }
    for (CDynLinkLibrary* lib : doomed)
        delete lib;
    state.bInitialized = FALSE;
}

CDynLinkLibrary::CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL bSystem)
    : m_hModule(state.hModule)
    , m_hResource(state.hResource)
    , m_bSystem(bSystem)
{
    LibraryList& list = Libraries();
    std::lock_guard<std::mutex> hold(list.lock);
    list.libraries.push_back(this);
}

CDynLinkLibrary::~CDynLinkLibrary()
{
    LibraryList& list = Libraries();
    std::lock_guard<std::mutex> hold(list.lock);
    list.libraries.erase(std::remove(list.libraries.begin(), list.libraries.end(), this), list.libraries.end());
}

int CDynLinkLibrary::GetCount()
{
    LibraryList& list = Libraries();
    std::lock_guard<std::mutex> hold(list.lock);
    return static_cast<int>(list.libraries.size());
}
