#include "TraceLogStd.h"

#include "core/DirectoryTree.h"
#include "core/QXRegistry.h"
#include "win32/DebugOutput.h"
#include "win32/File.h"
#include "win32/FileSystem.h"
#include "win32/KernelObject.h"
#include "win32/MessageBox.h"
#include "win32/Module.h"
#include "win32/Mutex.h"
#include "win32/PathMapping.h"
#include "win32/Process.h"
#include "win32/RuntimeFolder.h"
#include "win32/Thread.h"
#include "win32/Time.h"
#include "win32/Wait.h"

#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <string>
#include <strings.h>
#include <thread>
#include <unistd.h>

namespace {

const HMODULE kNotInitialised = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0xFFFF));
constexpr DWORD kLockTimeout = 10000;
constexpr size_t kLastEntrySize = 4047;
constexpr int kFormatLimit = 4095;
const char kOverflow[] = "xxx Buffer Overflow xxx ";
const char kDashes[] = "---------------------------------------------------------------";

struct LogState {
    int currentLevel = 5;
    HMODULE module = kNotInitialised;
    HANDLE file = INVALID_HANDLE_VALUE;
    std::string fileName;
    KwString* folder = nullptr;
    HANDLE mutex = nullptr;
    // Written under journalLock; read without it only to choose a path, which Write checks again.
    std::atomic<bool> journal = false;
    std::thread journalThread;
    bool stopRequest = false;
    std::mutex journalLock;
    std::condition_variable wake;
    std::deque<std::string> queue;
    char lastEntry[kLastEntrySize + 1] = {};
    std::list<char*> backtrace;
    std::recursive_mutex initLock;
};

// Never destroyed, so writers in static destructors of other modules find it intact.
LogState& State()
{
    static LogState* state = new LogState;
    return *state;
}

std::string ModuleFile(HMODULE module)
{
    char path[1024] = {};
    GetModuleFileNameA(module, path, sizeof path);
    return path;
}

// The first four characters of a module's file name, without folder.
std::string NamePrefix(const std::string& path)
{
    size_t cut = path.find_last_of("\\/");
    std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    return name.substr(0, std::min<size_t>(4, name.find('.')));
}

std::string LocalStamp()
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03d  %4x %4x :%4x\t", t.wHour, t.wMinute, t.wSecond,
        t.wMilliseconds, 0u, static_cast<unsigned>(GetCurrentProcessId()), static_cast<unsigned>(GetCurrentThreadId()));
    return stamp;
}

std::string JournalStamp(int level)
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03d  %3d %4x :%4x\t", t.wHour, t.wMinute, t.wSecond,
        t.wMilliseconds, level, static_cast<unsigned>(GetCurrentProcessId()), static_cast<unsigned>(GetCurrentThreadId()));
    return stamp;
}

void SetLastEntry(const std::string& text)
{
    std::strncpy(State().lastEntry, text.c_str(), kLastEntrySize);
    State().lastEntry[kLastEntrySize] = 0;
}

bool TakeLock()
{
    DWORD got = WaitForSingleObject(State().mutex, kLockTimeout);
    // A holder that died leaves the mutex abandoned; the next writer carries on.
    return got == WAIT_OBJECT_0 || got == WAIT_ABANDONED;
}

bool AppendToFile(HANDLE file, const std::string& bytes)
{
    DWORD written = 0;
    return SetFilePointer(file, 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER
        && WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
}

// Hands a file's bytes to `take` in chunks of 4096 until a shorter one; a missing file is made
// empty. False when it cannot be opened.
template <class Take>
bool CopyFileText(const char* path, Take take)
{
    HANDLE in = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE)
        return false;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(in, chunk, sizeof chunk, &got, nullptr) && got > 0) {
        take(chunk, got);
        if (got < sizeof chunk)
            break;
    }
    CloseHandle(in);
    return true;
}

HANDLE OpenLogFile(const char* message)
{
    LogState& s = State();
    HANDLE file = CreateFileA(s.fileName.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
        nullptr, OPEN_ALWAYS, FILE_FLAG_WRITE_THROUGH, nullptr);
    // Once a process for a file: every copy of the log a process holds (the engine's, the
    // launcher library's) tries the same file.
    if (file == INVALID_HANDLE_VALUE && FirstTelling("Log Error\n" + s.fileName)) {
        char text[2048];
        std::snprintf(text, sizeof text, message, s.fileName.c_str(), static_cast<int>(GetLastError()));
        MessageBoxA(nullptr, text, "Log Error", MB_ICONERROR);
    }
    return file;
}

