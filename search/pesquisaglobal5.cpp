#include "search/pesquisaglobal5.h"

#include "appframework/modal.h"
#include "appframework/waitcursor.h"
#include "common/errors.h"
#include "search/dialogkeys.h"
#include "search/dialogparts.h"
#include "search/querymodel.h"
#include "ui_pesquisaglobal2.h"
#include "ui_pesquisaglobal5.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace r206::search {

constinit app::InstanceSlot<TF_PesquisaGlobal5> F_PesquisaGlobal5;

using parts::menuItem;
using parts::toolButton;

TF_PesquisaGlobal5::Variation TF_PesquisaGlobal5::wordSearchVariation()
{
    return {&searchOperators(),
            false,
            true,
            QStringLiteral("&Localizar"),
            QStringLiteral("Localizar"),
            true,
            true,
            false,
            false};
}

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget* parent) : TF_PesquisaGlobal5(wordSearchVariation(), parent)
{
}

TF_PesquisaGlobal5::TF_PesquisaGlobal5(const Variation& variation, QWidget* parent)
    : app::GuardedDialog(parent), variation_(variation)
{
    // The form of the variation: the search button on the toolbar, or at the end of the
    // search panel's first row.
    const auto take = [this](auto& form) {
        form.setupUi(this);
        ToolBar1 = form.ToolBar1;
        B_OK = form.B_OK;
        B_Cancela = form.B_Cancela;
        ToolButton1 = form.ToolButton1;
        Panel1 = form.Panel1;
        ComboBox1 = form.ComboBox1;
        ComboBox2 = form.ComboBox2;
        Word_Search = form.Word_Search;
        RadioMaiuscula = form.RadioMaiuscula;
        RadioMinuscula = form.RadioMinuscula;
        RadioIdentico = form.RadioIdentico;
        DBGrid1 = form.DBGrid1;
    };
    if (variation_.searchButtonInPanel) {
        Ui::TF_PesquisaGlobal2 form;
        take(form);
        B_Localiza = form.B_Pesquisa;
    } else {
        Ui::TF_PesquisaGlobal5 form;
        take(form);
        B_Localiza = form.B_Localiza;
    }
    for (const auto& item : *variation_.operators)
        ComboBox2->addItem(QString::fromStdString(item));

    DS_Query = new QueryModel(this);
    // The grid holds a window of the rows and reads again what it dropped: the query keeps
    // only its current row.
    Query.UniDirectional = true;
    DBGrid1->setModel(DS_Query);
    parts::styleDataGrid(DBGrid1);

    // Context menus.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Pesquisar1 = menuItem(PopupMenu1, "Pesquisar1", variation_.pesquisar1Caption, QStringLiteral("F3"));
    PopupMenu1->addSeparator();
    OK1 = menuItem(PopupMenu1, "OK1", QStringLiteral("OK"), QStringLiteral("Enter"));
    Cancela1 = menuItem(PopupMenu1, "Cancela1", QStringLiteral("Cancela"), QStringLiteral("Esc"));
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Localizar1 = menuItem(PopupMenu2, "Localizar1", variation_.localizar1Caption, QStringLiteral("Enter"));

    setContextMenuPolicy(Qt::CustomContextMenu);
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    Word_Search->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(mapToGlobal(at)); });
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(at)); });
    connect(Word_Search, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu2->popup(Word_Search->mapToGlobal(at)); });
    if (variation_.searchMenuOnPanel) {
        Panel1->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(Panel1, &QWidget::customContextMenuRequested, this,
                [this](const QPoint& at) { PopupMenu2->popup(Panel1->mapToGlobal(at)); });
    }

    // Handlers, each inside the guard.
    app::connectGuarded(B_OK, &QToolButton::clicked, this, &TF_PesquisaGlobal5::B_OKClick);
    app::connectGuarded(B_Cancela, &QToolButton::clicked, this, &TF_PesquisaGlobal5::B_CancelaClick);
    app::connectGuarded(B_Localiza, &QToolButton::clicked, this, &TF_PesquisaGlobal5::B_LocalizaClick);
    app::connectGuarded(Pesquisar1, &QAction::triggered, this, &TF_PesquisaGlobal5::B_LocalizaClick);
    app::connectGuarded(OK1, &QAction::triggered, this, &TF_PesquisaGlobal5::B_OKClick);
    app::connectGuarded(Cancela1, &QAction::triggered, this, &TF_PesquisaGlobal5::B_CancelaClick);
    app::connectGuarded(Localizar1, &QAction::triggered, this, &TF_PesquisaGlobal5::Localizar1Click);
    app::connectGuarded(Word_Search, &QLineEdit::textChanged, this, &TF_PesquisaGlobal5::Word_SearchChange);
    app::connectGuarded(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
                        &TF_PesquisaGlobal5::DBGrid1TitleClick);
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { DS_Query->setCurrentRow(current.isValid() ? current.row() : -1); });
    // Enter searches from the word (and, in this variation, from the whole search panel);
    // elsewhere it confirms.
    auto* keys = new DialogKeys(this);
    const auto search = [this] { Localizar1->trigger(); };
    keys->inControls(DialogKeys::Key::Enter, {Word_Search}, search);
    if (variation_.enterSearchesInPanel)
        keys->inControls(DialogKeys::Key::Enter, {ComboBox1, ComboBox2, RadioMaiuscula, RadioMinuscula, RadioIdentico},
                         search);
    keys->onDoubleClick(DBGrid1, [this] { DBGrid1DblClick(); })
        .inDialog(DialogKeys::Key::Enter, [this] { OK1->trigger(); })
        .inDialog(DialogKeys::Key::Escape, [this] { Cancela1->trigger(); })
        .inDialog(DialogKeys::Key::F3, DialogKeys::triggerIfEnabled(Pesquisar1));

    Query.AfterOpen = [this](db::Query&) { QueryAfterOpen(); };
}

