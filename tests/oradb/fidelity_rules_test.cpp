// ROWNUM before grouping, DISTINCT and ORDER BY, and blank-padded comparison in IN lists,
// ANY/ALL, IN (subquery), JOIN … USING and concatenation, checked against Oracle's documented
// rules. The page of each expected value is named beside it (Oracle Database SQL Language
// Reference unless said otherwise).

#include "engine_fixture.h"

namespace r206::oradb::test {
namespace {

class Rules : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        exec("CREATE TABLE EMPLOYEES (EMPLOYEE_ID NUMBER(6) PRIMARY KEY, LAST_NAME VARCHAR2(25), "
             "JOB_ID VARCHAR2(10), SALARY NUMBER(8,2), DEPARTMENT_ID NUMBER(4))");
        // In this order: ROWNUM numbers them so in a full scan.
        const char* rows[] = {
            "INSERT INTO EMPLOYEES VALUES (152, 'Hall', 'SA_REP', 9000, 80)",
            "INSERT INTO EMPLOYEES VALUES (100, 'King', 'AD_PRES', 24000, 90)",
            "INSERT INTO EMPLOYEES VALUES (101, 'Kochhar', 'AD_VP', 17000, 90)",
            "INSERT INTO EMPLOYEES VALUES (102, 'De Haan', 'AD_VP', 17000, 90)",
            "INSERT INTO EMPLOYEES VALUES (103, 'Hunold', 'IT_PROG', 9000, 60)",
            "INSERT INTO EMPLOYEES VALUES (178, 'Grant', 'SA_REP', 7000, NULL)",
        };
        for (const char* r : rows)
            exec(r);
        exec("CREATE TABLE CODES (C CHAR(4), V VARCHAR2(4), C6 CHAR(6))");
        exec("INSERT INTO CODES VALUES ('ab', 'ab', 'ação')");
        exec("CREATE TABLE WIDE_CODES (C CHAR(6), N NUMBER)");
        exec("INSERT INTO WIDE_CODES VALUES ('ab', 1)");
        exec("CREATE TABLE VAR_CODES (C VARCHAR2(6), N NUMBER)");
        exec("INSERT INTO VAR_CODES VALUES ('ab', 2)");
    }
};

// ROWNUM Pseudocolumn: "ROWNUM … returns a number indicating the order in which Oracle
// selects the row from a table or set of joined rows": the rows of FROM and WHERE, numbered
// before GROUP BY, aggregates, DISTINCT and ORDER BY see them.
TEST_F(Rules, RownumNumbersTheRowsBeforeGroupingDistinctAndOrder)
{
    expectRows({
        // ROWNUM Pseudocolumn: a condition ROWNUM > 1 is never true, also under an aggregate.
        {"SELECT count(*) FROM (SELECT 1 n FROM DUAL UNION ALL SELECT 2 FROM DUAL UNION ALL SELECT 3 FROM DUAL) "
         "WHERE ROWNUM > 1",
         "0"},
        {"SELECT count(*) FROM employees WHERE ROWNUM <= 2", "2"},
        {"SELECT count(*) FROM employees WHERE ROWNUM > 0", "6"},
        {"SELECT count(*), sum(salary) FROM employees WHERE ROWNUM < 4", "3|50000"},
        {"SELECT count(*) FROM employees WHERE salary < 10000 AND ROWNUM = 1", "1"},
        // ROWNUM Pseudocolumn with GROUP BY (SELECT, group_by_clause): the first four rows
        // grouped; HAVING sees only those.
        {"SELECT job_id, count(*) FROM employees WHERE ROWNUM <= 4 GROUP BY job_id ORDER BY job_id",
         "AD_PRES|1\nAD_VP|2\nSA_REP|1"},
        {"SELECT department_id FROM employees WHERE ROWNUM <= 4 GROUP BY department_id HAVING count(*) > 1", "90"},
        // … with DISTINCT (SELECT, DISTINCT): duplicates of the first four rows removed.
        {"SELECT DISTINCT salary FROM employees WHERE ROWNUM <= 4 ORDER BY salary", "9000\n17000\n24000"},
        // … with ORDER BY: "Oracle … assigns a ROWNUM value to each row … before sorting",
        // also by an expression the select list does not hold.
        {"SELECT last_name FROM employees WHERE ROWNUM <= 3 ORDER BY salary", "Hall\nKochhar\nKing"},
        {"SELECT last_name FROM employees WHERE ROWNUM <= 3 ORDER BY ROWNUM DESC", "Kochhar\nKing\nHall"},
        {"SELECT last_name, ROWNUM FROM employees WHERE ROWNUM <= 3 ORDER BY salary DESC", "King|2\nKochhar|3\nHall|1"},
        // ROWNUM inside aggregates and as a grouping term: a value of each row.
        {"SELECT max(ROWNUM), min(ROWNUM), count(DISTINCT ROWNUM) FROM employees", "6|1|6"},
        {"SELECT ROWNUM, count(*) FROM employees WHERE ROWNUM <= 2 GROUP BY ROWNUM ORDER BY 1", "1|1\n2|1"},
        {"SELECT DISTINCT ROWNUM FROM employees WHERE ROWNUM <= 3 ORDER BY 1", "1\n2\n3"},
        {"SELECT count(*) FROM (SELECT DISTINCT department_id, ROWNUM FROM employees)", "6"},
        // Joins, (+) outer joins, USING and correlated subqueries keep their meaning.
        {"SELECT count(*) FROM employees e, employees m WHERE e.employee_id = m.employee_id(+) AND ROWNUM <= 3", "3"},
        {"SELECT count(employee_id), max(x.last_name) FROM employees JOIN employees x USING (employee_id) "
         "WHERE ROWNUM <= 2",
         "2|King"},
        {"SELECT e.department_id, (SELECT count(*) FROM employees x WHERE x.department_id = e.department_id) "
         "FROM employees e WHERE ROWNUM <= 2 GROUP BY e.department_id ORDER BY 1",
         "80|1\n90|3"},
        {"SELECT count(DISTINCT ROWID) FROM employees WHERE ROWNUM <= 5", "5"},
        // A limit with ORDER BY and no grouping sorts the rows it lets through, also when the
        // ORDER BY is an enclosing query's.
        {"SELECT last_name FROM employees WHERE ROWNUM <= 3 ORDER BY 1", "Hall\nKing\nKochhar"},
        {"SELECT last_name FROM (SELECT last_name, salary FROM employees WHERE ROWNUM <= 3) ORDER BY salary",
         "Hall\nKochhar\nKing"},
        {"SELECT * FROM (SELECT last_name FROM employees WHERE ROWNUM <= 3) ORDER BY 1", "Hall\nKing\nKochhar"},
    });
    // ROWNUM is a value of each row, not of a group (SELECT, group_by_clause: the select list
    // holds grouping terms, aggregates and constants).
    EXPECT_EQ(error("SELECT ROWNUM, count(*) FROM employees"), "ORA-00937: not a single-group group function");
    EXPECT_EQ(error("SELECT ROWNUM, job_id FROM employees GROUP BY job_id"), "ORA-00979: not a GROUP BY expression");
    // Conditions on ROWNUM other than limits stay unimplemented.
    EXPECT_EQ(errorCode("SELECT count(*) FROM employees WHERE ROWNUM + 0 < 3 GROUP BY job_id"), 3001);
}

