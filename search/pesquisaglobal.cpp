#include "search/pesquisaglobal.h"

#include "appframework/messages.h"
#include "appframework/modal.h"
#include "appframework/waitcursor.h"
#include "common/errors.h"
#include "search/dialogkeys.h"
#include "search/dialogparts.h"
#include "search/querymodel.h"
#include "ui_pesquisaglobal.h"

#include <QAction>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScreen>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace r206::search {

constinit app::InstanceSlot<TF_PesquisaGlobal> F_PesquisaGlobal;

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget* parent) : app::GuardedDialog(parent)
{
    Ui::TF_PesquisaGlobal form;
    form.setupUi(this);
    ToolBar1 = form.ToolBar1;
    B_OK = form.B_OK;
    B_Cancela = form.B_Cancela;
    ToolButton1 = form.ToolButton1;
    Panel1 = form.Panel1;
    Label1 = form.Label1;
    RadioButton1 = form.RadioButton1;
    RadioButton2 = form.RadioButton2;
    RadioButton3 = form.RadioButton3;
    Word_Search = form.Word_Search;
    B_Pesquisa = form.B_Pesquisa;
    DBGrid1 = form.DBGrid1;

    DS_Query = new QueryModel(this);
    // The grid holds a window of the rows and reads again what it dropped: the query keeps
    // only its current row.
    Query.UniDirectional = true;
    DBGrid1->setModel(DS_Query);
    parts::styleDataGrid(DBGrid1);

    // Context menus: the grid's, and the search panel's.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Pesquisar1 = parts::menuItem(PopupMenu1, "Pesquisar1", QStringLiteral("&Pesquisar"), QStringLiteral("F3"));
    PopupMenu1->addSeparator();
    OK1 = parts::menuItem(PopupMenu1, "OK1", QStringLiteral("OK"), QStringLiteral("Enter"));
    Cancela1 = parts::menuItem(PopupMenu1, "Cancela1", QStringLiteral("Cancela"), QStringLiteral("Esc"));
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Pesquisar2 = parts::menuItem(PopupMenu2, "Pesquisar2", QStringLiteral("&Localizar"), QStringLiteral("Enter"));
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    Panel1->setContextMenuPolicy(Qt::CustomContextMenu);
    Word_Search->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(at)); });
    connect(Panel1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu2->popup(Panel1->mapToGlobal(at)); });
    connect(Word_Search, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu2->popup(Word_Search->mapToGlobal(at)); });

    app::connectGuarded(B_OK, &QToolButton::clicked, this, &TF_PesquisaGlobal::B_OKClick);
    app::connectGuarded(B_Cancela, &QToolButton::clicked, this, &TF_PesquisaGlobal::B_CancelaClick);
    app::connectGuarded(B_Pesquisa, &QToolButton::clicked, this, &TF_PesquisaGlobal::B_PesquisaClick);
    app::connectGuarded(Pesquisar1, &QAction::triggered, this, &TF_PesquisaGlobal::B_PesquisaClick);
    app::connectGuarded(OK1, &QAction::triggered, this, &TF_PesquisaGlobal::B_OKClick);
    app::connectGuarded(Cancela1, &QAction::triggered, this, &TF_PesquisaGlobal::B_CancelaClick);
    app::connectGuarded(Pesquisar2, &QAction::triggered, this, &TF_PesquisaGlobal::Pesquisar2Click);
    app::connectGuarded(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
                        &TF_PesquisaGlobal::DBGrid1TitleClick);
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { DS_Query->setCurrentRow(current.isValid() ? current.row() : -1); });
    // Enter searches from the search panel and confirms from the grid, nowhere else.
    auto* keys = new DialogKeys(this);
    keys->inControls(DialogKeys::Key::Enter, {Word_Search, RadioButton1, RadioButton2, RadioButton3, B_Pesquisa},
                     [this] { Pesquisar2->trigger(); })
        .inControls(DialogKeys::Key::Enter, {DBGrid1}, [this] { OK1->trigger(); })
        .inControls(DialogKeys::Key::F3, {DBGrid1}, DialogKeys::triggerIfEnabled(Pesquisar1))
        .inDialog(DialogKeys::Key::Enter, DialogKeys::swallow())
        .inDialog(DialogKeys::Key::Escape, [this] { Cancela1->trigger(); });

    Query.AfterOpen = [this](db::Query& query) {
        DS_Query->attach(query);
        DBGrid1->resizeColumnsToContents();
        if (DS_Query->rowCount() > 0 && DS_Query->columnCount() > 0)
            DBGrid1->setCurrentIndex(DS_Query->index(0, 0));
    };
}

