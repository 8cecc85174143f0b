// Answers checked against Oracle's documented results. The source of each expected value is
// named beside it (Oracle Database SQL Language Reference unless said otherwise).

#include "engine_fixture.h"

namespace r206::oradb::test {
namespace {

class Fidelity : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        exec("CREATE TABLE EMPLOYEES (EMPLOYEE_ID NUMBER(6) PRIMARY KEY, LAST_NAME VARCHAR2(25), "
             "JOB_ID VARCHAR2(10), SALARY NUMBER(8,2), DEPARTMENT_ID NUMBER(4))");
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
    }
};

TEST_F(Fidelity, Concat)
{
    const QueryCase cases[] = {
        // CONCAT: the reference page's example.
        {"SELECT CONCAT(CONCAT(last_name, '''s job category is '), job_id) \"Job\" FROM employees "
         "WHERE employee_id = 152",
         "Hall's job category is SA_REP"},
        // Concatenation Operator: a NULL (zero-length) operand leaves the other operand.
        {"SELECT CONCAT('a', NULL) || '|' || CONCAT(NULL, NULL) || '|' || CONCAT(1, 2.5) FROM DUAL", "a||12.5"},
        {"SELECT count(*) FROM DUAL WHERE CONCAT(NULL, '') IS NULL", "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(query(c.sql), c.expected) << c.sql;
    EXPECT_EQ(error("SELECT CONCAT('a') FROM DUAL"), "ORA-00909: invalid number of arguments");
}

TEST_F(Fidelity, ScalarSubqueryOfMoreThanOneRow)
{
    // Scalar Subquery Expressions: "If the subquery returns more than one row, then Oracle
    // returns an error" (ORA-01427); no row gives NULL.
    EXPECT_EQ(error("SELECT (SELECT last_name FROM employees WHERE salary = 17000) FROM DUAL"),
              "ORA-01427: single-row subquery returns more than one row");
    EXPECT_EQ(
        error(
            "SELECT last_name FROM employees e WHERE salary = (SELECT salary FROM employees WHERE department_id = 90)"),
        "ORA-01427: single-row subquery returns more than one row");
    const QueryCase cases[] = {
        {"SELECT (SELECT last_name FROM employees WHERE salary = 24000) FROM DUAL", "King"},
        {"SELECT NVL((SELECT last_name FROM employees WHERE salary = 1), '-') FROM DUAL", "-"},
        {"SELECT e.last_name, (SELECT count(*) FROM employees x WHERE x.department_id = e.department_id) "
         "FROM employees e WHERE e.employee_id IN (100, 178) ORDER BY 1",
         "Grant|0\nKing|3"},
        {"SELECT (SELECT hire FROM (SELECT SYSDATE hire FROM DUAL)) FROM DUAL", "2024-03-05 14:30:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(query(c.sql), c.expected) << c.sql;
}

TEST_F(Fidelity, Rownum)
{
    const QueryCase cases[] = {
        // ROWNUM Pseudocolumn: "Conditions testing for ROWNUM values greater than a positive
        // integer are always false": WHERE ROWNUM > 1 returns no rows.
        {"SELECT count(*) FROM (SELECT * FROM employees WHERE ROWNUM > 1)", "0"},
        {"SELECT count(*) FROM (SELECT * FROM employees WHERE ROWNUM > 0)", "6"},
        {"SELECT count(*) FROM (SELECT * FROM employees WHERE ROWNUM >= 1 AND ROWNUM <= 4)", "4"},
        {"SELECT count(*) FROM (SELECT * FROM employees WHERE ROWNUM >= 2)", "0"},
        {"SELECT count(*) FROM (SELECT * FROM employees WHERE ROWNUM < 0)", "0"},
        // The page's top-N example: ROWNUM over an ordered inline view.
        {"SELECT employee_id FROM (SELECT * FROM employees ORDER BY employee_id) WHERE ROWNUM < 4", "100\n101\n102"},
        {"SELECT last_name FROM (SELECT last_name, salary FROM employees ORDER BY salary DESC, last_name) "
         "WHERE ROWNUM <= 2",
         "King\nDe Haan"},
        // ROWNUM in the select list numbers the rows as they are returned.
        {"SELECT ROWNUM, employee_id FROM (SELECT employee_id FROM employees ORDER BY employee_id DESC) "
         "WHERE ROWNUM <= 3",
         "1|178\n2|152\n3|103"},
        {"SELECT r FROM (SELECT ROWNUM r FROM employees) ORDER BY r DESC", "6\n5\n4\n3\n2\n1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(query(c.sql), c.expected) << c.sql;
}

} // namespace
} // namespace r206::oradb::test

namespace r206::oradb::test {
namespace {

// COMMIT (PL/SQL Language Reference, "Transaction Processing and Control"): work committed
// inside a block stays when a later statement of the block fails; ROLLBACK undoes the work
// since the last commit.
TEST_F(Fidelity, CommitAndRollbackInsideABlock)
{
    EXPECT_EQ(errorCode("BEGIN\n"
                        "  INSERT INTO employees (employee_id, last_name) VALUES (1, 'kept');\n"
                        "  COMMIT;\n"
                        "  INSERT INTO employees (employee_id, last_name) VALUES (2, 'undone');\n"
                        "  INSERT INTO employees (employee_id, last_name) VALUES (100, 'duplicate');\n"
                        "END;"),
              1);
    EXPECT_EQ(query("SELECT last_name FROM employees WHERE employee_id < 10 ORDER BY 1"), "kept");
    exec("BEGIN\n"
         "  INSERT INTO employees (employee_id, last_name) VALUES (3, 'rolled back');\n"
         "  ROLLBACK;\n"
         "  INSERT INTO employees (employee_id, last_name) VALUES (4, 'after');\n"
         "END;");
    EXPECT_EQ(query("SELECT last_name FROM employees WHERE employee_id < 10 ORDER BY 1"), "after\nkept");
}

} // namespace
} // namespace r206::oradb::test
