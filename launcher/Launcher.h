// The launcher's entry: what the program Lumistart does with its command line. With "file=PATH"
// it first offers PATH to a running main program: two global atoms carry the path, each named
// with the prefix "Ferrovanta_StartFile " (the registered message's name, 21 characters) and a
// part of it, and a broadcast of the message asks every top-level window. An instance that takes
// the file deletes atom 1, and the launcher ends. Otherwise the launcher starts the main program
// with the data archive and its own command line.
#pragma once

#include "LumistartExport.h"

#include <functional>
#include <string>

namespace launcher {

constexpr const char kMainProgram[] = "ZOZodozO.bin";
constexpr const char kStartFilePrefix[] = "Ferrovanta_StartFile ";
constexpr size_t kPrefixLength = sizeof kStartFilePrefix - 1;
// The named mutex that gives launchers the hand-over one at a time.
constexpr const char kHandOverMutex[] = "Ferrovanta_StartFileMutex";
// How much of the path each atom carries: a global atom's name holds 255 characters.
constexpr size_t kFirstAtomPath = 233;
constexpr size_t kSecondAtomPath = 255 - kPrefixLength;

// The main program's command line: the program, the archive, the product, and the launcher's own
// command line when there is one.
LUMISTART_EXPORT std::string MainProgramCommandLine(const std::string& own);

// The path a command line asks to open: the text after its first "file=" (letter case counts),
// made absolute against currentFolder when it is relative; false without "file=".
LUMISTART_EXPORT bool StartFilePath(const std::string& own, const std::string& currentFolder, std::string& path);

// Starts the program (an absolute path) with the command line; false when it could not. With
// untilListening, returns once the program listens for the hand-over (or has ended, or after
// half a minute): the launcher holds the hand-over's turn meanwhile.
using Starter =
    std::function<bool(const std::string& program, const std::string& commandLine, bool untilListening)>;

// Why the command line's "file=" names nothing that could be opened (empty, blanks or quotes
// alone, or a control character such as a line break in it); null when it names a file or there
// is no "file=".
LUMISTART_EXPORT const char* StartFileRefusal(const std::string& own);

// Tells the user why nothing was opened, in a message box (answered at once, on standard error,
// where boxes are: headless, or VIVLET_MESSAGE_BOXES=answer) and the log; the exit code, 1.
// refusal: a sentence in the engine's code page, without its end.
LUMISTART_EXPORT int Refuse(const std::string& refusal);

// Hands the file over or starts the main program; the launcher's exit code: 1 when the file=
// argument is refused (nothing is started) or the main program could not be started.
LUMISTART_EXPORT int Launch(const std::string& own, const Starter& start);

} // namespace launcher

extern "C" LUMISTART_EXPORT int LumistartMain(const char* commandLine);
