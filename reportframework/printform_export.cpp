// The export operations of the print-form base: spreadsheet, PDF and opening a workbook.

#include "reportframework/printform.h"

#include "appframework/messages.h"
#include "appframework/waitcursor.h"
#include "common/errors.h"
#include "dbaccess/query.h"
#include "reportengine/report.h"
#include "reportframework/exportdata.h"
#include "spreadsheet/launcher.h"

#include <QFileInfo>
#include <QtGlobal>

namespace r206::reportframework {

namespace {

const QString kArquivoExiste = QStringLiteral(
    "O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?");
const QString kExportado = QStringLiteral("Relatório exportado com sucesso");

/// The window's wait cursor, back to the default when the scope ends (also on an error).
class WindowWaitCursor {
public:
    explicit WindowWaitCursor(QWidget* window) : window_(window) { window_->setCursor(Qt::WaitCursor); }
    // unsetCursor removes the window's own cursor instead of restoring an earlier one, so a cursor
    // set on the window before the export is not brought back.
    ~WindowWaitCursor() { window_->unsetCursor(); }
    WindowWaitCursor(const WindowWaitCursor&) = delete;
    WindowWaitCursor& operator=(const WindowWaitCursor&) = delete;

private:
    QWidget* window_;
};

/// True when the file may be written: it does not exist, or the user agrees to replace it.
bool mayWrite(const QString& caminho)
{
    if (!QFileInfo::exists(caminho))
        return true;
    // Only an explicit Yes permits replacing the file; any other answer counts as a refusal.
    return app::messageDlg(kArquivoExiste, app::MessageKind::Warning, app::MessageButton::Yes | app::MessageButton::No)
           == app::MessageButton::Yes;
}

} // namespace

// Sets up the sheet names in XLS, has the rows written under those names, then offers to open the
// result. A std::exception from any of these steps ends in the single message below.
void TF_Print_Form5::exportar_excel2(db::Query& Q_Registro, const QString& caminho)
{
    try {
        XLS.FileName = caminho.toStdString();
        // XLS lives as long as the window, so the sheet count grows with each export. Adding comes
        // before renaming, which guarantees that a sheet 0 exists to receive the data sheet's
        // name.
        XLS.add();
        XLS.rename(0, kDataSheetName);
        {
            // The inner scope ends the wait cursor before the question appears, so the user does
            // not answer it under a busy pointer.
            const app::WaitCursor wait;
            writeDataWorkbook(Q_Registro, XLS.FileName, XLS.sheetNames());
        }
        if (app::messageBox(QStringLiteral("Exportação concluída! \r\nDeseja visualizar a planilha?"),
                            QStringLiteral(".:: Processo Concluído ::."), app::MessageKind::Confirmation,
                            app::MessageButton::Yes | app::MessageButton::No)
            == app::MessageButton::Yes)
            AbrePlanilha(QString::fromStdString(XLS.FileName));
    } catch (const std::exception& e) {
        // The user reads the one message; the reason goes to the log for whoever helps them.
        qWarning("exportar_excel2: %s", e.what());
        app::messageDlg(
            QStringLiteral(
                "Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: Office ou OpenOffice."),
            app::MessageKind::Information, app::MessageButton::Ok);
    }
}

void TF_Print_Form5::exportar_pdf(report::Report& ppRelatorio, const QString& caminho)
{
    // Asked before the report is touched, so a refusal leaves its device, file name and
    // print-dialog setting as they were.
    if (!mayWrite(caminho))
        return;
    // These settings must precede print, which takes its target from them. They are not put back
    // afterwards, so a caller that next wants a preview has to set the device again.
    ppRelatorio.setDeviceType(report::DeviceType::PDFFile);
    ppRelatorio.setTextFileName(caminho);
    ppRelatorio.setShowPrintDialog(false);
    ppRelatorio.print(this);
    app::messageDlg(kExportado, app::MessageKind::Information, app::MessageButton::Ok);
}

void TF_Print_Form5::exportar_excel(db::Query& Q_Registro, const QString& caminho, int NumeroTotalColunas)
{
    if (!mayWrite(caminho))
        return;
    {
        // The cursor's scope covers only the writing: it ends before the success message, and also
        // when writing throws, in which case no message is shown and the error reaches the caller.
        const WindowWaitCursor wait(this);
        writeAutomationWorkbook(Q_Registro, caminho.toStdString(), NumeroTotalColunas);
    }
    app::messageDlg(kExportado, app::MessageKind::Information, app::MessageButton::Ok);
}

void TF_Print_Form5::AbrePlanilhaExcel(const QString& path)
{
    // A failure must surface as an exception, since that is the only signal on which AbrePlanilha
    // moves on to the office suite.
    spreadsheet::launcher().openWithDefaultApplication(path.toStdString());
}

void TF_Print_Form5::AbrePlanilhaOpenOffice(const QString& path)
{
    spreadsheet::launcher().openWithOfficeSuite(path.toStdString());
}

// Tries the two openers in turn. The first that returns without throwing ends the method; a
// failure is only logged, and the warning appears after both have failed.
void TF_Print_Form5::AbrePlanilha(const QString& path)
{
    try {
        AbrePlanilhaExcel(path);
        return;
    } catch (const std::exception& e) {
        qInfo("AbrePlanilha: %s", e.what());
    }
    try {
        AbrePlanilhaOpenOffice(path);
        return;
    } catch (const std::exception& e) {
        qInfo("AbrePlanilha: %s", e.what());
    }
    // Showing the warning can itself fail, so this last step swallows everything. exportar_excel2
    // relies on that: otherwise a file already written would be reported as a failed export.
    try {
        app::messageBox(
            QStringLiteral("Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\r\nVerifique se algum "
                           "destes softwares estão instalado!"),
            QStringLiteral(".:: Advertência ::."), app::MessageKind::Warning, app::MessageButton::Ok);
    } catch (...) {
        // Nothing leaves AbrePlanilha.
    }
}

} // namespace r206::reportframework
