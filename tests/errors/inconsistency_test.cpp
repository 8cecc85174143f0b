// The accounting inconsistency report without a database: the footer's count and the period
// under the user's settings, the grid's cells, and the window's creation rules on a connection
// that answers from canned rows.

#include "windowfixture.h"

#include "appframework/application.h"
#include "appframework/messages.h"
#include "common/errors.h"
#include "common/formatsettings.h"
#include "dbaccess/database.h"
#include "errors/erro.h"
#include "errors/inconsistencia.h"
#include "errors/translation.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

using namespace r206;
using namespace r206::errors;
using r206::db::ColumnType;
using r206::db::testing::FakeConnection;
using r206::db::testing::Result;

namespace {

// This text is both the key of the canned rows and the text expected in the call log, so a changed
// space or line break, even the blank line at its end, breaks the match.
const std::string kInconsistencia = "select i.*,\n"
                                    "       substr(i.descricao_erro, 1, 250) descricao\n"
                                    "  from norda_fis.inconsistencia_contabilizacao i\n"
                                    "order by i.data,\n"
                                    "         i.especie\n"
                                    " \n";
const std::string kEmpresa = "select NORDA.PKG_NORDA.Get_Empresa EMPRESA from dual\n";
const std::string kNome = "select RAZAO_SOCIAL NOME from NORDA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa\n";
const std::string kSysdate = "SELECT SYSDATE \"Data\" FROM DUAL\n";

// Midnight of a real calendar date, which is why the result can be dereferenced directly. days()
// counts in whole days, so the tests add a fraction to reach a time of day, such as 0.5 for noon.
const DateTime k5Mar2025 = *DateTime::fromDate(2025, 3, 5);

// Changes only the two separators on a local copy of the Brazilian settings, so a differing result
// can come from nothing else.
FormatSettings withSeparators(char thousands, char decimal)
{
    FormatSettings fs = FormatSettings::brazilian();
    fs.thousandSeparator = thousands;
    fs.decimalSeparator = decimal;
    return fs;
}

} // namespace

