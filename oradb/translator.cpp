#include "oradb/translator.h"

#include "common/errors.h"
#include "oradb/routines.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <set>

namespace r206::oradb {

namespace {

// SQLite reads a whole number (also signed or in parentheses) in GROUP BY and ORDER BY as a
// select-list position; Oracle reads it there as a constant.
bool readAsPosition(const std::string& sql)
{
    return !sql.empty() && sql.find_first_of("0123456789") != std::string::npos
        && sql.find_first_not_of("0123456789()+- ") == std::string::npos;
}

} // namespace

using namespace ast;

namespace {

// "prefix" followed by a number (written so that GCC 12's -Wrestrict stays quiet).
[[maybe_unused]] std::string numbered(const char* prefix, long long n)
{
    std::string out(prefix);
    out += std::to_string(n);
    return out;
}

[[noreturn]] void fail(const std::string& text) { throw DatabaseError(text); }

std::string upper(std::string s)
{
    for (auto& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string joinNames(const std::vector<std::string>& names, const char* sep = ".")
{
    std::string out;
    for (const auto& n : names) {
        if (!out.empty()) out += sep;
        out += n;
    }
    return out;
}

std::string quotedNames(const std::vector<std::string>& names)
{
    std::string out;
    for (const auto& n : names) {
        if (!out.empty()) out += ".";
        out += "\"" + n + "\"";
    }
    return out;
}

std::string literal(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

std::string typeName(Ty t)
{
    switch (t) {
    case Ty::Number: return "NUMBER";
    case Ty::Date: return "DATE";
    case Ty::Bool: return "BOOLEAN";
    default: return "CHAR";
    }
}

[[noreturn]] void inconsistent(Ty expected, Ty got)
{
    fail("ORA-00932: inconsistent datatypes: expected " + typeName(expected) + " got " + typeName(got));
}

} // namespace

std::string quoteIdentifier(const std::string& name)
{
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

Ty typeOfDeclared(const std::string& declared)
{
    const std::string t = upper(declared);
    if (t.rfind("DATE", 0) == 0 || t.rfind("TIMESTAMP", 0) == 0) return Ty::Date;
    if (t.find("CHAR") != std::string::npos || t.find("CLOB") != std::string::npos || t.find("TEXT") != std::string::npos)
        return Ty::Text;
    if (t.empty()) return Ty::Text;
    return Ty::Number;
}

void limitsOfDeclared(const std::string& declared, int& scale, int& maxLength)
{
    scale = -1;
    maxLength = 0;
    const std::string t = upper(declared);
    const auto open = t.find('(');
    std::vector<int> numbers;
    if (open != std::string::npos) {
        std::size_t i = open + 1;
        while (i < t.size() && t[i] != ')') {
            if (std::isdigit(static_cast<unsigned char>(t[i]))) {
                int n = 0;
                while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])) && n < 100000) n = n * 10 + (t[i++] - '0');
                numbers.push_back(n);
            } else {
                ++i;
            }
        }
    }
    const std::string base = t.substr(0, open);
    if (base == "INTEGER" || base == "INT" || base == "SMALLINT") scale = 0;
    else if ((base == "NUMBER" || base == "NUMERIC" || base == "DECIMAL") && !numbers.empty())
        scale = numbers.size() > 1 ? numbers[1] : 0;
    else if ((base == "VARCHAR2" || base == "VARCHAR" || base == "CHAR" || base == "NVARCHAR2") && !numbers.empty())
        maxLength = numbers[0];
}

db::ColumnType toColumnType(Ty type)
{
    switch (type) {
    case Ty::Number: return db::ColumnType::Number;
    case Ty::Date: return db::ColumnType::Date;
    default: return db::ColumnType::Text;
    }
}

void Catalog::load(sqlite3* db)
{
    tables_.clear();
    indexes_.clear();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT type, name FROM sqlite_master WHERE type IN ('table','view','index')", -1, &st, nullptr) != SQLITE_OK)
        fail(std::string("ORA-00604: error occurred at recursive SQL level 1: ") + sqlite3_errmsg(db));
    std::vector<std::string> names;
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::string type = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        if (type == "index") indexes_[upper(name)] = true;
        else if (name.rfind("sqlite_", 0) != 0) names.push_back(name);
    }
    sqlite3_finalize(st);
    for (const auto& name : names) {
        CatalogTable table;
        table.name = name;
        std::string pragma = "PRAGMA table_info(" + quoteIdentifier(name) + ")";
        if (sqlite3_prepare_v2(db, pragma.c_str(), -1, &st, nullptr) != SQLITE_OK) continue;
        while (sqlite3_step(st) == SQLITE_ROW) {
            CatalogColumn c;
            c.name = upper(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
            const unsigned char* declared = sqlite3_column_text(st, 2);
            c.type = typeOfDeclared(declared ? reinterpret_cast<const char*>(declared) : "");
            c.notNull = sqlite3_column_int(st, 3) != 0;
            limitsOfDeclared(declared ? reinterpret_cast<const char*>(declared) : "", c.scale, c.maxLength);
            table.columns.push_back(std::move(c));
        }
        sqlite3_finalize(st);
        tables_[upper(name)] = std::move(table);
    }
}

const CatalogTable* Catalog::find(const std::string& name) const
{
    auto it = tables_.find(name);
    return it == tables_.end() ? nullptr : &it->second;
}

namespace {

struct T {
    std::string sql;
    Ty type = Ty::Null;
    bool isColumn = false;      // a plain column reference
};

struct ColInfo {
    std::string name;
    Ty type = Ty::Null;
    std::string sql;            // how a reference to it is written
};

struct Source {
    std::string alias;          // what qualifiers match (upper)
    std::string tableKey;       // catalogue key, empty for derived tables
    std::string sqlAlias;       // generated alias in the emitted statement
    std::string fromSql;        // "table AS alias" or "(subquery) AS alias"
    std::vector<ColInfo> cols;
    bool isTable = false;
    // (+) outer join bookkeeping
    std::vector<ExprP> onConds;
    std::set<std::size_t> deps;
};

struct Scope {
    std::vector<Source> sources;
    const Scope* parent = nullptr;
    bool aggregatesAllowed = false;
};

struct Resolved {
    const Source* source = nullptr;
    std::size_t sourceIndex = 0;
    const Scope* scope = nullptr;
    std::size_t col = 0;
    bool rowid = false;
};

const std::set<std::string>& aggregates()
{
    static const std::set<std::string> names = {"COUNT", "SUM", "AVG", "MIN", "MAX"};
    return names;
}

class Translator {
public:
    explicit Translator(const TranslateContext& context) : ctx_(context) {}

    Translation query(const Query& q)
    {
        auto r = compound(q, nullptr);
        Translation out;
        out.sql = std::move(r.sql);
        for (auto& c : r.cols)
            out.columns.push_back({c.name, toColumnType(c.type)});
        finish(out);
        return out;
    }

    Translation values(const std::vector<ExprP>& list)
    {
        Scope scope;
        Translation out;
        out.sql = "SELECT ";
        for (std::size_t i = 0; i < list.size(); ++i) {
            T v = value(*list[i], scope);
            if (i) out.sql += ", ";
            out.sql += v.sql;
            out.columns.push_back({numbered("C", i + 1), toColumnType(v.type)});
        }
        finish(out);
        return out;
    }

