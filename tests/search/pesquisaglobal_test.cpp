// The two older search dialogs on canned rows: the first dialog's bound WordSearch parameter,
// its match modes, alternating title order and Results; the second as a variation of the
// word-search dialog.

#include "windowfixture.h"

#include "appframework/application.h"
#include "appframework/messages.h"
#include "dbaccess/database.h"
#include "search/pesquisaglobal.h"
#include "search/pesquisaglobal2.h"
#include "search/querymodel.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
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

namespace {

// The word reaches this query as the bound parameter WordSearch, so the text stays the same
// whatever is typed and one canned key serves every word.
const std::string kFirstSql =
    "select codigo \"CODIGO\", nome \"NOME\" from clientes where upper(nome) like :WordSearch";

Result clientes(std::vector<std::pair<int, std::string>> rows, const char* first = "CODIGO")
{
    Result r{{{first, ColumnType::Number}, {"NOME", ColumnType::Text}}, {}};
    for (auto& [codigo, nome] : rows)
        r.rows.push_back({Variant(std::int64_t{codigo}), Variant(nome)});
    return r;
}

const Result kTwo = clientes({{10, "Ana"}, {20, "Bento"}});

using Fixture = fixtures::RecordingFixture;

// Sets up the first dialog with a query of two fields and a bound word. Its settings are plain
// members that stay as they are between calls, so a test changes them directly before run().
struct FirstDialog : Fixture {
    TF_PesquisaGlobal* dialog = nullptr;

    void SetUp() override
    {
        Fixture::SetUp();
        dialog = app::application().create<TF_PesquisaGlobal>();
        dialog->Query.SQL().setText(kFirstSql);
        // Counted from 1, so the call returns NOME, the second field.
        dialog->ResultField = 2;
        dialog->WordSearch = true;
        // The dialog's query text ends with a line break that the constant lacks, so the key has
        // to carry it.
        fake.results[kFirstSql + "\n"] = kTwo;
    }

    // Gives the result field of the chosen row, or a null Variant when the dialog is cancelled.
    Variant run(const std::function<void()>& script)
    {
        return runModal(dialog, script, [this] { return dialog->Open(); });
    }

    std::string lastPattern() const
    {
        const auto& b = fake.calls.back().bindings;
        return b.empty() ? "<none>" : b.front().value.toString();
    }
};

} // namespace

TEST_F(FirstDialog, OpensWithEveryRowAndReturnsTheChosenRowsColumns)
{
    // The word is set before the call to show that opening clears it: the edit is empty, and the
    // pattern bound on opening is "%%", which lets every name through.
    dialog->Word_Search->setText("left over");
    const Variant chosen = run([&] {
        EXPECT_EQ(dialog->windowTitle(), "Pesquisa ");
        EXPECT_EQ(dialog->Word_Search->text(), "");
        EXPECT_TRUE(dialog->Panel1->isVisible());
        EXPECT_TRUE(dialog->Pesquisar1->isEnabled());
        EXPECT_EQ(dialog->focusWidget(), dialog->Word_Search);
        EXPECT_EQ(dialog->DS_Query->rowCount(), 2);
        // Row 1 is Bento. Return on the grid confirms it, the call gives his name and Results
        // keeps both fields, 20 and Bento.
        dialog->DBGrid1->setCurrentIndex(dialog->DS_Query->index(1, 0));
        QTest::keyClick(dialog->DBGrid1, Qt::Key_Return);
    });
    EXPECT_FALSE(leftOpen);
    EXPECT_EQ(chosen, Variant("Bento"));
    EXPECT_EQ(dialog->Results, (std::vector<Variant>{Variant(std::int64_t{20}), Variant("Bento")}));
    EXPECT_EQ(dialog->GetResults(1), Variant(std::int64_t{20}));
    // GetResults counts from 1, so with two fields the range is 1 to 2, and both 3 and 0 throw.
    EXPECT_THROW(dialog->GetResults(3), Error);
    EXPECT_THROW(dialog->GetResults(0), Error);
    // One statement in all: the opening already binds the empty word, so no second search follows
    // on show.
    ASSERT_EQ(fake.calls.size(), 1u);
    EXPECT_EQ(fake.calls[0].sql, kFirstSql + "\n"); // the word is never in the text
    EXPECT_EQ(lastPattern(), "%%");

    // A cancelled call leaves the previous row's values.
    EXPECT_TRUE(run([&] { dialog->B_Cancela->click(); }).isNull());
    EXPECT_EQ(dialog->GetResults(2), Variant("Bento"));
    EXPECT_FALSE(dialog->Query.Active());
}

