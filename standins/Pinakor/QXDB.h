// The gallery database's health: each database file has a repair state (0: sound) and a
// count of repair passes, kept in a side table beside it ("<file>.repair") so that they
// survive a file that no longer opens. A file that is no sound database has at least state 1
// (marked), and at least state 2 once a repair pass failed on it.
// The engine repairs, cleans up after a repair and restores from the backup ("<file>.backup")
// plus the journal of what was written since ("<file>.journal").
#pragma once

#include "ADODatabase.h"
#include "PinakorExport.h"
#include "win32/WinTypes.h"

class ProgressBarClient;

namespace QXDB {

// The first of the files the library keeps for the database (the database itself, its backup,
// journal and repair table, the engine's journals, the temporary names of its copies and
// repairs) whose name holds something else than a regular file: a folder, a named pipe, a device
// or a socket that is not the library's. Told as "\"NAME\" is a named pipe"; empty when there is
// none. The library opens, replaces and removes none of them, so the database cannot be checked,
// repaired or restored while one is there.
PINAKOR_EXPORT KwString FindForeignFile(const char* path);
// The state filled in, or -1 when the file does not exist (state and count 0).
PINAKOR_EXPORT int GetDatabaseRepairStatus(const char* path, int* state, int* count);
// Marks a sound database for a check: state 1, count 0.
PINAKOR_EXPORT void SetDatabaseToBeRepaired(const char* path);
PINAKOR_EXPORT void SetDatabaseRepairStatus(const char* path, int state, int count, int day, int level);
PINAKOR_EXPORT void SetSearchOrphantsFlag(const char* path, int flag);
PINAKOR_EXPORT int GetSearchOrphantsFlag(const char* path);

class PINAKOR_EXPORT Query {
public:
    explicit Query(CADOQuery* query) : m_ip(query) {}
    CADOQuery* GetIP() { return m_ip; }

private:
    CADOQuery* m_ip;
};

class PINAKOR_EXPORT Table {
public:
    Table(CADODatabase* database, const char* name) : m_database(database), m_name(name) {}
    CString GetTableName() { return m_name; }
    KwString GetDatabaseName() { return m_database->GetDatabaseNameAsKwString(); }
    CADODatabase::TableInfo* GetTableInfo() { return m_database->GetTableInfo(m_name); }

private:
    CADODatabase* m_database;
    CString m_name;
};

class PINAKOR_EXPORT Engine {
public:
    // An engine on the current database of the settings.
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    CADODatabase* DataBase() { return m_database; }

    // Puts the backup in place of the database (the damaged file kept as "<file>.damaged"
    // unless `missing`) and replays the journal. False, with the database untouched, when the
    // backup is no sound database.
    bool RestoreFromBackupPlusJournal(const char* path, ProgressBarClient* progress, bool missing, HWND window);
    // One pass: a sound database is rebuilt into a fresh file that replaces it (state 0);
    // otherwise the pass counts and the state stays.
    bool TryRepairDatabase(const char* path);
    // Removes what a broken-off pass left behind.
    bool CleanupAfterRepair(const char* path);

private:
    CADODatabase* m_database;
};

} // namespace QXDB
