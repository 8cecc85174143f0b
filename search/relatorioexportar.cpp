/*
 * Lets the user save the rows of a report window as a workbook or its report as a PDF.
 * exportar_relatorio creates the window, hands it the query and the report, and shows it modally.
 * The save button then checks the path and picks the export by the position of the format in the
 * list. The exports themselves run on a print form that lives as long as the window.
 */
#include "search/relatorioexportar.h"

#include "appframework/application.h"
#include "appframework/guard.h"
#include "appframework/messages.h"
#include "appframework/modal.h"
#include "reportframework/printform.h"
#include "ui_relatorioexportar.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace r206::reportframework {

namespace {

// Releases the export window when exportar_relatorio ends, also by an exception.
class ReleaseOnExit {
public:
    explicit ReleaseOnExit(QObject* window) : window_(window) {}
    ~ReleaseOnExit() { app::application().release(window_); }
    // Not copyable, because a second copy would release the same window twice.
    ReleaseOnExit(const ReleaseOnExit&) = delete;
    ReleaseOnExit& operator=(const ReleaseOnExit&) = delete;

private:
    QObject* window_;
};

} // namespace

TF_RelatorioExportar::TF_RelatorioExportar(QWidget* parent) : search::TF_Consult_Form5(parent)
{
    B_Localiza->setText(QStringLiteral("&Salvar"));
    B_Localiza->setToolTip(QStringLiteral("Salvar"));
    b_detalhe->setVisible(false);
    b_imprime->setVisible(false);
    b_grafico->setVisible(false);

    // Named before setupUi, since the generated code sets a window name only when there is none
    // yet.
    setObjectName(QStringLiteral("F_RelatorioExportar"));
    // The form object merely carries pointers. The widgets belong to this window, so the pointers
    // copied below stay valid after form is gone.
    Ui::TF_RelatorioExportar form;
    form.setupUi(this);
    Label1 = form.Label1;
    cxComboFormaExportar = form.cxComboFormaExportar;
    Label2 = form.Label2;
    caminho = form.caminho;
    b_arquivo = form.b_arquivo;

    B_Localiza->OnClick = [this](QObject* sender) { B_LocalizaClick(sender); };
    app::connectGuarded(b_arquivo, &QToolButton::clicked, this, [this] { b_arquivoClick(b_arquivo); });

    // The base's creation step has run; then the hidden print-form base of the exports.
    F_Print_Form5 = app::application().create<TF_Print_Form5>();
}

TF_RelatorioExportar::~TF_RelatorioExportar()
{
    // Created through the application object, so handed back to it and not deleted here.
    app::application().release(F_Print_Form5);
}

void TF_RelatorioExportar::FormShow()
{
    search::TF_Consult_Form5::FormShow();
    // Index 0 is the position B_LocalizaClick takes for the workbook export, so the order of the
    // list items matters.
    cxComboFormaExportar->setCurrentIndex(0);
}

void TF_RelatorioExportar::b_arquivoClick(QObject*)
{
    QFileDialog SaveDialog1(this);
    SaveDialog1.setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1.setAcceptMode(QFileDialog::AcceptSave);
    // The dialog adds this to a name chosen without an extension: "lista" comes back as
    // "lista.xlsx". A path typed straight into the field gets no such addition.
    SaveDialog1.setDefaultSuffix(QStringLiteral("xlsx"));
    // Whether an existing file is replaced is the export's question, not the dialog's.
    SaveDialog1.setOption(QFileDialog::DontConfirmOverwrite, true);
    // Cancelling leaves the path already in the field untouched.
    if (SaveDialog1.exec() == QDialog::Accepted && !SaveDialog1.selectedFiles().isEmpty())
        caminho->setText(SaveDialog1.selectedFiles().constFirst());
}

void TF_RelatorioExportar::B_LocalizaClick(QObject* Sender)
{
    // The base's handler runs before the path is checked, so it runs for a refused export too.
    search::TF_Consult_Form5::B_LocalizaClick(Sender);
    if (caminho->text().isEmpty()) {
        app::messageDlg(QStringLiteral("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!"),
                        app::MessageKind::Information, app::MessageButton::Ok);
        caminho->setFocus();
        return;
    }
    // Any index but 0 means PDF. Each branch dereferences its own pointer without a test, so both
    // must be set before the window is shown.
    if (cxComboFormaExportar->currentIndex() != 0)
        F_Print_Form5->exportar_pdf(*ppRelatorio, caminho->text() + QStringLiteral(".pdf"));
    else
        F_Print_Form5->exportar_excel2(*Q_Registro, caminho->text());
}

void TF_Print_Form5::exportar_relatorio(db::Query& Q_Registro, report::Report& ppRelatorio, int NumeroTotalColunas)
{
    auto* F_RelatorioExportar = app::application().create<TF_RelatorioExportar>();
    const ReleaseOnExit release(F_RelatorioExportar);
    // The window borrows the query and the report, so both must outlive the showModal call.
    F_RelatorioExportar->Q_Registro = &Q_Registro;
    F_RelatorioExportar->ppRelatorio = &ppRelatorio;
    F_RelatorioExportar->NumeroTotalColunas = NumeroTotalColunas;
    app::showModal(F_RelatorioExportar);
}

} // namespace r206::reportframework
