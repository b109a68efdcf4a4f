/*
 * Carries out one import run from the first mutex wait to the exit code. RunSteps takes the
 * compression mutex, locates and checks the gallery database, sets up its first entries, and then
 * hands over to ImportAll and Finish. Each step reports either success or a cancellation, and the
 * first cancellation ends the run. The counters in m_status are shared by the steps and go to
 * setup as a whole block after each change. An end request is looked for between steps and between
 * files, so a file whose import has begun is not interrupted by these checks.
 */
#include "ImportRun.h"

#include "COProcDispatcher.h"
#include "EndRequest.h"
#include "Exports.h"
#include "GalleryHeaderParts.h"
#include "GalleryTables.h"
#include "Settings.h"
#include "SetupProgressBar.h"
#include "SetupStatusClient.h"
#include "TraceLogStd.h"
#include "commonobject/COEvent.h"
#include "win32/FileSystem.h"
#include "win32/KernelObject.h"
#include "win32/LastError.h"
#include "win32/Module.h"
#include "win32/Mutex.h"
#include "win32/PathMapping.h"
#include "win32/Wait.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The files of the Imports folder that match the pattern, as full paths, in listing order.
std::vector<KwString> ImportFiles(const KwString& root, const char* pattern)
{
    // A missing folder and a folder without a match both give an empty list, which callers simply
    // loop over zero times.
    std::vector<KwString> files;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(root + "Imports\\" + pattern, &found);
    if (find == INVALID_HANDLE_VALUE)
        return files;
    do {
        // The pattern "*" also matches "." and "..", which are directories and are dropped here
        // together with real subfolders.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            files.push_back(root + "Imports\\" + found.cFileName);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return files;
}

// The file name of a path, with its extension.
KwString FileNameOf(const KwString& path)
{
    // Both separators may occur in one path, so the later one counts: in "a\b/c.qxd" they are at 1
    // and 3, and Mid(4) gives "c.qxd". With neither, both searches give -1 and Mid(0) keeps the
    // whole text.
    int cut = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
    return path.Mid(cut + 1);
}

// Runs one import; false when it threw, whatever it threw.
template <typename Import>
bool Survives(Import import)
{
    try {
        import();
        return true;
    } catch (CException* e) {
        // A CException is thrown as a pointer that the catcher owns, hence the guard. Other
        // exceptions end in the empty handler below, and both ways lead to the false at the end.
        CExceptionGuard guard(e);
    } catch (...) {
    }
    return false;
}

// The text with the last error, where the failed call set one.
KwString WithLastError(const char* text)
{
    // Error 112, for example, appends " (error 112)", while 0 appends nothing. The caller clears
    // the last error before its call, since an older code would otherwise be reported as the
    // cause.
    KwString told = text;
    if (DWORD error = GetLastError())
        told += " (error " + KwString(std::to_string(error).c_str()) + ")";
    return told;
}

// What the counting pass of ImportAll learns about a site file and its import pass needs again:
// the number and name that ImportScan filled in, and the very ExportSite object that did the scan.
struct SiteEntry {
    int number = 0;
    KwString name;
    ExportSite site;
};

// Orders paths byte by byte and thus case-sensitively. A lookup works because both passes build
// their paths from the same root and the same directory listing.
struct ByteOrder {
    bool operator()(const KwString& a, const KwString& b) const { return std::strcmp(a, b) < 0; }
};

} // namespace

ImportRun::ImportRun(const char* arguments) : m_arguments(arguments ? arguments : "")
{
}

// A handle is null when the run ended before creating it. Ownership of the compression mutex is
// given up before its handle is closed; the other two mutexes were created without being owned and
// only need closing.
ImportRun::~ImportRun()
{
    ReleaseCompressionMutex();
    for (HANDLE handle : {m_compressionMutex, m_storageMutex, m_databaseMutex})
        if (handle)
            CloseHandle(handle);
}

