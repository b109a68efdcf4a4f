// The import tool: `Kitloader [ARGUMENTS]`, started by setup. From their third character on,
// the arguments may name the design-set file (".qxd") whose set becomes the default: setup
// gives them as -dNAME.qxd (or /dNAME.qxd). The tool talks to setup only through the setup
// status events; it ends with 0 when the import completed with every file imported, 4 when it
// completed while some files failed, and 1 when it was cancelled (also by SIGTERM, SIGHUP or
// SIGINT) or failed. `Kitloader --help` (or -h) says its usage and ends with 0; a first argument
// that is an option other than -d ends it with 2, saying so: both before the tool touches the
// home.
#include "KitloaderApp.h"

#include "EarlyCommandLine.h"

namespace {

constexpr const char kUsage[] =
    "usage: Kitloader [-dDESIGNSET.qxd]\n"
    "Imports the design sets (.qxd), images (.qxi) and sites (.qxs) of the Imports folder (of the\n"
    "working folder, else of the program folder) into the gallery database of the home, as Setup\n"
    "asks, and tells Setup how it went. From their third character on, the arguments may name the\n"
    "design-set file whose set becomes the default. Ends with 0 when every file was imported, 4\n"
    "when some failed, 1 when the import was cancelled or could not run.\n";

int CommandLineAnswer(int argc, char** argv)
{
    const char* first = argc > 1 && argv[1] ? argv[1] : "";
    if (std::strcmp(first, "--help") == 0 || std::strcmp(first, "-h") == 0) {
        EarlySay(1, kUsage);
        return 0;
    }
    if (first[0] == '-' && first[1] != 'd' && first[1] != 'D') {
        EarlySay(2, "Kitloader: \"");
        EarlySay(2, first);
        EarlySay(2, "\" is no option of Kitloader; nothing was imported\n");
        EarlySay(2, kUsage);
        return 2;
    }
    return -1;
}

} // namespace

VIVLET_EARLY_COMMAND_LINE(CommandLineAnswer)

int main()
{
    KitloaderApp app;
    return AfxWinMain(nullptr, nullptr, nullptr, 0);
}
