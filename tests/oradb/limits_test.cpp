// How deep a statement may nest, and what the user reads when it nests deeper: never a crash,
// never an internal error.

#include "engine_fixture.h"

#include "oradb/parser.h"

#include <pthread.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace r206::oradb::test {
namespace {

// The tests build SQL by repeating a fragment until it nears or passes a limit, send it through
// the engine and compare the rows, or the error's code or text. Where a limit has an exact edge, a
// statement that just fits stands beside one that is one item too large. Two tests open cursors
// themselves, because a statement can still fail after it has been opened. The depth search asks
// the parser alone how far each shape may nest, then gives that statement to the engine on a
// thread with a small stack.
struct Case {
    const char* sql;
    const char* expected;
};

// Opening and closing fragments are built by separate calls, so a nested statement is balanced
// only if both calls get the same n. A count of zero or less gives an empty string.
std::string repeat(const std::string& text, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += text;
    return out;
}

class Limits : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The tables the translator's fuzz target runs its inputs against.
        exec("CREATE TABLE NORDA.T (A NUMBER, B VARCHAR2(10), C DATE)");
        exec("CREATE TABLE NORDA_VEN.U (A NUMBER, D VARCHAR2(10), E DATE)");
        exec("CREATE TABLE V (X NUMBER, Y VARCHAR2(5))");
        // One row is enough for conditions and expressions to be evaluated, and it keeps
        // self-joins on a true condition small: n joins of this table still give one row, where
        // two rows would give 2 to the power of n + 1.
        exec("INSERT INTO NORDA.T VALUES (1, 'b', SYSDATE)");
    }
};

