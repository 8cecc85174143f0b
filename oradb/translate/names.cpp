// Names and scopes: the catalogue read from the database, column names resolved in nested
// scopes, bindings, and the stored functions a statement calls.

#include "oradb/routines.h"
#include "oradb/translate/internal.h"

#include <sqlite3.h>

#include <cctype>

namespace r206::oradb {

using translate::upper;

// Doubles each quote inside the name, so A"B becomes "A""B". Quoting also keeps the letter case,
// which a PostgreSQL server would otherwise fold to small letters.
std::string quoteIdentifier(const std::string& name)
{
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

std::string tableIdentifier(const std::string& key, Dialect dialect)
{
    // In SQLite the whole key is one identifier and a dot is just a character of the name. On a
    // server APP.EMP becomes "APP"."EMP".
    if (dialect == Dialect::SQLite)
        return quoteIdentifier(key);
    const auto dot = key.find('.');
    if (dot == std::string::npos)
        return quoteIdentifier(key);
    // Splits at the first dot only, so APP.PKG.F becomes "APP"."PKG.F". routineCall relies on this
    // for functions in packages.
    return quoteIdentifier(key.substr(0, dot)) + "." + quoteIdentifier(key.substr(dot + 1));
}

// Classifies by pattern, not by a list of types: the prefixes DATE and TIMESTAMP come first, then
// CHAR, CLOB or TEXT anywhere in the name, so VARCHAR2 and NCHAR are both text. Whatever is left
// counts as a number.
Ty typeOfDeclared(const std::string& declared)
{
    const std::string t = upper(declared);
    if (t.rfind("DATE", 0) == 0 || t.rfind("TIMESTAMP", 0) == 0)
        return Ty::Date;
    if (t.find("CHAR") != std::string::npos || t.find("CLOB") != std::string::npos
        || t.find("TEXT") != std::string::npos)
        return Ty::Text;
    // SQLite reports no declared type for some columns, such as a view's computed ones; they are
    // read as text, not as the Number fallback.
    if (t.empty())
        return Ty::Text;
    return Ty::Number;
}

// Collects the numbers between the parentheses first, then gives them a meaning by the base name.
// NUMBER(10,2) yields precision 10 and scale 2, VARCHAR2(30 CHAR) a maxLength of 30 because the
// word is skipped. A type that matches no branch keeps the zeros set at the start.
void limitsOfDeclared(const std::string& declared, CatalogColumn& column)
{
    column.precision = 0;
    column.scale = 0;
    column.maxLength = 0;
    column.blankPadded = false;
    const std::string t = upper(declared);
    const auto open = t.find('(');
    std::vector<int> numbers;
    if (open != std::string::npos) {
        std::size_t i = open + 1;
        while (i < t.size() && t[i] != ')') {
            // A minus counts only directly before a digit, which lets NUMBER(5,-2) come out with
            // scale -2.
            const bool negative = t[i] == '-' && i + 1 < t.size() && std::isdigit(static_cast<unsigned char>(t[i + 1]));
            if (negative)
                ++i;
            if (std::isdigit(static_cast<unsigned char>(t[i]))) {
                int n = 0;
                while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])) && n < 100000)
                    n = n * 10 + (t[i++] - '0');
                numbers.push_back(negative ? -n : n);
            } else {
                ++i;
            }
        }
    }
    // Without a parenthesis open is npos, and substr then returns the whole declaration.
    const std::string base = t.substr(0, open);
    if (base == "INTEGER" || base == "INT" || base == "SMALLINT") {
        column.precision = 38;
    } else if ((base == "NUMBER" || base == "NUMERIC" || base == "DECIMAL") && !numbers.empty() && numbers[0] > 0) {
        column.precision = numbers[0];
        column.scale = numbers.size() > 1 ? numbers[1] : 0;
    } else if ((base == "VARCHAR2" || base == "VARCHAR" || base == "CHAR" || base == "NVARCHAR2") && !numbers.empty()) {
        column.maxLength = numbers[0];
        column.blankPadded = base == "CHAR";
    } else if (base == "CHAR") {
        column.maxLength = 1; // CHAR alone is CHAR(1)
        column.blankPadded = true;
    }
}

// Types with no counterpart here, such as Null and Bool, are handed on as Text.
db::ColumnType toColumnType(Ty type)
{
    switch (type) {
    case Ty::Number:
        return db::ColumnType::Number;
    case Ty::Date:
        return db::ColumnType::Date;
    default:
        return db::ColumnType::Text;
    }
}

