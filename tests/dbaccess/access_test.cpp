/*
 * Checks database access without a server: Database and Query run against a FakeConnection that
 * answers statements from a table keyed by their exact text and records the calls it gets. A
 * typical test attaches that connection with setHandle, opens a Query and walks its rows with
 * Next, Prior and First. The later tests repeat such walks with all rows kept, forward-only, and
 * forward-only with a second thread reading ahead. While that thread is reading, it holds the
 * connection, and other queries are refused.
 */
#include "fakedriver.h"

#include "common/errors.h"
#include "dbaccess/database.h"
#include "dbaccess/query.h"

#include <gtest/gtest.h>

using namespace r206;
using namespace r206::db;
using r206::db::testing::FakeConnection;
using r206::db::testing::Result;

namespace {

struct AccessLayer : ::testing::Test {
    Database db;
    // Only lent to the database: the fixture owns it, and closing db must leave it alive. A
    // statement without a registered answer succeeds and has no rows.
    FakeConnection host;
    AccessLayer() { db.setDatabaseName("Data_Base"); }

    // The key has to be the text as the connection receives it, where each line ends with \n: a
    // query given "select n from t" is looked up as "select n from t\n".
    void answer(const std::string& sql, std::vector<Column> columns, std::vector<std::vector<Variant>> rows)
    {
        host.results[sql] = {std::move(columns), std::move(rows)};
    }
};

/// Opens `q` forward-only with its rows read ahead on a second thread, as report runs read.
void openReadingAhead(Query& q, const std::string& sql)
{
    q.UniDirectional = true;
    q.ReadAhead = true;
    q.SQL().setText(sql);
    q.Open();
}

} // namespace

TEST(ParameterNames, FoundOutsideQuotesAndComments)
{
    // A name is listed once, in its first spelling, even if its case changes later: :A and :a give
    // "A". A line comment ends at the line break, so the :z after it counts. The colons of := and
    // :: introduce no parameter.
    const struct {
        const char* sql;
        std::vector<std::string> names;
    } cases[] = {
        {"select * from t where a = :A and b = :b and c = :a", {"A", "b"}},
        {"select ':x' from dual where y = :1", {"1"}},
        {"select 1 from dual -- :comment\nwhere z = :z", {"z"}},
        {"select /* :hint */ 1 from dual", {}},
        {"BEGIN x := :v; END;", {"v"}},
        {"select a::int, \":quoted\" from t", {}},
        {"BEGIN NORDA.PKG_NORDA.SET_EMPRESA(:empresa); END;", {"empresa"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parameterNames(c.sql), c.names) << c.sql;
}

TEST_F(AccessLayer, AliasMatchedWithoutCase)
{
    EXPECT_EQ(findDatabase("data_base"), &db);
    EXPECT_EQ(findDatabase("DATA_BASE"), &db);
    EXPECT_EQ(findDatabase("other"), nullptr);
    // The first database still holds the alias in another case, so taking it again must fail;
    // findDatabase could not tell the two apart.
    Database second;
    EXPECT_THROW(second.setDatabaseName("DATA_base"), Error);
}

TEST_F(AccessLayer, ParamsReplacedOnlyWhileNotConnected)
{
    db.setParamsText("SERVER NAME=x\r\nUSER NAME=u\r\n");
    ASSERT_EQ(db.params().size(), 2u);
    EXPECT_EQ(db.param("user name"), "u");
    db.setHandle(&host);
    EXPECT_THROW(db.setParamsText("A=1"), Error);
    db.setHandle(nullptr);
    // The new text replaces the whole list. B is present with an empty value while SERVER NAME has
    // none at all, and param lets a caller tell the two cases apart.
    db.setParamsText("A=1\nB=");
    EXPECT_EQ(db.param("b"), "");
    EXPECT_FALSE(db.param("SERVER NAME"));
}

TEST_F(AccessLayer, AttachedHandleIsNeverClosedAndAfterConnectDoesNotRun)
{
    int afterConnect = 0;
    db.afterConnect = [&](Database&) { ++afterConnect; };
    int destroyed = 0;
    host.destroyed = &destroyed;
    db.setHandle(&host);
    Query q;
    q.SQL().add("select 1 from dual");
    q.Open();
    // Closing the database also closes the query still open on it but leaves the borrowed
    // connection alone. In the next test the database owns its connection, and the same call
    // destroys it.
    db.close();
    EXPECT_FALSE(q.Active());
    EXPECT_FALSE(db.connected());
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(afterConnect, 0);
}

TEST_F(AccessLayer, ConnectsOnDemandWithParamsAndRunsAfterConnect)
{
    ParamList seen;
    int destroyed = 0;
    // No handle is attached in this test, so the first Open has to find this factory through
    // driverName, without regard to case, and hand it the parameters set on the database.
    registerDriver("FAKE", [&](const ParamList& params) {
        seen = params;
        auto c = std::make_unique<FakeConnection>();
        c->destroyed = &destroyed;
        return c;
    });
    db.driverName = "fake";
    db.setParamsText("DEFAULT COMPANY=7");
    std::vector<std::string> order;
    db.afterConnect = [&](Database& sender) {
        order.push_back("after-connect");
        Query inner; // queries inside the handler reach the new connection
        inner.SQL().add("BEGIN NORDA.SET_NLS_PARAMETERS; END;");
        // This query must find the connection already in place; if it connected once more, the
        // handler would start over and order would get further entries.
        inner.ExecSQL();
        EXPECT_EQ(&sender, &db);
    };
    Query q;
    q.SQL().add("select 1 from dual");
    q.Open();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].second, "7");
    EXPECT_EQ(order.size(), 1u);
    q.Close();
    q.Open(); // the same connection: no second after-connect
    EXPECT_EQ(order.size(), 1u);
    db.close();
    EXPECT_EQ(destroyed, 1);
}