// Year, month and day from fixed places of a log file's name.
bool OlderThan(const char* name, int yearAt, int monthAt, int dayAt, const SYSTEMTIME& cutoff)
{
    int year = std::atoi(name + yearAt), month = std::atoi(name + monthAt), day = std::atoi(name + dayAt);
    if (year != cutoff.wYear)
        return year < cutoff.wYear;
    if (month != cutoff.wMonth)
        return month < cutoff.wMonth;
    return day < cutoff.wDay;
}

void DeleteOldLogs(const std::string& folder, const SYSTEMTIME& today)
{
    SYSTEMTIME cutoff = today;
    if (cutoff.wMonth == 1) {
        cutoff.wMonth = 12;
        --cutoff.wYear;
    } else {
        --cutoff.wMonth;
    }
    struct Rule {
        const char* pattern;
        bool exactLength; // 23 characters; otherwise at least 20 with "(" as fifth
        int year, month, day;
    } rules[] = {{"*.log", false, 5, 10, 13}, {"logs*.zip", false, 5, 10, 13}, {"QXG_FTP(*.log", true, 8, 13, 16}};
    for (const auto& rule : rules) {
        WIN32_FIND_DATAA found;
        HANDLE find = FindFirstFileA((folder + rule.pattern).c_str(), &found);
        if (find == INVALID_HANDLE_VALUE)
            continue;
        do {
            const char* name = found.cFileName;
            size_t length = std::strlen(name);
            bool matches = rule.exactLength ? length == 23 : length >= 20 && name[4] == '(';
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && matches
                && OlderThan(name, rule.year, rule.month, rule.day, cutoff))
                DeleteFileA((folder + name).c_str());
        } while (FindNextFileA(find, &found));
        FindClose(find);
    }
}

// The log folder the settings name: "Locations"/"Log" of the active data path.
KwString FolderFromSettings()
{
    QXRegistry product("VURuzided", nullptr);
    int active = 0;
    product.GetInt("Datapaths", "ActivePath", 0, active);
    KwString key, dataPath, folder;
    key.Format("Path%d", active);
    product.GetString("Datapaths", key, "VURuzided", dataPath);
    QXRegistry data("VURuzided", dataPath);
    data.GetString("Locations", "Log", folder);
    return folder;
}

KwString HomeLogFolder()
{
    return (EnginePath(VivletHome()) + "/logs/").c_str();
}

void JournalThread()
{
    LogState& s = State();
    HANDLE file = CreateFileA(s.fileName.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
        nullptr, OPEN_ALWAYS, 0, nullptr);
    std::unique_lock lock(s.journalLock);
    while (true) {
        if (!s.queue.empty() && s.mutex) {
            lock.unlock();
            if (TakeLock()) {
                lock.lock();
                while (!s.queue.empty()) {
                    std::string line = std::move(s.queue.front()) + "\r\n";
                    s.queue.pop_front();
                    lock.unlock();
                    if (file != INVALID_HANDLE_VALUE)
                        AppendToFile(file, line);
                    lock.lock();
                }
                lock.unlock();
                ReleaseMutex(s.mutex);
            }
            lock.lock();
        }
        // The lines queued before the stop request are written first.
        if (s.stopRequest && (s.queue.empty() || !s.mutex)) {
            // Writers decide under the same lock, so none queues a line after this.
            s.journal = false;
            break;
        }
        s.wake.wait(lock, [&] { return s.stopRequest || !s.queue.empty(); });
    }
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
}

void LeaveJournalMode()
{
    LogState& s = State();
    if (s.journalThread.joinable()) {
        {
            std::lock_guard lock(s.journalLock);
            s.stopRequest = true;
        }
        s.wake.notify_all();
        s.journalThread.join();
        s.stopRequest = false;
    }
    s.journal = false;
}

void StartJournal()
{
    LogState& s = State();
    {
        std::lock_guard lock(s.journalLock);
        s.journal = true;
    }
    if (!s.journalThread.joinable()) {
        // Queued by the starting thread, before any line it logs next: a line the new thread
        // queued in its own time could fall among the lines of one report (a file's text and the
        // dash lines after it).
        TraceLog(1).Write("JournalThread starting.");
        s.journalThread = std::thread(JournalThread);
    }
}

} // namespace