// The first two characters are dropped unread: "-d Basic.QXD" gives "basic.qxd". Null or fewer
// than three characters gives an empty text, which ChooseDefault takes to mean that no set was
// asked for.
KwString ImportRun::DefaultSetArgument(const char* arguments)
{
    KwString text = arguments ? arguments : "";
    if (text.GetLength() < 3)
        return KwString();
    text = text.Mid(2);
    text.TrimLeft();
    text.TrimRight();
    text.MakeLower();
    return text;
}

KwString ImportRun::ImportRoot()
{
    // GetCurrentDirectoryA returns 0 on failure and the size it needs when the buffer is too
    // small, so only a length between the two means that the folder was filled in. Otherwise the
    // program folder is used.
    char folder[256] = {};
    DWORD length = GetCurrentDirectoryA(sizeof folder, folder);
    if (length > 0 && length < sizeof folder) {
        KwString root = KwString(folder) + "\\";
        // Only files count, so an "Imports" folder that holds nothing but subfolders is passed
        // over. The program folder below is returned without such a test.
        if (!ImportFiles(root, "*").empty())
            return root;
    }
    return KwString(EnginePath(ProgramFolder()).c_str()) + "\\";
}

void ImportRun::WriteLogLine(const char* line)
{
    TraceLog(1).Write(line);
}

void ImportRun::GuardedLog(int sourceLine, const char* format, ...)
{
    try {
        // vsnprintf cuts a longer line to 4095 characters and its terminator.
        char line[4096];
        va_list args;
        va_start(args, format);
        std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        WriteLogLine(line);
    } catch (CException* e) {
        CExceptionGuard guard(e);
        // The fallback writes to the trace log directly and not through WriteLogLine, which may be
        // what just failed. The line number is the caller's, handed in through __LINE__.
        TraceLog(1).Format(0, "Exception in logging %d,%s", sourceLine, __FILE__);
    } catch (...) {
        TraceLog(1).Format(0, "Exception in logging %d,%s", sourceLine, __FILE__);
    }
}

bool ImportRun::TakeCompressionMutex()
{
    // The name makes the mutex common to the processes that use it. It is created unowned, so
    // ownership comes only from the wait below.
    m_compressionMutex = CreateMutexA(nullptr, FALSE, "QXDatabaseCompressionMutex");
    if (!m_compressionMutex)
        return false;
    // The wait is cut into slices so that an end request is noticed within about 300 ms: 600000 ms
    // make at most 2000 slices. The request is also tested before the first slice.
    for (DWORD waited = 0; waited < kMutexWait && !EndRequest::Signal(); waited += kMutexSlice) {
        DWORD got = WaitForSingleObject(m_compressionMutex, std::min(kMutexSlice, kMutexWait - waited));
        // An abandoned mutex is one whose owner ended without releasing it. The wait still passes
        // ownership to this thread, so it counts as taken and must be released like any other.
        if (got == WAIT_OBJECT_0 || got == WAIT_ABANDONED)
            return m_holdsCompressionMutex = true;
        if (got != WAIT_TIMEOUT)
            return false;
        // Only the first slice that times out writes this line, which keeps a long wait from
        // filling the log.
        if (waited == 0)
            TraceLog(1).Write("Waiting for the database compression mutex, which another import holds");
    }
    return false;
}

void ImportRun::ReleaseCompressionMutex()
{
    // The flag makes repeated calls harmless: Cancel or Finish releases first, and the destructor
    // calls again. ReleaseMutex must run on the thread that took the mutex.
    if (m_holdsCompressionMutex) {
        ReleaseMutex(m_compressionMutex);
        m_holdsCompressionMutex = false;
    }
}

void ImportRun::SendReturnValue(SetupStatusClient& client)
{
    // The block holds the current totals, not the change since the last event, so counters must be
    // updated before this call.
    auto block = m_status.Encode();
    client.Send(EVT_KITLDR_RETURNVALUE, block.data(), ImportStatus::kSize);
}

void ImportRun::CountFailedDesign(SetupStatusClient& client, const KwString& path)
{
    ++m_status.failedQxd;
    SendReturnValue(client);
    GuardedLog(__LINE__, "Sent EVT_KITLDR_RETURNVALUE Event: Failed to import QXD(%d) - '%s'", m_status.failedQxd,
        static_cast<const char*>(path));
}