TEST_F(AccessLayer, OneValueForEveryOccurrenceOfAName)
{
    db.setHandle(&host);
    Query q("DATA_BASE");
    q.SQL().add("select * from t where a = :CODIGO and b = :codigo and c = :1");
    // Three placeholders make two parameters: :CODIGO and :codigo share one value, which is bound
    // once under the spelling seen first.
    ASSERT_EQ(q.Params().size(), 2u);
    q.ParamByName("codigo").AsFloat(5);
    q.ParamByName("1").AsString("x");
    q.Open();
    ASSERT_EQ(host.calls.size(), 1u);
    const Bindings& b = host.calls[0].bindings;
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].name, "CODIGO");
    EXPECT_EQ(b[0].value, Variant(5.0));
    EXPECT_EQ(b[1].value, Variant("x"));
    EXPECT_THROW(q.ParamByName("missing"), Error);
}

TEST_F(AccessLayer, EveryParameterNeedsAValueNullIncluded)
{
    db.setHandle(&host);
    Query q;
    q.SQL().add("select * from t where a = :a and b = :b");
    q.ParamByName("a").AsFloat(1);
    // b has no value yet, so Open fails before anything is sent. Clear below counts as giving it
    // one, namely null.
    EXPECT_THROW(q.Open(), Error);
    EXPECT_TRUE(host.calls.empty());
    q.ParamByName("b").Clear();
    q.Open();
    EXPECT_TRUE(host.calls.at(0).bindings.at(1).value.isNull());
}

TEST_F(AccessLayer, SqlIsKeptAsLines)
{
    db.setHandle(&host);
    Query q;
    q.SQL().add("select 1");
    q.SQL().add("from dual");
    q.Open();
    EXPECT_EQ(host.calls.at(0).sql, "select 1\nfrom dual\n");
    q.SQL().setText("a\r\nb"); // changing the text closes the query
    EXPECT_FALSE(q.Active());
    EXPECT_EQ(q.SQL().size(), 2u);
    EXPECT_EQ(q.SQL()[1], "b");
}

