#pragma once
// The word-search dialog: lets the user pick one row of any query and returns one of its
// columns. One instance, F_PesquisaGlobal5, is created when the library loads and reused by
// every caller, so the search word and the case option stay from one call to the next.
//
//   const r206::Variant manifest = r206::search::F_PesquisaGlobal5->Open(
//       sql, 1, 1, 1, r206::search::pgWordSearch, "");
//   if (!manifest.isNull()) edRomaneio->setText(...);
//
// Enter in the search word searches; a search that leaves exactly one row closes the dialog
// with that row, one that leaves several makes the first current and ends silently. Enter
// elsewhere confirms, Esc cancels, F3 searches, a double click confirms, a click on a column
// title orders by that column (the filter stays).

#include "appframework/guard.h"
#include "appframework/instanceslot.h"
#include "common/variant.h"
#include "dbaccess/query.h"
#include "search/wordsearch.h"

#include <QDialog>
#include <QSize>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

class QAction;
class QComboBox;
class QFrame;
class QLineEdit;
class QMenu;
class QRadioButton;
class QTableView;
class QToolButton;
class QWidget;

namespace r206::search {

class QueryModel;

class TF_PesquisaGlobal5 : public app::GuardedDialog {
public:
    explicit TF_PesquisaGlobal5(QWidget* parent = nullptr);
    ~TF_PesquisaGlobal5() override;

    /// Runs `SQL` and shows its rows modally. ResultField: 1-based column whose value is
    /// returned; DefaultField: 1-based field selected at first in the field list;
    /// DefaultOperator: 1-based operator selected at first; OrderField: the column the rows
    /// are first ordered by (empty: the query's own order). Null when the user cancels or
    /// when the grid has no row. An error opening the query raises before anything is shown.
    Variant Open(const std::string& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                 const std::string& OrderField);

    /// The predicate of the WHERE line for an operator item and a search word.
    std::string Predicado(std::string_view operador, std::string_view valor) const;

    // Handlers.
    void B_OKClick();
    void B_CancelaClick();
    /// Filters the rows by the search word; ends silently (r206::Abort) when two or more
    /// rows are left, closes the dialog with OK when exactly one is.
    void B_LocalizaClick();
    void DBGrid1TitleClick(int column);
    void DBGrid1DblClick();
    void Word_SearchChange();
    /// Enter: the search, then the focus to the grid.
    void Localizar1Click();
    void FormShow();
    void QueryAfterOpen();

    /// The case option the radio buttons give.
    CaseOption caseOption() const;
    /// The grid's current row (0-based), -1 when the grid has no rows.
    int currentRow() const;

    // Components.
    QFrame* ToolBar1 = nullptr;
    QToolButton* B_OK = nullptr;
    QToolButton* B_Cancela = nullptr;
    QFrame* ToolButton1 = nullptr; // divider
    QToolButton* B_Localiza = nullptr;
    QFrame* Panel1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QLineEdit* Word_Search = nullptr;
    QRadioButton* RadioMaiuscula = nullptr;
    QRadioButton* RadioMinuscula = nullptr;
    QRadioButton* RadioIdentico = nullptr;
    QTableView* DBGrid1 = nullptr;
    QueryModel* DS_Query = nullptr;
    db::Query Query{"Data_Base"};

    QMenu* PopupMenu1 = nullptr;
    QAction* Pesquisar1 = nullptr;
    QAction* OK1 = nullptr;
    QAction* Cancela1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QAction* Localizar1 = nullptr;

    /// The style of the current call: 1 word search, 0 list alone.
    int Tag = 0;

protected:
    /// What tells the dialogs of this family apart; each is a plain flag or text.
    struct Variation {
        const std::vector<std::string>* operators;
        /// The search button: on the toolbar (after a divider; form pesquisaglobal5.ui), or at
        /// the end of the search panel's first row (form pesquisaglobal2.ui).
        bool searchButtonInPanel;
        /// The button is enabled only while the search word is not empty.
        bool searchButtonFollowsWord;
        QString pesquisar1Caption;
        QString localizar1Caption;
        /// Columns named ROWID are hidden and left out of the field list.
        bool hideRowId;
        /// A search counts its rows: one confirms the dialog, several end silently.
        bool countRows;
        /// Enter searches in every control of the search panel (not only in the word).
        bool enterSearchesInPanel;
        /// The search menu belongs to the whole search panel (not only to the word).
        bool searchMenuOnPanel;
    };
    static Variation wordSearchVariation();

    TF_PesquisaGlobal5(const Variation& variation, QWidget* parent);

    void showEvent(QShowEvent* event) override;

private:
    void openQuery();
    void closeQuery();

    Variation variation_;
};

/// The module-level instance: created at load, released by LibExit; empty otherwise. Its
/// window is built on first use.
extern app::InstanceSlot<TF_PesquisaGlobal5> F_PesquisaGlobal5;

} // namespace r206::search