// Setup receives only the two message keys; the reason in words goes to the log and standard
// error. Since this ends in Cancel, the mutex is released here as well.
ImportRun::Outcome ImportRun::Refuse(SetupStatusClient& client, const char* message, const char* shortMessage,
    const KwString& reason)
{
    // Setup may not be there to show the message: the log and standard error say why too.
    TraceLog(1).Format(0, "%s", static_cast<const char*>(reason));
    std::fprintf(stderr, "Kitloader: %s\n", static_cast<const char*>(reason));
    return Cancel(client, message, shortMessage);
}

ImportRun::Outcome ImportRun::Cancel(SetupStatusClient& client, const char* message, const char* shortMessage)
{
    if (int signal = EndRequest::Signal())
        TraceLog(1).Format(0, "The run was asked to end (signal %d)", signal);
    // Setup hears of the cancellation first, then gets the message if there is one, and only then
    // may a waiting import take the mutex. The result is the same each time, so callers can return
    // it directly.
    client.SendCancel();
    if (message)
        client.ShowMessage(message, shortMessage);
    ReleaseCompressionMutex();
    TraceLog(1).Format(1, "Import cancelled%s%s", message ? ": " : "", message ? message : "");
    return Outcome::Cancel;
}

int ImportRun::Run()
{
    // RunSteps returns from many places; calling it from here lets the cleanup of the settings
    // follow each of those returns.
    int code = RunSteps();
    ForgetUnmadeDatabase();
    return code;
}

int ImportRun::RunSteps()
{
    InitTraceLog(nullptr, true, false, KwString());
    TraceLog log(1);

    // The mutex comes before anything that touches the database, so that two imports do not
    // migrate or repair it at once.
    if (!TakeCompressionMutex()) {
        if (!EndRequest::Signal())
            log.Format(0, "The database compression mutex was not free within %lu ms: import cancelled",
                static_cast<unsigned long>(kMutexWait));
        SetupStatusClient client;
        Cancel(client);
        return 1;
    }

    SetupProgressBar progress;
    Nv5Database::NoMessageBoxOnCreateDB();
    // Finish switches this back before it stores the settings.
    Settings::IgnoreImgArchiveMaxImages(true);
    SetupProgressBar::CreateProcessDispatcher();
    m_storageMutex = CreateMutexA(nullptr, FALSE, "QXStorageServerMutex");
    m_databaseMutex = CreateMutexA(nullptr, FALSE, "QXDatabaseServerMutex");

    m_importRoot = ImportRoot();
    // The migration runs before the setup client exists, so a refusal is kept here and shown once
    // the client has been created.
    Refusal unlocated;
    bool located = MigrateDatabase(unlocated);
    KwString refusal;

    SetupStatusClient client;
    if (!located) {
        Refuse(client, unlocated.message, unlocated.shortMessage, unlocated.reason);
        return 1;
    }
    // Going on does not prove that a database exists: with neither a database nor a backup the
    // check also lets the run continue, and SetUpDatabase is the step that finds out whether one
    // can be used.
    if (CheckDatabase(client) == Outcome::Cancel)
        return 1;
    if (EndRequest::Signal()) {
        Cancel(client);
        return 1;
    }
    if (!SetUpDatabase(client, refusal)) {
        Refuse(client, "DBREP_OPEN_FAILED", "DBREP_OPEN_FAILED_SHORT", refusal);
        return 1;
    }
    if (ImportAll(client, progress) == Outcome::Cancel)
        return 1;
    if (!Finish(client))
        return 1;
    // Failed files do not undo the completion: Finish has already told setup that the run is
    // complete, and only the exit code and the counters show the failures.
    return FailedFiles() ? kSomeFilesFailed : 0;
}

