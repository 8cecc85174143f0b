// Outer-join planning and ROWNUM extraction: plain descriptions in, plans out.

#include "oradb/translate/plans.h"

#include <algorithm>

namespace r206::oradb::translate {

namespace {

OuterJoinPlan failed(int code)
{
    OuterJoinPlan plan;
    plan.error = code;
    return plan;
}

} // namespace

OuterJoinPlan planOuterJoins(const OuterJoinInput& input)
{
    OuterJoinPlan plan;
    // Per source: the conditions of its ON clause and the sources they also name.
    std::vector<std::vector<std::size_t>> onConds(input.sources);
    std::vector<std::set<std::size_t>> deps(input.sources);
    for (std::size_t i = 0; i < input.conditions.size(); ++i) {
        const auto& c = input.conditions[i];
        if (!c.hasMark || c.outer.empty()) {
            plan.where.push_back(i);
            continue;
        }
        if (input.ansiJoins)
            return failed(25156);
        if (c.markInOr)
            return failed(1719);
        if (c.outer.size() > 1)
            return failed(1468);
        const std::size_t o = *c.outer.begin();
        if (o >= input.sources)
            return failed(1416);
        onConds[o].push_back(i);
        for (std::size_t d : c.others)
            if (d != o)
                deps[o].insert(d);
        plan.outer = true;
    }
    if (!plan.outer)
        return plan;

    std::vector<std::size_t> pending;
    for (std::size_t i = 0; i < input.sources; ++i)
        (onConds[i].empty() ? plan.inner : pending).push_back(i);
    if (plan.inner.empty()) {
        // Nothing to join to: the first outer source that needs no other becomes a plain one and
        // its conditions filters.
        auto it = std::find_if(pending.begin(), pending.end(), [&](std::size_t i) { return deps[i].empty(); });
        if (it == pending.end())
            return failed(1416);
        plan.where.insert(plan.where.end(), onConds[*it].begin(), onConds[*it].end());
        plan.inner.push_back(*it);
        pending.erase(it);
    }
    std::set<std::size_t> placed(plan.inner.begin(), plan.inner.end());
    while (!pending.empty()) {
        auto it = std::find_if(pending.begin(), pending.end(), [&](std::size_t i) {
            return std::all_of(deps[i].begin(), deps[i].end(), [&](std::size_t d) { return placed.count(d) > 0; });
        });
        if (it == pending.end())
            return failed(1416);
        plan.joins.push_back({*it, onConds[*it]});
        placed.insert(*it);
        pending.erase(it);
    }
    return plan;
}

RownumLimits extractRownumLimits(const std::vector<RownumComparison>& conjuncts)
{
    RownumLimits out;
    for (std::size_t i = 0; i < conjuncts.size(); ++i) {
        const auto& c = conjuncts[i];
        std::string op = c.op;
        if (c.isComparison && !c.rownumLeft && c.rownumRight)
            op = op == "<" ? ">" : op == "<=" ? ">=" : op == ">" ? "<" : op == ">=" ? "<=" : op;
        const bool limit = c.isComparison && (c.rownumLeft || c.rownumRight) && c.boundIsConstant
                           && (op == "<=" || op == "<" || op == "=" || op == ">" || op == ">=");
        if (limit)
            out.limits.push_back({i, op});
        else
            out.rest.push_back(i);
    }
    return out;
}

std::string rownumLimitSql(std::string_view op, const std::string& n, bool server)
{
    // On a server no limit is LIMIT NULL, and a negative one is an error.
    if (server) {
        if (op == "<=")
            return "greatest(0, CAST(ora_floor(" + n + ") AS bigint))";
        if (op == "<")
            return "greatest(0, CAST(ora_ceil(" + n + ") AS bigint) - 1)";
        if (op == "=")
            return "(CASE WHEN " + n + " = 1 THEN 1 ELSE 0 END)";
        if (op == ">")
            return "(CASE WHEN " + n + " < 1 THEN NULL ELSE 0 END)";
        if (op == ">=")
            return "(CASE WHEN " + n + " <= 1 THEN NULL ELSE 0 END)";
        return "";
    }
    // A negative LIMIT is SQLite's "no limit": ROWNUM < 0 is no row in Oracle.
    if (op == "<=")
        return "max(0, CAST(ora_floor(" + n + ") AS INTEGER))";
    if (op == "<")
        return "max(0, CAST(ora_ceil(" + n + ") AS INTEGER) - 1)";
    if (op == "=")
        return "(CASE WHEN " + n + " = 1 THEN 1 ELSE 0 END)";
    // The first candidate row is numbered 1; a row that fails keeps the next one at 1, so
    // ROWNUM > n passes every row or none (-1 is SQLite's "no limit").
    if (op == ">")
        return "(CASE WHEN " + n + " < 1 THEN -1 ELSE 0 END)";
    if (op == ">=")
        return "(CASE WHEN " + n + " <= 1 THEN -1 ELSE 0 END)";
    return "";
}

std::string combineRownumLimits(const std::string& a, const std::string& b, bool server)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    if (server)
        return "(CASE WHEN " + a + " IS NULL THEN " + b + " WHEN " + b + " IS NULL THEN " + a + " ELSE least(" + a
               + ", " + b + ") END)";
    return "(CASE WHEN " + a + " < 0 THEN " + b + " WHEN " + b + " < 0 THEN " + a + " ELSE min(" + a + ", " + b
           + ") END)";
}

} // namespace r206::oradb::translate
