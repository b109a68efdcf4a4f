// The launcher program: attached to the shared settings by its static initialisation, it hands
// its command line to the launcher's entry. The command line is taken in the engine's code page,
// as a Windows program receives it, so that a file handed over and a file on a new instance's
// command line reach the main program in one form; an argument the code page cannot hold is
// refused, since no route could carry it. The arguments are joined as every command line is, so
// that each comes back whole, quotes and backslashes included.
#include "Launcher.h"

#include "win32/CodePage.h"
#include "win32/CommandLine.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr const char kUsage[] =
    "usage: Lumistart [NAME=VALUE]... [file=PATH]\n"
    "Starts the application with its data archive, or, with file=, hands PATH to the running\n"
    "application (starting it when none runs). PATH is the rest of the line: everything after\n"
    "file=, blanks included. NAME=VALUE settings go to the application as they are.\n";

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> arguments;
    bool inFile = false;
    for (int i = 1; i < argc; ++i) {
        const std::string given = argv[i];
        inFile = inFile || given.compare(0, 5, "file=") == 0;
        if (!inFile && (given == "-h" || given == "--help")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (!inFile && !launcher::IsSetting(given)) {
            std::fprintf(stderr, "Lumistart: \"%s\" is no argument of Lumistart\n%s", given.c_str(), kUsage);
            return 2;
        }
        std::string argument;
        if (!Utf8ToAnsiStrict(given, argument))
            return launcher::Refuse("\"" + Utf8ToAnsi(given) + "\" holds a character the program cannot take");
        arguments.push_back(argument);
    }
    return LumistartMain(JoinArguments(arguments).c_str());
}
