#pragma once
// TF_Preview: the modal window in which a generated report is read on screen before it is
// printed — the report viewer, a toolbar with close and print, page navigation with a
// page-number field, a zoom list and a one-line status strip.
//
// Callers set the report's device to "Screen", create a TF_Preview, call Execute and release
// the window afterwards, also when Execute raises. One window serves one preview. The report
// is generated when the page-number field first takes the focus, i.e. as the window opens.

#include "appframework/guard.h"
#include "controls/numedit.h"
#include "reportengine/textfinder.h"
#include "reportframework/speedbutton.h"

#include <QTimer>

#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QToolButton;

namespace r206::i18n {
class LangComponent;
}

namespace r206::report {
struct Archive;
struct Page;
class PageFile;
class Report;
class ReportViewer;
class PageThumbnails;
} // namespace r206::report

namespace r206::reportframework {

class TF_Preview : public app::GuardedWindow<QWidget> {
public:
    explicit TF_Preview(QWidget* parent = nullptr);
    ~TF_Preview() override;

    /// Attaches the report to the viewer and shows the window modally; returns when the
    /// window closes.
    void Execute(report::Report* Report);
    /// Shows pages kept in a report archive modally (they are printed as they are); returns
    /// when the window closes.
    void ExecuteArchive(report::Archive Archive);
    /// Shows the pages of an archive opened page by page (each read when it is shown)
    /// modally; returns when the window closes.
    void ExecuteArchive(std::unique_ptr<report::PageFile> Pages);

    /// True once the report has been generated into the viewer during the current showing.
    bool Executed() const { return executed_; }

    // --- Components --------------------------------------------------------------------------
    QWidget* ToolBar1 = nullptr;
    TSpeedButton* B_Sair = nullptr;
    TSpeedButton* B_Imprime = nullptr;
    QGroupBox* GroupPaginacao = nullptr;
    TSpeedButton* SpeedButton3 = nullptr; ///< first page
    TSpeedButton* SpeedButton4 = nullptr; ///< previous page
    TNumEdit* NumEdit1 = nullptr;         ///< page number
    TSpeedButton* SpeedButton5 = nullptr; ///< next page
    TSpeedButton* SpeedButton6 = nullptr; ///< last page
    QGroupBox* GroupZoom = nullptr;
    QComboBox* AdrockComboBox1 = nullptr; ///< zoom list
    report::ReportViewer* ppViewer1 = nullptr;
    QWidget* Panel1 = nullptr;
    QLabel* L_Status = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Imprime1 = nullptr;
    QAction* N1 = nullptr;
    QAction* Irparapgina1 = nullptr;
    QAction* Zoom1 = nullptr;
    QAction* N3 = nullptr;
    QAction* Sair1 = nullptr;

    // Finding text and page thumbnails (both hidden until asked for).
    TSpeedButton* B_Miniaturas = nullptr; ///< shows / hides the thumbnails (after the zoom)
    QListView* LV_Miniaturas = nullptr;   ///< page thumbnails, left of the viewer
    QWidget* Panel_Busca = nullptr;       ///< the find bar, above the status strip
    QLabel* L_Localizar = nullptr;
    QLineEdit* E_Busca = nullptr;
    QToolButton* B_Anterior = nullptr;
    QToolButton* B_Proxima = nullptr;
    QLabel* L_Busca = nullptr; ///< "Ocorrência 3 de 17"
    QToolButton* B_FecharBusca = nullptr;
    QAction* Localizar1 = nullptr;          ///< Ctrl+F (not in the context menu)
    QAction* ProximaOcorrencia1 = nullptr;  ///< F3
    QAction* OcorrenciaAnterior1 = nullptr; ///< Shift+F3
    i18n::LangComponent* siLang_F_Preview = nullptr;

    // --- Handlers ----------------------------------------------------------------------------
    void FormShow();
    void NumEdit1Enter(QObject* Sender);
    void NumEdit1Exit(QObject* Sender);
    /// The keyboard of the page-number field (scrolling and page keys); the key then goes on
    /// to the field.
    void NumEdit1KeyDown(QObject* Sender, int Key, Qt::KeyboardModifiers Shift);
    void ppViewer1PageChange(QObject* Sender);
    void ppViewer1StatusChange(QObject* Sender);
    void AdrockComboBox1Change(QObject* Sender);
    void SpeedButton3Click(QObject* Sender);
    void SpeedButton4Click(QObject* Sender);
    void SpeedButton5Click(QObject* Sender);
    void SpeedButton6Click(QObject* Sender);
    /// Prints the report being viewed through the print dialog; the preview stays open.
    void B_ImprimeClick(QObject* Sender);
    void B_SairClick(QObject* Sender);
    void Imprime1Click(QObject* Sender);
    void Irparapgina1Click(QObject* Sender);
    void Zoom1Click(QObject* Sender);
    void Sair1Click(QObject* Sender);

    /// Opens the find bar with the focus in its field (the text there selected).
    void ShowFindBar();
    /// Closes the find bar, clears the marks and returns the focus to the page-number field.
    void HideFindBar();
    /// Goes to the next / previous hit across pages, wrapping once the search is complete.
    void FindNext();
    void FindPrevious();
    void B_MiniaturasClick(QObject* Sender);

    /// The search behind the find bar and the thumbnails' model, for the window's tests.
    const report::TextFinder& finder() const { return finder_; }
    report::PageThumbnails* thumbnails() const { return thumbnails_; }
    /// True once every page is searched and generation is over.
    bool findComplete() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void findTextChanged(const QString& text);
    void searchSlice();
    void goToCurrentHit();
    std::function<std::shared_ptr<const report::Page>(int)> heldPage() const;
    void showFindStatus();

    bool executed_ = false;
    report::TextFinder finder_;
    QTimer findTimer_;
    int findFrom_ = 1; ///< the page shown when the query was typed: the first hit at or after it
    report::PageThumbnails* thumbnails_ = nullptr;
};

} // namespace r206::reportframework
