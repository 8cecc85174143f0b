/*
 * Shows a caller's query in a modal dialog and returns the chosen row or the marked rows as a list
 * of texts. Open reads the parameters, runs the statement once to learn its field names, fits the
 * grid to them and then shows the window. Showing it runs the first search, and every search
 * rebuilds the statement, filters it and opens it again. Rows pass from Query through DS_Query,
 * which also holds the marks, to the grid's model. The chosen list must be built before the
 * parameters are reset and the query is closed, since it reads both.
 */
#include "search/pesquisaglobal5report.h"

#include "appframework/messages.h"
#include "appframework/modal.h"
#include "appframework/waitcursor.h"
#include "common/errors.h"
#include "controls/gridtexts.h"
#include "search/dialogkeys.h"
#include "search/dialogparts.h"
#include "search/markgrid.h"
#include "search/querymodel.h"
#include "ui_pesquisaglobal5report.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace r206::search {

// constinit makes the compiler reject any dynamic initialisation here, so the slot can be used by
// other static initialisers whatever their order.
constinit app::InstanceSlot<TF_PesquisaGlobal5Report> F_PesquisaGlobal5Report;

namespace {

// Passed to setMarks as a plain int, because the header declares that parameter without knowing
// this enum.
enum MarkAction { SelectAll, ClearAll, Invert };

} // namespace

