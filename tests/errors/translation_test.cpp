/*
 * Checks how a database error is turned into text for the user and how an accounting error takes
 * its own path. The marker in the message picks out accounting errors; for other text, a lookup in
 * the database gives the message, and the support text joins the shown and the technical one. The
 * accounting path must record the rows, call the report and clear the rows, in that order. The
 * database tests read this from the call log of a fake connection.
 */
#include "../dbaccess/fakedriver.h"

#include "dbaccess/database.h"
#include "errors/translation.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace r206;
using namespace r206::errors;
using db::ColumnType;
using db::testing::FakeConnection;

namespace {

// Compared as exact text, so the doubled spaces in the blocks below and the line break at each end
// matter.
const std::string kLookup = "select norda.pkg_erro.mensagem_erro(:1) mensagem from dual\n";
const std::string kRecord = "BEGIN  NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;\n";
// Package routine and delete travel in one block, so clearing counts as a single call in the log.
const std::string kClear = "BEGIN  NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  DELETE "
                           "NORDA_FIS.INCONSISTENCIA_CONTABILIZACAO;END;\n";

// The tested functions are given no connection, so they reach the fake through the database named
// Data_Base. Each test gets a new fixture and starts with an empty log.
struct Translation : ::testing::Test {
    FakeConnection fake;
    db::Database database;
    void SetUp() override
    {
        database.setDatabaseName("Data_Base");
        database.setHandle(&fake);
    }
};

} // namespace

TEST(AccountingMarker, OnlyTheExactCaseAnywhereInTheText)
{
    // The marker may stand inside a longer word, but other capitals or a space in place of the
    // underscore do not count.
    const struct {
        const char* message;
        bool accounting;
    } cases[] = {
        {"CTB_ONLINE", true},
        {"ORA-20100: CTB_ONLINE - Contabilização on-line não concluída", true},
        {"ORA-06512: at line 1 xCTB_ONLINEx", true},
        {"ORA-20100: ctb_online - pendente", false},
        {"ORA-20100: Ctb_Online", false},
        {"CTB ONLINE", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isAccountingError(c.message), c.accounting) << c.message;
}

TEST(SupportText, FiveLinesEachEndedByCrLf)
{
    // A shown message of two lines makes six lines in all: heading, two lines, a blank one,
    // heading, technical message.
    EXPECT_EQ(supportText("Linha 1\r\nLinha 2", "ORA-00001: unique constraint"),
              "****** Mensagem Exibida ******\r\nLinha 1\r\nLinha 2\r\n\r\n"
              "****** Mensagem Técnica ******\r\nORA-00001: unique constraint\r\n");
    EXPECT_EQ(supportText("", "ORA-1"),
              "****** Mensagem Exibida ******\r\n\r\n\r\n****** Mensagem Técnica ******\r\nORA-1\r\n");
}

TEST(SupportText, LineBreaksBecomeCrLf)
{
    // A lone line feed and a lone carriage return both become a pair, while an existing pair stays
    // one and is not doubled. Two line feeds in a row give two pairs, so blank lines survive.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a\nb", "a\r\nb"}, {"a\r\nb", "a\r\nb"}, {"a\rb", "a\r\nb"}, {"a\n\nb\n", "a\r\n\r\nb\r\n"}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toCrLf(c.in), c.out);
}

TEST_F(Translation, TheLookupSendsTheWholeMessageAsText)
{
    fake.results[kLookup] = {{{"MENSAGEM", ColumnType::Text}}, {{Variant("Número inválido.")}}};
    EXPECT_EQ(mensagemErro("ORA-01722: invalid number\nORA-06512: at line 3"), "Número inválido.");
    ASSERT_EQ(fake.calls.size(), 1u);
    EXPECT_EQ(fake.calls[0].sql, kLookup);
    ASSERT_EQ(fake.calls[0].bindings.size(), 1u);
    // The bind is named after the placeholder :1 in the statement.
    EXPECT_EQ(fake.calls[0].bindings[0].name, "1");
    EXPECT_EQ(fake.calls[0].bindings[0].value, Variant("ORA-01722: invalid number\nORA-06512: at line 3"));
}

TEST_F(Translation, ANullMessageIsEmptyText)
{
    // A default Variant stands for the null column; it must not raise.
    fake.results[kLookup] = {{{"MENSAGEM", ColumnType::Text}}, {{Variant()}}};
    EXPECT_EQ(mensagemErro("ORA-00001"), "");
}

TEST_F(Translation, AFailedLookupRaises)
{
    fake.failWith = "ORA-03113: end-of-file on communication channel";
    EXPECT_THROW(mensagemErro("ORA-00001"), DatabaseError);
}

TEST_F(Translation, TheAccountingBranchRecordsShowsAndClears)
{
    int shown = 0;
    processAccountingError([&] {
        ++shown;
        // The count is taken inside the callback, since afterwards the clearing has been logged
        // too.
        EXPECT_EQ(fake.calls.size(), 1u); // recorded before the report opens
    });
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(fake.calls.size(), 2u);
    EXPECT_TRUE(fake.calls[0].exec);
    EXPECT_EQ(fake.calls[0].sql, kRecord);
    EXPECT_TRUE(fake.calls[1].exec);
    EXPECT_EQ(fake.calls[1].sql, kClear);
}

TEST_F(Translation, TheInconsistenciesAreClearedAlsoWhenTheReportFails)
{
    EXPECT_THROW(processAccountingError([] { throw DatabaseError("ORA-00942: table or view does not exist"); }),
                 DatabaseError);
    ASSERT_EQ(fake.calls.size(), 2u);
    EXPECT_EQ(fake.calls[1].sql, kClear);

    fake.calls.clear();
    // Without a callback the report step is skipped, and the other two still run.
    processAccountingError(nullptr); // no report window yet: record and clear
    ASSERT_EQ(fake.calls.size(), 2u);
    EXPECT_EQ(fake.calls[0].sql, kRecord);
    EXPECT_EQ(fake.calls[1].sql, kClear);
}

TEST_F(Translation, AFailedRecordingRaisesWithoutShowing)
{
    fake.failWith = "ORA-04063: package body has errors";
    bool shown = false;
    EXPECT_THROW(processAccountingError([&] { shown = true; }), DatabaseError);
    EXPECT_FALSE(shown);
    // Only the failed recording is logged: the clearing is not tried after it.
    EXPECT_EQ(fake.calls.size(), 1u);
}
