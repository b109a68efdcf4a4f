// A gallery database file over SQLite. Every value reaches SQL through a bound parameter of a
// prepared statement, never through the statement's text.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

class SqlStatement;

class SqlDatabase {
public:
    enum class Mode { Existing, Create };

    // Engine path (Windows-1252, `\` or `/`); IsOpen tells whether it worked. `Create` opens for
    // writing: a database that is read-only, or whose folder is, does not open.
    SqlDatabase(const char* enginePath, Mode mode);
    ~SqlDatabase();
    SqlDatabase(const SqlDatabase&) = delete;
    SqlDatabase& operator=(const SqlDatabase&) = delete;

    bool IsOpen() const { return m_db != nullptr; }
    // A readable database whose quick check passes.
    bool IsSound();
    // Creates the gallery tables that are missing; false when the file is no database, cannot be
    // written, or holds tables of another schema (a gallery table without the gallery's columns,
    // or tables none of which is a gallery table).
    bool CreateStructure();
    // Statements without parameters (pragmas, fixed DDL).
    bool Exec(const char* sql);
    // Copies the whole database into a new file through SQLite's online backup.
    bool CopyTo(const std::string& nativePath);
    sqlite3* Handle() const { return m_db; }
    const std::string& NativePath() const { return m_path; }

private:
    sqlite3* m_db = nullptr;
    std::string m_path;
};

class SqlStatement {
public:
    SqlStatement(SqlDatabase& db, const char* sql);
    ~SqlStatement();
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    bool IsValid() const { return m_statement != nullptr; }
    SqlStatement& Bind(int index, int64_t value);
    SqlStatement& Bind(int index, const char* text);
    SqlStatement& Bind(int index, const void* bytes, int length);
    // True while a row is there.
    bool Step();
    // Runs a statement that yields no rows; true when it completed.
    bool Run();
    int64_t Int(int column) const;
    std::string Text(int column) const;
    const void* Blob(int column, int* length) const;
    bool IsNull(int column) const;

private:
    sqlite3_stmt* m_statement = nullptr;
    bool m_done = false;
};

// The native path of an engine path, or empty when it cannot be mapped.
std::string NativePathOf(const char* enginePath);
