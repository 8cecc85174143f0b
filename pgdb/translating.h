#pragma once
// The PostgreSQL driver's writer for Oracle statements: the embedded engine's front end
// (parser, name resolution, outer-join and ROWNUM planners, function table) with its
// PostgreSQL dialect. Tables are read from the server's catalogue (once per connection, again
// after the writer's own DDL or when a table is not found); blocks run as DO blocks;
// CREATE TABLE maps Oracle's types to the server's. A statement that is not Oracle's syntax
// (the parser's syntax errors) or that names what the front end does not know (a
// table of the server's catalogue, one of its functions: ORA-00942, ORA-00904) is the server's
// own (installing the support schema, a tool's statements) and goes as it is; when the server
// refuses one that named what the front end does not know, the front end's error is the
// answer.

#include "oradb/translator.h"
#include "pgdb/statement.h"

#include <functional>
#include <mutex>

namespace r206::pgdb {

/// The server's tables as the translator sees them, and the connected user (in capitals).
struct ServerCatalog {
    oradb::Catalog catalog;
    std::string user;
};

/// Reads the catalogue: runs a query on the connection and gives its rows as texts.
using CatalogQuery = std::function<std::vector<std::vector<std::optional<std::string>>>(const std::string& sql)>;

/// Reads the tables and views of every schema but the server's own (pg_catalog), with their
/// columns' Oracle types: numeric(p,s) NUMBER(p,s), varchar(n) VARCHAR2(n), char(n) CHAR(n),
/// timestamp and date DATE, text CLOB.
ServerCatalog readServerCatalog(const CatalogQuery& query);

/// Oracle's type of a column as the server declares it (CREATE TABLE's mapping).
std::string serverType(const std::string& oracleType);

class TranslatingWriter : public StatementWriter {
public:
    explicit TranslatingWriter(CatalogQuery query) : query_(std::move(query)) {}
    ServerStatement write(std::string_view oracleSql, const db::Bindings& bindings) const override;

    /// For tests: the catalogue given instead of read.
    explicit TranslatingWriter(ServerCatalog catalog) : catalog_(std::move(catalog)), loaded_(true) {}

private:
    ServerStatement translate(std::string_view oracleSql, const db::Bindings& bindings) const;
    const ServerCatalog& catalog() const;
    CatalogQuery query_;
    mutable std::mutex mutex_;
    mutable ServerCatalog catalog_;
    mutable bool loaded_ = false;
};

} // namespace r206::pgdb
