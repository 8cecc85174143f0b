/*
 * Drives the search dialog through its modal loop against a fake database that answers by
 * statement text and records the calls. A test puts the expected statement and its rows into the
 * fake, gives run() a script of keystrokes and clicks, and then checks the value Open() returned
 * and the statements sent. The dialog is made once per test, and Open() may run on it several
 * times.
 */
#include "windowfixture.h"

#include "appframework/application.h"
#include "dbaccess/database.h"
#include "search/pesquisaglobal5.h"
#include "search/querymodel.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace r206;
using namespace r206::search;
using db::ColumnType;
using db::testing::Result;
using fixtures::statement;

namespace {

// ROWID is selected first, so it takes result field 1 and grid column 0; Codigo and Nome follow as
// fields 2 and 3.
const std::string kSql = "select ROWID, CODIGO \"Codigo\", NOME \"Nome\" from clientes";
// The statement as it stands after opening without an order: index 3 is the WHERE marker and index
// 4 the ORDER BY marker, so a condition inserted at 4 falls between them.
const std::vector<std::string> kOpened{"SELECT * FROM (", kSql, ")", "/* Clausula WHERE */", "/* Clausula ORDER BY */"};

std::vector<std::string> with(std::vector<std::string> lines, std::size_t at, const std::string& line)
{
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), line);
    return lines;
}

Result clientes(std::vector<std::pair<int, std::string>> rows)
{
    Result r{{{"ROWID", ColumnType::Text}, {"Codigo", ColumnType::Number}, {"Nome", ColumnType::Text}}, {}};
    int n = 0;
    for (auto& [codigo, nome] : rows)
        r.rows.push_back({Variant("AAA" + std::to_string(++n)), Variant(std::int64_t{codigo}), Variant(nome)});
    return r;
}

const Result kThree = clientes({{10, "Ana"}, {20, "Bento d'Avila"}, {30, "Caio"}});

struct SearchDialog : fixtures::WindowFixture {
    TF_PesquisaGlobal5* dialog = nullptr;

    void SetUp() override
    {
        WindowFixture::SetUp();
        dialog = app::application().create<TF_PesquisaGlobal5>();
        // Only the opening statement is answered here; a test that needs rows from a search or an
        // order adds its own entries.
        fake.results[statement(kOpened)] = kThree;
    }

    /// Opens the dialog and runs `script` inside its modal loop; a dialog the script leaves
    /// open is cancelled (and noted).
    Variant run(const std::function<void()>& script, int resultField = 2, int defaultField = 1, int defaultOperator = 1,
                pgStyle style = pgWordSearch, const std::string& order = "")
    {
        // Without further arguments the result is field 2 (Codigo), and the lists start at
        // "Codigo" and "Iniciado".
        return runModal(dialog, script,
                        [&] { return dialog->Open(kSql, resultField, defaultField, defaultOperator, style, order); });
    }

    // The key is sent to the box itself, so it works wherever an earlier search has left the
    // focus.
    void typeAndEnter(const QString& word)
    {
        dialog->Word_Search->setText(word);
        QTest::keyClick(dialog->Word_Search, Qt::Key_Return);
    }

    QStringList fieldList() const
    {
        QStringList items;
        for (int i = 0; i < dialog->ComboBox1->count(); ++i)
            items << dialog->ComboBox1->itemText(i);
        return items;
    }

    // Counts the hidden ROWID column: 1 is Codigo, 2 is Nome.
    void clickTitle(int column) { WindowFixture::clickTitle(dialog->DBGrid1, column); }
};

} // namespace

