// The multi-selection search dialog on canned rows: the statement it sends, the three shapes
// of the returned list, the marks, the active / inactive filter and its message, the search
// on show, the colours of the rows.

#include "windowfixture.h"

#include "appframework/application.h"
#include "appframework/messages.h"
#include "dbaccess/database.h"
#include "search/markgrid.h"
#include "search/pesquisaglobal5report.h"
#include "search/querymodel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

using namespace r206;
using namespace r206::search;
using db::ColumnType;
using db::testing::Result;
using fixtures::statement;

namespace {

using List = std::optional<std::vector<std::string>>;

// The select list fixes the row layout used below: SEL is field 0, CODIGO 1, NOME 2 and ATIVO 3.
// SEL arrives as 0, an unticked row. The presence of ATIVO decides whether the panel with the
// active and inactive boxes is shown; the test that puts SITUACAO in its place checks the other
// case.
const std::string kSql = "select 0 sel, codigo \"CODIGO\", nome \"NOME\", ativo from clientes";

// Canned rows are keyed by the whole statement, so these lines must match what the dialog sends
// down to the blanks, such as the two before FROM and the one after T. The two marker lines fix
// where later clauses go.
std::vector<std::string> base(const std::string& sql)
{
    return {"SELECT T.*  FROM (", sql, ") T ", "/* Clausula WHERE */", "/* Clausula ORDER BY */"};
}

// The statement of a search: the WHERE line after its marker and the active line at the end.
std::string searched(const std::string& sql, const std::string& where, std::optional<std::string> active)
{
    auto lines = base(sql);
    // In the base lines index 3 is the WHERE marker and index 4 the ORDER BY marker, so the new
    // line lands between the two.
    lines.insert(lines.begin() + 4, where);
    // Three states differ here: a text such as AND ATIVO = 1 adds that line, an empty string adds
    // an empty line, which is what the dialog sends with both boxes ticked, and nullopt adds no
    // line, for a query without the ATIVO field.
    if (active)
        lines.push_back(*active);
    return statement(lines);
}

// Each tuple is codigo, nome and ativo. SEL is filled with 0, so a mark seen in a test was set by
// the dialog unless the test itself overwrote field 0.
Result clientes(std::vector<std::tuple<int, std::string, int>> rows)
{
    Result r{{{"SEL", ColumnType::Number},
              {"CODIGO", ColumnType::Number},
              {"NOME", ColumnType::Text},
              {"ATIVO", ColumnType::Number}},
             {}};
    for (auto& [codigo, nome, ativo] : rows)
        r.rows.push_back(
            {Variant(std::int64_t{0}), Variant(std::int64_t{codigo}), Variant(nome), Variant(std::int64_t{ativo})});
    return r;
}

// Bento, in row 1, is the one inactive client. Filtering on actives therefore leaves two rows and
// moves Caio from row 2 to row 1, which matters wherever a script picks a row by its number.
const Result kThree = clientes({{10, "Ana", 1}, {20, "Bento", 0}, {30, "Caio", 1}});

// Creates a fresh dialog for each test and cans the statements of an ordinary call. A test may
// call run() several times on the same dialog, so what it keeps between calls, such as the search
// word, and what it resets can be checked too.
struct MultiSelection : fixtures::RecordingFixture {
    TF_PesquisaGlobal5Report* dialog = nullptr;

    void SetUp() override
    {
        RecordingFixture::SetUp();
        dialog = app::application().create<TF_PesquisaGlobal5Report>();
        // Unfiltered, and the search on show: the word empty, Contendo on NOME (DefaultField 2
        // of SEL-less list "CODIGO", "NOME"), actives only.
        fake.results[statement(base(kSql))] = kThree;
        fake.results[searched(kSql, "WHERE Upper(\"NOME\") LIKE '%%'", "AND ATIVO = 1")] = clientes(
            {{10, "Ana", 1}, {30, "Caio", 1}});
        // Both boxes ticked: the empty last argument still adds its line, so this key differs from
        // the previous one in its final line alone.
        fake.results[searched(kSql, "WHERE Upper(\"NOME\") LIKE '%%'", "")] = kThree;
    }

