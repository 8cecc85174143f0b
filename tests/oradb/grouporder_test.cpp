// GROUP BY with ORDER BY: the rows come in Oracle's order (nulls last ascending, first
// descending, NULLS FIRST/LAST as written) whether the ORDER BY keys are grouping terms, and
// SQLite sorts once when they are; from three grouping columns on, on one sort key
// (ora_sort_key), whose byte order and equality are checked here against SQLite's own.
#include "engine_fixture.h"

#include "oradb/functions/sqlite_functions.h"
#include "oradb/parser.h"
#include "oradb/translator.h"

#include <sqlite3.h>

#include <cmath>

namespace r206::oradb::test {
namespace {

class GroupOrder : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        exec("CREATE TABLE T (G VARCHAR2(5), N NUMBER, V NUMBER)");
        for (const char* row :
             {"'a', 1, 10", "'a', NULL, 5", "'b', 2, 1", "NULL, 1, 2", "'b', 2, 3", "NULL, NULL, 4", "'a', 1, 7"})
            exec(std::string("INSERT INTO T VALUES (") + row + ")");
    }
};

struct OrderCase {
    const char* select; // the columns before FROM
    const char* orderBy;
    const char* rows; // G|N|SUM(V)|COUNT(*) per row
};

// Groups: (a,1) 17 2; (a,NULL) 5 1; (b,2) 4 2; (NULL,1) 2 1; (NULL,NULL) 4 1.
const OrderCase orderCases[] = {
    {"G, N", "G, N", "a|1|17|2\na||5|1\nb|2|4|2\n|1|2|1\n||4|1"},
    {"G, N", "G DESC, N", "|1|2|1\n||4|1\nb|2|4|2\na|1|17|2\na||5|1"},
    {"G, N", "N DESC, G", "a||5|1\n||4|1\nb|2|4|2\na|1|17|2\n|1|2|1"},
    {"G, N", "N, G DESC", "|1|2|1\na|1|17|2\nb|2|4|2\n||4|1\na||5|1"},
    {"G, N", "G NULLS FIRST, N DESC NULLS LAST", "|1|2|1\n||4|1\na|1|17|2\na||5|1\nb|2|4|2"},
    {"G, N", "G DESC NULLS LAST, N ASC NULLS FIRST", "b|2|4|2\na||5|1\na|1|17|2\n||4|1\n|1|2|1"},
    {"G, N", "2 DESC, 1", "a||5|1\n||4|1\nb|2|4|2\na|1|17|2\n|1|2|1"},
    {"G K, N", "K DESC, N", "|1|2|1\n||4|1\nb|2|4|2\na|1|17|2\na||5|1"},
    {"G, N", "G, G DESC, N", "a|1|17|2\na||5|1\nb|2|4|2\n|1|2|1\n||4|1"},
    // An aggregate key is no grouping term: the groups are sorted after grouping.
    {"G, N", "SUM(V) DESC, G", "a|1|17|2\na||5|1\nb|2|4|2\n||4|1\n|1|2|1"},
    {"G, N", "3, N DESC, G", "|1|2|1\n||4|1\nb|2|4|2\na||5|1\na|1|17|2"},
};

TEST_F(GroupOrder, RowsInOraclesOrder)
{
    for (const auto& c : orderCases) {
        const std::string sql = std::string("SELECT ") + c.select + ", SUM(V), COUNT(*) FROM T GROUP BY G, N ORDER BY "
                                + c.orderBy;
        EXPECT_EQ(query(sql), c.rows) << sql;
    }
}

TEST_F(GroupOrder, HavingAndAConstantGroupingTermKeepTheirMeaning)
{
    EXPECT_EQ(query("SELECT G, COUNT(*) FROM T GROUP BY G, 1 HAVING COUNT(*) > 2 ORDER BY G DESC"), "a|3");
    EXPECT_EQ(query("SELECT G, SUM(V) FROM T GROUP BY 1, G ORDER BY G DESC"), "|6\nb|4\na|22");
}

// Four grouping columns: the groups are keyed on one ora_sort_key blob.
class WideGroupOrder : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        exec("CREATE TABLE W (A VARCHAR2(5), B NUMBER, C DATE, D VARCHAR2(5), V NUMBER)");
        for (const char* row : {"'x', 1, DATE '2024-01-02', 'p', 1", "'x', 1, DATE '2024-01-02', 'p', 2",
                                "'x', 1.0, NULL, 'p', 4", "'x', -2.5, DATE '2023-12-31', NULL, 8",
                                "'xy', 10, DATE '2024-01-02', 'q', 16", "NULL, 1, DATE '2024-01-02', 'p', 32",
                                "'x', NULL, DATE '2024-01-01', 'q', 64", "'x', 1, DATE '2024-01-02', 'q', 128"})
            exec(std::string("INSERT INTO W VALUES (") + row + ")");
    }
};