// Order matters in here: the widgets must exist before they are wired, and the grid needs its
// model before its selection model is connected. The Ui object is only a local helper; the widgets
// it creates belong to the dialog and outlive it.
TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget* parent) : app::GuardedDialog(parent)
{
    Ui::TF_PesquisaGlobal5Report form;
    form.setupUi(this);
    ToolBar1 = form.ToolBar1;
    B_OK = form.B_OK;
    B_Cancela = form.B_Cancela;
    ToolButton1 = form.ToolButton1;
    B_Localiza = form.B_Localiza;
    Panel1 = form.Panel1;
    ComboBox1 = form.ComboBox1;
    ComboBox2 = form.ComboBox2;
    Word_Search = form.Word_Search;
    RadioMaiuscula = form.RadioMaiuscula;
    RadioMinuscula = form.RadioMinuscula;
    RadioIdentico = form.RadioIdentico;
    pnlAtivo = form.pnlAtivo;
    chkAtivos = form.chkAtivos;
    chkInativos = form.chkInativos;
    cxGrid1 = form.cxGrid1;
    pnlMultiplasSelecao = form.pnlMultiplasSelecao;
    b_SelecionarTodos = form.b_SelecionarTodos;
    b_DesmarcarTodos = form.b_DesmarcarTodos;
    b_InverterSelecao = form.b_InverterSelecao;

    // Open selects an operator by its position in this list, so the order of the items is part of
    // what DefaultOperator means to callers.
    for (const auto& item : searchOperators())
        ComboBox2->addItem(QString::fromStdString(item));

    // The grid: eleven fixed columns over the local copy of the rows.
    DS_Query = new QueryModel(this);
    // The grid holds a window of the rows and reads again what it dropped: the query keeps
    // only its current row.
    Query.UniDirectional = true;
    cxGrid1DBTableView1 = new MarkGridModel(DS_Query, this);
    cxGrid1->setModel(cxGrid1DBTableView1);
    parts::styleDataGrid(cxGrid1);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A view does not take ownership of a delegate, so the grid is given as its parent to have it
    // deleted.
    cxGrid1->setItemDelegateForColumn(kCheckColumn, new CenteredCheckDelegate(cxGrid1));
    cxGrid1->verticalHeader()->setVisible(false);
    cxGrid1->setProperty("componentPackGrid", true);
    showNoDataText(cxGrid1);
    {
        // The inactive group gets the same colours, so the selected row looks the same while the
        // focus is outside the window.
        QPalette palette = cxGrid1->palette();
        for (const auto group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::Highlight, selectedRowColour());
            palette.setColor(group, QPalette::HighlightedText, Qt::white);
        }
        cxGrid1->setPalette(palette);
    }
    cxGrid1->setColumnWidth(kCheckColumn, 41);
    cxGrid1->setColumnHidden(kActiveColumn, true);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Pesquisar1 = parts::menuItem(PopupMenu1, "Pesquisar1", QStringLiteral("&Localizar"), QStringLiteral("F3"));
    PopupMenu1->addSeparator();
    OK1 = parts::menuItem(PopupMenu1, "OK1", QStringLiteral("OK"), QStringLiteral("Enter"));
    Cancela1 = parts::menuItem(PopupMenu1, "Cancela1", QStringLiteral("Cancela"), QStringLiteral("Esc"));
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Localizar1 = parts::menuItem(PopupMenu2, "Localizar1", QStringLiteral("Localizar"), QStringLiteral("Enter"));
    setContextMenuPolicy(Qt::CustomContextMenu);
    cxGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    Word_Search->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(mapToGlobal(at)); });
    // A scroll area reports the position in viewport coordinates, hence the mapping through
    // viewport() and not through the grid itself.
    connect(cxGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(cxGrid1->viewport()->mapToGlobal(at)); });
    connect(Word_Search, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu2->popup(Word_Search->mapToGlobal(at)); });

    using Self = TF_PesquisaGlobal5Report;
    app::connectGuarded(B_OK, &QToolButton::clicked, this, &Self::B_OKClick);
    app::connectGuarded(B_Cancela, &QToolButton::clicked, this, &Self::B_CancelaClick);
    app::connectGuarded(B_Localiza, &QToolButton::clicked, this, &Self::B_LocalizaClick);
    app::connectGuarded(Pesquisar1, &QAction::triggered, this, &Self::B_LocalizaClick);
    app::connectGuarded(OK1, &QAction::triggered, this, &Self::B_OKClick);
    app::connectGuarded(Cancela1, &QAction::triggered, this, &Self::B_CancelaClick);
    app::connectGuarded(Localizar1, &QAction::triggered, this, &Self::Localizar1Click);
    app::connectGuarded(Word_Search, &QLineEdit::textChanged, this, &Self::Word_SearchChange);
    // The boxes use clicked, which setChecked does not emit, so FormShow can reset both without
    // starting a search for each.
    app::connectGuarded(chkAtivos, &QCheckBox::clicked, this, &Self::B_LocalizaClick);
    app::connectGuarded(chkInativos, &QCheckBox::clicked, this, &Self::B_LocalizaClick);
    app::connectGuarded(b_SelecionarTodos, &QToolButton::clicked, this, &Self::b_SelecionarTodosClick);
    app::connectGuarded(b_DesmarcarTodos, &QToolButton::clicked, this, &Self::b_DesmarcarTodosClick);
    app::connectGuarded(b_InverterSelecao, &QToolButton::clicked, this, &Self::b_InverterSelecaoClick);
    // setModel replaces the selection model, so this connection holds only for the model set
    // above; setting another would leave DS_Query with an outdated current row.
    connect(cxGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { DS_Query->setCurrentRow(current.isValid() ? current.row() : -1); });
    (new DialogKeys(this))
        ->inControls(DialogKeys::Key::Enter, {Word_Search}, [this] { Localizar1->trigger(); })
        .onDoubleClick(cxGrid1, [this] { cxGrid1DBTableView1DblClick(); })
        .inDialog(DialogKeys::Key::Enter, [this] { OK1->trigger(); })
        .inDialog(DialogKeys::Key::Escape, [this] { Cancela1->trigger(); })
        .inDialog(DialogKeys::Key::F3, DialogKeys::triggerIfEnabled(Pesquisar1));

    // Runs on each opening, the unfiltered one as well as the filtered one. The current cell goes
    // to the first row, in column 0 with multiple selection and in column 1 without it, where the
    // check column is hidden.
    Query.AfterOpen = [this](db::Query& query) {
        DS_Query->attach(query);
        if (DS_Query->rowCount() > 0)
            cxGrid1->setCurrentIndex(cxGrid1DBTableView1->index(0, parametrosPesquisa.utilizaMultiplasSelecao ? 0 : 1));
    };
    LimpaParametros();
}

// The callback captures this, so it goes first. The model is then cleared while Query still
// exists: Query is a member and is destroyed before the base class deletes the child DS_Query.
TF_PesquisaGlobal5Report::~TF_PesquisaGlobal5Report()
{
    Query.AfterOpen = nullptr;
    closeQuery();
}

