/*
 * Loads a module by name, calls its export for the head of a linked list of page-class
 * descriptors, and finds factories and icons by walking that list. The lookups start from m_first,
 * which stays null after a failed or suppressed load, so they then find nothing. The list comes
 * from the module, so don't use returned pointers once the object is destroyed.
 */
#include "pages/DynaLib.h"

#include "pages/Page.h"
#include "core/BfxMessageBox.h"

#include "QXDebugMonitor.h"
#include "TraceLogStd.h"

#include "win32/DynamicLibrary.h"
#include "win32/LastError.h"
#include "win32/MessageBox.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

std::atomic<bool> g_doNotLoad{false};

// Descriptor lists come from libraries; a list longer than this is taken to be a cycle.
constexpr int kMaxClasses = 4096;

bool IsBareName(const char* name)
{
    // The null test must come first, as strpbrk needs a real string. ".." is refused anywhere, so
    // "a..b" fails too.
    return name && *name && !std::strpbrk(name, "/\\:") && !std::strstr(name, "..");
}

} // namespace

DynaLib::DynaLib(const char* name)
{
    if (g_doNotLoad)
        return;
    if (!IsBareName(name)) {
        TraceLog(0).Format(0, "Library name refused: %s", name ? name : "(null)");
        QXDebugMonitor("VivletDLL_Dynalib", "Library name refused: %s", name ? name : "(null)");
        return;
    }
    TraceLog(0).Format(0, "Loading Library: %s", name);
    m_module = LoadLibraryA(name);
    FARPROC first = m_module ? GetProcAddress(m_module, "_GetFirstPageClass@0") : nullptr;
    if (first) {
        // The "@0" in the export name is the stdcall mark for no argument bytes; with nothing to
        // pop, a plain function pointer can call it.
        m_first = reinterpret_cast<const PageClass* (*)()>(reinterpret_cast<void*>(first))();
        QXDebugMonitor("VivletDLL_Dynalib", "Got Library %s, Pointer p = %lX, PageListNode * = %lX", name,
            static_cast<unsigned long>(reinterpret_cast<uintptr_t>(first)),
            static_cast<unsigned long>(reinterpret_cast<uintptr_t>(m_first)));
        return;
    }
    // Without the export the load counts as failed; the module stays until this object goes.
    char text[512];
    // The code comes from LoadLibraryA when m_module is null, otherwise from GetProcAddress. A
    // long name cuts the text at 511 characters.
    std::snprintf(text, sizeof text, "Unable to load Library %s %lx", name, static_cast<unsigned long>(GetLastError()));
    QXDebugMonitor("VivletDLL_Dynalib", "%s", text);
    BfxMessageBox(text, MB_OK, 0);
}

DynaLib::~DynaLib()
{
    if (!m_module)
        return;
    // Kept so that the previous setting, whatever it was, returns after the unload.
    int blockAlloc = DObject::GetBlockAlloc();
    DObject::SetBlockAlloc(0);
    FreeLibrary(m_module);
    DObject::SetBlockAlloc(blockAlloc);
}

const PageClass* DynaLib::GetPageClass(const char* className) const
{
    int n = 0;
    // A null className ends the walk before the first descriptor; nameless descriptors are passed
    // over.
    for (const PageClass* cls = m_first; className && cls && n < kMaxClasses; cls = cls->next, ++n)
        if (cls->name && std::strcmp(cls->name, className) == 0)
            return cls;
    return nullptr;
}

PageClass::Factory DynaLib::GetPageConstructor(const char* className) const
{
    const PageClass* cls = GetPageClass(className);
    return cls ? cls->factory : nullptr;
}

// A null name also falls below 0x10000, so strcasecmp never receives it.
HICON DynaLib::LoadIconA(const char* name) const
{
    // Names below 0x10000 are resource numbers, which libraries here do not use.
    if (reinterpret_cast<uintptr_t>(name) < 0x10000)
        return nullptr;
    int n = 0;
    for (const PageClass* cls = m_first; cls && n < kMaxClasses; cls = cls->next, ++n)
        for (size_t i = 0; cls->icons && i < cls->iconCount; ++i)
            if (cls->icons[i].name && cls->icons[i].image && strcasecmp(cls->icons[i].name, name) == 0)
                return reinterpret_cast<HICON>(const_cast<BITMAPINFOHEADER*>(cls->icons[i].image));
    TraceLog(9).Format(9, "DynaLib::LoadIconA %s: no such icon", name);
    return nullptr;
}

void DynaLib::SetDoNotLoad(bool doNotLoad)
{
    g_doNotLoad = doNotLoad;
}

void DynaLib::Kill(DynaLib* library)
{
    delete library;
}

extern "C" const PageClass* GetFirstPageClass()
{
    return Page::GetPageClassList();
}
