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

/// Opens "sqlite:PATH[?user=NAME]" (or a bare PATH). Never creates a database file.
std::unique_ptr<db::Connection> openUri(const std::string& uri);

} // namespace r206::dbapi
