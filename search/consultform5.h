#pragma once
// TF_Consult_Form5: the base of consultation windows. A single window (exit button, Esc to
// close, Enter to the next field) whose toolbar adds, after the exit button, a divider and
// the buttons B_Localiza (search), b_detalhe (details), b_imprime (print the consultation)
// and b_grafico (chart, hidden). Of these only B_Localiza has a handler here: it takes the
// focus off the current field so that the field's exit handler runs; a descendant's search
// handler calls it first:
//
//   void TF_MinhaConsulta::B_LocalizaClick(QObject* Sender)
//   {
//       TF_Consult_Form5::B_LocalizaClick(Sender);
//       ... run the consultation ...
//   }
//
// A descendant whose grid shows a query kept as marker lines (a QueryModel over the query)
// binds the grid's title click to CliqueTitulo with bindTitleClick(grid): a click orders the
// rows by the clicked column; the filter after the WHERE marker stays.

#include "reportframework/singleform.h"

class QFrame;
class QTableView;

namespace r206::search {

class TF_Consult_Form5 : public reportframework::TF_Single_Form5 {
public:
    explicit TF_Consult_Form5(QWidget* parent = nullptr);

    // Components on the inherited toolbar, after B_Sair.
    QFrame* ToolButton2 = nullptr; // divider
    reportframework::TSpeedButton* B_Localiza = nullptr;
    reportframework::TSpeedButton* b_detalhe = nullptr;
    reportframework::TSpeedButton* b_imprime = nullptr;
    reportframework::TSpeedButton* b_grafico = nullptr;

    /// Sets the window's active control to none, so that the exit handler of the focused
    /// field runs. B_Localiza's click; a descendant's override calls this first.
    virtual void B_LocalizaClick(QObject* Sender);

    /// Orders the grid's query by the clicked column: the lines from the last ORDER BY
    /// marker on are replaced by the marker and the order line (with no marker, the WHERE
    /// marker is added first), then the query is opened again. Does nothing for a grid that
    /// does not show a query.
    void CliqueTitulo(QTableView* grid, int Column);

    /// Binds the title click of a descendant's grid to CliqueTitulo (inside the guard).
    void bindTitleClick(QTableView* grid);
};

} // namespace r206::search
