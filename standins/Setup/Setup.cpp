// The setup program's stand-in: `Setup [--answers FILE] [-- KITLOADER-ARGUMENTS]` (`Setup --help`
// says so).
//
// When the home has no product settings yet ("IniFilePath"), it provisions them: the product
// INI file in VIVLET_HOME with one datapath, VIVLET_HOME/Data/Main.ini. Then it starts
// Kitloader from the program folder, in the program folder, and follows its setup status
// events: each one is printed on standard output, one a line (QUESTION key, MESSAGE key,
// TEXTQUESTION key, RETURNVALUE dbReady failedQxi failedQxd failedQxs, CANCEL, COMPLETED).
// Questions are answered from FILE, one answer a line ("yes", "no" or a button number; a text
// for a text question; "wait" leaves the question open), yes when none is left; a message is
// acknowledged at once. Progress
// events go to the trace log (COUNTS total done, VERB key, HEADER key). Setup ends with the
// tool's exit code, or 2 when the tool could not be started, or 5 when the tool ended as after a
// completed run but its completion never reached Setup. One Setup runs on a home at a
// time, since the status events reach every Setup of the home: a second one says so on
// standard error and ends with 3 before it touches anything. When the settings cannot be
// provisioned (a damaged machine hive) or its mutex cannot be made, Setup says so and ends with 2;
// a home no program may work in is refused in words at the start, as every program refuses it, with 1.
// Setup asked to end (SIGTERM, SIGHUP, SIGINT: the installer cancelled, its terminal closed)
// asks the tool to end, which cancels its run, and ends with it once it has ended.
#include "COProcDispatcher.h"
#include "EarlyCommandLine.h"
#include "EndRequest.h"
#include "Settings.h"
#include "SetupProgressBar.h"
#include "TraceLogStd.h"
#include "commonobject/CommonObjectBase.h"
#include "commonobject/CommonObjectEventManager.h"
#include "core/DirectoryTree.h"
#include "core/QXRegistry.h"
#include "win32/CodePage.h"
#include "win32/CommandLine.h"
#include "win32/File.h"
#include "win32/FileSystem.h"
#include "win32/KernelObject.h"
#include "win32/LastError.h"
#include "win32/Module.h"
#include "win32/Mutex.h"
#include "win32/PathMapping.h"
#include "win32/Profile.h"
#include "win32/Process.h"
#include "win32/RuntimeFolder.h"
#include "win32/Time.h"
#include "win32/Wait.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

constexpr const char* kStatus = "ProcessSetupStatusDispatcher";
constexpr const char* kApplication = "VURuzided";
constexpr int kBlock = 672;

// False when the settings cannot be written (the reason is told by the registry and on
// standard error): nothing is provisioned then. A product INI file that exists already (its
// "IniFilePath" lost) keeps its datapaths; one that lost them (emptied) gets the home's datapath
// again, beside whatever else it holds.
// The datapath's file is made with the list that names it, empty, for the settings to fill: a
// datapath whose file is missing is one out of reach, which the tool does not take for new.
bool MakeDatapathFile(std::string data)
{
    CreateFolderPath(data.data());
    HANDLE file = CreateFileA((data + "Main.ini").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
    } else if (GetLastError() != ERROR_FILE_EXISTS) {
        std::fprintf(stderr, "Setup: the datapath file %sMain.ini could not be made (error %lu); nothing was set up\n",
            data.c_str(), static_cast<unsigned long>(GetLastError()));
        TraceLog(1).Format(0, "The datapath file %sMain.ini could not be made; nothing was set up", data.c_str());
        return false;
    }
    return true;
}