    // Opens the dialog and runs the script while it is up. The result is nullopt after a cancel or
    // a failed opening, and a list, possibly an empty one, after a confirmation.
    List run(const std::function<void()>& script, bool multiple = true, const std::string& sql = kSql)
    {
        // Open puts the parameters back to their defaults, so both are set again here; without
        // this a second run() in the same test would open with an empty Sql.
        dialog->parametrosPesquisa.Sql = sql;
        dialog->parametrosPesquisa.utilizaMultiplasSelecao = multiple;
        return runModal(dialog, script, [this] { return dialog->Open(); });
    }

    // Reads one field of the rows counted by the model so far, from the model and not from the
    // grid, so hidden columns can be read too. Field 0 gives the marks as "0" or "1", and an empty
    // string for a null mark.
    std::vector<std::string> column(int field) const
    {
        std::vector<std::string> out;
        for (int row = 0; row < dialog->DS_Query->rowCount(); ++row)
            out.push_back(listText(dialog->DS_Query->valueAt(row, field)));
        return out;
    }

    // Sends a mouse event to the viewport, so the mark is set by the grid's own handling. The row
    // has to be in view: visualRect answers in viewport coordinates, and the centre of a row
    // scrolled away lies outside the viewport.
    void clickCheck(int row)
    {
        const QRect cell = dialog->cxGrid1->visualRect(dialog->cxGrid1DBTableView1->index(row, kCheckColumn));
        QTest::mouseClick(dialog->cxGrid1->viewport(), Qt::LeftButton, {}, cell.center());
    }
};

} // namespace

// The checks inside the script see the dialog after its search on show, those after it see what
// the call leaves behind. The checked flag proves that the script ran to its end, since a dialog
// that failed to open would skip its checks silently.
TEST_F(MultiSelection, OpenShowsTheGridAndSearchesOnShowWithoutConfirming)
{
    bool checked = false;
    const List list = run([&] {
        EXPECT_EQ(dialog->windowTitle(), "Pesquisa ");
        EXPECT_TRUE(dialog->pnlAtivo->isVisible());
        EXPECT_TRUE(dialog->pnlMultiplasSelecao->isVisible());
        EXPECT_TRUE(dialog->chkAtivos->isChecked());
        EXPECT_FALSE(dialog->chkInativos->isChecked());
        EXPECT_EQ(dialog->ComboBox1->count(), 2); // no SEL, no ATIVO
        // The default field counts from 1 in the list on offer: CODIGO is 1 and NOME is 2. When
        // SEL stays in the list, the same 2 means CODIGO.
        EXPECT_EQ(dialog->ComboBox1->currentText(), "NOME");
        EXPECT_EQ(dialog->ComboBox2->currentText(), "Contendo");
        EXPECT_EQ(dialog->focusWidget(), dialog->Word_Search);
        // Columns: the check box, CODIGO, NOME; ATIVO and the spare columns hidden.
        EXPECT_FALSE(dialog->cxGrid1->isColumnHidden(0));
        EXPECT_EQ(dialog->cxGrid1->columnWidth(0), 41);
        EXPECT_FALSE(dialog->cxGrid1->isColumnHidden(1));
        EXPECT_FALSE(dialog->cxGrid1->isColumnHidden(2));
        for (int c = 3; c <= 10; ++c)
            EXPECT_TRUE(dialog->cxGrid1->isColumnHidden(c)) << c;
        EXPECT_EQ(dialog->cxGrid1DBTableView1->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "");
        EXPECT_EQ(dialog->cxGrid1DBTableView1->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "NOME");
        EXPECT_EQ(column(1), (std::vector<std::string>{"10", "30"})); // actives only
        checked = true;
        dialog->B_Cancela->click();
    });
    EXPECT_TRUE(checked);
    EXPECT_FALSE(leftOpen);
    // A cancel gives nullopt, which a caller can tell from the empty list that OK gives with
    // nothing ticked.
    EXPECT_FALSE(list.has_value());
    ASSERT_EQ(fake.calls.size(), 3u); // Open, and the search on show: unfiltered, then filtered
    EXPECT_EQ(fake.calls[0].sql, statement(base(kSql)));
    EXPECT_EQ(fake.calls[2].sql, searched(kSql, "WHERE Upper(\"NOME\") LIKE '%%'", "AND ATIVO = 1"));
    // The parameters are back at their defaults after every call.
    EXPECT_EQ(dialog->parametrosPesquisa.Sql, "");
    EXPECT_FALSE(dialog->parametrosPesquisa.utilizaMultiplasSelecao);
    EXPECT_FALSE(dialog->Query.Active());
}

