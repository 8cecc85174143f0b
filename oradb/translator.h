#pragma once
// Turns a parsed Oracle statement into the SQLite statement that answers as Oracle would:
// names resolved against the catalogue, every expression typed, implicit conversions and
// Oracle's NULL rules made explicit, (+) outer joins rewritten as LEFT JOINs.

#include "dbaccess/driver.h"
#include "oradb/ast.h"

#include <map>
#include <string>
#include <vector>

struct sqlite3;

namespace r206::oradb {

enum class Ty { Null, Number, Text, Date, Bool };

/// The SQL the translation writes: SQLite's for the embedded engine (with the engine's own
/// ora_* functions), or PostgreSQL's for a server (the same ora_* names, installed by the
/// server driver in its support schema; tables as "SCHEMA"."TABLE"; "$n" parameters).
enum class Dialect { SQLite, PostgreSQL };

struct CatalogColumn {
    std::string name;
    Ty type = Ty::Text;
    bool notNull = false;
    int precision = 0;        // NUMBER(p,s): p (38 for INTEGER); 0 for none
    int scale = 0;            // NUMBER(p,s): s, also negative (0 for NUMBER(p))
    int maxLength = 0;        // VARCHAR2(n) / CHAR(n): n characters (a single-byte
                              // character set, as the host database); 0 for no limit
    bool blankPadded = false; // CHAR(n): stored padded with blanks to n characters
};

struct CatalogTable {
    std::string name; // the SQLite table name, e.g. "NORDA_VEN.ROMANEIO"
    std::vector<CatalogColumn> columns;
};

/// The database's tables and their column types, read from sqlite_master.
class Catalog {
public:
    void load(sqlite3* db);
    const CatalogTable* find(const std::string& name) const;
    /// Adds (or replaces) a table: for a catalogue read from elsewhere than SQLite.
    void add(CatalogTable table);
    bool hasIndex(const std::string& name) const { return indexes_.count(name) > 0; }

private:
    std::map<std::string, CatalogTable> tables_;
    std::map<std::string, bool> indexes_;
};

/// A stored function used by a statement: the SQLite function the statement calls.
struct RoutineUse {
    std::string sqlName; // mangled, unique per routine and argument types
    std::string routine; // qualified name
    std::vector<Ty> argTypes;
};

struct Translation {
    std::string sql;
    std::vector<std::string> params; // slot i+1 takes the binding named params[i]
    std::vector<db::Column> columns; // for row-returning statements
    std::vector<RoutineUse> routines;
    bool isUpdate = false; // UPDATE (for the NOT NULL error's wording)
};

/// Result of the value translation of one expression list (procedure arguments).
struct TranslateContext {
    const Catalog* catalog = nullptr;
    std::string user;
    std::map<std::string, Ty> bindTypes;  // binding name (upper) → type of its value
    const std::string* sqlText = nullptr; // the statement, for the names of unaliased columns
    Dialect dialect = Dialect::SQLite;
};

Translation translateQuery(const ast::Query& query, const TranslateContext& context);
Translation translateDml(const ast::Statement& statement, const TranslateContext& context);
/// "SELECT e1, e2, … " evaluating expressions without a table (procedure arguments).
Translation translateValues(const std::vector<ast::ExprP>& values, const TranslateContext& context);

db::ColumnType toColumnType(Ty type);
Ty typeOfDeclared(const std::string& declared);
/// Precision, scale, length and padding of a declared Oracle type.
void limitsOfDeclared(const std::string& declared, CatalogColumn& column);
std::string quoteIdentifier(const std::string& name);
/// A table of the catalogue ("SCHEMA.TABLE" or "TABLE") as the dialect names it: one
/// identifier in SQLite, schema and table on a server.
std::string tableIdentifier(const std::string& key, Dialect dialect);

} // namespace r206::oradb