// Groups (A, B, C, D: SUM(V)): (x,1,02/01,p: 3) (x,1,NULL,p: 4) (x,-2.5,31/12,NULL: 8)
// (xy,10,02/01,q: 16) (NULL,1,02/01,p: 32) (x,NULL,01/01,q: 64) (x,1,02/01,q: 128).
const OrderCase wideCases[] = {
    {"A, B", "A, B, C, D",
     "x|-2.5|2023-12-31||8\nx|1|2024-01-02|p|3\nx|1|2024-01-02|q|128\nx|1||p|4\nx||2024-01-01|q|64\n"
     "xy|10|2024-01-02|q|16\n|1|2024-01-02|p|32"},
    {"A, B", "C DESC, B DESC, D, A",
     "x|1||p|4\nxy|10|2024-01-02|q|16\nx|1|2024-01-02|p|3\n|1|2024-01-02|p|32\nx|1|2024-01-02|q|128\n"
     "x||2024-01-01|q|64\nx|-2.5|2023-12-31||8"},
    {"A, B", "D NULLS FIRST, B DESC NULLS LAST, A DESC, C",
     "x|-2.5|2023-12-31||8\n|1|2024-01-02|p|32\nx|1|2024-01-02|p|3\nx|1||p|4\nxy|10|2024-01-02|q|16\n"
     "x|1|2024-01-02|q|128\nx||2024-01-01|q|64"},
    // An aggregate key: grouped on the key, then sorted again.
    {"A, B", "A DESC, 2, SUM(V)",
     "|1|2024-01-02|p|32\nxy|10|2024-01-02|q|16\nx|-2.5|2023-12-31||8\nx|1|2024-01-02|p|3\nx|1||p|4\n"
     "x|1|2024-01-02|q|128\nx||2024-01-01|q|64"},
};

TEST_F(WideGroupOrder, RowsInOraclesOrderOnOneKey)
{
    for (const auto& c : wideCases) {
        const std::string sql = std::string("SELECT A, B, C, D, SUM(V) FROM W GROUP BY D, C, B, A ORDER BY ")
                                + c.orderBy;
        EXPECT_EQ(query(sql), c.rows) << sql;
    }
    // HAVING and a count over the groups see the same groups (1 and 1.0 are one number).
    EXPECT_EQ(query("SELECT COUNT(*) FROM (SELECT A FROM W GROUP BY A, B, C, D HAVING SUM(V) > 3 ORDER BY A)"), "6");
    EXPECT_EQ(query("SELECT B, COUNT(*) FROM W WHERE A = 'x' AND D = 'p' GROUP BY A, B, C, D ORDER BY C, B"),
              "1|2\n1|1");
}

// ora_sort_key against SQLite's own comparison of the same values.
class SortKey : public ::testing::Test {
protected:
    void SetUp() override
    {
        sqlite3_open(":memory:", &db_);
        registerOracleFunctions(db_, nullptr);
        sqlite3_exec(db_, "CREATE TABLE v (x)", nullptr, nullptr, nullptr);
        const char* values[] = {"NULL", "0", "-0.0", "1", "1.0", "1.5", "-1", "-1e300", "1e300", "2", "10",
                                "9007199254740993", "9007199254740992", "9007199254740992.0", "9223372036854775807",
                                "9223372036854775806", "-9223372036854775808",
                                // Around 2^53 and 2^63: whole numbers that share a double with
                                // their neighbours, and the doubles next to them.
                                "9007199254740991", "9007199254740993.0", "9007199254740994.0", "4503599627370495.5",
                                "-9007199254740993", "-9007199254740992.0", "9223372036854775808.0",
                                "9223372036854774784.0", "9223372036854775296", "9223372036854775295",
                                "-9223372036854775807", "-9223372036854775808.0", "-9223372036854777856.0",
                                "1.8446744073709552e19", "'a'", "'ab'", "'a' || char(0)", "'a' || char(0) || 'b'",
                                "'b'", "''", "'B'", "'é'", "x'00'", "x''", "x'0000'", "x'01'", "'1'"};
        for (const char* v : values)
            sqlite3_exec(db_, ("INSERT INTO v VALUES (" + std::string(v) + ")").c_str(), nullptr, nullptr, nullptr);
    }
    void TearDown() override { sqlite3_close(db_); }

    /// Every pair of values: -1, 0 or 1 as `compare` orders them, one number per pair.
    std::string pairs(const std::string& compare)
    {
        std::string out;
        sqlite3_stmt* st = nullptr;
        const std::string sql = "SELECT " + compare + " FROM v AS a, v AS b ORDER BY a.rowid, b.rowid";
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
        while (st && sqlite3_step(st) == SQLITE_ROW)
            out += std::to_string(sqlite3_column_int(st, 0)) + " ";
        sqlite3_finalize(st);
        return out;
    }

    /// The value of one expression as text.
    std::string scalar(const std::string& expression)
    {
        std::string out;
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, ("SELECT " + expression).c_str(), -1, &st, nullptr), SQLITE_OK);
        if (st && sqlite3_step(st) == SQLITE_ROW)
            out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        return out;
    }

    sqlite3* db_ = nullptr;
};

