// The function table drives both the translator and the registration with SQLite: every row
// is registered with exactly its arities, and every Oracle function is callable from Oracle
// SQL with each arity it takes and refused with any other.
#include "engine_fixture.h"
#include "oradb/functions/function_table.h"
#include "oradb/functions/sqlite_functions.h"

#include <sqlite3.h>

namespace r206::oradb::test {
namespace {

// A value of a kind, as Oracle SQL and as SQLite SQL.
std::string oracleValue(fn::Kind kind)
{
    switch (kind) {
    case fn::Kind::Text:
        return "'7'";
    case fn::Kind::Date:
        return "SYSDATE";
    default:
        return "7";
    }
}

std::string argumentList(const fn::FunctionRow& row, int count, bool oracle)
{
    std::string s;
    for (int i = 0; i < count; ++i)
        s += (i ? ", " : "") + (oracle ? oracleValue(row.arg(static_cast<std::size_t>(i))) : std::string("7"));
    return s;
}

// The arities worth trying: every one a row takes (a few for any number), and the ones around.
std::pair<std::vector<int>, std::vector<int>> arities(const fn::FunctionRow& row)
{
    std::vector<int> ok, bad;
    const int last = row.maxArgs < 0 ? row.minArgs + 3 : std::min(row.maxArgs, row.minArgs + 4);
    for (int n = row.minArgs; n <= last; ++n)
        ok.push_back(n);
    if (row.minArgs > 0)
        bad.push_back(row.minArgs - 1);
    if (row.maxArgs >= 0)
        bad.push_back(row.maxArgs + 1);
    return {ok, bad};
}

TEST(FunctionTable, RegistrationFollowsTheTable)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    registerOracleFunctions(db, nullptr);
    int registered = 0;
    for (const auto& row : fn::functionTable()) {
        if (!row.scalar && !row.step)
            continue;
        ++registered;
        const auto [ok, bad] = arities(row);
        auto prepares = [&](int n) {
            sqlite3_stmt* st = nullptr;
            const std::string sql = "SELECT " + std::string(row.sqlName) + "(" + argumentList(row, n, false) + ")";
            const bool good = sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK;
            sqlite3_finalize(st);
            return good;
        };
        for (int n : ok)
            EXPECT_TRUE(prepares(n)) << row.sqlName << " with " << n;
        // Any number of arguments is SQLite's -1: the count is the function's to check.
        if (row.maxArgs >= 0) {
            for (int n : bad)
                EXPECT_FALSE(prepares(n)) << row.sqlName << " with " << n;
        }
    }
    EXPECT_GE(registered, 40);
    sqlite3_close(db);
}

class FunctionCalls : public EngineTest {};

TEST_F(FunctionCalls, EveryOracleFunctionTakesItsAritiesAndRefusesOthers)
{
    exec("CREATE TABLE t (n NUMBER)");
    exec("INSERT INTO t VALUES (1)");
    for (const auto& row : fn::functionTable()) {
        // TRIM has a syntax of its own (TRIM(LEADING c FROM t)), which the parser checks.
        if (row.oracleName.empty() || row.oracleName == "TRIM")
            continue;
        const std::string name(row.oracleName);
        const auto [ok, bad] = arities(row);
        auto outcome = [&](int n) {
            const std::string sql = "SELECT " + name + "(" + argumentList(row, n, true) + ") FROM t";
            try {
                query(sql);
            } catch (const DatabaseError& e) {
                return e.code();
            }
            return 0;
        };
        for (int n : ok) {
            // A value error of the function itself is fine here; an arity error or an unknown
            // SQL function (ORA-00600 from SQLite) is not.
            const int code = outcome(n);
            EXPECT_TRUE(code != 909 && code != 938 && code != 600 && code != 904)
                << name << " with " << n << ": " << code;
        }
        for (int n : bad) {
            const int code = outcome(n);
            const int expected = n < row.minArgs ? row.tooFewCode : 909;
            EXPECT_EQ(code, expected) << name << " with " << n;
        }
    }
}

} // namespace
} // namespace r206::oradb::test
