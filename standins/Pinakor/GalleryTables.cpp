/*
 * Reads and writes the gallery database's tables through short SQL statements. The table methods
 * hand a lambda to OnCurrent, which opens the database the settings name, runs the lambda and
 * returns its result, or a given failure value when the opening fails. These methods thus share no
 * open connection, and a changed setting counts from their next call. Row ids are 64-bit in the
 * database and are checked against the range of int before a caller gets them. CheckFullStructure
 * instead takes a path and tells files that need repair from those that are merely missing or not
 * writable.
 */
#include "GalleryTables.h"

#include "GalleryFiles.h"
#include "QXDB.h"
#include "TraceLogStd.h"
#include "core/RecordId.h"
#include "win32/LastError.h"
#include "win32/MessageBox.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Shared by the whole process; it starts true and is only ever switched off.
std::atomic<bool> g_messageBoxOnCreate{true};

// Runs `work` on the current database, opened and given its tables; false when it does not open.
template <typename Work>
auto OnCurrent(Work work, decltype(work(std::declval<SqlDatabase&>())) failed)
{
    // The path is read once, so that the file opened, logged and looked for is the same one even
    // if the settings change meanwhile.
    std::string path = gallery::CurrentDatabase();
    SqlDatabase db(path.c_str(), SqlDatabase::Mode::Create);
    if (!gallery::OpenCurrent(db)) {
        TraceLog(1).Format(1, "Gallery database \"%s\" cannot be opened", path.c_str());
        // The box appears only when no file exists after the attempt; a file that is there but
        // does not open is just logged.
        if (g_messageBoxOnCreate && !gallery::FileExists(path))
            MessageBoxA(nullptr, "The gallery database cannot be created.", "Gallery", MB_OK);
        return failed;
    }
    // The database object lives only for this call, so the work must return copies and no pointer
    // into a row.
    return work(db);
}

// The largest id a new gallery or folder entry may take: callers keep ids in an int, and one
// beyond it would come back as a negative id, under which the next set's files would go.
constexpr int64_t kLargestId = std::numeric_limits<int>::max();

// The id of a row found by its name; one no int holds (a hand-edited or damaged database) is
// none, and the log says why.
int IdOfRow(const SqlStatement& row, const char* what, const char* name)
{
    // Read at full width, so that the range check sees the stored number and not one already cut
    // down to an int.
    int64_t stored = row.Int(0);
    int id = RecordIdOf(stored);
    if (id == kNoRecordId)
        TraceLog(1).Format(1, "The %s \"%s\" has the id %lld, which no id can be: it is taken as none", what, name,
            static_cast<long long>(stored));
    return id;
}

KwString Text(const std::string& text)
{
    return KwString(text.c_str());
}

} // namespace

void Nv5Database::NoMessageBoxOnCreateDB()
{
    g_messageBoxOnCreate = false;
}

bool Nv5Database::IsMessageBoxOnCreateDB()
{
    return g_messageBoxOnCreate;
}

// The order of the checks matters: existence, then soundness, then the tables. Only the second
// failure marks the file for repair.
bool Nv5Database::CheckFullStructure(const char* path)
{
    // A missing file is created by the first table that needs it; creating it here would make
    // an empty database look like one that exists (and be backed up over a good backup).
    if (!gallery::FileExists(path))
        return false;
    SqlDatabase db(path, SqlDatabase::Mode::Existing);
    // Tested before CreateStructure, so that no table is added to a damaged file.
    if (!db.IsSound()) {
        TraceLog(1).Format(1, "Gallery database \"%s\" has no sound structure", path);
        QXDB::SetDatabaseToBeRepaired(path);
        return false;
    }
    // A sound file that cannot be written or holds another schema is no case for repair.
    if (!db.CreateStructure()) {
        TraceLog(1).Format(1, "Gallery database \"%s\" cannot be written or holds tables of another schema", path);
        return false;
    }
    return true;
}

// An empty result may mean a missing name, an empty value or a database that did not open.
KwString GlobalsDB::GetValue(const char* name)
{
    return OnCurrent(
        [name](SqlDatabase& db) {
            SqlStatement row(db, "SELECT value FROM Variables WHERE name = ?");
            return row.Bind(1, name).Step() ? Text(row.Text(0)) : KwString();
        },
        KwString());
}

