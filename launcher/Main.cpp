// The launcher program: attached to the shared settings by its static initialisation, it hands
// its command line to the launcher's entry. The command line is taken in the engine's code page,
// as a Windows program receives it, so that a file handed over and a file on a new instance's
// command line reach the main program in one form; an argument the code page cannot hold is
// refused, since no route could carry it. An argument with blanks is quoted as a Windows command
// line would hold it: name="value" for a name=value argument, else "argument".
#include "Launcher.h"

#include "win32/CodePage.h"

#include <string>

namespace {

std::string Quoted(const std::string& argument)
{
    if (argument.find_first_of(" \t") == std::string::npos)
        return argument;
    size_t equals = argument.find('=');
    if (equals != std::string::npos && equals > 0 && argument.find_first_of(" \t\"") > equals)
        return argument.substr(0, equals + 1) + "\"" + argument.substr(equals + 1) + "\"";
    return "\"" + argument + "\"";
}

} // namespace

int main(int argc, char** argv)
{
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        std::string argument;
        if (!Utf8ToAnsiStrict(argv[i], argument))
            return launcher::Refuse("\"" + Utf8ToAnsi(argv[i]) + "\" holds a character the program cannot take");
        commandLine += (i > 1 ? " " : "") + Quoted(argument);
    }
    return LumistartMain(commandLine.c_str());
}
