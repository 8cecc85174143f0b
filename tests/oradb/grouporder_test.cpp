// GROUP BY with ORDER BY: the rows come in Oracle's order (nulls last ascending, first
// descending, NULLS FIRST/LAST as written) whether the ORDER BY keys are grouping terms, and
// SQLite sorts once when they are.
#include "engine_fixture.h"

#include "oradb/parser.h"
#include "oradb/translator.h"

#include <sqlite3.h>

namespace r206::oradb::test {
namespace {

class GroupOrder : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        exec("CREATE TABLE T (G VARCHAR2(5), N NUMBER, V NUMBER)");
        for (const char* row : {"'a', 1, 10", "'a', NULL, 5", "'b', 2, 1", "NULL, 1, 2", "'b', 2, 3", "NULL, NULL, 4",
                                "'a', 1, 7"})
            exec(std::string("INSERT INTO T VALUES (") + row + ")");
    }
};

struct OrderCase {
    const char* select;   // the columns before FROM
    const char* orderBy;
    const char* rows;     // G|N|SUM(V)|COUNT(*) per row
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

// The plan of a translated statement on a plain SQLite database with the same table.
class SortCount : public ::testing::Test {
protected:
    void SetUp() override
    {
        sqlite3_open(":memory:", &db_);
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
            << sqlite3_errmsg(db_) << "\n" << t.sql;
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
        {"G, N", 1},
        {"N DESC, G", 1},
        {"G NULLS FIRST, N DESC NULLS LAST", 1},
        {"2 DESC", 1},
        {"SUM(V) DESC, G", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sorts(std::string("SELECT G, N, SUM(V) FROM T GROUP BY G, N ORDER BY ") + c.orderBy), c.sorts)
            << c.orderBy;
}

} // namespace
} // namespace r206::oradb::test
