#pragma once
// The embedded database as hosts and tools open it: the Oracle-dialect engine over SQLite,
// with the host's stored routines registered and the "ORACLE" driver known to the access
// layer, so that a database component can also connect by itself from its Params
// ("SERVER NAME" the database, "USER NAME" the user).

#include "dbaccess/driver.h"

#include <memory>
#include <string>

namespace r206::dbapi {

/// Makes the engine ready: registers the host's routines and the "ORACLE" driver. Runs once;
/// later calls do nothing. Opening through this library calls it for you.
void initialize();

/// Opens "sqlite:PATH[?user=NAME]" (or a bare PATH; never creates a database file), or a
/// PostgreSQL server named by its connection URI ("postgresql://[user@]host[:port]/dbname[?…]").
std::unique_ptr<db::Connection> openUri(const std::string& uri);

/// The URI openUri takes for a database named as the tools name it (a path, "sqlite:PATH" or a
/// server URI) and a user (empty: the default; a server URI that names its user keeps it).
std::string uriOf(const std::string& database, const std::string& user = {});

/// Whether a database's name is a server's connection URI (postgresql:// or postgres://).
bool isServerDatabase(const std::string& database);

/// Installs the PostgreSQL driver's support functions (schema r206_support, and orafce when
/// the server has it) on a connection to a server.
void installServerSupport(db::Connection& connection);

/// Why a database named on a command line is refused, empty when it is not: a server URI
/// that holds a password (visible to every user of the machine in the process list; the
/// password comes from PGPASSWORD, ~/.pgpass or a service file).
std::string commandLineProblem(const std::string& database);

/// The database's name as messages show it: a server URI without any password.
std::string shownName(const std::string& database);

/// While the returned object lives, SIGINT cancels the statement the connection runs on its
/// server (it fails with ORA-01013); nothing for the embedded engine, whose statements run in
/// the process itself.
std::shared_ptr<void> cancelOnInterrupt(db::Connection* connection);

} // namespace r206::dbapi
