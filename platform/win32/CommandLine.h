// Command lines: split into argument vectors by Windows' rules, and the process's own.
#pragma once

#include "win32/WinTypes.h"

#include <string>
#include <vector>

// Arguments are separated by blanks and tabs outside quotes. 2n backslashes before a quote
// give n backslashes and the quote opens or closes a quoted part; 2n+1 give n backslashes and
// a literal quote; "" inside a quoted part gives a literal quote; other backslashes stand as
// they are. The program name (the first argument) ends at the first blank, or at its closing
// quote, without backslash rules.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);
// The arguments of a command line that holds no program name (a program's own arguments, as
// WinMain receives them), by the same rules.
std::vector<std::string> SplitArguments(const std::string& arguments);
// The inverse: arguments joined so that SplitCommandLine gives them back. This is the one
// builder of command lines: every program start and every argument list goes through it.
std::string JoinCommandLine(const std::vector<std::string>& arguments);
// Arguments without a program name joined so that SplitArguments gives them back.
std::string JoinArguments(const std::vector<std::string>& arguments);

// The running program's command line, in Windows-1252.
LPSTR GetCommandLineA();
#define GetCommandLine GetCommandLineA