// The search:: prefix is needed, as the method's own name hides the free function.
void TF_PesquisaGlobal5Report::LimpaParametros()
{
    search::LimpaParametros(parametrosPesquisa);
}

std::string TF_PesquisaGlobal5Report::Predicado(std::string_view operador, std::string_view valor) const
{
    return search::Predicado(operador, valor);
}

CaseOption TF_PesquisaGlobal5Report::caseOption() const
{
    return parts::caseOptionOf(RadioMinuscula, RadioIdentico);
}

int TF_PesquisaGlobal5Report::currentRow() const
{
    return parts::currentRowOf(cxGrid1, DS_Query->rowCount());
}

// A binding without a mark field has a negative index; field 0 then stands in, so callers get a
// usable column.
int TF_PesquisaGlobal5Report::markField() const
{
    return binding_.markField >= 0 ? binding_.markField : 0;
}

// Compares as text: only a value that reads exactly "1" counts as marked.
bool TF_PesquisaGlobal5Report::marked(int row) const
{
    return listText(DS_Query->valueAt(row, markField())) == "1";
}

// The model lets go of its rows before the query they come from is closed; keep this order.
void TF_PesquisaGlobal5Report::closeQuery()
{
    DS_Query->clear();
    Query.Close();
}

void TF_PesquisaGlobal5Report::openQuery()
{
    app::WaitCursor wait;
    Query.Open();
}

// Starts from the caller's Sql each time, so nothing of an earlier filter stays in the lines.
void TF_PesquisaGlobal5Report::MontaSQL()
{
    closeQuery();
    Query.SQL().clear();
    for (auto& line : montaSqlLines(parametrosPesquisa.Sql))
        Query.SQL().add(std::move(line));
    openQuery();
}

// Needs binding_ filled from the open query. Open calls it once per call; searches change only the
// conditions, so the columns stay valid when the query is reopened.
void TF_PesquisaGlobal5Report::applyBinding()
{
    cxGrid1DBTableView1->setBinding(binding_);
    cxGrid1DBTableView1->setMarkField(markField());
    const bool multiple = parametrosPesquisa.utilizaMultiplasSelecao;
    // Marks are kept by the returned field's text (rows of one result share their mark).
    DS_Query->setMarkField(multiple ? markField() : -1,
                           multiple ? static_cast<int>(parametrosPesquisa.ResultField.toInt()) : -1);
    cxGrid1->setColumnHidden(kCheckColumn, !multiple);
    cxGrid1->setColumnHidden(kActiveColumn, true);
    // Column 0 holds the check boxes and is handled above. With hiddenFrom at 4, columns 1 to 3
    // show and those from 4 up to the active column are hidden.
    for (int column = 1; column < kActiveColumn; ++column)
        cxGrid1->setColumnHidden(column, column >= binding_.hiddenFrom);
    QHeaderView* header = cxGrid1->horizontalHeader();
    header->setMinimumSectionSize(20);
    if (binding_.bestFit) {
        header->setSectionResizeMode(QHeaderView::Interactive);
        cxGrid1->resizeColumnsToContents();
    } else {
        header->setSectionResizeMode(QHeaderView::Stretch);
    }
    // The calls above set the mode of all sections, and fitting to contents may change every
    // width, so the check column gets its fixed mode and width back afterwards.
    header->setSectionResizeMode(kCheckColumn, QHeaderView::Fixed);
    cxGrid1->setColumnWidth(kCheckColumn, 41);
    // Best fit may shrink a column down to the minimum of 20; the first data column is kept at 50
    // or more, so a fitted width of 32 becomes 50.
    if (binding_.bestFit && cxGrid1->columnWidth(1) < 50)
        cxGrid1->setColumnWidth(1, 50);
}

