// The database steps of the run: migration to the current file name, the check with repair or
// restore, and the repair loop.
#include "ImportRun.h"

#include "GalleryTables.h"
#include "QXDB.h"
#include "Settings.h"
#include "SetupStatusClient.h"
#include "SplashScreenPage.h"
#include "TraceLogStd.h"
#include "core/DirectoryTree.h"
#include "core/Util.h"
#include "win32/File.h"
#include "win32/FileSystem.h"
#include "win32/Input.h"
#include "win32/KernelObject.h"
#include "win32/LastError.h"

#include <cctype>
#include <strings.h>
#include <vector>

namespace {

constexpr const char* kCurrentName = "Ferrovanta3";
constexpr DWORD kCopyBlock = 262144;

// A path from a root: "/" or "\" first, a drive ("C:\") or a network share ("\\server\").
bool IsAbsolute(const char* path)
{
    if (path[0] == '\\' || path[0] == '/')
        return true;
    return std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

// A database, its backup or a migration's target is a file: a folder of that name is none.
bool Exists(const char* path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The database the active datapath's settings name; empty on a fresh home.
KwString NamedDatabase()
{
    KwString named;
    Settings::GetDatapath(Settings::GetActiveDatapath(true), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
        nullptr, &named, nullptr, nullptr, nullptr);
    return named;
}

// A path with '/' for every '\\', so that two spellings of one path compare equal.
KwString Slashed(KwString path)
{
    path.Replace('\\', '/');
    return path;
}

// Whether the database is the home's own, in the data folder Setup makes in the home.
bool IsHomeDatabase(const KwString& database)
{
    return Slashed(database) == Slashed(Settings::HomeDataFolder() + Settings::kHomeDatabase);
}

// Copies in blocks of 256 KB to the target, which must not exist yet; false on any file error.
bool CopyFileBlocks(const char* source, const char* target)
{
    HANDLE in = CreateFileA(source, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE)
        return false;
    HANDLE out = CreateFileA(target, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        CloseHandle(in);
        return false;
    }
    std::vector<unsigned char> block(kCopyBlock);
    bool ok = true;
    for (;;) {
        DWORD got = 0, written = 0;
        if (!ReadFile(in, block.data(), kCopyBlock, &got, nullptr)) {
            ok = false;
            break;
        }
        if (got && (!WriteFile(out, block.data(), got, &written, nullptr) || written != got)) {
            ok = false;
            break;
        }
        if (got < kCopyBlock)
            break;
    }
    ok = FlushFileBuffers(out) && ok;
    CloseHandle(out);
    CloseHandle(in);
    return ok;
}

} // namespace

bool ImportRun::MigrateDatabase(Refusal& refusal)
{
    // The active datapath's file is made with the datapath: one the settings name that is missing
    // is out of reach (a drive unplugged), not a new home, and nothing is made in its place.
    KwString datapath = Settings::GetActiveDatapathPath();
    if (!datapath.IsEmpty() && GetFileAttributesA(datapath) == INVALID_FILE_ATTRIBUTES) {
        refusal.Unavailable();
        refusal.reason.Format("The datapath file \"%s\" the settings name cannot be opened: it is missing; the settings "
                       "keep it",
            static_cast<const char*>(datapath));
        return false;
    }
    m_database = Settings::GetDBFileName();
    if (HoldsForeignFile(m_database, refusal))
        return false;
    int cut = std::max(m_database.ReverseFind('\\'), m_database.ReverseFind('/'));
    KwString name = m_database.Mid(cut + 1);
    if (strncasecmp(name, kCurrentName, 8) != 0 && !Migrate(refusal))
        return false;
    if (!IsAbsolute(m_database)) {
        refusal.reason.Format("The database path \"%s\" is not absolute: the settings name no data folder",
            static_cast<const char*>(m_database));
        return false;
    }
    if (!Exists(m_database) && !Exists(m_database + ".backup") && !NamedDatabase().IsEmpty()) {
        // The home's own database lies in the home, which is there while the tool runs: missing,
        // it was deleted (the user starts the galleries over), and it is made again.
        if (IsHomeDatabase(m_database)) {
            TraceLog(1).Format(1, "The home's own gallery database \"%s\" is missing: it is made again",
                static_cast<const char*>(m_database));
            m_databaseToMake = true;
            return true;
        }
        // Another database the settings name may only be out of reach (a drive unplugged): with no
        // backup to restore it from, nothing is made in its place.
        refusal.Unavailable();
        refusal.reason.Format("The gallery database \"%s\" the settings name cannot be opened: it is missing and has no "
                       "backup; the settings keep it",
            static_cast<const char*>(m_database));
        return false;
    }
    return true;
}

bool ImportRun::HoldsForeignFile(const KwString& database, Refusal& refusal)
{
    KwString foreign = QXDB::FindForeignFile(database);
    if (foreign.IsEmpty())
        return false;
    refusal.Unavailable();
    refusal.reason.Format("The gallery database \"%s\" cannot be used: %s, not a file, which is left as it is",
        static_cast<const char*>(database), static_cast<const char*>(foreign));
    return true;
}

bool ImportRun::Migrate(Refusal& refusal)
{
    TraceLog log(1);
    KwString root = Settings::GetDataRoot(m_database);
    // A folder relative to wherever the tool was started is no place for the user's database.
    if (!IsAbsolute(root)) {
        refusal.reason.Format("The data root \"%s\" of the database \"%s\" is %s: the settings name no data folder",
            static_cast<const char*>(root), static_cast<const char*>(m_database), root.IsEmpty() ? "empty" : "relative");
        return false;
    }
    KwString folder = root + "DataBase\\";
    KwString target = folder + kCurrentName + ".mdb";
    // Cut to what the settings keep, the path would name another file.
    if (target.GetLength() > Settings::kLongestPath) {
        refusal.message = "DBREP_PATH_TOO_LONG";
        refusal.shortMessage = "DBREP_PATH_TOO_LONG_SHORT";
        refusal.reason.Format("The gallery database \"%s\" would have a path of %d characters, longer than the %d "
                              "the settings keep: the datapath lies too deep",
            static_cast<const char*>(target), target.GetLength(), Settings::kLongestPath);
        return false;
    }
    if (HoldsForeignFile(target, refusal))
        return false;
    if (!Exists(m_database)) {
        // A database the settings name may only be out of reach (a drive unplugged): it is given
        // up only for one of the current name that exists. Without a name in the settings (a
        // fresh home) the database of the current name is made.
        if (!NamedDatabase().IsEmpty() && !Exists(target)) {
            refusal.Unavailable();
            refusal.reason.Format("The gallery database \"%s\" the settings name cannot be opened: it is missing, and no "
                           "\"%s\" takes its place; the settings keep it",
                static_cast<const char*>(m_database), static_cast<const char*>(target));
            return false;
        }
        log.Format(1, "Migration: \"%s\" does not exist; the database is \"%s\"", static_cast<const char*>(m_database),
            static_cast<const char*>(target));
        CreateFolderPath(folder.GetBuffer(folder.GetLength()));
        folder.ReleaseBuffer();
        m_databaseToMake = !Exists(target);
        Settings::SetDBFileName(target);
        m_database = target;
        return true;
    }
    CreateFolderPath(folder.GetBuffer(folder.GetLength()));
    folder.ReleaseBuffer();
    // The copy is made under a temporary name and renamed when it is complete, so that the
    // settings only ever name a whole database, and an existing file is never replaced.
    if (Exists(target)) {
        log.Format(1, "Migration: \"%s\" exists already; the database stays \"%s\"", static_cast<const char*>(target),
            static_cast<const char*>(m_database));
        return true;
    }
    KwString temporary = target + ".copying";
    DeleteFileA(temporary);
    if (!CopyFileBlocks(m_database, temporary) || !MoveFileA(temporary, target)) {
        Beep(1999, 199);
        DeleteFileA(temporary);
        log.Format(1, "Migration: \"%s\" could not be copied to \"%s\" (error %lu); the database stays where it is",
            static_cast<const char*>(m_database), static_cast<const char*>(target),
            static_cast<unsigned long>(GetLastError()));
        return true;
    }
    log.Format(1, "Migration: \"%s\" copied to \"%s\"", static_cast<const char*>(m_database),
        static_cast<const char*>(target));
    Settings::SetDBFileName(target);
    m_database = target;
    return true;
}

void ImportRun::ForgetUnmadeDatabase()
{
    if (!m_databaseToMake || Exists(m_database))
        return;
    TraceLog(1).Format(1, "The gallery database \"%s\" was not made: the settings name no database again",
        static_cast<const char*>(m_database));
    Settings::SetDBFileName("");
}

ImportRun::Outcome ImportRun::CheckDatabase(SetupStatusClient& client)
{
    KwString backup = m_database + ".backup";
    bool databaseExists = Exists(m_database);
    bool backupExists = Exists(backup);
    Nv5Database::CheckFullStructure(m_database);
    if (!databaseExists)
        return backupExists ? RestoreDatabase(client) : Outcome::Go;

    int state = 0, count = 0;
    QXDB::GetDatabaseRepairStatus(m_database, &state, &count);
    if (state == 0)
        return Outcome::Go;
    if (client.Ask("DBREP_REPAIR_NOW", "COMMON_YES", "COMMON_NO", nullptr) == SetupStatusClient::kNo || client.PeerLost())
        return Cancel(client);
    client.Ask("DBREP_RESTART_IF_FAIL", "SPELLCHECK_START", nullptr, nullptr);
    if (client.PeerLost())
        return Cancel(client);
    SplashScreenPage::staticSaveBackup(nullptr);

    bool restoreTried = false;
    if (backupExists && state == 1 && count == 0) {
        restoreTried = true;
        int backupState = 0, backupCount = 0;
        if (QXDB::GetDatabaseRepairStatus(backup, &backupState, &backupCount) == 0) {
            QXDB::SetDatabaseToBeRepaired(backup);
            bool restored = QXDB::Engine().RestoreFromBackupPlusJournal(m_database, nullptr, false, nullptr);
            utilSleep(100);
            if (restored) {
                QXDB::SetDatabaseRepairStatus(backup, 0, 0, 0, -1);
                return RepairLoop(client, 1, count, "DBREP_RECOVER_FAILED_REPAIR_FAILED",
                    "DBREP_RECOVER_FAILED_REPAIR_FAILED_SHORT");
            }
        }
    }
    if (restoreTried)
        return RepairLoop(client, state, count, "DBREP_RECOVER_FAILED_REPAIR_FAILED",
            "DBREP_RECOVER_FAILED_REPAIR_FAILED_SHORT");
    return RepairLoop(client, state, count, "DBREP_REPAIR_FAILED_NO_BACKUP", "DBREP_REPAIR_FAILED_NO_BACKUP_SHORT");
}

ImportRun::Outcome ImportRun::RestoreDatabase(SetupStatusClient& client)
{
    if (client.Ask("DBREP_RESTORE_NOW", "COMMON_YES", "COMMON_NO", nullptr) == SetupStatusClient::kNo || client.PeerLost())
        return Cancel(client);
    SplashScreenPage::staticSaveBackup(nullptr);
    bool restored = QXDB::Engine().RestoreFromBackupPlusJournal(m_database, nullptr, true, nullptr);
    utilSleep(100);
    if (!restored) {
        client.ShowMessage("DBREP_RESTORE_FAILED", "DBREP_RESTORE_FAILED_SHORT");
        return client.PeerLost() ? Cancel(client) : Outcome::Go;
    }
    return RepairLoop(client, 1, 0, "DBREP_RESTORE_FAILED", "DBREP_RESTORE_FAILED_SHORT");
}

ImportRun::Outcome ImportRun::RepairLoop(SetupStatusClient& client, int state, int count, const char* giveUp,
    const char* giveUpShort)
{
    int previousState = 0, previousCount = 0;
    for (int passes = 0; state != 0; ++passes) {
        bool stalled = state <= previousState && count <= previousCount + 2;
        if (passes >= kMaxRepairPasses
            || (stalled
                && (client.Ask("DBREP_REPAIR_FAILED", "COMMON_YES", "COMMON_NO", nullptr) == SetupStatusClient::kNo
                    || client.PeerLost())))
            return Cancel(client, giveUp, giveUpShort);
        previousState = state;
        previousCount = count;
        QXDB::Engine().TryRepairDatabase(m_database);
        utilSleep(100);
        QXDB::Engine().CleanupAfterRepair(m_database);
        utilSleep(100);
        QXDB::GetDatabaseRepairStatus(m_database, &state, &count);
    }
    QXDB::SetSearchOrphantsFlag(m_database, 1);
    return Outcome::Go;
}