// Each mode places the percent signs in its own way: on both sides, at the end, or at the start.
// The word is trimmed and put in capitals for ASCII letters alone, so " joão " gives "JOãO%" with
// its small ã. A quote in the word stays as typed, because it travels in the bound value and not
// in the text.
TEST_F(FirstDialog, TheMatchModeShapesTheBoundPattern)
{
    run([&] {
        const struct {
            QRadioButton* mode;
            const char* word;
            const char* pattern;
        } cases[] = {
            {dialog->RadioButton1, "bento", "%BENTO%"},
            {dialog->RadioButton2, " joão ", "JOãO%"},
            {dialog->RadioButton3, "d'Avila", "%D'AVILA"},
            {dialog->RadioButton1, "x' or '1'='1", "%X' OR '1'='1%"},
        };
        for (const auto& c : cases) {
            // Choosing a mode sends nothing by itself here; the Return below starts the search,
            // after which the grid takes the focus.
            c.mode->setChecked(true);
            dialog->Word_Search->setText(QString::fromUtf8(c.word));
            QTest::keyClick(dialog->Word_Search, Qt::Key_Return);
            EXPECT_EQ(lastPattern(), c.pattern);
            EXPECT_EQ(fake.calls.back().sql, kFirstSql + "\n");
            EXPECT_TRUE(dialog->isVisible()); // no automatic confirmation
            EXPECT_EQ(dialog->focusWidget(), dialog->DBGrid1);
        }
    });
    EXPECT_TRUE(leftOpen);
}

// The query has one blank before where. The first click leaves two and orders ascending, the
// second three and descending, the third four and ascending again. The filter keeps its place
// before the order, and the bound word has to survive each change of the text.
TEST_F(FirstDialog, TitleClicksAlternateAndKeepTheFilterAndTheBoundWord)
{
    // Each click rebuilds the text from the part before where, so one blank gathers there.
    auto ordered = [](int blanks, const char* direction) {
        // Builds the exact text expected after a click. The comment behind the direction is part
        // of the statement, so it has to match as well.
        return "select codigo \"CODIGO\", nome \"NOME\" from clientes"
               + std::string(static_cast<std::size_t>(blanks), ' ')
               + "where upper(nome) like :WordSearch order by \"NOME\"" + direction + "\n";
    };
    const std::string expected[] = {ordered(2, " ASC /* ORDER ASC */"), ordered(3, " DESC /* ORDER DESC */"),
                                    ordered(4, " ASC /* ORDER ASC */")};
    for (const auto& text : expected)
        fake.results[text] = kTwo;
    run([&] {
        dialog->Word_Search->setText("n");
        QTest::keyClick(dialog->Word_Search, Qt::Key_Return);
        for (const std::string& text : expected) {
            // Title 1 is NOME, which the order refers to by its quoted name.
            clickTitle(dialog->DBGrid1, 1);
            EXPECT_EQ(fake.calls.back().sql, text);
            EXPECT_EQ(lastPattern(), "%N%");
            EXPECT_EQ(dialog->DS_Query->rowCount(), 2);
        }
        EXPECT_TRUE(errors.empty());
        EXPECT_TRUE(messages->shown().empty());
    });
}

TEST_F(FirstDialog, AFailingOrderSaysErroNoFiltroAndGoesBack)
{
    run([&] {
        // Taken after the opening, so the two statements counted below are the failed order and
        // the return to the old text.
        const std::size_t before = fake.calls.size();
        fake.failWith = "ORA-00904: invalid identifier";
        // The fake fails every statement: the message, then the old text is opened again (and
        // fails too, reaching the error handler).
        clickTitle(dialog->DBGrid1, 0);
        ASSERT_EQ(messages->shown().size(), 1u);
        EXPECT_EQ(messages->shown()[0].text, "Erro no filtro!");
        EXPECT_EQ(messages->shown()[0].kind, app::MessageKind::Error);
        ASSERT_EQ(fake.calls.size(), before + 2);
        EXPECT_EQ(fake.calls.back().sql, kFirstSql + "\n");
        EXPECT_EQ(dialog->Query.SQL().text(), kFirstSql + "\n");
        // The wait cursor must be gone on the failing path too, or it would stay over the whole
        // application.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        fake.failWith.clear();
    });
}

