// Queries: query blocks and set operators, FROM lists and ANSI joins, (+) outer joins planned
// as LEFT JOINs, ROWNUM limits, grouping checks and ORDER BY.

#include "oradb/translate/internal.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace r206::oradb::translate {

Translation Translator::query(const Query& q)
{
    auto r = compound(q, nullptr);
    Translation out;
    out.sql = std::move(r.sql);
    for (auto& c : r.cols)
        out.columns.push_back({c.name, toColumnType(c.type)});
    finish(out);
    return out;
}

Translator::Result Translator::compound(const Query& q, const Scope* parent)
{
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

std::string Translator::orderTerm(const std::string& term, const OrderItem& o)
{
    bool nullsFirst = o.nulls == 1 || (o.nulls == 0 && o.descending);
    return term + (o.descending ? " DESC" : " ASC") + (nullsFirst ? " NULLS FIRST" : " NULLS LAST");
}

void Translator::addSource(const FromItem& f, Scope& scope, const Scope* parent)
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

void Translator::addSources(const FromItem& f, Scope& scope, const Scope* parent)
{
    if (f.kind == FromItem::Kind::Join) {
        addSources(*f.left, scope, parent);
        addSources(*f.right, scope, parent);
    } else {
        addSource(f, scope, parent);
    }
}

std::string Translator::joinSql(const FromItem& f, Scope& scope, std::size_t& next)
{
    if (f.kind != FromItem::Kind::Join) return scope.sources[next++].fromSql;
    std::string left = joinSql(*f.left, scope, next);
    std::string right = joinSql(*f.right, scope, next);
    if (!f.usingColumns.empty()) fail("ORA-03001: unimplemented feature: JOIN USING");
    const char* kw = f.joinType == JoinType::Inner ? " JOIN " : f.joinType == JoinType::Left ? " LEFT JOIN "
                   : f.joinType == JoinType::Right ? " RIGHT JOIN " : f.joinType == JoinType::Full ? " FULL JOIN "
                                                                                                    : " CROSS JOIN ";
    std::string s = left + kw + right;
    if (f.on) s += " ON " + condition(*f.on, scope).sql;
    return s;
}

// (+) references of a condition: the outer sources and the other sources it names.
void Translator::outerRefs(const Expr& e, const Scope& scope, std::set<std::size_t>& outer, std::set<std::size_t>& others,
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

bool Translator::hasOuterMark(const Expr& e)
{
    if (e.kind == ExprKind::Name && e.outer) return true;
    for (auto& a : e.args)
        if (hasOuterMark(*a)) return true;
    return false;
}

Translator::Result Translator::block(const QueryBlock& b, const std::vector<OrderItem>& orderBy, const Scope* parent)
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
    std::vector<std::string> orderKeys;   // each term's expression, for the grouping's order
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
        const bool position = !term.empty() && std::all_of(term.begin(), term.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
        orderKeys.push_back(position ? itemSql[std::stoul(term) - 1] : term);
    }
    if (!groupSql.empty() && !order.empty() && rowLimit.empty() && !b.distinct)
        sortedGrouping(groupSql, orderBy, orderKeys, order);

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

// Grouping terms have no order of their own, so when every ORDER BY key is a grouping term
// the GROUP BY can list the ORDER BY keys first and the ORDER BY can name every grouping
// term in that order: SQLite then sorts once for both instead of sorting the groups again.
// Oracle puts nulls last ascending and first descending, SQLite the other way round; where
// they differ a key is preceded by "(key IS NULL)", which SQLite can share between the two
// lists where a NULLS clause could not. Rows equal in every ORDER BY key keep the order of
// the remaining grouping terms, which Oracle leaves unspecified.
void Translator::sortedGrouping(std::vector<std::string>& groupSql, const std::vector<OrderItem>& orderBy,
                                const std::vector<std::string>& orderKeys, std::string& order)
{
    std::vector<std::string> group, terms;
    std::vector<bool> used(groupSql.size(), false);
    for (std::size_t i = 0; i < orderBy.size(); ++i) {
        const auto at = std::find(groupSql.begin(), groupSql.end(), orderKeys[i]);
        if (at == groupSql.end() || readAsPosition(*at)) return;   // not a grouping term: two sorts
        const auto k = static_cast<std::size_t>(at - groupSql.begin());
        if (used[k]) continue;                                     // a repeated key orders nothing more
        used[k] = true;
        const auto& o = orderBy[i];
        const bool nullsFirst = o.nulls == 1 || (o.nulls == 0 && o.descending);
        if (nullsFirst == o.descending) {                          // not SQLite's own placement
            group.push_back("(" + *at + " IS NULL)");
            terms.push_back(group.back() + (nullsFirst ? " DESC" : " ASC"));
        }
        group.push_back(*at);
        terms.push_back(*at + (o.descending ? " DESC" : " ASC"));
    }
    for (std::size_t k = 0; k < groupSql.size(); ++k) {
        if (used[k] || readAsPosition(groupSql[k])) continue;
        group.push_back(groupSql[k]);
        terms.push_back(groupSql[k] + " ASC");
    }
    groupSql = std::move(group);
    order.clear();
    for (std::size_t i = 0; i < terms.size(); ++i) order += (i ? ", " : "") + terms[i];
}

// Every term of an ORDER BY list is a select-list position ("2 DESC NULLS FIRST, 1 ASC …").
bool Translator::orderByPositions(const std::string& order)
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
std::string Translator::rownumLimit(const Expr& e, const Scope& scope)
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

void Translator::checkGrouped(const Expr& e, const Scope& scope, const std::vector<std::string>& groupSql, bool noGroupBy)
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

std::string Translator::expressionName(std::size_t begin, std::size_t end) const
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

} // namespace r206::oradb::translate
