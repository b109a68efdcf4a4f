// The import tool: `Kitloader [ARGUMENTS]`, started by setup. From their third character on,
// the arguments may name the design-set file (".qxd") whose set becomes the default. The tool
// talks to setup only through the setup status events; it ends with 0 when the import
// completed with every file imported, 4 when it completed while some files failed, and 1 when it
// was cancelled (also by SIGTERM, SIGHUP or SIGINT) or failed.
#include "KitloaderApp.h"

int main()
{
    KitloaderApp app;
    return AfxWinMain(nullptr, nullptr, nullptr, 0);
}
