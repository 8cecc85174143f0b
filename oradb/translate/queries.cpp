// Queries: query blocks and set operators, FROM lists and ANSI joins, (+) outer joins planned
// as LEFT JOINs, ROWNUM limits, grouping checks and ORDER BY.

#include "oradb/parser.h"
#include "oradb/translate/internal.h"
#include "oradb/translate/plans.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>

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
    if (!q.with.empty())
        return withQuery(q, parent);
    if (q.op == SetOp::None)
        return block(*q.block, q.orderBy, parent);
    Result left = compound(*q.left, parent);
    Result right = compound(*q.right, parent);
    if (left.cols.size() != right.cols.size())
        ora::raise<1789>();
    Result out;
    out.cols = left.cols;
    for (std::size_t i = 0; i < out.cols.size(); ++i) {
        Ty a = out.cols[i].type, b = right.cols[i].type;
        // CHAR only when both sides are.
        out.cols[i].blankPadded = out.cols[i].blankPadded && right.cols[i].blankPadded;
        if (a == Ty::Null)
            out.cols[i].type = b;
        else if (b != Ty::Null && a != b)
            ora::raise<1790>();
    }
    std::string op = q.op == SetOp::UnionAll ? " UNION ALL "
                     : q.op == SetOp::Union  ? " UNION "
                     : q.op == SetOp::Minus  ? " EXCEPT "
                                             : " INTERSECT ";
    std::string l = left.hasOrder ? "SELECT * FROM " + derived(left.sql) : left.sql;
    std::string r = (hasOrderOrCompound(*q.right) || right.hasOrder) ? "SELECT * FROM " + derived(right.sql)
                                                                     : right.sql;
    out.sql = l + op + r;
    if (!q.orderBy.empty()) {
        out.sql += " ORDER BY ";
        for (std::size_t i = 0; i < q.orderBy.size(); ++i) {
            const auto& o = q.orderBy[i];
            std::size_t pos = 0;
            if (o.expr->kind == ExprKind::Number) {
                pos = static_cast<std::size_t>(std::atoll(o.expr->text.c_str()));
                if (pos < 1 || pos > out.cols.size())
                    ora::raise<1785>();
            } else if (o.expr->kind == ExprKind::Name) {
                const std::string& n = o.expr->names.back();
                for (std::size_t c = 0; c < out.cols.size() && !pos; ++c)
                    if (out.cols[c].name == n)
                        pos = c + 1;
            }
            if (!pos)
                ora::raise<1785>();
            out.sql += (i ? ", " : "") + orderTerm(std::to_string(pos), o);
        }
        out.hasOrder = true;
    }
    return out;
}