bool GlobalsDB::SetValue(const char* name, const char* value)
{
    return OnCurrent(
        [&](SqlDatabase& db) {
            return SqlStatement(db, "INSERT OR REPLACE INTO Variables VALUES(?, ?)").Bind(1, name).Bind(2, value).Run();
        },
        false);
}

// The ImageDB constructor asks this once to name the database of its cache query, while the other
// methods ask the settings on each call.
KwString ImageDB::Database()
{
    return Text(gallery::CurrentDatabase());
}

bool ImageDB::CreateStandardVariables()
{
    static const char* const kStandard[][2] = {
        {"DatabaseVersion", "3"},
        {"ThumbnailSize", "160"},
        {"PreviewSize", "640"},
        {"NextImageNumber", "1"},
    };
    return OnCurrent(
        [](SqlDatabase& db) {
            bool ok = true;
            // Run stands before "&& ok", so one failed insert does not keep the later variables
            // from being tried. A value already stored stays: a ThumbnailSize of 200 is not reset
            // to 160.
            for (const auto& v : kStandard)
                ok = SqlStatement(db, "INSERT OR IGNORE INTO Variables VALUES(?, ?)").Bind(1, v[0]).Bind(2, v[1]).Run()
                    && ok;
            return ok;
        },
        false);
}

bool ImageDB::UpdateSystemFlags()
{
    return OnCurrent(
        [](SqlDatabase& db) {
            // One statement takes both counts, so they describe the same state of the database.
            // They are stored as text, the form in which GlobalsDB reads variables.
            SqlStatement counts(db, "SELECT (SELECT count(*) FROM Galleries), (SELECT count(*) FROM Images)");
            if (!counts.Step())
                return false;
            std::string galleries = std::to_string(counts.Int(0)), images = std::to_string(counts.Int(1));
            return SqlStatement(db, "INSERT OR REPLACE INTO Variables VALUES('GalleryCount', ?)")
                       .Bind(1, galleries.c_str())
                       .Run()
                && SqlStatement(db, "INSERT OR REPLACE INTO Variables VALUES('ImageCount', ?)")
                       .Bind(1, images.c_str())
                       .Run();
        },
        false);
}

// False also covers an unknown id and a database that does not open.
bool ImageDB::IsImageExternal(int id)
{
    return OnCurrent(
        [id](SqlDatabase& db) {
            SqlStatement row(db, "SELECT external FROM Images WHERE id = ?");
            return row.Bind(1, id).Step() && row.Int(0) != 0;
        },
        false);
}

bool ImageDB::AddQueueHead(int id)
{
    return OnCurrent(
        [id](SqlDatabase& db) {
            // The new position is one below the smallest: an empty queue gives 1 - 1 = 0, the next
            // image gets -1, then -2. No queued row has to be renumbered.
            return SqlStatement(db,
                "INSERT INTO ImageQueue VALUES((SELECT coalesce(min(position), 1) - 1 FROM ImageQueue), ?)")
                .Bind(1, id)
                .Run();
        },
        false);
}

// The size is set to 0 first, so it is right on every null return; an empty block counts as none.
// The caller frees the result with delete[].
unsigned char* ImageDB::GetOriginalExifIptcData(int id, int* size, bool iptc)
{
    *size = 0;
    return OnCurrent(
        [&](SqlDatabase& db) -> unsigned char* {
            SqlStatement row(db, iptc ? "SELECT iptc FROM Images WHERE id = ?" : "SELECT exif FROM Images WHERE id = ?");
            int length = 0;
            const void* bytes = row.Bind(1, id).Step() ? row.Blob(0, &length) : nullptr;
            if (!bytes || length <= 0)
                return nullptr;
            // The blob's memory belongs to the statement and ends with it, so the bytes are copied
            // while the row is still current.
            auto* copy = new unsigned char[static_cast<size_t>(length)];
            std::memcpy(copy, bytes, static_cast<size_t>(length));
            *size = length;
            return copy;
        },
        nullptr);
}