TEST_F(AccessLayer, WalksRowsAndReadsFieldsWithNullRules)
{
    db.setHandle(&host);
    const std::string sql = "select * from t\n";
    const auto day = *DateTime::fromDate(2026, 12, 15);
    answer(sql, {{"N", ColumnType::Number}, {"T", ColumnType::Text}, {"D", ColumnType::Date}},
           {{Variant(2.5), Variant("a"), Variant(day)}, {Variant(), Variant(), Variant()}});
    Query q;
    q.SQL().setText(sql);
    q.Open();
    EXPECT_FALSE(q.IsEmpty());
    EXPECT_EQ(q.FieldCount(), 3u);
    EXPECT_EQ(q.FieldByName("n").AsFloat(), 2.5);
    EXPECT_EQ(q.FieldByName("N").AsString(), "2,5");
    // Reading 2.5 as an integer rounds it to 3 instead of cutting it to 2.
    EXPECT_EQ(q.FieldByName("N").AsInteger(), 3);
    EXPECT_EQ(q.Fields(1).AsString(), "a");
    EXPECT_EQ(q.Fields(2).AsDateTime(), day);
    EXPECT_EQ(q.Fields(2).AsString(), "15/12/2026");
    q.Next();
    EXPECT_FALSE(q.Eof());
    EXPECT_TRUE(q.Fields(0).IsNull());
    // The typed getters turn null into 0 or an empty text, so only IsNull and AsVariant can tell
    // it from a stored zero.
    EXPECT_EQ(q.Fields(0).AsFloat(), 0.0);
    EXPECT_EQ(q.Fields(0).AsInteger(), 0);
    EXPECT_EQ(q.Fields(1).AsString(), "");
    EXPECT_TRUE(q.Fields(2).AsVariant().isNull());
    // There is no third row: Next sets Eof but leaves the fields on the row read last. First
    // clears Eof again.
    q.Next();
    EXPECT_TRUE(q.Eof());
    EXPECT_TRUE(q.Fields(0).IsNull()); // stays on the last row
    q.First();
    EXPECT_FALSE(q.Eof());
    EXPECT_EQ(q.Fields(1).AsString(), "a");
    EXPECT_THROW(q.FieldByName("missing"), Error);
}

TEST_F(AccessLayer, EmptyResultIsAtItsEndAndEmpty)
{
    db.setHandle(&host);
    Query q;
    q.SQL().add("select * from nothing");
    q.Open();
    EXPECT_TRUE(q.Eof());
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_EQ(q.RecNo(), 0u);
}

TEST_F(AccessLayer, ServerErrorsRaiseAtOpenAndExecSQL)
{
    db.setHandle(&host);
    host.failWith = "ORA-00942: table or view does not exist";
    Query q;
    q.SQL().add("select * from missing");
    EXPECT_THROW(q.Open(), DatabaseError);
    EXPECT_FALSE(q.Active());
    EXPECT_THROW(q.ExecSQL(), DatabaseError);
    EXPECT_EQ(host.calls.size(), 2u); // nothing retried
}

TEST_F(AccessLayer, AfterOpenRunsAndUnknownAliasFails)
{
    db.setHandle(&host);
    answer("select x from t\n", {{"PESO", ColumnType::Number}}, {{Variant(1.0)}});
    Query q;
    // The handler runs once the columns are known, so it can reach a field by name, and the format
    // it sets stays on the field. That name comes from the answer, PESO, not from the x in the
    // statement.
    q.AfterOpen = [](Query& self) { self.FieldByName("PESO").DisplayFormat = "##,###,##0.00"; };
    q.SQL().add("select x from t");
    q.Open();
    EXPECT_EQ(q.FieldByName("peso").DisplayFormat, "##,###,##0.00");
    // The alias is looked up at Open, so building the query with an unknown one succeeds.
    Query lost("Nowhere");
    lost.SQL().add("select 1 from dual");
    EXPECT_THROW(lost.Open(), Error);
}

