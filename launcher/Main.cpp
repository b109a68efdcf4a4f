// The launcher program: attached to the shared settings by its static initialisation, it hands
// its command line to the launcher's entry. An argument with blanks is quoted as a Windows
// command line would hold it: name="value" for a name=value argument, else "argument".
#include "Launcher.h"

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
    for (int i = 1; i < argc; ++i)
        commandLine += (i > 1 ? " " : "") + Quoted(argv[i]);
    return LumistartMain(commandLine.c_str());
}