// Reads the schema in two passes: the names of tables, views and indexes first, then the columns
// of each table or view. Earlier contents are dropped at the start, so pointers handed out by find
// do not survive a reload, and an error in the first query leaves the catalogue empty.
void Catalog::load(sqlite3* db)
{
    tables_.clear();
    indexes_.clear();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT type, name FROM sqlite_master WHERE type IN ('table','view','index')", -1, &st,
                           nullptr)
        != SQLITE_OK)
        ora::raise<604>(sqlite3_errmsg(db));
    std::vector<std::string> names;
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::string type = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        // Index names are kept in capitals and only for their existence. SQLite's own sqlite_
        // tables are left out of the catalogue.
        if (type == "index")
            indexes_[upper(name)] = true;
        else if (name.rfind("sqlite_", 0) != 0)
            names.push_back(name);
    }
    sqlite3_finalize(st);
    for (const auto& name : names) {
        CatalogTable table;
        table.name = name;
        std::string pragma = "PRAGMA table_info(" + quoteIdentifier(name) + ")";
        // A table or view whose columns cannot be read is skipped, and the load goes on with the
        // others.
        if (sqlite3_prepare_v2(db, pragma.c_str(), -1, &st, nullptr) != SQLITE_OK)
            continue;
        while (sqlite3_step(st) == SQLITE_ROW) {
            CatalogColumn c;
            c.name = upper(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
            const unsigned char* declared = sqlite3_column_text(st, 2);
            c.type = typeOfDeclared(declared ? reinterpret_cast<const char*>(declared) : "");
            c.notNull = sqlite3_column_int(st, 3) != 0;
            limitsOfDeclared(declared ? reinterpret_cast<const char*>(declared) : "", c);
            table.columns.push_back(std::move(c));
        }
        sqlite3_finalize(st);
        // The key is in capitals for lookup by Oracle names, while table.name keeps the spelling
        // of the database.
        tables_[upper(name)] = std::move(table);
    }
}

// Compares the key exactly, so callers pass the name already in capitals. The pointer refers to
// the catalogue's own entry.
const CatalogTable* Catalog::find(const std::string& name) const
{
    auto it = tables_.find(name);
    return it == tables_.end() ? nullptr : &it->second;
}

void Catalog::add(CatalogTable table)
{
    // As named there: a server's table of small letters is one an Oracle name (in capitals)
    // does not reach.
    std::string key = table.name;
    // Adding a second table under the same name replaces the first.
    tables_[key] = std::move(table);
}

