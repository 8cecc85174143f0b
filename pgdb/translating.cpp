/*
 * Rewrites Oracle SQL as a statement for a PostgreSQL server. write() takes the lock and calls
 * translate(), which parses the text, hands it to the Oracle front end with the server's tables
 * and the bindings' types, and returns SQL with its values in parameter order. Text the parser
 * does not know as Oracle's, and names the front end cannot find, go to PassThroughWriter instead.
 * The catalogue is read on first need and kept in catalog_; clearing loaded_ makes the next
 * translation read it again. CREATE TABLE, blocks and calls become DO blocks, which take no
 * parameters, so bound values are written into the text of blocks and calls.
 */
#include "pgdb/translating.h"

#include "common/oraerrors.h"
#include "oradb/parser.h"
#include "oradb/routines.h"

#include <cctype>
#include <set>

namespace r206::pgdb {

namespace {

using oradb::Ty;
using oradb::ast::StatementKind;

// Works byte by byte; the cast to unsigned char is needed because std::toupper is undefined for a
// negative char.
std::string upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Doubles each single quote, so O'Brien becomes 'O''Brien'. Backslashes stay as they are;
// inlineValue() deals with those before it calls this.
std::string literal(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += '\'';
        out += c;
    }
    return out + "'";
}

// Gives the dotted form the catalogue and routine lookups use: {HR, EMP} becomes HR.EMP. Nothing
// is quoted here; tableIdentifier() gets the result for that.
std::string joined(const std::vector<std::string>& names)
{
    std::string out;
    for (const auto& n : names)
        out += (out.empty() ? "" : ".") + n;
    return out;
}

// ":id", "id" and "ID" all become "ID". The bind types given to the front end and the lookup in
// bindParameters() both use this form, so they have to change together.
std::string bindingName(const std::string& name)
{
    return upper(!name.empty() && name[0] == ':' ? name.substr(1) : name);
}

// An empty text counts as Null, in step with bindParameters(), which sends NULL for it; otherwise
// the translation would be chosen for a type the server never receives.
Ty typeOfValue(const Variant& v)
{
    switch (v.type()) {
    case Variant::Type::Integer:
    case Variant::Type::Double:
        return Ty::Number;
    case Variant::Type::Text:
        return v.text()->empty() ? Ty::Null : Ty::Text;
    case Variant::Type::DateTime:
        return Ty::Date;
    case Variant::Type::Null:
        break;
    }
    return Ty::Null;
}

/// The number after the first "(" of a declared type, and the one after a comma.
std::vector<std::string> typeArguments(const std::string& type)
{
    // No parenthesis gives an empty list, while "()" gives one empty string, so callers test for
    // both. Only digits, '-' and '*' are kept: NUMBER(10,2) gives {10, 2} and VARCHAR2(20 CHAR)
    // gives {20}.
    std::vector<std::string> out;
    const auto open = type.find('(');
    if (open == std::string::npos)
        return out;
    std::string current;
    for (std::size_t i = open + 1; i < type.size() && type[i] != ')'; ++i) {
        if (type[i] == ',') {
            out.push_back(current);
            current.clear();
        } else if (std::isdigit(static_cast<unsigned char>(type[i])) || type[i] == '-' || type[i] == '*') {
            current += type[i];
        }
    }
    out.push_back(current);
    return out;
}

/// Values of the bindings a translation names, in the order of its parameters.
void bindParameters(const std::vector<std::string>& params, const db::Bindings& bindings, ServerStatement& out)
{
    // The two lists stay parallel: index i holds the value and type of parameter $i+1.
    out.values.resize(params.size());
    out.types.resize(params.size(), 0);
    for (std::size_t i = 0; i < params.size(); ++i) {
        // The search does not stop at a match, so of two bindings with the same name the last one
        // wins. Bindings the statement does not name are ignored; a name without a binding is
        // ORA-01008, which write() answers by passing the statement through.
        const db::Binding* found = nullptr;
        for (const auto& b : bindings)
            if (bindingName(b.name) == params[i])
                found = &b;
        if (!found)
            ora::raise<1008>();
        bindValue(found->value, out.values[i], out.types[i]);
        // An empty text is Oracle's NULL.
        if (out.values[i] && out.values[i]->empty())
            out.values[i].reset();
    }
}

/// A bound value written into the text of a DO block (which takes no parameters); the
/// translation casts it to its type.
std::string inlineValue(const std::optional<std::string>& value)
{
    if (!value)
        return "NULL";
    // A backslash reads the same whatever standard_conforming_strings says.
    if (value->find('\\') != std::string::npos) {
        // Each backslash is doubled and the literal gets the E prefix, under which the server
        // reads the pair as one: C:\x is written E'C:\\x'.
        std::string escaped;
        for (char c : *value) {
            if (c == '\\')
                escaped += '\\';
            escaped += c;
        }
        return "E" + literal(escaped);
    }
    return literal(*value);
}

/// The statement with every "$n" outside quotes replaced by the n-th value.
std::string withValues(const std::string& sql, const ServerStatement& st)
{
    std::string out;
    for (std::size_t i = 0; i < sql.size();) {
        const char c = sql[i];
        // A quoted stretch is copied whole, so a $1 inside a literal or identifier stays text. A
        // doubled quote ends one stretch and starts the next at once, which gives the same output;
        // an unclosed quote takes the rest of the statement.
        if (c == '\'' || c == '"') {
            std::size_t end = sql.find(c, i + 1);
            end = end == std::string::npos ? sql.size() : end + 1;
            out.append(sql, i, end - i);
            i = end;
        } else if (c == '$' && i + 1 < sql.size() && std::isdigit(static_cast<unsigned char>(sql[i + 1]))) {
            // All the digits are taken, so $12 is the twelfth value and not $1 followed by a 2.
            // Numbers start at 1, hence n - 1, and at() throws for one beyond the values. An
            // inserted value is not scanned again, so a "$1" within it is left alone.
            std::size_t j = i + 1;
            while (j < sql.size() && std::isdigit(static_cast<unsigned char>(sql[j])))
                ++j;
            const auto n = std::stoul(sql.substr(i + 1, j - i - 1));
            out += inlineValue(st.values.at(n - 1));
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

/// Statements as one DO block, quoted with a tag they do not hold.
std::string doBlock(const std::string& body)
{
    // The first occurrence of the tag in the body would end the block early. An underscore is
    // added until the body lacks it: $r206$, then $r206_$, then $r206__$.
    std::string tag = "$r206$";
    while (body.find(tag) != std::string::npos)
        tag.insert(tag.size() - 1, "_");
    return "DO " + tag + "BEGIN " + body + "END" + tag;
}

} // namespace

// Maps a declared column type by its first word, ignoring case: NUMBER(10,2) becomes
// numeric(10,2), NUMBER(*,2) numeric(38,2), VARCHAR2(20 CHAR) varchar(20), and CHAR without a
// length char(1). DATE becomes a timestamp without fractions because Oracle's DATE holds a time of
// day. A type not listed is returned as written.
std::string serverType(const std::string& oracleType)
{
    const std::string t = upper(oracleType);
    const auto args = typeArguments(t);
    const auto starts = [&](const char* word) { return t.rfind(word, 0) == 0; };
    const auto arg = [&](std::size_t i) { return i < args.size() && !args[i].empty() ? args[i] : std::string(); };
    if (starts("NUMBER") || starts("DECIMAL") || starts("NUMERIC")) {
        if (args.empty() || arg(0) == "*")
            return args.size() > 1 && !arg(1).empty() ? "numeric(38," + arg(1) + ")" : "numeric";
        return "numeric(" + arg(0) + (args.size() > 1 && !arg(1).empty() ? "," + arg(1) : "") + ")";
    }
    if (t == "INTEGER" || t == "INT" || t == "SMALLINT")
        return "numeric(38,0)";
    if (starts("FLOAT") || starts("BINARY_DOUBLE") || starts("BINARY_FLOAT") || t == "REAL")
        return "numeric";
    if (starts("VARCHAR2") || starts("NVARCHAR2") || starts("VARCHAR"))
        return args.empty() || arg(0).empty() ? "text" : "varchar(" + arg(0) + ")";
    if (starts("CHAR") || starts("NCHAR"))
        return "char(" + (args.empty() || arg(0).empty() ? std::string("1") : arg(0)) + ")";
    if (t == "DATE")
        return "timestamp(0) without time zone";
    if (starts("TIMESTAMP"))
        return "timestamp without time zone";
    if (t == "CLOB" || t == "NCLOB" || t == "LONG")
        return "text";
    return oracleType;
}

// Builds the catalogue from one row per column. It relies on the query's order: the columns of a
// table come together, by position, and a change of name closes the table before it.
ServerCatalog readServerCatalog(const CatalogQuery& query)
{
    ServerCatalog out;
    for (const auto& row : query("SELECT upper(current_user)"))
        if (!row.empty() && row[0])
            out.user = *row[0];
    // pg_catalog rather than information_schema: a negative scale (NUMBER(6,-2)) shows there
    // only in the type modifier.
    const auto rows = query(
        "SELECT n.nspname, c.relname, a.attname, t.typname, a.atttypmod, a.attnotnull "
        "FROM pg_catalog.pg_attribute a JOIN pg_catalog.pg_class c ON c.oid = a.attrelid "
        "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace JOIN pg_catalog.pg_type t ON t.oid = a.atttypid "
        "WHERE c.relkind IN ('r', 'v', 'p', 'f', 'm') AND a.attnum > 0 AND NOT a.attisdropped "
        "AND n.nspname NOT IN ('information_schema', 'r206_support', 'oracle') AND n.nspname NOT LIKE 'pg\\_%' "
        "ORDER BY n.nspname, c.relname, a.attnum");
    oradb::CatalogTable table;
    // Hands over the collected table and starts an empty one. With no name yet, as before the
    // first row, it adds nothing.
    const auto flush = [&] {
        if (!table.name.empty())
            out.catalog.add(std::move(table));
        table = {};
    };
    for (const auto& r : rows) {
        if (r.size() < 6 || !r[0] || !r[1] || !r[2])
            continue;
        // A table in schema public is entered under its bare name, any other as schema.table.
        const std::string name = *r[0] == "public" ? *r[1] : *r[0] + "." + *r[1];
        if (name != table.name) {
            flush();
            table.name = name;
        }
        oradb::CatalogColumn c;
        c.name = *r[2];
        const std::string type = r[3].value_or("");
        // -1 is the server's mark for a type declared without a length or precision, so the tests
        // for 4 or more below skip it.
        const long modifier = r[4] ? std::atol(r[4]->c_str()) : -1;
        if (type == "numeric" || type == "int2" || type == "int4" || type == "int8" || type == "float4"
            || type == "float8") {
            c.type = Ty::Number;
            if (type == "numeric" && modifier >= 4) {
                // The server stores precision and scale as (precision << 16 | 11-bit scale) + 4.
                // For numeric(6,-2) the modifier is 395266, so m is 395262: m >> 16 is 6, and the
                // low 11 bits are 2046. The xor with 1024 and the subtraction restore the sign:
                // 2046 ^ 1024 = 1022, minus 1024 = -2.
                const long m = modifier - 4;
                c.precision = static_cast<int>((m >> 16) & 0xffff);
                c.scale = static_cast<int>(((m & 0x7ff) ^ 1024) - 1024);
            }
        } else if (type == "timestamp" || type == "timestamptz" || type == "date") {
            c.type = Ty::Date;
        } else {
            c.type = Ty::Text;
            // The modifier is the declared length plus 4, so varchar(20) arrives as 24. bpchar is
            // the server's name for char(n).
            if ((type == "varchar" || type == "bpchar") && modifier >= 4)
                c.maxLength = static_cast<int>(modifier - 4);
            c.blankPadded = type == "bpchar";
        }
        c.notNull = r[5].value_or("f") == "t";
        table.columns.push_back(std::move(c));
    }
    // No further row follows the last table to close it, so it is added here.
    flush();
    return out;
}

// Reads the catalogue when first asked for. loaded_ is set after the read, so a read that throws
// is tried again at the next call. It takes no lock itself; write() holds mutex_ around its use.
const ServerCatalog& TranslatingWriter::catalog() const
{
    if (!loaded_) {
        catalog_ = readServerCatalog(query_);
        loaded_ = true;
    }
    return catalog_;
}

ServerStatement TranslatingWriter::write(std::string_view oracleSql, const db::Bindings& bindings) const
{
    // Held for the whole translation, since the context in translate() points into catalog_ and a
    // reload would replace it underneath.
    std::lock_guard lock(mutex_);
    try {
        try {
            return translate(oracleSql, bindings);
        } catch (const DatabaseError& e) {
            // A table made since the catalogue was read (by another connection, or by a
            // statement the writer passed through): read it again once.
            if (e.code() != 942 || !query_)
                throw;
            // This retry runs inside the handler, so a second ORA-00942 is not caught here again
            // but reaches the outer catch, which passes the statement through. That limits it to
            // one reload per statement.
            loaded_ = false;
            return translate(oracleSql, bindings);
        }
    } catch (const DatabaseError& e) {
        // A name the Oracle front end does not know (a table of the server's own catalogue,
        // one of its functions): the server's own statement. A name it lacks too is its
        // ORA-00942 or ORA-00904 then.
        if (e.code() != 942 && e.code() != 904 && e.code() != 1008)
            throw;
        // (A ":name" the statement does not bind may be the server's "::type" cast.)
        ServerStatement out = PassThroughWriter().write(oracleSql, bindings);
        // For an unknown name the front end's message travels with the statement; for ORA-01008 it
        // is left out.
        if (e.code() != 1008)
            out.oracleError = e.what();
        return out;
    }
}

// Makes one attempt at a translation, without retrying. Errors leave it as DatabaseError, and
// write() decides which of them mean a reload or a pass-through; others, such as ORA-00957 or
// ORA-03001 raised below, reach the caller.
ServerStatement TranslatingWriter::translate(std::string_view oracleSql, const db::Bindings& bindings) const
{
    oradb::ast::StatementP statement;
    try {
        statement = oradb::parseStatement(oracleSql);
    } catch (const DatabaseError& e) {
        // Not Oracle's syntax (ORA-00900 to ORA-00999; a quote or comment the Oracle lexer
        // does not close, ORA-01740 to ORA-01756; what the engine does not implement,
        // ORA-03001): the server's own statement. What the parser refuses for another reason
        // (a precision out of range, too deep, a block's error) is Oracle's error.
        const int code = e.code();
        if (!(code >= 900 && code <= 999) && !(code >= 1740 && code <= 1756) && code != 3001)
            throw;
        // The server's own statement may create or change tables, so the catalogue is read again
        // next time. Without query_ there is nothing to read it from, so it is kept.
        if (query_)
            loaded_ = false;
        return PassThroughWriter().write(oracleSql, bindings);
    }
    // The context keeps a pointer to this copy, so it has to outlive the translate calls below.
    const std::string text(oracleSql);
    const ServerCatalog& server = catalog();
    oradb::TranslateContext ctx;
    ctx.catalog = &server.catalog;
    ctx.user = server.user;
    ctx.sqlText = &text;
    ctx.dialect = oradb::Dialect::PostgreSQL;
    // The types go in before translation because the front end works with them, while the values
    // are attached only afterwards, once the parameter order is known.
    for (const auto& b : bindings)
        ctx.bindTypes[bindingName(b.name)] = typeOfValue(b.value);

    ServerStatement out;
    const auto& st = *statement;
    switch (st.kind) {
    case StatementKind::Select:
    case StatementKind::Insert:
    case StatementKind::Update:
    case StatementKind::Delete: {
        const oradb::Translation t = st.kind == StatementKind::Select ? oradb::translateQuery(*st.query, ctx)
                                                                      : oradb::translateDml(st, ctx);
        out.sql = t.sql;
        for (const auto& c : t.columns)
            out.columnNames.push_back(c.name);
        bindParameters(t.params, bindings, out);
        return out;
    }
    case StatementKind::CreateTable: {
        if (st.globalTemporary)
            break; // the session tables are the driver's own
        // A bare name belongs to the connected user: EMP for user SCOTT becomes SCOTT.EMP. The key
        // therefore has a schema before its first dot, which the CREATE SCHEMA below cuts out.
        const std::string key = st.table.size() == 1 ? server.user + "." + st.table[0] : joined(st.table);
        std::string sql = "CREATE TABLE " + oradb::tableIdentifier(key, oradb::Dialect::PostgreSQL) + " (";
        std::set<std::string> seen;
        for (std::size_t i = 0; i < st.columnDefs.size(); ++i) {
            const auto& c = st.columnDefs[i];
            // insert() reports false for a name already seen, which is Oracle's ORA-00957.
            if (!seen.insert(c.name).second)
                ora::raise<957>();
            sql += (i ? ", " : "") + oradb::quoteIdentifier(c.name) + " " + serverType(c.type);
            if (c.defaultValue) {
                // Only literals are taken: a number, a number with a sign (two nodes, so -1 is put
                // together from both), or a string. DEFAULT NULL adds no clause, as a column
                // without a default is NULL anyway.
                const auto& d = *c.defaultValue;
                if (d.kind == oradb::ast::ExprKind::Number)
                    sql += " DEFAULT " + d.text;
                else if (d.kind == oradb::ast::ExprKind::Unary && d.args[0]->kind == oradb::ast::ExprKind::Number)
                    sql += " DEFAULT " + d.text + d.args[0]->text;
                else if (d.kind == oradb::ast::ExprKind::String)
                    sql += " DEFAULT " + literal(d.text);
                else if (d.kind != oradb::ast::ExprKind::Null)
                    ora::raise<3001>("DEFAULT other than a literal");
            }
            if (c.notNull)
                sql += " NOT NULL";
            if (c.primaryKey)
                sql += " PRIMARY KEY";
            if (c.unique)
                sql += " UNIQUE";
        }
        const auto keyList = [](const std::vector<std::string>& cols) {
            std::string s;
            for (const auto& c : cols)
                s += (s.empty() ? "" : ", ") + oradb::quoteIdentifier(c);
            return s;
        };
        // Keys declared for the table as a whole may span several columns, so they follow the
        // column list; those declared on a column were written with it above.
        for (const auto& k : st.primaryKeys)
            sql += ", PRIMARY KEY (" + keyList(k) + ")";
        for (const auto& u : st.uniques)
            sql += ", UNIQUE (" + keyList(u) + ")";
        // The schema too, as the embedded engine needs none made first.
        out.sql = doBlock("CREATE SCHEMA IF NOT EXISTS " + oradb::quoteIdentifier(key.substr(0, key.find('.'))) + "; "
                          + sql + "); ");
        // Makes the next translation read the catalogue again, so that it can find the new table.
        if (query_)
            loaded_ = false;
        return out;
    }
    case StatementKind::DropTable: {
        // The same naming rule as in CREATE TABLE, so a bare name drops the table that statement
        // made.
        const std::string key = st.table.size() == 1 ? server.user + "." + st.table[0] : joined(st.table);
        out.sql = "DROP TABLE " + oradb::tableIdentifier(key, oradb::Dialect::PostgreSQL);
        if (query_)
            loaded_ = false;
        return out;
    }
    case StatementKind::AlterSession:
        if (upper(st.option) == "NLS_DATE_FORMAT") {
            // The format is sent as a parameter and needs no quoting. The final false keeps the
            // setting for the session and not just the transaction; ora_date_format() reads it
            // from there. Other session options go through unchanged.
            out.sql = "SELECT set_config('r206.nls_date_format', $1, false)";
            out.values.emplace_back(st.optionValue);
            out.types.push_back(0);
            return out;
        }
        break;
    case StatementKind::Block:
    case StatementKind::Call: {
        // A DO block takes no parameters: the bound values are written into its text.
        std::string body;
        std::vector<const oradb::ast::Statement*> inner;
        // A CALL on its own is handled as a block of one statement.
        if (st.kind == StatementKind::Call)
            inner.push_back(&st);
        for (const auto& s : st.body)
            inner.push_back(s.get());
        for (const auto* s : inner) {
            // Each inner statement is translated by itself and numbers its parameters from $1, so
            // its values are kept apart and written in before the next one is added.
            ServerStatement part;
            std::string sql;
            // Oracle's NULL statement does nothing and is dropped; a block of nothing else becomes
            // an empty BEGIN END, which PL/pgSQL accepts.
            if (s->kind == StatementKind::Null)
                continue;
            if (s->kind == StatementKind::Call) {
                std::string name = joined(s->callName);
                // A routine known under the name as written keeps it. Otherwise a one-part name
                // always gets the user's schema, and a two-part name gets it only if that makes a
                // known routine: PKG.PROC becomes SCOTT.PKG.PROC, or stays as it is.
                if (!oradb::findRoutine(name) && s->callName.size() < 3
                    && (s->callName.size() == 1 || oradb::findRoutine(server.user + "." + name)))
                    name = server.user + "." + name;
                const oradb::Translation t = oradb::translateValues(s->callArgs, ctx);
                bindParameters(t.params, bindings, part);
                // translateValues() returns the arguments as a SELECT list; cutting off the
                // leading "SELECT " leaves what goes between the parentheses, so this depends on
                // its text starting exactly that way. PERFORM runs the function and discards its
                // result.
                sql = "PERFORM " + oradb::tableIdentifier(name, oradb::Dialect::PostgreSQL) + "("
                      + t.sql.substr(std::string_view("SELECT ").size()) + ")";
            } else if (s->kind == StatementKind::Insert || s->kind == StatementKind::Update
                       || s->kind == StatementKind::Delete) {
                const oradb::Translation t = oradb::translateDml(*s, ctx);
                bindParameters(t.params, bindings, part);
                sql = t.sql;
            } else if (s->kind == StatementKind::Commit || s->kind == StatementKind::Rollback) {
                // (A DO block run outside a transaction ends its own.)
                sql = s->kind == StatementKind::Commit ? "COMMIT" : "ROLLBACK";
            } else {
                ora::raise<3001>("this statement in a block on a server");
            }
            body += withValues(sql, part) + "; ";
        }
        out.sql = doBlock(body);
        return out;
    }
    default:
        break;
    }
    // Roles, transactions, session tables: the server's (and the driver's) own.
    return PassThroughWriter().write(oracleSql, bindings);
}

} // namespace r206::pgdb