    Translation dml(const Statement& st)
    {
        Translation out;
        const CatalogTable* table = findTable(st.table);
        if (!table) fail("ORA-00942: table or view does not exist");
        const std::string tableSql = quoteIdentifier(table->name);
        if (st.kind == StatementKind::Insert) {
            std::vector<const CatalogColumn*> targets;
            if (st.columns.empty()) {
                for (auto& c : table->columns) targets.push_back(&c);
            } else {
                for (auto& name : st.columns) {
                    auto it = std::find_if(table->columns.begin(), table->columns.end(),
                                           [&](const CatalogColumn& c) { return c.name == name; });
                    if (it == table->columns.end()) fail("ORA-00904: \"" + name + "\": invalid identifier");
                    for (auto* seen : targets)
                        if (seen->name == name) fail("ORA-00957: duplicate column name");
                    targets.push_back(&*it);
                }
            }
            std::string cols;
            for (auto* c : targets) cols += (cols.empty() ? "" : ", ") + quoteIdentifier(c->name);
            out.sql = "INSERT INTO " + tableSql + " (" + cols + ") ";
            if (st.query) {
                auto r = compound(*st.query, nullptr);
                if (r.cols.size() > targets.size()) fail("ORA-00913: too many values");
                if (r.cols.size() < targets.size()) fail("ORA-00947: not enough values");
                std::string list;
                for (std::size_t i = 0; i < targets.size(); ++i) {
                    T v{numbered("q.c", i + 1), r.cols[i].type};
                    list += (i ? ", " : "") + assign(v, *targets[i], table->name).sql;
                }
                out.sql += "SELECT " + list + " FROM (" + r.sql + ") AS q";
            } else {
                if (st.values.size() > targets.size()) fail("ORA-00913: too many values");
                if (st.values.size() < targets.size()) fail("ORA-00947: not enough values");
                Scope scope;
                std::string list;
                for (std::size_t i = 0; i < targets.size(); ++i)
                    list += (i ? ", " : "") + assign(value(*st.values[i], scope), *targets[i], table->name).sql;
                out.sql += "VALUES (" + list + ")";
            }
        } else {
            Scope scope;
            Source s;
            s.alias = st.alias.empty() ? st.table.back() : st.alias;
            s.tableKey = upper(table->name);
            s.sqlAlias = "s0";
            s.isTable = true;
            for (auto& c : table->columns) s.cols.push_back({c.name, c.type, "s0." + quoteIdentifier(c.name)});
            scope.sources.push_back(std::move(s));
            if (st.kind == StatementKind::Update) {
                out.isUpdate = true;
                out.sql = "UPDATE " + tableSql + " AS s0 SET ";
                std::set<std::string> seen;
                for (std::size_t i = 0; i < st.assignments.size(); ++i) {
                    const auto& a = st.assignments[i];
                    auto it = std::find_if(table->columns.begin(), table->columns.end(),
                                           [&](const CatalogColumn& c) { return c.name == a.column; });
                    if (it == table->columns.end()) fail("ORA-00904: \"" + a.column + "\": invalid identifier");
                    if (!seen.insert(a.column).second) fail("ORA-00957: duplicate column name");
                    out.sql += (i ? ", " : "") + quoteIdentifier(a.column) + " = "
                               + assign(value(*a.value, scope), *it, table->name).sql;
                }
            } else {
                out.sql = "DELETE FROM " + tableSql + " AS s0";
            }
            if (st.where) out.sql += " WHERE " + condition(*st.where, scope).sql;
        }
        finish(out);
        return out;
    }

private:
    const TranslateContext& ctx_;
    std::vector<std::string> params_;
    std::map<std::string, RoutineUse> routines_;
    int aliasCounter_ = 0;
    int aggregateSeen_ = 0;
    bool rownumAllowed_ = false;    // translating a select-list item of the current block

    struct Result {
        std::string sql;
        std::vector<ColInfo> cols;
        bool hasOrder = false;
    };

    void finish(Translation& out)
    {
        out.params = params_;
        for (auto& [name, use] : routines_) out.routines.push_back(use);
    }

    const CatalogTable* findTable(const std::vector<std::string>& name) const
    {
        if (name.size() == 1) {
            if (auto* t = ctx_.catalog->find(name[0])) return t;
            return ctx_.catalog->find(ctx_.user + "." + name[0]);
        }
        if (name.size() == 2) {
            if (auto* t = ctx_.catalog->find(name[0] + "." + name[1])) return t;
            if (name[0] == ctx_.user) return ctx_.catalog->find(name[1]);
        }
        return nullptr;
    }

    // ---------------- conversions ----------------

    T toNumber(T v)
    {
        switch (v.type) {
        case Ty::Number: case Ty::Null: return v;
        case Ty::Text: return {"ora_to_number(" + v.sql + ")", Ty::Number};
        case Ty::Date: inconsistent(Ty::Number, Ty::Date);
        case Ty::Bool: fail("ORA-00920: invalid relational operator");
        }
        return v;
    }
    T toText(T v)
    {
        switch (v.type) {
        case Ty::Text: case Ty::Null: return v;
        case Ty::Number: return {"ora_num_to_text(" + v.sql + ")", Ty::Text};
        case Ty::Date: return {"ora_date_to_text(" + v.sql + ")", Ty::Text};
        case Ty::Bool: fail("ORA-00920: invalid relational operator");
        }
        return v;
    }
    T toDate(T v)
    {
        switch (v.type) {
        case Ty::Date: case Ty::Null: return v;
        case Ty::Text: return {"ora_text_to_date(" + v.sql + ")", Ty::Date};
        case Ty::Number: inconsistent(Ty::Date, Ty::Number);
        case Ty::Bool: fail("ORA-00920: invalid relational operator");
        }
        return v;
    }
    T convert(T v, Ty target)
    {
        switch (target) {
        case Ty::Number: return toNumber(std::move(v));
        case Ty::Text: return toText(std::move(v));
        case Ty::Date: return toDate(std::move(v));
        default: return v;
        }
    }
    // Assignment to a column: Oracle converts to the column's type, rounds to the column's
    // scale, refuses texts longer than the column (ORA-12899); '' is never stored.
    T assign(T v, const CatalogColumn& column, const std::string& table)
    {
        const Ty target = column.type;
        T out = convert(std::move(v), target);
        out.type = target;
        if (out.sql == "NULL") return out;
        if (target == Ty::Number && column.scale >= 0 && out.sql.find_first_not_of("0123456789-") != std::string::npos)
            out.sql = "ora_round_num(" + out.sql + ", " + std::to_string(column.scale) + ")";
        if (target == Ty::Text) {
            if (column.maxLength > 0) {
                std::string name;
                std::size_t start = 0;
                for (;;) {
                    auto dot = table.find('.', start);
                    name += "\"" + table.substr(start, dot - start) + "\".";
                    if (dot == std::string::npos) break;
                    start = dot + 1;
                }
                name += "\"" + column.name + "\"";
                out.sql = "ora_check_length(" + out.sql + ", " + std::to_string(column.maxLength) + ", " + literal(name) + ")";
            } else if (out.sql.front() != '\'') {
                out.sql = "NULLIF(" + out.sql + ", '')";
            }
        }
        return out;
    }
    // Brings two operands of a comparison to one type, as Oracle's implicit conversion does.
    void coerce(T& a, T& b)
    {
        if (a.type == b.type || a.type == Ty::Null || b.type == Ty::Null) return;
        if (a.type == Ty::Bool || b.type == Ty::Bool) fail("ORA-00920: invalid relational operator");
        if (a.type == Ty::Number && b.type == Ty::Text) b = toNumber(b);
        else if (a.type == Ty::Text && b.type == Ty::Number) a = toNumber(a);
        else if (a.type == Ty::Date && b.type == Ty::Text) b = toDate(b);
        else if (a.type == Ty::Text && b.type == Ty::Date) a = toDate(a);
        else inconsistent(a.type, b.type);
    }

    // ---------------- expressions ----------------

    T value(const Expr& e, const Scope& scope)
    {
        T v = expr(e, scope);
        if (v.type == Ty::Bool) fail("ORA-00936: missing expression");
        return v;
    }

    T condition(const Expr& e, const Scope& scope)
    {
        T v = expr(e, scope);
        if (v.type != Ty::Bool) fail("ORA-00920: invalid relational operator");
        return v;
    }

    std::string bind(const std::string& name, Ty& type)
    {
        auto it = ctx_.bindTypes.find(name);
        if (it == ctx_.bindTypes.end()) fail("ORA-01008: not all variables bound");
        type = it->second;
        auto pos = std::find(params_.begin(), params_.end(), name);
        std::size_t index = static_cast<std::size_t>(pos - params_.begin());
        if (pos == params_.end()) params_.push_back(name);
        return numbered("?", index + 1);
    }

