/*
 * Wraps a SQLite connection and its prepared statements for the gallery database. Opening maps the
 * engine path to a native one and first routes SQLite's own open and unlink calls through the
 * library's file layer. A failed open or prepare leaves a null handle, which the other methods
 * check, so callers can chain calls and test the result at the end. Structure creation, the
 * soundness check and copying all work on that one connection.
 */
#include "SqlDatabase.h"

#include "core/DirectoryTree.h"
#include "win32/File.h"
#include "win32/PathMapping.h"

#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {

// The gallery tables: the galleries with their folders, images with their cache, the design
// and site files imported from setup, the installation record and the database's variables.
// `columns` are the ones the library reads and writes: a table of that name without them
// belongs to another schema.
struct Table {
    const char* name;
    const char* columns;
    const char* definition;
};

constexpr Table kStructure[] = {
    {"Galleries", "id, name, folder, description, kind, published, shared, project, layout, ftp, pubtime",
        "id INTEGER PRIMARY KEY, name TEXT NOT NULL, folder INTEGER NOT NULL, description TEXT, kind TEXT,"
        " published INTEGER, shared INTEGER, project INTEGER, layout INTEGER, ftp TEXT, pubtime INTEGER"},
    {"Dirs", "id, name", "id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE COLLATE NOCASE"},
    {"Images", "id, name, source, gallery, external, exif, iptc",
        "id INTEGER PRIMARY KEY, name TEXT NOT NULL, source TEXT, gallery INTEGER,"
        " external INTEGER NOT NULL DEFAULT 0, exif BLOB, iptc BLOB"},
    {"ImageQueue", "position, image", "position INTEGER PRIMARY KEY, image INTEGER NOT NULL"},
    {"ImageCache", "image, width, height, original, locked",
        "image INTEGER NOT NULL, width INTEGER NOT NULL, height INTEGER NOT NULL,"
        " original INTEGER NOT NULL DEFAULT 0, locked INTEGER NOT NULL DEFAULT 0"},
    {"Designs", "gallery, file", "gallery INTEGER NOT NULL, file TEXT NOT NULL"},
    {"Sites", "id, name, number, file",
        "id INTEGER PRIMARY KEY, name TEXT NOT NULL, number INTEGER NOT NULL, file TEXT NOT NULL"},
    {"Install", "id, newInstalled, date",
        "id INTEGER PRIMARY KEY CHECK(id = 0), newInstalled INTEGER NOT NULL, date INTEGER"},
    {"Variables", "name, value", "name TEXT PRIMARY KEY, value TEXT"},
};

// SQLite writes its journal beside the database: both must be writable.
bool Writable(sqlite3* db, const std::string& nativePath)
{
    // Asking for read-write is not enough: SQLite may fall back to opening a protected file
    // read-only.
    if (sqlite3_db_readonly(db, "main") != 0)
        return false;
    size_t cut = nativePath.find_last_of('/');
    // A bare "a.db" gives ".", and "/a.db" gives "/" rather than an empty folder name.
    std::string folder = cut == std::string::npos ? std::string(".") : nativePath.substr(0, cut ? cut : 1);
    return faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0;
}

// SQLite opens and removes the files of a database itself (the database, its journals, the
// targets of copies): those calls go through the layer's openers, so that whatever holds such a
// name and is no regular file is refused at once and stays, never waited on nor removed. Folders
// open too (SQLite syncs them); so do the devices SQLite reads its randomness from and parks
// low descriptors on.
int OpenForEngine(const char* path, int flags, int mode)
{
    if (std::strcmp(path, "/dev/urandom") == 0 || std::strcmp(path, "/dev/null") == 0)
        return open(path, flags, mode);
    return OpenRegularFileOrFolder(path, flags, static_cast<unsigned>(mode));
}

int RemoveForEngine(const char* path)
{
    return RemoveRegularFile(path);
}

void GuardEngineFiles()
{
    static std::once_flag once;
    // The default VFS is shared by the whole process, so the replacement is made once, even when
    // several threads open databases.
    std::call_once(once, [] {
        sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
        // Replacing system calls exists only from version 3 of the VFS interface.
        if (vfs && vfs->iVersion >= 3 && vfs->xSetSystemCall) {
            vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(OpenForEngine));
            vfs->xSetSystemCall(vfs, "unlink", reinterpret_cast<sqlite3_syscall_ptr>(RemoveForEngine));
        }
    });
}

} // namespace

std::string NativePathOf(const char* enginePath)
{
    std::string native;
    if (!enginePath || !MapPath(enginePath, native))
        return std::string();
    return native;
}

