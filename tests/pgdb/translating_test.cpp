// What the translating writer sends to a PostgreSQL server for Oracle statements: no server
// needed (the catalogue is given).

#include "common/errors.h"
#include "pgdb/translating.h"

#include <gtest/gtest.h>

namespace r206::pgdb {
namespace {

// Builds by hand the schema description that the tests hand to their writers, so the generated SQL
// can be compared as plain text. The details set on the columns reappear in that SQL as casts,
// length checks and padding, so changing one here changes expected strings further down.
ServerCatalog catalog()
{
    ServerCatalog c;
    // An unqualified table is looked up under this name: "empresa" comes out as "NORDA"."EMPRESA".
    c.user = "NORDA";
    oradb::CatalogTable cliente{"NORDA_VEN.CLIENTE", {}};
    oradb::CatalogColumn codigo{"CODIGO", oradb::Ty::Number};
    // An assignment to CODIGO is wrapped in ora_number_fit with 10 and 0. The writer does not
    // judge the value itself: 12345678901.5 has eleven integer digits and is still written out.
    codigo.precision = 10;
    oradb::CatalogColumn nome{"NOME", oradb::Ty::Text};
    nome.maxLength = 60;
    oradb::CatalogColumn uf{"UF", oradb::Ty::Text};
    uf.maxLength = 2;
    // Adds ora_rpad to width 2 around the length check when UF is assigned.
    uf.blankPadded = true;
    oradb::CatalogColumn cadastro{"CADASTRO", oradb::Ty::Date};
    cliente.columns = {codigo, nome, uf, cadastro};
    c.catalog.add(cliente);
    c.catalog.add({"NORDA.EMPRESA", {{"CODIGO", oradb::Ty::Number}}});
    return c;
}

// A source text and the exact text expected for it; used for whole statements and, further down,
// for column types alone.
struct Case {
    const char* oracle;
    const char* server;
};

TEST(PgTranslatingWriter, OracleStatementsBecomeTheServersSql)
{
    // In the split raw strings, the )" at the end of a piece closes the literal and adds no
    // parenthesis to the SQL.
    const Case cases[] = {
        {"SELECT NOME FROM NORDA_VEN.CLIENTE WHERE CODIGO = :c",
         R"(SELECT s1."NOME" AS c1 FROM "NORDA_VEN"."CLIENTE" AS s1 WHERE (s1."CODIGO" = CAST($1 AS numeric)))"},
        // The connected user's schema for an unqualified name.
        {"select codigo from empresa", R"(SELECT s1."CODIGO" AS c1 FROM "NORDA"."EMPRESA" AS s1)"},
        {"SELECT 'ação' || NULL || 1 FROM DUAL",
         "SELECT ora_concat('ação', NULL, ora_num_to_text(CAST(1 AS numeric))) AS c1 FROM (SELECT 'X' AS c1) AS s1"},
        {"SELECT CADASTRO + 1 FROM NORDA_VEN.CLIENTE",
         R"(SELECT (ora_add_days(s1."CADASTRO", CAST(1 AS numeric))) AS c1 FROM "NORDA_VEN"."CLIENTE" AS s1)"},
        {"SELECT CODIGO FROM NORDA_VEN.CLIENTE WHERE ROWNUM <= 2",
         R"(SELECT s1."CODIGO" AS c1 FROM "NORDA_VEN"."CLIENTE" AS s1 LIMIT greatest(0, )"
         R"(CAST(ora_floor(CAST(2 AS numeric)) AS bigint)) OFFSET 0)"},
        {"DELETE NORDA_VEN.CLIENTE WHERE NOME LIKE :n",
         R"(DELETE FROM "NORDA_VEN"."CLIENTE" AS s0 WHERE ora_like(s0."NOME", CAST($1 AS text)))"},
        {"UPDATE NORDA_VEN.CLIENTE SET UF = 'PE', CODIGO = 12345678901.5",
         R"(UPDATE "NORDA_VEN"."CLIENTE" AS s0 SET "UF" = ora_rpad(ora_check_length('PE', 2, )"
         R"('"NORDA_VEN"."CLIENTE"."UF"'), 2), "CODIGO" = ora_number_fit(CAST(12345678901.5 AS numeric), 10, 0))"},
        // The server's own statements go as they are: what the Oracle parser does not read,
        // and names the front end does not know.
        {"CREATE SCHEMA \"NORDA_VEN\"", "CREATE SCHEMA \"NORDA_VEN\""},
        {"select 1::int", "select 1::int"},
        {"select g from generate_series(1, 3) g", "select g from generate_series(1, 3) g"},
        {"select pid from pg_stat_activity where pid <> pg_backend_pid()",
         "select pid from pg_stat_activity where pid <> pg_backend_pid()"},
        {"select codigo, lower(nome) from norda_ven.cliente where codigo = :c",
         R"(SELECT s1."CODIGO" AS c1, ora_lower(s1."NOME") AS c2 FROM "NORDA_VEN"."CLIENTE" AS s1 WHERE )"
         R"((s1."CODIGO" = CAST($1 AS numeric)))"},
    };
    const TranslatingWriter writer(catalog());
    // Every case gets both bindings, even those with no placeholder. Numbers follow use in the
    // statement, not this list: the DELETE uses only :n, which becomes $1.
    for (const auto& c : cases)
        EXPECT_EQ(writer.write(c.oracle, {{"c", 1}, {"n", "a%"}}).sql, c.server) << c.oracle;
}

TEST(PgTranslatingWriter, ValuesStayParametersInTheirOracleTypes)
{
    // 9007199254740993, the first whole number a double cannot hold; a detour through double would
    // end in 2 instead of 3.
    const std::int64_t big = (std::int64_t{1} << 53) + 1;
    const TranslatingWriter writer(catalog());
    // The bindings are listed in another order than the statement names them, and :t appears
    // twice.
    const auto s = writer.write(
        "SELECT :t, :n, :d, :e, :t FROM DUAL",
        {{"n", big}, {"t", "'; drop table x; --"}, {"d", *DateTime::fromDate(2024, 2, 29)}, {"e", ""}});
    // The second :t reuses $1, so five columns need four values. The empty :e is sent without a
    // cast.
    EXPECT_EQ(s.sql, "SELECT CAST($1 AS text) AS c1, CAST($2 AS numeric) AS c2, CAST($3 AS timestamp(0)) AS c3, $4 AS "
                     "c4, CAST($1 AS text) AS c5 FROM (SELECT 'X' AS c1) AS s1");
    // Stops the test here on a wrong count, since the lines below index into the vector.
    ASSERT_EQ(s.values.size(), 4u);
    EXPECT_EQ(*s.values[0], "'; drop table x; --");
    EXPECT_EQ(*s.values[1], "9007199254740993");
    EXPECT_EQ(*s.values[2], "2024-02-29 00:00:00.000");
    EXPECT_FALSE(s.values[3].has_value()); // Oracle's empty text is NULL
    // The SQL labels its columns c1 to c5, so the Oracle headings travel separately, in upper
    // case.
    EXPECT_EQ(s.columnNames, (std::vector<std::string>{":T", ":N", ":D", ":E", ":T"}));
}

TEST(PgTranslatingWriter, BlocksRunAsDoBlocksWithTheirValuesWritten)
{
    const TranslatingWriter writer(catalog());
    const auto s = writer.write("BEGIN NORDA.PKG_NORDA.SET_EMPRESA(:e, :d); DELETE NORDA_VEN.CLIENTE; NULL; END;",
                                {{"e", "O'Brien \\ ç"}, {"d", *DateTime::fromDate(2024, 1, 2)}});
    // A PostgreSQL DO block accepts no parameters, so the values become literals: the quote is
    // doubled, and so is the single backslash, as the E'' form requires. The NULL statement leaves
    // no trace, and package and procedure share one quoted name.
    EXPECT_EQ(s.sql, R"(DO $r206$BEGIN PERFORM "NORDA"."PKG_NORDA.SET_EMPRESA"(CAST(E'O''Brien \\ ç' AS text), )"
                     R"(CAST('2024-01-02 00:00:00.000' AS timestamp(0))); DELETE FROM )"
                     R"("NORDA_VEN"."CLIENTE" AS s0; END$r206$)");
    EXPECT_TRUE(s.values.empty());
}

TEST(PgTranslatingWriter, CreateTableTakesTheServersTypes)
{
    const TranslatingWriter writer(catalog());
    // ITEM is not in the catalogue, and its creation does not need it to be. The schema is created
    // first, in the same block, so the table has somewhere to go.
    EXPECT_EQ(writer
                  .write("CREATE TABLE NORDA_VEN.ITEM (ID INTEGER PRIMARY KEY, PESO NUMBER(12,3) DEFAULT -1.5, "
                         "NOME VARCHAR2(60 CHAR) NOT NULL, UF CHAR(2) DEFAULT 'PE', EM DATE, OBS CLOB, Q NUMBER)",
                         {})
                  .sql,
              R"(DO $r206$BEGIN CREATE SCHEMA IF NOT EXISTS "NORDA_VEN"; CREATE TABLE "NORDA_VEN"."ITEM" ("ID" )"
              R"(numeric(38,0) PRIMARY KEY, "PESO" numeric(12,3) DEFAULT -1.5, "NOME" varchar(60) NOT NULL, "UF" )"
              R"(char(2) DEFAULT 'PE', "EM" timestamp(0) without time zone, "OBS" text, "Q" numeric); END$r206$)");
    // Edge forms of the type alone: a star for the precision means 38, a bare CHAR has length 1,
    // and a bare NUMBER stays without limits.
    const Case types[] = {
        {"NUMBER", "numeric"},
        {"NUMBER(10)", "numeric(10)"},
        {"NUMBER(6,-2)", "numeric(6,-2)"},
        {"number(*,2)", "numeric(38,2)"},
        {"INTEGER", "numeric(38,0)"},
        {"VARCHAR2(4000)", "varchar(4000)"},
        {"CHAR", "char(1)"},
        {"DATE", "timestamp(0) without time zone"},
        {"CLOB", "text"},
    };
    for (const auto& t : types)
        EXPECT_EQ(serverType(t.oracle), t.server) << t.oracle;
}

TEST(PgTranslatingWriter, OracleErrorsComeBeforeTheServer)
{
    const TranslatingWriter writer(catalog());
    // Oracle's error numbers without sign or prefix, as code() returns them: 975 stands for
    // ORA-00975, adding two dates.
    const std::pair<const char*, int> cases[] = {
        {"SELECT CADASTRO + CADASTRO FROM NORDA_VEN.CLIENTE", 975},
        {"SELECT :falta FROM DUAL", 1008},
        {"SELECT CODIGO FROM NORDA_VEN.CLIENTE GROUP BY NOME", 979},
        {"SELECT CODIGO, count(*) FROM NORDA_VEN.CLIENTE", 937},
        {"SELECT CADASTRO * 2 FROM NORDA_VEN.CLIENTE", 932},
        {"INSERT INTO NORDA_VEN.CLIENTE (CODIGO) VALUES (1, 2)", 913},
    };
    for (const auto& [sql, code] : cases) {
        try {
            // No bindings are passed, which is what makes :falta fail with 1008.
            writer.write(sql, {});
            // Reached only if write() returned normally; without it, a statement wrongly accepted
            // would pass unnoticed.
            ADD_FAILURE() << "no error: " << sql;
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.code(), code) << sql << ": " << e.what();
        }
    }
}

} // namespace
} // namespace r206::pgdb