int ImageDB::GetCache(int id, int width, int height, bool original, bool lock)
{
    int64_t row = OnCurrent(
        [&](SqlDatabase& db) -> int64_t {
            SqlStatement find(db, "SELECT rowid FROM ImageCache WHERE image = ? AND width = ? AND height = ? AND original = ?");
            if (!find.Bind(1, id).Bind(2, width).Bind(3, height).Bind(4, original ? 1 : 0).Step())
                return -1;
            int64_t found = find.Int(0);
            // A lock that cannot be written counts as no entry, so the caller never takes an
            // unlocked row for a locked one.
            if (lock && !SqlStatement(db, "UPDATE ImageCache SET locked = 1 WHERE rowid = ?").Bind(1, found).Run())
                return -1;
            return found;
        },
        int64_t(-1));
    // The row is set after a failure too, then as -1, so that a row from an earlier call is not
    // left as the target of RemoveCacheRecord. Copies of an ImageDB share this query and therefore
    // its current row.
    if (lock)
        m_cacheQuery->SetRow(row);
    return RecordIdOf(row);
}

int ImageDB::GetOrigCache(KwString* file, int* size, int id, bool, int, int, bool, bool, void*, bool, int)
{
    return OnCurrent(
        [&](SqlDatabase& db) {
            SqlStatement row(db, "SELECT Images.source, ImageCache.width * ImageCache.height FROM ImageCache"
                                 " JOIN Images ON Images.id = ImageCache.image WHERE image = ? AND original = 1");
            // Without an entry, neither output is touched.
            if (!row.Bind(1, id).Step())
                return 0;
            if (file)
                *file = Text(row.Text(0));
            // The size is width times height, not bytes: 640 by 480 gives 307200.
            if (size)
                *size = static_cast<int>(row.Int(1));
            return 1;
        },
        0);
}

KwString GalleriesDB::GetGalName(int id)
{
    return OnCurrent(
        [id](SqlDatabase& db) {
            SqlStatement row(db, "SELECT name FROM Galleries WHERE id = ?");
            return row.Bind(1, id).Step() ? Text(row.Text(0)) : KwString();
        },
        KwString());
}

