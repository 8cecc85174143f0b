#pragma once
// The PostgreSQL server the "pg" tests run on: the URI in R206_TEST_PG_URI (a developer's own
// server; the password from PGPASSWORD, ~/.pgpass or a service file), else the throw-away
// cluster that CTest starts for the run (tests/support/pgcluster.sh), named by the state file
// in R206_TEST_PG_STATE. Each test works in a database of its own, dropped at its end.

#include <memory>
#include <optional>
#include <string>

namespace r206::db {
class Connection;
} // namespace r206::db

namespace r206::testsupport {

/// The test server's URI; nullopt when none is given. Points libpq at the cluster's pgpass
/// file (PGPASSFILE) when it comes from the state file.
std::optional<std::string> pgServerUri();

/// The URI with its database replaced (the path after the host part).
std::string pgUriWithDatabase(const std::string& uri, const std::string& database);

/// A new, empty database on the server, with orafce when the server has it; dropped (also
/// when connections to it remain) by the destructor.
class PgDatabase {
public:
    explicit PgDatabase(const std::string& serverUri);
    ~PgDatabase();
    PgDatabase(const PgDatabase&) = delete;
    PgDatabase& operator=(const PgDatabase&) = delete;

    const std::string& uri() const { return uri_; }
    const std::string& name() const { return name_; }

private:
    std::string serverUri_;
    std::string name_;
    std::string uri_;
};

} // namespace r206::testsupport

/// Skips the test, with the reason, when no server is given; else declares `var`, the URI.
#define R206_PG_SERVER_OR_SKIP(var)                                                                                    \
    const std::optional<std::string> var##_given = ::r206::testsupport::pgServerUri();                                 \
    if (!var##_given)                                                                                                  \
        GTEST_SKIP() << "no PostgreSQL server given (R206_TEST_PG_URI or the test cluster)";                           \
    const std::string var = *var##_given