bool ImportRun::SetUpDatabase(SetupStatusClient& client, KwString& problem)
{
    ImageDB standard;
    // The gallery library opens the database for writing and checks its tables first: false
    // here is a database that cannot be used at all.
    if (!standard.CreateStandardVariables()) {
        problem.Format("The gallery database \"%s\" cannot be opened for writing, or holds tables of another schema",
            static_cast<const char*>(m_database));
        return false;
    }
    GalleriesDB galleries;
    // An unnamed gallery 0 means that the first entry is still to be made. If NewGal gives -1
    // because the entry already exists, that is accepted; any other error refuses the run.
    if (galleries.GetGalName(0).IsEmpty()) {
        ProjectDB project;
        FtpDB ftp;
        PubTimeDB pubTime;
        if (galleries.NewGal("This Gallery is not valid", -1, nullptr, "This Gallery is not valid", false, false, -1, -1,
                &project, &ftp, &pubTime)
                == -1
            && GetLastError() != ERROR_ALREADY_EXISTS) {
            problem.Format("The gallery database \"%s\" cannot be written", static_cast<const char*>(m_database));
            return false;
        }
    }
    // Set only after both checks have passed, because setup reads it as the sign that the database
    // can be used.
    m_status.dbReady = 1;
    SendReturnValue(client);
    TraceLog(1).Write("Sent EVT_KITLDR_RETURNVALUE Event: Inizialization of Database completed");
    return true;
}