TEST_F(MultiSelection, TickedRowsGiveTheirResultFieldAndNothingTickedAnEmptyList)
{
    const List ticked = run([&] {
        dialog->chkInativos->click(); // both: every row
        ASSERT_EQ(column(1), (std::vector<std::string>{"10", "20", "30"}));
        // Rows 0 and 2 are Ana and Caio, so the marks read 1, 0, 1 and OK returns their codes, 10
        // and 30.
        clickCheck(0);
        clickCheck(2);
        EXPECT_EQ(column(0), (std::vector<std::string>{"1", "0", "1"}));
        dialog->B_OK->click();
    });
    ASSERT_TRUE(ticked.has_value());
    EXPECT_EQ(*ticked, (std::vector<std::string>{"10", "30"}));

    // The same dialog opens again and its rows are read anew with SEL at 0, so the ticks of the
    // first call do not carry over.
    const List none = run([&] { dialog->B_OK->click(); });
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());
    // Nothing was written: every statement sent was a query.
    for (const auto& call : fake.calls)
        EXPECT_FALSE(call.exec) << call.sql;
}

// The steps run in order, each starting from the marks the one before left. The tick by hand gives
// the inversion a mixed start: 0, 1, 0 becomes 1, 0, 1.
TEST_F(MultiSelection, SelectAllClearAndInvert)
{
    const List list = run([&] {
        dialog->chkInativos->click();
        // Row 1 is neither the first nor the last, so a button that left the grid at either end of
        // the list would be noticed.
        dialog->cxGrid1->setCurrentIndex(dialog->cxGrid1DBTableView1->index(1, 1));
        const struct {
            QToolButton* button;
            std::vector<std::string> marks;
        } steps[] = {
            {dialog->b_SelecionarTodos, {"1", "1", "1"}},
            {dialog->b_DesmarcarTodos, {"0", "0", "0"}},
            {nullptr, {"0", "1", "0"}}, // a tick by hand
            {dialog->b_InverterSelecao, {"1", "0", "1"}},
        };
        for (const auto& step : steps) {
            if (step.button)
                step.button->click();
            else
                clickCheck(1);
            EXPECT_EQ(column(0), step.marks);
            EXPECT_EQ(dialog->currentRow(), 1); // back on the remembered row
        }
        // A new search reads the rows again and drops the marks.
        dialog->chkAtivos->click();
        // The first click left Inativos alone; this one ticks Ativos again, so the same three rows
        // come back, now with the query's own 0 in field 0.
        dialog->chkAtivos->click();
        EXPECT_EQ(column(0), (std::vector<std::string>{"0", "0", "0"}));
        dialog->b_SelecionarTodos->click();
        dialog->B_OK->click();
    });
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(*list, (std::vector<std::string>{"10", "20", "30"}));
}