bool Provision()
{
    QXRegistry machine(kApplication, nullptr);
    std::string home = EnginePath(VivletHome());
    const std::string data = static_cast<const char*>(Settings::HomeDataFolder()), own = data + "Main.ini";
    // The longest name the home's datapath gives is the tool's database: a home too deep for
    // the settings to keep it whole is refused before anything is written.
    std::string database = data + Settings::kHomeDatabase;
    if (database.size() > static_cast<size_t>(Settings::kLongestPath)) {
        std::fprintf(stderr, "Setup: the home \"%s\" lies too deep: its database \"%s\" would have a path of %zu "
            "characters, longer than the %d the settings keep; nothing was set up\n", home.c_str(), database.c_str(),
            database.size(), Settings::kLongestPath);
        TraceLog(1).Format(0, "The home \"%s\" lies too deep for the settings; nothing was set up", home.c_str());
        return false;
    }
    char folder[256] = {};
    bool named = machine.GetRegValue(HKEY_LOCAL_MACHINE, "IniFilePath", folder, sizeof folder) == 0 && folder[0];
    if (!named) {
        if (int err = machine.SetRegValue(HKEY_LOCAL_MACHINE, "IniFilePath", home.c_str(), false); err != 0) {
            std::fprintf(stderr, "Setup: the machine settings could not be written (result %d); nothing was set up\n", err);
            TraceLog(1).Format(0, "The machine settings could not be written (result %d); nothing was set up", err);
            return false;
        }
    }
    QXRegistry product(kApplication, nullptr);
    int datapaths = 0;
    if (product.GetInt("Datapaths", "Path#", 0, datapaths) == 0 && datapaths > 0) {
        if (!named)
            TraceLog(1).Format(1, "The settings of \"%s\" exist already: their %d datapath(s) are kept", home.c_str(), datapaths);
        // The home's own datapath is Setup's to make: its folder deleted, or its file and that
        // file's backup, it is made again (another datapath's missing file is out of reach, and
        // stays the user's to bring back; a backup left is what the settings take the file back from).
        for (int i = 0; i < datapaths; ++i) {
            KwString path;
            product.GetString("Datapaths", ("Path" + std::to_string(i)).c_str(), "", path);
            if (own == static_cast<const char*>(path) && GetFileAttributesA(own.c_str()) == INVALID_FILE_ATTRIBUTES
                && GetFileAttributesA((own + ".bak").c_str()) == INVALID_FILE_ATTRIBUTES) {
                TraceLog(1).Format(1, "The home's own datapath \"%s\" is missing: it is set up again", own.c_str());
                return MakeDatapathFile(data);
            }
        }
        return true;
    }
    if (named)
        TraceLog(1).Format(1, "The product settings name no datapath: the datapath of \"%s\" is set up again", home.c_str());
    if (!MakeDatapathFile(data))
        return false;
    // The entries go out together or not at all: a write refused on the way leaves the file as
    // it was.
    ProfileWriteBatch batch;
    bool written = product.SetInt("Datapaths", "Path#", 1) == 0
        && product.SetString("Datapaths", "Path0", (data + "Main.ini").c_str()) == 0
        && product.SetInt("Datapaths", "NextActivePath", 0) == 0 && product.SetInt("Setup", "Setup", 0) == 0;
    if (!written)
        batch.Discard();
    if (!written || !batch.Commit()) {
        std::fputs("Setup: the product settings could not be written; nothing was set up\n", stderr);
        TraceLog(1).Format(0, "The product settings could not be written; nothing was set up");
        return false;
    }
    TraceLog(1).Format(1, "Provisioned the settings of \"%s\"", home.c_str());
    return true;
}

std::string Field(const COEvent* e, int offset, int size)
{
    if (e->length != kBlock || !e->Pointer())
        return "?";
    const char* text = static_cast<const char*>(e->Pointer()) + offset;
    return std::string(text, strnlen(text, static_cast<size_t>(size)));
}

class SetupListener : public CommonObjectBase {
public:
    explicit SetupListener(std::deque<std::string> answers) : m_answers(std::move(answers))
    {
        Request(kStatus);
        Request(SetupProgressBar::kDispatcher);
    }
    ~SetupListener() override
    {
        Unrequest(kStatus);
        Unrequest(SetupProgressBar::kDispatcher);
    }

    bool Completed() const { return m_completed; }