int GalleriesDB::NewGal(const char* name, int folder, const char* description, const char* kind, bool published,
    bool shared, int project, int layout, ProjectDB* projectDefaults, FtpDB* ftp, PubTimeDB* pubTime)
{
    std::string database = gallery::CurrentDatabase();
    bool exists = false;
    int id = OnCurrent(
        [&](SqlDatabase& db) {
            // The write lock is taken before the name check, so no other process can add the same
            // name or take the same id between the check and the insert.
            if (!db.Exec("BEGIN IMMEDIATE"))
                return -1;
            SqlStatement named(db, "SELECT 1 FROM Galleries WHERE folder = ? AND name = ?");
            if (named.Bind(1, folder).Bind(2, name).Step()) {
                exists = true;
                db.Exec("ROLLBACK");
                return -1;
            }
            // The first gallery gets 0, since max over no rows is null; with 7 as the largest id
            // the next is 8.
            SqlStatement next(db, "SELECT coalesce(max(id) + 1, 0) FROM Galleries");
            int64_t newId = next.Step() ? next.Int(0) : -1;
            bool ok = newId >= 0 && newId <= kLargestId
                && SqlStatement(db, "INSERT INTO Galleries VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                       .Bind(1, newId)
                       .Bind(2, name)
                       .Bind(3, folder)
                       .Bind(4, description)
                       .Bind(5, kind)
                       .Bind(6, published ? 1 : 0)
                       .Bind(7, shared ? 1 : 0)
                       .Bind(8, project >= 0 || !projectDefaults ? project : projectDefaults->project)
                       .Bind(9, layout)
                       .Bind(10, ftp ? static_cast<const char*>(ftp->server) : nullptr)
                       .Bind(11, pubTime ? pubTime->interval : 0)
                       .Run();
            // A failed insert and a failed commit both end in a rollback, so no transaction stays
            // open.
            if (!ok || !db.Exec("COMMIT")) {
                db.Exec("ROLLBACK");
                return -1;
            }
            return static_cast<int>(newId);
        },
        -1);
    if (id < 0) {
        // The flag tells a taken name from the other failures, which all return -1 from the
        // lambda.
        SetLastError(exists ? ERROR_ALREADY_EXISTS : ERROR_WRITE_FAULT);
        return -1;
    }
    // Journalled only after the commit, so a gallery that was rolled back cannot reappear in a
    // restore. Without a backup there is nothing to replay onto.
    if (gallery::FileExists(database + ".backup"))
        gallery::JournalGallery(database, id, name, folder, kind);
    return id;
}

int GalleriesDB::GetGalIDFromName(int folder, const char* name, bool anyFolder)
{
    return OnCurrent(
        [&](SqlDatabase& db) {
            // With anyFolder the third value is 1 and the folder test always holds. Of several
            // matches the smallest id wins: ids 3 and 5 in two folders give 3.
            SqlStatement row(db, "SELECT id FROM Galleries WHERE name = ? AND (folder = ? OR ?) ORDER BY id");
            return row.Bind(1, name).Bind(2, folder).Bind(3, anyFolder ? 1 : 0).Step() ? IdOfRow(row, "gallery", name)
                                                                                     : kNoRecordId;
        },
        -1);
}

int GalleriesDB::GetGalDesignCount(int id)
{
    return OnCurrent(
        [id](SqlDatabase& db) {
            // A count gives a row even for an unknown gallery, so that case is 0 and -1 is left
            // for failures.
            SqlStatement row(db, "SELECT count(*) FROM Designs WHERE gallery = ?");
            return row.Bind(1, id).Step() ? static_cast<int>(row.Int(0)) : -1;
        },
        -1);
}

// Entries start at 1, not at 0 as galleries do. An insert stopped by the id limit succeeds with no
// row changed, so the change count is checked; otherwise the last inserted id would not be this
// entry's.
int DirsDB::GetDirIDFromName(const char* name, bool create)
{
    return OnCurrent(
        [&](SqlDatabase& db) {
            SqlStatement row(db, "SELECT id FROM Dirs WHERE name = ?");
            if (row.Bind(1, name).Step())
                return IdOfRow(row, "folder entry", name);
            // The entry takes the id after the largest, as the table gives it, and none when
            // that would lie beyond kLargestId.
            if (!create
                || !SqlStatement(db, "INSERT INTO Dirs(id, name) SELECT next, ?"
                                     " FROM (SELECT coalesce(max(id), 0) + 1 AS next FROM Dirs) WHERE next <= ?")
                        .Bind(1, name)
                        .Bind(2, kLargestId)
                        .Run()
                || sqlite3_changes(db.Handle()) != 1)
                return -1;
            return RecordIdOf(sqlite3_last_insert_rowid(db.Handle()));
        },
        -1);
}

// The table is used as a single row with id 0; the update on conflict changes the flag and leaves
// the date alone.
bool InstallDB::SetNewInstalledFlag(int flag)
{
    return OnCurrent(
        [flag](SqlDatabase& db) {
            return SqlStatement(db, "INSERT INTO Install(id, newInstalled) VALUES(0, ?)"
                                    " ON CONFLICT(id) DO UPDATE SET newInstalled = excluded.newInstalled")
                .Bind(1, flag)
                .Run();
        },
        false);
}

// Leaves an existing flag as it is; a row made here starts with flag 0.
bool InstallDB::SetDate(std::time_t when)
{
    return OnCurrent(
        [when](SqlDatabase& db) {
            return SqlStatement(db, "INSERT INTO Install(id, newInstalled, date) VALUES(0, 0, ?)"
                                    " ON CONFLICT(id) DO UPDATE SET date = excluded.date")
                .Bind(1, static_cast<int64_t>(when))
                .Run();
        },
        false);
}

int InstallDB::GetNewInstalledFlag()
{
    return OnCurrent(
        [](SqlDatabase& db) {
            SqlStatement row(db, "SELECT newInstalled FROM Install WHERE id = 0");
            return row.Step() ? static_cast<int>(row.Int(0)) : 0;
        },
        0);
}

void QXTerminatedCorrectly()
{
    GlobalsDB().SetValue("TerminatedCorrectly", "1");
}

// Only the exact text "1" counts; a missing value or an unopened database reads as empty and gives
// false.
bool QXWasTerminatedCorrectly()
{
    return GlobalsDB().GetValue("TerminatedCorrectly").Compare("1") == 0;
}