// The clicks land on column 2, a data cell, so the mark comes from the double-click and not from
// the check box. With actives only, row 1 is Caio, hence 30.
TEST_F(MultiSelection, DoubleClickTicksTheRowAndConfirms)
{
    const List list = run([&] {
        const QRect cell = dialog->cxGrid1->visualRect(dialog->cxGrid1DBTableView1->index(1, 2));
        // A plain click goes first: Qt's item views take a second press as a double-click when it
        // falls on the cell they last saw pressed.
        QTest::mouseClick(dialog->cxGrid1->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(dialog->cxGrid1->viewport(), Qt::LeftButton, {}, cell.center());
    });
    EXPECT_FALSE(leftOpen);
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(*list, (std::vector<std::string>{"30"}));
}

TEST_F(MultiSelection, InvertingCountsANullMarkAsUnticked)
{
    // The caller's query gives a null mark for Ana, 0 for Bento and 1 for Caio.
    Result marks = kThree;
    // The marks become null, 0 and 1. Inverting turns null into 1, 0 into 1 and 1 into 0, so OK
    // returns 10 and 20 and leaves Caio out.
    marks.rows[0][0] = Variant();
    marks.rows[2][0] = Variant(std::int64_t{1});
    // The rows are canned for both boxes ticked, because Bento is inactive and would be missing
    // from the search on show.
    fake.results[searched(kSql, "WHERE Upper(\"NOME\") LIKE '%%'", "")] = marks;
    const List list = run([&] {
        dialog->chkInativos->click();
        ASSERT_EQ(column(0), (std::vector<std::string>{"", "0", "1"}));
        dialog->b_InverterSelecao->click();
        EXPECT_EQ(column(0), (std::vector<std::string>{"1", "1", "0"}));
        dialog->B_OK->click();
    });
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(*list, (std::vector<std::string>{"10", "20"}));
}

TEST_F(MultiSelection, DoubleClickOnAnEmptyListStillConfirms)
{
    // The search on show finds nothing: a double-click marks no row and clicks OK.
    fake.results[searched(kSql, "WHERE Upper(\"NOME\") LIKE '%%'", "AND ATIVO = 1")] = clientes({});
    for (const bool multiple : {true, false}) {
        SCOPED_TRACE(multiple);
        // The flag outlives a pass of the loop, so it is cleared for each pass to be judged by its
        // own run.
        leftOpen = false;
        const List list = run(
            [&] {
                ASSERT_EQ(dialog->DS_Query->rowCount(), 0);
                // There is no cell under this point, and Qt's views emit doubleClicked just for a
                // valid index. The confirmation on an empty grid therefore cannot rest on that
                // signal.
                QTest::mouseDClick(dialog->cxGrid1->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
            },
            multiple);
        EXPECT_FALSE(leftOpen);
        EXPECT_TRUE(list.has_value());
        EXPECT_TRUE(errors.empty());
    }
}

TEST_F(MultiSelection, F3SearchesAndEscCancels)
{
    // The typed word is put in capitals to match Upper() around the field: "bento" becomes
    // '%BENTO%'.
    const std::string bento = searched(kSql, "WHERE Upper(\"NOME\") LIKE '%BENTO%'", "");
    fake.results[bento] = clientes({{20, "Bento", 0}, {21, "Bentinho", 1}});
    const List list = run([&] {
        dialog->chkInativos->click();
        dialog->Word_Search->setText("bento");
        // F3 goes to the grid, not to the edit that holds the word, so the shortcut has to work
        // from there. Esc is sent the same way.
        QTest::keyClick(dialog->cxGrid1, Qt::Key_F3);
        EXPECT_EQ(fake.calls.back().sql, bento);
        EXPECT_EQ(column(1), (std::vector<std::string>{"20", "21"}));
        EXPECT_TRUE(dialog->isVisible()); // two rows: the search ends silently
        QTest::keyClick(dialog->cxGrid1, Qt::Key_Escape);
        EXPECT_FALSE(dialog->isVisible());
    });
    EXPECT_FALSE(leftOpen);
    EXPECT_FALSE(list.has_value());
}

// With single selection the list is the whole chosen row in query order. Row 1 of the actives is
// Caio, so it reads 0, 30, Caio, 1 and includes ATIVO, whose column is hidden.
TEST_F(MultiSelection, WithoutMultipleSelectionEveryFieldOfTheChosenRow)
{
    // The field list keeps SEL: DefaultField 2 is CODIGO.
    fake.results[searched(kSql, "WHERE Upper(\"CODIGO\") LIKE '%%'", "AND ATIVO = 1")] = clientes(
        {{10, "Ana", 1}, {30, "Caio", 1}});
    const List list = run(
        [&] {
            // SEL, CODIGO and NOME are on offer here; ATIVO is left out in both modes.
            EXPECT_EQ(dialog->ComboBox1->count(), 3);
            EXPECT_EQ(dialog->ComboBox1->currentText(), "CODIGO");
            EXPECT_FALSE(dialog->pnlMultiplasSelecao->isVisible());
            EXPECT_TRUE(dialog->cxGrid1->isColumnHidden(0));
            // Field i in column i + 1: SEL, CODIGO, NOME shown, ATIVO hidden.
            EXPECT_EQ(dialog->cxGrid1DBTableView1->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "SEL");
            EXPECT_FALSE(dialog->cxGrid1->isColumnHidden(3));
            EXPECT_TRUE(dialog->cxGrid1->isColumnHidden(4));
            dialog->cxGrid1->setCurrentIndex(dialog->cxGrid1DBTableView1->index(1, 2));
            QTest::keyClick(dialog->cxGrid1, Qt::Key_Return);
        },
        false);
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(*list, (std::vector<std::string>{"0", "30", "Caio", "1"}));
}

// A search started by the user that leaves one row confirms at once, with no tick and no OK. Even
// with multiple selection on, the list then holds the four fields of that row: 0, 10, Ana, 1 is
// one client, not four codes.
TEST_F(MultiSelection, OneRowLeftByTheUsersSearchConfirmsWithEveryField)
{
    const std::string one = searched(kSql, "WHERE Upper(\"NOME\") LIKE '%ANA%'", "AND ATIVO = 1");
    fake.results[one] = clientes({{10, "Ana", 1}});
    const List list = run([&] {
        dialog->Word_Search->setText("ana");
        QTest::keyClick(dialog->Word_Search, Qt::Key_Return);
    });
    EXPECT_FALSE(leftOpen);
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(*list, (std::vector<std::string>{"0", "10", "Ana", "1"}));
    EXPECT_EQ(fake.calls.back().sql, one);
}

TEST_F(MultiSelection, TheSearchOnShowLeavingOneRowKeepsTheDialogOpen)
{
    const std::string one = searched(kSql, "WHERE Upper(\"NOME\") LIKE '%ANA%'", "AND ATIVO = 1");
    fake.results[one] = clientes({{10, "Ana", 1}});
    // Set before run(), so the search on show already filters by ANA. It leaves one row, as in the
    // test above, yet must not confirm, because the user has not asked for this search.
    dialog->Word_Search->setText("ana"); // the word stays from the previous call
    bool stayed = false;
    run([&] {
        stayed = dialog->isVisible();
        EXPECT_EQ(dialog->DS_Query->rowCount(), 1);
    });
    EXPECT_TRUE(stayed);
    // The script closes nothing, so a dialog still open at its end is the expected outcome here.
    EXPECT_TRUE(leftOpen);
    EXPECT_EQ(fake.calls.back().sql, one);
}

TEST_F(MultiSelection, NeitherSituationTickedIsRefusedWithAMessage)
{
    run([&] {
        // Counted after the search on show, so an unchanged count after the refused click proves
        // that no statement was sent.
        const std::size_t calls = fake.calls.size();
        dialog->chkAtivos->click(); // now neither
        ASSERT_EQ(messages->shown().size(), 1u);
        EXPECT_EQ(messages->shown()[0].text, "Informe uma das situações, \"Ativo\" ou \"Inativo\" !");
        EXPECT_EQ(messages->shown()[0].kind, app::MessageKind::Information);
        EXPECT_EQ(fake.calls.size(), calls);
        // One box is ticked again, so the search runs, now with ATIVO = 0 in the last line.
        dialog->chkInativos->click(); // inactives only
        EXPECT_EQ(fake.calls.back().sql, searched(kSql, "WHERE Upper(\"NOME\") LIKE '%%'", "AND ATIVO = 0"));
    });
    // On the next show both boxes are set back: actives only.
    run([&] {
        EXPECT_TRUE(dialog->chkAtivos->isChecked());
        EXPECT_FALSE(dialog->chkInativos->isChecked());
    });
}

// Bento carries a 0 in field 3 in both runs. With the field named ATIVO his row is red; with the
// name SITUACAO the panel is hidden and the same 0 leaves the row black.
TEST_F(MultiSelection, InactiveRowsAreRedOnlyWhileTheActivePanelIsShown)
{
    const std::string plain = "select 0 sel, codigo \"CODIGO\", nome \"NOME\", situacao from clientes";
    Result rows = kThree;
    rows.columns[3].name = "SITUACAO";
    fake.results[statement(base(plain))] = rows;
    // nullopt, not an empty string: without an ATIVO field the dialog adds no line at all after
    // the ORDER BY marker.
    fake.results[searched(plain, "WHERE Upper(\"NOME\") LIKE '%%'", std::nullopt)] = rows;
    run([&] {
        dialog->chkInativos->click();
        const auto* grid = dialog->cxGrid1DBTableView1;
        EXPECT_EQ(grid->rowColour(0), QColor(Qt::black));
        EXPECT_EQ(grid->rowColour(1), QColor(Qt::red));
        EXPECT_EQ(grid->data(grid->index(1, 2), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
        EXPECT_EQ(dialog->cxGrid1->palette().color(QPalette::Highlight), QColor(10, 36, 106));
        EXPECT_EQ(dialog->cxGrid1->palette().color(QPalette::HighlightedText), QColor(Qt::white));
    });
    // The word is kept between calls, and the rows of the plain query are canned for an empty one.
    dialog->Word_Search->clear();
    run(
        [&] {
            EXPECT_FALSE(dialog->pnlAtivo->isVisible());
            EXPECT_EQ(dialog->cxGrid1DBTableView1->rowColour(1), QColor(Qt::black));
            EXPECT_EQ(dialog->DS_Query->rowCount(), 3);
        },
        true, plain);
}

// The opening fails in two ways, by a query with more fields than the dialog takes and by an error
// from the database. In both the script must not run, which the shown flag proves, and the caller
// gets nullopt.
TEST_F(MultiSelection, AFailedOpeningGivesNoListAndResetsTheParameters)
{
    const std::string twelve = "select a, b, c, d, e, f, g, h, i, j, k, l from t";
    Result wide;
    for (const char* name : {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L"})
        wide.columns.push_back({name, ColumnType::Text});
    fake.results[statement(base(twelve))] = wide;
    bool shown = false;
    const List tooWide = run([&] { shown = true; }, true, twelve);
    EXPECT_FALSE(tooWide.has_value());
    EXPECT_FALSE(shown);
    // From here on statements fail, so it is the first one, sent on opening, that ends the call.
    fake.failWith = "ORA-00942: table or view does not exist";
    const List bad = run([&] { shown = true; });
    EXPECT_FALSE(bad.has_value());
    EXPECT_FALSE(shown);
    // The reset has to happen on the failing path too; otherwise the next caller would start with
    // the Sql that failed.
    EXPECT_EQ(dialog->parametrosPesquisa.Sql, "");
    EXPECT_EQ(errors.size(), 2u); // each failure reaches the error window
    EXPECT_FALSE(dialog->Query.Active());
}

TEST_F(MultiSelection, Screenshot)
{
    run([&] {
        dialog->chkInativos->click();
        clickCheck(0);
        dialog->cxGrid1->setCurrentIndex(dialog->cxGrid1DBTableView1->index(2, 1));
        const QImage image = dialog->grab().toImage();
        // The image is measured in device pixels and the dialog in logical ones: at a ratio of 2
        // the image is twice as wide and twice as high.
        EXPECT_EQ(image.size(), dialog->size() * image.devicePixelRatio());
        // The name has no directory, so the picture goes to the directory the test is run from.
        EXPECT_TRUE(image.save("pesquisaglobal5report.png"));
    });
}

// A search of 200 001 rows: the grid holds a window of them, reads the rest as it is moved
// (again from the start for rows before the window), and the marks, kept by the rows' keys,
// survive the rows they were set on; the list OK returns is read a row at a time.
TEST_F(MultiSelection, ALargeSearchIsHeldAWindowAtATimeAndKeepsItsMarks)
{
    constexpr int kRows = 200'001;
    // The value is 9007199254740993. As a double it would become 9007199254740992, so a code that
    // passed through floating point would come back changed and fail the comparison.
    constexpr std::int64_t kFirstCode = (std::int64_t{1} << 53) + 1; // not a double's
    const auto code = [](int row) { return std::to_string(kFirstCode + row); };
    Result many{{{"SEL", ColumnType::Number},
                 {"CODIGO", ColumnType::Number},
                 {"NOME", ColumnType::Text},
                 {"ATIVO", ColumnType::Number}},
                {}};
    many.rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i)
        many.rows.push_back({Variant(std::int64_t{0}), Variant(kFirstCode + i),
                             Variant("Ação São João 牛肉 " + std::to_string(i)), Variant(std::int64_t{1})});
    // Takes the place of the two active clients under the statement of the search on show, so the
    // large list is there when the script starts.
    fake.results[searched(kSql, "WHERE Upper(\"NOME\") LIKE '%%'", "AND ATIVO = 1")] = many;

    // The first row past the first window, the middle and the last.
    constexpr int kEdge = QueryModel::kWindow, kLast = kRows - 1, kMiddle = kRows / 2;
    // With all set, a case names the exceptions and expects the rest: 200 001 rows less one give
    // 200 000 codes.
    struct Case {
        const char* name;
        std::function<void(TF_PesquisaGlobal5Report&)> marks;
        std::vector<int> unmarked; // with `all`: the rows left out; else the rows returned
        bool all;
    };
    // The row is scrolled into view first, since clickCheck aims at the cell's place in the
    // viewport.
    const auto tick = [this](int row) {
        const QModelIndex cell = dialog->cxGrid1DBTableView1->index(row, kCheckColumn);
        dialog->cxGrid1->scrollTo(cell);
        clickCheck(row);
    };
    // The first case ticks the last row, then the first, the middle and the edge, while its
    // expected rows ascend: the list follows the query's order and not the order of the clicks.
    const Case cases[] = {
        {"ticked far apart",
         [&](TF_PesquisaGlobal5Report&) {
             tick(kLast);
             tick(0);
             tick(kMiddle);
             tick(kEdge);
         },
         {0, kEdge, kMiddle, kLast},
         false},
        {"all but one",
         [&](TF_PesquisaGlobal5Report& d) {
             // Every row is marked first, so the click on the middle row takes its mark off and
             // leaves that row out.
             d.b_SelecionarTodos->click();
             tick(kMiddle);
         },
         {kMiddle},
         true},
        {"inverted",
         [&](TF_PesquisaGlobal5Report& d) {
             // One mark at the far end is inverted, which must also change rows that are not held
             // at that moment.
             tick(kLast);
             d.b_InverterSelecao->click();
         },
         {kLast},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t callsBefore = fake.calls.size();
        const List list = run([&] {
            QueryModel& rows = *dialog->DS_Query;
            EXPECT_LE(rows.heldRows(), QueryModel::kWindow);
            EXPECT_LT(rows.rowCount(), kRows) << "read as the grid scrolls, not at once";
            // The last row is reachable: the grid scrolls to it, and the rows held stay few.
            dialog->cxGrid1->scrollToBottom();
            // scrollToBottom goes as far as the rows counted so far, so the loop asks for more
            // until none are left. The count grows to 200 001 while the rows held stay within the
            // window.
            while (rows.canFetchMore({}))
                rows.fetchMore({});
            ASSERT_EQ(rows.rowCount(), kRows);
            EXPECT_LE(rows.heldRows(), QueryModel::kWindow);
            dialog->cxGrid1->setCurrentIndex(dialog->cxGrid1DBTableView1->index(kLast, 1));
            EXPECT_EQ(dialog->currentRow(), kLast);
            EXPECT_EQ(listText(rows.valueAt(kLast, 1)), code(kLast));
            // The first row again: the query runs again for it.
            EXPECT_EQ(listText(rows.valueAt(0, 2)), "Ação São João 牛肉 0");
            EXPECT_LE(rows.heldRows(), QueryModel::kWindow);
            c.marks(*dialog);
            EXPECT_LE(rows.heldRows(), QueryModel::kWindow);
            // Rows listed in the case are marked when all is false and unmarked when it is true.
            // Row 1 is in none of the lists, so it must show the opposite state.
            for (int row : c.unmarked)
                EXPECT_EQ(rows.marked(row), !c.all) << row;
            EXPECT_EQ(rows.marked(1), c.all);
            dialog->B_OK->click();
        });
        EXPECT_FALSE(leftOpen);
        ASSERT_TRUE(list.has_value());
        std::vector<std::string> expected;
        if (c.all) {
            // Walks the rows in ascending order, so the expected codes stand in the query's order,
            // less the ones left out.
            for (int row = 0; row < kRows; ++row)
                if (std::find(c.unmarked.begin(), c.unmarked.end(), row) == c.unmarked.end())
                    expected.push_back(code(row));
        } else {
            for (int row : c.unmarked)
                expected.push_back(code(row));
        }
        EXPECT_EQ(list->size(), expected.size());
        EXPECT_TRUE(*list == expected) << "the marked rows' codes in the query's order";
        // An ordinary call sends three statements: the opening, the unfiltered one and the
        // filtered one. More than three means that the query was run again to reach earlier rows.
        EXPECT_GT(fake.calls.size(), callsBefore + 3) << "rows before the window were read again";
    }
}
