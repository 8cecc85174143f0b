/*
 * Base behaviour of the report windows: it builds the toolbar, fills the translation table and
 * wraps the view and print clicks. The constructor installs placeholder handlers, a descendant
 * replaces them, and FormCreate then saves whatever is assigned and puts the wrappers in its
 * place. From then on a click goes through a wrapper and the window's one click guard to the saved
 * handler. Handlers must therefore be assigned before FormCreate runs; a later assignment would
 * replace the wrapper and bypass the guard.
 */
#include "reportframework/printform.h"

#include "appframework/application.h"
#include "i18n/langdispatcher.h"
#include "i18n/standardtexts.h"
#include "reportframework/enterkey.h"
#include "reportframework/pictures.h"
#include "reportframework/preview.h"
#include "session/datamodule.h"
#include "ui_printform.h"

#include <QEvent>
#include <QShowEvent>
#include <QVBoxLayout>

namespace r206::reportframework {

namespace {

// Releases the preview window when Preview ends, also when it ends by an exception.
class ReleaseWindow {
public:
    explicit ReleaseWindow(QObject* window) : window_(window) {}
    // Runs on normal return and while an exception unwinds, so Preview needs no catch of its own.
    ~ReleaseWindow() { app::application().release(window_); }
    ReleaseWindow(const ReleaseWindow&) = delete;
    ReleaseWindow& operator=(const ReleaseWindow&) = delete;

private:
    QObject* window_;
};

} // namespace

TF_Print_Form5::TF_Print_Form5(QWidget* parent) : GuardedWindow<QWidget>(parent, Qt::Window)
{
    setObjectName(QStringLiteral("F_Print_Form5"));
    // Single border with the system menu only: fixed size, no minimise or maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    loadPictures();
    registerFormFont();
    // The form object only carries pointers and ends with the constructor. The widgets belong to
    // the window, which is why the pointers needed later are copied into members.
    Ui::TF_Print_Form5 form;
    form.setupUi(this);
    layout_ = form.formLayout;
    Panel_ToolBar = form.Panel_ToolBar;
    Panel_TopToolBar = form.Panel_TopToolBar;
    ToolBar1 = form.ToolBar1;
    Bevel_Panel = form.Bevel_Panel;
    B_Visualiza = form.B_Visualiza;
    B_Imprime = form.B_Imprime;
    B_Sair = form.B_Sair;
    B_Exportar = form.B_Exportar;
    ToolButton1 = form.ToolButton1;

    // View and print start with handlers that do nothing, so FormCreate has something callable to
    // save even when a descendant assigns none.
    B_Visualiza->OnClick = [this](QObject* s) { B_VisualizaClick(s); };
    B_Imprime->OnClick = [this](QObject* s) { B_ImprimeClick(s); };
    B_Sair->OnClick = [this](QObject* s) { B_SairClick(s); };
    // The descendant's handlers are taken over at the latest when one of the buttons is clicked.
    B_Visualiza->BeforeClick = [this] { FormCreate(); };
    B_Imprime->BeforeClick = [this] { FormCreate(); };

    navigator_ = new EnterNavigator(this, EnterBase::PrintForm);

    siLang_F_Print_Form5 = new i18n::LangComponent(this, QStringLiteral("siLang_F_Print_Form5"));
    auto& lang = *siLang_F_Print_Form5;
    lang.setItem({}, "windowTitle", {"Relatorio", "Reporte", "Report"});
    lang.setItem("B_Visualiza", "text", {"&Visualiza", "&Ver", "&View"});
    lang.setItem("B_Imprime", "text", {"&Imprime", "&Imprime", "&Print"});
    lang.setItem("B_Sair", "text", {"&Sair", "&Salir", "E&xit"});
    lang.setItem("B_Visualiza", "toolTip",
                 {"Exibir o relatório em vídeo", "Vea el informe en video", "View the report on video"});
    lang.setItem("B_Imprime", "toolTip", {"Imprimir o relatório", "Imprimir el informe", "Print the report"});
    lang.setItem("B_Sair", "toolTip", {"Fechar a janela", "Cierre la ventana", "Close the window"});
    i18n::addStandardTexts(lang);
    bindLanguage(session::languageDispatcher());
}

TF_Print_Form5::~TF_Print_Form5() = default;

void TF_Print_Form5::bindLanguage(i18n::LangDispatcher* dispatcher)
{
    // A null dispatcher is still passed to the table, but the message texts are installed only
    // when there is one to hold them.
    siLang_F_Print_Form5->bind(dispatcher);
    if (dispatcher)
        i18n::installMessageTexts(dispatcher);
}

void TF_Print_Form5::FormCreate()
{
    if (created_)
        return;
    // Set before processMessages, because a pending event handled there can lead back into
    // FormCreate. A second run would save the wrappers as the descendant's handlers, and a click
    // would then call itself.
    created_ = true;
    app::processMessages();
    EventoVisualizaFilho = B_Visualiza->OnClick;
    EventoImprimeFilho = B_Imprime->OnClick;
    B_Visualiza->OnClick = [this](QObject* s) { ExecutaVisualizaFilho(s); };
    B_Imprime->OnClick = [this](QObject* s) { ExecutaImprimeFilho(s); };
}

bool TF_Print_Form5::event(QEvent* e)
{
    // Polish arrives before the window is first shown, when a descendant's constructor has
    // normally finished assigning its handlers. The call is guarded because Qt does not support
    // exceptions leaving an event handler.
    if (e->type() == QEvent::Polish && !created_)
        app::runGuarded([this] { FormCreate(); });
    return GuardedWindow<QWidget>::event(e);
}

void TF_Print_Form5::releaseActiveControl()
{
    // Taking the focus off the current field runs its exit handler now, before the report.
    if (QWidget* focused = focusWidget(); focused && focused != this)
        focused->clearFocus();
}

void TF_Print_Form5::ExecutaVisualizaFilho(QObject* Sender)
{
    // Both wrappers share guard_, so a print click during a running view is refused as well, and
    // the reverse. The focus step is handed over as a callback for the guard to run.
    guard_.run(Sender, EventoVisualizaFilho, [this] { releaseActiveControl(); });
}

void TF_Print_Form5::ExecutaImprimeFilho(QObject* Sender)
{
    guard_.run(Sender, EventoImprimeFilho, [this] { releaseActiveControl(); });
}

void TF_Print_Form5::showEvent(QShowEvent* event)
{
    GuardedWindow<QWidget>::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window. They must neither centre the window again nor run FormShow.
    if (event->spontaneous())
        return;
    // Only the first show centres, so a window hidden and shown again stays where the user moved
    // it.
    if (!centred_) {
        centred_ = true;
        centerOnScreen(this);
    }
    FormShow();
}

void TF_Print_Form5::FormShow()
{
}

void TF_Print_Form5::B_VisualizaClick(QObject*)
{
}

void TF_Print_Form5::B_ImprimeClick(QObject*)
{
}

void TF_Print_Form5::B_SairClick(QObject*)
{
    close();
}

void TF_Print_Form5::B_ConfiguraClick(QObject*)
{
    printerSetup_.showDialog(this);
}

void TF_Print_Form5::Preview(QObject*, report::Report* Report)
{
    auto* preview = app::application().create<TF_Preview>();
    // Declared before Execute is called, so the preview is released even when Execute raises.
    // Execute is modal, so the release comes after the window has closed.
    const ReleaseWindow release(preview);
    preview->Execute(Report);
}

} // namespace r206::reportframework
