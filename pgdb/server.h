#pragma once
// The PostgreSQL server driver: a connection of the access layer over libpq, named by a libpq
// connection URI ("postgresql://[user@]host[:port]/dbname[?…]"). The password comes from
// libpq's usual places (PGPASSWORD, ~/.pgpass or PGPASSFILE, a service file), never from
// the program's arguments; no text this driver writes holds it.
//
// Statements reach the server through a StatementWriter (statement.h): the Oracle statement
// in, the server's statement and its parameters out. Rows are streamed one at a time
// (libpq's single-row mode), so a long result never sits in memory whole.

#include "common/errors.h"
#include "dbaccess/driver.h"

#include <csignal>
#include <memory>
#include <string>
#include <string_view>

namespace r206::pgdb {

/// Whether a database name is a PostgreSQL connection URI (postgresql:// or postgres://).
bool isServerUri(std::string_view name);

/// The URI with any password taken out (of the user part and of a "password=" parameter),
/// for messages and logs.
std::string withoutPassword(std::string_view uri);

/// Options of a connection.
struct ServerOptions {
    /// Seconds a connection attempt may take when the URI names no connect_timeout.
    int connectTimeout = 10;
};

/// Opens a connection. Failures are DatabaseErrors: ORA-01017 (wrong user or password),
/// ORA-12514 (no such database), ORA-12541 (no server there), ORA-12170 (the server did not
/// answer in time), ORA-12154 (anything else), libpq's text after the code.
std::unique_ptr<db::Connection> openServer(const std::string& uri, const ServerOptions& options = {});

/// While it lives, SIGINT asks the server to cancel the statement that a connection of this
/// driver runs (the statement then fails with ORA-01013); a second SIGINT does what SIGINT did
/// before (ends the program). For a connection of another driver it does nothing. One at a time per process.
class InterruptCancel {
public:
    explicit InterruptCancel(db::Connection* connection);
    ~InterruptCancel();
    InterruptCancel(const InterruptCancel&) = delete;
    InterruptCancel& operator=(const InterruptCancel&) = delete;

private:
    bool armed_ = false;
    struct sigaction previous_ {};
};

/// The ORA error of a server failure: the code nearest to its SQLSTATE, then the server's
/// text (its own "ORA-nnnnn: …" when a routine raised one).
DatabaseError serverError(std::string_view sqlstate, std::string_view message);

} // namespace r206::pgdb
