// The database, table and query objects behind the gallery classes, over SQLite: a database
// knows its tables, a query holds one table's current row.
#pragma once

#include "PinakorExport.h"
#include "core/KwString.h"
#include "mfc/CString.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ADOX {

class PINAKOR_EXPORT Tables {
public:
    explicit Tables(std::vector<std::string> names) : m_names(std::move(names)) {}
    int GetCount() const { return static_cast<int>(m_names.size()); }
    const char* GetName(int index) const { return m_names.at(static_cast<size_t>(index)).c_str(); }
    bool Contains(const char* name) const;

private:
    std::vector<std::string> m_names;
};

} // namespace ADOX

class PINAKOR_EXPORT CADODatabase {
public:
    struct TableInfo {
        CString name;
        long rows = 0;
    };

    // Reads the table list of the database file; an unreadable file has no tables.
    explicit CADODatabase(const char* path);
    ~CADODatabase();
    CADODatabase(const CADODatabase&) = delete;
    CADODatabase& operator=(const CADODatabase&) = delete;

    ADOX::Tables* GetTables() { return m_tables; }
    KwString GetDatabaseNameAsKwString() { return KwString(m_name); }
    // The table's name and row count; null for a table the database does not hold.
    TableInfo* GetTableInfo(const char* table);

private:
    CString m_name;
    ADOX::Tables* m_tables;
    std::vector<TableInfo*> m_infos;
};

// The current row of one table of the gallery database, with its lock mark.
class PINAKOR_EXPORT CADOQuery {
public:
    CADOQuery(const char* database, const char* table) : m_database(database), m_table(table) {}

    void SetRow(int64_t row) { m_row = row; }
    int64_t GetRow() const { return m_row; }
    // Deletes the current row; false when there is none.
    bool RemoveRecord();
    // Clears the lock mark of the current row.
    bool TableUnlock();

private:
    KwString m_database;
    KwString m_table;
    int64_t m_row = -1;
};