    // A numeric literal as SQLite reads it: "2.50" → "2.5", "2.0" → "2" (an integer, as
    // Oracle's NUMBER holds it), ".5" → "0.5".
    static std::string numberLiteral(const std::string& text)
    {
        std::size_t end = text.size();
        if (text.find_first_of("eE") == std::string::npos && text.find('.') != std::string::npos) {
            while (end > 0 && text[end - 1] == '0') --end;
            if (end > 0 && text[end - 1] == '.') --end;
        }
        std::string out;
        out.reserve(end + 1);
        if (end == 0 || text[0] == '.') out.push_back('0');
        out.append(text, 0, end);
        return out;
    }

    T expr(const Expr& e, const Scope& scope)
    {
        switch (e.kind) {
        case ExprKind::Number: return {numberLiteral(e.text), Ty::Number};
        case ExprKind::String: return {literal(e.text), Ty::Text};
        case ExprKind::Null: return {"NULL", Ty::Null};
        case ExprKind::Bind: {
            Ty t = Ty::Null;
            std::string s = bind(e.text, t);
            return {s, t};
        }
        case ExprKind::Name: return name(e, scope);
        case ExprKind::Call: return call(e, scope);
        case ExprKind::Unary: {
            T v = toNumber(value(*e.args[0], scope));
            if (v.type == Ty::Null) v.type = Ty::Number;
            // A unary plus changes nothing; it stays only on a bare number, which must not
            // turn into a select-list position.
            if (e.text == "+" && e.args[0]->kind != ExprKind::Number)
                return {v.sql, Ty::Number};
            return {"(" + e.text + v.sql + ")", Ty::Number};
        }
        case ExprKind::Binary: return binary(e, scope);
        case ExprKind::Compare: {
            T a = value(*e.args[0], scope), b = value(*e.args[1], scope);
            coerce(a, b);
            return {"(" + a.sql + " " + e.text + " " + b.sql + ")", Ty::Bool};
        }
        case ExprKind::And:
        case ExprKind::Or: {
            std::string s = "(";
            for (std::size_t i = 0; i < e.args.size(); ++i) {
                if (i) s += e.kind == ExprKind::And ? " AND " : " OR ";
                s += condition(*e.args[i], scope).sql;
            }
            return {s + ")", Ty::Bool};
        }
        case ExprKind::Not: return {"(NOT " + condition(*e.args[0], scope).sql + ")", Ty::Bool};
        case ExprKind::IsNull: {
            T a = value(*e.args[0], scope);
            return {"(" + a.sql + (e.negated ? " IS NOT NULL)" : " IS NULL)"), Ty::Bool};
        }
        case ExprKind::Between: {
            T a = value(*e.args[0], scope), lo = value(*e.args[1], scope), hi = value(*e.args[2], scope);
            T a2 = a;
            coerce(a, lo);
            coerce(a2, hi);
            if (a.sql != a2.sql) {
                return {"(" + std::string(e.negated ? "NOT " : "") + "(" + a.sql + " >= " + lo.sql + " AND " + a2.sql
                            + " <= " + hi.sql + "))", Ty::Bool};
            }
            return {"(" + a.sql + (e.negated ? " NOT" : "") + " BETWEEN " + lo.sql + " AND " + hi.sql + ")", Ty::Bool};
        }
        case ExprKind::InList: {
            T a = value(*e.args[0], scope);
            std::vector<T> items;
            Ty target = a.type;
            for (std::size_t i = 1; i < e.args.size(); ++i) {
                items.push_back(value(*e.args[i], scope));
                Ty it = items.back().type;
                if (target == Ty::Null) target = it;
                else if (target == Ty::Text && (it == Ty::Number || it == Ty::Date)) target = it;
            }
            if (target != Ty::Null) a = convert(a, target);
            std::string s = "(" + a.sql + (e.negated ? " NOT IN (" : " IN (");
            for (std::size_t i = 0; i < items.size(); ++i) {
                T v = target == Ty::Null ? items[i] : convert(items[i], target);
                s += (i ? ", " : "") + v.sql;
            }
            return {s + "))", Ty::Bool};
        }
        case ExprKind::InQuery: {
            T a = value(*e.args[0], scope);
            auto r = compound(*e.query, &scope);
            if (r.cols.size() != 1) fail(r.cols.size() > 1 ? "ORA-00913: too many values" : "ORA-00947: not enough values");
            T c{"c1", r.cols[0].type};
            coerce(a, c);
            std::string sub = c.sql == "c1" ? r.sql : "SELECT " + c.sql + " FROM (" + r.sql + ")";
            return {"(" + a.sql + (e.negated ? " NOT IN (" : " IN (") + sub + "))", Ty::Bool};
        }
        case ExprKind::Exists: {
            auto r = compound(*e.query, &scope);
            return {"(EXISTS (" + r.sql + "))", Ty::Bool};
        }
        case ExprKind::Like: {
            T a = toText(value(*e.args[0], scope));
            T p = toText(value(*e.args[1], scope));
            std::string s = "ora_like(" + a.sql + ", " + p.sql;
            if (e.args.size() > 2) s += ", " + toText(value(*e.args[2], scope)).sql;
            s += ")";
            return {e.negated ? "(NOT " + s + ")" : s, Ty::Bool};
        }
        case ExprKind::Case: return caseExpr(e, scope);
        case ExprKind::SubQuery: {
            auto r = compound(*e.query, &scope);
            if (r.cols.size() != 1) fail("ORA-00913: too many values");
            // SQLite answers a scalar subquery's first row; Oracle refuses a second one.
            return {"(SELECT ora_single_row(c1) FROM (" + r.sql + "))", r.cols[0].type};
        }
        case ExprKind::Quantified: fail("ORA-03001: unimplemented feature: ANY and ALL comparisons");
        }
        fail("ORA-00936: missing expression");
    }

    // The operands of a left-associative chain such as a + b - c, in order, with the
    // operator before each (none before the first). Walks the tree's left spine without
    // recursion.
    static std::vector<std::pair<std::string, const Expr*>> chain(const Expr& e, bool (*member)(const std::string&))
    {
        std::vector<std::pair<std::string, const Expr*>> links;
        const Expr* x = &e;
        while (x->kind == ExprKind::Binary && member(x->text)) {
            links.emplace_back(x->text, x->args[1].get());
            x = x->args[0].get();
        }
        links.emplace_back("", x);
        std::reverse(links.begin(), links.end());
        return links;
    }
    static constexpr std::size_t kMaxArguments = 100;
    static bool isConcat(const std::string& op) { return op == "||"; }
    static bool isAdditive(const std::string& op) { return op == "+" || op == "-"; }
    static bool isMultiplicative(const std::string& op) { return op == "*" || op == "/"; }

    // Chains are written flat, so that a long chain nests the translated statement no deeper
    // than one operation: a || b || c as one variadic ora_concat, a + b - c and a * b * c as
    // SQLite's own left-associative operators, a / b / c as one variadic ora_div.
    T binary(const Expr& e, const Scope& scope)
    {
        if (e.text == "||") {
            std::string s = "ora_concat(";
            std::size_t count = 0;
            for (const auto& [op, operand] : chain(e, isConcat)) {
                T v = value(*operand, scope);
                // ora_concat writes a number as TO_CHAR does; only dates need converting.
                if (v.type != Ty::Number) v = toText(std::move(v));
                // SQLite takes at most 127 arguments: every 100 operands nest one call deeper.
                if (count > 0 && count % kMaxArguments == 0) s = "ora_concat(" + s + ")";
                s += (count ? ", " : "") + v.sql;
                ++count;
            }
            return {s + ")", Ty::Text};
        }
        if (isMultiplicative(e.text)) {
            std::string s;
            bool openDivision = false;
            std::size_t divisors = 0;
            for (const auto& [op, operand] : chain(e, isMultiplicative)) {
                const std::string v = toNumber(value(*operand, scope)).sql;
                if (op.empty()) {
                    s = v;
                } else if (op == "/") {
                    if (openDivision && divisors < kMaxArguments) {
                        s += ", " + v;
                        ++divisors;
                    } else {
                        // SQLite takes at most 127 arguments: every 100 divisors nest one call.
                        if (openDivision) s += ")";
                        s = "ora_div(" + s + ", " + v;
                        divisors = 1;
                    }
                    openDivision = true;
                } else {
                    if (openDivision) s += ")";
                    openDivision = false;
                    s += " * " + v;
                }
            }
            if (openDivision) s += ")";
            return {"(" + s + ")", Ty::Number};
        }
        // + and -: numbers, or date arithmetic
        std::string s;
        Ty result = Ty::Null;
        for (const auto& [op, operand] : chain(e, isAdditive)) {
            T b = value(*operand, scope);
            if (b.type == Ty::Text) b = toNumber(b);
            if (op.empty()) {
                s = b.sql;
                result = b.type;
                continue;
            }
            const Ty a = result;
            if (a == Ty::Date && b.type == Ty::Date) {
                if (op == "+") fail("ORA-00975: date + date not allowed");
                result = Ty::Number;
            } else if (a == Ty::Date) {
                result = Ty::Date;
            } else if (b.type == Ty::Date) {
                if (op == "-") inconsistent(Ty::Number, Ty::Date);
                result = Ty::Date;
            } else {
                result = Ty::Number;
            }
            s += " " + op + " " + b.sql;
        }
        return {"(" + s + ")", result};
    }

