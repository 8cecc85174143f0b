// One table of Oracle statements run on both engines, the embedded one and a PostgreSQL server
// (label "pg"), with the same answers. The cases that answer differently on the server today
// are listed apart, each with its reason; the test fails when one of them starts to agree, so
// the list stays true.

#include "common/datetime.h"
#include "dbapi/embedded.h"
#include "oradb/engine.h"
#include "oradb/engine_fixture.h"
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

// What the server answers differently today, and why. The embedded engine's answer is
// Oracle's; the server's is what the statement, sent as it is written, gives there.
struct Difference {
    const char* sql;
    const char* embedded;
    const char* server;
    const char* why;
};

const Difference kDifferent[] = {
    {"SELECT 'a' || NULL || 'b' FROM DUAL", "ab", "",
     "Oracle's || skips NULLs; the server's gives NULL (the statement is sent untranslated)"},
    {"SELECT count(*) FROM DUAL WHERE '' IS NULL", "1", "0",
     "Oracle's empty text is NULL; the server's is a text of no characters"},
    {"SELECT 'x' || .5 FROM DUAL", "x.5", "x0.5", "Oracle writes a number below 1 without its leading zero"},
    {"SELECT NOME FROM NORDA_VEN.CLIENTE WHERE ROWNUM <= 1 ORDER BY CODIGO", "Ana",
     "ORA-00904: column \"rownum\" does not exist", "ROWNUM is Oracle's; the server has no such column"},
    {"SELECT C.NOME, P.NUMERO FROM NORDA_VEN.CLIENTE C, NORDA_VEN.PEDIDO P WHERE P.CODIGO_CLIENTE(+) = C.CODIGO "
     "AND C.CODIGO = 3",
     "Carla|", "ORA-00900: syntax error at or near \")\"", "the (+) outer join is Oracle's syntax"},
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
        embedded_->execute("CREATE TABLE NORDA_VEN.CLIENTE (CODIGO NUMBER(10) PRIMARY KEY, NOME VARCHAR2(60) NOT NULL, "
                           "CIDADE VARCHAR2(40), LIMITE NUMBER(12,2), CADASTRO DATE)",
                           {});
        embedded_->execute(
            "CREATE TABLE NORDA_VEN.PEDIDO (NUMERO NUMBER PRIMARY KEY, CODIGO_CLIENTE NUMBER, VALOR NUMBER)", {});
        database_ = std::make_unique<testsupport::PgDatabase>(*uri);
        server_ = dbapi::openUri(database_->uri());
        dbapi::installServerSupport(*server_);
        server_->execute("CREATE SCHEMA norda_ven", {});
        server_->execute("CREATE TABLE norda_ven.cliente (codigo numeric(10) PRIMARY KEY, nome varchar(60) NOT NULL, "
                         "cidade varchar(40), limite numeric(12,2), cadastro oracle.date)",
                         {});
        server_->execute(
            "CREATE TABLE norda_ven.pedido (numero numeric PRIMARY KEY, codigo_cliente numeric, valor numeric)", {});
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
