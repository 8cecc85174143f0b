/*
 * Checks the session's lookup functions: current company, company name, server time and a general
 * one-value search. They take no connection argument, so the fixture puts a fake one behind a
 * database named "Data_Base". Each test prepares a result under the exact statement text, calls
 * the function, then looks at its return value and at the statement and bindings the fake
 * recorded.
 */
#include "../dbaccess/fakedriver.h"

#include "dbaccess/database.h"
#include "session/queryhelpers.h"

#include <gtest/gtest.h>

using namespace r206;
using namespace r206::db;
using r206::db::testing::FakeConnection;

namespace {

struct QueryHelpers : ::testing::Test {
    Database db;
    FakeConnection host;
    QueryHelpers()
    {
        // This name is the only link between the functions under test and the fake; under another
        // name their queries would not reach host.
        db.setDatabaseName("Data_Base");
        db.setHandle(&host);
    }
};

} // namespace

TEST_F(QueryHelpers, EmpresaAtualReadsThePackageAndNullAsZero)
{
    const std::string sql = "select NORDA.PKG_NORDA.Get_Empresa EMPRESA from dual\n";
    host.results[sql] = {{{"EMPRESA", ColumnType::Number}}, {{Variant(3)}}};
    EXPECT_EQ(session::EmpresaAtual(), Variant(std::int64_t{3}));
    host.results[sql] = {{{"EMPRESA", ColumnType::Number}}, {{Variant()}}};
    const Variant none = session::EmpresaAtual();
    // The type is checked apart from the value: a null from the package must come back as an
    // integer 0, not as a null.
    EXPECT_EQ(none.type(), Variant::Type::Integer);
    EXPECT_EQ(none, Variant(std::int64_t{0}));
}

// The codes -1 and 0 mean all companies and are answered without touching the database. The code
// is not cut to a whole number first: 0.5 would then become 0, but it is bound as 0.5, finds no
// row and gives an empty name.
TEST_F(QueryHelpers, NomeEmpresaAllCompaniesWithoutAQuery)
{
    EXPECT_EQ(session::NomeEmpresa(-1), "<Todas>");
    EXPECT_EQ(session::NomeEmpresa(0), "<Todas>");
    EXPECT_TRUE(host.calls.empty());
    host.results["select RAZAO_SOCIAL NOME from NORDA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa\n"] = {
        {{"NOME", ColumnType::Text}}, {}};
    EXPECT_EQ(session::NomeEmpresa(0.5), ""); // asked for company 0.5: none
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].sql, "select RAZAO_SOCIAL NOME from NORDA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa\n");
    EXPECT_EQ(host.calls[0].bindings.at(0).value, Variant(0.5));
}

// Only a to z are raised; accented letters keep their case, so "Conceição" becomes "CONCEIçãO".
TEST_F(QueryHelpers, NomeEmpresaCapitalsOnlyPlainLetters)
{
    host.results["select RAZAO_SOCIAL NOME from NORDA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa\n"] = {
        {{"NOME", ColumnType::Text}}, {{Variant("Frigorífico Conceição ltda")}}};
    EXPECT_EQ(session::NomeEmpresa(2), "FRIGORíFICO CONCEIçãO LTDA");
}

TEST_F(QueryHelpers, DataHoraServidorReadsSysdate)
{
    const auto when = *DateTime::fromParts({2026, 12, 15, 10, 0, 0, 0});
    host.results["SELECT SYSDATE \"Data\" FROM DUAL\n"] = {{{"Data", ColumnType::Date}}, {{Variant(when)}}};
    EXPECT_EQ(session::DataHoraServidor(), when);
}

// The extra condition goes in parentheses on a second line, and an empty one drops that line. The
// value is bound as text, 1001.0 as "1001" and null as "". Of several rows the first counts, here
// "SUL"; the second call, with no rows prepared, gives null.
TEST_F(QueryHelpers, BuscaValorBuildsOneOrTwoLinesAndBindsTheValueAsText)
{
    const std::string withCondition =
        "SELECT rv.nome FROM norda_ven.romaneio ro, norda_fin.regiao_venda rv WHERE ro.sequencial_romaneio = :1\n"
        "AND (rv.sequencial_regiao_venda = ro.sequencial_regiao_venda)\n";
    host.results[withCondition] = {{{"NOME", ColumnType::Text}}, {{Variant("SUL")}, {Variant("NORTE")}}};
    EXPECT_EQ(session::BuscaValor("norda_ven.romaneio ro, norda_fin.regiao_venda rv", "rv.nome",
                                  "ro.sequencial_romaneio", "rv.sequencial_regiao_venda = ro.sequencial_regiao_venda",
                                  Variant(1001.0)),
              Variant("SUL"));
    EXPECT_EQ(host.calls.back().bindings.at(0).value, Variant("1001"));

    EXPECT_TRUE(session::BuscaValor("t", "a", "k", "", Variant()).isNull());
    EXPECT_EQ(host.calls.back().sql, "SELECT a FROM t WHERE k = :1\n");
    EXPECT_EQ(host.calls.back().bindings.at(0).value, Variant(""));
}

// A failing statement must surface as DatabaseError and not pass for the null or 0 that stand for
// no value.
TEST_F(QueryHelpers, ErrorsPropagate)
{
    host.failWith = "ORA-00904: \"X\": invalid identifier";
    EXPECT_THROW(session::BuscaValor("t", "x", "k", "", Variant(1)), DatabaseError);
    EXPECT_THROW(session::EmpresaAtual(), DatabaseError);
}
