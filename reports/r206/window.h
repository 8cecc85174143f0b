#pragma once
// TF_RRelatorioEmbarqueRastreabilidade_v2: the window of report R206. The user picks a
// company and a load manifest, types the report number, issue date and certificate number of
// the SIF title, chooses the SIF or the conference layout, and views or prints.

#include "controls/datefield.h"
#include "controls/numedit.h"
#include "dbaccess/query.h"
#include "reportframework/printform.h"
#include "reports/r206/reportset.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace r206::search {
class TF_PesquisaGlobal5;
}

namespace r206::reports {

class TF_RRelatorioEmbarqueRastreabilidade_v2 : public reportframework::TF_Print_Form5 {
public:
    explicit TF_RRelatorioEmbarqueRastreabilidade_v2(QWidget* parent = nullptr);
    ~TF_RRelatorioEmbarqueRastreabilidade_v2() override;

    // --- Components, in tab order ----------------------------------------------------------
    QComboBox* DBLookupComboBox1 = nullptr;   ///< companies (Q_Empresa: RAZAO_SOCIAL, key CODIGO_EMPRESA)
    QDateEdit* AdrockDateTimeEdit1 = nullptr; ///< departure date of the manifests the search offers
    TNumEdit* edRomaneio = nullptr;           ///< manifest number
    QLineEdit* EdtRastreabilidade = nullptr;  ///< report number (25 characters)
    TDateField* EdtDataEmissao = nullptr;     ///< issue date, masked dd/mm/yyyy, may stay empty
    QLineEdit* EdtCertificado = nullptr;      ///< certificate number (25 characters)
    QRadioButton* rbOpcaoSIF = nullptr;
    QRadioButton* rbOpcaoConferencia = nullptr;
    QToolButton* b_romaneio = nullptr; ///< manifest search
    QLabel* lbRomaneio = nullptr;      ///< the manifest's sales region

    db::Query Q_Empresa;
    /// The data set, pipelines and both layouts with their handlers.
    TRelatorioEmbarqueRastreabilidade Relatorios;
    /// The layout of the current run (RB_Relatorio or rb_conferencia).
    report::Report* Relatorio = nullptr;

    // --- Handlers ----------------------------------------------------------------------------
    void FormShow() override;
    void b_romaneioClick(QObject* Sender);
    void edRomaneioKeyDown(QObject* Sender, int Key, Qt::KeyboardModifiers Shift);
    void edRomaneioExit(QObject* Sender);
    /// View (B_Visualiza) or print (B_Imprime), told apart by the sender.
    void B_ImprimeClick(QObject* Sender);
    void DBLookupComboBox1Change(int index);

    /// The chosen company: Q_Empresa's current row; 0 while the list shows none.
    double codigoEmpresa();
    /// The issue date as the field shows it; empty when no digit has been typed.
    std::string dataEmissaoTexto() const;
    /// The manifest search's statement for the chosen date and company.
    std::string sqlPesquisaRomaneio();

    /// The search dialog used by the manifest search: the library's shared one when it is
    /// loaded, else one of this window's own.
    search::TF_PesquisaGlobal5& pesquisa();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    /// Printing through the engine's print dialog, and the preview window; tests replace them.
    virtual void imprimir(report::Report& relatorio);
    virtual void visualizar(QObject* Sender, report::Report& relatorio);

private:
    search::TF_PesquisaGlobal5* ownSearch_ = nullptr;
};

} // namespace r206::reports
