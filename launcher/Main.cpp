// The launcher program: attached to the shared settings by its static initialisation, it hands
// its command line to the launcher's entry. The command line is taken in the engine's code page,
// as a Windows program receives it, so that a file handed over and a file on a new instance's
// command line reach the main program in one form; an argument the code page cannot hold is
// refused, since no route could carry it. The arguments are joined as every command line is, so
// that each comes back whole, quotes and backslashes included. The usage, and an argument the
// launcher does not take, are answered before anything of it starts, touching no home.
#include "Launcher.h"

#include "EarlyCommandLine.h"
#include "win32/CodePage.h"
#include "win32/CommandLine.h"

#include <string>
#include <vector>

namespace {

constexpr const char kUsage[] =
    "usage: Lumistart [NAME=VALUE]... [file=PATH]\n"
    "Starts the application with its data archive, or, with file=, hands PATH to the running\n"
    "application (starting it when none runs). PATH is the rest of the line: everything after\n"
    "file=, blanks included. NAME=VALUE settings go to the application as they are.\n";

// After file= everything is the file's name.
int CommandLineAnswer(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string given = argv[i];
        if (given.compare(0, 5, "file=") == 0)
            return -1;
        if (given == "-h" || given == "--help") {
            EarlySay(1, kUsage);
            return 0;
        }
        if (!launcher::IsSetting(given)) {
            EarlySay(2, ("Lumistart: \"" + given + "\" is no argument of Lumistart\n").c_str());
            EarlySay(2, kUsage);
            return 2;
        }
    }
    return -1;
}

} // namespace

VIVLET_EARLY_COMMAND_LINE(CommandLineAnswer)

int main(int argc, char** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string given = argv[i];
        std::string argument;
        if (!Utf8ToAnsiStrict(given, argument))
            return launcher::Refuse("\"" + Utf8ToAnsi(given) + "\" holds a character the program cannot take");
        arguments.push_back(argument);
    }
    return LumistartMain(JoinArguments(arguments).c_str());
}