ImportRun::Outcome ImportRun::ImportAll(SetupStatusClient& client, SetupProgressBar& progress)
{
    // The first pass only counts and scans, over all three kinds of file. The imports follow in a
    // fixed order: images, design sets, sites. This object serves both passes for images, whereas
    // each design set gets an object of its own later.
    ExportImages countImages(true);
    ExportDesign countDesign(-1);
    std::map<KwString, std::unique_ptr<SiteEntry>, ByteOrder> sites;
    for (const KwString& path : ImportFiles(m_importRoot, "*.qx?")) {
        KwString ending = path.Right(4);
        ending.MakeUpper();
        if (ending == ".QXI") {
            countImages.ImportCountWork(path, &progress, false, nullptr, nullptr, nullptr, false, nullptr);
        } else if (ending == ".QXD") {
            countDesign.ImportCountWork(path, &progress, false);
        } else if (ending == ".QXS") {
            auto entry = std::make_unique<SiteEntry>();
            entry->site.UsedFromSetup(true);
            bool known = false, present = false, newer = false;
            CList<int, int> ids;
            entry->site.ImportScan(path, &known, &present, &newer, &entry->number, &entry->name, &ids);
            // A site that is both known and present is left out of the map, and the import pass
            // skips whatever it does not find there. A site that is known but not present is kept.
            if (!(known && present))
                sites[path] = std::move(entry);
        }
    }
    progress.SendCounts(100, 0);
    progress.SendVerb("IMPORTING_DONE");
    progress.SendHeader("IMPORTING_GRAPHIC");
    bool firstDefault = true;
    KwString defaultSet = DefaultSetArgument(m_arguments);

    for (const KwString& path : ImportFiles(m_importRoot, "*.qxi")) {
        if (EndRequest::Signal())
            return Cancel(client);
        // An image file counts as failed only when its import throws; the loop then goes on with
        // the next file.
        if (!Survives([&] { countImages.Import(path, &progress, true, -1); })) {
            ++m_status.failedQxi;
            SendReturnValue(client);
            GuardedLog(__LINE__, "Sent EVT_KITLDR_RETURNVALUE Event: Failed to import QXI(%d) - '%s'", m_status.failedQxi,
                static_cast<const char*>(path));
        }
    }

    GalleriesDB galleries;
    for (const KwString& path : ImportFiles(m_importRoot, "*.qxd")) {
        if (EndRequest::Signal())
            return Cancel(client);
        ExportDesign design(-1);
        // Cleared so that a false result can be told apart below: still 0 means the set is to be
        // skipped, anything else is a read error.
        SetLastError(ERROR_SUCCESS);
        if (!design.ImportCountWork(path, nullptr, true)) {
            // A set that asks to be skipped leaves no trace; one that cannot be read failed.
            DWORD error = GetLastError();
            if (error != ERROR_SUCCESS) {
                GuardedLog(__LINE__, "ImportDesign: \"%s\" cannot be read (error %d)!", static_cast<const char*>(path),
                    static_cast<int>(error));
                CountFailedDesign(client, path);
            }
            continue;
        }
        // A return inside the lambda leaves only the lambda, so failures it detects itself are
        // carried out in this flag. Exceptions show up as survived being false, and either way the
        // file is counted once.
        bool failed = false;
        bool survived = Survives([&] {
            GiPtr items(design.GetItems());
            // A set without a "Name" or "Path" item makes GetValueText throw CGiPtrError, which
            // Survives turns into a failed file.
            KwString name = static_cast<const char*>(items.GetItem("Name").GetValueText());
            KwString folder = static_cast<const char*>(items.GetItem("Path").GetValueText());
            GuardedLog(__LINE__, "ImportDesign: Name \"%s\", Path \"%s\"", static_cast<const char*>(name),
                static_cast<const char*>(folder));
            if (folder.IsEmpty())
                folder = "Basic\\";
            // A database that takes no folder entry (a full disk) fails the set: nothing of it is
            // stored, under no folder at all, so that the next run with room adds it once.
            int folderId = SetDirsDB().GetDirIDFromName(folder, true);
            if (folderId == -1) {
                GuardedLog(__LINE__, "ImportDesign: \"%s\" -> the folder entry \"%s\" cannot be made!",
                    static_cast<const char*>(path), static_cast<const char*>(folder));
                failed = true;
                return;
            }
            ProjectDB project;
            FtpDB ftp;
            PubTimeDB pubTime;
            int gallery = galleries.NewGal(name, folderId, nullptr, "Designset", false, false, -1, -1, &project, &ftp,
                &pubTime);
            if (gallery == -1) {
                // Read before any logging, since later calls may change the last error.
                DWORD error = GetLastError();
                if (error != ERROR_ALREADY_EXISTS) {
                    GuardedLog(__LINE__, "ImportDesign: \"%s\" -> the gallery \"%s\" cannot be created (error %d)!",
                        static_cast<const char*>(path), static_cast<const char*>(name), static_cast<int>(error));
                    failed = true;
                    return;
                }
                gallery = galleries.GetGalIDFromName(folderId, name, false);
                // Three cases follow: -1 when the gallery cannot be found or counted, which fails
                // the set; 0 for a gallery still without files, which is filled now; and more than
                // 0 for one that already has some.
                int held = gallery == -1 ? -1 : galleries.GetGalDesignCount(gallery);
                if (held == -1) {
                    GuardedLog(__LINE__, "ImportDesign: \"%s\" -> the gallery \"%s\" cannot be read!",
                        static_cast<const char*>(path), static_cast<const char*>(name));
                    failed = true;
                    return;
                }
                // The gallery and its files go in one after the other: a gallery that holds none of
                // its files is one whose import was broken off (the run ended, the disk was full),
                // and the set goes into it now. A set imported whole is the user's from then on.
                if (held > 0 && folder.Find("\\\\") < 0 && folder.Find("\\/") < 0) {
                    // With 12 files held and the folder "Basic\" the set ends here. A folder
                    // containing a doubled backslash, or a backslash followed by a slash, does not
                    // come this way and is imported again into the existing gallery.
                    GuardedLog(__LINE__, "ImportDesign: Skipped importing \"%s\" (non-system)", static_cast<const char*>(name));
                    // A skipped set can still become the default, because its gallery is there to
                    // be used.
                    ChooseDefault(path, gallery, defaultSet, firstDefault);
                    return;
                }
                if (held == 0)
                    GuardedLog(__LINE__, "ImportDesign: the gallery \"%s\" holds none of its files: the set goes into it",
                        static_cast<const char*>(name));
            }
            if (!design.Import(path, gallery, &progress, true, true)) {
                DWORD error = GetLastError();
                if (error == ERROR_DISK_FULL)
                    GuardedLog(__LINE__, "ImportDesign: \"%s\" -> Import Failed with error 'Disk Full' on \"%s\"!",
                        static_cast<const char*>(path), static_cast<const char*>(Settings::GetRootDir()));
                else
                    GuardedLog(__LINE__, "ImportDesign: \"%s\" -> Import Failed with error code %d!",
                        static_cast<const char*>(path), static_cast<int>(error));
                failed = true;
                return; // a set that did not import never becomes the default
            }
            ChooseDefault(path, gallery, defaultSet, firstDefault);
        });
        if (!survived || failed)
            CountFailedDesign(client, path);
    }

    for (const KwString& path : ImportFiles(m_importRoot, "*.qxs")) {
        if (EndRequest::Signal())
            return Cancel(client);
        auto entry = sites.find(path);
        if (entry == sites.end())
            continue;
        // The object that scanned the file also imports it, with the name and number found then.
        SiteEntry& site = *entry->second;
        if (!Survives([&] { site.site.Import(path, 0, site.name, site.number, &progress, true, nullptr, -1); })) {
            ++m_status.failedQxs;
            SendReturnValue(client);
            GuardedLog(__LINE__, "Sent EVT_KITLDR_RETURNVALUE Event: Failed to import QXS(%d) - '%s'", m_status.failedQxs,
                static_cast<const char*>(path));
        }
    }
    // A request that arrived during the last file must still cancel, or Finish would mark the
    // installation as complete.
    return EndRequest::Signal() ? Cancel(client) : Outcome::Go;
}