// Without WordSearch the query is opened as it stands, with no parameter to bind, and the panel
// and its menu action are out of use.
TEST_F(FirstDialog, WithoutWordSearchThePanelIsHiddenAndAMissingParameterFails)
{
    dialog->WordSearch = false;
    dialog->Query.SQL().setText("select codigo \"CODIGO\", nome \"NOME\" from clientes");
    fake.results["select codigo \"CODIGO\", nome \"NOME\" from clientes\n"] = kTwo;
    const Variant chosen = run([&] {
        EXPECT_FALSE(dialog->Panel1->isVisible());
        EXPECT_FALSE(dialog->Pesquisar1->isEnabled());
        QTest::keyClick(dialog->DBGrid1, Qt::Key_F3); // does nothing
        dialog->B_OK->click();
    });
    EXPECT_EQ(chosen, Variant("Ana"));
    // The single call is the opening, which shows that F3 sent nothing while the action was
    // disabled.
    EXPECT_EQ(fake.calls.size(), 1u);

    // WordSearch on a query without the parameter: the error reaches the handler on show,
    // the dialog stays open with an empty grid.
    dialog->WordSearch = true;
    run([&] {
        EXPECT_EQ(errors.size(), 1u);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->DS_Query->rowCount(), 0);
    });
}

TEST_F(FirstDialog, Screenshot)
{
    run([&] {
        dialog->Word_Search->setText("ben");
        const QImage image = dialog->grab().toImage();
        EXPECT_EQ(image.size(), dialog->size() * image.devicePixelRatio());
        EXPECT_TRUE(image.save("pesquisaglobal.png"));
    });
}

// --- The second dialog ---------------------------------------------------------------------

namespace {

// ROWID comes first, which makes CODIGO field 2 and NOME field 3 for the result field.
const std::string kSecondSql = "select ROWID, CODIGO \"CODIGO\", NOME \"NOME\" from clientes";

// Builds the text sent by the second dialog, which is matched in full. A condition goes on its own
// line between the two markers; with none, no line is added, so the opening statement has the
// markers next to each other.
std::string wrapped(const std::string& where = "")
{
    std::string text = "SELECT * FROM (\n" + kSecondSql + "\n)\n/* Clausula WHERE */\n";
    if (!where.empty())
        text += where + "\n";
    return text + "/* Clausula ORDER BY */\n";
}

// The row ids are made from the code, AA10 for 10, so a returned value tells which row and which
// field it came from.
Result withRowId(std::vector<std::pair<int, std::string>> rows)
{
    Result r{{{"ROWID", ColumnType::Text}, {"CODIGO", ColumnType::Number}, {"NOME", ColumnType::Text}}, {}};
    for (auto& [codigo, nome] : rows)
        r.rows.push_back({Variant("AA" + std::to_string(codigo)), Variant(std::int64_t{codigo}), Variant(nome)});
    return r;
}

// The second dialog takes its query and settings as arguments of Open, so there is nothing to set
// on it beforehand. Just the opening statement is canned here; a test that searches adds its own.
struct SecondDialog : Fixture {
    TF_PesquisaGlobal2* dialog = nullptr;

    void SetUp() override
    {
        Fixture::SetUp();
        dialog = app::application().create<TF_PesquisaGlobal2>();
        fake.results[wrapped()] = withRowId({{10, "Ana"}, {20, "Bento"}});
    }

    // The result field counts from 1 with ROWID included: 1 gives AA10 for the first row, 2 its
    // code and 3 its name.
    Variant run(const std::function<void()>& script, int resultField = 2, pgStyle style = pgWordSearch)
    {
        return runModal(dialog, script, [&] { return dialog->Open(kSecondSql, resultField, 3, 1, style); });
    }
};

} // namespace

