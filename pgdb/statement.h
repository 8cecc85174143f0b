#pragma once
// What the PostgreSQL driver sends for an Oracle statement. The StatementWriter is the seam
// between the driver and the dialect: the pass-through writer keeps the statement's text and
// only turns its named parameters (":name", ":1") into positional ones ("$1"), every value
// bound as a parameter and never written into the text. A translating writer, and a driver
// for an Oracle server (whose writer would keep the named parameters as they are), plug in
// here.

#include "dbaccess/driver.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace r206::pgdb {

/// A statement ready for PQexecParams: its text and one value per "$n" (nullopt for NULL),
/// with the type the server should read it as (0: the server infers it).
struct ServerStatement {
    std::string sql;
    std::vector<std::optional<std::string>> values;
    std::vector<unsigned> types;
    /// The result's column names as the Oracle statement gives them (empty: the server's).
    std::vector<std::string> columnNames;
    /// Sent as the server's own statement after the Oracle front end refused it: its error,
    /// the answer when the server refuses the statement too.
    std::optional<std::string> oracleError;
};

class StatementWriter {
public:
    virtual ~StatementWriter() = default;
    virtual ServerStatement write(std::string_view oracleSql, const db::Bindings& bindings) const = 0;
};

/// The statement as written, its ":name" parameters numbered in order of first use (names
/// without regard to case; "::" casts, ":=", quoted texts, quoted names and comments are left
/// alone). A name without a binding is ORA-01008. An anonymous block (BEGIN … END; or
/// DECLARE …) is run as a DO block.
class PassThroughWriter : public StatementWriter {
public:
    ServerStatement write(std::string_view oracleSql, const db::Bindings& bindings) const override;
};

/// A bound value as the server reads it: its text and its type, 0 (the server infers it as it
/// does a literal's, so a number fits an int4 argument as well as a numeric column) for all
/// but a date-time, which is a timestamp. Numbers are written exactly (the shortest text that
/// reads back as the same double).
void bindValue(const Variant& value, std::optional<std::string>& text, unsigned& type);

} // namespace r206::pgdb
