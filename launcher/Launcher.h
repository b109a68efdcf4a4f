// The launcher's entry: what the program Lumistart does with its command line. With "file=PATH"
// (PATH: the rest of the line) it first offers PATH to a running main program: two global atoms
// carry the path, each named with the prefix "Ferrovanta_StartFile " (the registered message's
// name, 21 characters) and a part of it, and a broadcast of the message asks every top-level
// window. An instance that takes the file deletes the atoms (TakeStartFile), and the launcher ends. Otherwise the
// launcher starts the main program with the data archive and its own command line.
#pragma once

#include "LumistartExport.h"
#include "win32/WinTypes.h"

#include <functional>
#include <string>
#include <vector>

namespace launcher {

constexpr const char kMainProgram[] = "ZOZodozO.bin";
constexpr const char kStartFilePrefix[] = "Ferrovanta_StartFile ";
constexpr size_t kPrefixLength = sizeof kStartFilePrefix - 1;
// The named mutex that gives launchers the hand-over one at a time.
constexpr const char kHandOverMutex[] = "Ferrovanta_StartFileMutex";
// How much of the path each atom carries: a global atom's name holds 255 characters.
constexpr size_t kFirstAtomPath = 233;
constexpr size_t kSecondAtomPath = 255 - kPrefixLength;

// The data archive, beside the programs.
constexpr const char kArchive[] = "Data\\QXGal.car";
// How long a launcher waits for the hand-over's turn: longer than a launcher that started an
// instance holds it (until the instance listens, at most half a minute).
constexpr unsigned long kTurnWait = 45000;

// The main program's command line: the program, the archive beside it as an absolute path, the
// product, and the launcher's own command line when there is one. Built as every command line
// is (JoinCommandLine): a program folder with blanks or quotes arrives whole.
LUMISTART_EXPORT std::string MainProgramCommandLine(const std::string& own);

// The file a program's arguments ask to open, the one rule of the launcher and the main program:
// the text after "file=" (letter case counts) in the first argument that begins with it, followed
// by every later argument, each after one blank: "file=" takes the rest of the line. An argument
// that holds "file=" further on ("profile=work/f.jpg") is another setting. False without "file=".
LUMISTART_EXPORT bool StartFileOf(const std::vector<std::string>& arguments, std::string& path);

// A setting, as the launcher takes it and passes it on: an argument that holds '=' (NAME=VALUE,
// whatever bytes NAME holds: "gr\xF6\xDFe=2", "my key=1", "a/b=c") and does not begin with "file=".
// The one rule of the launcher and the main program, so that what one passes on the other takes.
LUMISTART_EXPORT bool IsSetting(const std::string& argument);

// Whether the main program takes the argument at the position (0: the first) as its archive: the
// first when it is an absolute path, as the launcher always gives it first, whatever its folders'
// names hold ("/opt/v=2.0/app/..."), or when it is no setting; a later one when it is no setting.
LUMISTART_EXPORT bool IsArchiveArgument(const std::string& argument, size_t position);

// The path a command line (the launcher's own, as WinMain receives it) asks to open, by
// StartFileOf, made absolute against currentFolder when it does not begin with '/' (so a name
// such as "4:3 crop.jpg" is relative), its leading slashes made one ("//x" is the local "/x");
// false without "file=".
LUMISTART_EXPORT bool StartFilePath(const std::string& own, const std::string& currentFolder, std::string& path);

// Starts the program (an absolute engine path) with the command line; false when it could not
// (the system's last error says why). With untilListening, returns once the program listens for
// the hand-over (or has ended, or after half a minute): the launcher holds the hand-over's turn
// meanwhile.
using Starter =
    std::function<bool(const std::string& program, const std::string& commandLine, bool untilListening)>;

// Why the command line's "file=" names nothing that could be opened (empty, blanks alone, or a
// control character such as a line break in it); null when it names a file or there is no
// "file=".
LUMISTART_EXPORT const char* StartFileRefusal(const std::string& own);

// Tells the user why nothing was opened, in a message box (answered at once, on standard error,
// where boxes are: headless, or VIVLET_MESSAGE_BOXES=answer) and the log; the exit code, 1.
// refusal: a sentence in the engine's code page, without its end.
LUMISTART_EXPORT int Refuse(const std::string& refusal);

// Hands the file over or starts the main program; the launcher's exit code: 1 when the file=
// argument is refused or the main program could not be started (nothing is started; the user is
// told why). turnWait: how long it waits for the hand-over's turn before it offers the file
// without it.
LUMISTART_EXPORT int Launch(const std::string& own, const Starter& start, unsigned long turnWait = kTurnWait);

// The receiver's duty, one rule for every instance: takes the path from the atoms of a
// hand-over message (wParam atom 1, lParam atom 2 or 0) and deletes them, only where they are the
// whole of an offer whose launcher still waits for an answer. False, nothing taken, otherwise: a
// request answered after its launcher gave up (its atoms' numbers may carry another launcher's
// offer by then), a part of an offer, or atoms of no launcher.
LUMISTART_EXPORT bool TakeStartFile(WPARAM atom1, LPARAM atom2, std::string& path);

} // namespace launcher

extern "C" LUMISTART_EXPORT int LumistartMain(const char* commandLine);
