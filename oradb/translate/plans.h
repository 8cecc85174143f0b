#pragma once
// Planning steps of the query pass that need no catalogue and no SQL: each takes a small plain
// description and returns its plan, or the ORA code of the error the statement gets.

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace r206::oradb::translate {

// ---------------- (+) outer joins ----------------

/// A WHERE conjunct as the outer-join planner sees it: the sources of its own query block it
/// names with (+) and without.
struct JoinCondition {
    bool hasMark = false;         ///< holds a (+) at all (also on an outer query's column)
    std::set<std::size_t> outer;  ///< sources named with (+)
    std::set<std::size_t> others; ///< sources named without (+)
    bool markInOr = false;        ///< a (+) inside OR or IN
};

struct OuterJoinInput {
    std::size_t sources = 0; ///< FROM items, in order
    bool ansiJoins = false;  ///< the FROM clause uses JOIN syntax
    std::vector<JoinCondition> conditions;
};

/// The FROM clause and WHERE conditions of a block with (+) joins: the inner sources joined
/// with commas, then each outer source as LEFT JOIN … ON its conditions.
struct OuterJoinPlan {
    struct Join {
        std::size_t source = 0;
        std::vector<std::size_t> conditions; ///< indexes into the input's conditions
    };
    bool outer = false; ///< false: no (+) join; the FROM clause stays as written
    std::vector<std::size_t> inner;
    std::vector<Join> joins;
    std::vector<std::size_t> where; ///< conditions that stay in WHERE, in order
    int error = 0;                  ///< ORA code (25156, 1719, 1468, 1416); 0 when planned
};

OuterJoinPlan planOuterJoins(const OuterJoinInput& input);

// ---------------- ROWNUM limits ----------------

/// A WHERE conjunct as the ROWNUM extraction sees it.
struct RownumComparison {
    bool isComparison = false; ///< a comparison (=, <>, <, <=, >, >=)
    std::string op;
    bool rownumLeft = false;      ///< ROWNUM op bound
    bool rownumRight = false;     ///< bound op ROWNUM
    bool boundIsConstant = false; ///< the bound is a number literal or a binding
};

/// The conjuncts that limit ROWNUM and the operator each applies to ROWNUM on the left.
struct RownumLimits {
    struct Limit {
        std::size_t condition = 0;
        std::string op; ///< "<=", "<", "=", ">", ">="
    };
    std::vector<Limit> limits;
    std::vector<std::size_t> rest; ///< the other conjuncts, in order
};

RownumLimits extractRownumLimits(const std::vector<RownumComparison>& conjuncts);

/// SQL for the number of rows a limit lets through (SQLite's LIMIT; -1 for every row), given
/// the bound's SQL (a number).
std::string rownumLimitSql(std::string_view op, const std::string& bound, bool server = false);

/// Two limits of one block together: the smaller, where -1 (every row) never wins.
std::string combineRownumLimits(const std::string& a, const std::string& b, bool server = false);

} // namespace r206::oradb::translate
