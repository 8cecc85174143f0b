#pragma once
// The driver's own functions on a PostgreSQL server: schema r206_support, created by
// `r206 sql --install-support` (and by whatever builds a database for the system). They give
// Oracle's answer where neither the server nor orafce does; every connection of the driver
// finds them before orafce's and the server's own (search path "$user", public,
// r206_support, oracle, pg_catalog; a schema the database lacks is skipped).

#include "dbaccess/driver.h"

#include <string>

namespace r206::pgdb {

/// The statements that install the schema (orafce too, when the server has it), each run
/// on its own; installing again replaces the functions.
std::vector<std::string> supportStatements();

namespace detail {
/// The ora_* functions of the PostgreSQL translation (support_functions.cpp).
void addOracleFunctions(std::vector<std::string>& out);
} // namespace detail

/// Runs them on a connection of this driver.
void installSupport(db::Connection& connection);

} // namespace r206::pgdb
