/*
 * Sets up the window frame and toolbar shared by consultation windows and gives descendants two
 * services: committing the field being edited before a search, and ordering a grid by a clicked
 * title. A title click passes from the grid's header through the guard to CliqueTitulo, which
 * rewrites the query's SQL and opens it again.
 */
#include "search/consultform5.h"

#include "appframework/guard.h"
#include "appframework/waitcursor.h"
#include "search/querymodel.h"
#include "search/wordsearch.h"
#include "ui_consultform5.h"

#include <QHeaderView>
#include <QTableView>

namespace r206::search {

TF_Consult_Form5::TF_Consult_Form5(QWidget* parent) : reportframework::TF_Single_Form5(parent)
{
    setObjectName(QStringLiteral("F_Consult_Form5"));
    // System menu, minimise and maximise boxes on a sizeable border.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);

    // The exit button's hint is the report windows' one, not the single form's.
    B_Sair->setToolTip(QStringLiteral("Fechar a janela"));
    Ui::TF_Consult_Form5 form;
    form.setupUi(this);
    ToolButton2 = form.ToolButton2;
    B_Localiza = form.B_Localiza;
    b_detalhe = form.b_detalhe;
    b_imprime = form.b_imprime;
    b_grafico = form.b_grafico;
    Panel_ToolBar->addControl(form.ConsultFormButtons);

    B_Localiza->OnClick = [this](QObject* sender) { B_LocalizaClick(sender); };
}

void TF_Consult_Form5::B_LocalizaClick(QObject*)
{
    // Losing the focus is what makes a field run its exit handler, so a value still being typed is
    // taken before the descendant searches.
    if (QWidget* focused = focusWidget(); focused && focused != this)
        focused->clearFocus();
}

void TF_Consult_Form5::CliqueTitulo(QTableView* grid, int Column)
{
    auto* model = grid ? dynamic_cast<QueryModel*>(grid->model()) : nullptr;
    if (!model || !model->attached())
        return;
    const std::string field = model->fieldName(Column);
    if (field.empty())
        return;
    app::WaitCursor wait;
    // The query is taken from the model before the model is cleared. The grid lets go of the old
    // rows before the SQL changes, and is attached again once the query is open with its new
    // order.
    db::Query& query = *model->query();
    model->clear();
    replaceOrderBy(query.SQL(), field, MissingOrderMarker::AddWhereMarker);
    query.Open();
    model->attach(query);
}

void TF_Consult_Form5::bindTitleClick(QTableView* grid)
{
    grid->horizontalHeader()->setSectionsClickable(true);
    app::connectGuarded(grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
                        [this, grid](int column) { CliqueTitulo(grid, column); });
}

} // namespace r206::search
