/*
 * Ties one query to the two layouts of R206 and supplies what they need while they print. The
 * constructor fixes the statement, loads both layouts from the compiled-in resources and binds
 * their handlers; opening the data set, setting the titles and choosing a layout come after it.
 * During printing, the handlers restart the product count and set the captions of the product
 * bars. Both layouts share the query and the count.
 */
#include "reports/r206/reportset.h"

#include "reports/r206/statements.h"
#include "reports/r206/titles.h"

#include <QtGlobal>

// Stands outside the namespace because Q_INIT_RESOURCE declares the resource's init function where
// it is used; inside r206::reports the name would not match and the link would fail.
static void initR206LayoutResources()
{
    Q_INIT_RESOURCE(r206_layouts);
}

namespace r206::reports {

void initLayoutResources()
{
    static const bool done = [] {
        initR206LayoutResources();
        return true;
    }();
    (void)done;
}

// The pipelines are built from the query, so the class must keep declaring Q_RelatorioEmbarque
// before them. The handlers capture this, which ties the layouts to this object's address.
TRelatorioEmbarqueRastreabilidade::TRelatorioEmbarqueRastreabilidade(const std::string& databaseName)
    : Q_RelatorioEmbarque(databaseName), ppDBPipeline1(Q_RelatorioEmbarque), ppDBPipeline2(Q_RelatorioEmbarque)
{
    initLayoutResources();
    prepareRelatorioEmbarque(Q_RelatorioEmbarque);

    RB_Relatorio = report::Report::load(QStringLiteral(":/r206/layouts/rb_relatorio.json"));
    RB_Relatorio->setDataSource(&ppDBPipeline1);
    RB_Relatorio->setBeforePrint([this] { RB_RelatorioBeforePrint(); });
    RB_Relatorio->band("ppGroupHeaderBand2").beforePrint = [this] { ppGroupHeaderBand2BeforePrint(); };

    rb_conferencia = report::Report::load(QStringLiteral(":/r206/layouts/rb_conferencia.json"));
    rb_conferencia->setDataSource(&ppDBPipeline2);
    rb_conferencia->setBeforePrint([this] { rb_conferenciaBeforePrint(); });
    rb_conferencia->band("ppGroupHeaderBand4").beforePrint = [this] { ppGroupHeaderBand4BeforePrint(); };

    // The print dialog names the file it proposes after the report.
    RB_Relatorio->setTitle(QString::fromUtf8(kCaption));
    rb_conferencia->setTitle(QString::fromUtf8(kCaption));
}

TRelatorioEmbarqueRastreabilidade::~TRelatorioEmbarqueRastreabilidade() = default;

bool TRelatorioEmbarqueRastreabilidade::abrir(double codigoEmpresa, double sequencialRomaneio)
{
    openRelatorioEmbarque(Q_RelatorioEmbarque, codigoEmpresa, sequencialRomaneio);
    return !Q_RelatorioEmbarque.IsEmpty();
}

void TRelatorioEmbarqueRastreabilidade::definirTitulos(const std::string& numeroRelatorio,
                                                       const std::string& dataEmissao, const std::string& certificado)
{
    RB_Relatorio->label("ppLabelRstrebilidade").setCaption(tituloRastreabilidade(numeroRelatorio, dataEmissao));
    RB_Relatorio->label("ppLabelCertificado").setCaption(tituloCertificado(certificado));
}

// A value other than SIF gives the conference layout; the reference is valid as long as this
// object.
report::Report& TRelatorioEmbarqueRastreabilidade::escolher(ModeloImpressao modelo)
{
    return modelo == ModeloImpressao::SIF ? *RB_Relatorio : *rb_conferencia;
}

void TRelatorioEmbarqueRastreabilidade::RB_RelatorioBeforePrint()
{
    // Without this, a second generation after three products would open with "Produto 4".
    numeracao_.reset();
}

void TRelatorioEmbarqueRastreabilidade::rb_conferenciaBeforePrint()
{
    numeracao_.reset();
}

void TRelatorioEmbarqueRastreabilidade::ppGroupHeaderBand2BeforePrint()
{
    barraProduto(*RB_Relatorio, "ppGroupHeaderBand2", "ppLabelProduto");
}

void TRelatorioEmbarqueRastreabilidade::ppGroupHeaderBand4BeforePrint()
{
    barraProduto(*rb_conferencia, "ppGroupHeaderBand4", "ppLabelProduto2");
}

void TRelatorioEmbarqueRastreabilidade::barraProduto(report::Report& layout, const char* band, const char* label)
{
    // The engine's reprint flag decides whether the current row's description is used or the
    // earlier caption returns.
    const bool repetida = layout.band(band).reprinting();
    const std::string descricao = Q_RelatorioEmbarque.FieldByName("DESCRICAO_PRODUTO").AsString();
    layout.label(label).setCaption(numeracao_.barCaption(repetida, descricao));
}

} // namespace r206::reports