TEST(InconsistencyTexts, FooterCountsWithTheThousandsSeparatorOfTheSettings)
{
    struct Case {
        std::size_t rows;
        FormatSettings fs;
        const char* expected;
    };
    // 999 is the last count without a separator and 1234 needs the first one. The last case swaps
    // the separators and expects 1,234 for the same count, which shows that the mark comes from
    // the settings passed in and is not fixed.
    const Case cases[] = {
        {0, FormatSettings::brazilian(), "Total:0"},
        {1, FormatSettings::brazilian(), "Total:1"},
        {999, FormatSettings::brazilian(), "Total:999"},
        {1234, FormatSettings::brazilian(), "Total:1.234"},
        {1234567, FormatSettings::brazilian(), "Total:1.234.567"},
        {1234, withSeparators(',', '.'), "Total:1,234"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(totalInconsistencias(c.rows, c.fs), c.expected) << c.rows;
}

TEST(InconsistencyTexts, PeriodIsTheServersDayTwiceWithoutTheTime)
{
    EXPECT_EQ(periodoContabil(k5Mar2025, k5Mar2025, FormatSettings::brazilian()), "05/03/2025 a 05/03/2025");
    // Nine tenths of a day is 21:36 and must still print as 05/03, so the time is cut off, not
    // rounded up to the next day. The second argument is one whole day later and prints as 06/03,
    // so each side is formatted from its own value.
    const DateTime evening(k5Mar2025.days() + 0.9);
    const DateTime midnight(k5Mar2025.days() + 1);
    EXPECT_EQ(periodoContabil(evening, midnight, FormatSettings::brazilian()), "05/03/2025 a 06/03/2025");
}

namespace {

// The window's tests: the library's application object with a recording message box and an
// error event that keeps what it receives, and "Data_Base" on a canned connection.
class InconsistencyWindow : public fixtures::WindowFixture {
protected:
    // The base fixture runs before the message service and the error event are set, because it
    // brings up the application and puts the fake behind the database. The canned results must be
    // in place before a test creates the window, since creation already runs these statements. The
    // format settings are shared by the whole process, so they are set again for each test.
    void SetUp() override
    {
        FormatSettings::current() = FormatSettings::brazilian();
        WindowFixture::SetUp();
        auto recorder = std::make_unique<app::RecordingMessageService>();
        app::application().setMessageService(std::move(recorder));
        // The handler writes into this fixture, so a test can tell an error that was sent to the
        // event from one thrown at the caller.
        app::application().setOnException([this](const std::exception& e) { errors.emplace_back(e.what()); });
        fake.results[kEmpresa] = {{{"EMPRESA", ColumnType::Number}}, {{Variant(std::int64_t{1})}}};
        // Stored in mixed case on purpose: the tests expect NORDA ALIMENTOS S/A, so the window has
        // to turn the name into capitals.
        fake.results[kNome] = {{{"NOME", ColumnType::Text}}, {{Variant("Norda Alimentos S/A")}}};
        // The server's clock stands at noon, so a period printed as plain days shows that the time
        // was dropped.
        fake.results[kSysdate] = {{{"Data", ColumnType::Date}}, {{Variant(DateTime(k5Mar2025.days() + 0.5))}}};
        fake.results[kInconsistencia] = rows(2);
    }

    /// `n` rows of the table (company 1) with DESCRICAO as the statement gives it.
    static Result rows(int n)
    {
        // The columns are given even for rows(0), so the query still opens and simply finds no
        // row.
        Result r{{{"CODIGO_EMPRESA", ColumnType::Number},
                  {"DATA", ColumnType::Date},
                  {"CHAVE", ColumnType::Number},
                  {"ESPECIE", ColumnType::Text},
                  {"DOCUMENTO", ColumnType::Text},
                  {"DESCRICAO_ERRO", ColumnType::Text},
                  {"DESCRICAO", ColumnType::Text}},
                 {}};
        // Key and document number follow the index: row 0 has 4501 and 000123/0, row 1 has 4502
        // and 000123/1. Both description columns hold the same text because it is far shorter than
        // the 250 characters at which the statement cuts it.
        for (int i = 0; i < n; ++i)
            r.rows.push_back({Variant(std::int64_t{1}), Variant(k5Mar2025), Variant(std::int64_t{4501 + i}),
                              Variant("NFE SAIDA"), Variant("000123/" + std::to_string(i)),
                              Variant("Conta não cadastrada " + std::to_string(i)),
                              Variant("Conta não cadastrada " + std::to_string(i))});
        return r;
    }

    // Texts in the order they were sent. The log holds opened queries and executed blocks alike,
    // so both appear here.
    std::vector<std::string> statementsRun() const
    {
        std::vector<std::string> out;
        for (const auto& call : fake.calls)
            out.push_back(call.sql);
        return out;
    }

    // Messages that reached the application's error event, oldest first; a test that expects no
    // trouble checks that it is empty.
    std::vector<std::string> errors;
};

} // namespace

TEST_F(InconsistencyWindow, CreationOpensTheRowsAndReadsCompanyAndPeriod)
{
    // The application keeps the window it creates, so the test holds a plain pointer and does not
    // delete it.
    auto* w = app::application().create<TF_ProcessarContabilizacaoInconsistencia>();
    ASSERT_FALSE(fake.calls.empty());
    EXPECT_EQ(fake.calls.front().sql, kInconsistencia); // the statement's lines, exactly
    EXPECT_TRUE(w->Q_Inconsistencia.Active());
    EXPECT_EQ(w->sEmpresaContabil.toStdString(), "NORDA ALIMENTOS S/A");
    // Both sides come from the noon value given in SetUp and print as the bare day.
    EXPECT_EQ(w->sPeriodoContabil.toStdString(), "05/03/2025 a 05/03/2025");
    const auto run = statementsRun();
    EXPECT_EQ(std::count(run.begin(), run.end(), kSysdate), 2); // once for each side
    EXPECT_TRUE(errors.empty());

    EXPECT_EQ(w->windowTitle().toStdString(), "Inconsistências Contábeis");
    EXPECT_EQ(w->size(), QSize(885, 560));
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_EQ(w->B_Imprime->text().toStdString(), "&Imprime");
    EXPECT_EQ(w->B_Imprime->toolTip().toStdString(), "Imprimir o relatório");
}

TEST_F(InconsistencyWindow, GridShowsTheSixColumnsCentredWithTheirWidthsAndTheCount)
{
    // Replaced before the window is created, because creation opens the query and reads whatever
    // is canned at that moment.
    fake.results[kInconsistencia] = rows(3);
    auto* w = app::application().create<TF_ProcessarContabilizacaoInconsistencia>();
    w->show();
    // The toolbar, left to right on the window: the exit button, the divider, the print button.
    const auto left = [w](QWidget* control) { return control->mapTo(w, QPoint()).x(); };
    // Positions are mapped to the window first, so they can be compared even if the controls sit
    // in different parents.
    EXPECT_LT(left(w->B_Sair), left(w->ToolButton1));
    EXPECT_LT(left(w->ToolButton1), left(w->B_Imprime));
    const QHeaderView* header = w->cxGrid1->horizontalHeader();
    const char* headers[] = {"Empresa", "Data", "Chave", "Espécie", "Documento", "Descrição"};
    // Widths of the first five columns, which add up to 491. Of the window's 885 pixels that
    // leaves 394, and with 40 allowed for borders and the like the description column must be
    // wider than 354.
    const int widths[] = {76, 74, 69, 126, 146};
    ASSERT_EQ(w->DS_Inconsistencia->columnCount(), 6);
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(w->DS_Inconsistencia->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(),
                  headers[c]);
        EXPECT_EQ(w->DS_Inconsistencia->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
                  Qt::AlignCenter);
        if (c < 5) {
            EXPECT_EQ(header->sectionSize(c), widths[c]) << headers[c];
        }
    }
    // The description takes the rest of the grid.
    EXPECT_GT(header->sectionSize(5), 885 - 76 - 74 - 69 - 126 - 146 - 40);

    ASSERT_EQ(w->DS_Inconsistencia->rowCount(), 3);
    const char* first[] = {"1", "05/03/2025", "4501", "NFE SAIDA", "000123/0", "Conta não cadastrada 0"};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(w->DS_Inconsistencia->text(0, c).toStdString(), first[c]);
    EXPECT_EQ(w->footerText().toStdString(), "Total:3");
}

TEST_F(InconsistencyWindow, GridCellsAlignNumbersRightAndEndAtTheLastRow)
{
    fake.results[kInconsistencia] = rows(3);
    auto* w = app::application().create<TF_ProcessarContabilizacaoInconsistencia>();
    const auto* model = w->DS_Inconsistencia;
    const auto alignment = [&](int row, int column) {
        // The value is read back as Qt::Alignment, so the model has to store that type and not a
        // plain integer, or the comparison could fail.
        return model->data(model->index(row, column), Qt::TextAlignmentRole).value<Qt::Alignment>();
    };
    // Company and key are numbers, on the right; the rest on the left; all centred vertically.
    const Qt::Alignment expected[] = {Qt::AlignRight, Qt::AlignLeft, Qt::AlignRight,
                                      Qt::AlignLeft,  Qt::AlignLeft, Qt::AlignLeft};
    // Row 2 is the last of the three, so this also shows that the alignment holds up to the end of
    // the data.
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(alignment(2, c), expected[c] | Qt::AlignVCenter) << c;
    // The last row is there, whole in its tooltip; one past it and one past the last column are empty.
    EXPECT_EQ(model->text(2, 5).toStdString(), "Conta não cadastrada 2");
    EXPECT_EQ(model->data(model->index(2, 4), Qt::ToolTipRole).toString().toStdString(), "000123/2");
    // Rows count from 0, so with three rows index 3 is the first one outside, as 6 is for the
    // columns; -1 tests the lower end. Such a request must give a harmless answer, not an error.
    EXPECT_EQ(model->text(3, 0).toStdString(), "");
    EXPECT_EQ(model->text(0, 6).toStdString(), "");
    EXPECT_EQ(model->text(-1, 0).toStdString(), "");
    EXPECT_FALSE(model->headerData(6, Qt::Horizontal, Qt::DisplayRole).isValid());
    EXPECT_FALSE(model->headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());
}

TEST_F(InconsistencyWindow, ReopeningTheQueryRefreshesGridAndFooter)
{
    auto* w = app::application().create<TF_ProcessarContabilizacaoInconsistencia>();
    EXPECT_EQ(w->DS_Inconsistencia->rowCount(), 2);
    // New canned rows alone change nothing in the window. The query has to be closed and opened
    // again, and grid and footer must then follow by themselves, with no further call from the
    // test.
    fake.results[kInconsistencia] = rows(0);
    w->Q_Inconsistencia.Close();
    w->Q_Inconsistencia.Open();
    EXPECT_EQ(w->DS_Inconsistencia->rowCount(), 0);
    EXPECT_EQ(w->footerText().toStdString(), "Total:0");
}

TEST_F(InconsistencyWindow, AnUnreadableServerDateGoesToTheErrorEventAndLeavesThePeriodEmpty)
{
    // Without this entry the day cannot be read. Unlike a failure of the main query, this must not
    // stop the creation: the window still comes back with its rows.
    fake.results.erase(kSysdate); // the clock's statement returns no column
    auto* w = app::application().create<TF_ProcessarContabilizacaoInconsistencia>();
    ASSERT_NE(w, nullptr);
    // A full period takes two reads of the clock, yet only one error may reach the event.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(w->sEmpresaContabil.toStdString(), "NORDA ALIMENTOS S/A"); // set before the failure
    EXPECT_TRUE(w->sPeriodoContabil.isEmpty());
    EXPECT_EQ(w->DS_Inconsistencia->rowCount(), 2);
}

TEST_F(InconsistencyWindow, AFailingQueryFailsTheCreationAndTheAccountingBranchStillClears)
{
    // The blocks run; opening a query fails.
    struct Failing : FakeConnection {
        // Only open is overridden, so the blocks still run through the base class. The call is
        // logged before the throw, otherwise the failed query would be missing from the count
        // below.
        std::unique_ptr<db::Cursor> open(std::string_view sql, const db::Bindings& b) override
        {
            calls.push_back({std::string(sql), b, false});
            throw DatabaseError("ORA-00942: table or view does not exist");
        }
    } failing;
    database->setHandle(&failing);
    EXPECT_THROW(processAccountingError([] { ProcessarContabilizacaoInconsistencia(false); }), DatabaseError);
    // Recording, the window's main query and clearing. Company name and date are never asked for,
    // because the main query fails first and its error leaves the creation. The clearing comes
    // last although the error is on its way to the caller.
    ASSERT_EQ(failing.calls.size(), 3u);
    // The block is sent with a line break added at its end, so the comparison adds one too.
    EXPECT_EQ(failing.calls[0].sql, gravaInconsistenciaBlock() + "\n");
    EXPECT_EQ(failing.calls[1].sql, kInconsistencia);
    EXPECT_EQ(failing.calls[2].sql, zeraInconsistenciaBlock() + "\n");
    EXPECT_EQ(app::application().ownedCount(), 0u); // no window left behind
}

TEST_F(InconsistencyWindow, NoRowsNeverShowsTheWindow)
{
    fake.results[kInconsistencia] = rows(0);
    int shown = 0;
    QTimer poll;
    // Looks through the top-level windows by object name, so a window shown without being modal
    // counts as well. Closing it lets the test go on and fail on the count instead of waiting for
    // a user.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "F_ProcessarContabilizacaoInconsistencia" && w->isVisible()) {
                ++shown;
                w->close();
            }
    });
    poll.start(0);
    ProcessarContabilizacaoInconsistencia(false);
    // If no window opens, no event loop has run yet. This gives the timer its turn, so a window
    // left on screen would still be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, 0);
    // The window was created to find out whether there are rows, so it must also be gone again.
    EXPECT_EQ(app::application().ownedCount(), 0u);
}

TEST_F(InconsistencyWindow, UnattendedRunsWriteTheRowsInsteadOfWaitingForTheWindow)
{
    bool shown = false;
    QTimer poll;
    // Fires only if the call below enters an event loop, as a modal window would. Closing that
    // window keeps a failing run from hanging.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            shown = true;
            modal->close();
        }
    });
    poll.start(0);
    ::testing::internal::CaptureStderr();
    ProcessarContabilizacaoInconsistencia(true);
    const std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(shown);
    EXPECT_NE(written.find("Inconsistências Contábeis"), std::string::npos) << written;
    // The second of the two rows from SetUp: index 1 gives key 4502 and document 000123/1. Cells
    // are separated by tabs and the row ends with a line break.
    EXPECT_NE(written.find("1\t05/03/2025\t4502\tNFE SAIDA\t000123/1\tConta não cadastrada 1\n"), std::string::npos)
        << written;
    EXPECT_NE(written.find("Total:2\n"), std::string::npos) << written;
}
