// The files around a gallery database: the database in use, its backup, its journal and the
// side table of its repair state.
#pragma once

#include "SqlDatabase.h"

#include <string>

namespace gallery {

// Settings' database file.
std::string CurrentDatabase();
bool FileExists(const std::string& enginePath);
// Opens the current database, creating it with its tables when needed; IsOpen false when the
// file is no database.
bool OpenCurrent(SqlDatabase& db);
// The first of the names the library keeps for a database that holds no regular file, with
// what it holds ("a named pipe"); empty when there is none (QXDB::FindForeignFile).
std::string ForeignFile(const std::string& database, const char** holds);

struct RepairRecord {
    int state = 0;
    int count = 0;
    int day = 0;
    int level = 0;
    int searchOrphans = 0;
};
RepairRecord ReadRepairRecord(const std::string& database);
void WriteRepairRecord(const std::string& database, const RepairRecord& record);

// Galleries made after the last backup, replayed by a restore.
void JournalGallery(const std::string& database, int64_t id, const char* name, int64_t folder, const char* kind);
bool ReplayJournal(const std::string& database, SqlDatabase& target);
void DropJournal(const std::string& database);

// Copies a sound database to the file through a temporary name, synced and renamed.
bool CopyDatabase(SqlDatabase& source, const std::string& targetEngine);

} // namespace gallery