TEST_F(SecondDialog, ItsDifferencesFromTheWordSearchDialog)
{
    const std::string one = wrapped("WHERE Upper(\"NOME\") LIKE '%BENTO%'");
    fake.results[one] = withRowId({{20, "Bento"}});
    // The script presses Return twice with different effects: in the panel it searches and moves
    // the focus to the grid, and on the grid it confirms. One row being left is not enough to
    // close this dialog.
    const Variant chosen = run([&] {
        EXPECT_EQ(dialog->objectName(), "F_PesquisaGlobal2");
        EXPECT_EQ(dialog->size(), QSize(705, 440));
        // ROWID is shown and offered; Contendo comes first.
        EXPECT_FALSE(dialog->DBGrid1->isColumnHidden(0));
        EXPECT_EQ(dialog->ComboBox1->count(), 3);
        EXPECT_EQ(dialog->ComboBox1->currentText(), "NOME");
        EXPECT_EQ(dialog->ComboBox2->currentText(), "Contendo");
        EXPECT_EQ(dialog->ComboBox2->itemText(1), "Iniciado");
        // The search button sits in the panel and is always enabled.
        EXPECT_EQ(dialog->B_Pesquisa->objectName(), "B_Pesquisa");
        EXPECT_EQ(dialog->B_Pesquisa->text(), "&Pesquisar");
        EXPECT_TRUE(dialog->Panel1->isAncestorOf(dialog->B_Pesquisa));
        // The menu text may carry a shortcut after a tab, so the part before the tab is compared.
        EXPECT_EQ(dialog->Pesquisar1->text().section(QLatin1Char('\t'), 0, 0), "&Pesquisar");
        dialog->Word_Search->clear();
        EXPECT_TRUE(dialog->B_Pesquisa->isEnabled());
        // One row left does not confirm; Enter in any control of the panel searches.
        dialog->Word_Search->setText("bento");
        QTest::keyClick(dialog->RadioMinuscula, Qt::Key_Return);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->DS_Query->rowCount(), 1);
        EXPECT_EQ(dialog->focusWidget(), dialog->DBGrid1);
        QTest::keyClick(dialog->DBGrid1, Qt::Key_Return);
    });
    EXPECT_FALSE(leftOpen);
    EXPECT_EQ(chosen, Variant(std::int64_t{20}));
    EXPECT_EQ(fake.calls.back().sql, one);
}

// In Qt a context menu event that a child ignores goes on to its parent, which lets one menu serve
// the panel. An edit normally answers with its own menu, so Word_Search is checked separately.
TEST_F(SecondDialog, TheSearchMenuBelongsToTheWholeSearchPanel)
{
    // A context menu asked for anywhere in the search panel is the search menu; on the grid
    // it is the grid's.
    run([&] {
        const struct {
            QWidget* widget;
            QMenu* menu;
        } cases[] = {
            {dialog->Panel1, dialog->PopupMenu2},
            {dialog->RadioMaiuscula, dialog->PopupMenu2},
            {dialog->RadioIdentico, dialog->PopupMenu2},
            {dialog->Word_Search, dialog->PopupMenu2},
            {dialog->DBGrid1->viewport(), dialog->PopupMenu1},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.widget->objectName().toStdString());
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), c.widget->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(c.widget, &event);
            EXPECT_TRUE(c.menu->isVisible());
            EXPECT_FALSE((c.menu == dialog->PopupMenu1 ? dialog->PopupMenu2 : dialog->PopupMenu1)->isVisible());
            // Hidden before the next case, which would otherwise find a menu left over from this
            // one.
            c.menu->hide();
        }
        dialog->B_Cancela->click();
    });
}

TEST_F(SecondDialog, SeveralRowsDoNotEndTheActionAndTheSingleStyleHidesThePanel)
{
    // Both names contain an N, so the search leaves two rows and the first is still the current
    // one when OK is clicked.
    const std::string two = wrapped("WHERE Upper(\"NOME\") LIKE '%N%'");
    fake.results[two] = withRowId({{10, "Ana"}, {20, "Bento"}});
    const Variant chosen = run(
        [&] {
            dialog->Word_Search->setText("n");
            QTest::keyClick(dialog->ComboBox2, Qt::Key_Return);
            EXPECT_EQ(dialog->focusWidget(), dialog->DBGrid1); // the focus move was not skipped
            dialog->B_OK->click();
        },
        1);
    // Field 1 of the first row, its ROWID.
    EXPECT_EQ(chosen, Variant("AA10"));

    // In the single style there is no panel to search from, so the rows of the opening are the
    // ones on offer and OK takes the first. Its field 3 is the name.
    const Variant single = run(
        [&] {
            EXPECT_FALSE(dialog->Panel1->isVisible());
            EXPECT_FALSE(dialog->Pesquisar1->isEnabled());
            dialog->B_OK->click();
        },
        3, pgSingle);
    EXPECT_EQ(single, Variant("Ana"));
}

TEST_F(SecondDialog, Screenshot)
{
    run([&] {
        dialog->Word_Search->setText("ben");
        const QImage image = dialog->grab().toImage();
        // Compared in device pixels, as the grabbed image is larger than the dialog's logical size
        // on a scaled screen.
        EXPECT_EQ(image.size(), dialog->size() * image.devicePixelRatio());
        EXPECT_TRUE(image.save("pesquisaglobal2.png"));
    });
}