TEST_F(Limits, LongChainsAndDeepParenthesesAnswer)
{
    // The expected results follow from the loops: 1 + 2 + … + 150 is 150 * 151 / 2 = 11325. The
    // concatenation alternates a text and a number, each adding one character, so its length is
    // 150. Thirty divisions by 10 bring 1E30 back to 1, and the comparison is on text, so rounding
    // drift that reached the output would fail.
    std::string sum = "1", concat = "'a'", divide = "1E30", mixed = "1";
    for (int i = 2; i <= 150; ++i)
        sum += " + " + std::to_string(i);
    for (int i = 2; i <= 150; ++i)
        concat += i % 2 ? " || 'a'" : " || 1";
    for (int i = 0; i < 30; ++i)
        divide += " / 10";
    for (int i = 0; i < 10; ++i)
        mixed += " * 2 / 2";
    struct Chain {
        std::string sql;
        std::string expected;
    };
    // The short statements at the end pin grouping as well as values. 8 - 2 - 1 is 5 from left to
    // right, but 7 if grouped from the right. 1 || 2 + 3 || 4 is 154, while || binding tighter
    // than + would add 12 and 34 to give 46. The UNION ALL chain has 151 branches, hence 150 lines
    // with a break and a last one without.
    const Chain cases[] = {
        {"SELECT " + sum + " FROM DUAL", "11325"},
        {"SELECT length(" + concat + ") FROM DUAL", "150"},
        {"SELECT " + divide + " FROM DUAL", "1"},
        {"SELECT " + mixed + " FROM DUAL", "1"},
        {"SELECT " + repeat("(", 90) + "7" + repeat(")", 90) + " FROM DUAL", "7"},
        {"SELECT 1 FROM DUAL" + repeat(" UNION ALL SELECT 1 FROM DUAL", 150) + " ORDER BY 1", repeat("1\n", 150) + "1"},
        {"SELECT 8 - 2 - 1, 2 * 3 - 4 / 2 + 1, 100 / 5 / 2 * 3, '1' + 2 - '3' FROM DUAL", "5|5|30|0"},
        {"SELECT (DATE '2024-03-10' - 1 + 2) - DATE '2024-03-01', 1 || 2 + 3 || 4 FROM DUAL", "10|154"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(query(c.sql), c.expected) << c.sql.substr(0, 80);
}

TEST_F(Limits, TooDeepSaysWhatAndHowDeep)
{
    struct Deep {
        std::string sql;
        const char* expected;
    };
    const std::string max = std::to_string(kStatementNestingLimit);
    // With 20000 repetitions the depth has to be counted while parsing goes on: a recursive parser
    // that checked only at the end could exhaust the stack first. The 150 nested subqueries are
    // refused against a limit of 200, so a subquery does not simply count as one level.
    const Deep cases[] = {
        {"SELECT 1 FROM DUAL" + repeat(" UNION ALL SELECT 1 FROM DUAL", 20000),
         "ORA-03095: expression level is too deep, maximum 200 (UNION, INTERSECT and MINUS in one query)"},
        {"SELECT 1 FROM DUAL D" + repeat(" JOIN DUAL ON 1 = 1", 20000),
         "ORA-03095: expression level is too deep, maximum 200 (joins in one FROM clause)"},
        {"SELECT " + repeat("(", 300) + "1" + repeat(")", 300) + " FROM DUAL",
         "ORA-03095: expression level is too deep, maximum 200 (parentheses, functions and operators)"},
        {"SELECT 1" + repeat(" + 1", 20000) + " FROM DUAL",
         "ORA-03095: expression level is too deep, maximum 200 (parentheses, functions and operators)"},
        {"SELECT " + repeat("(SELECT ", 150) + "1" + repeat(" FROM DUAL)", 150) + " FROM DUAL",
         "ORA-01778: maximum subquery nesting level exceeded (200)"},
        // Deeper than the embedded database's own SQL parser takes, though within the limit.
        {"SELECT " + repeat("abs(", 60) + "1" + repeat(")", 60) + " FROM DUAL",
         "ORA-03095: expression level is too deep for the embedded database (nested functions, CASE expressions "
         "or subqueries)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(error(c.sql), c.expected) << c.sql.substr(0, 80);
    // The expected messages spell out 200, so this ties them to the constant: whoever changes the
    // limit is led here to change the texts too.
    EXPECT_EQ(max, "200");
}

TEST_F(Limits, NulCharacterIsAnInvalidCharacter)
{
    using namespace std::string_literals;
    // The statement is a std::string and its literals carry the s suffix because the length must
    // travel with the text. Built from a plain character pointer, it would end at the first NUL.
    struct Nul {
        std::string sql;
        const char* expected;
    };
    const Nul cases[] = {
        {"SELECT 'a\0b' FROM DUAL"s, "ORA-00911: invalid character (NUL in a text literal)"},
        {"SELECT 1 AS \"a\0\" FROM DUAL"s, "ORA-00911: invalid character (NUL in a quoted name)"},
        {"SELECT 1 \0 FROM DUAL"s, "ORA-00911: invalid character"},
    };
    for (const auto& c : cases) {
        // Makes sure the NUL survived into the input; a statement cut short there would raise some
        // other error and the case would test nothing.
        ASSERT_NE(c.sql.find('\0'), std::string::npos);
        // The size labels a failure instead of the text, which holds a NUL.
        EXPECT_EQ(error(c.sql), c.expected) << c.sql.size();
    }
}

// Inputs the translator's fuzz target found: long mixed chains of +, /, || and CASE lists.
// Each answers, or is refused with an Oracle error that is not an internal one.
TEST_F(Limits, FuzzFindingsAnswerOrAreRefusedCleanly)
{
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(R206_FUZZ_CORPUS)) {
        if (entry.path().filename().string().rfind("deep-translation-", 0) != 0)
            continue;
        ++files;
        // Binary mode keeps the bytes as they were found, including line ends and bytes that are
        // not valid text.
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::string sql = text.str();
        std::string message;
        int code = 0;
        try {
            // The names and types match the binds the fuzz target declares, so an input that
            // refers to them gets past binding here as well.
            auto cursor = db_->open(sql, {{"1", Variant(1)}, {"N", Variant("x")}, {"D", Variant(DateTime(45000.0))}});
            std::vector<Variant> row;
            // Reads to the end, since an expression may fail only when its row is computed.
            while (cursor->fetch(row)) {}
        } catch (const DatabaseError& e) {
            message = e.what();
            code = e.code();
        }
        // No message means the statement answered, and any answer will do; only refusals have
        // their code checked.
        if (message.empty())
            continue;
        EXPECT_NE(code, 0) << entry.path() << ": " << message;
        EXPECT_NE(code, 600) << entry.path() << ": " << message;
    }
    // Guards against a wrong or emptied corpus directory, with which the loop would pass without
    // running anything.
    EXPECT_GE(files, 14);
}

// The deepest statement of each kind the parser accepts is parsed, translated and prepared on
// a thread with a quarter of the main thread's usual 8 MiB stack, also under the sanitizers.
TEST_F(Limits, DeepestStatementsFitInATwoMegabyteStack)
{
    using Make = std::function<std::string(int)>;
    // Each function writes one shape nested n times. All must be acceptable at depth 1 and, as n
    // grows, end in one of the two depth errors, since the search below stops on nothing else.
    const Make kinds[] = {
        [](int n) { return "SELECT " + repeat("(", n) + "1" + repeat(")", n) + " FROM DUAL"; },
        [](int n) { return "SELECT " + repeat("abs(", n) + "1" + repeat(")", n) + " FROM DUAL"; },
        [](int n) { return "SELECT " + repeat("nvl(1, ", n) + "1" + repeat(")", n) + " FROM DUAL"; },
        [](int n) { return "SELECT " + repeat("- ", n) + "1 FROM DUAL"; },
        [](int n) { return "SELECT 1 FROM DUAL WHERE " + repeat("NOT ", n) + "1 = 1"; },
        [](int n) { return "SELECT " + repeat("CASE WHEN 1 = 1 THEN ", n) + "1" + repeat(" END", n) + " FROM DUAL"; },
        [](int n) { return "SELECT " + repeat("decode(1, 1, ", n) + "1" + repeat(")", n) + " FROM DUAL"; },
        [](int n) { return "SELECT " + repeat("(SELECT ", n) + "1" + repeat(" FROM DUAL)", n) + " FROM DUAL"; },
        [](int n) { return "SELECT * FROM " + repeat("(SELECT * FROM ", n) + "NORDA.T" + repeat(")", n); },
        [](int n) {
            return "SELECT 1 FROM DUAL WHERE " + repeat("EXISTS (SELECT 1 FROM DUAL WHERE ", n) + "1 = 1"
                   + repeat(")", n);
        },
        [](int n) {
            return "SELECT 1 FROM DUAL WHERE 1 IN " + repeat("(SELECT 1 FROM DUAL WHERE 1 IN ", n) + "(1)"
                   + repeat(")", n);
        },
        [](int n) { return "SELECT 1 FROM DUAL" + repeat(" UNION ALL SELECT 1 FROM DUAL", n); },
        [](int n) { return "SELECT 1 FROM DUAL" + repeat(" UNION (SELECT 1 FROM DUAL", n) + repeat(")", n); },
        [](int n) { return "SELECT 1 FROM NORDA.T T0" + repeat(" LEFT JOIN NORDA.T ON 1 = 1", n); },
        [](int n) { return "SELECT 1 FROM " + repeat("(", n) + "NORDA.T" + repeat(")", n); },
        [](int n) { return "SELECT 1" + repeat(" || 1 + 1", n) + " FROM DUAL"; },
        [](int n) { return "SELECT 1" + repeat(" / 1 * 1", n) + " FROM DUAL"; },
        [](int n) {
            return "SELECT count(*) FROM NORDA.T WHERE A = 1" + repeat(" AND (B = 'x' OR A", n) + " = 1"
                   + repeat(")", n);
        },
    };
    for (std::size_t k = 0; k < std::size(kinds); ++k) {
        // The deepest of this kind the parser still accepts.
        int n = 1;
        // Only the two depth codes count as too deep. Any other parse error returns false and lets
        // the search go on.
        auto tooDeep = [&](int depth) {
            try {
                parseStatement(kinds[k](depth));
            } catch (const DatabaseError& e) {
                return e.code() == 3095 || e.code() == 1778;
            }
            return false;
        };
        // Stops at the last depth before a refusal: if 100 parses and 101 is refused, n stays 100.
        // Depth 1 itself is taken as accepted without a try.
        while (!tooDeep(n + 1))
            ++n;
        ASSERT_LE(n, kStatementNestingLimit) << k;
        // Carries the input to the thread and the result back. It lives in this loop pass, which
        // is sound because the thread is joined before the pass ends; the connection is only
        // borrowed.
        struct Job {
            EngineConnection* db;
            std::string sql;
            std::string outcome;
            int code = 0;
        } job{db_.get(), kinds[k](n), "", 0};
        // Captures nothing, so it converts to the plain function pointer pthread_create takes. A
        // DatabaseError is turned into data here because an exception that left the thread would
        // end the process.
        auto run = [](void* p) -> void* {
            auto* j = static_cast<Job*>(p);
            try {
                auto cursor = j->db->open(j->sql, {});
                std::vector<Variant> row;
                cursor->fetch(row);
                j->outcome = "ok";
            } catch (const DatabaseError& e) {
                j->outcome = e.what();
                j->code = e.code();
            }
            return nullptr;
        };
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        // 2u << 20 is 2 * 1048576 = 2097152 bytes. The size must be set before the thread is
        // created.
        pthread_attr_setstacksize(&attr, 2u << 20);
        pthread_t thread;
        ASSERT_EQ(pthread_create(&thread, &attr, run, &job), 0);
        pthread_join(thread, nullptr);
        pthread_attr_destroy(&attr);
        EXPECT_FALSE(job.outcome.empty()) << k;
        // A refusal is allowed even though the parser accepted the statement, because the embedded
        // database may take less depth than the parser does.
        EXPECT_TRUE(job.outcome == "ok" || job.code != 0) << k << " at " << n << ": " << job.outcome;
        EXPECT_NE(job.code, 600) << k << " at " << n << ": " << job.outcome;
    }
}

// Oracle's limits answer with Oracle's errors, exactly past the limit: a call of more than 255
// arguments (DECODE, "The maximum number of components … is 255"; ORA-00939), a table or select
// list of more than 1000 columns (CREATE TABLE, "Restrictions on Table Columns"; ORA-01792).
TEST_F(Limits, ArgumentsAndColumnsUpToOraclesLimitsAndOnePast)
{
    // "prefix1suffix, prefix2suffix, …" up to n.
    const auto items = [](const std::string& prefix, int n, const std::string& suffix) {
        std::string s;
        for (int i = 1; i <= n; ++i)
            s += (i > 1 ? ", " : "") + prefix + std::to_string(i) + suffix;
        return s;
    };
    // Each pair starts with its own comma, so the text follows a subject directly: 1 + 127 * 2 =
    // 255 components. Adding a default makes 256.
    std::string decodePairs;
    for (int i = 1; i <= 127; ++i)
        decodePairs += ", " + std::to_string(i) + ", 'r" + std::to_string(i) + "'";
    const std::string tooManyArguments = "ORA-00939: too many arguments for function";
    struct Call {
        std::string sql;
        std::string expected;
    };
    const Call calls[] = {
        {"SELECT GREATEST(" + items("", 255, "") + ") FROM DUAL", "255"},
        {"SELECT LEAST(" + items("", 255, "") + ") FROM DUAL", "1"},
        {"SELECT COALESCE(" + repeat("NULL, ", 254) + "'é') FROM DUAL", "é"},
        // DECODE of 255 components: the subject and 127 search/result pairs; a function's value
        // as subject as well.
        {"SELECT DECODE(127" + decodePairs + ") FROM DUAL", "r127"},
        {"SELECT DECODE(abs(-126)" + decodePairs + ") FROM DUAL", "r126"},
        {"SELECT GREATEST(" + items("", 256, "") + ") FROM DUAL", tooManyArguments},
        {"SELECT LEAST(" + items("", 256, "") + ") FROM DUAL", tooManyArguments},
        {"SELECT COALESCE(" + repeat("NULL, ", 255) + "'é') FROM DUAL", tooManyArguments},
        {"SELECT DECODE(127" + decodePairs + ", 'none') FROM DUAL", tooManyArguments},
    };
    for (const auto& c : calls) {
        // Holds either the rows or the error text, so accepted and refused calls share one table.
        std::string got;
        try {
            got = query(c.sql);
        } catch (const DatabaseError& e) {
            got = e.what();
        }
        EXPECT_EQ(got, c.expected) << c.sql.substr(0, 60);
    }

    const std::string tooManyColumns = "ORA-01792: maximum number of columns in a table or view is 1000";
    exec("CREATE TABLE WIDE (" + items("C", 1000, " NUMBER") + ")");
    EXPECT_EQ(error("CREATE TABLE WIDER (" + items("C", 1001, " NUMBER") + ")"), tooManyColumns);
    // Writes the first and last columns, so the read below shows that the thousandth is really
    // stored.
    exec("INSERT INTO WIDE (C1, C1000) VALUES (1, 1000)");
    EXPECT_EQ(columns("SELECT * FROM WIDE").size(), 1000u);
    EXPECT_EQ(query("SELECT C1000 FROM WIDE"), "1000");
    EXPECT_EQ(columns("SELECT " + items("1 c", 1000, "") + " FROM DUAL").size(), 1000u);
    EXPECT_EQ(error("SELECT " + items("1 c", 1001, "") + " FROM DUAL"), tooManyColumns);
    // The limit applies after the star is expanded: 1000 columns and the single one of DUAL make
    // 1001. The next statement reaches 1001 inside a subquery.
    EXPECT_EQ(error("SELECT * FROM WIDE, DUAL"), tooManyColumns);
    EXPECT_EQ(error("SELECT * FROM (SELECT W.*, 1 extra FROM WIDE W)"), tooManyColumns);
}

// Many WITH names: each is found by its name, a repeated one is refused after thousands.
TEST_F(Limits, ManyWithNames)
{
    constexpr int n = 5000;
    std::string with = "WITH q1 AS (SELECT 1 n FROM DUAL)";
    for (int i = 2; i <= n; ++i)
        with += ", q" + std::to_string(i) + " AS (SELECT " + std::to_string(i) + " n FROM DUAL)";
    // Reads the first and the last name: 1 + 5000 = 5001, which is n + 1.
    EXPECT_EQ(query(with + " SELECT a.n + b.n FROM q1 a, q" + std::to_string(n) + " b"), std::to_string(n + 1));
    // Stays empty if the repeated name is accepted, and the comparison then fails.
    std::string repeated;
    try {
        query(with + ", q17 AS (SELECT 1 n FROM DUAL) SELECT n FROM q17");
    } catch (const DatabaseError& e) {
        repeated = e.what();
    }
    EXPECT_EQ(repeated, "ORA-32031: illegal reference of a query name in WITH clause");
    // Names read through other names, also from a nested WITH, are there; a name no one
    // reads is still checked.
    EXPECT_EQ(query("WITH a AS (SELECT 1 n FROM DUAL), b AS (SELECT n + 1 n FROM a), c AS (SELECT 9 n FROM DUAL) "
                    "SELECT n FROM b"),
              "2");
    EXPECT_EQ(query("WITH a AS (SELECT 'ç' n FROM DUAL) SELECT * FROM (WITH b AS (SELECT n FROM a) SELECT n FROM b)"),
              "ç");
    EXPECT_EQ(errorCode("SELECT * FROM (WITH a AS (SELECT * FROM no_such) SELECT 1 n FROM DUAL)"), 942);
}

} // namespace
} // namespace r206::oradb::test
