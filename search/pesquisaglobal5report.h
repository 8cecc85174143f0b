#pragma once
// The multi-selection search dialog, F_PesquisaGlobal5Report: the rows of a caller's query
// with a search word, an optional active / inactive filter and, with multiple selection, a
// check box on every row. The caller fills parametrosPesquisa before every call:
//
//   auto* d = r206::search::F_PesquisaGlobal5Report;
//   d->parametrosPesquisa.Sql = "select 0 sel, codigo, nome, ativo from clientes";
//   d->parametrosPesquisa.utilizaMultiplasSelecao = true;
//   if (const auto chosen = d->Open())          // no list: cancelled or failed
//       for (const std::string& codigo : *chosen) use(codigo);
//
// The marks live in a local copy of the rows; nothing is written back to the database. The
// user's word reaches SQL only as a literal with its quotes doubled.

#include "appframework/guard.h"
#include "appframework/instanceslot.h"
#include "dbaccess/query.h"
#include "search/multiselection.h"

#include <QDialog>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class QMenu;
class QRadioButton;
class QTableView;
class QToolButton;

namespace r206::search {

class QueryModel;
class MarkGridModel;

class TF_PesquisaGlobal5Report : public app::GuardedDialog {
public:
    explicit TF_PesquisaGlobal5Report(QWidget* parent = nullptr);
    ~TF_PesquisaGlobal5Report() override;

    TParametrosPesquisa parametrosPesquisa;

    /// Shows the rows of parametrosPesquisa.Sql modally. On OK a new list the caller owns
    /// (see selectionList); no list on Cancel, on close or when the opening failed. The
    /// parameters are back at their defaults afterwards in every case.
    std::optional<std::vector<std::string>> Open();

    void LimpaParametros();
    /// The predicate of the WHERE line for an operator item and a search word.
    std::string Predicado(std::string_view operador, std::string_view valor) const;
    /// Rebuilds the statement from the parameters and opens it, unfiltered.
    void MontaSQL();

    // Handlers.
    void FormShow();
    /// The search: refused with a message when the active panel is shown and neither box is
    /// ticked; ends silently on two or more rows, confirms on one (not while showing).
    void B_LocalizaClick();
    void B_OKClick();
    void B_CancelaClick();
    void Localizar1Click();
    void Word_SearchChange();
    void b_SelecionarTodosClick();
    void b_DesmarcarTodosClick();
    void b_InverterSelecaoClick();
    void cxGrid1DBTableView1DblClick();

    CaseOption caseOption() const;
    /// The grid's current row (0-based), -1 when it has no rows.
    int currentRow() const;
    /// The mark of a row (the mark field's value is 1).
    bool marked(int row) const;

    // Components.
    QFrame* ToolBar1 = nullptr;
    QToolButton* B_OK = nullptr;
    QToolButton* B_Cancela = nullptr;
    QFrame* ToolButton1 = nullptr;
    QToolButton* B_Localiza = nullptr;
    QFrame* Panel1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QLineEdit* Word_Search = nullptr;
    QRadioButton* RadioMaiuscula = nullptr;
    QRadioButton* RadioMinuscula = nullptr;
    QRadioButton* RadioIdentico = nullptr;
    QFrame* pnlAtivo = nullptr;
    QCheckBox* chkAtivos = nullptr;
    QCheckBox* chkInativos = nullptr;
    QTableView* cxGrid1 = nullptr;
    MarkGridModel* cxGrid1DBTableView1 = nullptr;
    QFrame* pnlMultiplasSelecao = nullptr;
    QToolButton* b_SelecionarTodos = nullptr;
    QToolButton* b_DesmarcarTodos = nullptr;
    QToolButton* b_InverterSelecao = nullptr;
    QueryModel* DS_Query = nullptr;
    db::Query Query{"Data_Base"};

    QMenu* PopupMenu1 = nullptr;
    QAction* Pesquisar1 = nullptr;
    QAction* OK1 = nullptr;
    QAction* Cancela1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QAction* Localizar1 = nullptr;

    int Tag = 0;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void openQuery();
    void closeQuery();
    void applyBinding();
    void setMarks(int how);
    /// The list Open returns on OK (see selectionList), the rows read one at a time.
    std::vector<std::string> chosenList(bool multiple);
    int markField() const;

    GridBinding binding_;
    std::string activeField_;
    bool showing_ = false;
};

/// The module-level instance: created at load, released by LibExit; empty otherwise. Its
/// window is built on first use.
extern app::InstanceSlot<TF_PesquisaGlobal5Report> F_PesquisaGlobal5Report;

} // namespace r206::search
