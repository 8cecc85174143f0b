#pragma once
// The first search dialog, F_PesquisaGlobal. The caller prepares the dialog's own query (with
// a parameter named WordSearch, typically compared with LIKE, when the search panel is used)
// and calls Open; after a confirmed call every column of the chosen row can be read back:
//
//   auto* d = r206::search::F_PesquisaGlobal;
//   d->Query.SQL().setText("select codigo, nome from clientes where upper(nome) like :WordSearch");
//   d->ResultField = 1;
//   d->WordSearch = true;
//   const r206::Variant codigo = d->Open();
//   const r206::Variant nome = d->GetResults(2);
//
// The word reaches the query only as the bound parameter. A click on a column title orders
// the rows by that column, ascending and descending in turn, keeping the query's filter.

#include "appframework/guard.h"
#include "appframework/instanceslot.h"
#include "common/variant.h"
#include "dbaccess/query.h"
#include "search/columnorder.h"

#include <QDialog>

#include <vector>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QTableView;
class QToolButton;

namespace r206::search {

class QueryModel;

class TF_PesquisaGlobal : public app::GuardedDialog {
public:
    explicit TF_PesquisaGlobal(QWidget* parent = nullptr);
    ~TF_PesquisaGlobal() override;

    /// 1-based column whose value Open returns.
    int ResultField = 1;
    /// The search panel is used and the query has a parameter named WordSearch.
    bool WordSearch = false;
    /// Every column of the last confirmed row, in column order.
    std::vector<Variant> Results;

    /// Shows the dialog modally: the value of column ResultField of the chosen row on OK
    /// (null with no rows), null on Cancel or close (Results then stays as it was).
    Variant Open();
    /// Column `index` (1-based) of the last confirmed row; an error outside 1..columns.
    Variant GetResults(int index) const;

    // Handlers.
    void FormShow();
    void B_PesquisaClick();
    void B_OKClick();
    void B_CancelaClick();
    /// Enter in the search panel: the search, then the focus to the grid.
    void Pesquisar2Click();
    void DBGrid1TitleClick(int column);
    /// Orders the grid's query by the column (see reorderedStatement). A re-ordered query that
    /// fails shows "Erro no filtro!", goes back to the previous text and ends silently.
    void OrdenaPorColuna(QTableView* grid, int column);

    MatchMode matchMode() const;
    int currentRow() const;

    // Components.
    QFrame* ToolBar1 = nullptr;
    QToolButton* B_OK = nullptr;
    QToolButton* B_Cancela = nullptr;
    QFrame* ToolButton1 = nullptr; // separator
    QFrame* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    QLineEdit* Word_Search = nullptr;
    QToolButton* B_Pesquisa = nullptr;
    QTableView* DBGrid1 = nullptr;
    QueryModel* DS_Query = nullptr;
    db::Query Query{"Data_Base"};

    QMenu* PopupMenu1 = nullptr;
    QAction* Pesquisar1 = nullptr;
    QAction* OK1 = nullptr;
    QAction* Cancela1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QAction* Pesquisar2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setWordSearchParameter();
    void reopen();
    void closeQuery();
    bool centred_ = false;
};

/// The module-level instance: created at load, released by LibExit; empty otherwise. Its
/// window is built on first use.
extern app::InstanceSlot<TF_PesquisaGlobal> F_PesquisaGlobal;

} // namespace r206::search