    T caseExpr(const Expr& e, const Scope& scope)
    {
        std::size_t i = 0;
        T operand;
        if (e.hasOperand) operand = value(*e.args[i++], scope);
        std::size_t pairsEnd = e.args.size() - (e.hasElse ? 1 : 0);
        std::vector<std::pair<std::string, T>> branches;
        Ty result = Ty::Null;
        for (; i + 1 < pairsEnd + 1 && i < pairsEnd; i += 2) {
            std::string when;
            if (e.hasOperand) {
                T a = operand, w = value(*e.args[i], scope);
                coerce(a, w);
                when = "(" + a.sql + " = " + w.sql + ")";
            } else {
                when = condition(*e.args[i], scope).sql;
            }
            T then = value(*e.args[i + 1], scope);
            if (result == Ty::Null) result = then.type;
            else if (then.type != Ty::Null && then.type != result) inconsistent(result, then.type);
            branches.emplace_back(when, then);
        }
        T otherwise{"NULL", Ty::Null};
        if (e.hasElse) {
            otherwise = value(*e.args.back(), scope);
            if (result == Ty::Null) result = otherwise.type;
            else if (otherwise.type != Ty::Null && otherwise.type != result) inconsistent(result, otherwise.type);
        }
        std::string s = "(CASE";
        for (auto& [when, then] : branches) s += " WHEN " + when + " THEN " + then.sql;
        if (e.hasElse) s += " ELSE " + otherwise.sql;
        return {s + " END)", result};
    }

    // ---------------- names ----------------

    // Finds a column by its name chain in the scope and its parents. nullopt-like: source null.
    Resolved resolve(const std::vector<std::string>& names, const Scope& scope, bool& qualifierFound) const
    {
        qualifierFound = false;
        Resolved r;
        for (const Scope* s = &scope; s; s = s->parent) {
            if (names.size() == 1) {
                const Source* hit = nullptr;
                for (std::size_t i = 0; i < s->sources.size(); ++i) {
                    const auto& src = s->sources[i];
                    for (std::size_t c = 0; c < src.cols.size(); ++c) {
                        if (src.cols[c].name == names[0]) {
                            if (hit) fail("ORA-00918: column ambiguously defined");
                            hit = &src;
                            r = {&src, i, s, c, false};
                        }
                    }
                }
                if (hit) return r;
                if (names[0] == "ROWID" && s->sources.size() == 1 && s->sources[0].isTable)
                    return {&s->sources[0], 0, s, 0, true};
            } else if (names.size() <= 3) {
                const Source* hit = nullptr;
                for (std::size_t i = 0; i < s->sources.size(); ++i) {
                    const auto& src = s->sources[i];
                    bool match = names.size() == 2 ? src.alias == names[0]
                                                   : (src.tableKey == names[0] + "." + names[1] && src.alias == names[1]);
                    if (!match) continue;
                    if (hit) fail("ORA-00918: column ambiguously defined");
                    hit = &src;
                    qualifierFound = true;
                    const std::string& col = names.back();
                    if (col == "ROWID" && src.isTable) {
                        r = {&src, i, s, 0, true};
                        continue;
                    }
                    bool found = false;
                    for (std::size_t c = 0; c < src.cols.size(); ++c) {
                        if (src.cols[c].name == col) {
                            if (found) fail("ORA-00918: column ambiguously defined");
                            found = true;
                            r = {&src, i, s, c, false};
                        }
                    }
                    if (!found) r = {};
                }
                if (hit) return r;
            }
        }
        return r;
    }

    static std::string invalidName(const std::vector<std::string>& names)
    {
        return "ORA-00904: " + quotedNames(names) + ": invalid identifier";
    }

    T name(const Expr& e, const Scope& scope)
    {
        bool qualifierFound = false;
        Resolved r = resolve(e.names, scope, qualifierFound);
        if (r.source) {
            if (r.rowid) return {"CAST(" + r.source->sqlAlias + ".rowid AS TEXT)", Ty::Text};
            const auto& c = r.source->cols[r.col];
            T out{c.sql, c.type, true};
            if (out.type == Ty::Null) out.type = Ty::Null;
            return out;
        }
        if (qualifierFound) fail(invalidName(e.names));
        if (e.names.size() == 1) {
            const std::string& n = e.names[0];
            if (n == "SYSDATE") return {"ora_sysdate()", Ty::Date};
            if (n == "USER") return {literal(ctx_.user), Ty::Text};
            if (n == "ROWNUM") {
                // In the select list: the row's number in the order the rows are produced,
                // before ORDER BY. Elsewhere only the limits of WHERE are read.
                if (!rownumAllowed_) fail("ORA-03001: unimplemented feature: ROWNUM outside the select list and simple limits");
                return {"row_number() OVER ()", Ty::Number};
            }
        }
        if (auto t = routineCall(e.names, {}, scope, true); t.type != Ty::Bool) return t;
        fail(invalidName(e.names));
    }

    // A stored function; returns type Bool when there is no routine of that name.
    T routineCall(const std::vector<std::string>& names, const std::vector<ExprP>& args, const Scope& scope, bool probing)
    {
        std::string qualified = joinNames(names);
        const Routine* routine = findRoutine(qualified);
        if (!routine && names.size() < 3) {
            qualified = ctx_.user + "." + qualified;
            routine = findRoutine(qualified);
        }
        if (!routine) {
            if (probing) return {"", Ty::Bool};
            fail(invalidName(names));
        }
        const std::string display = joinNames(names);
        if (!routine->isFunction)
            fail("ORA-06553: PLS-221: '" + display + "' is not a procedure or is undefined");
        if (static_cast<int>(args.size()) < routine->minArgs || static_cast<int>(args.size()) > routine->maxArgs)
            fail("ORA-06553: PLS-306: wrong number or types of arguments in call to '" + display + "'");
        RoutineUse use;
        use.routine = upper(routine->name);
        std::string sig;
        std::string argSql;
        for (std::size_t i = 0; i < args.size(); ++i) {
            T v = value(*args[i], scope);
            use.argTypes.push_back(v.type);
            sig += v.type == Ty::Number ? 'N' : v.type == Ty::Text ? 'T' : v.type == Ty::Date ? 'D' : 'X';
            argSql += (i ? ", " : "") + v.sql;
        }
        std::string mangled = "rt_" + use.routine;
        for (auto& c : mangled)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') c = '_';
        mangled += "_" + sig;
        use.sqlName = mangled;
        routines_[mangled] = use;
        Ty resultType = routine->resultType == db::ColumnType::Number ? Ty::Number
                      : routine->resultType == db::ColumnType::Date   ? Ty::Date
                                                                      : Ty::Text;
        return {mangled + "(" + argSql + ")", resultType};
    }

    // ---------------- functions ----------------

    void arity(const Expr& e, std::size_t min, std::size_t max)
    {
        if (e.args.size() < min || e.args.size() > max)
            fail("ORA-00909: invalid number of arguments");
    }

    std::string args(const Expr& e, const Scope& scope, const std::vector<Ty>& types)
    {
        std::string s;
        for (std::size_t i = 0; i < e.args.size(); ++i) {
            Ty t = i < types.size() ? types[i] : types.back();
            s += (i ? ", " : "") + convert(value(*e.args[i], scope), t).sql;
        }
        return s;
    }