// WITH: each named query becomes a common table expression of the statement, seen by the
// named queries after it and by the query and all its subqueries. Not recursive. Every
// definition is translated (its errors are the statement's), but only the ones the query
// reads, directly or through other names, are emitted: SQLite's parser compares each name of
// a WITH clause with all those before it.
Translator::Result Translator::withQuery(const Query& q, const Scope* parent)
{
    const std::size_t mark = named_.size();
    std::vector<std::size_t>* const outerUses = namedUses_;
    struct RestoreUses {
        std::vector<std::size_t>*& uses;
        std::vector<std::size_t>* saved;
        ~RestoreUses() { uses = saved; }
    } restoreUses{namedUses_, outerUses};
    std::vector<std::vector<std::size_t>> uses(q.with.size());
    std::vector<std::string> definitions(q.with.size());
    // The names of this clause leave with it, also when a definition fails.
    struct Leave {
        Translator& t;
        std::size_t mark;
        ~Leave()
        {
            for (std::size_t k = t.named_.size(); k > mark; --k) {
                auto at = t.namedAt_.find(t.named_[k - 1].name);
                at->second.pop_back();
                if (at->second.empty())
                    t.namedAt_.erase(at);
            }
            t.named_.resize(mark);
        }
    } leave{*this, mark};
    for (std::size_t i = 0; i < q.with.size(); ++i) {
        const auto& definition = q.with[i];
        if (auto at = namedAt_.find(definition.name); at != namedAt_.end() && at->second.back() >= mark)
            ora::raise<32031>();
        NamedResult named;
        named.name = definition.name;
        named.sqlName = numbered("ora_with_", ++namedCounter_);
        named.defining = true;
        named.hasColumnList = !definition.columns.empty();
        named_.push_back(named);
        namedAt_[named.name].push_back(named_.size() - 1);
        namedUses_ = &uses[i];
        Result r = compound(*definition.query, parent);
        NamedResult& done = named_.back();
        done.defining = false;
        if (!definition.columns.empty() && definition.columns.size() != r.cols.size())
            ora::raise<32038>();
        for (std::size_t c = 0; c < r.cols.size(); ++c) {
            done.cols.push_back(
                {definition.columns.empty() ? r.cols[c].name : definition.columns[c], r.cols[c].type, ""});
            done.cols.back().blankPadded = r.cols[c].blankPadded;
        }
        definitions[i] = done.sqlName + " AS (" + r.sql + ")";
    }
    Query body = q;
    body.with.clear();
    std::vector<std::size_t> pending;
    namedUses_ = &pending;
    Result out = compound(body, parent);
    namedUses_ = outerUses;
    // The names the query reads and the names those read; an enclosing clause's names are
    // passed on to it.
    std::vector<bool> read(q.with.size(), false);
    while (!pending.empty()) {
        const std::size_t k = pending.back();
        pending.pop_back();
        if (k < mark) {
            if (outerUses)
                outerUses->push_back(k);
            continue;
        }
        if (read[k - mark])
            continue;
        read[k - mark] = true;
        pending.insert(pending.end(), uses[k - mark].begin(), uses[k - mark].end());
    }
    std::string with;
    for (std::size_t i = 0; i < q.with.size(); ++i)
        if (read[i])
            with += (with.empty() ? "WITH " : ", ") + definitions[i];
    if (with.empty())
        return out;
    out.sql = with + " " + out.sql;
    // A compound's operand cannot begin with WITH: it is wrapped as an ordered one is.
    out.hasOrder = true;
    return out;
}

const Translator::NamedResult* Translator::findNamed(const std::vector<std::string>& name)
{
    if (name.size() != 1)
        return nullptr;
    const auto at = namedAt_.find(name[0]);
    if (at == namedAt_.end())
        return nullptr;
    const NamedResult& named = named_[at->second.back()];
    if (namedUses_)
        namedUses_->push_back(at->second.back());
    if (named.defining) {
        if (!named.hasColumnList)
            ora::raise<32039>();
        ora::raise<3001>("recursive WITH");
    }
    return &named;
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
        if (const NamedResult* named = findNamed(f.name)) {
            s.alias = f.alias.empty() ? f.name[0] : f.alias;
            s.fromSql = named->sqlName + " AS " + s.sqlAlias;
            for (std::size_t i = 0; i < named->cols.size(); ++i) {
                s.cols.push_back({named->cols[i].name, named->cols[i].type, s.sqlAlias + numbered(".c", i + 1)});
                s.cols.back().blankPadded = named->cols[i].blankPadded;
            }
        } else if (f.name.size() == 1 && f.name[0] == "DUAL" && !findTable(f.name)) {
            s.alias = f.alias.empty() ? "DUAL" : f.alias;
            s.fromSql = "(SELECT 'X' AS c1) AS " + s.sqlAlias;
            s.cols.push_back({"DUMMY", Ty::Text, s.sqlAlias + ".c1"});
        } else {
            const CatalogTable* t = findTable(f.name);
            if (!t)
                ora::raise<942>();
            s.alias = f.alias.empty() ? f.name.back() : f.alias;
            s.tableKey = upper(t->name);
            if (f.alias.empty() && f.name.size() == 1)
                s.tableKey = ctx_.user + "." + f.name[0];
            else if (!f.alias.empty())
                s.tableKey.clear();
            s.isTable = true;
            s.fromSql = tableIdentifier(t->name, ctx_.dialect) + " AS " + s.sqlAlias;
            for (auto& c : t->columns) {
                s.cols.push_back({c.name, c.type, columnSql(s.sqlAlias, c)});
                s.cols.back().blankPadded = c.blankPadded;
            }
        }
    } else {
        // Derived tables see the enclosing query's names, not their siblings'.
        Result r = compound(*f.query, parent);
        s.alias = f.alias;
        s.fromSql = "(" + r.sql + ") AS " + s.sqlAlias;
        for (std::size_t i = 0; i < r.cols.size(); ++i) {
            s.cols.push_back({r.cols[i].name, r.cols[i].type, s.sqlAlias + numbered(".c", i + 1)});
            s.cols.back().blankPadded = r.cols[i].blankPadded;
        }
    }
    scope.sources.push_back(std::move(s));
}

