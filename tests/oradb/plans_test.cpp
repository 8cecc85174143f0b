// The query pass's planning steps on plain descriptions: (+) outer joins and ROWNUM limits.
#include "oradb/functions/sqlite_functions.h"
#include "oradb/translate/plans.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace r206::oradb::translate {
namespace {

using Set = std::set<std::size_t>;
using List = std::vector<std::size_t>;

// A condition that carries (+) but names no outer source of this query: the first flag is set
// while the set of outer sources stays empty. The plan is expected to leave it in WHERE and keep
// the joins as written.
JoinCondition plain(Set others)
{
    return {true, {}, std::move(others), false};
}
// A (+) predicate for one source. The second argument holds the sources it refers to besides the
// outer one; when empty, as for b.y(+) = 5, the predicate is a filter on the outer source alone.
JoinCondition outerOn(std::size_t outer, Set others)
{
    return {true, {outer}, std::move(others), false};
}
JoinCondition unmarked(Set others)
{
    return {false, {}, std::move(others), false};
}

/// The plan written as "inner: 0,2; join 1 on 0; where 1", or "ORA-n".
std::string render(const OuterJoinPlan& p)
{
    // An error replaces the whole text, so a case expecting ORA-n checks nothing else of the plan.
    if (p.error)
        return "ORA-" + std::to_string(p.error);
    auto list = [](const List& l) {
        std::string s;
        for (auto i : l)
            s += (s.empty() ? "" : ",") + std::to_string(i);
        return s;
    };
    std::string s = p.outer ? "inner: " + list(p.inner) : "as written";
    for (const auto& j : p.joins)
        s += "; join " + std::to_string(j.source) + " on " + list(j.conditions);
    if (!p.where.empty())
        s += "; where " + list(p.where);
    return s;
}

TEST(OuterJoinPlan, Plans)
{
    struct Case {
        const char* what;
        OuterJoinInput input;
        const char* plan;
    };
    // Sources and conditions are both numbered from 0 in listed order: "inner" and "join" show
    // source numbers, "on" and "where" show condition numbers. In the chain listed c first,
    // condition 1 ties b to a and condition 0 ties c to b, so b is joined on 1 before c on 0.
    // Where every source is outer, source 0 becomes plain and its condition 0 moves to WHERE,
    // after condition 2.
    const Case cases[] = {
        {"no (+) at all", {2, false, {unmarked({0, 1})}}, "as written; where 0"},
        {"a.x = b.x(+)", {2, false, {outerOn(1, {0})}}, "inner: 0; join 1 on 0"},
        {"a.x = b.x(+) AND b.y(+) = 5: the filter goes into the ON clause",
         {2, false, {outerOn(1, {0}), outerOn(1, {})}},
         "inner: 0; join 1 on 0,1"},
        {"a chain a → b(+) → c(+), listed c first",
         {3, false, {outerOn(2, {1}), outerOn(1, {0})}},
         "inner: 0; join 1 on 1; join 2 on 0"},
        {"inner sources keep their order, other conditions stay in WHERE",
         {3, false, {outerOn(1, {2}), unmarked({0, 2})}},
         "inner: 0,2; join 1 on 0; where 1"},
        {"(+) on the outer query's column only", {2, false, {plain({0})}}, "as written; where 0"},
        {"every source outer: the first without dependencies becomes plain",
         {2, false, {outerOn(0, {}), outerOn(1, {0}), unmarked({0})}},
         "inner: 0; join 1 on 1; where 2,0"},
        {"(+) with ANSI joins", {2, true, {outerOn(1, {0})}}, "ORA-25156"},
        {"(+) inside OR", {2, false, {{true, {1}, {0}, true}}}, "ORA-1719"},
        {"two outer tables in one predicate", {3, false, {{true, {1, 2}, {0}, false}}}, "ORA-1468"},
        {"two tables outer-joined to each other", {2, false, {outerOn(0, {1}), outerOn(1, {0})}}, "ORA-1416"},
        {"a cycle among the outer ones", {3, false, {outerOn(1, {2}), outerOn(2, {1})}}, "ORA-1416"},
        {"the first error in WHERE order wins",
         {3, false, {{true, {1}, {0}, true}, {true, {1, 2}, {0}, false}}},
         "ORA-1719"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(render(planOuterJoins(c.input)), c.plan) << c.what;
}

TEST(RownumLimits, ExtractsTheComparisonsThatLimit)
{
    struct Case {
        const char* what;
        RownumComparison conjunct;
        const char* op; // the operator on ROWNUM; "" when the conjunct is not a limit
    };
    // With ROWNUM on the right the operator has to be mirrored: 10 < ROWNUM becomes ROWNUM > 10.
    const Case cases[] = {
        {"ROWNUM <= 3", {true, "<=", true, false, true}, "<="},
        {"3 >= ROWNUM", {true, ">=", false, true, true}, "<="},
        {"10 < ROWNUM", {true, "<", false, true, true}, ">"},
        {"ROWNUM = :n", {true, "=", true, false, true}, "="},
        {"ROWNUM <> 1", {true, "<>", true, false, true}, ""},
        {"ROWNUM <= x (not a constant)", {true, "<=", true, false, false}, ""},
        {"x <= 3", {true, "<=", false, false, true}, ""},
        {"NOT (ROWNUM <= 3)", {false, "", false, false, false}, ""},
    };
    for (const auto& c : cases) {
        // An unrelated comparison goes first, so the conjunct under test has index 1. This shows
        // that a limit reports its position in WHERE and that the unrelated condition stays in
        // rest.
        const auto r = extractRownumLimits({{true, "=", false, false, true}, c.conjunct});
        ASSERT_EQ(r.rest.front(), 0u) << c.what;
        if (*c.op) {
            ASSERT_EQ(r.limits.size(), 1u) << c.what;
            EXPECT_EQ(r.limits[0].condition, 1u) << c.what;
            EXPECT_EQ(r.limits[0].op, c.op) << c.what;
        } else {
            EXPECT_TRUE(r.limits.empty()) << c.what;
            EXPECT_EQ(r.rest, (List{0, 1})) << c.what;
        }
    }
}

class RownumLimitSql : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
        // SQLite functions belong to one connection, so each new database needs them registered
        // again.
        registerOracleFunctions(db_, nullptr);
    }
    void TearDown() override { sqlite3_close(db_); }

    /// The value of an SQL expression as an integer.
    long long value(const std::string& sql)
    {
        sqlite3_stmt* st = nullptr;
        // EXPECT is used because a fatal ASSERT cannot appear in a function that returns a value.
        EXPECT_EQ(sqlite3_prepare_v2(db_, ("SELECT " + sql).c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
        EXPECT_EQ(sqlite3_step(st), SQLITE_ROW) << sql;
        const long long v = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return v;
    }

    sqlite3* db_ = nullptr;
};

// Rows Oracle returns for WHERE ROWNUM op n over enough rows; -1 is every row.
TEST_F(RownumLimitSql, RowsLetThrough)
{
    struct Case {
        const char* op;
        const char* bound;
        long long rows;
    };
    // ROWNUM counts only rows let through, so the first candidate is always number 1. Hence = 2, >
    // 1 and >= 2 return nothing, while > 0.5 holds for every row. For a fractional bound, < 2.5
    // passes rows 1 and 2.
    const Case cases[] = {
        {"<=", "3", 3},  {"<=", "2.5", 2}, {"<=", "0", 0}, {"<=", "-1", 0}, {"<", "3", 2},
        {"<", "2.5", 2}, {"<", "1", 0},    {"<", "0", 0},  {"=", "1", 1},   {"=", "2", 0},
        {">", "0", -1},  {">", "0.5", -1}, {">", "1", 0},  {">=", "1", -1}, {">=", "2", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(value(rownumLimitSql(c.op, c.bound)), c.rows) << "ROWNUM " << c.op << " " << c.bound;
}

TEST_F(RownumLimitSql, TwoLimitsTakeTheSmallerAndEveryRowNeverWins)
{
    // A plain minimum would choose -1 over 3, although -1 means no limit; 0 must still win over
    // -1.
    const long long cases[][3] = {{-1, 3, 3}, {3, -1, 3}, {2, 3, 2}, {0, -1, 0}, {-1, -1, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(value(combineRownumLimits(std::to_string(c[0]), std::to_string(c[1]))), c[2]) << c[0] << ", " << c[1];
}

} // namespace
} // namespace r206::oradb::translate
