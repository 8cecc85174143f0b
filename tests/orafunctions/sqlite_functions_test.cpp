// The ora_ functions through a real in-memory SQLite connection.

#include "oradb/functions/sqlite_functions.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <variant>

namespace r206::oradb {
namespace {

using Value = std::variant<std::monostate, std::int64_t, double, std::string>;

// Each test runs SQL through its own in-memory SQLite database and compares what the ora_
// functions hand back with literal values or error texts. SetUp opens the connection and registers
// the functions with a pointer to session_, so a test can change session settings between
// statements. Queries go through one(), which prepares, steps and finalizes a statement; text()
// and error() are built on it, while exec() runs statements whose rows do not matter. Text, type
// and error rules each have a test, followed by the session's date format, use without a session,
// determinism and format models that change from row to row.
class OracleFunctions : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
        // A fixed clock makes ora_sysdate repeatable: TextResults expects exactly 2024-03-05
        // 14:07:09, so the trailing 500 must not show in text formatted to the second.
        session_.clock = [] { return *DateTime::fromParts({2024, 3, 5, 14, 7, 9, 500}); };
        // The functions get the address of session_, so it has to outlive the connection. It does,
        // because TearDown closes db_ before the fixture's members are destroyed.
        registerOracleFunctions(db_, &session_);
    }
    // sqlite3_close refuses to close while a prepared statement is still open, which is why one()
    // must finalize on every path that got a statement.
    void TearDown() override { sqlite3_close(db_); }

    /// The single value of a one-row, one-column query; the error text when it fails.
    Value one(const std::string& sql, std::string* error = nullptr)
    {
        sqlite3_stmt* stmt = nullptr;
        // Starts as monostate, which stands for SQL NULL and is also what a failed query returns.
        Value result;
        // When preparing fails SQLite leaves stmt null, so the early return has nothing to
        // finalize. A wrong argument count or a forbidden index expression is already reported
        // here, before any step.
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            if (error)
                *error = sqlite3_errmsg(db_);
            else
                ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
            return result;
        }
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            // SQLite's type for the value picks the variant alternative, so a test can tell the
            // integer 2 from the real 2.0.
            switch (sqlite3_column_type(stmt, 0)) {
            case SQLITE_INTEGER:
                result = static_cast<std::int64_t>(sqlite3_column_int64(stmt, 0));
                break;
            case SQLITE_FLOAT:
                result = sqlite3_column_double(stmt, 0);
                break;
            case SQLITE_TEXT:
                // The column's text belongs to the statement and dies with it, so it is copied
                // into a string before the finalize below.
                result = std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
                break;
            // NULL keeps the monostate set at the start.
            default:
                break;
            }
        } else if (error) {
            *error = sqlite3_errmsg(db_);
        } else {
            // A query that yields no row at all also ends here and counts as a failure.
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
        }
        // Comes after the error text has been read, since sqlite3_errmsg describes the most recent
        // call on the connection.
        sqlite3_finalize(stmt);
        return result;
    }

    // Reports a failure and returns "" when the value is NULL or a number, so a table of cases
    // carries on with its next entry.
    std::string text(const std::string& sql)
    {
        const Value v = one(sql);
        if (const auto* s = std::get_if<std::string>(&v))
            return *s;
        ADD_FAILURE() << sql << " did not give text";
        return {};
    }

    // Stays "" when the query succeeds, so comparing it with an expected message also catches an
    // error that was not raised.
    std::string error(const std::string& sql)
    {
        std::string message;
        one(sql, &message);
        return message;
    }

    void exec(const std::string& sql)
    {
        char* message = nullptr;
        // A failed ASSERT leaves only exec(), not the calling test, whose next statements still
        // run.
        ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    }

    sqlite3* db_ = nullptr;
    SessionState session_;
};