TEST_F(AccessLayer, UniDirectionalKeepsOneRowAndRefusesFirstOncePassed)
{
    db.setHandle(&host);
    const std::string sql = "select n from t\n";
    answer(sql, {{"N", ColumnType::Number}}, {{Variant(1.0)}, {Variant(2.0)}, {Variant(3.0)}});
    Query q;
    q.UniDirectional = true;
    q.SQL().setText(sql);
    q.Open();
    EXPECT_FALSE(q.IsEmpty());
    EXPECT_EQ(q.RecNo(), 1u);
    EXPECT_NO_THROW(q.First()); // still on the first row
    std::vector<double> seen;
    std::vector<std::size_t> numbers;
    for (; !q.Eof(); q.Next()) {
        seen.push_back(q.FieldByName("N").AsFloat());
        numbers.push_back(q.RecNo());
    }
    EXPECT_EQ(seen, (std::vector<double>{1.0, 2.0, 3.0}));
    EXPECT_EQ(numbers, (std::vector<std::size_t>{1, 2, 3}));
    EXPECT_EQ(q.Fields(0).AsFloat(), 3.0); // stays on the last row
    // Row 1 has been passed and forward-only reading no longer holds it, so First refuses; closing
    // and reopening is the way to start over.
    EXPECT_THROW(q.First(), Error);
    // Opening again starts another pass.
    q.Close();
    q.Open();
    EXPECT_EQ(q.Fields(0).AsFloat(), 1.0);

    answer("select n from nothing\n", {{"N", ColumnType::Number}}, {});
    Query empty;
    empty.UniDirectional = true;
    empty.SQL().setText("select n from nothing");
    empty.Open();
    EXPECT_TRUE(empty.Eof());
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.RecNo(), 0u);
    EXPECT_NO_THROW(empty.First());
    EXPECT_TRUE(empty.Eof());
}

TEST_F(AccessLayer, ReadAheadGivesTheRowsAndErrorsOfReadingOneAtATime)
{
    db.setHandle(&host);
    const struct {
        const char* name;
        std::size_t rows;
        std::size_t failAt; // SIZE_MAX: no failure
    } cases[] = {
        {"empty", 0, SIZE_MAX},
        {"one row", 1, SIZE_MAX},
        {"more rows than the reader holds", 2000, SIZE_MAX},
        {"a failing row far ahead", 1500, 1234},
        {"the second row fails", 10, 1},
    };
    for (const auto& c : cases) {
        const std::string sql = std::string("select n from ") + c.name + "\n";
        // Each row holds its own index, so a lost, doubled or swapped row shows up as a wrong
        // value at its position.
        Result result{{{"N", ColumnType::Number}}, {}, c.failAt};
        for (std::size_t i = 0; i < c.rows; ++i)
            result.rows.push_back({Variant(static_cast<std::int64_t>(i))});
        host.results[sql] = result;
        Query q;
        openReadingAhead(q, sql);
        std::vector<std::int64_t> seen;
        std::string error;
        // Opening stays outside the try because it reads the first row, and no case fails before
        // index 1. The reader may meet the failing row well before the walk gets there, yet the
        // error must surface only after the good rows are used up.
        try {
            for (; !q.Eof(); q.Next()) {
                seen.push_back(q.Fields(0).AsInteger());
                EXPECT_EQ(q.RecNo(), seen.size()) << c.name;
            }
        } catch (const DatabaseError& e) {
            error = e.what();
        }
        // failAt is zero-based, so it is also the number of rows before the failure: 1500 rows
        // failing at 1234 give 1234 good ones. With SIZE_MAX the row count is the smaller value.
        const std::size_t expected = std::min(c.rows, c.failAt);
        ASSERT_EQ(seen.size(), expected) << c.name;
        for (std::size_t i = 0; i < seen.size(); ++i)
            ASSERT_EQ(seen[i], static_cast<std::int64_t>(i)) << c.name;
        EXPECT_EQ(error, c.failAt == SIZE_MAX ? "" : "ORA-01722: invalid number") << c.name;
        EXPECT_FALSE(q.readingAhead()) << c.name;
    }
}