// Data Type Comparison Rules, "Blank-Padded and Nonpadded Comparison Semantics": two CHAR
// values (CHAR columns, text literals) compare blank-padded; with a VARCHAR2 on either side
// nonpadded. Each comparison of a list or subquery follows the rule on its own pair.
TEST_F(Rules, CharComparesBlankPaddedInListsSubqueriesAndJoins)
{
    expectRows({
        // IN Condition: "= ANY": c = 'ab' OR c = v, the first blank-padded, the second not.
        {"SELECT count(*) FROM codes WHERE c IN ('ab', v)", "1"},
        {"SELECT count(*) FROM codes WHERE c IN ('x', v)", "0"},
        {"SELECT count(*) FROM codes WHERE rtrim(c) IN ('x', v)", "1"},
        {"SELECT count(*) FROM codes WHERE c IN ('ab', NULL)", "1"},
        // NOT IN: "!= ALL": 'ab  ' <> 'x' and 'ab  ' <> 'ab' (nonpadded) both hold.
        {"SELECT count(*) FROM codes WHERE c NOT IN ('x', v)", "1"},
        {"SELECT count(*) FROM codes WHERE c NOT IN ('ab ', v)", "0"},
        {"SELECT count(*) FROM codes WHERE c6 IN ('ação', 'x')", "1"},
        // Comparison Conditions, ANY/SOME/ALL over a list and over a subquery.
        {"SELECT count(*) FROM codes WHERE c = ANY ('ab')", "1"},
        {"SELECT count(*) FROM codes WHERE c = ANY ('x', v)", "0"},
        {"SELECT count(*) FROM codes WHERE c = SOME ('ab ', v)", "1"},
        {"SELECT count(*) FROM codes WHERE c = ALL ('ab', v)", "0"},
        {"SELECT count(*) FROM codes WHERE c <> ALL ('x', v)", "1"},
        {"SELECT count(*) FROM codes WHERE c = ANY (SELECT c FROM wide_codes)", "1"},
        {"SELECT count(*) FROM codes WHERE c = ALL (SELECT c FROM wide_codes)", "1"},
        {"SELECT count(*) FROM codes WHERE c = ANY (SELECT c FROM var_codes)", "0"},
        // IN Condition with a subquery.
        {"SELECT count(*) FROM codes WHERE c IN (SELECT c FROM wide_codes)", "1"},
        {"SELECT count(*) FROM codes WHERE 'ab' IN (SELECT c FROM codes)", "1"},
        {"SELECT count(*) FROM codes WHERE c IN (SELECT c FROM var_codes)", "0"},
        {"SELECT count(*) FROM codes WHERE c NOT IN (SELECT c FROM wide_codes)", "0"},
        // SELECT, "Using Join Queries: Examples" (USING, NATURAL): the join condition is an
        // equality of the columns, blank-padded when both are CHAR.
        {"SELECT n FROM codes JOIN wide_codes USING (c)", "1"},
        {"SELECT n FROM codes NATURAL JOIN wide_codes", "1"},
        {"SELECT n FROM codes FULL JOIN wide_codes USING (c) WHERE c = 'ab'", "1"},
        {"SELECT count(*) FROM codes JOIN var_codes USING (c)", "0"},
        // Concatenation Operator: "If both character strings are of data type CHAR, then the
        // result has data type CHAR"; with a VARCHAR2 it is VARCHAR2.
        {"SELECT count(*) FROM codes WHERE c || c = 'ab  ab'", "1"},
        {"SELECT count(*) FROM DUAL WHERE 'a' || 'b' = 'ab  '", "1"},
        {"SELECT count(*) FROM codes WHERE c || v = 'ab  ab '", "0"},
        {"SELECT count(*) FROM codes WHERE v || v = 'abab '", "0"},
        {"SELECT count(*) FROM codes WHERE c || 1 = 'ab  1 '", "0"},
        {"SELECT '[' || (c || c) || ']' FROM codes", "[ab  ab  ]"},
    });
}

} // namespace
} // namespace r206::oradb::test