void ImportRun::ChooseDefault(const KwString& path, int gallery, const KwString& defaultSet, bool& firstDefault)
{
    KwString file = FileNameOf(path);
    file.MakeLower();
    // The argument is searched for the file name, not the other way round, so "c:\sets\basic.qxd"
    // selects "basic.qxd". When an argument is given, the first set is not used as a substitute,
    // even if no file matches.
    if ((!defaultSet.IsEmpty() && defaultSet.Find(file) >= 0)
        || (firstDefault && defaultSet.IsEmpty() && Settings::GetDefaultDesignset() < 0)) {
        Settings::SetDefaultDesignset(gallery);
        firstDefault = false;
    }
}

int ImportRun::FailedFiles() const
{
    return m_status.failedQxi + m_status.failedQxd + m_status.failedQxs;
}

bool ImportRun::Finish(SetupStatusClient& client)
{
    TraceLog log(1);
    InstallDB install;
    // Stays empty as long as everything was stored. Each later step runs only while it is empty,
    // so the first failure is the one reported.
    KwString unstored;
    // Cleared so that WithLastError cannot quote a code left over from the import.
    SetLastError(ERROR_SUCCESS);
    if (!install.SetNewInstalledFlag(1) || !install.SetDate(std::time(nullptr)))
        unstored = WithLastError("the mark of a new installation could not be stored in the gallery database");
    else
        log.Write("Set 'NEW INSTALLED' Flag to Database");
    ImageDB images;
    SetLastError(ERROR_SUCCESS);
    if (unstored.IsEmpty() && !images.UpdateSystemFlags())
        unstored = WithLastError("the counts of galleries and images could not be stored in the gallery database");
    Settings::IgnoreImgArchiveMaxImages(false);
    // What the run set (the database's name, the default design set) is written now, so that a
    // write that fails is told instead of a completion.
    KwString problem;
    if (unstored.IsEmpty() && !Settings::StoreNow(problem))
        unstored = "what the run set could not be stored: " + problem;
    if (!unstored.IsEmpty()) {
        Refuse(client, "KITLDR_NOT_STORED", "KITLDR_NOT_STORED_SHORT", "The import is not complete: " + unstored);
        return false;
    }
    // Released before the event, so that another import is no longer held up once setup hears of
    // the completion.
    ReleaseCompressionMutex();
    client.Send(EVT_KITLDR_COMPLETED, nullptr, 0);
    log.Write("Sent EVT_KITLDR_COMPLETED Event");
    // Reached only by a completed run; a refusal above returns before the correct end is recorded
    // and the root is handed on.
    QXTerminatedCorrectly();
    HandRootToNetworkShare();
    return true;
}
