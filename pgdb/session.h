#pragma once
// What an Oracle session has and a PostgreSQL server does not, built from the server's own
// parts, and the server-side writing the demo database needs:
//
// - Global temporary tables. SCHEMA.NAME becomes the view "SCHEMA"."NAME" over the table
//   "SCHEMA"."NAME$ROWS", whose hidden column R206_SESSION (filled by its default) holds the
//   session's key, r206_support.session_id(): a random key a session draws at its first use
//   and keeps in the custom setting r206.session_id. The view shows, and lets a statement
//   change, only the calling session's rows; the definition is shared. Privileges go on the
//   view only, so that a user never reads another session's rows through the table.
// - SET ROLE role IDENTIFIED BY password. The role is a real server role that may log in,
//   with a password the server keeps as a SCRAM verifier (computed here, so the password
//   itself never travels in a statement). The driver checks a password by having the server
//   authenticate the role on a short second connection with the same parameters, then runs
//   SET ROLE on the session. An unknown role is ORA-01919, a wrong or missing password
//   ORA-01979, a role the session user is not a member of ORA-01924.
// - COPY … FROM STDIN for bulk loads.

#include "common/variant.h"
#include "dbaccess/driver.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace r206::pgdb {

/// The server's name of an Oracle name in capitals: "NORDA_VEN.ROMANEIO" gives
/// "\"NORDA_VEN\".\"ROMANEIO\"" (each part quoted, a quote in it doubled).
std::string serverName(std::string_view oracleName);

/// A column of a server table: its name (capitals), type and constraints, as DDL writes them.
struct ServerColumn {
    std::string name;
    std::string type;
    std::string constraints; ///< e.g. "NOT NULL"; may be empty
};

/// The hidden column of a session table's rows.
inline constexpr const char* kSessionColumn = "R206_SESSION";

/// The server's table under a session table ("\"SCHEMA\".\"NAME$ROWS\"").
std::string sessionRowsTable(std::string_view oracleName);

/// The statements that declare the session table `oracleName` ("SCHEMA.NAME") with these
/// columns: its rows table, an index on the session key, the view. The schema must exist;
/// r206_support.session_id() too (supportStatements()).
std::vector<std::string> sessionTableStatements(std::string_view oracleName, const std::vector<ServerColumn>& columns);

/// A SET ROLE statement of Oracle's: one role, with or without IDENTIFIED BY, or NONE.
struct SetRoleStatement {
    bool none = false;
    std::string role; ///< in capitals unless it was quoted
    std::optional<std::string> password;
};

/// The statement when `sql` is a SET ROLE statement the driver runs itself; nullopt otherwise.
/// Throws ORA-00988 (never echoing the password) when IDENTIFIED BY has no password.
std::optional<SetRoleStatement> parseSetRole(std::string_view sql);

/// Runs a SET ROLE on a connection of this driver (see above). SET ROLE NONE is RESET ROLE.
void setRole(db::Connection& connection, const SetRoleStatement& statement);

/// Whether the server accepts `password` for the role `role`: a connection as that role
/// with the connection's own parameters. Connection failures other than a refused password
/// throw their ORA error.
bool roleAuthenticates(db::Connection& connection, const std::string& role, const std::string& password);

/// Creates the role `role` (quoted, may log in) when it is missing and makes `password` its
/// password when the server does not already take it; the server receives a SCRAM verifier,
/// never the password. Needs CREATEROLE.
void ensurePasswordRole(db::Connection& connection, const std::string& role, const std::string& password);

/// The SCRAM verifier the server would store for `password` of `role` (computed by libpq).
std::string scramVerifier(db::Connection& connection, const std::string& role, const std::string& password);

/// Runs `copyStatement` (COPY … FROM STDIN, text format) with `data` as its input.
void copyIn(db::Connection& connection, const std::string& copyStatement, std::string_view data);

/// Appends one value in COPY's text format: NULL (and the empty text) as \N, date-times as
/// "YYYY-MM-DD HH:MM:SS", numbers exactly, texts with backslash, tab and line breaks escaped.
void appendCopyValue(std::string& out, const Variant& value);

} // namespace r206::pgdb
