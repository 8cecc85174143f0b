#pragma once
// Where the demo data's rows go: an SQLite file (demodb.cpp) or a PostgreSQL server
// (serverdb.cpp). The generator writes the same rows, in the same order, to either.

#include "common/variant.h"
#include "demohost/demodb.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace r206::demohost {

/// The rows of one table, one call per row, values in the order of the sink's columns. A
/// null and an empty text are both NULL (Oracle has no empty text).
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void row(std::initializer_list<Variant> values) = 0;
};

/// A database being filled.
class RowTarget {
public:
    virtual ~RowTarget() = default;
    /// The sink of `table` ("SCHEMA.NAME") for the given columns.
    virtual std::unique_ptr<RowSink> sink(const std::string& table, const std::vector<std::string>& columns) = 0;
};

/// Writes the demo data (everything but the role) to `target`.
DemoSummary loadDemoRows(RowTarget* target, const DemoOptions& options);

/// Throws Error when the options cannot build a database (password, scale).
void checkDemoOptions(const DemoOptions& options);

} // namespace r206::demohost
