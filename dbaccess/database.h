#pragma once
// The database component: the one object through which queries reach a connection. Queries
// find it by its alias (DatabaseName, matched without regard to case). It either runs on a
// connection handle it was given (attached: it never closes that connection) or opens a
// connection of its own from its Params when a query first needs one.

#include "dbaccess/driver.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace r206::db {

class Query;

class Database {
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    /// The alias queries use. Two components may not share an alias.
    const std::string& databaseName() const { return name_; }
    void setDatabaseName(std::string name);

    std::string driverName = "ORACLE";
    bool loginPrompt = false;
    std::string sessionName = "Default";

    /// The parameter list, one "NAME=value" line each.
    const ParamList& params() const { return params_; }
    /// Replaces the whole list; an error while the component is connected or attached.
    void setParams(ParamList params);
    /// Replaces the whole list from text lines "NAME=value" (lines without "=" are names
    /// with an empty value; empty lines are skipped).
    void setParamsText(const std::string& text);
    /// The value of a parameter (name matched without regard to case), or nullopt.
    std::optional<std::string> param(std::string_view name) const;

    /// Attaches to an open connection (the component counts as connected and never closes
    /// it); nullptr detaches. Attaching drops a connection of its own first.
    void setHandle(Connection* handle);
    /// The connection in use: the attached one, the own one, or nullptr.
    Connection* handle() const;
    bool connected() const { return handle() != nullptr; }
    bool attached() const { return attached_ != nullptr; }

    /// Makes sure a connection exists: when neither attached nor connected, opens one of its
    /// own with Params (no login prompt) and runs the after-connect event.
    Connection& connection();
    /// Closes every query that uses this component.
    void closeDataSets();
    /// Closes the queries, ends a connection of its own, drops an attached one.
    void close();

    /// Runs before the component opens a connection of its own; an exception stops it.
    std::function<void(Database& sender)> beforeConnect;
    /// Runs after the component opened a connection of its own; never after attaching.
    std::function<void(Database& sender)> afterConnect;

    // Queries register themselves while open so that closeDataSets can reach them.
    void addDataSet(Query* query);
    void removeDataSet(Query* query);
    const std::vector<Query*>& dataSets() const { return dataSets_; }

private:
    std::string name_;
    ParamList params_;
    Connection* attached_ = nullptr;
    std::unique_ptr<Connection> own_;
    std::vector<Query*> dataSets_;
};

/// The database component registered under an alias (without regard to case), or nullptr.
Database* findDatabase(std::string_view alias);

} // namespace r206::db