std::optional<std::vector<std::string>> TF_PesquisaGlobal5Report::Open()
{
    std::optional<std::vector<std::string>> list;
    try {
        const bool multiple = parametrosPesquisa.utilizaMultiplasSelecao;
        pnlMultiplasSelecao->setVisible(multiple);
        cxGrid1->setColumnHidden(kCheckColumn, !multiple);

        parametrosPesquisa.nomeCampoAtivo = activeFieldName(parametrosPesquisa);
        // A copy is kept because the searches need the name to build the condition on the active
        // field.
        activeField_ = parametrosPesquisa.nomeCampoAtivo;
        pnlAtivo->setVisible(!activeField_.empty());
        cxGrid1DBTableView1->setActivePanelShown(!activeField_.empty());

        // The query has to be open before the field names can be read. A bad statement throws
        // here, before the window appears.
        MontaSQL();
        B_Localiza->setVisible(true);
        Panel1->setVisible(true);
        Pesquisar1->setEnabled(true);

        std::vector<std::string> names;
        for (std::size_t i = 0; i < Query.FieldCount(); ++i)
            names.push_back(Query.Fields(i).FieldName());
        binding_ = bindGrid(names, multiple, activeField_);
        applyBinding();
        ComboBox1->clear();
        for (const auto& name : binding_.fieldList)
            ComboBox1->addItem(QString::fromStdString(name));
        // The parameters count from 1 and the combo boxes from 0: a DefaultField of 2 selects
        // index 1, and 0 gives -1, which leaves nothing selected.
        ComboBox1->setCurrentIndex(static_cast<int>(parametrosPesquisa.DefaultField.toInt()) - 1);
        ComboBox2->setCurrentIndex(static_cast<int>(parametrosPesquisa.DefaultOperator.toInt()) - 1);
        Tag = 1;

        // The dialog is reused, so an Accepted left by an earlier call is cleared before it is
        // shown.
        setResult(QDialog::Rejected);
        const int modalResult = app::showModal(this);
        if (modalResult == QDialog::Accepted)
            list = chosenList(multiple);
        // Only now may the parameters go: chosenList needs ResultField and the open query.
        LimpaParametros();
        closeQuery();
    } catch (...) {
        // A bad query or one with more fields than the grid has columns: no list, as for
        // Cancel, and the error goes to the application's error window.
        LimpaParametros();
        closeQuery();
        // The list may already be filled if the reset or the closing is what threw.
        list.reset();
        app::handleCurrentException();
    }
    return list;
}

// Runs on each showing. The search word of the last call is kept and selected, ready to be typed
// over, while the boxes go back to active rows only.
void TF_PesquisaGlobal5Report::FormShow()
{
    Word_Search->setFocus();
    Word_Search->selectAll();
    chkInativos->setChecked(false);
    chkAtivos->setChecked(true);
    // The search run while the dialog is being shown never confirms it.
    showing_ = true;
    // B_LocalizaClick leaves by throwing Abort when it finds several rows. The destructor clears
    // the flag on that path too; a plain assignment after the call would be skipped, and a later
    // search with one hit would no longer confirm.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{showing_};
    B_LocalizaClick();
}

void TF_PesquisaGlobal5Report::B_LocalizaClick()
{
    // isHidden tells whether the panel itself was hidden by Open, independently of whether its
    // window is on screen yet.
    const bool activePanel = !pnlAtivo->isHidden();
    if (activePanel && !chkAtivos->isChecked() && !chkInativos->isChecked()) {
        app::messageDlg(QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"),
                        app::MessageKind::Information, app::MessageButton::Ok);
        return;
    }
    MontaSQL();
    db::StringList& lines = Query.SQL();
    replaceWhereLine(lines, whereLine(ComboBox1->currentText().toStdString(), ComboBox2->currentText().toStdString(),
                                      Word_Search->text().toStdString(), caseOption()));
    if (activePanel)
        lines.add(activeCondition(activeField_, chkAtivos->isChecked(), chkInativos->isChecked()));
    // MontaSQL has already opened the unfiltered statement, so the edited lines take effect only
    // after closing and opening again.
    closeQuery();
    openQuery();

    // Two rows are enough to tell none, one and several apart, so a large result need not be read
    // to its end. With no rows the dialog simply stays open.
    const int rows = DS_Query->fetchAtLeast(2);
    if (rows >= 2) {
        // Keeps the user's column. An invalid index has column -1, which max turns into 0.
        cxGrid1->setCurrentIndex(cxGrid1DBTableView1->index(0, std::max(0, cxGrid1->currentIndex().column())));
        throw Abort();
    }
    if (rows == 1 && !showing_)
        B_OKClick();
}

