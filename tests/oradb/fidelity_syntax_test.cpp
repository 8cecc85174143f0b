// Query syntax checked against Oracle's documented results: subquery factoring (WITH), joins
// with USING and NATURAL joins, ANY/SOME/ALL comparisons. The source of each expected value is
// named beside it (Oracle Database SQL Language Reference unless said otherwise); the rows are
// a few of the reference's sample schema HR.

#include "engine_fixture.h"

namespace r206::oradb::test {
namespace {

class Syntax : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        exec("CREATE TABLE EMPLOYEES (EMPLOYEE_ID NUMBER(6) PRIMARY KEY, LAST_NAME VARCHAR2(25), "
             "JOB_ID VARCHAR2(10), SALARY NUMBER(8,2), DEPARTMENT_ID NUMBER(4))");
        exec("CREATE TABLE DEPARTMENTS (DEPARTMENT_ID NUMBER(4) PRIMARY KEY, DEPARTMENT_NAME VARCHAR2(30))");
        const char* rows[] = {
            "INSERT INTO EMPLOYEES VALUES (152, 'Hall', 'SA_REP', 9000, 80)",
            "INSERT INTO EMPLOYEES VALUES (100, 'King', 'AD_PRES', 24000, 90)",
            "INSERT INTO EMPLOYEES VALUES (101, 'Kochhar', 'AD_VP', 17000, 90)",
            "INSERT INTO EMPLOYEES VALUES (102, 'De Haan', 'AD_VP', 17000, 90)",
            "INSERT INTO EMPLOYEES VALUES (103, 'Hunold', 'IT_PROG', 9000, 60)",
            "INSERT INTO EMPLOYEES VALUES (178, 'Grant', 'SA_REP', 7000, NULL)",
            "INSERT INTO DEPARTMENTS VALUES (10, 'Administration')",
            "INSERT INTO DEPARTMENTS VALUES (60, 'IT')",
            "INSERT INTO DEPARTMENTS VALUES (80, 'Sales')",
            "INSERT INTO DEPARTMENTS VALUES (90, 'Executive')",
        };
        for (const char* r : rows)
            exec(r);
    }
};

TEST_F(Syntax, SubqueryFactoring)
{
    expectRows({
        // SELECT, "Subquery Factoring: Example": two named queries, the second reading the
        // first, the query reading both.
        {"WITH dept_costs AS (SELECT department_name, SUM(salary) dept_total FROM employees e, departments d "
         "WHERE e.department_id = d.department_id GROUP BY department_name), "
         "avg_cost AS (SELECT SUM(dept_total)/COUNT(*) avg FROM dept_costs) "
         "SELECT * FROM dept_costs WHERE dept_total > (SELECT avg FROM avg_cost) ORDER BY department_name",
         "Executive|58000"},
        // A column alias list names the columns; a query name hides a table of that name.
        {"WITH employees (id, name) AS (SELECT department_id, department_name FROM departments) "
         "SELECT name FROM employees WHERE id = 60",
         "IT"},
        // A named query read twice, in a subquery and under an alias.
        {"WITH big AS (SELECT employee_id FROM employees WHERE salary > 10000) "
         "SELECT count(*) FROM big b1, big b2 WHERE b1.employee_id IN (SELECT employee_id FROM big)",
         "9"},
        // WITH in a subquery, a derived table and a set operator's operand.
        {"SELECT last_name FROM employees WHERE employee_id = (WITH w AS (SELECT max(employee_id) m FROM employees) "
         "SELECT m FROM w)",
         "Grant"},
        {"SELECT * FROM (WITH w AS (SELECT 1 n FROM DUAL) SELECT n FROM w) UNION ALL "
         "(WITH w AS (SELECT 2 n FROM DUAL) SELECT n FROM w) ORDER BY 1",
         "1\n2"},
    });
    const QueryCase errors[] = {
        {"WITH w (a, b) AS (SELECT 1 FROM DUAL) SELECT * FROM w",
         "ORA-32038: number of WITH clause column names does not match number of elements in select list"},
        {"WITH w AS (SELECT * FROM w) SELECT * FROM w", "ORA-32039: recursive WITH clause must have column alias list"},
        {"WITH w AS (SELECT 1 n FROM DUAL), w AS (SELECT 2 n FROM DUAL) SELECT * FROM w",
         "ORA-32031: illegal reference of a query name in WITH clause"},
        {"WITH w AS (SELECT 1 n FROM DUAL) DELETE FROM employees", "ORA-00928: missing SELECT keyword"},
    };
    for (const auto& c : errors)
        EXPECT_EQ(error(c.sql), c.expected) << c.sql;
    // INSERT … SELECT with a WITH.
    exec("INSERT INTO departments (department_id, department_name) "
         "WITH d AS (SELECT 20 id, 'Marketing' name FROM DUAL) SELECT id, name FROM d");
    EXPECT_EQ(query("SELECT department_name FROM departments WHERE department_id = 20"), "Marketing");
}

