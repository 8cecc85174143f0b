#include "search/consultform5.h"

#include "appframework/guard.h"
#include "appframework/waitcursor.h"
#include "reportframework/formstyle.h"
#include "search/querymodel.h"
#include "search/wordsearch.h"

#include <QHeaderView>
#include <QTableView>

namespace r206::search {

using reportframework::Picture;
using reportframework::TSpeedButton;

namespace {

TSpeedButton* toolbarButton(reportframework::ToolbarStrip* strip, const char* name, const QString& caption,
                            const QString& hint, Picture picture)
{
    auto* button = new TSpeedButton;
    button->setObjectName(QString::fromLatin1(name));
    reportframework::styleToolButton(button, caption, hint, picture);
    strip->addControl(button);
    return button;
}

} // namespace

TF_Consult_Form5::TF_Consult_Form5(QWidget* parent) : reportframework::TF_Single_Form5(parent)
{
    setObjectName(QStringLiteral("F_Consult_Form5"));
    // System menu, minimise and maximise boxes on a sizeable border.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);

    B_Sair->setToolTip(QStringLiteral("Fechar a janela"));
    ToolButton2 = Panel_ToolBar->addDivider(QStringLiteral("ToolButton2"));
    B_Localiza = toolbarButton(Panel_ToolBar, "B_Localiza", QStringLiteral("&Localizar"),
                               QStringLiteral("Localiza um registro"), Picture::Find);
    b_detalhe = toolbarButton(Panel_ToolBar, "b_detalhe", QStringLiteral("&Detalhes"),
                              QStringLiteral("Exibir detalhes do item selecionado"), Picture::Details);
    b_imprime = toolbarButton(Panel_ToolBar, "b_imprime", QStringLiteral("&Imprime"),
                              QStringLiteral("Imprimir os dados da consulta"), Picture::Print);
    b_grafico = toolbarButton(Panel_ToolBar, "b_grafico", QStringLiteral("&Gráfico"),
                              QStringLiteral("Exibir o gráfico da consulta"), Picture::Chart);
    b_grafico->setVisible(false);

    B_Localiza->OnClick = [this](QObject* sender) { B_LocalizaClick(sender); };
}

void TF_Consult_Form5::B_LocalizaClick(QObject*)
{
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
