#pragma once
// The demo host database on a PostgreSQL server: the same tables (written from schema.h's
// list in the server's types), the same rows (loaded with COPY), the host's routines as
// PL/pgSQL functions, the role NORDA_USER as a real server role.

#include "demohost/demodb.h"
#include "pgdb/session.h"

#include <cstddef>
#include <string>
#include <vector>

namespace r206::demohost {

/// The schemas the demo creates on a server (from the table list; SYS is the server's own).
std::vector<std::string> serverSchemas();

/// The comment that marks a schema as made by `r206 demo-db`: only such schemas are
/// dropped by --force.
inline constexpr const char* kServerSchemaMark = "r206 demo-db";

/// The server columns of a table of schema.h: NUMBER(p,s) numeric(p,s), NUMBER numeric,
/// INTEGER numeric(38,0), VARCHAR2(n) varchar(n), CHAR(n) char(n), DATE timestamp(0),
/// TEXT text; names in capitals, quoted when written. A table-level PRIMARY KEY (…) comes
/// back in `primaryKey`.
std::vector<pgdb::ServerColumn> serverColumns(const std::string& oracleColumns, std::vector<std::string>* primaryKey);

/// Every CREATE statement of the tables and indexes of the demo on the server.
std::vector<std::string> serverTableStatements();
std::vector<std::string> serverIndexStatements();
/// The primary keys, added after the rows are loaded.
std::vector<std::string> serverKeyStatements();

/// The host's routines (routines.h) as PL/pgSQL functions named "SCHEMA"."PKG.NAME".
std::vector<std::string> serverRoutineStatements();

/// Builds the demo on the server `uri` in one transaction (nothing is left of a failed
/// build but the role). Refuses when any of its schemas exists, unless `force`, which drops
/// the ones it made before (never a schema it did not make: that is refused too).
/// `copyBufferBytes`: a table's rows go to the server in one COPY each time this much text
/// has gathered (and at the end).
inline constexpr std::size_t kCopyBufferBytes = std::size_t{8} << 20;
DemoSummary createServerDemoDatabase(const std::string& uri, const DemoOptions& options,
                                     std::size_t copyBufferBytes = kCopyBufferBytes);

} // namespace r206::demohost
