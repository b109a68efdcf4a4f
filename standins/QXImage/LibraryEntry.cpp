// The image library's entry: its own copy of the trace log starts when the library is loaded, so
// the debug monitor and the key deletion write into a running log from their first call.
#include "TraceLogStd.h"
#include "win32/Module.h"

namespace {

struct LibraryEntry {
    LibraryEntry()
    {
        InitTraceLog(ModuleFromAddress(reinterpret_cast<const void*>(&anchor)), true, false, KwString());
    }
    static void anchor() {}
} libraryEntry;

} // namespace
