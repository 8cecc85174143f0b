#pragma once
// The seam between the access layer (Database, Query) and a database driver. A driver
// connection is what hosts hold as the connection handle: the host opens one, hands the
// pointer to the library, and every query of the library runs on it.

#include "common/variant.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace r206::db {

/// The type a result column carries, as Oracle types it.
enum class ColumnType { Number, Text, Date };

struct Column {
    std::string name; ///< as the statement names it (alias, or the column's name)
    ColumnType type = ColumnType::Text;
};

/// A value bound to a named parameter of a statement. Names are written without the
/// colon and matched without regard to case; ":1" is the parameter named "1".
struct Binding {
    std::string name;
    Variant value;
};
using Bindings = std::vector<Binding>;

/// Rows of a statement, read forward once.
class Cursor {
public:
    virtual ~Cursor() = default;
    virtual const std::vector<Column>& columns() const = 0;
    /// Reads the next row into `row` (one value per column, nulls as null variants):
    /// numbers as Integer or Double, texts as Text, dates as DateTime. False at the end.
    /// Throws DatabaseError.
    virtual bool fetch(std::vector<Variant>& row) = 0;
};

/// An open connection with its session. Statements are Oracle SQL or PL/SQL blocks.
/// Every failure is a DatabaseError whose text starts with an "ORA-nnnnn:" code.
class Connection {
public:
    virtual ~Connection() = default;
    /// Runs a row-returning statement. The connection must outlive the cursor.
    virtual std::unique_ptr<Cursor> open(std::string_view sql, const Bindings& bindings) = 0;
    /// Runs a statement or a BEGIN … END; block that returns no rows; the rows affected.
    virtual std::int64_t execute(std::string_view sql, const Bindings& bindings) = 0;
};

/// Connection parameters as "NAME=value" pairs, names matched without regard to case.
using ParamList = std::vector<std::pair<std::string, std::string>>;

/// Opens a connection from a parameter list (the database component's Params).
using ConnectFunction = std::function<std::unique_ptr<Connection>(const ParamList& params)>;

/// Drivers by name ("ORACLE" is the embedded Oracle-dialect engine). Registering a name
/// again replaces the earlier driver; registering an empty function removes it.
void registerDriver(const std::string& name, ConnectFunction connect);
/// True when a driver has that name.
bool hasDriver(const std::string& name);
/// Throws Error when no driver has that name.
std::unique_ptr<Connection> connectDriver(const std::string& name, const ParamList& params);

} // namespace r206::db
