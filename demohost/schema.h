#pragma once
// The demo host database's tables, as the host's DBA creates them: every table is the
// SQLite table named "SCHEMA.NAME", columns in capitals, Oracle's declared types, dates as
// REAL day counts from 30/12/1899.

#include <string>
#include <vector>

struct sqlite3;

namespace r206::demohost {

struct TableDef {
    std::string name; ///< "SCHEMA.NAME"
    std::string ddl;  ///< CREATE TABLE statement for SQLite
    /// The column list in Oracle's types ("CODIGO INTEGER PRIMARY KEY, NOME VARCHAR2(60) NOT
    /// NULL, …"), from which both the SQLite and the server's statements are written.
    std::string columns;
    /// For a session-private table (Oracle's global temporary table): its declaration in the
    /// host's dialect, run through the embedded engine, which keeps the definition shared and
    /// each connection's rows its own. Empty for an ordinary table.
    std::string sessionDdl;
};

/// Every table of the demo database, in creation order.
const std::vector<TableDef>& tables();

/// CREATE INDEX statements on the join and lookup columns; run after the bulk load.
const std::vector<std::string>& indexStatements();

/// Runs a statement that returns no rows; throws Error with SQLite's text on failure.
void exec(sqlite3* db, const std::string& sql);

/// Creates every table (no indexes); the session-private ones only with `sessionTables`
/// (as ordinary tables, for a build without the engine).
void createTables(sqlite3* db, bool sessionTables = true);
/// Creates every index.
void createIndexes(sqlite3* db);

} // namespace r206::demohost