TEST_F(SearchDialog, OpenShowsTheRowsWithoutRowIdAndReturnsTheChosenColumn)
{
    bool checked = false;
    const Variant chosen = run([&] {
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->windowTitle(), "Pesquisa ");
        EXPECT_EQ(fieldList(), (QStringList{"Codigo", "Nome"}));
        EXPECT_EQ(dialog->ComboBox1->currentText(), "Codigo");
        EXPECT_EQ(dialog->ComboBox2->currentText(), "Iniciado");
        EXPECT_TRUE(dialog->DBGrid1->isColumnHidden(0));
        EXPECT_FALSE(dialog->DBGrid1->isColumnHidden(1));
        EXPECT_EQ(dialog->DS_Query->rowCount(), 3);
        EXPECT_EQ(dialog->currentRow(), 0);
        EXPECT_TRUE(dialog->Panel1->isVisible());
        EXPECT_EQ(dialog->focusWidget(), dialog->Word_Search);
        // Row 1, on the Nome cell: the result is still 20, since the result field decides and not
        // the cell.
        dialog->DBGrid1->setCurrentIndex(dialog->DS_Query->index(1, 2));
        dialog->B_OK->click();
        checked = true;
    });
    EXPECT_TRUE(checked);
    EXPECT_FALSE(leftOpen);
    EXPECT_EQ(chosen, Variant(std::int64_t{20}));
    ASSERT_EQ(fake.calls.size(), 1u);
    EXPECT_EQ(fake.calls[0].sql, statement(kOpened));
    EXPECT_FALSE(dialog->Query.Active());
    EXPECT_EQ(dialog->DS_Query->rowCount(), 0);
}

TEST_F(SearchDialog, ResultFieldCountsASelectedRowId)
{
    const Variant rowid = run([&] { dialog->B_OK->click(); }, 1);
    EXPECT_EQ(rowid, Variant("AAA1"));
}

TEST_F(SearchDialog, OrderFieldAddsTheOrderLine)
{
    const auto ordered = statement(
        {"SELECT * FROM (", kSql, ")", "/* Clausula WHERE */", "/* Clausula ORDER BY */", "ORDER BY \"Nome\""});
    fake.results[ordered] = kThree;
    // The script does nothing, so run() cancels the dialog; the blanks around the name are gone
    // from the expected order line.
    run([] {}, 2, 1, 1, pgWordSearch, " Nome ");
    ASSERT_EQ(fake.calls.size(), 1u);
    EXPECT_EQ(fake.calls[0].sql, ordered);
}

TEST_F(SearchDialog, ASearchWordWithAQuoteIsSentAsALiteralAndOneRowClosesTheDialog)
{
    // RadioIdentico compares without Upper, the operator "Contendo" puts a % on both sides, and
    // the quote in the word is doubled for the SQL literal.
    const auto searched = statement(with(kOpened, 4, "WHERE \"Nome\" LIKE '%d''Avila%'"));
    fake.results[searched] = clientes({{20, "Bento d'Avila"}});
    const Variant chosen = run(
        [&] {
            dialog->RadioIdentico->setChecked(true);
            EXPECT_EQ(dialog->ComboBox1->currentText(), "Nome");
            EXPECT_EQ(dialog->ComboBox2->currentText(), "Contendo");
            typeAndEnter("d'Avila");
        },
        2, 3, 3);
    EXPECT_FALSE(leftOpen);
    // No button was pressed: the single row found was taken as the choice.
    EXPECT_EQ(chosen, Variant(std::int64_t{20}));
    ASSERT_EQ(fake.calls.size(), 2u);
    EXPECT_EQ(fake.calls[1].sql, searched);
    EXPECT_TRUE(errors.empty());
}

TEST_F(SearchDialog, TwoSearchesLeaveOneWhereLineAndNoRowPutsTheFocusInTheGrid)
{
    const Variant chosen = run([&] {
        // No rows are registered for either search, so both come back empty and the dialog stays
        // open.
        typeAndEnter("x");
        typeAndEnter("ação");
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->DS_Query->rowCount(), 0);
        EXPECT_EQ(dialog->focusWidget(), dialog->DBGrid1);
        QTest::keyClick(dialog->DBGrid1, Qt::Key_Escape);
    });
    EXPECT_FALSE(leftOpen);
    EXPECT_TRUE(chosen.isNull());
    ASSERT_EQ(fake.calls.size(), 3u);
    EXPECT_EQ(fake.calls[1].sql, statement(with(kOpened, 4, "WHERE Upper(\"Codigo\") LIKE 'X%'")));
    // The condition for "x" is gone, not joined with AND; in the new word the accented letters
    // keep their case.
    EXPECT_EQ(fake.calls[2].sql, statement(with(kOpened, 4, "WHERE Upper(\"Codigo\") LIKE 'AçãO%'")));
}