namespace translate {

// Hands over the parameters in the order of their numbers, and the routines in the order of their
// generated names, since routines_ is a sorted map.
void Translator::finish(Translation& out)
{
    out.params = params_;
    for (auto& [name, use] : routines_)
        out.routines.push_back(use);
}

// A bare EMP is looked up as EMP and then, for user APP, as APP.EMP. In the other direction
// APP.EMP falls back to EMP only when APP is the current user. Names of three or more parts find
// nothing.
const CatalogTable* Translator::findTable(const std::vector<std::string>& name) const
{
    if (name.size() == 1) {
        if (auto* t = ctx_.catalog->find(name[0]))
            return t;
        return ctx_.catalog->find(ctx_.user + "." + name[0]);
    }
    if (name.size() == 2) {
        if (auto* t = ctx_.catalog->find(name[0] + "." + name[1]))
            return t;
        if (name[0] == ctx_.user)
            return ctx_.catalog->find(name[1]);
    }
    return nullptr;
}

std::string Translator::bind(const std::string& name, Ty& type)
{
    // A name without a bound value stops the translation with ORA-01008; otherwise its type is
    // passed back through the reference.
    auto it = ctx_.bindTypes.find(name);
    if (it == ctx_.bindTypes.end())
        ora::raise<1008>();
    type = it->second;
    auto pos = std::find(params_.begin(), params_.end(), name);
    // The index is taken before push_back, which may invalidate pos. A name used again keeps its
    // first number: with :a, :b, :a the slots are ?1, ?2, ?1, and params_ holds two names.
    std::size_t index = static_cast<std::size_t>(pos - params_.begin());
    if (pos == params_.end())
        params_.push_back(name);
    if (pg()) {
        // The server infers an untyped parameter from where it stands; Oracle's type is the
        // bound value's.
        const std::string slot = numbered("$", static_cast<long long>(index + 1));
        switch (type) {
        case Ty::Number:
            return "CAST(" + slot + " AS numeric)";
        case Ty::Text:
            return "CAST(" + slot + " AS text)";
        case Ty::Date:
            return "CAST(" + slot + " AS timestamp(0))";
        default:
            return slot;
        }
    }
    return numbered("?", index + 1);
}

std::string Translator::columnSql(const std::string& alias, const CatalogColumn& c) const
{
    const std::string sql = alias + "." + quoteIdentifier(c.name);
    // The length must be above zero, because rpad to 0 would cut the value to an empty text.
    if (pg() && c.blankPadded && c.maxLength > 0)
        return "rpad(" + sql + ", " + std::to_string(c.maxLength) + ")";
    return sql;
}

// Finds a column by its name chain in the scope and its parents. nullopt-like: source null.
Resolved Translator::resolve(const std::vector<std::string>& names, const Scope& scope, bool& qualifierFound) const
{
    qualifierFound = false;
    Resolved r;
    // Searches from the innermost scope outwards, so a column of a subquery hides one of the same
    // name in the enclosing query.
    for (const Scope* s = &scope; s; s = s->parent) {
        if (names.size() == 1) {
            const Source* hit = nullptr;
            for (std::size_t i = 0; i < s->sources.size(); ++i) {
                const auto& src = s->sources[i];
                for (std::size_t c = 0; c < src.cols.size(); ++c) {
                    // Columns merged by USING or NATURAL are passed over here; otherwise both
                    // sides of the join would make the unqualified name ambiguous.
                    if (src.cols[c].name == names[0] && src.cols[c].joinedBy == JoinedBy::None) {
                        if (hit)
                            ora::raise<918>();
                        hit = &src;
                        // The result points into the scope's sources, so it is valid only as long
                        // as that vector is not changed.
                        r = {&src, i, s, c, false};
                    }
                }
            }
            if (hit)
                return r;
            // Tried only after the real columns, and only where a single table is the scope's
            // whole FROM clause. Otherwise the search for ROWID moves on to the parent scope.
            if (names[0] == "ROWID" && s->sources.size() == 1 && s->sources[0].isTable)
                return {&s->sources[0], 0, s, 0, true};
        } else if (names.size() <= 3) {
            const Source* hit = nullptr;
            for (std::size_t i = 0; i < s->sources.size(); ++i) {
                const auto& src = s->sources[i];
                // Two parts are alias and column. Three parts are schema, table and column, and
                // need the source to go by its table name still: a table given another alias is
                // not reached this way.
                bool match = names.size() == 2 ? src.alias == names[0]
                                               : (src.tableKey == names[0] + "." + names[1] && src.alias == names[1]);
                if (!match)
                    continue;
                // Two sources with the same qualifier are ambiguous even if only one of them has
                // the column.
                if (hit)
                    ora::raise<918>();
                hit = &src;
                // Tells the caller that the qualifier is known, which separates a missing column
                // from a name that may be a stored function.
                qualifierFound = true;
                const std::string& col = names.back();
                if (col == "ROWID" && src.isTable) {
                    r = {&src, i, s, 0, true};
                    continue;
                }
                bool found = false;
                for (std::size_t c = 0; c < src.cols.size(); ++c) {
                    if (src.cols[c].name == col) {
                        if (src.cols[c].joinedBy == JoinedBy::Using)
                            ora::raise<25154>();
                        if (src.cols[c].joinedBy == JoinedBy::Natural)
                            ora::raise<25155>();
                        if (found)
                            ora::raise<918>();
                        found = true;
                        r = {&src, i, s, c, false};
                    }
                }
                if (!found)
                    r = {};
            }
            // A matching qualifier ends the search even when the column is missing; a source of
            // the same alias further out is hidden, not tried.
            if (hit)
                return r;
        }
    }
    return r;
}

DatabaseError Translator::invalidName(const std::vector<std::string>& names)
{
    return ora::error<904>(quotedNames(names));
}

// Tries the meanings of a name in a fixed order: column, then SYSDATE, USER and ROWNUM, then a
// stored function called without arguments. A column named like one of these therefore wins over
// it.
T Translator::name(const Expr& e, const Scope& scope)
{
    bool qualifierFound = false;
    Resolved r = resolve(e.names, scope, qualifierFound);
    if (r.source) {
        // The row's address is ctid on a PostgreSQL server and rowid in SQLite, read as text in
        // both. A source with its own rowidSql supplies the expression instead.
        if (r.rowid && pg())
            return {"CAST(" + (r.source->rowidSql.empty() ? r.source->sqlAlias + ".ctid" : r.source->rowidSql)
                        + " AS text)",
                    Ty::Text};
        if (r.rowid)
            return {"CAST(" + (r.source->rowidSql.empty() ? r.source->sqlAlias + ".rowid" : r.source->rowidSql)
                        + " AS TEXT)",
                    Ty::Text};
        const auto& c = r.source->cols[r.col];
        T out{c.sql, c.type, true, c.blankPadded};
        if (out.type == Ty::Null)
            out.type = Ty::Null;
        return out;
    }
    // With a known qualifier the name can only be a missing column, so no function is looked for
    // and ORA-00904 follows.
    if (qualifierFound)
        throw invalidName(e.names);
    if (e.names.size() == 1) {
        const std::string& n = e.names[0];
        if (n == "SYSDATE")
            return {"ora_sysdate()", Ty::Date};
        if (n == "USER")
            return {literal(ctx_.user), Ty::Text};
        if (n == "ROWNUM") {
            // In the select list: the row's number in the order the rows are produced,
            // before ORDER BY. A block whose rows are numbered before it groups, removes
            // duplicates or sorts reads it as a column of those rows. In WHERE only the
            // limits are read.
            if (!rownumSql_.empty())
                return {rownumSql_, Ty::Number, true};
            if (!rownumAllowed_)
                ora::raise<3001>("ROWNUM outside the select list and simple limits");
            return {"row_number() OVER ()", Ty::Number};
        }
    }
    // Probing makes an unknown routine come back as type Bool instead of an error. A routine that
    // exists but requires arguments still raises its own error here.
    if (auto t = routineCall(e.names, {}, scope, true); t.type != Ty::Bool)
        return t;
    throw invalidName(e.names);
}

// A stored function; returns type Bool when there is no routine of that name.
T Translator::routineCall(const std::vector<std::string>& names, const std::vector<ExprP>& args, const Scope& scope,
                          bool probing)
{
    std::string qualified = joinNames(names);
    const Routine* routine = findRoutine(qualified);
    // The name is tried as written first, then under the current user's schema: PKG.F becomes
    // APP.PKG.F. Three parts already include a schema.
    if (!routine && names.size() < 3) {
        qualified = ctx_.user + "." + qualified;
        routine = findRoutine(qualified);
    }
    if (!routine) {
        if (probing)
            return {"", Ty::Bool};
        throw invalidName(names);
    }
    // Errors show the name as the statement wrote it, without the schema added for the lookup.
    const std::string display = joinNames(names);
    if (!routine->isFunction)
        ora::raise<6553>("221", ora::plsText<221>(display));
    if (static_cast<int>(args.size()) < routine->minArgs || static_cast<int>(args.size()) > routine->maxArgs)
        ora::raise<6553>("306", ora::plsText<306>(display));
    RoutineUse use;
    use.routine = upper(routine->name);
    std::string sig;
    std::string argSql;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Arguments are translated from left to right, which also fixes the order in which new
        // bindings get their numbers.
        T v = value(*args[i], scope);
        use.argTypes.push_back(v.type);
        // One letter for each argument's type; X stands for the types other than number, text and
        // date, such as an untyped NULL.
        sig += v.type == Ty::Number ? 'N' : v.type == Ty::Text ? 'T' : v.type == Ty::Date ? 'D' : 'X';
        argSql += (i ? ", " : "") + v.sql;
    }
    // Builds a plain function name for SQLite: APP.PKG.F called with a number and a text becomes
    // rt_APP_PKG_F_NT. The type letters give calls with different argument types separate names,
    // and so separate entries in routines_.
    std::string mangled = "rt_" + use.routine;
    for (auto& c : mangled)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            c = '_';
    mangled += "_" + sig;
    use.sqlName = mangled;
    Ty resultType = routine->resultType == db::ColumnType::Number ? Ty::Number
                    : routine->resultType == db::ColumnType::Date ? Ty::Date
                                                                  : Ty::Text;
    // The server's function is called directly, so nothing is noted in routines_ on this path.
    if (pg()) {
        // On a server the routine is a function "SCHEMA"."PACKAGE.NAME".
        return {tableIdentifier(use.routine, Dialect::PostgreSQL) + "(" + argSql + ")", resultType};
    }
    // Repeated calls with the same argument types share one entry, so finish lists the function
    // once.
    routines_[mangled] = use;
    return {mangled + "(" + argSql + ")", resultType};
}

} // namespace translate

} // namespace r206::oradb
