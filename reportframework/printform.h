#pragma once
// TF_Print_Form5: the base of the report windows. A white toolbar with the view, print and
// exit buttons; the view and print clicks run guarded against a second click; Enter moves to
// the next field; the captions follow the library's translation dispatcher.
//
// A descendant places its controls on the window (absolute positions from the client area's
// top left corner, under the 37-pixel toolbar) and assigns its click handlers in its
// constructor; FormCreate then takes them over and installs the guarded wrappers:
//
//   class TF_MyReport : public TF_Print_Form5 {
//   public:
//       explicit TF_MyReport(QWidget* parent = nullptr) : TF_Print_Form5(parent)
//       {
//           setObjectName("F_MyReport");
//           siLang_F_Print_Form5->setItem({}, "windowTitle", {"Meu", "Mío", "Mine"});
//           B_Visualiza->OnClick = [this](QObject* s) { B_ImprimeClick(s); };
//           B_Imprime->OnClick = [this](QObject* s) { B_ImprimeClick(s); };
//           FormCreate();   // optional: it runs by itself before the first show or click
//       }
//       void B_ImprimeClick(QObject* Sender) { if (Sender == B_Imprime) ...; }
//   };

#include "appframework/guard.h"
#include "i18n/langcomponent.h"
#include "reportengine/printersetup.h"
#include "reportframework/clickguard.h"
#include "reportframework/formstyle.h"
#include "reportframework/speedbutton.h"
#include "spreadsheet/workbook.h"

#include <QString>
#include <QWidget>

#include <memory>

class QFrame;
class QVBoxLayout;

namespace r206::i18n {
class LangDispatcher;
}
namespace r206::report {
class Report;
}
namespace r206::db {
class Query;
}

namespace r206::reportframework {

class EnterNavigator;

class TF_Print_Form5 : public app::GuardedWindow<QWidget> {
public:
    explicit TF_Print_Form5(QWidget* parent = nullptr);
    ~TF_Print_Form5() override;

    // --- Components ------------------------------------------------------------------------
    ToolbarStrip* Panel_ToolBar = nullptr;
    QWidget* Panel_TopToolBar = nullptr;
    QWidget* ToolBar1 = nullptr;
    QWidget* Bevel_Panel = nullptr;
    TSpeedButton* B_Visualiza = nullptr;
    TSpeedButton* B_Imprime = nullptr;
    TSpeedButton* B_Sair = nullptr;
    /// The export button: hidden and without a handler in the base; a report window that
    /// offers export shows it and binds it to exportar_relatorio.
    TSpeedButton* B_Exportar = nullptr;
    QFrame* ToolButton1 = nullptr;
    /// The window's translation table (captions, hints, standard message texts).
    i18n::LangComponent* siLang_F_Print_Form5 = nullptr;

    // --- Guarded clicks ----------------------------------------------------------------------
    /// True exactly while a view or print click is being handled.
    bool BotaoClicado() const { return guard_.BotaoClicado(); }
    /// The view and print handlers as the descendant assigned them (taken by FormCreate).
    TNotifyEvent EventoVisualizaFilho;
    TNotifyEvent EventoImprimeFilho;

    /// Takes over the click handlers the descendant gave B_Visualiza and B_Imprime and puts
    /// the guarded wrappers in their place. Runs once: on the first call, or by itself before
    /// the window is first polished (shown) or either button is first clicked.
    void FormCreate();
    bool created() const { return created_; }

    /// The guarded wrappers: focus off the current field, a silent abort during another run,
    /// then the saved handler with the same sender.
    void ExecutaVisualizaFilho(QObject* Sender);
    void ExecutaImprimeFilho(QObject* Sender);

    // --- Handlers ----------------------------------------------------------------------------
    /// Window shown; does nothing here. A descendant's override calls it first.
    virtual void FormShow();
    void B_VisualizaClick(QObject* Sender);
    void B_ImprimeClick(QObject* Sender);
    /// Closes the window.
    void B_SairClick(QObject* Sender);
    /// The printer dialog (PrintDialog1, page numbers selectable), for a descendant that
    /// places a printer-setup button.
    void B_ConfiguraClick(QObject* Sender);
    /// The printer PrintDialog1 sets up, kept for later prints.
    report::PrinterSetup& printerSetup() { return printerSetup_; }

    /// Shows `Report` in a new preview window (modal) and releases the window afterwards,
    /// also when showing fails. The caller sets the report's device to "Screen" first.
    void Preview(QObject* Sender, report::Report* Report);

    // --- Export ------------------------------------------------------------------------------
    /// The workbook the spreadsheet export keeps between exports: each export appends one
    /// more empty worksheet after the data sheet "Relatório".
    spreadsheet::Workbook XLS;

    /// Writes the query's rows, from its first row, as a workbook at `caminho` (replaced
    /// without asking), then offers to open it. Every failure ends in one message
    /// ("Erro ao Gerar Arquivo! ...") and goes no further. The query is left after its last
    /// row.
    void exportar_excel2(db::Query& Q_Registro, const QString& caminho);
    /// Writes the report to the PDF file `caminho`, asking first when it exists (No: nothing
    /// happens), then says it is done. Errors go to the caller. The report keeps the
    /// device "PDFFile" and no print dialog.
    void exportar_pdf(report::Report& ppRelatorio, const QString& caminho);
    /// Writes the first `NumeroTotalColunas` fields (0: all) of the query as a one-sheet
    /// workbook with widened columns, texts that read as numbers or dates written as such;
    /// asks first when `caminho` exists. The wait cursor shows on the window meanwhile.
    /// Errors go to the caller.
    void exportar_excel(db::Query& Q_Registro, const QString& caminho, int NumeroTotalColunas);
    /// Opens the export window (TF_RelatorioExportar) for these rows and this report, modally,
    /// and releases it when it closes. Defined with the export window: a program that calls
    /// it links r206_reportexport.
    void exportar_relatorio(db::Query& Q_Registro, report::Report& ppRelatorio, int NumeroTotalColunas);
    /// Opens the file in the spreadsheet application: the desktop's default application,
    /// else the office suite; when neither opens it, a warning. Never throws.
    void AbrePlanilha(const QString& path);
    /// The two attempts of AbrePlanilha; each throws r206::Error when it fails.
    void AbrePlanilhaExcel(const QString& path);
    void AbrePlanilhaOpenOffice(const QString& path);

    // --- Translation -------------------------------------------------------------------------
    /// Binds the translation table to a dispatcher (nullptr: stays in its language) and makes
    /// the message boxes follow it. The constructor binds to the library's dispatcher.
    void bindLanguage(i18n::LangDispatcher* dispatcher);

    /// The window's main layout: the toolbar, then a stretch. Controls placed by position
    /// need nothing of it; a descendant that lays its controls out inserts them after the
    /// toolbar (index 1).
    QVBoxLayout* formLayout() const { return layout_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void releaseActiveControl();

    ClickGuard guard_;
    bool created_ = false;
    bool centred_ = false;
    QVBoxLayout* layout_ = nullptr;
    EnterNavigator* navigator_ = nullptr;
    report::PrinterSetup printerSetup_;
};

} // namespace r206::reportframework