void Translator::addSources(const FromItem& f, Scope& scope, const Scope* parent)
{
    if (f.kind == FromItem::Kind::Join) {
        const std::size_t leftBegin = scope.sources.size();
        addSources(*f.left, scope, parent);
        const std::size_t rightBegin = scope.sources.size();
        addSources(*f.right, scope, parent);
        if (f.natural || !f.usingColumns.empty())
            joinColumns(f, scope, leftBegin, rightBegin);
    } else {
        addSource(f, scope, parent);
    }
}

// JOIN … USING (c, …) and NATURAL JOIN (USING every visible column name both sides have):
// the join's columns come before its sources; an inner or left join reads the left side's
// column, a right join the right side's, a full join the first that is not NULL.
void Translator::joinColumns(const FromItem& f, Scope& scope, std::size_t leftBegin, std::size_t rightBegin)
{
    const std::size_t end = scope.sources.size();
    // The one visible column of that name among the sources [from, to).
    auto find = [&](const std::string& name, std::size_t from, std::size_t to) -> ColInfo* {
        ColInfo* hit = nullptr;
        for (std::size_t i = from; i < to; ++i)
            for (auto& c : scope.sources[i].cols)
                if (c.name == name && c.joinedBy == JoinedBy::None) {
                    if (hit)
                        ora::raise<918>();
                    hit = &c;
                }
        return hit;
    };
    std::vector<std::string> names = f.usingColumns;
    if (f.natural) {
        for (std::size_t i = leftBegin; i < rightBegin; ++i)
            for (const auto& c : scope.sources[i].cols)
                if (c.joinedBy == JoinedBy::None && std::find(names.begin(), names.end(), c.name) == names.end()
                    && find(c.name, rightBegin, end))
                    names.push_back(c.name);
    }
    Source joined;
    joined.joinColumns = true;
    for (const auto& name : names) {
        for (std::size_t k = 0; k < joined.cols.size(); ++k)
            if (joined.cols[k].name == name)
                ora::raise<957>();
        ColInfo* l = find(name, leftBegin, rightBegin);
        ColInfo* r = find(name, rightBegin, end);
        if (!l || !r)
            throw invalidName({name});
        T a{l->sql, l->type, true, l->blankPadded}, b{r->sql, r->type, true, r->blankPadded};
        coerce(a, b);
        // Two CHAR columns join blank-padded, as = compares them.
        T ja = a, jb = b;
        static const Expr column = [] {
            Expr x;
            x.kind = ExprKind::Name;
            return x;
        }();
        blankPadded(ja, column, jb, column);
        joined.joinOn += (joined.joinOn.empty() ? "" : " AND ") + ("(" + ja.sql + " = " + jb.sql + ")");
        ColInfo c{name, l->type == Ty::Null ? r->type : l->type, l->sql};
        c.blankPadded = l->blankPadded;
        if (f.joinType == JoinType::Right) {
            c = {name, r->type, r->sql};
            c.blankPadded = r->blankPadded;
        } else if (f.joinType == JoinType::Full) {
            c.sql = "COALESCE(" + a.sql + ", " + b.sql + ")";
            c.blankPadded = isChar(a) && isChar(b);
        }
        l->joinedBy = r->joinedBy = f.natural ? JoinedBy::Natural : JoinedBy::Using;
        joined.cols.push_back(std::move(c));
    }
    // NATURAL JOIN of sources without a common column joins every row with every row.
    if (joined.joinOn.empty())
        joined.joinOn = pg() ? "true" : "1";
    scope.sources.insert(scope.sources.begin() + static_cast<std::ptrdiff_t>(leftBegin), std::move(joined));
}

