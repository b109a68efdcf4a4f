#include "Launcher.h"

#include "TraceLogStd.h"
#include "win32/Broadcast.h"
#include "win32/CodePage.h"
#include "win32/CommandLine.h"
#include "win32/GlobalAtom.h"
#include "win32/KernelObject.h"
#include "win32/LastError.h"
#include "win32/MessageBox.h"
#include "win32/Messages.h"
#include "win32/Mutex.h"
#include "win32/PathMapping.h"
#include "win32/Module.h"
#include "win32/Process.h"
#include "win32/Wait.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace launcher {

namespace {

// A native path: absolute when it begins with '/'. A name such as "4:3 crop.jpg", "A:B.jpg" or
// "\\x" is relative here, whatever it would be on a Windows drive.
bool IsAbsolute(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

// The native path made absolute against the folder, its leading slashes one: "//x" is the local
// "/x" (as is "/" joined to "x"), never a network share.
std::string AbsoluteNative(const std::string& folder, const std::string& path)
{
    std::string joined = IsAbsolute(path) || folder.empty() ? path : folder + "/" + path;
    const size_t slashes = joined.find_first_not_of('/');
    if (slashes > 1)
        joined.erase(0, std::min(slashes, joined.size()) - 1);
    return joined;
}

// The hand-over's steps, from the sweep of leftovers to the check of atom 1, are one launcher's
// at a time: atoms are shared by name, so two launchers offering one path at once could not tell
// whose file was taken. A launcher that no instance took the file from keeps its turn until the
// instance it starts listens, so that launchers started together with no instance running start
// one between them. A launcher that holds the turn longer than that (stopped by the user inside
// it) keeps no other waiting past the bound.
class HandOverTurn {
public:
    explicit HandOverTurn(DWORD wait) : mutex_(CreateMutexA(nullptr, FALSE, kHandOverMutex))
    {
        DWORD taken = mutex_ ? WaitForSingleObject(mutex_, wait) : WAIT_FAILED;
        held_ = taken == WAIT_OBJECT_0 || taken == WAIT_ABANDONED;
        timedOut_ = taken == WAIT_TIMEOUT;
        if (!held_)
            error_ = GetLastError();
    }
    ~HandOverTurn()
    {
        if (held_)
            ReleaseMutex(mutex_);
        if (mutex_)
            CloseHandle(mutex_);
    }
    bool Held() const { return held_; }
    // Another launcher held the turn past the bound.
    bool TimedOut() const { return timedOut_; }
    // Why the turn could not be had.
    DWORD Error() const { return error_; }

private:
    HANDLE mutex_;
    bool held_ = false;
    bool timedOut_ = false;
    DWORD error_ = ERROR_SUCCESS;
};

enum class Offer { Taken, NotTaken, Failed };

// The prefix of the record that a launcher owns the atoms it offers; it does not begin with
// kStartFilePrefix, so no sweep takes the record for a path's atom.
constexpr char kOfferOwnerPrefix[] = "Ferrovanta_StartFileOffer ";

// Offers the path to a running instance. Failed: it could not be offered (the system's last
// error says why). Atoms carrying a path whose launcher has ended (it died halfway; an instance
// deletes the atoms it takes) go first, as they would fill the table and the disk under it. A
// launcher still offering owns its atoms by a record entered before them, so they stay, whether
// it offers in its turn or without it past the turn's bound. An instance takes them only whole
// and only while the record stands; the launcher ends its offer by withdrawing the record and its
// atoms in one step with every take, so that the file is either taken or withdrawn, never both:
// a request an instance answers late (stopped while the launcher gave up on it), whose atoms'
// numbers are another launcher's by then, takes nothing.
Offer HandOver(const std::string& path)
{
    std::string first = kStartFilePrefix + path.substr(0, kFirstAtomPath);
    std::string second = path.size() > kFirstAtomPath ? kStartFilePrefix + path.substr(kFirstAtomPath) : "";
    UINT message = RegisterWindowMessageA(kStartFilePrefix);
    vivlet::GlobalDeleteAtomsExtending(kStartFilePrefix, kOfferOwnerPrefix);
    std::vector<std::string> names { first };
    if (!second.empty())
        names.push_back(second);
    vivlet::GlobalAtomOwner owner(kOfferOwnerPrefix, names);
    ATOM atom1 = owner.Atom() ? GlobalAddAtomA(first.c_str()) : 0;
    DWORD failure = atom1 ? ERROR_SUCCESS : GetLastError();
    ATOM atom2 = 0;
    // Without atom 2 the instance would take the path cut to atom 1's part: nothing is offered.
    const bool whole = atom1 && (second.empty() || (atom2 = GlobalAddAtomA(second.c_str())));
    if (atom1 && !whole)
        failure = GetLastError();
    if (whole) {
        DWORD recipients = BSM_APPLICATIONS;
        if (message)
            BroadcastSystemMessageA(BSF_QUERY, &recipients, message, atom1, atom2);
    }
    if (owner.Withdraw({ atom1, atom2 })) {
        TraceLog(5).Format(1, "Lumistart: handed \"%s\" over to the running instance", path.c_str());
        return Offer::Taken;
    }
    GlobalAddAtomA(kStartFilePrefix);
    SetLastError(failure);
    return whole ? Offer::NotTaken : Offer::Failed;
}

// A started instance has its first window up, and so takes the files offered from then on,
// once it listens for broadcasts; one that ends or never listens is waited for no longer.
constexpr DWORD kListenWait = 30000;

void WaitUntilListening(HANDLE process, DWORD processId)
{
    for (DWORD waited = 0; waited < kListenWait && !vivlet::ListensForBroadcasts(processId); waited += 20)
        if (WaitForSingleObject(process, 20) == WAIT_OBJECT_0)
            return;
}

bool StartProgram(const std::string& program, const std::string& commandLine, bool untilListening)
{
    std::vector<char> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(0);
    STARTUPINFOA startup {};
    GetStartupInfoA(&startup);
    PROCESS_INFORMATION process {};
    if (!CreateProcessA(program.c_str(), buffer.data(), nullptr, nullptr, FALSE, CREATE_SEPARATE_WOW_VDM, nullptr,
            nullptr, &startup, &process))
        return false;
    if (untilListening)
        WaitUntilListening(process.hProcess, process.dwProcessId);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

enum class Folder { Held, NotInCodePage, Gone };

// The name the shell gives the working folder ($PWD), when it names it: the folder reached
// through a symbolic link has the link's name there, which the code page may hold where it cannot
// hold the target's. Empty when $PWD is not an absolute name of this folder without "." or "..".
std::string ShellFolder()
{
    const char* named = std::getenv("PWD");
    if (!named || named[0] != '/')
        return std::string();
    const std::string shell = named;
    for (const char* step : { "/./", "/../" })
        if ((shell + "/").find(step) != std::string::npos)
            return std::string();
    struct stat there, here;
    if (stat(named, &there) != 0 || stat(".", &here) != 0 || there.st_dev != here.st_dev || there.st_ino != here.st_ino)
        return std::string();
    return shell;
}

// The working folder in the engine's form, the form the arguments take: by the shell's name for
// it where the code page holds that, else by its own. NotInCodePage where the code page holds
// neither (a path made from it would name no file in any process); Gone where it was removed.
Folder CurrentFolder(std::string& folder)
{
    char* current = getcwd(nullptr, 0);
    if (!current)
        return Folder::Gone;
    const std::string shell = ShellFolder();
    bool held = (!shell.empty() && Utf8ToAnsiStrict(shell, folder)) || Utf8ToAnsiStrict(current, folder);
    std::free(current);
    return held ? Folder::Held : Folder::NotInCodePage;
}

// What the user must hear of: on standard error and in the log.
void Tell(const std::string& text)
{
    std::fprintf(stderr, "Lumistart: %s\n", AnsiToUtf8(text).c_str());
    TraceLog(5).Format(0, "Lumistart: %s", text.c_str());
}

// Neither route would bring such a path whole to the main program, and an instance started for
// it would open nothing: the launcher says so and ends with 1.
int RefuseFile(const std::string& refusal)
{
    return Refuse("The file= argument " + refusal);
}

bool Exists(const std::string& native)
{
    struct stat info;
    return lstat(native.c_str(), &info) == 0;
}

// Why the path names no file that the main program could open: where the file system cannot be
// asked for it, or where the engine would open another file than the one of that name ('\\' is a
// folder separator to it, and a file's name may hold one here); empty when it can.
std::string UnmappedRefusal(const std::string& path)
{
    std::string native;
    if (MapPath(path.c_str(), native)) {
        const std::string named = AnsiToUtf8(path);
        if (native == named || !Exists(named))
            return std::string();
        if (named.find('\\') != std::string::npos)
            return "holds a '\\' in a name, which the program takes for a folder separator: it would open another file";
        // A path with no '\\' that is also the program's name for a path of a folder with one
        // (the user's home), where both exist: the program takes the folder's.
        return "is also the program's name for \"" + Utf8ToAnsi(native) + "\", which exists too: it would open that file";
    }
    switch (GetLastError()) {
    case ERROR_INVALID_NAME:
        return "holds a '?' in a name that does not exist, where it stands for a character the program could not take";
    case ERROR_BAD_NETPATH:
        return "names a network share, which the program does not reach";
    default:
        return "names a drive that has no folder here";
    }
}

} // namespace

int Refuse(const std::string& refusal)
{
    const std::string text = refusal + "; nothing was opened.";
    TraceLog(5).Format(0, "Lumistart: %s", text.c_str());
    MessageBoxA(nullptr, text.c_str(), "Lumistart", MB_OK | MB_ICONERROR);
    return 1;
}

std::string MainProgramCommandLine(const std::string& own)
{
    std::string line = JoinCommandLine(
        { kMainProgram, EnginePath(ProgramFolder()) + "/" + kArchive, "product=lumistart" });
    return own.empty() ? line : line + " " + own;
}

bool StartFileOf(const std::vector<std::string>& arguments, std::string& path)
{
    for (size_t n = 0; n < arguments.size(); ++n) {
        if (arguments[n].compare(0, 5, "file=") != 0)
            continue;
        path = arguments[n].substr(5);
        for (size_t rest = n + 1; rest < arguments.size(); ++rest)
            path += " " + arguments[rest];
        return true;
    }
    return false;
}

bool IsSetting(const std::string& argument)
{
    return argument.find('=') != std::string::npos && argument.compare(0, 5, "file=") != 0;
}

bool IsArchiveArgument(const std::string& argument, size_t position)
{
    return (position == 0 && argument.compare(0, 1, "/") == 0) || !IsSetting(argument);
}

bool StartFilePath(const std::string& own, const std::string& currentFolder, std::string& path)
{
    if (!StartFileOf(SplitArguments(own), path))
        return false;
    // The receiver runs in a folder of its own.
    if (!path.empty())
        path = AbsoluteNative(currentFolder, path);
    return true;
}

const char* StartFileRefusal(const std::string& own)
{
    std::string named;
    if (!StartFileOf(SplitArguments(own), named))
        return nullptr;
    // A tab is a character of a name like any other; both routes carry it.
    for (unsigned char c : named)
        if ((c < 0x20 && c != '\t') || c == 0x7F)
            return "holds a line break or another control character, which no file name has";
    if (named.find_first_not_of(' ') == std::string::npos)
        return "names no file";
    return nullptr;
}

int Launch(const std::string& own, const Starter& start, unsigned long turnWait)
{
    if (const char* refusal = StartFileRefusal(own))
        return RefuseFile(refusal);
    const std::string programFolder = ProgramFolder();
    const std::string folderForm = EnginePath(programFolder);
    std::string mapped;
    if (!MapPath(folderForm.c_str(), mapped) || mapped != programFolder)
        return Refuse("The main program cannot be started from the folder " + folderForm
            + ", whose name the program cannot tell from another's");
    std::string commandLine = MainProgramCommandLine(own);
    std::string folder, path;
    std::optional<HandOverTurn> turn;
    const Folder current = CurrentFolder(folder);
    if (StartFilePath(own, current == Folder::Held ? folder : std::string(), path)) {
        if (current != Folder::Held && !IsAbsolute(path))
            return RefuseFile(current == Folder::Gone
                    ? "is relative to a working folder that no longer exists"
                    : "is relative to a working folder whose name holds a character the program cannot take");
        if (std::string refusal = UnmappedRefusal(path); !refusal.empty())
            return RefuseFile(refusal);
        turn.emplace(turnWait);
        if (turn->TimedOut())
            TraceLog(5).Format(0, "Lumistart: another launcher held the hand-over's turn for %lu ms; the file is "
                                  "offered without the turn", turnWait);
        DWORD error = turn->Error();
        Offer offer = Offer::Failed;
        if (path.size() > kFirstAtomPath + kSecondAtomPath) {
            offer = Offer::NotTaken;
            // With no instance running it would have gone to a new one all the same.
            if (vivlet::AnyListensForBroadcasts())
                Tell("the file's path is " + std::to_string(path.size()) + " bytes long, longer than the "
                + std::to_string(kFirstAtomPath + kSecondAtomPath)
                + " a hand-over to a running instance carries; a new instance is started with it");
        } else if (turn->Held() || turn->TimedOut()) {
            offer = HandOver(path);
            error = GetLastError();
        }
        if (offer == Offer::Taken)
            return 0;
        if (offer == Offer::Failed)
            Tell("the file could not be offered to a running instance (error " + std::to_string(error)
                + "); a new instance is started with it");
    }
    // A plain start holds the turn too, where it is free, until its instance listens: the files
    // handed over while it loads wait for it, where they would go to other instances.
    if (!turn)
        turn.emplace(0);
    std::string program = folderForm + "/" + kMainProgram;
    if (!start(program, commandLine, turn->Held())) {
        const DWORD error = GetLastError();
        return Refuse("The main program " + program + " could not be started (error " + std::to_string(error) + ")");
    }
    TraceLog(5).Format(1, "Lumistart: started %s", commandLine.c_str());
    return 0;
}

bool TakeStartFile(WPARAM atom1, LPARAM atom2, std::string& path)
{
    std::vector<ATOM> atoms { static_cast<ATOM>(atom1) };
    if (atom2)
        atoms.push_back(static_cast<ATOM>(atom2));
    std::vector<std::string> names;
    if (static_cast<ATOM>(atom1) != atom1 || static_cast<ATOM>(atom2) != atom2
        || !vivlet::GlobalTakeOwnedAtoms(kOfferOwnerPrefix, atoms, names))
        return false;
    path.clear();
    for (const std::string& name : names)
        path += name.substr(kPrefixLength);
    return true;
}

} // namespace launcher

int LumistartMain(const char* commandLine)
{
    return launcher::Launch(commandLine ? commandLine : "", launcher::StartProgram);
}
