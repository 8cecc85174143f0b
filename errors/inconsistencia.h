#pragma once
// The accounting inconsistency report: the window the error window's accounting branch opens
// when the accounting package has recorded inconsistencies. A grid lists them (the first 250
// characters of each description, the row count in its footer) and the print button prints
// the list with the company and the day in its header and every description whole.
//
//   installInconsistencyReport();   // at load: the error window's accounting branch shows it

#include "dbaccess/query.h"
#include "errors/inconsistencyrows.h"
#include "reportframework/singleform.h"

#include <QString>

#include <memory>

class QFrame;
class QTableView;

namespace r206::report {
class Report;
}

namespace r206::errors {

class InconsistencyFooter;

class TF_ProcessarContabilizacaoInconsistencia : public reportframework::TF_Single_Form5 {
public:
    /// Opens Q_Inconsistencia (an error there fails the creation), then runs FormCreate; an
    /// error in FormCreate goes to the application's error event and the window is created
    /// all the same.
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget* parent = nullptr);
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    // --- Components ------------------------------------------------------------------------
    QFrame* ToolButton1 = nullptr;
    reportframework::TSpeedButton* B_Imprime = nullptr;
    /// The grid (its one table view is the view itself).
    QTableView* cxGrid1 = nullptr;
    /// The grid's rows, refreshed each time Q_Inconsistencia opens.
    InconsistencyModel* DS_Inconsistencia = nullptr;
    db::Query Q_Inconsistencia{"Data_Base"};
    /// The printed list's rows: Q_Inconsistencia itself.
    QueryPipeline Q_Relatorio{Q_Inconsistencia};
    std::unique_ptr<report::Report> Relatorio;

    QString sEmpresaContabil;
    QString sPeriodoContabil;

    // --- Handlers ----------------------------------------------------------------------------
    /// The inherited creation handler, then the company's name and the period (the server's
    /// day, "dd/mm/yyyy a dd/mm/yyyy").
    void FormCreate();
    void FormShow() override;
    /// The header labels of the printed list show the company and the period.
    void RelatorioBeforePrint();
    /// Prints the list: the print dialog, then printing.
    void B_ImprimeClick(QObject* Sender);

    /// The footer's text under the first column ("Total:1.234").
    QString footerText() const;

private:
    InconsistencyFooter* footer_ = nullptr;
};

/// The error window's inconsistency report: creates the window, opens its rows again, shows
/// it modally when there is at least one row and releases it, also when showing fails. When
/// `unattended` (nobody can answer a window) the rows go to standard error instead.
void ProcessarContabilizacaoInconsistencia(bool unattended);

/// Installs ProcessarContabilizacaoInconsistencia as the error window's report (unattended
/// when F_Erro is).
void installInconsistencyReport();

} // namespace r206::errors
