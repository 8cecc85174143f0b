#pragma once
// TF_RelatorioExportar: the export window of the report windows. The user picks a format
// (Excel or PDF) and a path and presses "Salvar": the rows go to a workbook at the path as
// typed, the report to a PDF file at the path followed by ".pdf". The window stays open for
// further exports; every export runs on one hidden print-form base, so each spreadsheet
// export adds one more empty sheet to the workbook.
//
// Opened by TF_Print_Form5::exportar_relatorio, defined with this window (library
// r206_reportexport):
//
//   exportar_relatorio(query, *report, 0);   // modal; returns when the window closes

#include "search/consultform5.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace r206::db {
class Query;
}
namespace r206::report {
class Report;
}

namespace r206::reportframework {

class TF_Print_Form5;

class TF_RelatorioExportar : public search::TF_Consult_Form5 {
public:
    explicit TF_RelatorioExportar(QWidget* parent = nullptr);
    ~TF_RelatorioExportar() override;

    // --- Set before the window is shown -----------------------------------------------------
    db::Query* Q_Registro = nullptr;       ///< the rows exported to a workbook
    report::Report* ppRelatorio = nullptr; ///< the report exported to PDF
    int NumeroTotalColunas = 0;            ///< passed through; no export of this window reads it

    // --- Components --------------------------------------------------------------------------
    QLabel* Label1 = nullptr;                  ///< "Formato"
    QComboBox* cxComboFormaExportar = nullptr; ///< "Excel", "PDF"
    QLabel* Label2 = nullptr;                  ///< "Caminho"
    QLineEdit* caminho = nullptr;
    QToolButton* b_arquivo = nullptr;
    /// The hidden print-form base every export of this window runs on.
    TF_Print_Form5* F_Print_Form5 = nullptr;

    // --- Handlers ----------------------------------------------------------------------------
    /// The format goes back to its first item, "Excel".
    void FormShow() override;
    /// The save-file dialog (default extension "xlsx"); a confirmed name goes to `caminho`.
    void b_arquivoClick(QObject* Sender);
    /// "Salvar": an empty path is refused with a message; otherwise the chosen export.
    void B_LocalizaClick(QObject* Sender) override;
};

} // namespace r206::reportframework
