// Tables of Oracle statements run on both engines, the embedded one and a PostgreSQL server
// (label "pg"), with the same answers: plain SQL, and Oracle's own syntax and rules that the
// server's translation keeps. The cases that answer differently on purpose are listed apart,
// each with its reason; the test fails when one of them starts to agree, so the list stays
// true.

#include "common/datetime.h"
#include "dbapi/embedded.h"
#include "oradb/engine.h"
#include "oradb/engine_fixture.h"
#include "oradb/routines.h"
#include "support/pgserver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>

namespace r206 {
namespace {

/// Rows as lines, values joined by "|"; an error as its text.
std::string answer(db::Connection& c, const std::string& sql)
{
    try {
        auto cursor = c.open(sql, {});
        std::string out;
        std::vector<Variant> row;
        while (cursor->fetch(row)) {
            if (!out.empty())
                out += '\n';
            for (std::size_t i = 0; i < row.size(); ++i)
                out += (i ? "|" : "") + oradb::test::render(row[i]);
        }
        return out;
    } catch (const std::exception& e) {
        return e.what();
    }
}

struct Case {
    const char* sql;
    const char* expected;
};

// Both engines give these answers.
const Case kSame[] = {
    {"SELECT count(1), count(LIMITE), sum(LIMITE), max(CIDADE) FROM NORDA_VEN.CLIENTE", "4|2|100.75|Recife"},
    {"SELECT NVL2(CIDADE, 'tem', 'falta') FROM NORDA_VEN.CLIENTE WHERE CODIGO = 2", "falta"},
    {"SELECT 1 FROM DUAL WHERE NULL = NULL", ""},
    {"SELECT '(' || CODIGO || ') ' || NOME FROM NORDA_VEN.CLIENTE WHERE CODIGO = 1", "(1) Ana"},
    {"SELECT DECODE(NOME, 'Ana', 'um', 'Carla', 'três', 'outro') FROM NORDA_VEN.CLIENTE ORDER BY CODIGO",
     "um\noutro\ntrês\noutro"},
    {"SELECT NOME FROM NORDA_VEN.CLIENTE WHERE CIDADE IS NULL ORDER BY NOME", "ação\nbruno"},
    {"SELECT SUBSTR('Coxão mole', 3, 4), LENGTH('Coxão 牛肉'), INSTR('banana', 'an', 1, 2) FROM DUAL", "xão |8|4"},
    {"SELECT LPAD('7', 3, '0'), RPAD('ab', 4, '*'), UPPER('ação'), LOWER('AÇÃO') FROM DUAL", "007|ab**|AÇÃO|ação"},
    {"SELECT ROUND(2.5), ROUND(-2.5), TRUNC(-2.7), MOD(-7, 3), ROUND(1234.5678, 2) FROM DUAL", "3|-3|-2|-1|1234.57"},
    {"SELECT CODIGO FROM NORDA_VEN.CLIENTE WHERE CADASTRO < TO_DATE('01/01/2024', 'DD/MM/YYYY')", "2"},
    {"SELECT TO_CHAR(CADASTRO, 'DD/MM/YYYY HH24:MI') FROM NORDA_VEN.CLIENTE WHERE CODIGO = 1", "10/01/2024 08:00"},
    {"SELECT ADD_MONTHS(TO_DATE('31/01/2024', 'DD/MM/YYYY'), 1) FROM DUAL", "2024-02-29"},
    {"SELECT LAST_DAY(TO_DATE('15/02/2023', 'DD/MM/YYYY')) FROM DUAL", "2023-02-28"},
    {"SELECT CODIGO, NOME FROM NORDA_VEN.CLIENTE WHERE CODIGO IN (SELECT CODIGO_CLIENTE FROM NORDA_VEN.PEDIDO) "
     "ORDER BY CODIGO",
     "1|Ana\n2|bruno"},
    {"SELECT CODIGO_CLIENTE, count(*), sum(VALOR) FROM NORDA_VEN.PEDIDO GROUP BY CODIGO_CLIENTE "
     "HAVING count(*) > 1",
     "1|2|80"},
    {"SELECT 9007199254740993 FROM DUAL", "9007199254740993"},
    // orafce's DECODE takes search values of the expression's own type only; the driver's
    // support schema adds the numeric one.
    {"SELECT DECODE(CODIGO, 1, 'um', 3, 'três', 'outro') FROM NORDA_VEN.CLIENTE ORDER BY CODIGO",
     "um\noutro\ntrês\noutro"},
    {"SELECT DECODE(LIMITE, NULL, 'sem', 100.5, 'cem') FROM NORDA_VEN.CLIENTE ORDER BY CODIGO", "cem\nsem\n\nsem"},
};

// Oracle's own syntax and rules, translated for the server by the front end the embedded
// engine uses.
const Case kOracleRules[] = {
    {"SELECT 'a' || NULL || 'b' FROM DUAL", "ab"},
    {"SELECT count(*) FROM DUAL WHERE '' IS NULL", "1"},
    {"SELECT 'x' || .5 || '|' || -0.25 || '|' || 2.50 FROM DUAL", "x.5|-.25|2.5"},
    {"SELECT NOME FROM NORDA_VEN.CLIENTE WHERE ROWNUM <= 1 ORDER BY CODIGO", "Ana"},
    {"SELECT count(*) FROM NORDA_VEN.CLIENTE WHERE ROWNUM < 3", "2"},
    {"SELECT count(*) FROM NORDA_VEN.CLIENTE WHERE ROWNUM > 1", "0"},
    {"SELECT C.NOME, P.NUMERO FROM NORDA_VEN.CLIENTE C, NORDA_VEN.PEDIDO P WHERE P.CODIGO_CLIENTE(+) = C.CODIGO "
     "AND C.CODIGO = 3",
     "Carla|"},
    {"SELECT C.CODIGO, count(P.NUMERO) FROM NORDA_VEN.CLIENTE C, NORDA_VEN.PEDIDO P "
     "WHERE C.CODIGO = P.CODIGO_CLIENTE(+) GROUP BY C.CODIGO ORDER BY 1",
     "1|2\n2|1\n3|0\n4|0"},
    // Nulls last ascending, first descending.
    {"SELECT CODIGO FROM NORDA_VEN.CLIENTE ORDER BY LIMITE DESC, CODIGO", "2\n4\n1\n3"},
    {"SELECT CODIGO FROM NORDA_VEN.CLIENTE ORDER BY LIMITE, CODIGO", "3\n1\n2\n4"},
    {"SELECT NVL(CIDADE, 'sem cidade'), NVL(LIMITE, 0) FROM NORDA_VEN.CLIENTE WHERE CODIGO = 4", "sem cidade|0"},
    {"SELECT DECODE(CIDADE, NULL, 'nula', 'Recife', 'PE', 'outra') FROM NORDA_VEN.CLIENTE ORDER BY CODIGO",
     "PE\nnula\noutra\nnula"},
    // LIKE is case-sensitive, UPPER knows accents, a backslash is no escape.
    {"SELECT count(*) FROM NORDA_VEN.CLIENTE WHERE NOME LIKE 'a%'", "1"},
    {"SELECT count(*) FROM NORDA_VEN.CLIENTE WHERE UPPER(NOME) LIKE 'AÇ%'", "1"},
    {"SELECT count(*) FROM DUAL WHERE 'a\\b' LIKE 'a\\b'", "1"},
    {"SELECT count(*) FROM DUAL WHERE 'a_b' LIKE 'a!_b' ESCAPE '!'", "1"},
    // Dates: days added and subtracted, fractions of a day, the zero date, models.
    {"SELECT CADASTRO + 1, CADASTRO - 0.5 FROM NORDA_VEN.CLIENTE WHERE CODIGO = 1",
     "2024-01-11 08:00:00|2024-01-09 20:00:00"},
    {"SELECT TO_DATE('01/03/2024', 'DD/MM/YYYY') - TO_DATE('01/02/2024', 'DD/MM/YYYY') FROM DUAL", "29"},
    {"SELECT TO_DATE('30/12/1899', 'DD/MM/YYYY') + 45292 FROM DUAL", "2024-01-01"},
    {"SELECT TO_CHAR(TO_DATE('05/01/2024 13:07:09', 'DD/MM/YYYY HH24:MI:SS'), 'FMDD/MM/YYYY HH24:MI:SS') FROM DUAL",
     "5/1/2024 13:7:9"},
    {"SELECT TRUNC(CADASTRO), TRUNC(CADASTRO, 'MM') FROM NORDA_VEN.CLIENTE WHERE CODIGO = 1", "2024-01-10|2024-01-01"},
    {"SELECT TO_CHAR(1234.5, '9G999D99', 'NLS_NUMERIC_CHARACTERS='',.''') FROM DUAL", " 1.234,50"},
    // Numbers beyond a double's 53 bits stay exact.
    {"SELECT 9007199254740993 + 1, 123456789012345 * 10 FROM DUAL", "9007199254740994|1234567890123450"},
    {"SELECT 7 / 2, MOD(7, 0), CEIL(-0.5), SUBSTR('ação', -2), INSTR('ação ação', 'ç', -1) FROM DUAL", "3.5|7|0|ão|7"},
    {"SELECT GREATEST(1, 3, 2), LEAST('b', 'a'), GREATEST(1, NULL) FROM DUAL", "3|a|"},
    {"SELECT CODIGO FROM NORDA_VEN.CLIENTE WHERE CODIGO = ANY (1, 3) ORDER BY 1", "1\n3"},
    {"SELECT (SELECT max(VALOR) FROM NORDA_VEN.PEDIDO P WHERE P.CODIGO_CLIENTE = C.CODIGO) FROM NORDA_VEN.CLIENTE C "
     "ORDER BY CODIGO",
     "50\n20\n\n"},
    {"SELECT count(*) FROM (SELECT CODIGO FROM NORDA_VEN.CLIENTE UNION SELECT CODIGO_CLIENTE FROM NORDA_VEN.PEDIDO)",
     "5"},
};

// Where the engines answer differently on purpose, and why; the embedded engine's answer first.
struct Difference {
    const char* sql;
    const char* embedded;
    const char* server;
    const char* why;
};

const Difference kDifferent[] = {
    {"SELECT TO_CHAR(ROUND(1 / 3, 30)) || ' ' || TO_CHAR(0.1 + 0.2 - 0.3) FROM DUAL",
     ".333333333333333 .0000000000000000555111512312578", ".333333333333333333333333333333 0",
     "the embedded engine computes in binary floating point (15 significant digits); the server's numeric is "
     "exact, as Oracle's NUMBER"},
};

class BothEngines : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto uri = testsupport::pgServerUri();
        if (!uri)
            GTEST_SKIP() << "no PostgreSQL server given (R206_TEST_PG_URI or the test cluster)";
        std::random_device rd;
        dir_ = std::filesystem::temp_directory_path() / ("r206-both-" + std::to_string(rd()));
        std::filesystem::create_directories(dir_);
        oradb::EngineOptions options;
        options.create = true;
        embedded_ = oradb::openEngine((dir_ / "both.db").string(), options);
        database_ = std::make_unique<testsupport::PgDatabase>(*uri);
        server_ = dbapi::openUri(database_->uri());
        dbapi::installServerSupport(*server_);
        // The schema is the server's own statement (the embedded engine has none); the
        // tables, rows and queries are the same Oracle statements on both.
        server_->execute("CREATE SCHEMA \"NORDA_VEN\"", {});
        for (db::Connection* c : {static_cast<db::Connection*>(embedded_.get()), server_.get()}) {
            c->execute("CREATE TABLE NORDA_VEN.CLIENTE (CODIGO NUMBER(10) PRIMARY KEY, NOME VARCHAR2(60) NOT NULL, "
                       "CIDADE VARCHAR2(40), LIMITE NUMBER(12,2), CADASTRO DATE)",
                       {});
            c->execute("CREATE TABLE NORDA_VEN.PEDIDO (NUMERO NUMBER PRIMARY KEY, CODIGO_CLIENTE NUMBER, VALOR NUMBER)",
                       {});
        }
        // The rows go in through the same statements and bound values on both.
        for (db::Connection* c : {static_cast<db::Connection*>(embedded_.get()), server_.get()}) {
            const char* insert = "INSERT INTO NORDA_VEN.CLIENTE VALUES (:c, :n, :ci, :l, :d)";
            c->execute(insert, {{"c", 1},
                                {"n", "Ana"},
                                {"ci", "Recife"},
                                {"l", 100.5},
                                {"d", *DateTime::fromParts({2024, 1, 10, 8, 0, 0, 0})}});
            c->execute(insert, {{"c", 2},
                                {"n", "bruno"},
                                {"ci", Variant()},
                                {"l", Variant()},
                                {"d", *DateTime::fromDate(2023, 12, 31)}});
            c->execute(insert, {{"c", 3}, {"n", "Carla"}, {"ci", "Natal"}, {"l", 0.25}, {"d", Variant()}});
            c->execute(insert, {{"c", 4}, {"n", "ação"}, {"ci", Variant()}, {"l", Variant()}, {"d", Variant()}});
            for (const auto& [numero, cliente, valor] : {std::tuple{10, 1, 50}, {11, 1, 30}, {12, 2, 20}, {13, 9, 5}})
                c->execute("INSERT INTO NORDA_VEN.PEDIDO VALUES (:n, :c, :v)",
                           {{"n", numero}, {"c", cliente}, {"v", valor}});
        }
    }