TEST_F(SortKey, OrdersAndMatchesAsSQLiteComparesTheValues)
{
    // SQLite's order with NULL lowest ('a'), with NULL highest ('A'), and both descending.
    const std::string native = "(CASE WHEN a.x IS b.x THEN 0 WHEN a.x IS NULL OR a.x < b.x THEN -1 ELSE 1 END)";
    const std::string nullHigh = "(CASE WHEN a.x IS b.x THEN 0 WHEN b.x IS NULL OR a.x < b.x THEN -1 ELSE 1 END)";
    const auto key = [](const char* direction, const char* v) {
        return std::string("ora_sort_key('") + direction + "', " + v + ")";
    };
    const auto byKey = [&](const char* direction) {
        return "(CASE WHEN " + key(direction, "a.x") + " = " + key(direction, "b.x") + " THEN 0 WHEN "
               + key(direction, "a.x") + " < " + key(direction, "b.x") + " THEN -1 ELSE 1 END)";
    };
    EXPECT_EQ(pairs(byKey("a")), pairs(native));
    EXPECT_EQ(pairs(byKey("A")), pairs(nullHigh));
    EXPECT_EQ(pairs(byKey("d")), pairs("-" + native));
    EXPECT_EQ(pairs(byKey("D")), pairs("-" + nullHigh));
}

TEST_F(SortKey, ComparesTermByTerm)
{
    const auto first = [&](const std::string& a, const std::string& b) {
        return scalar("ora_sort_key('aD', " + a + ") < ora_sort_key('aD', " + b + ")");
    };
    // The first term decides; ties go to the second, descending with NULL first.
    EXPECT_EQ(first("'a', 1", "'ab', 9"), "1");
    EXPECT_EQ(first("'a', 9", "'a', 1"), "1");
    EXPECT_EQ(first("'a', NULL", "'a', 9"), "1");
    EXPECT_EQ(first("'a' || char(0), 1", "'a', 2"), "0");
    EXPECT_EQ(first("1, 'b'", "1.0, 'a'"), "1"); // 1 is 1.0: descending 'b' first
    // A direction per value, or an error.
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db_, "SELECT ora_sort_key('a', 1, 2)", -1, &st, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_step(st), SQLITE_ERROR);
    sqlite3_finalize(st);
}

TEST_F(SortKey, DecodeMatchIsIsOnValuesWithoutAffinity)
{
    // The position under IS for every pair (NULL IS NULL; 1 IS 1.0; '1' IS NOT 1), 0 when none.
    EXPECT_EQ(pairs("(ora_decode_match(a.x, b.x) = 1) = (a.x IS b.x)"), pairs("1"));
    const struct {
        const char* call;
        int position;
    } cases[] = {
        {"ora_decode_match(NULL, 'a', NULL, NULL)", 2},
        {"ora_decode_match(1, '1', 1.0)", 2},
        {"ora_decode_match('a', 'b', 'A')", 0},
        {"ora_decode_match(x'01', '1', x'01')", 2},
        {"ora_decode_match(9007199254740993, 9007199254740992.0, 9007199254740993)", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scalar(c.call), std::to_string(c.position)) << c.call;
}

// The plan of a translated statement on a plain SQLite database with the same table.
class SortCount : public ::testing::Test {
protected:
    void SetUp() override
    {
        sqlite3_open(":memory:", &db_);
        registerOracleFunctions(db_, nullptr);
        sqlite3_exec(db_, "CREATE TABLE \"NORDA.T\" (G VARCHAR2(5), N NUMBER, V NUMBER)", nullptr, nullptr, nullptr);
        catalog_.load(db_);
    }
    void TearDown() override { sqlite3_close(db_); }

    /// How many temporary B-trees (sorts) SQLite uses for the statement.
    int sorts(const std::string& oracleSql)
    {
        auto statement = parseStatement(oracleSql);
        TranslateContext context;
        context.catalog = &catalog_;
        context.user = "NORDA";
        context.sqlText = &oracleSql;
        const Translation t = translateQuery(*statement->query, context);
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, ("EXPLAIN QUERY PLAN " + t.sql).c_str(), -1, &st, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db_) << "\n"
            << t.sql;
        int count = 0;
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            const std::string detail = reinterpret_cast<const char*>(sqlite3_column_text(st, 3));
            count += detail.find("TEMP B-TREE") != std::string::npos;
        }
        sqlite3_finalize(st);
        return count;
    }

    sqlite3* db_ = nullptr;
    Catalog catalog_;
};

TEST_F(SortCount, OneSortWhenTheOrderKeysAreGroupingTerms)
{
    const struct {
        const char* orderBy;
        int sorts;
    } cases[] = {
        {"G, N", 1}, {"N DESC, G", 1}, {"G NULLS FIRST, N DESC NULLS LAST", 1}, {"2 DESC", 1}, {"SUM(V) DESC, G", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sorts(std::string("SELECT G, N, SUM(V) FROM T GROUP BY G, N ORDER BY ") + c.orderBy), c.sorts)
            << c.orderBy;
    for (const auto& c : cases)
        EXPECT_EQ(sorts(std::string("SELECT G, N, SUM(V) FROM T GROUP BY G, N, V ORDER BY ") + c.orderBy), c.sorts)
            << c.orderBy << " (one key)";
}

} // namespace
} // namespace r206::oradb::test