    T call(const Expr& e, const Scope& scope)
    {
        if (e.names.size() > 1) return routineCall(e.names, e.args, scope, false);
        const std::string& f = e.names[0];
        if (aggregates().count(f)) return aggregate(e, scope);
        if (e.star || e.distinct) fail("ORA-00936: missing expression");
        using V = std::vector<Ty>;
        const Ty N = Ty::Number, X = Ty::Text, D = Ty::Date;
        auto simple = [&](const char* sqlName, std::size_t min, std::size_t max, const V& types, Ty result) -> T {
            arity(e, min, max);
            return {std::string(sqlName) + "(" + args(e, scope, types) + ")", result};
        };
        if (f == "NVL") {
            arity(e, 2, 2);
            T a = value(*e.args[0], scope), b = value(*e.args[1], scope);
            Ty t = a.type == Ty::Null ? b.type : a.type;
            if (t != Ty::Null) b = convert(b, t);
            return {"COALESCE(" + a.sql + ", " + b.sql + ")", t};
        }
        if (f == "COALESCE") {
            if (e.args.size() < 2) fail("ORA-00938: not enough arguments for function");
            std::vector<T> vs;
            Ty t = Ty::Null;
            for (auto& a : e.args) {
                vs.push_back(value(*a, scope));
                if (t == Ty::Null) t = vs.back().type;
            }
            std::string s = "COALESCE(";
            for (std::size_t i = 0; i < vs.size(); ++i) {
                if (vs[i].type != Ty::Null && t != Ty::Null && vs[i].type != t) inconsistent(t, vs[i].type);
                s += (i ? ", " : "") + vs[i].sql;
            }
            return {s + ")", t};
        }
        if (f == "NVL2") {
            arity(e, 3, 3);
            T a = value(*e.args[0], scope), b = value(*e.args[1], scope), c = value(*e.args[2], scope);
            Ty t = b.type == Ty::Null ? c.type : b.type;
            if (t != Ty::Null) c = convert(c, t);
            return {"(CASE WHEN " + a.sql + " IS NOT NULL THEN " + b.sql + " ELSE " + c.sql + " END)", t};
        }
        if (f == "NULLIF") {
            arity(e, 2, 2);
            T a = value(*e.args[0], scope), b = value(*e.args[1], scope);
            Ty t = a.type;
            coerce(a, b);
            return {"NULLIF(" + a.sql + ", " + b.sql + ")", t};
        }
        if (f == "DECODE") return decode(e, scope);
        if (f == "CONCAT") {
            arity(e, 2, 2);
            std::string s = "ora_concat(";
            for (std::size_t i = 0; i < 2; ++i) {
                T v = value(*e.args[i], scope);
                if (v.type != Ty::Number) v = toText(std::move(v));
                s += (i ? ", " : "") + v.sql;
            }
            return {s + ")", Ty::Text};
        }
        if (f == "TO_CHAR") {
            arity(e, 1, 3);
            T v = value(*e.args[0], scope);
            std::string fmt = e.args.size() > 1 ? ", " + toText(value(*e.args[1], scope)).sql : "";
            if (v.type == Ty::Date) return {"ora_date_to_text(" + v.sql + fmt + ")", Ty::Text};
            if (v.type == Ty::Number || (v.type == Ty::Null && !fmt.empty()))
                return {fmt.empty() ? "ora_num_to_text(" + v.sql + ")" : "ora_num_to_char(" + v.sql + fmt + ")", Ty::Text};
            if (v.type == Ty::Text && !fmt.empty()) return {"ora_num_to_char(ora_to_number(" + v.sql + ")" + fmt + ")", Ty::Text};
            return {v.sql, Ty::Text};
        }
        if (f == "TO_DATE") {
            arity(e, 1, 3);
            T v = value(*e.args[0], scope);
            if (v.type == Ty::Date && e.args.size() == 1) return v;
            std::string fmt = e.args.size() > 1 ? ", " + toText(value(*e.args[1], scope)).sql : "";
            return {"ora_text_to_date(" + toText(v).sql + fmt + ")", Ty::Date};
        }
        if (f == "TO_NUMBER") {
            arity(e, 1, 3);
            T v = value(*e.args[0], scope);
            if (v.type == Ty::Date) inconsistent(Ty::Number, Ty::Date);
            std::string fmt = e.args.size() > 1 ? ", " + toText(value(*e.args[1], scope)).sql : "";
            return {"ora_to_number(" + v.sql + fmt + ")", Ty::Number};
        }
        if (f == "TRUNC" || f == "ROUND") {
            arity(e, 1, 2);
            T v = value(*e.args[0], scope);
            const bool date = v.type == Ty::Date;
            std::string second;
            if (e.args.size() > 1)
                second = ", " + convert(value(*e.args[1], scope), date ? X : N).sql;
            std::string fn = f == "TRUNC" ? (date ? "ora_trunc_date(" : "ora_trunc_num(")
                                          : (date ? "ora_round_date(" : "ora_round_num(");
            return {fn + (date ? v.sql : toNumber(v).sql) + second + ")", date ? D : N};
        }
        if (f == "UPPER") return simple("ora_upper", 1, 1, {X}, X);
        if (f == "LOWER") return simple("ora_lower", 1, 1, {X}, X);
        if (f == "INITCAP") return simple("ora_initcap", 1, 1, {X}, X);
        if (f == "SUBSTR") return simple("ora_substr", 2, 3, {X, N, N}, X);
        if (f == "INSTR") return simple("ora_instr", 2, 4, {X, X, N, N}, N);
        if (f == "LENGTH") return simple("ora_length", 1, 1, {X}, N);
        if (f == "LPAD") return simple("ora_lpad", 2, 3, {X, N, X}, X);
        if (f == "RPAD") return simple("ora_rpad", 2, 3, {X, N, X}, X);
        if (f == "LTRIM") return simple("ora_ltrim", 1, 2, {X, X}, X);
        if (f == "RTRIM") return simple("ora_rtrim", 1, 2, {X, X}, X);
        if (f == "TRIM") {
            const char* fn = e.text == "LEADING" ? "ora_ltrim" : e.text == "TRAILING" ? "ora_rtrim" : "ora_trim";
            return simple(fn, 1, 2, {X, X}, X);
        }
        if (f == "REPLACE") return simple("ora_replace", 2, 3, {X, X, X}, X);
        if (f == "TRANSLATE") return simple("ora_translate", 3, 3, {X, X, X}, X);
        if (f == "CHR") return simple("ora_chr", 1, 1, {N}, X);
        if (f == "ASCII") return simple("ora_ascii", 1, 1, {X}, N);
        if (f == "ABS") return simple("ora_abs", 1, 1, {N}, N);
        if (f == "SIGN") return simple("ora_sign", 1, 1, {N}, N);
        if (f == "CEIL") return simple("ora_ceil", 1, 1, {N}, N);
        if (f == "FLOOR") return simple("ora_floor", 1, 1, {N}, N);
        if (f == "MOD") return simple("ora_mod", 2, 2, {N, N}, N);
        if (f == "POWER") return simple("ora_power", 2, 2, {N, N}, N);
        if (f == "ADD_MONTHS") return simple("ora_add_months", 2, 2, {D, N}, D);
        if (f == "MONTHS_BETWEEN") return simple("ora_months_between", 2, 2, {D, D}, N);
        if (f == "LAST_DAY") return simple("ora_last_day", 1, 1, {D}, D);
        if (f == "GREATEST" || f == "LEAST") {
            if (e.args.empty()) fail("ORA-00938: not enough arguments for function");
            arity(e, 1, 255);
            std::string s = f == "GREATEST" ? "ora_greatest(" : "ora_least(";
            Ty t = X;
            for (std::size_t i = 0; i < e.args.size(); ++i) {
                T v = value(*e.args[i], scope);
                if (i == 0 && v.type != Ty::Null) t = v.type;
                s += (i ? ", " : "") + convert(std::move(v), t).sql;
            }
            return {s + ")", t};
        }
        return routineCall(e.names, e.args, scope, false);
    }