    void TearDown() override
    {
        server_.reset();
        database_.reset();
        embedded_.reset();
        if (!dir_.empty())
            std::filesystem::remove_all(dir_);
    }

    std::filesystem::path dir_;
    std::unique_ptr<oradb::EngineConnection> embedded_;
    std::unique_ptr<testsupport::PgDatabase> database_;
    std::unique_ptr<db::Connection> server_;
};

TEST_F(BothEngines, TheSameStatementsGiveTheSameRows)
{
    for (const auto& c : kSame) {
        EXPECT_EQ(answer(*embedded_, c.sql), c.expected) << "embedded: " << c.sql;
        EXPECT_EQ(answer(*server_, c.sql), c.expected) << "server: " << c.sql;
    }
}

TEST_F(BothEngines, OraclesRulesHoldOnTheServer)
{
    for (const auto& c : kOracleRules) {
        EXPECT_EQ(answer(*embedded_, c.sql), c.expected) << "embedded: " << c.sql;
        EXPECT_EQ(answer(*server_, c.sql), c.expected) << "server: " << c.sql;
    }
}

// A host routine is C++ on the embedded engine and a function "SCHEMA"."PACKAGE.NAME" on the
// server; the same block and query call it on both, with bound values (accented text, an
// integer above 2^53), and the rows they leave are the same.
TEST_F(BothEngines, BlocksAndHostRoutinesRunTheSameOnBoth)
{
    oradb::registerRoutine(
        {"NORDA_VEN.PKG_TESTE.DOBRO", true, db::ColumnType::Number, 1, 1,
         [](oradb::CallContext&, const std::vector<Variant>& args) { return Variant(args.at(0).toDouble() * 2); }});
    oradb::registerRoutine({"NORDA_VEN.PKG_TESTE.REGISTRA", false, db::ColumnType::Number, 2, 2,
                            [](oradb::CallContext& context, const std::vector<Variant>& args) {
                                context.connection().execute(
                                    "INSERT INTO NORDA_VEN.CLIENTE (CODIGO, NOME) VALUES (:c, :n)",
                                    {{"c", args.at(0)}, {"n", args.at(1)}});
                                return Variant();
                            }});
    server_->execute("CREATE FUNCTION \"NORDA_VEN\".\"PKG_TESTE.DOBRO\"(n numeric) RETURNS numeric LANGUAGE sql "
                     "AS 'SELECT n * 2'",
                     {});
    server_->execute("CREATE FUNCTION \"NORDA_VEN\".\"PKG_TESTE.REGISTRA\"(c numeric, n text) RETURNS void "
                     "LANGUAGE sql AS 'INSERT INTO \"NORDA_VEN\".\"CLIENTE\" (\"CODIGO\", \"NOME\") VALUES (c, n)'",
                     {});
    const char* block = "BEGIN\n"
                        "  NORDA_VEN.PKG_TESTE.REGISTRA(:c, :n);\n"
                        "  UPDATE NORDA_VEN.CLIENTE SET CIDADE = :n || ' ''fim''' WHERE CODIGO = :c;\n"
                        "  DELETE NORDA_VEN.PEDIDO WHERE CODIGO_CLIENTE = 9;\n"
                        "  INSERT INTO NORDA_VEN.PEDIDO (NUMERO, CODIGO_CLIENTE) VALUES (:b, :c);\n"
                        "END;";
    const std::int64_t big = (std::int64_t{1} << 53) + 1;
    for (db::Connection* c : {static_cast<db::Connection*>(embedded_.get()), server_.get()}) {
        // CODIGO is NUMBER(10): 10 digits go in, 11 do not.
        c->execute(block, {{"c", 9999999999}, {"n", "Zé \\ Ærø 牛"}, {"b", big}});
        EXPECT_EQ(answer(*c, "SELECT CODIGO, NOME, CIDADE, NORDA_VEN.PKG_TESTE.DOBRO(21) FROM NORDA_VEN.CLIENTE "
                             "WHERE CODIGO > 4"),
                  "9999999999|Zé \\ Ærø 牛|Zé \\ Ærø 牛 'fim'|42");
        EXPECT_EQ(answer(*c, "SELECT NUMERO FROM NORDA_VEN.PEDIDO WHERE CODIGO_CLIENTE > 4"), "9007199254740993");
        EXPECT_EQ(answer(*c, "SELECT count(*) FROM NORDA_VEN.PEDIDO"), "4");
        // A statement that fails undoes the block's earlier ones.
        try {
            c->execute("BEGIN UPDATE NORDA_VEN.CLIENTE SET CIDADE = 'x' WHERE CODIGO = 3; "
                       "NORDA_VEN.PKG_TESTE.REGISTRA(1, 'dup'); END;",
                       {});
            ADD_FAILURE() << "a duplicate key went in";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.code(), 1) << e.what();
        }
        EXPECT_EQ(answer(*c, "SELECT CIDADE FROM NORDA_VEN.CLIENTE WHERE CODIGO = 3"), "Natal");
    }
    // A routine's own statements are its engine's: translated on the embedded one (the
    // column's ORA-01438), the server's SQL in a server's function (its numeric overflow).
    const char* tooLong = "BEGIN NORDA_VEN.PKG_TESTE.REGISTRA(10000000000, 'x'); END;";
    EXPECT_EQ(answer(*embedded_, tooLong).substr(0, 10), "ORA-01438:");
    EXPECT_EQ(answer(*server_, tooLong).substr(0, 10), "ORA-01426:");
}

TEST_F(BothEngines, TheListedDifferencesAreStillTheOnlyOnes)
{
    for (const auto& d : kDifferent) {
        EXPECT_EQ(answer(*embedded_, d.sql), d.embedded) << "embedded: " << d.sql;
        const std::string server = answer(*server_, d.sql);
        EXPECT_EQ(server.substr(0, std::string(d.server).size()), d.server)
            << "server: " << d.sql << " (" << d.why << ")";
        EXPECT_NE(server, d.embedded) << "now the same on both, take it off the list: " << d.sql;
    }
}

} // namespace
} // namespace r206