TEST_F(AccessLayer, ReadAheadHoldsTheConnectionUntilItsRowsEndOrItCloses)
{
    db.setHandle(&host);
    Result many{{{"N", ColumnType::Number}}, {}};
    // Far more rows than the reader holds, so it is still at work after the first few have been
    // taken and the connection stays busy.
    for (int i = 0; i < 5000; ++i)
        many.rows.push_back({Variant(static_cast<std::int64_t>(i))});
    host.results["select n from many\n"] = many;
    host.results["select 1 from dual\n"] = {{{"X", ColumnType::Number}}, {{Variant(1.0)}}};

    Query reading;
    openReadingAhead(reading, "select n from many");
    reading.Next();
    EXPECT_TRUE(reading.readingAhead());
    Query other;
    other.SQL().setText("select 1 from dual");
    // While the reader uses the connection, another query gets an error, whether it opens a result
    // or just executes.
    EXPECT_THROW(other.Open(), Error);
    EXPECT_THROW(other.ExecSQL(), Error);

    // Closed halfway (the reader is waiting for room): the connection is free again.
    reading.Close();
    EXPECT_FALSE(reading.readingAhead());
    EXPECT_NO_THROW(other.Open());
    other.Close();

    // Read to the end: free as well.
    reading.Open();
    std::size_t count = 0;
    for (; !reading.Eof(); reading.Next())
        ++count;
    EXPECT_EQ(count, 5000u);
    EXPECT_FALSE(reading.readingAhead());
    EXPECT_NO_THROW(other.ExecSQL());
}

TEST_F(AccessLayer, PriorStepsBackOneRowAndForwardOnlyKeepsOnlyThatOne)
{
    db.setHandle(&host);
    const std::string sql = "select n from t\n";
    answer(sql, {{"N", ColumnType::Number}}, {{Variant(1.0)}, {Variant(2.0)}, {Variant(3.0)}});
    // 'N' Next, 'P' Prior (with what it returns), 'F' First; then the row the query stands
    // on, whether it is at its end, and its row number.
    struct Step {
        char op;
        // Checked for Prior only; the other steps carry true as a filler.
        bool moved;
        // At the end the fields still show the last row, so a step there has value 3 together with
        // eof true.
        double value;
        bool eof;
        std::size_t recNo;
    };
    // The modes differ in how far back they go. From row 3, a two-way query steps to 2 and then to
    // 1, while a forward-only one has a single earlier row, so its second Prior returns false and
    // stays on 2. The end is a position of its own: Prior from there returns to row 3, with the
    // row number unchanged.
    const struct {
        bool uniDirectional;
        std::vector<Step> steps;
        bool readAhead = false;
    } cases[] = {
        {false,
         {{'P', false, 1, false, 1},
          {'N', true, 2, false, 2},
          {'P', true, 1, false, 1},
          {'N', true, 2, false, 2},
          {'N', true, 3, false, 3},
          {'P', true, 2, false, 2},
          {'P', true, 1, false, 1},
          {'P', false, 1, false, 1},
          {'N', true, 2, false, 2},
          {'N', true, 3, false, 3},
          {'N', true, 3, true, 3},
          // From the end, back onto the last row, and forward to the end again.
          {'P', true, 3, false, 3},
          {'N', true, 3, true, 3},
          {'F', true, 1, false, 1}}},
        {true,
         {{'P', false, 1, false, 1},
          {'N', true, 2, false, 2},
          {'P', true, 1, false, 1},
          // Back on the first row the query may still start over; nothing is read twice.
          {'F', true, 1, false, 1},
          {'N', true, 2, false, 2},
          {'N', true, 3, false, 3},
          {'P', true, 2, false, 2},
          {'P', false, 2, false, 2},
          {'N', true, 3, false, 3},
          {'N', true, 3, true, 3},
          {'P', true, 3, false, 3},
          {'P', false, 3, false, 3},
          {'N', true, 3, true, 3},
          {'P', true, 3, false, 3},
          {'N', true, 3, true, 3}}},
        // The same steps with the rows read ahead on a second thread.
        {true,
         {{'P', false, 1, false, 1},
          {'N', true, 2, false, 2},
          {'P', true, 1, false, 1},
          // Back on the first row the query may still start over; nothing is read twice.
          {'F', true, 1, false, 1},
          {'N', true, 2, false, 2},
          {'N', true, 3, false, 3},
          {'P', true, 2, false, 2},
          {'P', false, 2, false, 2},
          {'N', true, 3, false, 3},
          {'N', true, 3, true, 3},
          {'P', true, 3, false, 3},
          {'P', false, 3, false, 3},
          {'N', true, 3, true, 3},
          {'P', true, 3, false, 3},
          {'N', true, 3, true, 3}},
         true},
    };
    for (const auto& c : cases) {
        Query q;
        q.UniDirectional = c.uniDirectional;
        q.ReadAhead = c.readAhead;
        q.SQL().setText(sql);
        q.Open();
        int i = 0;
        for (const Step& s : c.steps) {
            SCOPED_TRACE(std::string(c.readAhead        ? "read ahead"
                                     : c.uniDirectional ? "forward-only"
                                                        : "two-way")
                         + ", step " + std::to_string(++i) + " " + s.op);
            if (s.op == 'P')
                EXPECT_EQ(q.Prior(), s.moved);
            else if (s.op == 'N')
                q.Next();
            else
                q.First();
            EXPECT_EQ(q.Fields(0).AsFloat(), s.value);
            EXPECT_EQ(q.Eof(), s.eof);
            EXPECT_EQ(q.RecNo(), s.recNo);
        }
        EXPECT_EQ(host.calls.size(), static_cast<std::size_t>(&c - cases + 1)); // one statement per query, never re-run
    }

    // Nothing to step back to in an empty result; a closed query refuses.
    answer("select n from nothing\n", {{"N", ColumnType::Number}}, {});
    for (const bool uni : {false, true}) {
        Query empty;
        empty.UniDirectional = uni;
        empty.SQL().setText("select n from nothing");
        EXPECT_THROW(empty.Prior(), Error);
        empty.Open();
        EXPECT_FALSE(empty.Prior());
        EXPECT_TRUE(empty.Eof());
    }
}