    T aggregate(const Expr& e, const Scope& scope)
    {
        if (!scope.aggregatesAllowed) fail("ORA-00934: group function is not allowed here");
        const std::string& f = e.names[0];
        ++aggregateSeen_;
        if (e.star) {
            if (f != "COUNT") fail("ORA-00936: missing expression");
            return {"count(*)", Ty::Number};
        }
        arity(e, 1, 1);
        // An aggregate's argument is evaluated row by row: no nested aggregates.
        Scope inner = scope;
        inner.aggregatesAllowed = false;
        T v = value(*e.args[0], inner);
        std::string d = e.distinct ? "DISTINCT " : "";
        if (f == "COUNT") return {"count(" + d + v.sql + ")", Ty::Number};
        if (f == "SUM") return {"sum(" + d + toNumber(v).sql + ")", Ty::Number};
        if (f == "AVG") return {"avg(" + d + toNumber(v).sql + ")", Ty::Number};
        return {(f == "MIN" ? "min(" : "max(") + d + v.sql + ")", v.type};
    }

    T decode(const Expr& e, const Scope& scope)
    {
        if (e.args.size() < 3) fail("ORA-00938: not enough arguments for function");
        // Each argument is translated once: a DECODE nested in another's result costs no more
        // than the outer one.
        std::vector<T> a;
        a.reserve(e.args.size());
        for (const auto& arg : e.args) a.push_back(value(*arg, scope));
        T subject = a[0];
        std::size_t pairs = (e.args.size() - 1) / 2;
        bool hasDefault = (e.args.size() - 1) % 2 == 1;
        Ty cmp = a[1].type == Ty::Null ? subject.type : a[1].type;
        if (cmp != Ty::Null) subject = convert(subject, cmp);
        Ty result = a[2].type == Ty::Null ? Ty::Text : a[2].type;
        std::string s = "(CASE";
        for (std::size_t i = 0; i < pairs; ++i) {
            T search = a[1 + 2 * i];
            if (cmp != Ty::Null) search = convert(search, cmp);
            if (search.type == Ty::Null) s += " WHEN " + subject.sql + " IS NULL";
            else s += " WHEN " + subject.sql + " IS " + search.sql;
            s += " THEN " + convert(a[2 + 2 * i], result).sql;
        }
        if (hasDefault) s += " ELSE " + convert(a.back(), result).sql;
        return {s + " END)", result};
    }

    // ---------------- queries ----------------

    static bool hasOrderOrCompound(const Query& q) { return q.op != SetOp::None || !q.orderBy.empty(); }

    Result compound(const Query& q, const Scope* parent)
    {
        if (!q.with.empty()) fail("ORA-03001: unimplemented feature: WITH");
        if (q.op == SetOp::None) return block(*q.block, q.orderBy, parent);
        Result left = compound(*q.left, parent);
        Result right = compound(*q.right, parent);
        if (left.cols.size() != right.cols.size()) fail("ORA-01789: query block has incorrect number of result columns");
        Result out;
        out.cols = left.cols;
        for (std::size_t i = 0; i < out.cols.size(); ++i) {
            Ty a = out.cols[i].type, b = right.cols[i].type;
            if (a == Ty::Null) out.cols[i].type = b;
            else if (b != Ty::Null && a != b) fail("ORA-01790: expression must have same datatype as corresponding expression");
        }
        std::string op = q.op == SetOp::UnionAll ? " UNION ALL " : q.op == SetOp::Union ? " UNION "
                       : q.op == SetOp::Minus  ? " EXCEPT "    : " INTERSECT ";
        std::string l = left.hasOrder ? "SELECT * FROM (" + left.sql + ")" : left.sql;
        std::string r = (hasOrderOrCompound(*q.right) || right.hasOrder) ? "SELECT * FROM (" + right.sql + ")" : right.sql;
        out.sql = l + op + r;
        if (!q.orderBy.empty()) {
            out.sql += " ORDER BY ";
            for (std::size_t i = 0; i < q.orderBy.size(); ++i) {
                const auto& o = q.orderBy[i];
                std::size_t pos = 0;
                if (o.expr->kind == ExprKind::Number) {
                    pos = static_cast<std::size_t>(std::atoll(o.expr->text.c_str()));
                    if (pos < 1 || pos > out.cols.size())
                        fail("ORA-01785: ORDER BY item must be the number of a SELECT-list expression");
                } else if (o.expr->kind == ExprKind::Name) {
                    const std::string& n = o.expr->names.back();
                    for (std::size_t c = 0; c < out.cols.size() && !pos; ++c)
                        if (out.cols[c].name == n) pos = c + 1;
                }
                if (!pos) fail("ORA-01785: ORDER BY item must be the number of a SELECT-list expression");
                out.sql += (i ? ", " : "") + orderTerm(std::to_string(pos), o);
            }
            out.hasOrder = true;
        }
        return out;
    }

    static std::string orderTerm(const std::string& term, const OrderItem& o)
    {
        bool nullsFirst = o.nulls == 1 || (o.nulls == 0 && o.descending);
        return term + (o.descending ? " DESC" : " ASC") + (nullsFirst ? " NULLS FIRST" : " NULLS LAST");
    }

    void addSource(const FromItem& f, Scope& scope, const Scope* parent)
    {
        Source s;
        s.sqlAlias = numbered("s", ++aliasCounter_);
        if (f.kind == FromItem::Kind::Table) {
            if (f.name.size() == 1 && f.name[0] == "DUAL" && !findTable(f.name)) {
                s.alias = f.alias.empty() ? "DUAL" : f.alias;
                s.fromSql = "(SELECT 'X' AS c1) AS " + s.sqlAlias;
                s.cols.push_back({"DUMMY", Ty::Text, s.sqlAlias + ".c1"});
            } else {
                const CatalogTable* t = findTable(f.name);
                if (!t) fail("ORA-00942: table or view does not exist");
                s.alias = f.alias.empty() ? f.name.back() : f.alias;
                s.tableKey = upper(t->name);
                if (f.alias.empty() && f.name.size() == 1) s.tableKey = ctx_.user + "." + f.name[0];
                else if (!f.alias.empty()) s.tableKey.clear();
                s.isTable = true;
                s.fromSql = quoteIdentifier(t->name) + " AS " + s.sqlAlias;
                for (auto& c : t->columns) s.cols.push_back({c.name, c.type, s.sqlAlias + "." + quoteIdentifier(c.name)});
            }
        } else {
            // Derived tables see the enclosing query's names, not their siblings'.
            Result r = compound(*f.query, parent);
            s.alias = f.alias;
            s.fromSql = "(" + r.sql + ") AS " + s.sqlAlias;
            for (std::size_t i = 0; i < r.cols.size(); ++i)
                s.cols.push_back({r.cols[i].name, r.cols[i].type, s.sqlAlias + numbered(".c", i + 1)});
        }
        scope.sources.push_back(std::move(s));
    }

    void addSources(const FromItem& f, Scope& scope, const Scope* parent)
    {
        if (f.kind == FromItem::Kind::Join) {
            addSources(*f.left, scope, parent);
            addSources(*f.right, scope, parent);
        } else {
            addSource(f, scope, parent);
        }
    }

    std::string joinSql(const FromItem& f, Scope& scope, std::size_t& next)
    {
        if (f.kind != FromItem::Kind::Join) return scope.sources[next++].fromSql;
        std::string left = joinSql(*f.left, scope, next);
        std::string right = joinSql(*f.right, scope, next);
        if (!f.usingColumns.empty()) fail("ORA-03001: unimplemented feature: JOIN USING");
        if (f.natural) fail("ORA-03001: unimplemented feature: NATURAL JOIN");
        const char* kw = f.joinType == JoinType::Inner ? " JOIN " : f.joinType == JoinType::Left ? " LEFT JOIN "
                       : f.joinType == JoinType::Right ? " RIGHT JOIN " : f.joinType == JoinType::Full ? " FULL JOIN "
                                                                                                        : " CROSS JOIN ";
        std::string s = left + kw + right;
        if (f.on) s += " ON " + condition(*f.on, scope).sql;
        return s;
    }