std::string Translator::joinSql(const FromItem& f, Scope& scope, std::size_t& next)
{
    if (f.kind != FromItem::Kind::Join)
        return scope.sources[next++].fromSql;
    const bool hasJoinColumns = f.natural || !f.usingColumns.empty();
    const std::size_t joined = hasJoinColumns ? next++ : 0;
    std::string left = joinSql(*f.left, scope, next);
    std::string right = joinSql(*f.right, scope, next);
    const char* kw = f.joinType == JoinType::Inner   ? " JOIN "
                     : f.joinType == JoinType::Left  ? " LEFT JOIN "
                     : f.joinType == JoinType::Right ? " RIGHT JOIN "
                     : f.joinType == JoinType::Full  ? " FULL JOIN "
                                                     : " CROSS JOIN ";
    std::string s = left + kw + right;
    if (hasJoinColumns)
        s += " ON " + scope.sources[joined].joinOn;
    else if (f.on)
        s += " ON " + condition(*f.on, scope).sql;
    return s;
}

// (+) references of a condition: the outer sources and the other sources it names.
void Translator::outerRefs(const Expr& e, const Scope& scope, std::set<std::size_t>& outer,
                           std::set<std::size_t>& others, bool& hasOr, bool inOr)
{
    if (e.kind == ExprKind::Name) {
        bool q = false;
        Resolved r = resolve(e.names, scope, q);
        if (r.source && r.scope == &scope) {
            if (e.outer) {
                outer.insert(r.sourceIndex);
                if (inOr)
                    hasOr = true;
            } else {
                others.insert(r.sourceIndex);
            }
        }
        return;
    }
    bool orHere = inOr || e.kind == ExprKind::Or || e.kind == ExprKind::InList || e.kind == ExprKind::InQuery;
    for (auto& a : e.args)
        outerRefs(*a, scope, outer, others, hasOr, orHere);
}