SqlDatabase::SqlDatabase(const char* enginePath, Mode mode) : m_path(NativePathOf(enginePath))
{
    // Must precede the open below, so that this connection's files already go through the replaced
    // calls.
    GuardEngineFiles();
    if (m_path.empty())
        return;
    if (mode == Mode::Create) {
        // A new database gets its folder too.
        std::string folder = enginePath;
        size_t cut = folder.find_last_of("\\/");
        if (cut != std::string::npos) {
            // Keeps the separator, so "data\g.db" yields the folder "data\".
            folder.resize(cut + 1);
            CreateFolderPath(folder.data());
        }
    }
    int flags = SQLITE_OPEN_READWRITE | (mode == Mode::Create ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(m_path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it must be closed all the
        // same.
        sqlite3_close(m_db);
        m_db = nullptr;
        return;
    }
    if (mode == Mode::Create && !Writable(m_db, m_path)) {
        sqlite3_close(m_db);
        m_db = nullptr;
        return;
    }
    // A statement that meets another connection's lock retries for up to 5000 ms before it fails
    // as busy.
    sqlite3_busy_timeout(m_db, 5000);
}

SqlDatabase::~SqlDatabase()
{
    sqlite3_close(m_db);
}

bool SqlDatabase::Exec(const char* sql)
{
    return m_db && sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool SqlDatabase::IsSound()
{
    if (!m_db)
        return false;
    // quick_check reports a single row "ok" when it finds nothing; otherwise its rows describe
    // problems. A file that is no database yields no such row.
    SqlStatement check(*this, "PRAGMA quick_check");
    return check.IsValid() && check.Step() && check.Text(0) == "ok";
}

bool SqlDatabase::CreateStructure()
{
    // IMMEDIATE takes the write lock at once, so the schema examined here cannot change before the
    // tables are created.
    if (!Exec("BEGIN IMMEDIATE"))
        return false;
    bool ok = true, ours = false;
    for (const Table& table : kStructure) {
        SqlStatement present(*this, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE");
        if (!present.Bind(1, table.name).Step())
            continue;
        ours = true;
        std::string probe = std::string("SELECT ") + table.columns + " FROM " + table.name + " LIMIT 0";
        // Preparing the probe is enough: SQLite resolves the column names then, and a missing one
        // makes the statement invalid. The result is combined with ok, so a later good table
        // cannot hide an earlier bad one.
        ok = SqlStatement(*this, probe.c_str()).IsValid() && ok;
    }
    if (!ours) {
        // Tables none of which is a gallery table: another program's database.
        SqlStatement any(*this, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite!_%' ESCAPE '!'");
        // An empty database has no row here and is accepted. The pattern escapes the underscore,
        // which LIKE would otherwise take for any character, to pass over SQLite's internal
        // tables.
        ok = any.IsValid() && !any.Step();
    }
    for (const Table& table : kStructure) {
        if (!ok)
            break;
        std::string sql = std::string("CREATE TABLE IF NOT EXISTS ") + table.name + "(" + table.definition + ")";
        ok = Exec(sql.c_str());
    }
    // Undoes the tables already created in this call, so the structure is added whole or not at
    // all.
    if (!ok) {
        Exec("ROLLBACK");
        return false;
    }
    return Exec("COMMIT");
}

bool SqlDatabase::CopyTo(const std::string& nativePath)
{
    sqlite3* target = nullptr;
    if (!m_db || sqlite3_open_v2(nativePath.c_str(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
            != SQLITE_OK) {
        sqlite3_close(target);
        return false;
    }
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", m_db, "main");
    // -1 copies all remaining pages in one step.
    bool ok = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
    // The finish call stands before ok in the condition, so it runs and frees the backup even
    // after a failed step; the target is closed after it.
    if (backup)
        ok = sqlite3_backup_finish(backup) == SQLITE_OK && ok;
    ok = sqlite3_close(target) == SQLITE_OK && ok;
    return ok;
}

SqlStatement::SqlStatement(SqlDatabase& db, const char* sql)
{
    if (db.IsOpen() && sqlite3_prepare_v2(db.Handle(), sql, -1, &m_statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }
}

SqlStatement::~SqlStatement()
{
    sqlite3_finalize(m_statement);
}

SqlStatement& SqlStatement::Bind(int index, int64_t value)
{
    if (m_statement)
        sqlite3_bind_int64(m_statement, index, value);
    return *this;
}

SqlStatement& SqlStatement::Bind(int index, const char* text)
{
    if (m_statement) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go away after
        // the call; a null pointer is stored as SQL NULL.
        if (text)
            sqlite3_bind_text(m_statement, index, text, -1, SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(m_statement, index);
    }
    return *this;
}

SqlStatement& SqlStatement::Bind(int index, const void* bytes, int length)
{
    if (m_statement)
        sqlite3_bind_blob(m_statement, index, bytes, length, SQLITE_TRANSIENT);
    return *this;
}

bool SqlStatement::Step()
{
    if (!m_statement || m_done)
        return false;
    int result = sqlite3_step(m_statement);
    // Remembers the end or an error, because stepping a finished statement again would start it
    // over from its first row.
    m_done = result != SQLITE_ROW;
    return result == SQLITE_ROW;
}

bool SqlStatement::Run()
{
    if (!m_statement)
        return false;
    int result;
    // Rows are discarded; the loop runs the statement to its end, and only SQLITE_DONE counts as
    // success.
    while ((result = sqlite3_step(m_statement)) == SQLITE_ROW) {
    }
    m_done = true;
    return result == SQLITE_DONE;
}

int64_t SqlStatement::Int(int column) const
{
    return m_statement ? sqlite3_column_int64(m_statement, column) : 0;
}

std::string SqlStatement::Text(int column) const
{
    const unsigned char* text = m_statement ? sqlite3_column_text(m_statement, column) : nullptr;
    // SQL NULL and an empty text both come back as an empty string; IsNull tells them apart.
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

const void* SqlStatement::Blob(int column, int* length) const
{
    *length = m_statement ? sqlite3_column_bytes(m_statement, column) : 0;
    // The bytes belong to the statement and stay valid only until it is stepped again or
    // destroyed, so callers copy what they keep.
    return m_statement ? sqlite3_column_blob(m_statement, column) : nullptr;
}

bool SqlStatement::IsNull(int column) const
{
    return !m_statement || sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}
