/*
 * Keeps each gallery database's repair record and uses it to steer checking, repairing and
 * restoring. The free functions read the record, change some fields and write it back, so the
 * fields they leave alone survive. The engine's repair pass rebuilds a sound file and records the
 * outcome, while a restore puts the backup in place and then replays the journal onto it.
 */
#include "QXDB.h"

#include "GalleryFiles.h"
#include "TraceLogStd.h"
#include "win32/File.h"
#include "win32/FileSystem.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace QXDB {

namespace {

// A file that does not open as a sound database reports at least the marked state; a pass
// that cannot repair it raises the state to failed.
constexpr int kMarkedState = 1;
constexpr int kFailedState = 2;

bool IsSoundFile(const char* path)
{
    SqlDatabase db(path, SqlDatabase::Mode::Existing);
    return db.IsSound();
}

} // namespace

KwString FindForeignFile(const char* path)
{
    const char* holds = nullptr;
    std::string name = path ? gallery::ForeignFile(path, &holds) : std::string();
    KwString told;
    if (!name.empty())
        told.Format("\"%s\" is %s", name.c_str(), holds);
    return told;
}

// Both outputs are zeroed first, so they are defined even when -1 is returned. An unsound file
// lifts a recorded state 0 to 1 in the answer only; the record itself is not written.
int GetDatabaseRepairStatus(const char* path, int* state, int* count)
{
    *state = *count = 0;
    if (!path || !gallery::FileExists(path))
        return -1;
    gallery::RepairRecord record = gallery::ReadRepairRecord(path);
    *state = record.state;
    *count = record.count;
    if (!IsSoundFile(path))
        *state = std::max(*state, kMarkedState);
    return *state;
}

void SetDatabaseToBeRepaired(const char* path)
{
    gallery::RepairRecord record = gallery::ReadRepairRecord(path);
    // A state that is already set stays with its count, so marking again does not erase earlier
    // failed passes.
    if (record.state == 0) {
        record.state = 1;
        record.count = 0;
    }
    gallery::WriteRepairRecord(path, record);
}

void SetDatabaseRepairStatus(const char* path, int state, int count, int day, int level)
{
    // Reading first keeps the searchOrphans field, which this call does not set.
    gallery::RepairRecord record = gallery::ReadRepairRecord(path);
    record.state = state;
    record.count = count;
    record.day = day;
    record.level = level;
    gallery::WriteRepairRecord(path, record);
}

void SetSearchOrphantsFlag(const char* path, int flag)
{
    gallery::RepairRecord record = gallery::ReadRepairRecord(path);
    record.searchOrphans = flag;
    gallery::WriteRepairRecord(path, record);
}

int GetSearchOrphantsFlag(const char* path)
{
    return gallery::ReadRepairRecord(path).searchOrphans;
}

Engine::Engine() : m_database(new CADODatabase(gallery::CurrentDatabase().c_str()))
{
}

Engine::~Engine()
{
    delete m_database;
}

bool Engine::RestoreFromBackupPlusJournal(const char* path, ProgressBarClient*, bool missing, HWND)
{
    std::string database = path;
    SqlDatabase backup((database + ".backup").c_str(), SqlDatabase::Mode::Existing);
    // This check comes before any file is moved, so an unusable backup leaves the database as it
    // was.
    if (!backup.IsSound()) {
        TraceLog(1).Format(1, "Restore of \"%s\": the backup is no sound database", path);
        return false;
    }
    std::string native = NativePathOf(path);
    if (!missing && gallery::FileExists(database)) {
        std::string damaged = native + ".damaged";
        // Clears the name for the new damaged copy, so only the latest one is kept.
        RemoveRegularFile(damaged.c_str());
        if (native.empty() || RenameOverRegularFile(native.c_str(), damaged.c_str()) != 0)
            return false;
    }
    if (!gallery::CopyDatabase(backup, database))
        return false;
    SqlDatabase restored(path, SqlDatabase::Mode::Existing);
    if (!gallery::ReplayJournal(database, restored)) {
        TraceLog(1).Format(1, "Restore of \"%s\": the journal could not be replayed", path);
        return false;
    }
    TraceLog(1).Format(1, "Restored \"%s\" from its backup", path);
    return true;
}

bool Engine::TryRepairDatabase(const char* path)
{
    gallery::RepairRecord record = gallery::ReadRepairRecord(path);
    SqlDatabase db(path, SqlDatabase::Mode::Existing);
    std::string rebuilt = NativePathOf(path) + ".repairing";
    bool repaired = false;
    // CreateStructure also turns down databases of another schema, and adds missing gallery tables
    // before the rebuild copies them.
    if (db.IsSound() && db.CreateStructure()) {
        // VACUUM INTO refuses a target that already has content, so a leftover of a broken-off
        // pass must go first.
        RemoveRegularFile(rebuilt.c_str());
        SqlStatement vacuum(db, "VACUUM INTO ?");
        // The rename runs only after the rebuild completed; a failed rebuild leaves the database
        // file in place.
        repaired = vacuum.Bind(1, rebuilt.c_str()).Run()
            && RenameOverRegularFile(rebuilt.c_str(), db.NativePath().c_str()) == 0;
    }
    if (repaired) {
        record.state = 0;
        record.count = 0;
    } else {
        // A first failure on state 1, count 0 gives state 2, count 1; a second gives state 2,
        // count 2.
        record.state = std::max(record.state, kFailedState);
        ++record.count;
    }
    gallery::WriteRepairRecord(path, record);
    TraceLog(1).Format(1, "Repair pass on \"%s\": %s", path, repaired ? "repaired" : "failed");
    return repaired;
}

bool Engine::CleanupAfterRepair(const char* path)
{
    std::string native = NativePathOf(path);
    // A file that was not there counts as cleaned up; a path that cannot be mapped does not.
    return !native.empty() && (RemoveRegularFile((native + ".repairing").c_str()) == 0 || errno == ENOENT);
}

} // namespace QXDB