    // (+) references of a condition: the outer sources and the other sources it names.
    void outerRefs(const Expr& e, const Scope& scope, std::set<std::size_t>& outer, std::set<std::size_t>& others,
                   bool& hasOr, bool inOr)
    {
        if (e.kind == ExprKind::Name) {
            bool q = false;
            Resolved r = resolve(e.names, scope, q);
            if (r.source && r.scope == &scope) {
                if (e.outer) {
                    outer.insert(r.sourceIndex);
                    if (inOr) hasOr = true;
                } else {
                    others.insert(r.sourceIndex);
                }
            }
            return;
        }
        bool orHere = inOr || e.kind == ExprKind::Or || e.kind == ExprKind::InList || e.kind == ExprKind::InQuery;
        for (auto& a : e.args) outerRefs(*a, scope, outer, others, hasOr, orHere);
    }

    static bool hasOuterMark(const Expr& e)
    {
        if (e.kind == ExprKind::Name && e.outer) return true;
        for (auto& a : e.args)
            if (hasOuterMark(*a)) return true;
        return false;
    }

    Result block(const QueryBlock& b, const std::vector<OrderItem>& orderBy, const Scope* parent)
    {
        struct Restore {
            bool& flag;
            bool saved;
            ~Restore() { flag = saved; }
        } restore{rownumAllowed_, rownumAllowed_};
        rownumAllowed_ = false;
        Scope scope;
        scope.parent = parent;
        for (auto& f : b.from) addSources(*f, scope, parent);
        bool ansi = std::any_of(b.from.begin(), b.from.end(), [](auto& f) { return f->kind == FromItem::Kind::Join; });

        // WHERE conjuncts: (+) conditions go to their outer table's ON clause.
        std::vector<ExprP> conjuncts, whereConds;
        if (b.where) {
            if (b.where->kind == ExprKind::And) conjuncts = b.where->args;
            else conjuncts.push_back(b.where);
        }
        bool anyOuter = false;
        std::string rowLimit;
        for (auto it = conjuncts.begin(); it != conjuncts.end();) {
            std::string limit = rownumLimit(**it, scope);
            if (limit.empty()) {
                ++it;
                continue;
            }
            if (!rowLimit.empty()) {
                // -1 (no limit) must not win over a real one.
                rowLimit = "(CASE WHEN " + rowLimit + " < 0 THEN " + limit + " WHEN " + limit + " < 0 THEN " + rowLimit
                           + " ELSE min(" + rowLimit + ", " + limit + ") END)";
            }
            else rowLimit = limit;
            it = conjuncts.erase(it);
        }
        for (auto& c : conjuncts) {
            if (!hasOuterMark(*c)) {
                whereConds.push_back(c);
                continue;
            }
            std::set<std::size_t> outer, others;
            bool hasOr = false;
            outerRefs(*c, scope, outer, others, hasOr, false);
            if (outer.empty()) {
                whereConds.push_back(c);
                continue;
            }
            if (ansi) fail("ORA-25156: old style outer join (+) cannot be used with ANSI joins");
            if (hasOr) fail("ORA-01719: outer join operator (+) not allowed in operand of OR or IN");
            if (outer.size() > 1) fail("ORA-01468: a predicate may reference only one outer-joined table");
            std::size_t o = *outer.begin();
            others.erase(o);
            auto& src = scope.sources[o];
            src.onConds.push_back(c);
            src.deps.insert(others.begin(), others.end());
            anyOuter = true;
        }

        std::string from;
        if (anyOuter) {
            std::vector<std::size_t> inner, pending;
            for (std::size_t i = 0; i < scope.sources.size(); ++i)
                (scope.sources[i].onConds.empty() ? inner : pending).push_back(i);
            if (inner.empty()) {
                // Nothing to join to: the first outer table becomes a plain one and its
                // conditions filters.
                auto it = std::find_if(pending.begin(), pending.end(), [&](std::size_t i) { return scope.sources[i].deps.empty(); });
                if (it == pending.end()) fail("ORA-01416: two tables cannot be outer-joined to each other");
                auto& src = scope.sources[*it];
                whereConds.insert(whereConds.end(), src.onConds.begin(), src.onConds.end());
                src.onConds.clear();
                inner.push_back(*it);
                pending.erase(it);
            }
            std::set<std::size_t> placed(inner.begin(), inner.end());
            for (std::size_t i = 0; i < inner.size(); ++i) from += (i ? ", " : "") + scope.sources[inner[i]].fromSql;
            while (!pending.empty()) {
                auto it = std::find_if(pending.begin(), pending.end(), [&](std::size_t i) {
                    const auto& deps = scope.sources[i].deps;
                    return std::all_of(deps.begin(), deps.end(), [&](std::size_t d) { return placed.count(d) > 0; });
                });
                if (it == pending.end()) fail("ORA-01416: two tables cannot be outer-joined to each other");
                auto& src = scope.sources[*it];
                from += " LEFT JOIN " + src.fromSql + " ON ";
                for (std::size_t k = 0; k < src.onConds.size(); ++k)
                    from += (k ? " AND " : "") + condition(*src.onConds[k], scope).sql;
                placed.insert(*it);
                pending.erase(it);
            }
        } else {
            std::size_t next = 0;
            for (std::size_t i = 0; i < b.from.size(); ++i) from += (i ? ", " : "") + joinSql(*b.from[i], scope, next);
        }

        std::string where;
        for (std::size_t i = 0; i < whereConds.size(); ++i)
            where += (i ? " AND " : "") + condition(*whereConds[i], scope).sql;

        // Select list
        Scope selectScope = scope;
        selectScope.aggregatesAllowed = true;
        std::vector<std::string> itemSql;
        std::vector<const Expr*> itemExpr;
        Result out;
        aggregateSeen_ = 0;
        for (const auto& item : b.items) {
            if (item.star) {
                bool matched = false;
                for (const auto& src : scope.sources) {
                    if (!item.starQualifier.empty()) {
                        bool match = item.starQualifier.size() == 1
                            ? src.alias == item.starQualifier[0]
                            : src.tableKey == item.starQualifier[0] + "." + item.starQualifier[1];
                        if (!match) continue;
                    }
                    matched = true;
                    for (const auto& c : src.cols) {
                        itemSql.push_back(c.sql);
                        itemExpr.push_back(nullptr);
                        out.cols.push_back({c.name, c.type, ""});
                    }
                }
                if (!matched) fail(item.starQualifier.empty() ? "ORA-00936: missing expression"
                                                              : invalidName(item.starQualifier));
                continue;
            }
            rownumAllowed_ = !grouped(b);
            T v = value(*item.expr, selectScope);
            rownumAllowed_ = false;
            std::string name = item.alias;
            if (name.empty()) {
                if (item.expr->kind == ExprKind::Name) name = item.expr->names.back();
                else name = expressionName(item.begin, item.end);
            }
            itemSql.push_back(v.sql);
            itemExpr.push_back(item.expr.get());
            out.cols.push_back({name, v.type == Ty::Bool ? Ty::Text : v.type, ""});
        }
        const bool selectAggregates = aggregateSeen_ > 0;

        // GROUP BY / HAVING
        std::vector<std::string> groupSql;
        for (auto& g : b.groupBy) groupSql.push_back(value(*g, scope).sql);
        std::string having;
        aggregateSeen_ = 0;
        if (b.having) having = condition(*b.having, selectScope).sql;
        const bool grouped = !b.groupBy.empty() || selectAggregates || aggregateSeen_ > 0;
        if (grouped) {
            for (std::size_t i = 0; i < itemSql.size(); ++i) {
                if (itemExpr[i]) checkGrouped(*itemExpr[i], selectScope, groupSql, b.groupBy.empty());
                else if (std::find(groupSql.begin(), groupSql.end(), itemSql[i]) == groupSql.end())
                    fail(b.groupBy.empty() ? "ORA-00937: not a single-group group function" : "ORA-00979: not a GROUP BY expression");
            }
            if (b.having) checkGrouped(*b.having, selectScope, groupSql, b.groupBy.empty());
        }

        // ORDER BY
        std::string order;
        for (std::size_t i = 0; i < orderBy.size(); ++i) {
            const auto& o = orderBy[i];
            std::string term;
            if (o.expr->kind == ExprKind::Number) {
                auto pos = std::atoll(o.expr->text.c_str());
                if (pos < 1 || static_cast<std::size_t>(pos) > out.cols.size())
                    fail("ORA-01785: ORDER BY item must be the number of a SELECT-list expression");
                term = std::to_string(pos);
            } else if (o.expr->kind == ExprKind::Name && o.expr->names.size() == 1) {
                std::size_t hit = 0;
                for (std::size_t c = 0; c < b.items.size() && c < out.cols.size(); ++c) {
                    if (!b.items[c].alias.empty() && b.items[c].alias == o.expr->names[0]) {
                        if (hit) fail("ORA-00960: ambiguous column naming in select list");
                        hit = c + 1;
                    }
                }
                if (hit) term = std::to_string(hit);
            }
            if (term.empty()) {
                T v = value(*o.expr, selectScope);
                if (grouped) checkGrouped(*o.expr, selectScope, groupSql, b.groupBy.empty());
                // A constant that SQLite would read as a position orders nothing in Oracle.
                term = readAsPosition(v.sql) ? std::string("NULL") : v.sql;
                for (std::size_t c = 0; c < itemSql.size(); ++c)
                    if (itemSql[c] == v.sql) term = std::to_string(c + 1);
            }
            order += (i ? ", " : "") + orderTerm(term, o);
        }

        std::string sql = b.distinct ? "SELECT DISTINCT " : "SELECT ";
        for (std::size_t i = 0; i < itemSql.size(); ++i)
            sql += (i ? ", " : "") + itemSql[i] + numbered(" AS c", i + 1);
        sql += " FROM " + from;
        if (!where.empty()) sql += " WHERE " + where;
        if (!groupSql.empty()) {
            sql += " GROUP BY ";
            for (std::size_t i = 0; i < groupSql.size(); ++i) {
                // SQLite reads a whole number here as a select-list position; in Oracle it is
                // a constant, which puts every row in the same group, as NULL does.
                sql += (i ? ", " : "") + (readAsPosition(groupSql[i]) ? std::string("NULL") : groupSql[i]);
            }
        }
        if (!having.empty()) {
            // Oracle allows HAVING without GROUP BY (one group); SQLite wants a grouping.
            if (groupSql.empty() && !selectAggregates) sql += " GROUP BY NULL";
            sql += " HAVING " + having;
        }
        if (!rowLimit.empty()) {
            // ROWNUM numbers the rows that pass WHERE, before grouping and ordering.
            if (grouped || b.distinct) fail("ORA-03001: unimplemented feature: ROWNUM with GROUP BY or DISTINCT");
            sql += " LIMIT " + rowLimit;
            if (!order.empty()) {
                if (!orderByPositions(order)) fail("ORA-03001: unimplemented feature: ROWNUM with ORDER BY on an expression not selected");
                sql = "SELECT * FROM (" + sql + ") ORDER BY " + order;
                out.hasOrder = true;
            }
            out.sql = std::move(sql);
            return out;
        }
        if (!order.empty()) {
            sql += " ORDER BY " + order;
            out.hasOrder = true;
        }
        out.sql = std::move(sql);
        return out;
    }