TEST_F(SearchDialog, OrderThenSearchKeepsTheOrderAndSeveralRowsEndSilently)
{
    auto ordered = kOpened;
    ordered.push_back("ORDER BY \"Nome\"");
    // The condition goes in at 4, ahead of the ORDER BY marker and of the order line that the
    // title click has already added.
    const auto both = with(ordered, 4, "WHERE Lower(\"Codigo\") >= '2'");
    fake.results[statement(ordered)] = kThree;
    fake.results[statement(both)] = clientes({{20, "Bento"}, {30, "Caio"}});
    run([&] {
        clickTitle(2);
        // Moves to the last row, so that the check for row 0 below proves the search went back to
        // the top.
        dialog->DBGrid1->setCurrentIndex(dialog->DS_Query->index(2, 2));
        dialog->RadioMinuscula->setChecked(true);
        dialog->ComboBox2->setCurrentIndex(7); // ">="
        dialog->Word_Search->setFocus();
        typeAndEnter("2");
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->DS_Query->rowCount(), 2);
        EXPECT_EQ(dialog->currentRow(), 0);
        EXPECT_EQ(dialog->focusWidget(), dialog->Word_Search);
        // A title click now keeps the filter.
        clickTitle(1);
        dialog->B_Cancela->click();
    });
    EXPECT_FALSE(leftOpen);
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(fake.calls.size(), 4u);
    EXPECT_EQ(fake.calls[1].sql, statement(ordered));
    EXPECT_EQ(fake.calls[2].sql, statement(both));
    // The second title click swaps the last line only; the WHERE line stays.
    auto reordered = both;
    reordered.back() = "ORDER BY \"Codigo\"";
    EXPECT_EQ(fake.calls[3].sql, statement(reordered));
}

TEST_F(SearchDialog, OkOnAnEmptyGridGivesNull)
{
    fake.results[statement(kOpened)] = clientes({});
    const Variant chosen = run([&] {
        EXPECT_EQ(dialog->DS_Query->rowCount(), 0);
        QTest::keyClick(dialog->DBGrid1, Qt::Key_Return);
    });
    EXPECT_FALSE(leftOpen);
    EXPECT_TRUE(chosen.isNull());
}

TEST_F(SearchDialog, CancelEscAndCloseGiveNull)
{
    // The same dialog is opened anew for each way, so a way that left something behind could upset
    // the next.
    const std::vector<std::function<void()>> ways{
        [&] { dialog->B_Cancela->click(); },
        [&] { QTest::keyClick(dialog->Word_Search, Qt::Key_Escape); },
        [&] { QTest::keyClick(dialog->ComboBox2, Qt::Key_Escape); },
        [&] { dialog->close(); },
    };
    for (const auto& way : ways) {
        EXPECT_TRUE(run(way).isNull());
        EXPECT_FALSE(leftOpen);
    }
}

TEST_F(SearchDialog, EnterElsewhereAndDoubleClickConfirm)
{
    // In the word box Enter searches; in the grid, ComboBox1 and RadioIdentico it confirms. The
    // expected 10 is the first row, which is current after opening.
    const std::vector<std::function<void()>> ways{
        [&] { QTest::keyClick(dialog->DBGrid1, Qt::Key_Return); },
        [&] { QTest::keyClick(dialog->ComboBox1, Qt::Key_Enter, Qt::KeypadModifier); },
        [&] { QTest::keyClick(dialog->RadioIdentico, Qt::Key_Return); },
        [&] { QTest::mouseDClick(dialog->DBGrid1->viewport(), Qt::LeftButton, {}, QPoint(60, 5)); },
    };
    for (const auto& way : ways) {
        EXPECT_EQ(run(way), Variant(std::int64_t{10}));
        EXPECT_FALSE(leftOpen);
    }
}

