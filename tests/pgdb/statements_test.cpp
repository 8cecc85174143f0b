// The search dialogs' statements and the accounting inconsistency report on the demo built on a
// PostgreSQL server (label "pg"): the same rows as on the embedded demo of the same seed.

#include "common/errors.h"
#include "dbaccess/stringlist.h"
#include "demohost/samples.h"
#include "demohost/serverdb.h"
#include "errors/inconsistencyrows.h"
#include "errors/translation.h"
#include "oradb/engine.h"
#include "pgdb/server.h"
#include "rowstext.h"
#include "search/multiselection.h"
#include "search/wordsearch.h"
#include "serverdemos.h"
#include "support/demodb.h"
#include "support/pgserver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace r206::demohost {
namespace {

using testsupport::DemoFile;
using testsupport::PgDatabase;
using testsupport::testOptions;

/// Column names, then every row ("|" between values); or the error's text.
std::string rowsText(db::Connection& c, const std::string& sql, const db::Bindings& bindings = {})
{
    try {
        return testsupport::rowsText(c, sql, bindings);
    } catch (const DatabaseError& e) {
        return e.what();
    }
}

/// The rows' lines sorted, the column line first: rows whose ORDER BY keys tie come in either
/// engine's own order.
std::string sortedRows(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = text.find('\n') + 1;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    std::sort(lines.begin(), lines.end());
    std::string out = text.substr(0, text.find('\n') + 1);
    for (const auto& line : lines)
        out += line + "\n";
    return out;
}

std::size_t lineCount(const std::string& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// R206's manifest search: the company's manifests leaving on the chosen day.
std::string manifestSearch(std::int64_t company)
{
    return "select /*PRG# 351*/ r.sequencial_romaneio \"Romaneio\", TRUNC(r.data) \"Data\", re.nome "
           "\"Região de Venda\" from norda_ven.romaneio r, norda_fin.regiao_venda re where "
           "r.sequencial_regiao_venda = re.sequencial_regiao_venda   and r.data_saida = '05/03/2025'  and "
           "r.codigo_empresa = "
           + std::to_string(company);
}

class PgStatements : public testsupport::ServerDemoSuite<PgStatements> {
protected:
    void SetUp() override
    {
        if (!database_)
            return;
        embedded_ = oradb::openEngine(file_->path());
        served_ = pgdb::openServer(database_->uri());
        for (db::Connection* c : {embedded_.get(), served_.get()})
            c->execute("BEGIN NORDA.SET_NLS_PARAMETERS; END;", {});
    }
    std::unique_ptr<db::Connection> embedded_;
    std::unique_ptr<db::Connection> served_;
};

TEST_F(PgStatements, TheWordSearchesGiveTheSameRows)
{
    R206_PG_SERVER_OR_SKIP(server);
    struct Word {
        const char* field;
        const char* word;
    };
    // A number, accented text at the start, middle and end of the names, a date.
    const std::vector<Word> words = {{"Romaneio", "1002"},       {"Região de Venda", "São"},
                                     {"Região de Venda", "ção"}, {"Região de Venda", "sul"},
                                     {"Data", "05/03/2025"},     {"Romaneio", "99999999999999999999"}};
    int withRows = 0;
    int compared = 0;
    for (const std::int64_t company : {kCompanyNorda, kCompanySaoJoao}) {
        for (const Word& w : words) {
            for (const std::string& op : search::searchOperators()) {
                for (const auto caseOption : {search::CaseOption::Maiusculas, search::CaseOption::Identico}) {
                    db::StringList lines;
                    search::buildStatement(lines, manifestSearch(company), w.field);
                    search::replaceWhereLine(lines, search::whereLine(w.field, op, w.word, caseOption));
                    const std::string sql = lines.text();
                    const std::string expected = rowsText(*embedded_, sql);
                    EXPECT_EQ(rowsText(*served_, sql), expected) << sql;
                    withRows += lineCount(expected) > 1 ? 1 : 0;
                    ++compared;
                }
            }
        }
    }
    EXPECT_EQ(compared, 2 * 6 * 9 * 2);
    EXPECT_GT(withRows, compared / 4) << "most searches find rows";
    // The multiple selection's statement, ordered by each column.
    for (const char* order : {"Romaneio", "Data", "Região de Venda"}) {
        db::StringList lines;
        for (const std::string& line : search::montaSqlLines(manifestSearch(kCompanyNorda)))
            lines.add(line);
        lines.add(search::orderByLine(order));
        const std::string sql = lines.text();
        const std::string expected = rowsText(*embedded_, sql);
        EXPECT_GT(lineCount(expected), 2u) << sql << expected;
        EXPECT_EQ(rowsText(*served_, sql), expected) << sql;
    }
}

TEST_F(PgStatements, TheInconsistencyReportGivesTheSameRows)
{
    R206_PG_SERVER_OR_SKIP(server);
    std::string query;
    for (const std::string& line : errors::inconsistenciaLines())
        query += line + "\n";
    for (const std::int64_t company : {kCompanyNorda, kCompanySaoJoao, kCompanyTresRios}) {
        std::vector<std::string> seen;
        for (db::Connection* c : {embedded_.get(), served_.get()}) {
            c->execute("BEGIN NORDA.PKG_NORDA.SET_EMPRESA(:e); END;", {{"e", Variant(static_cast<double>(company))}});
            c->execute(errors::gravaInconsistenciaBlock(), {});
            seen.push_back(rowsText(*c, query));
            c->execute(errors::zeraInconsistenciaBlock(), {});
            EXPECT_EQ(rowsText(*c, query), rowsText(*c, "select i.*, substr(i.descricao_erro, 1, 250) descricao "
                                                        "from norda_fis.inconsistencia_contabilizacao i where 1 = 0"));
        }
        EXPECT_GT(lineCount(seen[0]), 1u) << company << ": rows recorded";
        // Ties on (DATA, ESPECIE) — company 12's 1 234 rows share both — come in any order.
        EXPECT_EQ(sortedRows(seen[1]), sortedRows(seen[0])) << company;
    }
    // The readable text of a raw message, accents and all.
    for (const char* message :
         {"ORA-20001: CTB_ONLINE Empresa com lançamentos pendentes", "ORA-00001: índice único", "qualquer coisa"}) {
        const db::Bindings bindings = {{"1", Variant(std::string(message))}};
        EXPECT_EQ(rowsText(*served_, std::string(errors::kMensagemErroSql), bindings),
                  rowsText(*embedded_, std::string(errors::kMensagemErroSql), bindings))
            << message;
    }
}

} // namespace
} // namespace r206::demohost