    // ROWNUM in the select list of a grouped or DISTINCT block numbers groups in Oracle
    // (before grouping it is not a group expression): not offered there.
    static bool grouped(const QueryBlock& b) { return !b.groupBy.empty() || b.having || b.distinct; }

    // Every term of an ORDER BY list is a select-list position ("2 DESC NULLS FIRST, 1 ASC …").
    static bool orderByPositions(const std::string& order)
    {
        std::size_t i = 0;
        while (i < order.size()) {
            if (!std::isdigit(static_cast<unsigned char>(order[i]))) return false;
            while (i < order.size() && std::isdigit(static_cast<unsigned char>(order[i]))) ++i;
            auto comma = order.find(", ", i);
            if (comma == std::string::npos) return true;
            i = comma + 2;
        }
        return true;
    }

    // "ROWNUM <= n", "ROWNUM < n", "ROWNUM = 1" (or reversed) as a LIMIT expression; "" otherwise.
    std::string rownumLimit(const Expr& e, const Scope& scope)
    {
        if (e.kind != ExprKind::Compare) return "";
        auto isRownum = [](const Expr& x) {
            return x.kind == ExprKind::Name && x.names.size() == 1 && x.names[0] == "ROWNUM";
        };
        std::string op = e.text;
        const Expr* bound = nullptr;
        if (isRownum(*e.args[0])) {
            bound = e.args[1].get();
        } else if (isRownum(*e.args[1])) {
            bound = e.args[0].get();
            op = op == "<" ? ">" : op == "<=" ? ">=" : op == ">" ? "<" : op == ">=" ? "<=" : op;
        } else {
            return "";
        }
        if (bound->kind != ExprKind::Number && bound->kind != ExprKind::Bind) return "";
        std::string n = toNumber(value(*bound, scope)).sql;
        // A negative LIMIT is SQLite's "no limit": ROWNUM < 0 is no row in Oracle.
        if (op == "<=") return "max(0, CAST(ora_floor(" + n + ") AS INTEGER))";
        if (op == "<") return "max(0, CAST(ora_ceil(" + n + ") AS INTEGER) - 1)";
        if (op == "=") return "(CASE WHEN " + n + " = 1 THEN 1 ELSE 0 END)";
        // The first candidate row is numbered 1; a row that fails keeps the next one at 1, so
        // ROWNUM > n passes every row or none (-1 is SQLite's "no limit").
        if (op == ">") return "(CASE WHEN " + n + " < 1 THEN -1 ELSE 0 END)";
        if (op == ">=") return "(CASE WHEN " + n + " <= 1 THEN -1 ELSE 0 END)";
        return "";
    }

    void checkGrouped(const Expr& e, const Scope& scope, const std::vector<std::string>& groupSql, bool noGroupBy)
    {
        switch (e.kind) {
        case ExprKind::Number: case ExprKind::String: case ExprKind::Null: case ExprKind::Bind:
        case ExprKind::SubQuery: case ExprKind::Exists:
            return;
        default: break;
        }
        if (e.kind == ExprKind::Call && e.names.size() == 1 && aggregates().count(e.names[0])) return;
        if (e.kind != ExprKind::And && e.kind != ExprKind::Or && e.kind != ExprKind::Not) {
            T v = expr(e, scope);
            if (std::find(groupSql.begin(), groupSql.end(), v.sql) != groupSql.end()) return;
            if (e.kind == ExprKind::Name) {
                if (!v.isColumn) return;   // SYSDATE, USER, a stored function
                bool q = false;
                Resolved r = resolve(e.names, scope, q);
                if (r.source && r.scope != &scope) return;   // outer query's column
                fail(noGroupBy ? "ORA-00937: not a single-group group function" : "ORA-00979: not a GROUP BY expression");
            }
        }
        for (auto& a : e.args) checkGrouped(*a, scope, groupSql, noGroupBy);
    }

    std::string expressionName(std::size_t begin, std::size_t end) const
    {
        // Oracle names an unaliased expression by its text, in capitals, without blanks.
        std::string out;
        const std::string& sql = *sqlText_;
        bool quoted = false;
        for (std::size_t i = begin; i < end && i < sql.size(); ++i) {
            char c = sql[i];
            if (c == '\'') quoted = !quoted;
            if (!quoted && std::isspace(static_cast<unsigned char>(c))) continue;
            out += quoted ? c : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        return out.substr(0, 30);
    }

public:
    const std::string* sqlText_ = nullptr;
};

} // namespace

Translation translateQuery(const ast::Query& query, const TranslateContext& context)
{
    Translator t(context);
    static const std::string empty;
    t.sqlText_ = context.sqlText ? context.sqlText : &empty;
    return t.query(query);
}

Translation translateDml(const ast::Statement& statement, const TranslateContext& context)
{
    Translator t(context);
    static const std::string empty;
    t.sqlText_ = context.sqlText ? context.sqlText : &empty;
    return t.dml(statement);
}

Translation translateValues(const std::vector<ast::ExprP>& values, const TranslateContext& context)
{
    Translator t(context);
    static const std::string empty;
    t.sqlText_ = context.sqlText ? context.sqlText : &empty;
    return t.values(values);
}

} // namespace r206::oradb