void InitTraceLog(HMODULE module, bool writeStartLine, bool journal, KwString folder)
{
    // The log is the first thing a program writes.
    RefuseAnUnusableHome();
    LogState& s = State();
    std::lock_guard init(s.initLock);
    s.currentLevel = 5;
    std::string prefix = NamePrefix(ModuleFile(nullptr));
    s.module = module;
    if (!s.folder)
        s.folder = new KwString;
    if (!strcasecmp(prefix.c_str(), "qxgu") || !strcasecmp(prefix.c_str(), "qxun"))
        return;
    *s.folder = folder.IsEmpty() ? FolderFromSettings() : folder;
    if (!strcasecmp(prefix.c_str(), "dorv") || !strcasecmp(prefix.c_str(), "dorw")) {
        // These programs log only for their "QXSE" module, into the home's log folder.
        if (strncasecmp(NamePrefix(ModuleFile(module)).c_str(), "QXSE", 4) != 0)
            return;
        prefix = "QXSE";
        *s.folder = HomeLogFolder();
    }
    if (s.folder->IsEmpty())
        *s.folder = HomeLogFolder();
    char last = (*s.folder)[s.folder->GetLength() - 1];
    if (last != '\\' && last != '/')
        *s.folder += '\\';

    SYSTEMTIME today;
    GetLocalTime(&today);
    DeleteOldLogs(std::string(*s.folder), today);
    char date[32];
    std::snprintf(date, sizeof date, "(%02d-%02d-%02d).log", today.wYear, today.wMonth, today.wDay);
    s.fileName = std::string(*s.folder) + prefix + date;
    KwString create = *s.folder;
    CreateFolderPath(create.GetBuffer(create.GetLength()));
    create.ReleaseBuffer();

    if (s.file != INVALID_HANDLE_VALUE) {
        CloseHandle(s.file);
        s.file = INVALID_HANDLE_VALUE;
    }
    if (s.mutex)
        CloseHandle(s.mutex);
    s.mutex = CreateMutexA(nullptr, FALSE, (prefix + "_LogLockingMutex").c_str());
    // The journal thread takes the lock as soon as it finds a line queued: it is made first.
    if (journal)
        StartJournal();
    else
        s.file = OpenLogFile("Error creating or opening the log file %s\nLogging is disabled\n error Code %d");
    if (writeStartLine)
        TraceLog(0).Format(0, "Starting Program/DLL \"%s\"", ModuleFile(module).c_str());
}

TraceLog::TraceLog(int level) : level_(level)
{
    LogState& s = State();
    std::lock_guard init(s.initLock);
    if (s.module == kNotInitialised) {
        InitTraceLog(nullptr, true, false, KwString());
        Write(0, "warning calling TraceLog without initializing", true);
    }
}

TraceLog::~TraceLog() = default;

void TraceLog::LogFuncsAt(int level)
{
    level_ = level;
}

void TraceLog::Write(int level, const char* text, bool stamped)
{
    LogState& s = State();
    if (!text)
        return;
    if (s.journal) {
        std::unique_lock lock(s.journalLock);
        if (s.journal) {
            s.queue.push_back(JournalStamp(level) + text);
            lock.unlock();
            s.wake.notify_all();
            return;
        }
    }
    if (!s.mutex || !TakeLock())
        return;
    if (level == -1)
        level = level_;
    if (level < s.currentLevel && s.file != INVALID_HANDLE_VALUE) {
        std::string prefix = stamped ? LocalStamp() : "";
        SetLastEntry(prefix + text);
        if (stamped)
            OutputDebugStringA(prefix.c_str());
        OutputDebugStringA(text);
        OutputDebugStringA("\r\n");
        // One write per line, so lines of other processes never cut into it.
        // Important lines reach the disk before the call returns; the data alone is enough.
        if (AppendToFile(s.file, prefix + text + "\r\n") && level < 4)
            fdatasync(FileDescriptor(s.file));
    }
    ReleaseMutex(s.mutex);
}

void TraceLog::Write(const char* text, bool stamped)
{
    Write(level_, text, stamped);
}

void TraceLog::Write(const char* text)
{
    Write(level_, text, true);
}

