#pragma once
// Report R206 without its window: the data set, its two pipelines, the SIF and conference
// layouts and their event handlers. The report window owns one; `r206 report` uses one
// directly.
//
//   TRelatorioEmbarqueRastreabilidade r;            // queries on the alias "Data_Base"
//   if (!r.abrir(1, 1001)) …                        // no rows
//   r.definirTitulos("12/2026", "15/12/2026", "CSI-9");
//   auto& layout = r.escolher(ModeloImpressao::SIF);
//   layout.setDeviceType("PDFFile"); layout.setTextFileName(path); layout.print();

#include "dbaccess/query.h"
#include "reportengine/report.h"
#include "reports/r206/querysource.h"
#include "reports/r206/titles.h"

#include <memory>
#include <string>

namespace r206::reports {

enum class ModeloImpressao { SIF, Conferencia };

/// Makes the layouts' resources available (a static library's resources need it once).
void initLayoutResources();

class TRelatorioEmbarqueRastreabilidade {
public:
    explicit TRelatorioEmbarqueRastreabilidade(const std::string& databaseName = "Data_Base");
    ~TRelatorioEmbarqueRastreabilidade();
    TRelatorioEmbarqueRastreabilidade(const TRelatorioEmbarqueRastreabilidade&) = delete;
    TRelatorioEmbarqueRastreabilidade& operator=(const TRelatorioEmbarqueRastreabilidade&) = delete;

    /// Closes the data set, binds company and manifest and opens it; false when it has no rows.
    /// Database errors are thrown.
    bool abrir(double codigoEmpresa, double sequencialRomaneio);

    /// Sets the SIF layout's two title lines (the texts as the user's fields show them).
    void definirTitulos(const std::string& numeroRelatorio, const std::string& dataEmissao,
                        const std::string& certificado);

    /// The layout for a run (the window's `Relatorio`).
    report::Report& escolher(ModeloImpressao modelo);

    db::Query Q_RelatorioEmbarque;
    QueryDataSource ppDBPipeline1; ///< RB_Relatorio's rows
    QueryDataSource ppDBPipeline2; ///< rb_conferencia's rows
    std::unique_ptr<report::Report> RB_Relatorio;
    std::unique_ptr<report::Report> rb_conferencia;

    /// Products whose bar has printed so far in the current generation.
    std::int32_t vContadorProduto() const { return numeracao_.counter(); }

    // Handlers bound in the layouts.
    void RB_RelatorioBeforePrint();
    void rb_conferenciaBeforePrint();
    void ppGroupHeaderBand2BeforePrint();
    void ppGroupHeaderBand4BeforePrint();

private:
    void barraProduto(report::Report& layout, const char* band, const char* label);

    ProductNumbering numeracao_;
};

} // namespace r206::reports