TF_PesquisaGlobal::~TF_PesquisaGlobal()
{
    Query.AfterOpen = nullptr;
    closeQuery();
}

MatchMode TF_PesquisaGlobal::matchMode() const
{
    if (RadioButton2->isChecked())
        return MatchMode::IniciadoPor;
    if (RadioButton3->isChecked())
        return MatchMode::FinalizadoPor;
    return MatchMode::Conteudo;
}

int TF_PesquisaGlobal::currentRow() const
{
    return parts::currentRowOf(DBGrid1, DS_Query->rowCount());
}

void TF_PesquisaGlobal::closeQuery()
{
    DS_Query->clear();
    Query.Close();
}

void TF_PesquisaGlobal::reopen()
{
    closeQuery();
    Query.Open();
}

void TF_PesquisaGlobal::setWordSearchParameter()
{
    // The word reaches the statement only as this bound parameter; a query without it fails.
    Query.ParamByName("WordSearch").AsString(matchPattern(matchMode(), Word_Search->text().toStdString()));
}

Variant TF_PesquisaGlobal::Open()
{
    struct Closer {
        TF_PesquisaGlobal* dialog;
        ~Closer() { dialog->closeQuery(); }
    } closer{this};

    setResult(QDialog::Rejected);
    const int modalResult = app::showModal(this);
    if (modalResult != QDialog::Accepted)
        return {};
    Variant value;
    const int row = currentRow();
    if (row >= 0) {
        if (ResultField < 1 || ResultField > DS_Query->columnCount())
            throw Error("List index out of bounds (" + std::to_string(ResultField - 1) + ")");
        value = DS_Query->valueAt(row, ResultField - 1);
    }
    std::vector<Variant> results;
    for (int column = 0; column < DS_Query->columnCount(); ++column)
        results.push_back(DS_Query->valueAt(row, column));
    Results = std::move(results);
    return value;
}

Variant TF_PesquisaGlobal::GetResults(int index) const
{
    if (index < 1 || static_cast<std::size_t>(index) > Results.size())
        throw Error("List index out of bounds (" + std::to_string(index - 1) + ")");
    return Results[static_cast<std::size_t>(index - 1)];
}

void TF_PesquisaGlobal::FormShow()
{
    Pesquisar1->setEnabled(WordSearch);
    Word_Search->clear();
    closeQuery(); // an error below leaves the grid empty
    if (WordSearch) {
        Panel1->setVisible(true);
        Word_Search->setFocus();
        setWordSearchParameter();
    } else {
        Panel1->setVisible(false);
        DBGrid1->setFocus();
    }
    app::WaitCursor wait;
    reopen();
}

void TF_PesquisaGlobal::B_PesquisaClick()
{
    setWordSearchParameter();
    app::WaitCursor wait;
    reopen();
}

void TF_PesquisaGlobal::B_OKClick()
{
    done(QDialog::Accepted);
}

void TF_PesquisaGlobal::B_CancelaClick()
{
    done(QDialog::Rejected);
}

void TF_PesquisaGlobal::Pesquisar2Click()
{
    B_PesquisaClick();
    DBGrid1->setFocus();
}

void TF_PesquisaGlobal::DBGrid1TitleClick(int column)
{
    OrdenaPorColuna(DBGrid1, column);
}

void TF_PesquisaGlobal::OrdenaPorColuna(QTableView* grid, int column)
{
    app::WaitCursor wait;
    auto* model = grid ? dynamic_cast<QueryModel*>(grid->model()) : nullptr;
    if (!model || !model->attached())
        return;
    db::Query& query = *model->query();
    const std::string field = model->fieldName(column);
    const std::string previous = query.SQL().text();
    const std::vector<std::string> previousLines = query.SQL().lines();
    const std::vector<db::Param> params = query.Params();
    auto restoreParams = [&] {
        for (const auto& p : params)
            if (db::Param* now = query.FindParam(p.name()); now && p.bound())
                now->setValue(p.value());
    };

    model->clear();
    // The new text goes in as one line.
    query.SQL().clear();
    query.SQL().add(reorderedStatement(previous, field));
    restoreParams();
    try {
        query.Close();
        query.Open();
    } catch (const std::exception&) {
        app::messageDlg(QStringLiteral("Erro no filtro!"), app::MessageKind::Error, app::MessageButton::Ok);
        query.SQL().clear();
        for (const auto& line : previousLines)
            query.SQL().add(line);
        restoreParams();
        query.Close();
        query.Open();
        throw Abort();
    }
}

void TF_PesquisaGlobal::showEvent(QShowEvent* event)
{
    app::GuardedDialog::showEvent(event);
    if (!centred_) {
        centred_ = true;
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
    FormShow();
}

} // namespace r206::search
