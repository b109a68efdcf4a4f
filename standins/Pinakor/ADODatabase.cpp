/*
 * Answers questions about a SQLite file and changes single rows of its ImageCache table.
 * CADODatabase reads the table names once, when it is made, and checks later requests against that
 * list, so a table created afterwards is not seen. Each operation that touches the file opens a
 * connection of its own; what lasts between calls is the name list, the row counts already taken
 * and the query's current row.
 */
#include "ADODatabase.h"

#include "SqlDatabase.h"

#include <algorithm>
#include <cstring>

namespace ADOX {

bool Tables::Contains(const char* name) const
{
    return std::any_of(m_names.begin(), m_names.end(), [name](const std::string& n) { return n == name; });
}

} // namespace ADOX

namespace {

std::vector<std::string> TableNames(SqlDatabase& db)
{
    std::vector<std::string> names;
    SqlStatement rows(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    while (rows.Step())
        names.push_back(rows.Text(0));
    return names;
}

} // namespace

CADODatabase::CADODatabase(const char* path) : m_name(path ? path : "")
{
    SqlDatabase db(m_name, SqlDatabase::Mode::Existing);
    m_tables = new ADOX::Tables(TableNames(db));
}

CADODatabase::~CADODatabase()
{
    for (TableInfo* info : m_infos)
        delete info;
    delete m_tables;
}

// The first request for a table counts its rows and keeps the result; later requests return the
// same object with the count as it was then. The pointer belongs to this database object and is
// deleted with it.
CADODatabase::TableInfo* CADODatabase::GetTableInfo(const char* table)
{
    if (!m_tables->Contains(table))
        return nullptr;
    for (TableInfo* info : m_infos)
        if (std::strcmp(info->name, table) == 0)
            return info;
    SqlDatabase db(m_name, SqlDatabase::Mode::Existing);
    // The name comes from the database's own table list, quoted as an identifier.
    std::string quoted;
    // A quote inside the name is doubled, so a"b goes into the statement as "a""b" and stays one
    // identifier.
    for (const char* c = table; *c; ++c)
        quoted += *c == '"' ? std::string("\"\"") : std::string(1, *c);
    std::string sql = "SELECT count(*) FROM \"" + quoted + "\"";
    SqlStatement count(db, sql.c_str());
    auto* info = new TableInfo;
    info->name = table;
    info->rows = count.Step() ? static_cast<long>(count.Int(0)) : 0;
    m_infos.push_back(info);
    return info;
}

bool CADOQuery::RemoveRecord()
{
    if (m_row < 0 || m_table.Compare("ImageCache") != 0)
        return false;
    SqlDatabase db(m_database, SqlDatabase::Mode::Existing);
    bool removed = SqlStatement(db, "DELETE FROM ImageCache WHERE rowid = ?").Bind(1, m_row).Run()
        && sqlite3_changes(db.Handle()) > 0;
    // The row is cleared even when nothing was deleted, so a second call returns false until
    // SetRow names a row again.
    m_row = -1;
    return removed;
}

bool CADOQuery::TableUnlock()
{
    if (m_row < 0 || m_table.Compare("ImageCache") != 0)
        return false;
    SqlDatabase db(m_database, SqlDatabase::Mode::Existing);
    return SqlStatement(db, "UPDATE ImageCache SET locked = 0 WHERE rowid = ?").Bind(1, m_row).Run();
}
