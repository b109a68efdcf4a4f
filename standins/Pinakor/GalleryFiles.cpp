/*
 * Keeps the files that stand beside a gallery database: a repair record, a journal of galleries
 * and whole copies made through a temporary file. A side file's path is the database path plus a
 * suffix. Paths come in the engine's form and are turned into native ones by NativePathOf where a
 * native file is handled directly. The journal is filled by JournalGallery, read into another
 * database by ReplayJournal and removed by DropJournal.
 */
#include "GalleryFiles.h"

#include "Settings.h"
#include "win32/File.h"
#include "win32/FileSystem.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace gallery {

std::string CurrentDatabase()
{
    return std::string(static_cast<const char*>(Settings::GetDBFileName()));
}

bool FileExists(const std::string& enginePath)
{
    return _access(enginePath.c_str(), 0) == 0;
}

bool OpenCurrent(SqlDatabase& db)
{
    return db.IsOpen() && db.CreateStructure();
}

// Looks for something other than a regular file under the names listed below and returns the first
// one found, with its kind in holds. An empty result means none was found, and holds is then left
// untouched.
std::string ForeignFile(const std::string& database, const char** holds)
{
    // The database with its backup, journal and repair table, SQLite's journals of each, and the
    // temporary names of copies, repairs and restores.
    static constexpr const char* kKept[] = {"", ".backup", ".journal", ".repair"};
    static constexpr const char* kEngine[] = {"", "-journal", "-wal"};
    static constexpr const char* kPassing[] = {".tmp", ".backup.tmp", ".repairing", ".damaged"};
    std::vector<std::string> names;
    // Gives twelve names, each kept file with each engine suffix, such as ".backup-wal"; the
    // passing names bring the list to sixteen.
    for (const char* kept : kKept)
        for (const char* engine : kEngine)
            names.push_back(database + kept + engine);
    for (const char* passing : kPassing)
        names.push_back(database + passing);
    for (const std::string& name : names) {
        std::string native = NativePathOf(name.c_str());
        if (const char* what = native.empty() ? nullptr : NoRegularFileAt(native.c_str())) {
            *holds = what;
            return name;
        }
    }
    return std::string();
}

namespace {

constexpr const char* kRepairTable =
    "CREATE TABLE IF NOT EXISTS RepairStatus(id INTEGER PRIMARY KEY CHECK(id = 0), state INTEGER NOT NULL,"
    " count INTEGER NOT NULL, day INTEGER NOT NULL, level INTEGER NOT NULL, searchOrphans INTEGER NOT NULL)";

constexpr const char* kJournalTable =
    "CREATE TABLE IF NOT EXISTS JournalGalleries(id INTEGER PRIMARY KEY, name TEXT NOT NULL, folder INTEGER NOT NULL,"
    " kind TEXT)";

} // namespace

RepairRecord ReadRepairRecord(const std::string& database)
{
    RepairRecord record;
    std::string side = database + ".repair";
    if (!FileExists(side))
        return record;
    SqlDatabase db(side.c_str(), SqlDatabase::Mode::Existing);
    SqlStatement row(db, "SELECT state, count, day, level, searchOrphans FROM RepairStatus WHERE id = 0");
    // A row fills the record, a readable table without a row leaves the defaults, and a statement
    // that is not valid sets state 2.
    if (row.Step()) {
        record.state = static_cast<int>(row.Int(0));
        record.count = static_cast<int>(row.Int(1));
        record.day = static_cast<int>(row.Int(2));
        record.level = static_cast<int>(row.Int(3));
        record.searchOrphans = static_cast<int>(row.Int(4));
    } else if (!row.IsValid()) {
        // A side table that is itself damaged says the database needs looking at.
        record.state = 2;
    }
    return record;
}

void WriteRepairRecord(const std::string& database, const RepairRecord& record)
{
    std::string side = database + ".repair";
    SqlDatabase db(side.c_str(), SqlDatabase::Mode::Create);
    if (!db.Exec(kRepairTable)) {
        // Damaged beyond reading: start it again rather than lose the state.
        std::string native = NativePathOf(side.c_str());
        if (native.empty() || RemoveRegularFile(native.c_str()) != 0)
            return;
        // The retry runs only after the damaged file was removed, so it begins with a new one; if
        // the removal fails, the record is not written.
        return WriteRepairRecord(database, record);
    }
    // The fixed id 0 makes this replace the one row the table can hold.
    SqlStatement(db, "INSERT OR REPLACE INTO RepairStatus VALUES(0, ?, ?, ?, ?, ?)")
        .Bind(1, record.state)
        .Bind(2, record.count)
        .Bind(3, record.day)
        .Bind(4, record.level)
        .Bind(5, record.searchOrphans)
        .Run();
}

void JournalGallery(const std::string& database, int64_t id, const char* name, int64_t folder, const char* kind)
{
    std::string journal = database + ".journal";
    SqlDatabase db(journal.c_str(), SqlDatabase::Mode::Create);
    if (!db.Exec(kJournalTable))
        return;
    // Journaling the same id again replaces its entry, so the latest name, folder and kind win.
    SqlStatement(db, "INSERT OR REPLACE INTO JournalGalleries VALUES(?, ?, ?, ?)")
        .Bind(1, id)
        .Bind(2, name)
        .Bind(3, folder)
        .Bind(4, kind)
        .Run();
}

bool ReplayJournal(const std::string& database, SqlDatabase& target)
{
    std::string journal = database + ".journal";
    if (!FileExists(journal))
        return true;
    SqlDatabase db(journal.c_str(), SqlDatabase::Mode::Existing);
    SqlStatement rows(db, "SELECT id, name, folder, kind FROM JournalGalleries ORDER BY id");
    if (!rows.IsValid())
        return false;
    while (rows.Step()) {
        std::string name = rows.Text(1), kind = rows.Text(3);
        // A gallery the target holds already is kept as it is, so a replay can be repeated. No
        // transaction is opened here: rows added before a failure stay unless the caller has one
        // open.
        if (!SqlStatement(target, "INSERT OR IGNORE INTO Galleries(id, name, folder, kind) VALUES(?, ?, ?, ?)")
                 .Bind(1, rows.Int(0))
                 .Bind(2, name.c_str())
                 .Bind(3, rows.Int(2))
                 .Bind(4, kind.c_str())
                 .Run())
            return false;
    }
    return true;
}

void DropJournal(const std::string& database)
{
    DeleteFileA((database + ".journal").c_str());
}

// The copy is built beside the target and renamed over it only when complete and synced. Until
// then the old target stays in place, and a failure on the way removes the temporary file.
bool CopyDatabase(SqlDatabase& source, const std::string& targetEngine)
{
    std::string target = NativePathOf(targetEngine.c_str());
    if (target.empty())
        return false;
    std::string temporary = target + ".tmp";
    RemoveRegularFile(temporary.c_str());
    if (!source.CopyTo(temporary)) {
        RemoveRegularFile(temporary.c_str());
        return false;
    }
    // The data must reach the disk before the rename, or a power cut could leave the target's name
    // on incomplete contents.
    int fd = OpenRegularFile(temporary.c_str(), O_RDONLY);
    bool synced = fd >= 0 && fsync(fd) == 0;
    if (fd >= 0)
        close(fd);
    if (!synced || RenameOverRegularFile(temporary.c_str(), target.c_str()) != 0) {
        RemoveRegularFile(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace gallery
