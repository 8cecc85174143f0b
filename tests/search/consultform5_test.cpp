// The consultation base: its toolbar, the search button that lets the focused field's exit
// handler run first, and the title click that orders a descendant's grid.

#include "windowfixture.h"

#include "appframework/application.h"
#include "dbaccess/database.h"
#include "search/consultform5.h"
#include "search/querymodel.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace r206;
using namespace r206::search;
using db::ColumnType;
using db::testing::Result;
using fixtures::statement;

namespace {

const Result kRows{{{"Codigo", ColumnType::Number}, {"Nome \"curto\"", ColumnType::Text}},
                   {{Variant(std::int64_t{2}), Variant("Bia")}, {Variant(std::int64_t{1}), Variant("Ari")}}};

// A consultation window as a descendant builds one: a field, a grid over a query.
class Consulta : public TF_Consult_Form5 {
public:
    Consulta()
    {
        setWindowTitle(QStringLiteral("Consulta de clientes"));
        resize(520, 260);
        edCodigo = new QLineEdit(this);
        edCodigo->setObjectName(QStringLiteral("edCodigo"));
        grid = new QTableView(this);
        model = new QueryModel(this);
        grid->setModel(model);
        formLayout()->insertWidget(1, edCodigo);
        formLayout()->insertWidget(2, grid, 1);
        bindTitleClick(grid);
        // Counts editingFinished, which stands for a field's exit handler here.
        QObject::connect(edCodigo, &QLineEdit::editingFinished, this, [this] { ++exits; });
    }

    void B_LocalizaClick(QObject* Sender) override
    {
        // The base goes first, so exits is read after the base has had its chance to take the
        // focus from the field; read earlier, the count could miss that exit.
        TF_Consult_Form5::B_LocalizaClick(Sender);
        exitsBeforeSearch = exits;
        ++searches;
    }

    // Takes the statement line by line, since the title click works with marker lines in it. The
    // old text is cleared first because one window opens several statements.
    void open(const std::vector<std::string>& lines)
    {
        Q_Consulta.SQL().clear();
        for (const auto& line : lines)
            Q_Consulta.SQL().add(line);
        Q_Consulta.Open();
        model->attach(Q_Consulta);
    }

    QLineEdit* edCodigo = nullptr;
    QTableView* grid = nullptr;
    QueryModel* model = nullptr;
    db::Query Q_Consulta{"Data_Base"};
    int exits = 0;
    // -1 means no search has run, which a count of 0 could not tell apart from a search without an
    // exit.
    int exitsBeforeSearch = -1;
    int searches = 0;
};

// Adds a window of the class above to the shared fixture, which supplies the fake database (fake)
// and the errors list.
struct ConsultForm : fixtures::WindowFixture {
    Consulta* window = nullptr;

    void SetUp() override
    {
        WindowFixture::SetUp();
        window = app::application().create<Consulta>();
    }

