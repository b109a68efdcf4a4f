// The launcher program: attached to the shared settings by its static initialisation, it hands
// its command line to the launcher's entry.
#include "Launcher.h"

#include <string>

int main(int argc, char** argv)
{
    std::string commandLine;
    for (int i = 1; i < argc; ++i)
        commandLine += (i > 1 ? " " : "") + std::string(argv[i]);
    return LumistartMain(commandLine.c_str());
}