void TF_PesquisaGlobal5Report::B_OKClick()
{
    done(QDialog::Accepted);
}

void TF_PesquisaGlobal5Report::B_CancelaClick()
{
    done(QDialog::Rejected);
}

// The focus moves only when the search returns normally; the Abort thrown for two or more rows
// skips that step and leaves the focus where it was.
void TF_PesquisaGlobal5Report::Localizar1Click()
{
    B_LocalizaClick();
    cxGrid1->setFocus();
}

// Only the button follows the word. Pesquisar1 stays enabled, so F3 also searches with an empty
// word.
void TF_PesquisaGlobal5Report::Word_SearchChange()
{
    B_Localiza->setEnabled(!Word_Search->text().isEmpty());
}

// Any value other than Invert and SelectAll clears the marks. The current cell is remembered after
// a possible reopening, because opening moves it to the first row, and is put back once the marks
// have changed.
void TF_PesquisaGlobal5Report::setMarks(int how)
{
    if (!parametrosPesquisa.utilizaMultiplasSelecao)
        return; // marks exist only with multiple selection
    if (!Query.Active())
        openQuery();
    if (DS_Query->rowCount() == 0)
        return;
    // Every row of the query, held or not: the marks are kept by the rows' keys.
    const QModelIndex remembered = cxGrid1->currentIndex();
    if (how == Invert)
        DS_Query->invertMarks();
    else
        DS_Query->markAll(how == SelectAll);
    if (remembered.isValid())
        cxGrid1->setCurrentIndex(remembered);
}

std::vector<std::string> TF_PesquisaGlobal5Report::chosenList(bool multiple)
{
    // Reads the result to its end, because the choice below depends on the exact number of rows.
    const int rows = Query.Active() ? DS_Query->fetchAll() : 0;
    const auto fieldCount = static_cast<std::size_t>(DS_Query->columnCount());
    const int resultField = static_cast<int>(parametrosPesquisa.ResultField.toInt());
    auto rowValues = [&](int row) {
        std::vector<Variant> values;
        for (std::size_t f = 0; f < fieldCount; ++f)
            values.push_back(DS_Query->valueAt(row, static_cast<int>(f)));
        return values;
    };
    // One row whole: the chosen one, or the only one with multiple selection.
    if (!multiple || rows == 1) {
        // The vector passed on holds just this row, so its index is 0 whatever its place in the
        // grid: for current row 7, row 7 is read and 0 is passed. -1 says that there is no current
        // row.
        const int row = multiple ? 0 : currentRow();
        return selectionList({rowValues(row)}, fieldCount, row >= 0 ? 0 : -1, false, resultField, markField());
    }
    // The marked rows' result field, in the query's order, read a row at a time.
    std::vector<std::string> list;
    // With several rows and none marked the list stays empty, which callers can tell from the
    // missing list of a cancel.
    DS_Query->forEachRow([&](int, const std::vector<Variant>& values) {
        if (auto text = markedResult(values, fieldCount, resultField, markField()))
            list.push_back(std::move(*text));
    });
    return list;
}

void TF_PesquisaGlobal5Report::b_SelecionarTodosClick()
{
    setMarks(SelectAll);
}

void TF_PesquisaGlobal5Report::b_DesmarcarTodosClick()
{
    setMarks(ClearAll);
}

void TF_PesquisaGlobal5Report::b_InverterSelecaoClick()
{
    setMarks(Invert);
}

// Sets the mark instead of toggling it, so a double click on a marked row keeps it in the result,
// together with the other marked rows.
void TF_PesquisaGlobal5Report::cxGrid1DBTableView1DblClick()
{
    if (DS_Query->rowCount() > 0 && parametrosPesquisa.utilizaMultiplasSelecao && currentRow() >= 0)
        DS_Query->setMarked(currentRow(), true);
    B_OKClick();
}

// The base class goes first, since FormShow may leave by an exception when its search finds
// several rows.
void TF_PesquisaGlobal5Report::showEvent(QShowEvent* event)
{
    app::GuardedDialog::showEvent(event);
    FormShow();
}

} // namespace r206::search