    void showActive()
    {
        window->show();
        window->activateWindow();
        // A failed ASSERT returns from this helper only; the test that called it goes on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    void clickTitle(int column) { WindowFixture::clickTitle(window->grid, column); }
};

} // namespace

TEST_F(ConsultForm, ToolbarFollowsTheExitButton)
{
    // A child of a hidden window counts as not visible, so the buttons' visibility can only be
    // checked after this.
    window->show();
    const struct {
        reportframework::TSpeedButton* button;
        const char* caption;
        const char* hint;
        bool visible;
    } buttons[] = {
        {window->B_Sair, "&Sair", "Fechar a janela", true},
        {window->B_Localiza, "&Localizar", "Localiza um registro", true},
        {window->b_detalhe, "&Detalhes", "Exibir detalhes do item selecionado", true},
        {window->b_imprime, "&Imprime", "Imprimir os dados da consulta", true},
        {window->b_grafico, "&Gráfico", "Exibir o gráfico da consulta", false},
    };
    // Left to right on the window (the buttons sit in rows of their own forms).
    const auto left = [this](QWidget* w) { return w->mapTo(window, QPoint()).x(); };
    // Less than 0, so the first visible button passes even at x = 0.
    int previous = -1;
    for (const auto& b : buttons) {
        EXPECT_EQ(b.button->text(), QString::fromUtf8(b.caption));
        EXPECT_EQ(b.button->toolTip(), QString::fromUtf8(b.hint));
        EXPECT_EQ(b.button->isVisible(), b.visible) << b.caption;
        if (b.visible) {
            EXPECT_GT(left(b.button), previous) << b.caption;
            previous = left(b.button);
        }
    }
    EXPECT_GT(left(window->ToolButton2), left(window->B_Sair));
    EXPECT_LT(left(window->ToolButton2), left(window->B_Localiza));
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(window->objectName(), "F_Consult_Form5");
}

TEST_F(ConsultForm, SearchRunsTheFocusedFieldsExitHandlerFirst)
{
    showActive();
    window->edCodigo->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(window->edCodigo->hasFocus());
    QTest::keyClicks(window->edCodigo, "12");
    window->B_Localiza->Click();
    EXPECT_EQ(window->searches, 1);
    // The exit had already been counted when the base handler returned: 1, not 0.
    EXPECT_EQ(window->exitsBeforeSearch, 1);
    EXPECT_FALSE(window->edCodigo->hasFocus());
    // With no field focused the search runs all the same.
    window->B_Localiza->Click();
    EXPECT_EQ(window->searches, 2);
    // Still 1: the field had already lost the focus, so the second search caused no further exit.
    EXPECT_EQ(window->exits, 1);
}

// In the second case the click on column 1 replaces only the last line; the WHERE line and both
// markers stay where they were.
TEST_F(ConsultForm, TitleClickOrdersTheGridKeepingTheFilter)
{
    // Unescaped, the second alias reads "Nome ""curto""", which is SQL's way of writing the name
    // with inner quotes that kRows gives its second column.
    const std::string base = "select codigo \"Codigo\", nome \"Nome \"\"curto\"\"\" from clientes";
    const struct {
        const char* what;
        std::vector<std::string> before;
        int column;
        std::vector<std::string> after;
    } cases[] = {
        {"no markers: both are added, nothing is dropped",
         {base},
         0,
         {base, "/* Clausula WHERE */", "/* Clausula ORDER BY */", "ORDER BY \"Codigo\""}},
        {"markers: the filter stays, the old order goes",
         {"SELECT * FROM (", base, ")", "/* Clausula WHERE */", "WHERE \"Codigo\" > '0'", "/* Clausula ORDER BY */",
          "ORDER BY \"Codigo\""},
         1,
         {"SELECT * FROM (", base, ")", "/* Clausula WHERE */", "WHERE \"Codigo\" > '0'", "/* Clausula ORDER BY */",
          "ORDER BY \"Nome \"\"curto\"\"\""}},
    };
    for (const auto& c : cases) {
        // The window and the fake serve both cases, so the calls are cleared to count from zero.
        fake.calls.clear();
        // The fake answers by the full statement text, so both the opened and the reordered
        // statement need an entry.
        fake.results[statement(c.before)] = kRows;
        fake.results[statement(c.after)] = kRows;
        window->open(c.before);
        window->show();
        clickTitle(c.column);
        EXPECT_TRUE(errors.empty()) << c.what;
        // One call for open() and one for the click; a third would mean the title ran the query
        // twice.
        ASSERT_EQ(fake.calls.size(), 2u) << c.what;
        EXPECT_EQ(fake.calls[1].sql, statement(c.after)) << c.what;
        EXPECT_EQ(window->model->rowCount(), 2) << c.what;
        EXPECT_TRUE(window->Q_Consulta.Active()) << c.what;
        // Null means that no wait cursor is left over once the click has been handled.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

TEST_F(ConsultForm, AFailingOrderReachesTheErrorHandlerAndAGridWithoutAQueryIsLeftAlone)
{
    window->show();
    clickTitle(0); // nothing attached: nothing runs
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_TRUE(errors.empty());

    fake.results[statement({"select 1 \"Codigo\" from dual"})] = kRows;
    window->open({"select 1 \"Codigo\" from dual"});
    // Set after the successful open, so that the failure falls on the click.
    fake.failWith = "ORA-00904: invalid identifier";
    clickTitle(0);
    EXPECT_EQ(errors, std::vector<std::string>{"ORA-00904: invalid identifier"});
    // The failed run leaves the grid empty instead of showing the rows in their old order.
    EXPECT_EQ(window->model->rowCount(), 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(ConsultForm, EscCloses)
{
    showActive();
    window->edCodigo->setFocus(Qt::OtherFocusReason);
    // The key goes to the field, not to the window, to show that Esc also works from inside a
    // field.
    QTest::keyClick(window->edCodigo, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(ConsultForm, Screenshot)
{
    fake.results[statement({"select * from clientes"})] = kRows;
    window->open({"select * from clientes"});
    window->show();
    const QImage image = window->grab().toImage();
    // grab() counts device pixels, so the window's size is scaled by the pixel ratio.
    EXPECT_EQ(image.size(), window->size() * image.devicePixelRatio());
    EXPECT_TRUE(image.save("consultform5.png"));
}