TEST_F(SearchDialog, F3SearchesWithTheButtonDisabledButNotInTheSingleStyle)
{
    // An empty word with the operator "Iniciado" leaves just the %.
    const auto everything = statement(with(kOpened, 4, "WHERE Upper(\"Codigo\") LIKE '%'"));
    fake.results[everything] = kThree;
    run([&] {
        dialog->Word_Search->clear();
        EXPECT_FALSE(dialog->B_Localiza->isEnabled());
        // The search runs though the button is off, as the second call checked below shows.
        QTest::keyClick(dialog->DBGrid1, Qt::Key_F3);
        dialog->Word_Search->setText("a");
        EXPECT_TRUE(dialog->B_Localiza->isEnabled());
    });
    ASSERT_EQ(fake.calls.size(), 2u);
    EXPECT_EQ(fake.calls[1].sql, everything);

    fake.calls.clear();
    const Variant chosen = run(
        [&] {
            EXPECT_FALSE(dialog->Panel1->isVisible());
            EXPECT_FALSE(dialog->B_Localiza->isVisible());
            EXPECT_EQ(dialog->focusWidget(), dialog->DBGrid1);
            QTest::keyClick(dialog->DBGrid1, Qt::Key_F3);
            QTest::keyClick(dialog->DBGrid1, Qt::Key_Return);
        },
        3, 1, 1, pgSingle);
    // Only the opening is counted: in this style F3 sent nothing.
    EXPECT_EQ(fake.calls.size(), 1u);
    EXPECT_EQ(chosen, Variant("Ana"));
}

TEST_F(SearchDialog, AFailedSearchGoesToTheErrorHandlerAndLeavesTheDialogOpen)
{
    run([&] {
        // Set inside the script, so the opening query has already succeeded.
        fake.failWith = "ORA-01722: invalid number";
        dialog->ComboBox2->setCurrentIndex(3); // "="
        typeAndEnter("abc");
        EXPECT_EQ(errors, std::vector<std::string>{"ORA-01722: invalid number"});
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->DS_Query->rowCount(), 0);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        // The failed condition stays in the statement; only the rows are gone.
        EXPECT_EQ(dialog->Query.SQL()[4], "WHERE Upper(\"Codigo\") = 'ABC'");
        fake.failWith.clear();
        dialog->B_OK->click();
    });
    EXPECT_FALSE(leftOpen);
}

TEST_F(SearchDialog, AnErrorOpeningTheCallersQueryRaisesBeforeTheDialogShows)
{
    fake.failWith = "ORA-00942: table or view does not exist";
    bool shown = false;
    // If the dialog were shown, this would fire inside its modal loop, note the fact and close it,
    // so the test would fail instead of hanging.
    QTimer::singleShot(0, dialog, [&] {
        shown = dialog->isVisible();
        dialog->done(QDialog::Rejected);
    });
    EXPECT_THROW(dialog->Open(kSql, 1, 1, 1, pgWordSearch, ""), DatabaseError);
    // Lets the timer run now that Open() has thrown; without this, shown would stay false without
    // ever having been tested.
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown);
}

TEST_F(SearchDialog, TheWordAndTheCaseOptionStayFromOneCallToTheNext)
{
    run([&] {
        dialog->Word_Search->setText("Bento");
        dialog->RadioMinuscula->setChecked(true);
        // Changed to show that this choice does not last: the next Open() sets the operator from
        // its argument, 1, which is "Iniciado".
        dialog->ComboBox2->setCurrentIndex(4);
    });
    run([&] {
        EXPECT_EQ(dialog->Word_Search->text(), "Bento");
        // The kept word comes back selected, so that typing replaces it.
        EXPECT_EQ(dialog->Word_Search->selectedText(), "Bento");
        EXPECT_TRUE(dialog->RadioMinuscula->isChecked());
        EXPECT_EQ(dialog->ComboBox2->currentText(), "Iniciado");
        EXPECT_TRUE(dialog->B_Localiza->isEnabled());
    });
}

TEST_F(SearchDialog, Screenshot)
{
    run([&] {
        dialog->Word_Search->setText("ben");
        const QImage image = dialog->grab().toImage();
        EXPECT_EQ(image.size(), dialog->size() * image.devicePixelRatio());
        EXPECT_TRUE(image.save("pesquisaglobal5.png"));
    });
}