TEST_F(Syntax, JoinUsingAndNaturalJoin)
{
    expectRows({
        // SELECT, "Using Join Queries: Examples" / "Using Outer Joins": the USING column is
        // one column, unqualified; a full outer join shows the value of either side.
        {"SELECT department_id AS d_e_dept_id, e.last_name FROM departments d FULL OUTER JOIN employees e "
         "USING (department_id) ORDER BY department_id, e.last_name",
         "10|\n60|Hunold\n80|Hall\n90|De Haan\n90|King\n90|Kochhar\n|Grant"},
        {"SELECT department_id, last_name FROM employees JOIN departments USING (department_id) "
         "WHERE department_id < 90 ORDER BY 1",
         "60|Hunold\n80|Hall"},
        {"SELECT department_id, department_name FROM employees RIGHT JOIN departments USING (department_id) "
         "WHERE last_name IS NULL",
         "10|Administration"},
        {"SELECT count(*), count(department_id) FROM employees LEFT JOIN departments USING (department_id)", "6|5"},
        // SELECT *: the USING columns first, then each side's other columns.
        {"SELECT * FROM employees JOIN departments USING (department_id) WHERE employee_id = 103",
         "60|103|Hunold|IT_PROG|9000|IT"},
        // NATURAL JOIN: USING every column the two sides have in common.
        {"SELECT department_id, department_name, last_name FROM employees NATURAL JOIN departments "
         "WHERE employee_id = 152",
         "80|Sales|Hall"},
        {"SELECT count(*) FROM employees NATURAL LEFT OUTER JOIN departments", "6"},
        {"SELECT count(*) FROM (SELECT 1 a FROM DUAL) NATURAL JOIN (SELECT 2 b FROM DUAL)", "1"},
        // A join's column joins again.
        {"SELECT department_id, count(*) FROM employees JOIN departments USING (department_id) "
         "JOIN (SELECT 90 department_id FROM DUAL) USING (department_id) GROUP BY department_id",
         "90|3"},
        // USING names only the listed columns: other common names stay qualified.
        {"SELECT d.department_id FROM departments d JOIN departments x USING (department_name) "
         "WHERE department_name = 'IT'",
         "60"},
    });
    const QueryCase errors[] = {
        {"SELECT e.department_id FROM employees e JOIN departments d USING (department_id)",
         "ORA-25154: column part of USING clause cannot have qualifier"},
        {"SELECT d.department_id FROM employees e NATURAL JOIN departments d",
         "ORA-25155: column used in NATURAL join cannot have qualifier"},
        {"SELECT * FROM employees JOIN departments USING (no_such)", "ORA-00904: \"NO_SUCH\": invalid identifier"},
        {"SELECT * FROM employees NATURAL JOIN departments ON 1 = 1", "ORA-00933: SQL command not properly ended"},
    };
    for (const auto& c : errors)
        EXPECT_EQ(error(c.sql), c.expected) << c.sql;
}

TEST_F(Syntax, AnySomeAll)
{
    expectRows({
        // Comparison Conditions: "= ANY": equal to some member of the list or subquery.
        {"SELECT last_name FROM employees WHERE salary = ANY (SELECT salary FROM employees WHERE department_id = 60) "
         "ORDER BY 1",
         "Hall\nHunold"},
        // ">= ALL" over a list; SOME is ANY.
        {"SELECT last_name FROM employees WHERE salary >= ALL (9000, 17000) ORDER BY 1", "De Haan\nKing\nKochhar"},
        {"SELECT last_name FROM employees WHERE salary < SOME (9000, 7001)", "Grant"},
        {"SELECT count(*) FROM employees WHERE department_id <> ALL (60, 80)", "3"},
        // "ANY … Evaluates to FALSE if the query returns no rows"; "ALL … Evaluates to TRUE".
        {"SELECT count(*) FROM employees WHERE salary > ANY (SELECT salary FROM employees WHERE 1 = 0)", "0"},
        {"SELECT count(*) FROM employees WHERE salary > ALL (SELECT salary FROM employees WHERE 1 = 0)", "6"},
        // A NULL among the values: ALL is then not true but unknown, and NOT keeps it unknown.
        {"SELECT count(*) FROM employees WHERE NOT (salary > ALL (SELECT department_id FROM employees))", "0"},
        {"SELECT count(*) FROM employees WHERE salary > ALL (SELECT department_id FROM employees)", "0"},
        {"SELECT count(*) FROM employees WHERE salary > ANY (SELECT department_id FROM employees)", "6"},
        // Implicit conversion as for any comparison; a correlated subquery.
        {"SELECT count(*) FROM employees WHERE employee_id = ANY ('100', '101')", "2"},
        {"SELECT last_name FROM employees e WHERE salary > ALL (SELECT salary FROM employees x "
         "WHERE x.department_id = e.department_id AND x.employee_id <> e.employee_id) ORDER BY 1",
         "Grant\nHall\nHunold\nKing"},
        {"SELECT CASE WHEN 3 > ALL (1, 2) THEN 'y' ELSE 'n' END FROM DUAL", "y"},
    });
    EXPECT_EQ(error("SELECT 1 FROM DUAL WHERE 1 = ANY (SELECT 1, 2 FROM DUAL)"), "ORA-00913: too many values");
}

} // namespace
} // namespace r206::oradb::test