bool Translator::hasOuterMark(const Expr& e)
{
    if (e.kind == ExprKind::Name && e.outer)
        return true;
    for (auto& a : e.args)
        if (hasOuterMark(*a))
            return true;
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
    const std::string outerRownum = std::exchange(rownumSql_, std::string());
    struct RestoreRownum {
        std::string& sql;
        std::string saved;
        ~RestoreRownum() { sql = std::move(saved); }
    } restoreRownum{rownumSql_, outerRownum};
    Scope scope;
    scope.parent = parent;
    for (auto& f : b.from)
        addSources(*f, scope, parent);
    bool ansi = std::any_of(b.from.begin(), b.from.end(), [](auto& f) { return f->kind == FromItem::Kind::Join; });

    // WHERE conjuncts: ROWNUM limits become a LIMIT, (+) conditions go to their outer table's
    // ON clause.
    std::vector<ExprP> conjuncts, whereConds;
    if (b.where) {
        if (b.where->kind == ExprKind::And)
            conjuncts = b.where->args;
        else
            conjuncts.push_back(b.where);
    }
    std::string rowLimit;
    {
        std::vector<RownumComparison> comparisons;
        for (const auto& c : conjuncts)
            comparisons.push_back(rownumComparison(*c));
        const RownumLimits limits = extractRownumLimits(comparisons);
        for (const auto& limit : limits.limits) {
            const Expr& e = *conjuncts[limit.condition];
            const Expr& bound = comparisons[limit.condition].rownumLeft ? *e.args[1] : *e.args[0];
            rowLimit = combineRownumLimits(rowLimit, rownumLimitSql(limit.op, toNumber(value(bound, scope)).sql, pg()),
                                           pg());
        }
        std::vector<ExprP> rest;
        for (std::size_t i : limits.rest)
            rest.push_back(conjuncts[i]);
        conjuncts = std::move(rest);
    }
    OuterJoinInput joins;
    joins.sources = scope.sources.size();
    joins.ansiJoins = ansi;
    for (const auto& c : conjuncts) {
        JoinCondition j;
        j.hasMark = hasOuterMark(*c);
        if (j.hasMark)
            outerRefs(*c, scope, j.outer, j.others, j.markInOr, false);
        joins.conditions.push_back(std::move(j));
    }
    const OuterJoinPlan plan = planOuterJoins(joins);
    if (plan.error)
        throw ora::error(plan.error);
    for (std::size_t i : plan.where)
        whereConds.push_back(conjuncts[i]);

    std::string from;
    if (plan.outer) {
        for (std::size_t i = 0; i < plan.inner.size(); ++i)
            // (On the server a comma binds looser than the joins after it.)
            from += (i ? (pg() ? " CROSS JOIN " : ", ") : "") + scope.sources[plan.inner[i]].fromSql;
        for (const auto& join : plan.joins) {
            from += " LEFT JOIN " + scope.sources[join.source].fromSql + " ON ";
            for (std::size_t k = 0; k < join.conditions.size(); ++k)
                from += (k ? " AND " : "") + condition(*conjuncts[join.conditions[k]], scope).sql;
        }
    } else {
        std::size_t next = 0;
        for (std::size_t i = 0; i < b.from.size(); ++i)
            from += (i ? ", " : "") + joinSql(*b.from[i], scope, next);
    }

    std::string where;
    for (std::size_t i = 0; i < whereConds.size(); ++i)
        where += (i ? " AND " : "") + condition(*whereConds[i], scope).sql;

    // ROWNUM numbers the rows FROM and WHERE produce, before grouping, DISTINCT and ORDER BY.
    // A block that limits ROWNUM and then groups, aggregates, removes duplicates or sorts, or
    // that reads ROWNUM there, takes its rows from a derived table of those numbered rows:
    // the limit applies inside, the rest of the block outside. Its sources' columns are read
    // from the derived table, which carries the ones the rest of the block names.
    const bool aggregates = std::any_of(b.items.begin(), b.items.end(), [](const auto& item) {
        return item.expr && contains(*item.expr, isAggregateCall);
    });
    const bool groupedBlock = grouped(b) || aggregates;
    const bool rownumInItems = std::any_of(
        b.items.begin(), b.items.end(), [](const auto& item) { return item.expr && contains(*item.expr, isRownum); });
    const bool rownumAfter = std::any_of(b.groupBy.begin(), b.groupBy.end(),
                                         [](const auto& g) { return contains(*g, isRownum); })
                             || (b.having && contains(*b.having, isRownum))
                             || std::any_of(orderBy.begin(), orderBy.end(),
                                            [](const auto& o) { return contains(*o.expr, isRownum); });
    const bool numberedRows = (!rowLimit.empty() && (groupedBlock || !orderBy.empty())) || rownumAfter
                              || (groupedBlock && rownumInItems);
    struct Carried {
        std::string sql, name;
    };
    std::vector<Carried> carried;
    std::string numberedAlias, numberedLimit;
    if (numberedRows) {
        numberedAlias = numbered("s", ++aliasCounter_);
        const auto carry = [&](const std::string& sql) {
            carried.push_back({sql, numbered("\"k", static_cast<long long>(carried.size() + 1)) + "\""});
            return numberedAlias + "." + carried.back().name;
        };
        for (auto& src : scope.sources) {
            for (auto& c : src.cols)
                c.sql = carry(c.sql);
            if (src.isTable)
                src.rowidSql = carry(src.sqlAlias + (pg() ? ".ctid" : ".rowid"));
        }
        rownumSql_ = numberedAlias + ".\"rn\"";
        numberedLimit = std::exchange(rowLimit, std::string());
    }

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
                    if (!match)
                        continue;
                }
                matched = true;
                for (const auto& c : src.cols) {
                    // SELECT * shows a join's USING columns once, as the join's.
                    if (item.starQualifier.empty() && c.joinedBy != JoinedBy::None)
                        continue;
                    itemSql.push_back(c.sql);
                    itemExpr.push_back(nullptr);
                    out.cols.push_back({c.name, c.type, ""});
                    out.cols.back().blankPadded = c.blankPadded;
                }
            }
            if (!matched && item.starQualifier.empty())
                ora::raise<936>();
            if (!matched)
                throw invalidName(item.starQualifier);
            continue;
        }
        rownumAllowed_ = !grouped(b);
        T v = value(*item.expr, selectScope);
        rownumAllowed_ = false;
        std::string name = item.alias;
        if (name.empty()) {
            if (item.expr->kind == ExprKind::Name)
                name = item.expr->names.back();
            else
                name = expressionName(item.begin, item.end);
        }
        itemSql.push_back(v.sql);
        itemExpr.push_back(item.expr.get());
        out.cols.push_back({name, v.type == Ty::Bool ? Ty::Text : v.type, ""});
        out.cols.back().blankPadded = v.blankPadded;
    }
    const bool selectAggregates = aggregateSeen_ > 0;
    if (out.cols.size() > kMaxColumns)
        ora::raise<1792>();

    // GROUP BY / HAVING
    std::vector<std::string> groupSql;
    bool groupByColumns = true; // every grouping term a column
    for (auto& g : b.groupBy) {
        T v = value(*g, scope);
        groupByColumns = groupByColumns && v.isColumn;
        groupSql.push_back(std::move(v.sql));
    }
    std::string having;
    aggregateSeen_ = 0;
    if (b.having)
        having = condition(*b.having, selectScope).sql;
    const bool grouped = !b.groupBy.empty() || selectAggregates || aggregateSeen_ > 0;
    if (grouped) {
        for (std::size_t i = 0; i < itemSql.size(); ++i) {
            if (itemExpr[i])
                checkGrouped(*itemExpr[i], selectScope, groupSql, b.groupBy.empty());
            else if (std::find(groupSql.begin(), groupSql.end(), itemSql[i]) == groupSql.end())
                notGrouped(b.groupBy.empty());
        }
        if (b.having)
            checkGrouped(*b.having, selectScope, groupSql, b.groupBy.empty());
    }

    // ORDER BY
    std::string order;
    std::vector<std::string> orderKeys; // each term's expression, for the grouping's order
    for (std::size_t i = 0; i < orderBy.size(); ++i) {
        const auto& o = orderBy[i];
        std::string term;
        if (o.expr->kind == ExprKind::Number) {
            auto pos = std::atoll(o.expr->text.c_str());
            if (pos < 1 || static_cast<std::size_t>(pos) > out.cols.size())
                ora::raise<1785>();
            term = std::to_string(pos);
        } else if (o.expr->kind == ExprKind::Name && o.expr->names.size() == 1) {
            std::size_t hit = 0;
            for (std::size_t c = 0; c < b.items.size() && c < out.cols.size(); ++c) {
                if (!b.items[c].alias.empty() && b.items[c].alias == o.expr->names[0]) {
                    if (hit)
                        ora::raise<960>();
                    hit = c + 1;
                }
            }
            if (hit)
                term = std::to_string(hit);
        }
        if (term.empty()) {
            T v = value(*o.expr, selectScope);
            if (grouped)
                checkGrouped(*o.expr, selectScope, groupSql, b.groupBy.empty());
            // A group function that only the sort names does not make the rows one group here.
            else if (contains(*o.expr, isAggregateCall))
                notGrouped(true);
            // A constant that SQLite would read as a position orders nothing in Oracle.
            // (The server refuses a constant there.)
            term = readAsPosition(v.sql) ? std::string(pg() ? "CAST(NULL AS text)" : "NULL") : v.sql;
            for (std::size_t c = 0; c < itemSql.size(); ++c)
                if (itemSql[c] == v.sql)
                    term = std::to_string(c + 1);
        }
        order += (i ? ", " : "") + orderTerm(term, o);
        const bool position = !term.empty() && std::all_of(term.begin(), term.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        });
        orderKeys.push_back(position ? itemSql[std::stoul(term) - 1] : term);
    }
    if (!groupSql.empty() && !order.empty() && rowLimit.empty() && !b.distinct)
        sortedGrouping(groupSql, groupByColumns && !pg(), orderBy, orderKeys, order);

    if (numberedRows) {
        std::string named; // the SQL that may name the numbered rows' columns
        for (const auto& item : itemSql)
            named += item + " ";
        for (const auto& g : groupSql)
            named += g + " ";
        named += having + " " + order;
        std::string cols;
        for (const auto& c : carried)
            if (named.find(numberedAlias + "." + c.name) != std::string::npos)
                cols += ", " + c.sql + " AS " + c.name;
        if (named.find(rownumSql_) != std::string::npos)
            cols += ", row_number() OVER () AS \"rn\"";
        std::string rows = "SELECT " + (cols.empty() ? std::string("1 AS \"k0\"") : cols.substr(2)) + " FROM " + from;
        if (!where.empty())
            rows += " WHERE " + where;
        if (!numberedLimit.empty())
            rows += limitSql(numberedLimit);
        from = "(" + rows + ") AS " + numberedAlias;
        where.clear();
    }

    std::string sql = b.distinct ? "SELECT DISTINCT " : "SELECT ";
    for (std::size_t i = 0; i < itemSql.size(); ++i)
        sql += (i ? ", " : "") + itemSql[i] + numbered(" AS c", i + 1);
    sql += " FROM " + from;
    if (!where.empty())
        sql += " WHERE " + where;
    if (!groupSql.empty()) {
        sql += " GROUP BY ";
        for (std::size_t i = 0; i < groupSql.size(); ++i) {
            // SQLite reads a whole number here as a select-list position; in Oracle it is
            // a constant, which puts every row in the same group, as NULL does.
            // (The server refuses a constant there; its empty grouping set is the same group.)
            sql += (i ? ", " : "") + (readAsPosition(groupSql[i]) ? std::string(pg() ? "()" : "NULL") : groupSql[i]);
        }
    }
    if (!having.empty()) {
        // Oracle allows HAVING without GROUP BY (one group); SQLite wants a grouping.
        if (groupSql.empty() && !selectAggregates)
            sql += pg() ? " GROUP BY ()" : " GROUP BY NULL";
        sql += " HAVING " + having;
    }
    // A limit left here is a block that neither groups nor sorts.
    if (!rowLimit.empty())
        sql += limitSql(rowLimit);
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
// From kSortKeyTerms grouping terms on, when each is a column, the terms become one
// ora_sort_key blob in that order: SQLite then sorts and compares groups on one value
// instead of unpacking every term of every record, and the select list reads the columns
// of the group (equal in all its rows).
void Translator::sortedGrouping(std::vector<std::string>& groupSql, bool groupByColumns,
                                const std::vector<OrderItem>& orderBy, const std::vector<std::string>& orderKeys,
                                std::string& order)
{
    const bool oneKey = groupByColumns && groupSql.size() >= kSortKeyTerms;
    std::string keyDirections, keyTerms;
    const auto keyTerm = [&](const std::string& sql, char direction) {
        keyDirections += direction;
        keyTerms += ", " + sql;
    };
    std::vector<std::string> group, terms;
    std::vector<bool> used(groupSql.size(), false);
    for (std::size_t i = 0; i < orderBy.size(); ++i) {
        const auto at = std::find(groupSql.begin(), groupSql.end(), orderKeys[i]);
        if (at == groupSql.end() || readAsPosition(*at))
            return; // not a grouping term: two sorts
        const auto k = static_cast<std::size_t>(at - groupSql.begin());
        if (used[k])
            continue; // a repeated key orders nothing more
        used[k] = true;
        const auto& o = orderBy[i];
        const bool nullsFirst = o.nulls == 1 || (o.nulls == 0 && o.descending);
        // NULL is the highest value when it comes last ascending or first descending.
        keyTerm(*at, o.descending ? (nullsFirst ? 'D' : 'd') : (nullsFirst ? 'a' : 'A'));
        if (nullsFirst == o.descending) { // not SQLite's own placement
            group.push_back("(" + *at + " IS NULL)");
            terms.push_back(group.back() + (nullsFirst ? " DESC" : " ASC"));
        }
        group.push_back(*at);
        terms.push_back(*at + (o.descending ? " DESC" : " ASC"));
    }
    for (std::size_t k = 0; k < groupSql.size(); ++k) {
        if (used[k] || readAsPosition(groupSql[k]))
            continue;
        group.push_back(groupSql[k]);
        terms.push_back(groupSql[k] + " ASC");
        keyTerm(groupSql[k], 'a');
    }
    if (oneKey) {
        const std::string key = "ora_sort_key(" + literal(keyDirections) + keyTerms + ")";
        groupSql = {key};
        order = key + " ASC";
        return;
    }
    groupSql = std::move(group);
    order.clear();
    for (std::size_t i = 0; i < terms.size(); ++i)
        order += (i ? ", " : "") + terms[i];
}

