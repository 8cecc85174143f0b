#pragma once
// The older word-search dialog, F_PesquisaGlobal2: the word-search dialog without an order
// parameter, with "Contendo" first among the operators and the search button B_Pesquisa in
// the search panel, always enabled. A search only filters the rows (one row left does not
// confirm, several do not end the action); Enter anywhere in the search panel searches and
// puts the focus in the grid; ROWID columns are shown like any other.
//
//   const r206::Variant codigo = r206::search::F_PesquisaGlobal2->Open(
//       sql, 1, 1, 1, r206::search::pgWordSearch);

#include "appframework/instanceslot.h"
#include "search/pesquisaglobal5.h"

namespace r206::search {

class TF_PesquisaGlobal2 : public TF_PesquisaGlobal5 {
public:
    explicit TF_PesquisaGlobal2(QWidget* parent = nullptr);

    /// Runs `SQL` and shows its rows modally; the value of column ResultField (1-based) of
    /// the chosen row, null on Cancel or with no rows. DefaultOperator 1 is "Contendo".
    Variant Open(const std::string& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style);

    /// The search button (in the search panel).
    QToolButton* B_Pesquisa = nullptr;

    void B_PesquisaClick() { B_LocalizaClick(); }

private:
    using TF_PesquisaGlobal5::Open;
    static Variation variation();
};

/// The module-level instance: created at load, released by LibExit; empty otherwise. Its
/// window is built on first use.
extern app::InstanceSlot<TF_PesquisaGlobal2> F_PesquisaGlobal2;

} // namespace r206::search