TEST_F(AccessLayer, ReadAheadBlocksAreSeamless)
{
    // The first row is read when the query opens; the reader's blocks start at the second
    // row, so its boundaries lie after rows 1 + k·B. Rows and failures on both sides of them;
    // at every row a step back and forward again, so that Prior crosses each boundary.
    db.setHandle(&host);
    constexpr std::size_t B = Query::kReadAheadBlock;
    // Index 0 is read by Open and the first block holds indexes 1 to B, so a failure at B hits
    // that block's last row and one at B + 1 the first row of the next. Likewise B + 1 rows fill
    // one block exactly, 4 * B + 1 fill four, and B leaves the first block one row short.
    const struct {
        std::size_t rows;
        std::size_t failAt; // SIZE_MAX: no failure
    } cases[] = {
        {B, SIZE_MAX},         {B + 1, SIZE_MAX},     {B + 2, SIZE_MAX},  {3 * B + 1, SIZE_MAX},
        {4 * B + 1, SIZE_MAX}, {9 * B + 5, SIZE_MAX}, {3 * B, 1},         {3 * B, B},
        {3 * B, B + 1},        {3 * B, B + 2},        {5 * B, 4 * B + 1}, {5 * B, 5 * B - 1},
    };
    for (const auto& c : cases) {
        const std::string name = std::to_string(c.rows) + " rows, failing at "
                                 + (c.failAt == SIZE_MAX ? std::string("none") : std::to_string(c.failAt));
        SCOPED_TRACE(name);
        const std::string sql = "select n, t from blocks" + std::to_string(&c - cases) + "\n";
        Result result{{{"N", ColumnType::Number}, {"T", ColumnType::Text}}, {}, c.failAt};
        // Nulls and texts of 0 to 39 characters are mixed so that the rows differ in size: row 4
        // holds "eeee" and row 5 a null.
        for (std::size_t i = 0; i < c.rows; ++i)
            result.rows.push_back(
                {Variant(static_cast<std::int64_t>(i)),
                 i % 3 == 2 ? Variant() : Variant(std::string(i % 40, 'a' + static_cast<char>(i % 26)))});
        host.results[sql] = result;
        Query q;
        openReadingAhead(q, sql);
        std::size_t seen = 0;
        std::string error;
        try {
            for (; !q.Eof(); q.Next()) {
                const auto& expected = result.rows[seen];
                ASSERT_EQ(q.Fields(0).AsInteger(), *expected[0].integer());
                ASSERT_EQ(q.Fields(1).AsVariant(), expected[1]);
                ASSERT_EQ(q.RecNo(), seen + 1);
                // The first row has nothing before it. From the others, one step back must bring
                // the earlier row's values and number, and Next must then serve the current row
                // again, not the one after it.
                if (seen > 0) {
                    ASSERT_TRUE(q.Prior());
                    ASSERT_EQ(q.Fields(0).AsInteger(), static_cast<std::int64_t>(seen - 1));
                    ASSERT_EQ(q.Fields(1).AsVariant(), result.rows[seen - 1][1]);
                    ASSERT_EQ(q.RecNo(), seen);
                    q.Next();
                    ASSERT_EQ(q.Fields(0).AsInteger(), static_cast<std::int64_t>(seen));
                }
                ++seen;
            }
        } catch (const DatabaseError& e) {
            error = e.what();
        }
        EXPECT_EQ(seen, std::min(c.rows, c.failAt));
        EXPECT_EQ(error, c.failAt < c.rows ? "ORA-01722: invalid number" : "");
        EXPECT_FALSE(q.readingAhead());
        if (c.failAt == SIZE_MAX) {
            // Stays on the last row, and one step back from the end reaches it.
            EXPECT_EQ(q.Fields(0).AsInteger(), static_cast<std::int64_t>(c.rows - 1));
            EXPECT_TRUE(q.Prior());
            EXPECT_EQ(q.RecNo(), c.rows);
        }
    }
}