// A ROWNUM limit as SQLite's LIMIT. A LIMIT without ORDER BY lets SQLite take any rows, and
// it takes the first ones of an enclosing query's order when it merges the two (SELECT … FROM
// (SELECT … LIMIT 3) ORDER BY b gives the three smallest b); ROWNUM takes the first rows
// produced, before any ORDER BY. An OFFSET keeps SQLite from merging them.
std::string Translator::limitSql(const std::string& limit)
{
    return " LIMIT " + limit + " OFFSET 0";
}

// Whether an expression of this block holds one that matches (a subquery's are its own).
bool Translator::contains(const Expr& e, bool (*match)(const Expr&))
{
    if (match(e))
        return true;
    return std::any_of(e.args.begin(), e.args.end(), [&](const ExprP& a) { return a && contains(*a, match); });
}

bool Translator::isAggregateCall(const Expr& e)
{
    return e.kind == ExprKind::Call && e.names.size() == 1 && isAggregate(e.names[0]);
}

bool Translator::isRownum(const Expr& e)
{
    return e.kind == ExprKind::Name && e.names.size() == 1 && e.names[0] == "ROWNUM";
}

// A WHERE conjunct as the ROWNUM extraction sees it.
RownumComparison Translator::rownumComparison(const Expr& e)
{
    RownumComparison c;
    if (e.kind != ExprKind::Compare)
        return c;
    c.isComparison = true;
    c.op = e.text;
    c.rownumLeft = isRownum(*e.args[0]);
    c.rownumRight = isRownum(*e.args[1]);
    const Expr& bound = c.rownumLeft ? *e.args[1] : *e.args[0];
    c.boundIsConstant = bound.kind == ExprKind::Number || bound.kind == ExprKind::Bind;
    return c;
}

