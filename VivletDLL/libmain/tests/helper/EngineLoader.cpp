// Loads the engine library as a host does and reports what the tests of its entry and exit
// check. With "ole-first" the host opens OLE on its thread before it loads the library. After
// the library's exit (at process end), it reports what a new OleInitialize answers.
#include "com/Unknown.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

int main(int argc, char** argv)
{
    if (argc > 1 && !std::strcmp(argv[1], "ole-first"))
        std::printf("host-ole %s\n", OleInitialize(nullptr) == S_OK ? "S_OK" : "other");
    // Registered before the library loads, so it runs after the library's exit.
    std::atexit([] {
        HRESULT hr = OleInitialize(nullptr);
        std::printf("after-exit %s\n", hr == S_OK ? "S_OK" : hr == S_FALSE ? "S_FALSE" : "other");
        std::fflush(stdout);
    });
    if (!dlopen(ENGINE_LIBRARY, RTLD_NOW)) {
        std::printf("load failed: %s\n", dlerror());
        return 2;
    }
    std::printf("loaded\n");
    return 0;
}
