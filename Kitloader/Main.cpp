// The import tool: `Kitloader [ARGUMENTS]`, started by setup. From their third character on,
// the arguments may name the design-set file (".qxd") whose set becomes the default. The tool
// talks to setup only through the setup status events; it ends with 0 when the import
// completed with every file imported, 4 when it completed while some files failed, and 1 when it
// was cancelled (also by SIGTERM, SIGHUP or SIGINT) or failed. `Kitloader --help` (or -h) says
// its usage and ends with 0, running nothing.
#include "KitloaderApp.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char kUsage[] =
    "usage: Kitloader [ARGUMENTS]\n"
    "Imports the design sets (.qxd), images (.qxi) and sites (.qxs) of the Imports folder (of the\n"
    "working folder, else of the program folder) into the gallery database of the home, as Setup\n"
    "asks, and tells Setup how it went. From their third character on, the arguments may name the\n"
    "design-set file whose set becomes the default. Ends with 0 when every file was imported, 4\n"
    "when some failed, 1 when the import was cancelled or could not run.\n";

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    KitloaderApp app;
    return AfxWinMain(nullptr, nullptr, nullptr, 0);
}