void TraceLog::Format(int level, const char* format, ...)
{
    if (!format)
        return;
    char text[kFormatLimit + 2];
    va_list args;
    va_start(args, format);
    int needed = std::vsnprintf(text, kFormatLimit + 1, format, args);
    va_end(args);
    if (needed < 0) {
        Write(0, "Error in formatting Parameters for Log!!!!", true);
        return;
    }
    if (needed > kFormatLimit)
        std::memcpy(text, kOverflow, sizeof kOverflow - 1);
    Write(level, text, true);
}

void TraceLog::SetLogLevel(int level)
{
    State().currentLevel = level;
}

const char* TraceLog::GetLastLogEntry()
{
    return State().lastEntry;
}

const char* TraceLog::GetLogFileName()
{
    return State().fileName.c_str();
}

void TraceLog::FlushBuffers()
{
    LogState& s = State();
    if (s.journal) {
        LeaveJournalMode();
        if (s.file == INVALID_HANDLE_VALUE && !s.fileName.empty())
            s.file = OpenLogFile("Error creating or opening the log file %s\nLogging is disabled");
    }
    if (s.file != INVALID_HANDLE_VALUE)
        FlushFileBuffers(s.file);
}

void TraceLog::DumpStack()
{
    LogState& s = State();
    LeaveJournalMode();
    // The banners and the lines between them go in under one hold of the lock, so no other
    // writer's line comes between them.
    if (!s.mutex || !TakeLock())
        return;
    Write(level_, "************************************B*A*C*K*T*R*A*C*E***S*T*A*R*T*S***H*E*R*E"
                  "************************************", false);
    bool written = true;
    for (char* line : s.backtrace) {
        if (s.file != INVALID_HANDLE_VALUE)
            written = AppendToFile(s.file, std::string(line) + "\r\n") && written;
        delete[] line;
    }
    s.backtrace.clear();
    Write(level_, "**************************************B*A*C*K*T*R*A*C*E***E*N*D*S***H*E*R*E"
                  "**************************************", false);
    if (s.file != INVALID_HANDLE_VALUE)
        FlushFileBuffers(s.file);
    if (!written)
        Write(0, "unable to Dump Stack", true);
    ReleaseMutex(s.mutex);
}

void TraceLog::ClearMemory()
{
    LogState& s = State();
    for (char* line : s.backtrace)
        delete[] line;
    s.backtrace.clear();
    delete s.folder;
    s.folder = nullptr;
}

bool TraceLog::AppendFileToLog(const char* path)
{
    LogState& s = State();
    Write(0, kDashes, true);
    Format(0, "Appending File %s", path);
    Write(0, kDashes, true);
    Write(0, kDashes, true);
    if (!s.mutex)
        return false;
    if (s.journal) {
        // The journal thread writes the file's text in its turn, after the lines above.
        std::string text;
        if (!CopyFileText(path, [&text](const char* chunk, DWORD size) { text.append(chunk, size); }))
            return false;
        // The journal thread ends every entry with its own line end.
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        {
            std::lock_guard lock(s.journalLock);
            s.queue.push_back(std::move(text));
        }
        s.wake.notify_all();
    } else {
        if (!TakeLock())
            return false;
        bool read = CopyFileText(path, [&s](const char* chunk, DWORD size) {
            if (s.file != INVALID_HANDLE_VALUE)
                AppendToFile(s.file, std::string(chunk, size));
        });
        ReleaseMutex(s.mutex);
        if (!read)
            return false;
    }
    Write(0, kDashes, true);
    Write(0, kDashes, true);
    return true;
}

void TraceLog::StopLogging(bool deleteFile)
{
    LogState& s = State();
    if (s.module == kNotInitialised)
        return;
    {
        // The end line goes into the file while it is still open.
        TraceLog writer(0);
        writer.Format(0, "Program/DLL \"%s\" terminated correctly\r\n\r\n", ModuleFile(s.module).c_str());
    }
    if (s.journal)
        LeaveJournalMode();
    if (s.file != INVALID_HANDLE_VALUE) {
        CloseHandle(s.file);
        s.file = INVALID_HANDLE_VALUE;
        if (deleteFile)
            DeleteFileA(s.fileName.c_str());
    }
    if (s.mutex)
        CloseHandle(s.mutex);
    s.mutex = nullptr;
    for (char* line : s.backtrace)
        delete[] line;
    s.backtrace.clear();
    delete s.folder;
    s.folder = nullptr;
}