TF_PesquisaGlobal5::~TF_PesquisaGlobal5()
{
    Query.AfterOpen = nullptr;
    closeQuery();
}

std::string TF_PesquisaGlobal5::Predicado(std::string_view operador, std::string_view valor) const
{
    return search::Predicado(operador, valor);
}

CaseOption TF_PesquisaGlobal5::caseOption() const
{
    return parts::caseOptionOf(RadioMinuscula, RadioIdentico);
}

int TF_PesquisaGlobal5::currentRow() const
{
    return parts::currentRowOf(DBGrid1, DS_Query->rowCount());
}

void TF_PesquisaGlobal5::closeQuery()
{
    DS_Query->clear();
    Query.Close();
}

void TF_PesquisaGlobal5::openQuery()
{
    app::WaitCursor wait;
    Query.Open();
}

void TF_PesquisaGlobal5::QueryAfterOpen()
{
    DS_Query->attach(Query);
    for (int column = 0; column < DS_Query->columnCount(); ++column)
        DBGrid1->setColumnHidden(column, variation_.hideRowId && isRowId(DS_Query->fieldName(column)));
    DBGrid1->resizeColumnsToContents();
    // As a data set, the grid stands on the first row after every opening.
    int firstVisible = 0;
    while (firstVisible < DS_Query->columnCount() && DBGrid1->isColumnHidden(firstVisible))
        ++firstVisible;
    if (DS_Query->rowCount() > 0 && firstVisible < DS_Query->columnCount())
        DBGrid1->setCurrentIndex(DS_Query->index(0, firstVisible));
    else
        DS_Query->setCurrentRow(DS_Query->rowCount() > 0 ? 0 : -1);
}

Variant TF_PesquisaGlobal5::Open(const std::string& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                 pgStyle Style, const std::string& OrderField)
{
    closeQuery();
    buildStatement(Query.SQL(), SQL, OrderField);
    openQuery();

    struct Closer {
        TF_PesquisaGlobal5* dialog;
        ~Closer() { dialog->closeQuery(); }
    } closer{this};

    if (Style == pgWordSearch) {
        B_Localiza->setVisible(true);
        Panel1->setVisible(true);
        Pesquisar1->setEnabled(true);
        ComboBox1->clear();
        for (std::size_t i = 0; i < Query.FieldCount(); ++i)
            ComboBox1->addItem(QString::fromStdString(Query.Fields(i).FieldName()));
        ComboBox1->setCurrentIndex(DefaultField - 1);
        if (variation_.hideRowId)
            for (int i = ComboBox1->count() - 1; i >= 0; --i)
                if (isRowId(ComboBox1->itemText(i).toStdString()))
                    ComboBox1->removeItem(i);
        ComboBox2->setCurrentIndex(DefaultOperator - 1);
        Tag = 1;
    } else {
        B_Localiza->setVisible(false);
        Panel1->setVisible(false);
        Pesquisar1->setEnabled(false);
        Tag = 0;
    }

    setResult(QDialog::Rejected);
    const int modalResult = app::showModal(this);

    Variant value;
    if (modalResult == QDialog::Accepted && currentRow() >= 0) {
        if (ResultField < 1 || static_cast<std::size_t>(ResultField) > Query.FieldCount())
            throw Error("List index out of bounds (" + std::to_string(ResultField - 1) + ")");
        value = DS_Query->valueAt(currentRow(), ResultField - 1);
    }
    return value;
}

void TF_PesquisaGlobal5::B_OKClick()
{
    done(QDialog::Accepted);
}

void TF_PesquisaGlobal5::B_CancelaClick()
{
    done(QDialog::Rejected);
}

void TF_PesquisaGlobal5::B_LocalizaClick()
{
    db::StringList& lines = Query.SQL();
    closeQuery();
    replaceWhereLine(lines, whereLine(ComboBox1->currentText().toStdString(), ComboBox2->currentText().toStdString(),
                                      Word_Search->text().toStdString(), caseOption()));
    openQuery();
    if (!variation_.countRows)
        return;

    const int rows = DS_Query->fetchAtLeast(2);
    if (rows >= 2) {
        if (DBGrid1->currentIndex().row() != 0)
            DBGrid1->setCurrentIndex(DS_Query->index(0, std::max(0, DBGrid1->currentIndex().column())));
        throw Abort();
    }
    if (rows == 1)
        B_OKClick();
}

void TF_PesquisaGlobal5::DBGrid1TitleClick(int column)
{
    const std::string field = DS_Query->fieldName(column);
    if (field.empty())
        return;
    db::StringList& lines = Query.SQL();
    closeQuery();
    replaceOrderBy(lines, field);
    openQuery();
}

void TF_PesquisaGlobal5::DBGrid1DblClick()
{
    B_OKClick();
}

void TF_PesquisaGlobal5::Word_SearchChange()
{
    if (variation_.searchButtonFollowsWord)
        B_Localiza->setEnabled(!Word_Search->text().isEmpty());
}

void TF_PesquisaGlobal5::Localizar1Click()
{
    B_LocalizaClick();
    DBGrid1->setFocus();
}

void TF_PesquisaGlobal5::FormShow()
{
    if (Tag == 1) {
        Word_Search->setFocus();
        Word_Search->selectAll();
    } else {
        DBGrid1->setFocus();
    }
}

void TF_PesquisaGlobal5::showEvent(QShowEvent* event)
{
    app::GuardedDialog::showEvent(event);
    FormShow();
}

} // namespace r206::search