void Translator::notGrouped(bool noGroupBy)
{
    if (noGroupBy)
        ora::raise<937>();
    ora::raise<979>();
}

void Translator::checkGrouped(const Expr& e, const Scope& scope, const std::vector<std::string>& groupSql,
                              bool noGroupBy)
{
    switch (e.kind) {
    case ExprKind::Number:
    case ExprKind::String:
    case ExprKind::Null:
    case ExprKind::Bind:
    case ExprKind::SubQuery:
    case ExprKind::Exists:
        return;
    default:
        break;
    }
    if (e.kind == ExprKind::Call && e.names.size() == 1 && isAggregate(e.names[0]))
        return;
    if (e.kind != ExprKind::And && e.kind != ExprKind::Or && e.kind != ExprKind::Not) {
        T v = expr(e, scope);
        if (std::find(groupSql.begin(), groupSql.end(), v.sql) != groupSql.end())
            return;
        if (e.kind == ExprKind::Name) {
            if (!v.isColumn)
                return; // SYSDATE, USER, a stored function
            bool q = false;
            Resolved r = resolve(e.names, scope, q);
            if (r.source && r.scope != &scope)
                return; // outer query's column
            notGrouped(noGroupBy);
        }
    }
    for (auto& a : e.args)
        checkGrouped(*a, scope, groupSql, noGroupBy);
}

std::string Translator::expressionName(std::size_t begin, std::size_t end) const
{
    // Oracle names an unaliased expression by its text, in capitals, without blanks.
    std::string out;
    const std::string& sql = *sqlText_;
    bool quoted = false;
    for (std::size_t i = begin; i < end && i < sql.size(); ++i) {
        char c = sql[i];
        if (c == '\'')
            quoted = !quoted;
        if (!quoted && std::isspace(static_cast<unsigned char>(c)))
            continue;
        out += quoted ? c : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out.substr(0, 30);
}

} // namespace r206::oradb::translate