    bool HandleEvent(COEvent* e) override
    {
        switch (e->code) {
        case EVT_KITLDR_QUESTION:
        {
            Print("QUESTION " + Field(e, 0, 576));
            std::string answer = NextAnswer();
            if (answer != "wait")
                Answer(ButtonOf(answer));
            return true;
        }
        case EVT_KITLDR_MESSAGE:
            Print("MESSAGE " + Field(e, 0, 576));
            Answer(0);
            return true;
        case EVT_KITLDR_TEXTQUESTION: {
            Print("TEXTQUESTION " + Field(e, 0, kBlock));
            std::string text = NextAnswer();
            CommonObjectEventManager::staticSendEvent(0, Dispatcher(), EVT_KITLDR_TEXTANSWER, text.data(),
                static_cast<int>(text.size() + 1), 0);
            return true;
        }
        case EVT_KITLDR_CANCEL:
            Print("CANCEL");
            return true;
        case EVT_KITLDR_COMPLETED:
            Print("COMPLETED");
            m_completed = true;
            return true;
        case EVT_KITLDR_RETURNVALUE:
            Print(e->length == 16 ? ReturnValue(static_cast<const unsigned char*>(e->Pointer())) : "RETURNVALUE ?");
            return true;
        case EVT_SETUP_PROGRESS_COUNTS:
            if (e->length == 8) {
                const unsigned char* b = static_cast<const unsigned char*>(e->Pointer());
                TraceLog(1).Format(1, "COUNTS %d %d", Int(b), Int(b + 4));
            }
            return true;
        case EVT_SETUP_PROGRESS_VERB:
        case EVT_SETUP_PROGRESS_HEADER:
            if (e->length > 0) {
                const char* text = static_cast<const char*>(e->Pointer());
                TraceLog(1).Format(1, "%s %.*s", e->code == EVT_SETUP_PROGRESS_VERB ? "VERB" : "HEADER",
                    static_cast<int>(strnlen(text, static_cast<size_t>(e->length))), text);
            }
            return true;
        default:
            return false; // our own answers, on their way out
        }
    }

private:
    static int Int(const unsigned char* b) { return static_cast<int>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<unsigned>(b[3]) << 24); }
    static long Dispatcher() { return CommonObjectEventManager::staticGetDispatcher(kStatus); }
    static std::string ReturnValue(const unsigned char* b)
    {
        return "RETURNVALUE " + std::to_string(b[0]) + " " + std::to_string(Int(b + 4)) + " " + std::to_string(Int(b + 8))
            + " " + std::to_string(Int(b + 12));
    }
    static int ButtonOf(const std::string& answer)
    {
        if (answer == "no")
            return 1;
        if (!answer.empty() && answer.find_first_not_of("0123456789") == std::string::npos && answer.size() < 6)
            return std::stoi(answer);
        return 0;
    }
    std::string NextAnswer()
    {
        if (m_answers.empty())
            return "yes";
        std::string answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    void Answer(int button)
    {
        CommonObjectEventManager::staticSendEvent(0, Dispatcher(), EVT_KITLDR_ANSWER,
            reinterpret_cast<void*>(static_cast<intptr_t>(button)), 0, 0);
    }
    static void Print(const std::string& line)
    {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }

    std::deque<std::string> m_answers;
    bool m_completed = false;
};

constexpr const char kUsage[] = "usage: Setup [--answers FILE] [-- KITLOADER-ARGUMENTS]\n";

int Usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

