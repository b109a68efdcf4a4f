// The engine library's entry and exit. This file is linked after every other part of the
// library, so its static runs once all the others have set themselves up (class registration,
// schema words, locks, tables) and is destroyed before any of them.
#include "QXImage.h"
#include "TraceLogStd.h"
#include "commonobject/ComFilterPicture.h"
#include "com/Unknown.h"
#include "mfc/CDynLinkLibrary.h"
#include "win32/LogSink.h"
#include "win32/Module.h"

namespace {

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1

AFX_EXTENSION_MODULE extensionModule = {};
// Set only when this library's own OleInitialize opened OLE on the thread.
bool oleInitialised = false;

// Once the log runs, the layer's own diagnostics go into it.
void LogLayerLines(LayerLogLevel level, const std::string& line)
{
    TraceLog(1).Write(level >= LayerLogLevel::Warning ? 0 : 1, line.c_str(), true);
}

BOOL DllMain(HMODULE module, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        QXDebugMonitor("DLL_Attach_Detach", "VivletDLL/libmain DllMain - DLL_PROCESS_ATTACH");
        InitTraceLog(module, true, false, KwString());
        TraceLog writer(1);
        SetLayerLogSink(LogLayerLines);
        oleInitialised = OleInitialize(nullptr) == S_OK;
        AfxInitExtensionModule(extensionModule, module);
        new CDynLinkLibrary(extensionModule);
        writer.Write("Init instance of the Vivlet32C.DLL with success");
    } else if (reason == DLL_PROCESS_DETACH) {
        // No filtered picture is calculated once the library goes.
        ComFilterPicture::JobThread::Stop(nullptr, nullptr);
        if (oleInitialised)
            OleUninitialize();
        QXDebugMonitor("DLL_Attach_Detach", "VivletDLL/libmain DllMain - DLL_PROCESS_DETACH");
        AfxTermExtensionModule(extensionModule, FALSE);
        SetLayerLogSink(nullptr);
        TraceLog(1).Write("VIVLETC32(libmain) DllMain - DLL_PROCESS_DETACH");
    }
    return TRUE;
}

struct LibraryEntry {
    HMODULE module = ModuleFromAddress(reinterpret_cast<const void*>(&DllMain));
    LibraryEntry() { DllMain(module, DLL_PROCESS_ATTACH, nullptr); }
    ~LibraryEntry() { DllMain(module, DLL_PROCESS_DETACH, nullptr); }
} libraryEntry;

} // namespace
