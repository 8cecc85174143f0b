#pragma once
// The embedded Oracle-dialect database: an SQLite file behind a layer that reads Oracle
// SQL and PL/SQL blocks and answers as Oracle would.
//
// Precision: arithmetic runs in binary floating point, about 15 significant digits, where
// Oracle's NUMBER keeps 38; results that need more digits (round(1/3, 30)) differ from
// Oracle's. The reports' weights, counts and amounts are far inside the limit.

#include "dbaccess/driver.h"
#include "oradb/session.h"

#include <memory>
#include <string>

namespace r206::oradb {

struct EngineOptions {
    std::string user = "NORDA"; ///< the connected user (USER), stored in capitals
    bool create = false;        ///< create an empty database file when there is none
};

/// A connection of the engine; what openEngine returns.
class EngineConnection : public db::Connection {
public:
    /// The session of this connection: user, NLS_DATE_FORMAT, roles, package state, clock.
    virtual SessionState& session() = 0;
};

/// SQLite's process-wide settings for the engine, applied once, before SQLite starts: memory
/// statistics off (they take a process-wide lock on every allocation SQLite makes, and nothing
/// here reads them). In a process where SQLite has started already, its settings stay as they
/// are. openEngine calls it; a program (or the engine's library when it loads) may call it
/// earlier, before any other thread uses SQLite.
void configureSqlite();

/// Opens an existing SQLite database file (or creates one with options.create). Throws
/// DatabaseError ("ORA-…") when the file cannot be opened.
std::unique_ptr<EngineConnection> openEngine(const std::string& path, const EngineOptions& options = {});

/// Registers the driver "ORACLE" with the access layer: "SERVER NAME" is the database path
/// (optionally "sqlite:PATH"), "USER NAME" the user.
void registerOracleDriver();

} // namespace r206::oradb
