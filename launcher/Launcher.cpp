#include "Launcher.h"

#include "TraceLogStd.h"
#include "win32/Broadcast.h"
#include "win32/CodePage.h"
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

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace launcher {

namespace {

bool IsAbsolute(const std::string& path)
{
    return !path.empty() && (path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':'));
}

// The hand-over's steps, from the look for leftovers to the check of atom 1, are one launcher's
// at a time: atoms are shared by name, so a second launcher would take the first one's live atoms
// for leftovers, and a missing atom 1 would not tell whose file was taken. A launcher that no
// instance took the file from keeps its turn until the instance it starts listens, so that
// launchers started together with no instance running start one between them.
class HandOverTurn {
public:
    HandOverTurn() : mutex_(CreateMutexA(nullptr, FALSE, kHandOverMutex))
    {
        DWORD taken = mutex_ ? WaitForSingleObject(mutex_, INFINITE) : WAIT_FAILED;
        held_ = taken == WAIT_OBJECT_0 || taken == WAIT_ABANDONED;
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
    // Why the turn could not be had.
    DWORD Error() const { return error_; }

private:
    HANDLE mutex_;
    bool held_ = false;
    DWORD error_ = ERROR_SUCCESS;
};

enum class Offer { Taken, NotTaken, Failed };

// Offers the path to a running instance, in the launcher's turn. Failed: it could not be offered
// (the system's last error says why).
Offer HandOver(const std::string& path)
{
    std::string first = kStartFilePrefix + path.substr(0, kFirstAtomPath);
    std::string second = path.size() > kFirstAtomPath ? kStartFilePrefix + path.substr(kFirstAtomPath) : "";
    UINT message = RegisterWindowMessageA(kStartFilePrefix);
    // Atoms a launcher that ended halfway left behind.
    for (const std::string& name : { first, second }) {
        if (ATOM left = name.empty() ? 0 : GlobalFindAtomA(name.c_str()))
            GlobalDeleteAtom(left);
    }
    ATOM atom1 = GlobalAddAtomA(first.c_str());
    DWORD failure = atom1 ? ERROR_SUCCESS : GetLastError();
    ATOM atom2 = 0;
    if (atom1) {
        if (!second.empty())
            atom2 = GlobalAddAtomA(second.c_str());
        DWORD recipients = BSM_APPLICATIONS;
        long sent = message ? BroadcastSystemMessageA(BSF_QUERY, &recipients, message, atom1, atom2) : -1;
        if (sent > 0 && !GlobalFindAtomA(first.c_str())) {
            TraceLog(5).Format(1, "Lumistart: handed \"%s\" over to the running instance", path.c_str());
            return Offer::Taken;
        }
        GlobalDeleteAtom(atom1);
    }
    if (atom2)
        GlobalDeleteAtom(atom2);
    GlobalAddAtomA(kStartFilePrefix);
    SetLastError(failure);
    return atom1 ? Offer::NotTaken : Offer::Failed;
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

// The working folder in the engine's form, the form the arguments take; false where the code
// page cannot hold it: a path made from it would name no file in any process.
bool CurrentFolder(std::string& folder)
{
    char* current = getcwd(nullptr, 0);
    bool held = current && Utf8ToAnsiStrict(current, folder);
    std::free(current);
    return held;
}

// What the user must hear of: on standard error and in the log.
void Tell(const std::string& text)
{
    std::fprintf(stderr, "Lumistart: %s\n", text.c_str());
    TraceLog(5).Format(0, "Lumistart: %s", text.c_str());
}

// Neither route would bring such a path whole to the main program, and an instance started for
// it would open nothing: the launcher says so and ends with 1.
int RefuseFile(const std::string& refusal)
{
    return Refuse("The file= argument " + refusal);
}

// Why the path, as the main program takes it (its quotes at both ends dropped), names no file
// that the main program could open: where the file system cannot be asked for it; empty when it
// can.
std::string UnmappedRefusal(std::string path)
{
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
        path = path.substr(1, path.size() - 2);
    std::string native;
    if (MapPath(path.c_str(), native))
        return std::string();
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
    std::string line = std::string(kMainProgram) + " Data\\QXGal.car product=lumistart";
    return own.empty() ? line : line + " " + own;
}

bool StartFilePath(const std::string& own, const std::string& currentFolder, std::string& path)
{
    size_t at = own.find("file=");
    if (at == std::string::npos)
        return false;
    path = own.substr(at + 5);
    // The receiver runs in a folder of its own.
    size_t start = !path.empty() && path[0] == '"' ? 1 : 0;
    if (path.size() > start && !IsAbsolute(path.substr(start)) && !currentFolder.empty())
        path.insert(start, currentFolder + "/");
    return true;
}

const char* StartFileRefusal(const std::string& own)
{
    size_t at = own.find("file=");
    if (at == std::string::npos)
        return nullptr;
    std::string named = own.substr(at + 5);
    for (unsigned char c : named)
        if (c < 0x20 || c == 0x7F)
            return "holds a line break or another control character, which no file name has";
    if (named.find_first_not_of(" \t\"") == std::string::npos)
        return "names no file";
    return nullptr;
}

int Launch(const std::string& own, const Starter& start)
{
    if (const char* refusal = StartFileRefusal(own))
        return RefuseFile(refusal);
    std::string commandLine = MainProgramCommandLine(own);
    std::string folder, path;
    std::optional<HandOverTurn> turn;
    const bool folderHeld = CurrentFolder(folder);
    if (StartFilePath(own, folderHeld ? folder : std::string(), path)) {
        size_t start = !path.empty() && path[0] == '"' ? 1 : 0;
        if (!folderHeld && !IsAbsolute(path.substr(start)))
            return RefuseFile("is relative to a working folder whose name holds a character the program cannot take");
        if (std::string refusal = UnmappedRefusal(path); !refusal.empty())
            return RefuseFile(refusal);
        // Without its turn a launcher offers nothing: it starts an instance with the file instead.
        // A path the two atoms cannot carry goes on the command line only.
        turn.emplace();
        DWORD error = turn->Error();
        Offer offer = Offer::Failed;
        if (turn->Held()) {
            offer = path.size() <= kFirstAtomPath + kSecondAtomPath ? HandOver(path) : Offer::NotTaken;
            error = GetLastError();
        }
        if (offer == Offer::Taken)
            return 0;
        if (offer == Offer::Failed)
            Tell("the file could not be offered to a running instance (error " + std::to_string(error)
                + "); a new instance is started with it");
    }
    std::string program = ProgramFolder() + "/" + kMainProgram;
    if (!start(program, commandLine, turn && turn->Held())) {
        TraceLog(5).Format(0, "Lumistart: could not start %s (error %lu)", program.c_str(),
            static_cast<unsigned long>(GetLastError()));
        return 1;
    }
    TraceLog(5).Format(1, "Lumistart: started %s", commandLine.c_str());
    return 0;
}

} // namespace launcher

int LumistartMain(const char* commandLine)
{
    return launcher::Launch(commandLine ? commandLine : "", launcher::StartProgram);
}