TEST_F(OracleFunctions, TextResults)
{
    // Number models keep a place for the sign: 1 in '09' gives " 01" and -5 gives "-05". A number
    // too wide for its model becomes #, one more than the model has digits, so 123 in '99' is
    // "###". Dates are day counts from 30/12/1899, which is what 0 prints; 45356 is 05/03/2024,
    // and the fraction .75 is 18:00.
    const struct {
        const char* sql;
        const char* expected;
    } cases[] = {
        {"SELECT ora_upper('ação')", "AÇÃO"},
        {"SELECT ora_lower('AÇÃO')", "ação"},
        {"SELECT ora_initcap('joão da silva')", "João Da Silva"},
        {"SELECT ora_concat('(', ora_num_to_char(1, '09'), ') ', 'ACME')", "( 01) ACME"},
        {"SELECT ora_concat(ora_num_to_char(123, '000000'), '/', NULL, 'X')", " 000123/X"},
        {"SELECT ora_concat('(', 7, ') ')", "(7) "},
        {"SELECT ora_concat('a', 0.5)", "a.5"},
        {"SELECT ora_concat(1, 2, 3, 4, 5, 6, 7, 8, 9, 0.25, -0.5)", "123456789.25-.5"},
        {"SELECT ora_num_to_text(-0.001)", "-.001"},
        {"SELECT ora_num_to_text('12.50')", "12.5"},
        {"SELECT ora_num_to_char(-5, '09')", "-05"},
        {"SELECT ora_num_to_char(123, '99')", "###"},
        {"SELECT ora_date_to_text(ora_trunc_date(45356.75), 'DD/MM/RRRR')", "05/03/2024"},
        {"SELECT ora_date_to_text(45356.75, 'DD/MM/YYYY HH24:MI')", "05/03/2024 18:00"},
        {"SELECT ora_date_to_text(45356)", "05-MAR-24"},
        // The report's expressions: company label, load number, zero date, freezing date.
        {"SELECT ora_concat('(', ora_num_to_char(5, '09'), ') ', 'FRIGORIFICO')", "( 05) FRIGORIFICO"},
        {"SELECT ora_concat('(', ora_num_to_char(100, '09'), ') ', 'FRIGORIFICO')", "(###) FRIGORIFICO"},
        {"SELECT ora_concat(ora_concat(ora_num_to_char(4521, '000000'), '/'), 'NORDA', '/SIF', 1234)",
         " 004521/NORDA/SIF1234"},
        {"SELECT ora_concat(NULL, 'NORDA', '/SIF', 1234)", "NORDA/SIF1234"},
        {"SELECT ora_date_to_text(0, 'DD/MM/YYYY')", "30/12/1899"},
        {"SELECT ora_date_to_text(ora_trunc_date(45356.6) + 3, 'DD/MM/RRRR')", "08/03/2024"},
        {"SELECT ora_date_to_text(ora_text_to_date('05/03/2024', 'DD/MM/YYYY') + 3, 'DD/MM/YYYY')", "08/03/2024"},
        {"SELECT ora_date_to_text(ora_sysdate(), 'YYYY-MM-DD HH24:MI:SS')", "2024-03-05 14:07:09"},
        {"SELECT ora_substr('ação', 2, 2)", "çã"},
        {"SELECT ora_substr('abcdef', -2)", "ef"},
        {"SELECT ora_lpad(7, 3, '0')", "007"},
        {"SELECT ora_rpad('ab', 4)", "ab  "},
        {"SELECT ora_trim('  ab  ')", "ab"},
        {"SELECT ora_trim('xxabxx', 'x')", "ab"},
        {"SELECT ora_ltrim('xyab', 'yx')", "ab"},
        {"SELECT ora_rtrim('ab  ')", "ab"},
        {"SELECT ora_replace('a.b.c', '.')", "abc"},
        {"SELECT ora_replace('abc', NULL, 'x')", "abc"},
        {"SELECT ora_translate('ação', 'çã', 'ca')", "acao"},
        {"SELECT ora_greatest('a', 'c', 'b')", "c"},
        {"SELECT ora_chr(231)", "ç"},
        {"SELECT ora_nvl2('', 'set', 'empty')", "empty"},
        {"SELECT ora_nvl2(1, 'set', 'empty')", "set"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(c.sql), c.expected) << c.sql;
}

TEST_F(OracleFunctions, EmptyTextIsNull)
{
    // Covers null input as well as text that comes out empty. Concatenation skips null parts, so
    // it is null only when no part has text, whereas a single null argument makes ora_least null.
    for (const char* sql : {
             "SELECT ora_concat(NULL, '')",
             "SELECT ora_concat('')",
             "SELECT ora_substr('abc', 5)",
             "SELECT ora_substr('', 1)",
             "SELECT ora_replace('abc', 'abc')",
             "SELECT ora_trim('   ')",
             "SELECT ora_lpad('a', 0)",
             "SELECT ora_upper('')",
             "SELECT ora_length('')",
             "SELECT ora_num_to_char(NULL, '09')",
             "SELECT ora_date_to_text(NULL, 'DD/MM/YYYY')",
             "SELECT ora_text_to_date('', 'DD/MM/YYYY')",
             "SELECT ora_to_number('')",
             "SELECT ora_least(1, NULL, 3)",
             "SELECT ora_like(NULL, 'a%')",
             "SELECT ora_translate('abc', 'a', '')",
         }) {
        // No error pointer is passed, so a statement that fails adds its own failure and cannot
        // pass as NULL.
        EXPECT_TRUE(std::holds_alternative<std::monostate>(one(sql))) << sql;
    }
}

// Variants are equal only when they hold the same alternative. Whole results must therefore arrive
// as integers (6 / 3 is 2) and others as reals (1 / 2 is 0.5), while dates stay real even without
// a time part.
TEST_F(OracleFunctions, NumberResultsKeepTheirType)
{
    EXPECT_EQ(one("SELECT ora_div(1, 2)"), Value(0.5));
    EXPECT_EQ(one("SELECT ora_div(6, 3)"), Value(std::int64_t{2}));
    EXPECT_EQ(one("SELECT ora_div('7', 2)"), Value(3.5));
    EXPECT_EQ(one("SELECT ora_mod(-11, 4)"), Value(std::int64_t{-3}));
    // The double nearest 2.675 lies slightly below it, so rounding its exact binary value would
    // give 2.67. The expected 2.68 needs rounding on the decimal digits.
    EXPECT_EQ(one("SELECT ora_round_num(2.675, 2)"), Value(2.68));
    EXPECT_EQ(one("SELECT ora_trunc_num(-1.9)"), Value(std::int64_t{-1}));
    EXPECT_EQ(one("SELECT ora_to_number(' 12 ')"), Value(std::int64_t{12}));
    EXPECT_EQ(one("SELECT ora_to_number('1,234.5', '9,999.9')"), Value(1234.5));
    EXPECT_EQ(one("SELECT ora_length('ação')"), Value(std::int64_t{4}));
    EXPECT_EQ(one("SELECT ora_instr('abcabc', 'b', -1)"), Value(std::int64_t{5}));
    EXPECT_EQ(one("SELECT ora_like('ABC', 'A%')"), Value(std::int64_t{1}));
    EXPECT_EQ(one("SELECT ora_like('ABC', 'a%')"), Value(std::int64_t{0}));
    EXPECT_EQ(one("SELECT ora_like('a_c', 'a\\_c', '\\')"), Value(std::int64_t{1}));
    EXPECT_EQ(one("SELECT ora_greatest(1, 3.5, 2)"), Value(3.5));
    // The first argument is a number, so the text '3' is compared, and returned, as a number.
    EXPECT_EQ(one("SELECT ora_least(4, '3', 5)"), Value(std::int64_t{3}));
    EXPECT_EQ(one("SELECT ora_abs(-3)"), Value(std::int64_t{3}));
    EXPECT_EQ(one("SELECT ora_sign(-0.5)"), Value(std::int64_t{-1}));
    // 231 is the code point of ç, not the first of its two UTF-8 bytes.
    EXPECT_EQ(one("SELECT ora_ascii('ç')"), Value(std::int64_t{231}));
    // Both dates are the last day of their month, which counts as exactly one month although the
    // day numbers 31 and 29 differ.
    EXPECT_EQ(one("SELECT ora_months_between(ora_text_to_date('31/03/2024', 'DD/MM/YYYY'), "
                  "ora_text_to_date('29/02/2024', 'DD/MM/YYYY'))"),
              Value(std::int64_t{1}));
    // February has no 31st, so the result falls back to its last day, the 29th in 2024.
    EXPECT_EQ(one("SELECT ora_date_to_text(ora_add_months(ora_text_to_date('31/01/2024', 'DD/MM/YYYY'), 1), "
                  "'DD/MM/YYYY')"),
              Value(std::string("29/02/2024")));
    EXPECT_EQ(one("SELECT ora_date_to_text(ora_last_day(45356), 'DD/MM/YYYY')"), Value(std::string("31/03/2024")));
    EXPECT_EQ(one("SELECT ora_trunc_date(45356.75)"), Value(45356.0));
    // 45356.75 is 18:00, past noon, so it rounds up to the next day. With 'MM' below, 5 March goes
    // back four days to 1 March, 45352.
    EXPECT_EQ(one("SELECT ora_round_date(45356.75)"), Value(45357.0));
    EXPECT_EQ(one("SELECT ora_trunc_date(45356.75, 'MM')"), Value(45352.0));
}

TEST_F(OracleFunctions, ErrorsCarryOraclesText)
{
    const struct {
        const char* sql;
        const char* expected;
    } cases[] = {
        {"SELECT ora_to_number('abc')", "ORA-01722: invalid number"},
        {"SELECT ora_div(1, 0)", "ORA-01476: divisor is equal to zero"},
        {"SELECT ora_div('x', 1)", "ORA-01722: invalid number"},
        {"SELECT ora_text_to_date('2024-03-05', 'DD-MON-RR')", "ORA-01861: literal does not match format string"},
        {"SELECT ora_text_to_date('05/13/2024', 'DD/MM/YYYY')", "ORA-01843: not a valid month"},
        {"SELECT ora_num_to_char(1, 'ABC')", "ORA-01481: invalid number format model"},
        {"SELECT ora_date_to_text(1, 'XX')", "ORA-01821: date format not recognized"},
        {"SELECT ora_trunc_date(1, 'XX')", "ORA-01821: date format not recognized"},
        {"SELECT ora_trim('abc', 'ab')", "ORA-30001: trim set should have only one character"},
        {"SELECT ora_like('abc', 'a\\', '\\')",
         "ORA-01424: missing or illegal character following the escape character"},
        {"SELECT ora_instr('abc', 'b', 1, 0)", "ORA-01428: argument is out of range"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(error(c.sql), c.expected) << c.sql;
    // This message is SQLite's own and not an ORA- text, so only a fragment of it is matched.
    EXPECT_NE(error("SELECT ora_upper()").find("wrong number of arguments"), std::string::npos);
    EXPECT_NE(error("SELECT ora_substr('a', 1, 2, 3)").find("wrong number of arguments"), std::string::npos);
}

TEST_F(OracleFunctions, ImplicitDateConversionFollowsTheSessionFormat)
{
    EXPECT_EQ(one("SELECT ora_trunc_date('05-MAR-24')"), Value(45356.0));
    // The default format expects a month name, so the numeric month 03 is rejected. This has to
    // run before the format changes below.
    EXPECT_EQ(error("SELECT ora_trunc_date('05/03/2024')"), "ORA-01843: not a valid month");
    // Nothing is registered again after this change: the functions must read the format through
    // the session pointer, not keep a copy from registration.
    session_.nlsDateFormat = "DD/MM/YYYY";
    EXPECT_EQ(one("SELECT ora_trunc_date('05/03/2024')"), Value(45356.0));
    EXPECT_EQ(text("SELECT ora_date_to_text(45356)"), "05/03/2024");
    EXPECT_EQ(one("SELECT ora_text_to_date('05/03/2024')"), Value(45356.0));
}

// Has its own suite name because GoogleTest does not allow TEST and TEST_F in one suite, and opens
// its own connection because the fixture always passes a session.
TEST(OracleFunctionsRegistration, WithoutASessionUsesOraclesDefaults)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    registerOracleFunctions(db, nullptr);
    sqlite3_stmt* stmt = nullptr;
    // Without a session there is no pinned clock, so the current date is only checked to lie after
    // 45000, a day in March 2023.
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT ora_date_to_text(45356), ora_sysdate() > 45000", -1, &stmt, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "05-MAR-24");
    EXPECT_EQ(sqlite3_column_int(stmt, 1), 1);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

TEST_F(OracleFunctions, DeterministicExceptSysdate)
{
    exec("CREATE TABLE t(name TEXT)");
    // SQLite accepts only deterministic functions in an index expression, so creating this index
    // is itself the check for ora_upper.
    exec("CREATE INDEX t_upper ON t(ora_upper(name))");
    EXPECT_NE(error("CREATE INDEX t_now ON t(ora_sysdate())").find("non-deterministic"), std::string::npos);
}

TEST_F(OracleFunctions, FormatsStayRightOverManyRows)
{
    // A constant model is parsed once per statement; a model per row must be read per row.
    exec("CREATE TABLE n(v INTEGER, model TEXT)");
    // Even rows get '000000' and odd rows 'FM9999', so the model changes on each row and one kept
    // from the previous row would give wrong text.
    exec("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 2000) "
         "INSERT INTO n SELECT x, CASE x % 2 WHEN 0 THEN '000000' ELSE 'FM9999' END FROM c");
    // The expected text is built with SQLite's own functions: for 7, '000007' keeps its last six
    // characters and gets a space for the sign.
    EXPECT_EQ(one("SELECT count(*) FROM n WHERE ora_num_to_char(v, '000000') = ' ' || substr('00000' || v, -6)"),
              Value(std::int64_t{2000}));
    EXPECT_EQ(one("SELECT count(*) FROM n WHERE ora_num_to_char(v, model) = "
                  "CASE v % 2 WHEN 0 THEN ' ' || substr('00000' || v, -6) ELSE CAST(v AS TEXT) END"),
              Value(std::int64_t{2000}));
    // 2000 consecutive days must give 2000 different texts; a result carried over from another row
    // would lower the count.
    EXPECT_EQ(one("SELECT count(DISTINCT ora_date_to_text(45000 + v, 'DD/MM/YYYY')) FROM n"),
              Value(std::int64_t{2000}));
}

} // namespace
} // namespace r206::oradb
