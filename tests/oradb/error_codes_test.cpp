// Every failure carries its Oracle code, whichever layer raises it: the parser, the
// translator, the engine, or a function running inside the embedded database.
#include "engine_fixture.h"

namespace r206::oradb::test {
namespace {

// Runs statements that are expected to fail and turns each thrown DatabaseError into a code and
// text pair, so one table of cases can check errors from different layers the same way.
class ErrorCodes : public EngineTest {
protected:
    /// The error of a statement that must fail: its code and its text.
    std::pair<int, std::string> failure(const std::string& sql)
    {
        // The prefix test matches only upper-case SELECT at position 0; anything else, such as
        // INSERT or a BEGIN block, goes through exec. An exception other than DatabaseError is not
        // caught here.
        try {
            if (sql.rfind("SELECT", 0) == 0)
                query(sql);
            else
                exec(sql);
        } catch (const DatabaseError& e) {
            return {e.code(), e.what()};
        }
        // No case expects -1, so a statement that wrongly succeeds fails both comparisons in the
        // test.
        return {-1, "no error"};
    }
};

TEST_F(ErrorCodes, EachLayerRaisesWithItsCode)
{
    // The constraints feed the cases below: leaving out n breaks NOT NULL (1400), and 'abcd' has 4
    // characters where s holds 3 (12899).
    exec("CREATE TABLE t (n NUMBER(4) NOT NULL, s VARCHAR2(3), d DATE)");
    exec("INSERT INTO t VALUES (1, 'a', NULL)");
    // The second row is needed for ORA-01427: with one row, the scalar subquery SELECT n FROM t
    // would succeed.
    exec("INSERT INTO t VALUES (2, 'b', NULL)");
    struct Case {
        const char* sql;
        int code;
        const char* text;
    };
    const Case cases[] = {
        // parser
        {"SELECT 'a FROM DUAL", 1756, "ORA-01756: quoted string not properly terminated"},
        {"SELECT n FROM t ORDER n", 924, "ORA-00924: missing BY keyword"},
        {"BEGIN x := ; END;", 6550, "ORA-06550: line 1, column 9:\nPLS-00103: Encountered an unexpected symbol"},
        // translator
        {"SELECT nope FROM t", 904, "ORA-00904: \"NOPE\": invalid identifier"},
        {"SELECT * FROM missing", 942, "ORA-00942: table or view does not exist"},
        {"SELECT d + d FROM t", 975, "ORA-00975: date + date not allowed"},
        {"SELECT n FROM t WHERE d = 1", 932, "ORA-00932: inconsistent datatypes: expected DATE got NUMBER"},
        {"SELECT n, count(*) FROM t", 937, "ORA-00937: not a single-group group function"},
        {"SELECT n, s FROM t WHERE n = 1 ORDER BY count(*) + 4 DESC", 937,
         "ORA-00937: not a single-group group function"},
        {"SELECT upper('a', 'b') FROM DUAL", 909, "ORA-00909: invalid number of arguments"},
        // engine, from SQLite's answer
        {"INSERT INTO t (s) VALUES ('c')", 1400, "ORA-01400: cannot insert NULL into (\"T\".\"N\")"},
        // functions running inside SQLite
        {"SELECT (SELECT n FROM t) FROM DUAL", 1427, "ORA-01427: single-row subquery returns more than one row"},
        {"SELECT to_number('x') FROM DUAL", 1722, "ORA-01722: invalid number"},
        {"SELECT 1 / 0 FROM DUAL", 1476, "ORA-01476: divisor is equal to zero"},
        {"INSERT INTO t VALUES (3, 'abcd', NULL)", 12899,
         "ORA-12899: value too large for column \"T\".\"S\" (actual: 4, maximum: 3)"},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, and the streamed SQL tells which case
    // failed.
    for (const auto& c : cases) {
        const auto [code, text] = failure(c.sql);
        EXPECT_EQ(code, c.code) << c.sql;
        EXPECT_EQ(text, c.text) << c.sql;
    }
}

} // namespace
} // namespace r206::oradb::test