TEST_F(AccessLayer, TwoWayQueryKeepsEveryRowAcrossItsStorageBlocks)
{
    // Rows are kept in blocks of 16, 32, 64 and 128 rows, then of 256: counts on both sides of
    // the blocks' ends, each walked to its end and back to its first row.
    db.setHandle(&host);
    // With those sizes, blocks end after 16, 48, 112, 240, 496, 752 and 1008 rows, so 1000 rows
    // stop inside the seventh block.
    for (const std::size_t count : {0u, 1u, 15u, 16u, 17u, 48u, 239u, 240u, 241u, 496u, 497u, 1000u}) {
        SCOPED_TRACE(std::to_string(count) + " rows");
        const std::string sql = "select n, t, d from kept" + std::to_string(count) + "\n";
        std::vector<std::vector<Variant>> rows;
        // Quarter days are exact in binary, so the dates can be compared for equality. The text is
        // null in rows 4, 9, 14 and so on, and varies in length elsewhere.
        for (std::size_t i = 0; i < count; ++i)
            rows.push_back({Variant(static_cast<std::int64_t>(i)),
                            i % 5 == 4 ? Variant() : Variant("row " + std::to_string(i) + std::string(i % 30, '.')),
                            Variant(DateTime(45000.0 + static_cast<double>(i) / 4))});
        answer(sql, {{"N", ColumnType::Number}, {"T", ColumnType::Text}, {"D", ColumnType::Date}}, rows);
        Query q;
        q.SQL().setText(sql);
        q.Open();
        // A failing ASSERT leaves only the function it stands in, so here it ends the lambda and
        // not the test.
        const auto expectRow = [&](std::size_t i) {
            ASSERT_EQ(q.RecNo(), i + 1);
            for (std::size_t c = 0; c < 3; ++c)
                ASSERT_EQ(q.Fields(c).AsVariant(), rows[i][c]) << "row " << i << ", column " << c;
        };
        std::size_t i = 0;
        for (; !q.Eof(); q.Next())
            expectRow(i++);
        ASSERT_EQ(i, count);
        EXPECT_EQ(q.IsEmpty(), count == 0);
        if (count == 0)
            continue;
        EXPECT_EQ(q.Fields(3 - 1).AsVariant(), rows.back()[2]); // stays on the last row
        // The walk back starts at the end, where i equals count: the first Prior lands on row
        // count - 1, which is what --i gives. Prior returns false once the query stands on row 0.
        while (q.Prior())
            expectRow(--i);
        EXPECT_EQ(i, 0u);
        q.Next();
        q.First();
        expectRow(0);
        // The columns are 0 to 2; an index past them gives a null value, not an error.
        EXPECT_EQ(q.value(3), Variant()); // no such column
    }
}
