/*
 * Runs statements in Oracle's SQL dialect through the engine and compares the rows, column types,
 * row counts and error texts with the expected ones. The fixture gives a test its own database and
 * a clock fixed at 2024-03-05 14:30, and Schema adds three small tables whose rows the expected
 * results are worked out from. Most tests loop over a table of cases, where rows come back as one
 * string with | between columns and a line break between rows. Routines written in C++ are
 * registered by name first and then called from SQL or from a block.
 */
#include "engine_fixture.h"

#include "oradb/routines.h"

namespace r206::oradb::test {
namespace {

// expected holds rendered rows or, in ErrorCodes, the error text. NULL renders as nothing, so one
// row with a single NULL looks the same as no row at all; cases where that matters use count(*) or
// a visible substitute such as NVL.
struct Case {
    const char* sql;
    const char* expected;
};

// Adds customers, orders and items with deliberate gaps: customers 3 and 4 have no order, order 13
// names a customer 9 that does not exist, and orders 12 and 13 have no item. Many expected results
// count on exactly these rows, so a changed or added row has to be traced through the tests below.
class Schema : public EngineTest {
protected:
    void SetUp() override
    {
        // The base set-up opens db_, which exec needs, so it has to run before the first CREATE
        // TABLE.
        EngineTest::SetUp();
        exec("CREATE TABLE NORDA_VEN.CLIENTE (CODIGO NUMBER(10) PRIMARY KEY, NOME VARCHAR2(60) NOT NULL, "
             "CIDADE VARCHAR2(40), LIMITE NUMBER(12,2), CADASTRO DATE)");
        exec("CREATE TABLE NORDA_VEN.PEDIDO (NUMERO NUMBER PRIMARY KEY, CODIGO_CLIENTE NUMBER, VALOR NUMBER, OBS "
             "VARCHAR2(10))");
        // Created in lower case and without a schema, then filled as ITEM below: unquoted names do
        // not depend on case, and a bare name falls in the session user's schema.
        exec("create table item (numero number, produto varchar2(10))");
        exec("CREATE INDEX NORDA_VEN.PEDIDO_CLIENTE ON NORDA_VEN.PEDIDO (CODIGO_CLIENTE)");
        // The time of 08:00 matters: it makes CADASTRO differ from TRUNC(CADASTRO), while customer
        // 2's date lies at midnight and renders without a time.
        exec("INSERT INTO NORDA_VEN.CLIENTE VALUES (1, 'Ana', 'Recife', 100.5, TO_DATE('10/01/2024 08:00', 'DD/MM/YYYY "
             "HH24:MI'))");
        exec("INSERT INTO NORDA_VEN.CLIENTE (CODIGO, NOME, CADASTRO) VALUES (2, 'bruno', TO_DATE('31/12/2023', "
             "'DD/MM/YYYY'))");
        exec("INSERT INTO NORDA_VEN.CLIENTE (CODIGO, NOME, CIDADE, LIMITE) VALUES (3, 'Carla', 'Natal', .25)");
        // The empty string is stored as NULL, so customers 2 and 4 both lack a CIDADE. The name
        // starts in lower case and has accented letters, which the ordering, LIKE and UPPER cases
        // rely on.
        exec("INSERT INTO NORDA_VEN.CLIENTE (CODIGO, NOME, CIDADE) VALUES (4, 'ação', '')");
        exec("INSERT INTO NORDA_VEN.PEDIDO VALUES (10, 1, 50, NULL)");
        exec("INSERT INTO NORDA_VEN.PEDIDO VALUES (11, 1, 30, 'x')");
        exec("INSERT INTO NORDA_VEN.PEDIDO VALUES (12, 2, 20, '')");
        exec("INSERT INTO NORDA_VEN.PEDIDO VALUES (13, 9, 5, NULL)");
        exec("INSERT INTO ITEM VALUES (10, 'A')");
        exec("INSERT INTO ITEM VALUES (10, 'B')");
        exec("INSERT INTO ITEM VALUES (11, 'A')");
    }
};

TEST_F(Schema, NullRules)
{
    // Empty strings count as NULL, and || treats NULL as nothing, so 'a' || NULL || 'b' gives ab.
    // Aggregates skip NULL: count(LIMITE) is 2 of 4 rows and the sum is 100.5 + 0.25 = 100.75.
    // Text built inside SQL writes .5 without a leading zero (x5.5), whereas a number returned as
    // a column is rendered by the fixture as 0.25.
    const Case cases[] = {
        {"SELECT 'a' || NULL || 'b' FROM DUAL", "ab"},
        {"SELECT CASE WHEN NULL || '' IS NULL THEN 'null' END FROM DUAL", "null"},
        {"SELECT count(*) FROM DUAL WHERE '' IS NULL", "1"},
        {"SELECT count(*) FROM NORDA_VEN.CLIENTE WHERE CIDADE IS NULL", "2"},
        {"SELECT count(*) FROM NORDA_VEN.PEDIDO WHERE OBS IS NULL", "3"},
        {"SELECT DECODE(NULL, NULL, 'igual', 'diferente') FROM DUAL", "igual"},
        {"SELECT DECODE(CIDADE, NULL, '-', 'Natal', 'N', CIDADE) FROM NORDA_VEN.CLIENTE ORDER BY CODIGO",
         "Recife\n-\nN\n-"},
        {"SELECT NVL(LIMITE, -1) FROM NORDA_VEN.CLIENTE ORDER BY CODIGO", "100.5\n-1\n0.25\n-1"},
        {"SELECT count(1), count(LIMITE), sum(LIMITE), max(CIDADE) FROM NORDA_VEN.CLIENTE", "4|2|100.75|Recife"},
        {"SELECT NVL2(CIDADE, 'tem', 'falta') FROM NORDA_VEN.CLIENTE WHERE CODIGO = 2", "falta"},
        {"SELECT 1 FROM DUAL WHERE NULL = NULL", ""},
        {"SELECT 'x' || 5 || .5 FROM DUAL", "x5.5"},
        {"SELECT '(' || CODIGO || ') ' || NOME FROM NORDA_VEN.CLIENTE WHERE CODIGO = 1", "(1) Ana"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(query(c.sql), c.expected) << c.sql;
}

// DECODE (Oracle Database SQL Language Reference): "Oracle considers two nulls to be
// equivalent" — also a search value that evaluates to NULL, not only the literal NULL.
TEST_F(Schema, DecodeMatchesNullsThatEvaluateToNull)
{
    // NULLIF('a', 'a') and TRIM(' ') both come out as NULL, so customers 2 and 4, who have no
    // CIDADE, take 'nula'. A translation to a plain = would send them to the default, because NULL
    // = NULL is not true. The last case is the reverse: a NULL subject matches no search value
    // other than NULL and gets the default y.
    const Case cases[] = {
        {"SELECT DECODE(CIDADE, NULLIF('a', 'a'), 'nula', 'outra') FROM NORDA_VEN.CLIENTE ORDER BY CODIGO",
         "outra\nnula\noutra\nnula"},
        {"SELECT DECODE(CIDADE, TRIM(' '), 'nula', 'outra') FROM NORDA_VEN.CLIENTE ORDER BY CODIGO",
         "outra\nnula\noutra\nnula"},
        {"SELECT DECODE(CIDADE, CIDADE, 'igual', 'diferente') FROM NORDA_VEN.CLIENTE ORDER BY CODIGO",
         "igual\nigual\nigual\nigual"},
        {"SELECT DECODE(LIMITE, (SELECT LIMITE FROM NORDA_VEN.CLIENTE WHERE CODIGO = 2), 'sem', 'com') "
         "FROM NORDA_VEN.CLIENTE ORDER BY CODIGO",
         "com\nsem\ncom\nsem"},
        {"SELECT DECODE(NULLIF('a', 'a'), 'a', 'x', NULL, 'n', 'y') FROM DUAL", "n"},
        {"SELECT DECODE(TRIM(' '), 'a', 'x', 'y') FROM DUAL", "y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(query(c.sql), c.expected) << c.sql;
}

// A computed subject with constant search values is computed once (ora_decode_match) and
// matches as DECODE does: NULL with NULL, numbers by value, texts exactly, the first match wins.
TEST_F(Schema, DecodeOfAComputedSubject)
{
    // ABS(LIMITE * 4) gives 402, NULL, 1 and NULL. The 1 takes 'um' and not 'repetido', since the
    // search value 1 stands before 1.0, and the NULL rows, without a default, give NULL and render
    // as empty lines. MOD(NUMERO, 3) gives 1, 2, 0 and 1 for orders 10 to 13, and the text '1'
    // still matches the number 1.
    const Case cases[] = {
        {"SELECT DECODE(UPPER(CIDADE), 'RECIFE', 'R', NULL, '-', 'NATAL', 'N', 'outra') FROM NORDA_VEN.CLIENTE "
         "ORDER BY CODIGO",
         "R\n-\nN\n-"},
        {"SELECT DECODE(TO_CHAR(CADASTRO, 'DD/MM/YYYY'), '31/12/2023', 'fim', NULL, 'sem', 'outro') "
         "FROM NORDA_VEN.CLIENTE ORDER BY CODIGO",
         "outro\nfim\nsem\nsem"},
        {"SELECT DECODE(ABS(LIMITE * 4), 1, 'um', 402, 'muitos', 1.0, 'repetido') FROM NORDA_VEN.CLIENTE "
         "ORDER BY CODIGO",
         "muitos\n\num\n"},
        {"SELECT DECODE(MOD(NUMERO, 3), '1', 'texto', 2, 'dois', 0, 'zero') FROM NORDA_VEN.PEDIDO ORDER BY NUMERO",
         "texto\ndois\nzero\ntexto"},
        {"SELECT DECODE(LOWER(NOME), 'ana', 1, 'ANA', 2, 'bruno', 3, 0) FROM NORDA_VEN.CLIENTE ORDER BY CODIGO",
         "1\n3\n0\n0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(query(c.sql), c.expected) << c.sql;
    // Bound search values are constants too.
    EXPECT_EQ(query("SELECT DECODE(UPPER(NOME), :A, 'a', :B, 'b', 'c') FROM NORDA_VEN.CLIENTE ORDER BY CODIGO",
                    {{"A", Variant("BRUNO")}, {"B", Variant("ANA")}}),
              "b\na\nc\nc");
}

// Dates written to text are kept per model for the next call: every call still gets its own
// date in its own model, across rows, models and a change of the session's format.
TEST_F(Schema, DatesToTextInSeveralModelsPerRow)
{
    // The first, third and fourth columns share a model but not a date: if the kept text were
    // found by model alone, the fourth would repeat 11/01/2024 from CADASTRO + 1 instead of
    // 10/01/2024. Customers 3 and 4 have no date and give rows of NULLs, so a text kept from the
    // row before must not show up there.
    const Case cases[] = {
        {"SELECT TO_CHAR(CADASTRO, 'DD/MM/YYYY'), TO_CHAR(CADASTRO, 'YYYY'), TO_CHAR(CADASTRO + 1, 'DD/MM/YYYY'), "
         "TO_CHAR(CADASTRO, 'DD/MM/YYYY') FROM NORDA_VEN.CLIENTE ORDER BY CODIGO",
         "10/01/2024|2024|11/01/2024|10/01/2024\n31/12/2023|2023|01/01/2024|31/12/2023\n|||\n|||"},
        {"SELECT TO_CHAR(CADASTRO, 'DD'), TO_CHAR(CADASTRO, 'MM'), TO_CHAR(CADASTRO, 'YYYY'), TO_CHAR(CADASTRO, "
         "'HH24'), "
         "TO_CHAR(CADASTRO, 'MI'), TO_CHAR(CADASTRO, 'DD') FROM NORDA_VEN.CLIENTE WHERE CADASTRO IS NOT NULL ORDER BY "
         "CODIGO",
         "10|01|2024|08|00|10\n31|12|2023|00|00|31"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(query(c.sql), c.expected) << c.sql;
    // Without a model, TO_CHAR uses the session's date format, which starts out as day, English
    // month abbreviation and two-digit year.
    EXPECT_EQ(query("SELECT TO_CHAR(CADASTRO) FROM NORDA_VEN.CLIENTE WHERE CODIGO = 1"), "10-JAN-24");
    exec("ALTER SESSION SET NLS_DATE_FORMAT = 'DD/MM/YYYY'");
    // The statement text is the same as before the ALTER SESSION, so nothing kept for it may hold
    // on to the old format.
    EXPECT_EQ(query("SELECT TO_CHAR(CADASTRO) FROM NORDA_VEN.CLIENTE WHERE CODIGO = 1"), "10/01/2024");
}

TEST_F(Schema, Ordering)
{
    // NULL sorts as the largest value: customers 2 and 4, without LIMITE, come last in ascending
    // order and first in descending order unless NULLS FIRST or NULLS LAST says otherwise. Text
    // sorts by character code, which puts capitals first: Ana, Carla, ação, bruno. Sort keys may
    // be a column, a result position or an alias, also after UNION and MINUS.
    const Case cases[] = {
        {"SELECT CODIGO FROM NORDA_VEN.CLIENTE ORDER BY LIMITE", "3\n1\n2\n4"},
        {"SELECT CODIGO FROM NORDA_VEN.CLIENTE ORDER BY LIMITE DESC", "2\n4\n1\n3"},
        {"SELECT CODIGO FROM NORDA_VEN.CLIENTE ORDER BY LIMITE NULLS FIRST, CODIGO DESC", "4\n2\n3\n1"},
        {"SELECT CODIGO FROM NORDA_VEN.CLIENTE ORDER BY LIMITE DESC NULLS LAST, 1", "1\n3\n2\n4"},
        {"SELECT CODIGO C, NOME FROM NORDA_VEN.CLIENTE ORDER BY 2", "1|Ana\n3|Carla\n4|ação\n2|bruno"},
        {"SELECT CODIGO AS C FROM NORDA_VEN.CLIENTE ORDER BY C DESC", "4\n3\n2\n1"},
        {"SELECT NOME FROM NORDA_VEN.CLIENTE WHERE CODIGO IN (1, 2, 3) ORDER BY NOME", "Ana\nCarla\nbruno"},
        {"SELECT CODIGO_CLIENTE, SUM(VALOR) TOTAL FROM NORDA_VEN.PEDIDO GROUP BY CODIGO_CLIENTE ORDER BY TOTAL",
         "9|5\n2|20\n1|80"},
        {"SELECT NUMERO FROM ITEM UNION SELECT NUMERO FROM NORDA_VEN.PEDIDO ORDER BY 1 DESC", "13\n12\n11\n10"},
        {"SELECT NUMERO FROM NORDA_VEN.PEDIDO MINUS SELECT NUMERO FROM ITEM ORDER BY NUMERO", "12\n13"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(query(c.sql), c.expected) << c.sql;
}

TEST_F(Schema, Selects)
{
    // Several results depend on one detail. 7 / 2 is 3.5, as there is no integer division. LIKE
    // respects case, so 'a%' finds ação but not Ana. BETWEEN 0 AND 100 leaves out customer 1 with
    // 100.5 and the two rows without LIMITE. NOT IN finds customers 3 and 4 because no order has a
    // NULL CODIGO_CLIENTE; a single NULL there would leave no row. ROWID is 2 for item B because
    // it was the second row inserted.
    const Case cases[] = {
        {"select c.* from norda_ven.cliente c where c.codigo = 3", "3|Carla|Natal|0.25|"},
        {"SELECT * FROM ITEM WHERE PRODUTO = 'B'", "10|B"},
        {"SELECT /*PGR#8562*/ count(*) -- comment\n FROM ITEM", "3"},
        {"SELECT DISTINCT PRODUTO FROM ITEM ORDER BY PRODUTO", "A\nB"},
        {"SELECT NOME FROM NORDA_VEN.CLIENTE WHERE EXISTS (SELECT 1 FROM NORDA_VEN.PEDIDO P WHERE P.CODIGO_CLIENTE = "
         "CLIENTE.CODIGO AND P.VALOR > 25)",
         "Ana"},
        {"SELECT NOME FROM NORDA_VEN.CLIENTE WHERE CODIGO NOT IN (SELECT CODIGO_CLIENTE FROM NORDA_VEN.PEDIDO) ORDER "
         "BY 1",
         "Carla\nação"},
        {"SELECT (SELECT max(VALOR) FROM NORDA_VEN.PEDIDO P WHERE P.CODIGO_CLIENTE = C.CODIGO) FROM NORDA_VEN.CLIENTE "
         "C WHERE CODIGO = 1",
         "50"},
        {"SELECT X.N FROM (SELECT NOME N, CODIGO FROM NORDA_VEN.CLIENTE) X WHERE X.CODIGO = 2", "bruno"},
        {"SELECT * FROM (SELECT NOME \"Nome\" FROM NORDA_VEN.CLIENTE WHERE CODIGO = 1) WHERE \"Nome\" LIKE 'A%'",
         "Ana"},
        {"SELECT NOME FROM NORDA_VEN.CLIENTE WHERE NOME LIKE 'a%'", "ação"},
        {"SELECT NOME FROM NORDA_VEN.CLIENTE WHERE NOME LIKE '_na'", "Ana"},
        {"SELECT count(*) FROM DUAL WHERE 'a_c' LIKE 'a\\_%' ESCAPE '\\'", "1"},
        {"SELECT count(*) FROM DUAL WHERE 'abc' LIKE 'a\\_%' ESCAPE '\\'", "0"},
        {"SELECT UPPER(NOME) FROM NORDA_VEN.CLIENTE WHERE CODIGO = 4", "AÇÃO"},
        {"SELECT CODIGO FROM NORDA_VEN.CLIENTE WHERE LIMITE BETWEEN 0 AND 100", "3"},
        {"SELECT CASE WHEN LIMITE > 50 THEN 'alto' ELSE 'baixo' END FROM NORDA_VEN.CLIENTE WHERE CODIGO = 1", "alto"},
        {"SELECT CASE CODIGO WHEN 1 THEN 'um' WHEN 2 THEN 'dois' END FROM NORDA_VEN.CLIENTE ORDER BY CODIGO",
         "um\ndois\n\n"},
        {"SELECT 7 / 2, 6 / 3, 2 * 3 + 1, -CODIGO FROM NORDA_VEN.CLIENTE WHERE CODIGO = 1", "3.5|2|7|-1"},
        {"SELECT NUMERO, PRODUTO FROM ITEM I JOIN NORDA_VEN.PEDIDO P USING (NUMERO) ORDER BY 1, 2", "10|A\n10|B\n11|A"},
        {"SELECT P.NUMERO, I.PRODUTO FROM NORDA_VEN.PEDIDO P LEFT JOIN ITEM I ON I.NUMERO = P.NUMERO WHERE P.NUMERO > "
         "10 ORDER BY 1",
         "11|A\n12|\n13|"},
        {"SELECT USER FROM DUAL", "NORDA"},
        {"SELECT ROWID FROM ITEM WHERE PRODUTO = 'B'", "2"},
        {"SELECT count(*) FROM NORDA_VEN.CLIENTE WHERE CODIGO = '2'", "1"},
        {"SELECT count(*) FROM NORDA_VEN.CLIENTE WHERE NOME IN ('Ana', 'Carla')", "2"},
        {"SELECT CODIGO_CLIENTE, count(*) FROM NORDA_VEN.PEDIDO GROUP BY CODIGO_CLIENTE HAVING count(*) > 1", "1|2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(query(c.sql), c.expected) << c.sql;
}

TEST_F(Schema, OuterJoins)
{
    // A condition marked (+) belongs to the join, an unmarked one filters the joined rows. With
    // P.VALOR(+) > 40, customer 1 keeps order 10 (50) and loses order 11 (30), and customer 2
    // stays with an empty order although 20 fails the test. With the unmarked P.NUMERO IS NULL,
    // just customers 3 and 4 remain, those for whom the join found no order.
    const Case cases[] = {
        // (+) on the right and on the left side of the condition
        {"SELECT C.CODIGO, P.NUMERO FROM NORDA_VEN.CLIENTE C, NORDA_VEN.PEDIDO P WHERE C.CODIGO = P.CODIGO_CLIENTE(+) "
         "ORDER BY 1, 2",
         "1|10\n1|11\n2|12\n3|\n4|"},
        {"SELECT C.CODIGO, P.NUMERO FROM NORDA_VEN.CLIENTE C, NORDA_VEN.PEDIDO P WHERE P.CODIGO_CLIENTE(+) = C.CODIGO "
         "ORDER BY 1, 2",
         "1|10\n1|11\n2|12\n3|\n4|"},
        {"SELECT P.NUMERO, C.NOME FROM NORDA_VEN.CLIENTE C, NORDA_VEN.PEDIDO P WHERE C.CODIGO(+) = P.CODIGO_CLIENTE "
         "ORDER BY 1",
         "10|Ana\n11|Ana\n12|bruno\n13|"},
        // chained: item outer-joined to an outer-joined order
        {"SELECT C.CODIGO, P.NUMERO, I.PRODUTO FROM NORDA_VEN.CLIENTE C, NORDA_VEN.PEDIDO P, ITEM I "
         "WHERE C.CODIGO = P.CODIGO_CLIENTE(+) AND P.NUMERO = I.NUMERO(+) ORDER BY 1, 2, 3",
         "1|10|A\n1|10|B\n1|11|A\n2|12|\n3||\n4||"},
        // a constant condition with (+) stays in the join; a filter on the outer table without (+) filters
        {"SELECT C.CODIGO, P.NUMERO FROM NORDA_VEN.CLIENTE C, NORDA_VEN.PEDIDO P WHERE C.CODIGO = P.CODIGO_CLIENTE(+) "
         "AND P.VALOR(+) > 40 ORDER BY 1",
         "1|10\n2|\n3|\n4|"},
        {"SELECT C.CODIGO FROM NORDA_VEN.CLIENTE C, NORDA_VEN.PEDIDO P WHERE C.CODIGO = P.CODIGO_CLIENTE(+) AND "
         "P.NUMERO IS NULL ORDER BY 1",
         "3\n4"},
        // mixed with an inner join and a filter, inside a derived table and a UNION ALL branch
        {"SELECT V.N, V.P FROM (SELECT C.NOME N, I.PRODUTO P FROM NORDA_VEN.CLIENTE C, NORDA_VEN.PEDIDO P, ITEM I "
         "WHERE C.CODIGO = P.CODIGO_CLIENTE AND P.NUMERO = I.NUMERO(+) AND C.CODIGO = 2 "
         "UNION ALL SELECT C.NOME, NULL FROM NORDA_VEN.CLIENTE C, NORDA_VEN.PEDIDO P WHERE P.CODIGO_CLIENTE(+) = "
         "C.CODIGO AND P.NUMERO IS NULL) V ORDER BY 1",
         "Carla|\nação|\nbruno|"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(query(c.sql), c.expected) << c.sql;

    // The first condition makes C the optional table for P and the second makes P optional for C,
    // so neither could be read first and the join has no order.
    EXPECT_EQ(error("SELECT 1 FROM NORDA_VEN.CLIENTE C, NORDA_VEN.PEDIDO P WHERE C.CODIGO(+) = P.CODIGO_CLIENTE AND "
                    "P.NUMERO(+) = C.CODIGO"),
              "ORA-01416: two tables cannot be outer-joined to each other");
    // Under OR, the (+) condition is no longer one that every joined row must meet, so it cannot
    // be moved into a join and the statement is refused.
    EXPECT_EQ(error("SELECT 1 FROM NORDA_VEN.CLIENTE C, NORDA_VEN.PEDIDO P WHERE C.CODIGO = P.CODIGO_CLIENTE(+) OR "
                    "C.CODIGO = 1"),
              "ORA-01719: outer join operator (+) not allowed in operand of OR or IN");
    // One ANSI JOIN in the FROM list is enough for the refusal, even though the (+) concerns a
    // different table.
    EXPECT_EQ(error("SELECT 1 FROM NORDA_VEN.CLIENTE C JOIN ITEM I ON I.NUMERO = C.CODIGO, NORDA_VEN.PEDIDO P WHERE "
                    "C.CODIGO = P.CODIGO_CLIENTE(+)"),
              "ORA-25156: old style outer join (+) cannot be used with ANSI joins");
}

TEST_F(Schema, ResultTypes)
{
    // Types come from the expressions, not from the values: TRUNC, NVL and + 1 keep a date a date,
    // while the difference of two dates is a number of days. The grouping by all plain columns is
    // there because count(*) stands beside them.
    auto cols = columns("SELECT CODIGO, NOME, CADASTRO, TRUNC(CADASTRO) D1, NVL(CADASTRO, SYSDATE) D2, CADASTRO + 1, "
                        "CADASTRO - CADASTRO, TO_CHAR(CADASTRO, 'DD/MM/YYYY'), count(*) over_nothing "
                        "FROM NORDA_VEN.CLIENTE GROUP BY CODIGO, NOME, CADASTRO");
    const db::ColumnType expected[] = {db::ColumnType::Number, db::ColumnType::Text, db::ColumnType::Date,
                                       db::ColumnType::Date,   db::ColumnType::Date, db::ColumnType::Date,
                                       db::ColumnType::Number, db::ColumnType::Text, db::ColumnType::Number};
    // A fatal check, because the loop below indexes expected by the position in cols.
    ASSERT_EQ(cols.size(), std::size(expected));
    for (std::size_t i = 0; i < cols.size(); ++i)
        EXPECT_EQ(cols[i].type, expected[i]) << i;
    EXPECT_EQ(cols[1].name, "NOME");
    EXPECT_EQ(cols[3].name, "D1");
    // A column without an alias is named after its expression with the blanks removed.
    EXPECT_EQ(cols[5].name, "CADASTRO+1");

    // The NULL in the first branch has no type of its own, so the type has to come from the second
    // branch of the UNION ALL.
    auto unionCols = columns("SELECT NULL X FROM DUAL UNION ALL SELECT CADASTRO FROM NORDA_VEN.CLIENTE");
    EXPECT_EQ(unionCols[0].type, db::ColumnType::Date);

    // Values: integers stay integers, dates read as dates.
    auto cursor = db_->open("SELECT CODIGO, LIMITE, CADASTRO FROM NORDA_VEN.CLIENTE WHERE CODIGO = 1", {});
    std::vector<Variant> row;
    ASSERT_TRUE(cursor->fetch(row));
    // The stored value decides between the two number types: 1 comes back as Integer and 100.5 as
    // Double, though both columns are declared NUMBER.
    EXPECT_EQ(row[0].type(), Variant::Type::Integer);
    EXPECT_EQ(row[1].type(), Variant::Type::Double);
    // Fatal, because the next line dereferences the date, which is there just for a DateTime
    // value.
    ASSERT_EQ(row[2].type(), Variant::Type::DateTime);
    EXPECT_EQ(isoText(*row[2].dateTime()), "2024-01-10 08:00:00");
    EXPECT_FALSE(cursor->fetch(row));
    // Comparing with '' is comparing with NULL and is not true for any row, even though three
    // orders have no OBS.
    EXPECT_EQ(query("SELECT count(*) FROM NORDA_VEN.PEDIDO WHERE OBS = ''"), "0");
    EXPECT_EQ(query("SELECT count(*) FROM NORDA_VEN.CLIENTE WHERE CIDADE IS NULL AND CODIGO = 4"), "1");
}

TEST_F(Schema, DatesAndSessionFormat)
{
    // The fixed clock makes the day count stable: from 10 January to 5 March 2024 there are 21 +
    // 29 + 5 = 55 days, with 29 for the leap-year February. TRUNC on both sides matters, as 14:30
    // less 08:00 would add a fraction.
    const Case cases[] = {
        {"SELECT TRUNC(CADASTRO) + 3 FROM NORDA_VEN.CLIENTE WHERE CODIGO = 1", "2024-01-13"},
        {"SELECT TO_CHAR(TRUNC(CADASTRO), 'DD/MM/RRRR') FROM NORDA_VEN.CLIENTE WHERE CODIGO = 1", "10/01/2024"},
        {"SELECT TRUNC(SYSDATE) - TRUNC(CADASTRO) FROM NORDA_VEN.CLIENTE WHERE CODIGO = 1", "55"},
        {"SELECT SYSDATE FROM DUAL", "2024-03-05 14:30:00"},
        {"SELECT CODIGO FROM NORDA_VEN.CLIENTE WHERE CADASTRO < TO_DATE('01/01/2024', 'DD/MM/YYYY')", "2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(query(c.sql), c.expected) << c.sql;

    // From here on, text and dates convert into each other by this format without an explicit
    // model, so the order of the lines matters: the checks below would fail under the format the
    // session starts with.
    exec("ALTER SESSION SET NLS_DATE_FORMAT = 'DD/MM/YYYY'");
    EXPECT_EQ(db_->session().nlsDateFormat, "DD/MM/YYYY");
    // Day first: the text means 10 January, not 1 October. TRUNC is needed because the stored
    // value carries 08:00 and the converted text means midnight.
    EXPECT_EQ(query("SELECT CODIGO FROM NORDA_VEN.CLIENTE WHERE TRUNC(CADASTRO) = '10/01/2024'"), "1");
    EXPECT_EQ(query("SELECT 'Em ' || TRUNC(CADASTRO) FROM NORDA_VEN.CLIENTE WHERE CODIGO = 2"), "Em 31/12/2023");
    // Text bound to a parameter converts like a literal in the statement. Customer 1 alone is
    // later than 1 January 2024: customer 2 is from 2023, and the others have no date yet.
    EXPECT_EQ(query("SELECT CODIGO FROM NORDA_VEN.CLIENTE WHERE CADASTRO > :D", {{"D", Variant("01/01/2024")}}), "1");
    EXPECT_EQ(query("SELECT CODIGO FROM NORDA_VEN.CLIENTE WHERE CADASTRO > :D",
                    {{"D", Variant(*DateTime::fromDate(2024, 1, 1))}}),
              "1");
    // Assigning text to a DATE column converts it too; the check below reads back a real date, not
    // the text as written.
    exec("UPDATE NORDA_VEN.CLIENTE SET CADASTRO = '02/02/2022' WHERE CODIGO = 3");
    EXPECT_EQ(query("SELECT CADASTRO FROM NORDA_VEN.CLIENTE WHERE CODIGO = 3"), "2022-02-02");
    EXPECT_EQ(error("SELECT 1 FROM NORDA_VEN.CLIENTE WHERE CADASTRO = 'ontem'").substr(0, 4), "ORA-");
    // Checks just the start of the code: a year-first text does not fit a day-first model and has
    // to fail with one of Oracle's ORA-018xx date conversion errors, whichever applies.
    EXPECT_EQ(error("SELECT TO_DATE('2024-01-01', 'DD/MM/YYYY') FROM DUAL").substr(0, 7), "ORA-018");
}

TEST_F(Schema, Binds)
{
    // Parameter names match without regard to case, and one value serves both places: CODIGO = 1
    // or LIMITE > 100. Customer 1 meets both conditions, the second with 100.5.
    EXPECT_EQ(query("SELECT NOME FROM NORDA_VEN.CLIENTE WHERE CODIGO = :COD OR LIMITE > :cod * 100 ORDER BY 1",
                    {{"cod", Variant(1)}}),
              "Ana");
    // The type of the bound value need not match the column: a floating 3.0 here and the text 2 on
    // the next line both find an integer CODIGO.
    EXPECT_EQ(query("SELECT NOME FROM NORDA_VEN.CLIENTE WHERE CODIGO = :1", {{"1", Variant(3.0)}}), "Carla");
    EXPECT_EQ(query("SELECT NOME FROM NORDA_VEN.CLIENTE WHERE CODIGO = :1", {{"1", Variant("2")}}), "bruno");
    // An empty bound text acts as NULL, so = finds nothing, although two customers have no CIDADE.
    EXPECT_EQ(query("SELECT count(*) FROM NORDA_VEN.CLIENTE WHERE CIDADE = :C", {{"C", Variant("")}}), "0");
    EXPECT_EQ(error("SELECT NOME FROM NORDA_VEN.CLIENTE WHERE CODIGO = :X"), "ORA-01008: not all variables bound");
    // The conversion goes from the text to the number, so text that is not a number is an error
    // and not just a row that fails to match.
    EXPECT_EQ(error("SELECT NOME FROM NORDA_VEN.CLIENTE WHERE CODIGO = :1", {{"1", Variant("abc")}}),
              "ORA-01722: invalid number");
    // Empty bound text is also stored as NULL, as a literal '' is; the count below looks for it
    // with IS NULL.
    exec("INSERT INTO ITEM (NUMERO, PRODUTO) VALUES (:N, :P)", {{"N", Variant(20)}, {"P", Variant("")}});
    EXPECT_EQ(query("SELECT count(*) FROM ITEM WHERE NUMERO = 20 AND PRODUTO IS NULL"), "1");
    // the same statement many times, with changing value types
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(query("SELECT count(*) FROM ITEM WHERE NUMERO = :N", {{"N", i % 2 ? Variant(10) : Variant("10")}}),
                  "2");
}

TEST_F(Schema, DmlAndDdl)
{
    // execute returns the number of rows changed. Orders 10 and 11 go from 50 and 30 to 100 and
    // 60, so the sum becomes 100 + 60 + 20 + 5 = 185.
    EXPECT_EQ(db_->execute("UPDATE NORDA_VEN.PEDIDO SET VALOR = VALOR * 2 WHERE CODIGO_CLIENTE = 1", {}), 2);
    EXPECT_EQ(query("SELECT sum(VALOR) FROM NORDA_VEN.PEDIDO"), "185");
    // Oracle allows DELETE without FROM. After order 13 is gone, order 12 with 20 is the one row
    // left below 50, which gives the count of the next line.
    EXPECT_EQ(db_->execute("DELETE NORDA_VEN.PEDIDO WHERE NUMERO = 13", {}), 1);
    EXPECT_EQ(db_->execute("DELETE FROM NORDA_VEN.PEDIDO P WHERE P.VALOR < 50", {}), 1);
    // Copies the two orders that survived the deletes, 10 and 11, hence the 2 below.
    exec("INSERT INTO ITEM (NUMERO, PRODUTO) SELECT NUMERO, 'Z' FROM NORDA_VEN.PEDIDO");
    EXPECT_EQ(query("SELECT count(*) FROM ITEM WHERE PRODUTO = 'Z'"), "2");
    // Numbers given as text convert on insert, as the read-back of 1.5 shows.
    exec("INSERT INTO NORDA_VEN.PEDIDO (NUMERO, VALOR) VALUES ('77', '1.5')");
    EXPECT_EQ(query("SELECT VALOR FROM NORDA_VEN.PEDIDO WHERE NUMERO = 77"), "1.5");
    exec("COMMIT");
    // Directly after a COMMIT there is nothing to undo, so this shows that the statement is
    // accepted without an open change.
    exec("ROLLBACK");
    exec("CREATE TABLE NORDA.NOVA (X NUMBER)");
    // The table was created as NORDA.NOVA and is reached by its bare name, because NORDA is the
    // session's user.
    exec("INSERT INTO NOVA VALUES (1)");
    EXPECT_EQ(query("SELECT X FROM NORDA.NOVA"), "1");
    exec("DROP TABLE NOVA");
    exec("DROP TABLE ITEM");
    EXPECT_EQ(error("SELECT * FROM ITEM"), "ORA-00942: table or view does not exist");
    // The name alone decides: the different column list does not make this another table.
    EXPECT_EQ(error("CREATE TABLE NORDA_VEN.PEDIDO (X NUMBER)"),
              "ORA-00955: name is already used by an existing object");
}

TEST_F(Schema, ErrorCodes)
{
    // Some causes are easy to miss. NOME = 5 compares as numbers, so the name is what fails to
    // convert. Setting NOME to '' means setting it to NULL, and UPDATE reports that with 01407
    // where INSERT gives 01400. In the two blocks, column 7 is the first character after BEGIN and
    // its blank. The unique error names the table and column.
    const Case cases[] = {
        {"SELECT * FROM NORDA_VEN.NADA", "ORA-00942: table or view does not exist"},
        {"SELECT XYZ FROM NORDA_VEN.CLIENTE", "ORA-00904: \"XYZ\": invalid identifier"},
        {"SELECT C.XYZ FROM NORDA_VEN.CLIENTE C", "ORA-00904: \"C\".\"XYZ\": invalid identifier"},
        {"SELECT CODIGO FROM NORDA_VEN.CLIENTE WHERE CODIGO = 1 1", "ORA-00933: SQL command not properly ended"},
        {"SELECT FROM NORDA_VEN.CLIENTE", "ORA-00936: missing expression"},
        {"SELECT NUMERO FROM NORDA_VEN.PEDIDO, ITEM", "ORA-00918: column ambiguously defined"},
        {"SELECT CODIGO_CLIENTE, VALOR FROM NORDA_VEN.PEDIDO GROUP BY CODIGO_CLIENTE",
         "ORA-00979: not a GROUP BY expression"},
        {"SELECT CODIGO_CLIENTE, count(*) FROM NORDA_VEN.PEDIDO", "ORA-00937: not a single-group group function"},
        {"SELECT TO_NUMBER('12a') FROM DUAL", "ORA-01722: invalid number"},
        {"SELECT 1 FROM NORDA_VEN.CLIENTE WHERE NOME = 5", "ORA-01722: invalid number"},
        {"SELECT 1 / 0 FROM DUAL", "ORA-01476: divisor is equal to zero"},
        {"SELECT TO_DATE('01x01', 'DD\"y\"MM') FROM DUAL", "ORA-01861: literal does not match format string"},
        {"SELECT 1 FROM NORDA_VEN.CLIENTE WHERE CADASTRO > 'ontem'",
         "ORA-01858: a non-numeric character was found where a numeric was expected"},
        {"INSERT INTO NORDA_VEN.CLIENTE (CODIGO, NOME) VALUES (1, 'X')",
         "ORA-00001: unique constraint (NORDA_VEN.CLIENTE.CODIGO) violated"},
        {"INSERT INTO NORDA_VEN.CLIENTE (CODIGO) VALUES (9)",
         "ORA-01400: cannot insert NULL into (\"NORDA_VEN\".\"CLIENTE\".\"NOME\")"},
        {"UPDATE NORDA_VEN.CLIENTE SET NOME = '' WHERE CODIGO = 1",
         "ORA-01407: cannot update (\"NORDA_VEN\".\"CLIENTE\".\"NOME\") to NULL"},
        {"BEGIN NORDA.NAO_EXISTE; END;",
         "ORA-06550: line 1, column 7:\nPLS-00201: identifier 'NORDA.NAO_EXISTE' must be declared"},
        {"BEGIN SELECT; END;", "ORA-06550: line 1, column 7:\nPLS-00103: Encountered an unexpected symbol"},
        {"GRANT ALL TO X", "ORA-00900: invalid SQL statement"},
        {"SELECT 'abc FROM DUAL", "ORA-01756: quoted string not properly terminated"},
        {"SELECT (1 FROM DUAL", "ORA-00907: missing right parenthesis"},
        {"SELECT 1 FROM DUAL D1 D2", "ORA-00933: SQL command not properly ended"},
        {"SELECT CADASTRO + CADASTRO FROM NORDA_VEN.CLIENTE", "ORA-00975: date + date not allowed"},
        {"SELECT 1 FROM NORDA_VEN.CLIENTE WHERE CADASTRO = 5",
         "ORA-00932: inconsistent datatypes: expected DATE got NUMBER"},
        {"SELECT 1 FROM DUAL UNION SELECT 1, 2 FROM DUAL",
         "ORA-01789: query block has incorrect number of result columns"},
        {"SELECT 1 FROM DUAL WHERE count(*) > 1", "ORA-00934: group function is not allowed here"},
        {"SELECT 1 FROM DUAL WHERE 1 = 1 @", "ORA-00911: invalid character"},
    };
    // error returns an empty string for a statement that succeeds, so a wrongly accepted one fails
    // here as well. The cases share one connection, which has to stay usable after each failure.
    for (const auto& c : cases)
        EXPECT_EQ(error(c.sql), c.expected) << c.sql;
}

// Test routines: a package with session state, a function without arguments and one that raises.
void registerTestRoutines()
{
    // false marks a procedure, called as a statement in a block; the functions below pass true and
    // are called inside expressions. The two 1s set the number of arguments, which is why
    // SET_EMPRESA(1, 2) ends in ORA-06550.
    Routine setEmpresa{"NORDA.PKG_TESTE.SET_EMPRESA",
                       false,
                       db::ColumnType::Number,
                       1,
                       1,
                       [](CallContext& c, const std::vector<Variant>& a) {
                           // Reached for NULL and also for '', which arrives as NULL. The
                           // exception's text begins with an ORA code and comes out of the block
                           // unchanged.
                           if (a[0].isNull())
                               throw DatabaseError("ORA-20001: Empresa não informada");
                           // The value stays with the connection after the block ends, where
                           // GET_EMPRESA finds it in a later statement.
                           c.state("EMPRESA") = a[0];
                           return Variant();
                       }};
    registerRoutine(setEmpresa);
    // On a connection where SET_EMPRESA has not run, the state reads as NULL.
    registerRoutine({"NORDA.PKG_TESTE.GET_EMPRESA", true, db::ColumnType::Number, 0, 0,
                     [](CallContext& c, const std::vector<Variant>&) { return c.state("EMPRESA"); }});
    registerRoutine(
        {"NORDA.DOBRO", true, db::ColumnType::Number, 1, 1, [](CallContext&, const std::vector<Variant>& a) {
             // Raises instead of passing NULL on, which gives the tests a function that fails in
             // the middle of a SELECT.
             if (a[0].isNull())
                 throw DatabaseError("ORA-20002: Valor nulo");
             return Variant(a[0].toDouble() * 2);
         }});
    registerRoutine(
        {"NORDA.DIA_SEGUINTE", true, db::ColumnType::Date, 1, 1, [](CallContext&, const std::vector<Variant>& a) {
             // DateTime counts in days, so adding 1 gives the same time on the next day: 31
             // December 2023 becomes 1 January 2024. An argument that holds no date, NULL
             // included, gives NULL.
             return a[0].dateTime() ? Variant(DateTime(a[0].dateTime()->days() + 1)) : Variant();
         }});
    registerRoutine(
        {"NORDA.CONTA_CLIENTES", true, db::ColumnType::Number, 0, 0, [](CallContext& c, const std::vector<Variant>&) {
             // Opens its own cursor on the connection that is still running the calling statement,
             // so the engine has to allow a nested query. count(*) without GROUP BY gives exactly
             // one row, which is why the fetch below is not checked.
             auto cursor = c.connection().open("SELECT count(*) FROM NORDA_VEN.CLIENTE", {});
             std::vector<Variant> row;
             cursor->fetch(row);
             return row[0];
         }});
}

TEST_F(Schema, BlocksAndRoutines)
{
    // Has to come before the first statement that names one of these routines, as an unknown name
    // is an error. registerRoutine takes no connection, so the second connection opened at the end
    // of this test knows them too.
    registerTestRoutines();
    exec("BEGIN NORDA.PKG_TESTE.SET_EMPRESA(:empresa); END;", {{"empresa", Variant(7.0)}});
    // A function without arguments may be called without parentheses, and the next line calls it
    // with them; neither the schema nor the name depends on case.
    EXPECT_EQ(query("select NORDA.PKG_TESTE.Get_Empresa EMPRESA from dual"), "7");
    EXPECT_EQ(query("select norda.pkg_teste.get_empresa() + 1 from dual"), "8");
    // Called without its schema, the function is still found: 100.5 * 2 = 201.
    EXPECT_EQ(query("SELECT DOBRO(LIMITE) FROM NORDA_VEN.CLIENTE WHERE CODIGO = 1"), "201");
    EXPECT_EQ(query("SELECT NORDA.DIA_SEGUINTE(CADASTRO) FROM NORDA_VEN.CLIENTE WHERE CODIGO = 2"), "2024-01-01");
    EXPECT_EQ(query("SELECT NORDA.CONTA_CLIENTES FROM DUAL"), "4");
    // Customer 1 has a LIMITE but customer 2 has none, so the function raises after a row has
    // already been worked out; the whole statement fails with the function's own error.
    EXPECT_EQ(error("SELECT NORDA.DOBRO(LIMITE) FROM NORDA_VEN.CLIENTE"), "ORA-20002: Valor nulo");
    EXPECT_EQ(error("BEGIN NORDA.PKG_TESTE.SET_EMPRESA(NULL); END;"), "ORA-20001: Empresa não informada");
    // Compares just the code, leaving the position and the detail that follow it open.
    EXPECT_EQ(error("BEGIN NORDA.PKG_TESTE.SET_EMPRESA(1, 2); END;").substr(0, 9), "ORA-06550");

    // A failing block leaves nothing of its DML behind.
    EXPECT_EQ(error("BEGIN INSERT INTO ITEM VALUES (50, 'Q'); NULL; NORDA.PKG_TESTE.SET_EMPRESA(''); END;"),
              "ORA-20001: Empresa não informada");
    // The INSERT of item 50 had succeeded before the last call raised, so finding no row shows
    // that the block is undone as a whole and not just its failing statement.
    EXPECT_EQ(query("SELECT count(*) FROM ITEM WHERE NUMERO = 50"), "0");
    // The UPDATE has to see the row inserted by the statement before it, and :n has to reach a
    // statement inside the block. The R below needs both.
    exec("BEGIN\n  INSERT INTO ITEM VALUES (51, 'Q');\n  UPDATE ITEM SET PRODUTO = 'R' WHERE NUMERO = :n;\nEND;",
         {{"n", Variant(51)}});
    EXPECT_EQ(query("SELECT PRODUTO FROM ITEM WHERE NUMERO = 51"), "R");

    // Package state is per connection.
    EngineOptions options;
    // A second connection to the same file. It sees the same tables and routines, but the 7 set by
    // SET_EMPRESA above must not show here.
    auto other = openEngine((dir_ / "test.db").string(), options);
    auto cursor = other->open("select NORDA.PKG_TESTE.Get_Empresa EMPRESA from dual", {});
    std::vector<Variant> row;
    ASSERT_TRUE(cursor->fetch(row));
    EXPECT_TRUE(row[0].isNull());
}

TEST_F(EngineTest, RolesNeverShowPasswords)
{
    // The role is created in lower case and reported as NORDA_USER: role names are folded to
    // capitals, whereas the password keeps its case.
    exec("CREATE ROLE norda_user IDENTIFIED BY S3gredo");
    exec("SET ROLE NORDA_USER IDENTIFIED BY S3gredo");
    EXPECT_EQ(db_->session().enabledRoles, std::set<std::string>{"NORDA_USER"});

    const std::string wrong = error("SET ROLE NORDA_USER IDENTIFIED BY errada");
    EXPECT_EQ(wrong, "ORA-01979: missing or invalid password for role 'NORDA_USER'");
    const std::string unknown = error("SET ROLE OUTRO IDENTIFIED BY S3gredo");
    EXPECT_EQ(unknown, "ORA-01919: role 'OUTRO' does not exist");
    // Neither the wrong password nor the unknown role may change what was enabled before.
    EXPECT_EQ(db_->session().enabledRoles, std::set<std::string>{"NORDA_USER"});
    // Differs from the right password just in the case of its first letter and still has to be
    // refused.
    EXPECT_EQ(errorCode("SET ROLE NORDA_USER IDENTIFIED BY s3gredo"), 1979);
    EXPECT_EQ(error("CREATE ROLE NORDA_USER IDENTIFIED BY outra"),
              "ORA-01921: role name 'NORDA_USER' conflicts with another user or role name");

    // Malformed on purpose: a word too many, a character not allowed in a bare password, a quoted
    // password and a repeated one. Syntax errors are where a message might quote the piece of the
    // statement it stumbled over, and here that piece is the password.
    const char* attempts[] = {"SET ROLE NORDA_USER IDENTIFIED BY S3gredo extra",
                              "SET ROLE NORDA_USER IDENTIFIED BY p@ss", "SET ROLE NORDA_USER IDENTIFIED BY 'S3gredo'",
                              "CREATE ROLE X IDENTIFIED BY S3gredo S3gredo"};
    for (const char* a : attempts) {
        // Each statement runs twice, once for its code and once for its text. That works because a
        // refused statement leaves nothing behind that would change the second answer.
        EXPECT_NE(errorCode(a), 0) << a;
        std::string e = error(a);
        EXPECT_EQ(e.find("S3gredo"), std::string::npos) << e;
        EXPECT_EQ(e.find("p@ss"), std::string::npos) << e;
    }
    // the stored form is a salted hash, never the password
    EXPECT_EQ(query("SELECT count(*) FROM SYS.ROLES WHERE PASSWORD_HASH LIKE '%S3gredo%'"), "0");
}

TEST(EngineOpen, MissingFileIsAnOracleError)
{
    try {
        // With default options the engine must not create the file; FAIL reports the case where
        // the call returns instead of throwing.
        openEngine("/nonexistent/folder/none.db", {});
        FAIL() << "opened a missing file";
    } catch (const DatabaseError& e) {
        // A missing file is reported as ORA-12154, Oracle's code for a connect identifier that
        // cannot be resolved.
        EXPECT_EQ(e.code(), 12154) << e.what();
    }
}

} // namespace
} // namespace r206::oradb::test

namespace r206::oradb::test {
namespace {

TEST_F(Schema, Rownum)
{
    // The inner query limits the rows and the outer one counts them, so the result does not depend
    // on which rows come first. The limit may stand on either side of the comparison or be bound:
    // 10 is more than the four customers, so that case gives 4.
    const Case cases[] = {
        {"SELECT count(*) FROM (SELECT CODIGO FROM NORDA_VEN.CLIENTE WHERE ROWNUM <= 2)", "2"},
        {"SELECT count(*) FROM (SELECT CODIGO FROM NORDA_VEN.CLIENTE WHERE ROWNUM < 2)", "1"},
        {"SELECT NOME FROM NORDA_VEN.CLIENTE WHERE CODIGO = 3 AND ROWNUM = 1", "Carla"},
        {"SELECT count(*) FROM (SELECT CODIGO FROM NORDA_VEN.CLIENTE WHERE 3 >= ROWNUM)", "3"},
        {"SELECT count(*) FROM (SELECT CODIGO FROM NORDA_VEN.CLIENTE WHERE ROWNUM <= :N)", "4"},
        // the rows are numbered before ORDER BY sorts them: two rows, sorted
        {"SELECT count(*), max(CODIGO) - min(CODIGO) FROM (SELECT CODIGO FROM NORDA_VEN.CLIENTE WHERE CODIGO > 2 AND "
         "ROWNUM <= 2 ORDER BY CODIGO DESC)",
         "2|1"},
    };
    // N is passed to every case though just one names it, so a bound value that the statement does
    // not use has to be accepted.
    for (const auto& c : cases)
        EXPECT_EQ(query(c.sql, {{"N", Variant(10)}}), c.expected) << c.sql;
    // ROWNUM in the select list numbers the rows (ROWNUM Pseudocolumn, SQL Language Reference).
    EXPECT_EQ(query("SELECT ROWNUM FROM NORDA_VEN.CLIENTE"), "1\n2\n3\n4");
    // ROWNUM inside an expression is refused with ORA-03001, Oracle's code for an unimplemented
    // feature, rather than answered with a wrong set of rows.
    EXPECT_EQ(error("SELECT CODIGO FROM NORDA_VEN.CLIENTE WHERE ROWNUM + 0 < 3").substr(0, 10), "ORA-03001:");
    // The limit has to act on the rows before they are counted. Applied to the result instead, it
    // would let the single row through with a count of 4.
    EXPECT_EQ(query("SELECT count(*) FROM NORDA_VEN.CLIENTE WHERE ROWNUM < 3"), "2");
}

// The search dialog wraps the caller's query as a derived table and filters and orders it by
// result names in double quotes.
TEST_F(Schema, SearchWrapping)
{
    // Combines what is hard to wrap: an old-style outer join, an ORDER BY inside the derived
    // table, and one result name in mixed case beside others that are folded to capitals.
    const std::string caller = "select c.codigo, c.nome \"Nome\", c.cadastro, p.numero from norda_ven.cliente c, "
                               "norda_ven.pedido p where p.codigo_cliente(+) = c.codigo order by 1";
    auto wrapped = [&](const std::string& where, const std::string& order) {
        // An empty where or order leaves just the comments and blank lines in its place, and the
        // statement still has to parse.
        return "SELECT * FROM (\n" + caller + "\n)\n/* Clausula WHERE */\n" + where + "\n/* Clausula ORDER BY */\n"
               + order;
    };
    EXPECT_EQ(query(wrapped("", "")),
              "1|Ana|2024-01-10 08:00:00|10\n1|Ana|2024-01-10 08:00:00|11\n2|bruno|2023-12-31|12\n3|Carla||\n4|ação||");
    // Upper turns the names into ANA and AÇÃO, so customers 1 and 4 match. Customer 4 has no order
    // and comes last, as NULL sorts after the numbers.
    EXPECT_EQ(query(wrapped("WHERE Upper(\"Nome\") LIKE 'A%'", "ORDER BY \"NUMERO\"")),
              "1|Ana|2024-01-10 08:00:00|10\n1|Ana|2024-01-10 08:00:00|11\n4|ação||");
    // Upper needs text, so the number column is converted first, and the 3 is found as a
    // character.
    EXPECT_EQ(query(wrapped("WHERE Upper(\"CODIGO\") LIKE '%3%'", "")), "3|Carla||");
    EXPECT_EQ(query(wrapped("WHERE Lower(\"Nome\") LIKE '%ção%'", "")), "4|ação||");
    // Here the conversion goes the other way: '2' becomes a number, because it is compared with a
    // number column. The names then sort with capitals first.
    EXPECT_EQ(query(wrapped("WHERE \"CODIGO\" >= '2'", "ORDER BY \"Nome\"")),
              "3|Carla||\n4|ação||\n2|bruno|2023-12-31|12");
    EXPECT_EQ(error(wrapped("WHERE \"CODIGO\" = 'abc'", "")), "ORA-01722: invalid number");
    // Quoted names are matched exactly: the caller's alias is Nome, so NOME does not exist in the
    // derived table, although the column beneath it has that name.
    EXPECT_EQ(error(wrapped("WHERE \"NOME\" = 'Ana'", "")), "ORA-00904: \"NOME\": invalid identifier");
}

// Statements of the session set-up, the error window and the inconsistency report.
TEST_F(Schema, SessionAndErrorStatements)
{
    exec("CREATE TABLE NORDA.NORDA_SESSION (NAME VARCHAR2(100), C_VALUE VARCHAR2(200), N_VALUE NUMBER)");
    exec("INSERT INTO NORDA.NORDA_SESSION VALUES ('*BDE*SERVER NAME', 'X', 2)");
    exec("INSERT INTO NORDA.NORDA_SESSION VALUES ('*BDE*LANGUAGE', '3', 1)");
    exec("INSERT INTO NORDA.NORDA_SESSION VALUES ('OTHER', 'Y', 0)");
    // The asterisks are ordinary characters to LIKE; just the % is a wildcard. OTHER is left out,
    // and n_value puts the language (1) before the server name (2).
    EXPECT_EQ(query("select * from norda.norda_session where name like '*BDE*%' order by n_value"),
              "*BDE*LANGUAGE|3|1\n*BDE*SERVER NAME|X|2");
    EXPECT_EQ(db_->execute("delete norda.norda_session where name like '*BDE*%'", {}), 2);

    // Gives its argument back behind a fixed prefix, so the check below shows that a bound text
    // reaches the routine whole, colon and blank included.
    registerRoutine(
        {"NORDA.PKG_ERRO.MENSAGEM_ERRO", true, db::ColumnType::Text, 1, 1,
         [](CallContext&, const std::vector<Variant>& a) { return Variant("Mensagem: " + a[0].toString()); }});
    EXPECT_EQ(query("select norda.pkg_erro.mensagem_erro(:1) mensagem from dual", {{"1", Variant("ORA-00001: x")}}),
              "Mensagem: ORA-00001: x");

    exec("CREATE TABLE NORDA_FIS.INCONSISTENCIA_CONTABILIZACAO (CODIGO_EMPRESA NUMBER, DATA DATE, CHAVE VARCHAR2(20), "
         "ESPECIE VARCHAR2(10), DOCUMENTO VARCHAR2(20), DESCRICAO_ERRO VARCHAR2(400))");
    registerRoutine({"NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA", false, db::ColumnType::Number, 0, 0,
                     [](CallContext& c, const std::vector<Variant>&) {
                         // RPAD makes the description 300 characters long, more than the 250 that
                         // the report query cuts it to, so that query can show both lengths.
                         c.connection().execute("INSERT INTO NORDA_FIS.INCONSISTENCIA_CONTABILIZACAO VALUES "
                                                "(1, SYSDATE, 'K', 'NF', '12', RPAD('erro ', 300, 'x'))",
                                                {});
                         return Variant();
                     }});
    // Does nothing itself: in the block further down, the DELETE that follows the call is what
    // empties the table.
    registerRoutine({"NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA", false, db::ColumnType::Number, 0, 0,
                     [](CallContext&, const std::vector<Variant>&) { return Variant(); }});
    // Two blanks after BEGIN, a call without parentheses and no blank before END: the block parser
    // has to take all three.
    exec("BEGIN  NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;");
    // The derived table selects i.* together with a computed column and carries its own ORDER BY.
    // The outer query reads both the shortened and the full description from it: 250 and 300
    // characters.
    EXPECT_EQ(query("select length(descricao), length(descricao_erro), especie from (select i.*,\n"
                    "       substr(i.descricao_erro, 1, 250) descricao\n"
                    "  from norda_fis.inconsistencia_contabilizacao i\n"
                    "order by i.data,\n"
                    "         i.especie\n )"),
              "250|300|NF");
    exec("BEGIN  NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  DELETE "
         "NORDA_FIS.INCONSISTENCIA_CONTABILIZACAO;END;");
    EXPECT_EQ(query("select count(*) from norda_fis.inconsistencia_contabilizacao"), "0");

    // BuscaValor's statement: a text key converted to the number column's type.
    EXPECT_EQ(query("SELECT c.nome FROM norda_ven.cliente c, norda_ven.pedido p WHERE p.numero = :1\nAND (c.codigo = "
                    "p.codigo_cliente)",
                    {{"1", Variant("12")}}),
              "bruno");
}

} // namespace
} // namespace r206::oradb::test

namespace r206::oradb::test {
namespace {

TEST_F(Schema, ColumnLimitsOnAssignment)
{
    exec("CREATE TABLE NORDA.LIMITES (V NUMBER(8,2), I NUMBER(5), T VARCHAR2(4), C CHAR(2))");
    // Values are fitted to the column. 1.005 becomes 1.01 by decimal rounding, although the
    // nearest binary double lies just below 1.005 and would round down; 2.5 becomes 3, a half
    // going up. 'açaí' fits VARCHAR2(4) because length counts characters: in UTF-8 it takes 6
    // bytes.
    exec("INSERT INTO NORDA.LIMITES VALUES (1.005, 2.5, 'açaí', 'S')");
    // CHAR(2) keeps 'S' blank-padded to two characters.
    EXPECT_EQ(query("SELECT V, I, T, C FROM NORDA.LIMITES"), "1.01|3|açaí|S ");
    EXPECT_EQ(error("INSERT INTO NORDA.LIMITES (T) VALUES ('abcde')"),
              "ORA-12899: value too large for column \"NORDA\".\"LIMITES\".\"T\" (actual: 5, maximum: 4)");
    // The limit holds for computed values on UPDATE as well: the four characters of T plus x make
    // five.
    EXPECT_EQ(error("UPDATE NORDA.LIMITES SET T = T || 'x'").substr(0, 10), "ORA-12899:");
    // 2.499 is rounded to the two decimals of V, which gives 2.5, and the empty text becomes NULL,
    // which the next query uses to find the row.
    exec("UPDATE NORDA.LIMITES SET T = '', V = :v", {{"v", Variant(2.499)}});
    EXPECT_EQ(query("SELECT V, T FROM NORDA.LIMITES WHERE T IS NULL"), "2.5|");
}

} // namespace
} // namespace r206::oradb::test

namespace r206::oradb::test {
namespace {

TEST_F(EngineTest, OracleDriverOfTheAccessLayer)
{
    // Closes the fixture's connection but leaves its file in dir_, so the driver below opens a
    // database that exists already.
    db_.reset();
    // The driver has to be registered before connectDriver can find it under the name ORACLE.
    registerOracleDriver();
    // Parameter names are accepted in either case, as the two spellings here and the SERVER NAME
    // further down show. The user name scott comes back from USER in capitals.
    auto connection = db::connectDriver(
        "ORACLE", {{"server name", "sqlite:" + (dir_ / "test.db").string()}, {"USER NAME", "scott"}});
    auto cursor = connection->open("SELECT USER FROM DUAL", {});
    std::vector<Variant> row;
    ASSERT_TRUE(cursor->fetch(row));
    EXPECT_EQ(row[0], Variant("SCOTT"));
    try {
        // The path stands here without the sqlite: prefix, and a missing file gives the same 12154
        // as opening the engine directly.
        db::connectDriver("ORACLE", {{"SERVER NAME", (dir_ / "missing.db").string()}});
        FAIL() << "a missing database opened";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.code(), 12154) << e.what();
    }
}

TEST_F(EngineTest, TableDroppedByAnotherConnectionAfterCachingIsOraclesError)
{
    exec("CREATE TABLE NORDA.GONE (ID NUMBER(5), NAME VARCHAR2(10))");
    exec("INSERT INTO NORDA.GONE VALUES (1, 'a')");
    // The text is kept in a variable because the second run has to be the same statement, the one
    // already translated and prepared.
    const std::string sql = "SELECT NAME FROM NORDA.GONE WHERE ID = :1";
    EXPECT_EQ(query(sql, {{"1", Variant(1)}}), "a"); // translated and prepared once
    {
        // The inner scope closes this connection before the query is repeated, so the first
        // connection meets a finished change and not one in progress.
        auto other = openEngine((dir_ / "test.db").string());
        other->execute("DROP TABLE NORDA.GONE", {});
    }
    // The kept statement still refers to a table that no longer exists. The failure now comes from
    // running it and not from translating it, and has to be turned into the same ORA-00942 that a
    // new statement would give.
    EXPECT_EQ(error(sql, {{"1", Variant(1)}}), "ORA-00942: table or view does not exist");
}

} // namespace
} // namespace r206::oradb::test