// The usage, and an argument Setup does not take, are answered before anything of it starts,
// touching no home.
int CommandLineAnswer(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--")
            return -1;
        if (argument == "--answers" && i + 1 < argc) {
            ++i;
        } else if (argument == "--answers") {
            EarlySay(2, "Setup: --answers names no file; nothing was set up\n");
            EarlySay(2, kUsage);
            return 2;
        } else if (argument == "--help" || argument == "-h") {
            EarlySay(1, kUsage);
            return 0;
        } else {
            EarlySay(2, ("Setup: \"" + argument + "\" is no argument of Setup; nothing was set up\n").c_str());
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
    std::deque<std::string> answers;
    std::vector<std::string> toolArguments{"Kitloader"};
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        // Any other argument was refused before Setup started.
        if (argument == "--answers") {
            // Only a regular file: a pipe of that name would hold Setup up before it starts.
            std::FILE* file = ReadRegularFile(argv[++i]);
            if (!file)
                return Usage();
            char* text = nullptr;
            size_t size = 0;
            for (ssize_t length; (length = getline(&text, &size, file)) >= 0;) {
                std::string line(text, static_cast<size_t>(length));
                for (char end : {'\n', '\r'})
                    if (!line.empty() && line.back() == end)
                        line.pop_back();
                answers.push_back(line);
            }
            std::free(text);
            std::fclose(file);
        } else {
            // The tool's command line is in the engine's code page, as every command line is.
            for (++i; i < argc; ++i) {
                std::string ansi;
                if (!Utf8ToAnsiStrict(argv[i], ansi)) {
                    std::fprintf(stderr, "Setup: \"%s\" holds a character the import tool cannot take\n", argv[i]);
                    return 2;
                }
                toolArguments.push_back(ansi);
            }
            break;
        }
    }

    HANDLE running = CreateMutexA(nullptr, FALSE, "QXSetupRunningMutex");
    if (!running) {
        std::fprintf(stderr, "Setup: the mutex that keeps one Setup on a home could not be made (error %lu)\n",
            static_cast<unsigned long>(GetLastError()));
        return 2;
    }
    DWORD taken = WaitForSingleObject(running, 0);
    if (taken != WAIT_OBJECT_0 && taken != WAIT_ABANDONED) {
        if (taken == WAIT_TIMEOUT)
            std::fputs("Setup: another Setup is running on this home; try again when it has finished\n", stderr);
        else
            std::fprintf(stderr, "Setup: the mutex that keeps one Setup on a home could not be taken (error %lu)\n",
                static_cast<unsigned long>(GetLastError()));
        CloseHandle(running);
        return taken == WAIT_TIMEOUT ? 3 : 2;
    }

    EndRequest::Install();
    InitTraceLog(nullptr, true, false, KwString());
    if (!Provision()) {
        ReleaseMutex(running);
        CloseHandle(running);
        return 2;
    }
    if (EndRequest::Signal()) {
        // Asked to end before the tool started: what was provisioned stays, complete.
        TraceLog(1).Format(1, "Setup was asked to end (signal %d) before the tool started", EndRequest::Signal());
        ReleaseMutex(running);
        CloseHandle(running);
        return 1;
    }
    CommonObjectEventManager manager(nullptr);
    auto* status = new COProcDispatcher(kStatus);
    auto* progress = new COProcDispatcher(SetupProgressBar::kDispatcher);
    int code = 2;
    {
        SetupListener listener(std::move(answers));
        std::string folder = EnginePath(ProgramFolder());
        std::string program = folder + "/Kitloader";
        std::string commandLine = JoinCommandLine(toolArguments);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                &startup, &process)) {
            bool endAsked = false;
            while (WaitForSingleObject(process.hProcess, 50) == WAIT_TIMEOUT) {
                CommonObjectEventManager::staticDispatchEvents(0);
                if (EndRequest::Signal() && !endAsked) {
                    TraceLog(1).Format(1, "Setup was asked to end (signal %d): so is the tool", EndRequest::Signal());
                    kill(static_cast<pid_t>(process.dwProcessId), SIGTERM);
                    endAsked = true;
                }
            }
            // The tool's last frames are read once its end of the channel shows, however late this
            // process's channel thread comes round (a minute at most, should it never).
            pid_t tool = static_cast<pid_t>(process.dwProcessId);
            for (int i = 0; i < 3000 && (status->HasPeer(tool) || progress->HasPeer(tool)); ++i)
                Sleep(20);
            CommonObjectEventManager::staticDispatchEvents(0);
            DWORD exitCode = 2;
            GetExitCodeProcess(process.hProcess, &exitCode);
            code = static_cast<int>(exitCode);
            // A tool that completed says so by its event: without it Setup cannot tell what was
            // imported, and says that rather than passing on a success.
            if ((code == 0 || code == 4) && !listener.Completed()) {
                std::fprintf(stderr, "Setup: the tool ended with %d, but its completion did not reach Setup\n", code);
                TraceLog(1).Format(0, "The tool ended with %d, but its completion did not reach Setup", code);
                code = 5;
            }
            CloseHandle(process.hProcess);
        } else {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
                std::fprintf(stderr, "Setup: the import tool Kitloader was not found: Setup looks for it in its program "
                    "folder, as %s; nothing was imported\n", AnsiToUtf8(program).c_str());
            else
                std::fprintf(stderr, "Setup: the import tool %s could not be started (error %lu); nothing was imported\n",
                    AnsiToUtf8(program).c_str(), static_cast<unsigned long>(error));
            TraceLog(1).Format(0, "Kitloader could not be started from \"%s\" (error %lu)", program.c_str(),
                static_cast<unsigned long>(error));
        }
    }
    delete progress;
    delete status;
    ReleaseMutex(running);
    CloseHandle(running);
    return code;
}
