#include "reportframework/preview.h"

#include "appframework/application.h"
#include "appframework/modal.h"
#include "reportengine/report.h"
#include "reportengine/viewer.h"
#include "reportframework/formstyle.h"
#include "reportframework/previewlogic.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

namespace r206::reportframework {

namespace {

constexpr int kToolBarHeight = 55;
constexpr int kButtonHeight = 50;
constexpr int kStatusHeight = 15;

TSpeedButton* navigationButton(QWidget* parent, const char* name, const QString& hint, Picture pic)
{
    auto* button = new TSpeedButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    styleToolButton(button, QString(), hint, pic, 25, 25, 16);
    return button;
}

QAction* menuItem(QWidget* window, QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut)
{
    auto* action = new QAction(caption, window);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    menu->addAction(action);
    window->addAction(action);
    return action;
}

QAction* separator(QWidget* window, QMenu* menu, const char* name)
{
    auto* action = new QAction(window);
    action->setObjectName(QString::fromLatin1(name));
    action->setSeparator(true);
    menu->addAction(action);
    return action;
}

} // namespace

TF_Preview::TF_Preview(QWidget* parent) : GuardedWindow<QWidget>(parent, Qt::Window)
{
    setObjectName(QStringLiteral("F_Preview"));
    setWindowTitle(QStringLiteral("Visualização"));
    setFont(formFont());
    resize(800, 600);
    setWindowState(Qt::WindowMaximized);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // --- Toolbar ---------------------------------------------------------------------------
    ToolBar1 = new QWidget(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setFixedHeight(kToolBarHeight);
    auto* row = new QHBoxLayout(ToolBar1);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);

    // The page-number field comes first in the focus chain: it holds the focus when the
    // window is shown, and taking the focus generates the report.
    GroupPaginacao = new QGroupBox(QStringLiteral("Paginação"), ToolBar1);
    GroupPaginacao->setObjectName(QStringLiteral("GroupPaginacao"));
    NumEdit1 = new TNumEdit(GroupPaginacao);
    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    NumEdit1->SetDecimals(0);
    NumEdit1->SetAlignment(NumAlignment::Center);
    NumEdit1->SetShowSeparator(true);
    NumEdit1->SetValue(1);
    NumEdit1->setToolTip(QStringLiteral("Ir para a página ..."));
    NumEdit1->setFixedWidth(60);

    GroupZoom = new QGroupBox(QStringLiteral("Zoom"), ToolBar1);
    GroupZoom->setObjectName(QStringLiteral("GroupZoom"));
    AdrockComboBox1 = new QComboBox(GroupZoom);
    AdrockComboBox1->setObjectName(QStringLiteral("AdrockComboBox1"));
    AdrockComboBox1->setEditable(false);
    AdrockComboBox1->addItems(zoomItems());
    AdrockComboBox1->setToolTip(QStringLiteral("Zoom"));
    AdrockComboBox1->setMinimumWidth(130);
    setTabOrder(NumEdit1, AdrockComboBox1);

    B_Sair = new TSpeedButton(ToolBar1);
    B_Sair->setObjectName(QStringLiteral("B_Sair"));
    styleToolButton(B_Sair, QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"), Picture::Exit, 55,
                    kButtonHeight, 24);
    B_Imprime = new TSpeedButton(ToolBar1);
    B_Imprime->setObjectName(QStringLiteral("B_Imprime"));
    styleToolButton(B_Imprime, QStringLiteral("&Imprime"), QStringLiteral("Imprimir o relatório"), Picture::Print, 55,
                    kButtonHeight, 24);
    auto* divider = new QFrame(ToolBar1);
    divider->setObjectName(QStringLiteral("ToolButton1"));
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Sunken);
    divider->setFixedWidth(8);

    SpeedButton3 = navigationButton(GroupPaginacao, "SpeedButton3", QStringLiteral("Primeira página"), Picture::FirstPage);
    SpeedButton4 = navigationButton(GroupPaginacao, "SpeedButton4", QStringLiteral("Página anterior"), Picture::PriorPage);
    SpeedButton5 = navigationButton(GroupPaginacao, "SpeedButton5", QStringLiteral("Próxima página"), Picture::NextPage);
    SpeedButton6 = navigationButton(GroupPaginacao, "SpeedButton6", QStringLiteral("Última página"), Picture::LastPage);
    auto* pages = new QHBoxLayout(GroupPaginacao);
    pages->setContentsMargins(4, 0, 4, 2);
    pages->setSpacing(1);
    pages->addWidget(SpeedButton3);
    pages->addWidget(SpeedButton4);
    pages->addWidget(NumEdit1);
    pages->addWidget(SpeedButton5);
    pages->addWidget(SpeedButton6);
    auto* zoom = new QHBoxLayout(GroupZoom);
    zoom->setContentsMargins(4, 0, 4, 2);
    zoom->addWidget(AdrockComboBox1);

    row->addWidget(B_Sair);
    row->addWidget(B_Imprime);
    row->addWidget(divider);
    row->addWidget(GroupPaginacao);
    row->addWidget(GroupZoom);
    row->addStretch(1);
    column->addWidget(ToolBar1);

    // --- Viewer ------------------------------------------------------------------------------
    ppViewer1 = new report::ReportViewer(this);
    ppViewer1->setObjectName(QStringLiteral("ppViewer1"));
    ppViewer1->setDeadSpace(30);
    ppViewer1->setZoomSetting(report::ReportViewer::zsPageWidth);
    // The keys act through the page-number field, which keeps the focus.
    ppViewer1->setFocusPolicy(Qt::NoFocus);
    ppViewer1->scrollBox()->setFocusPolicy(Qt::NoFocus);
    QPalette viewerColours = ppViewer1->palette();
    viewerColours.setColor(QPalette::Dark, palette().color(QPalette::Dark));  // button shadow around the page
    ppViewer1->setPalette(viewerColours);
    ppViewer1->setErrorHandler([](std::exception_ptr error) { app::application().handleException(error); });
    column->addWidget(ppViewer1, 1);

    // --- Status strip ------------------------------------------------------------------------
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(kStatusHeight);
    auto* status = new QHBoxLayout(Panel1);
    status->setContentsMargins(4, 0, 4, 0);
    L_Status = new QLabel(QStringLiteral("..."), Panel1);
    L_Status->setObjectName(QStringLiteral("L_Status"));
    L_Status->setFont(formFont(true));
    status->addWidget(L_Status, 1);
    column->addWidget(Panel1);

    // --- Context menu ------------------------------------------------------------------------
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Imprime1 = menuItem(this, PopupMenu1, "Imprime1", QStringLiteral("Imprime"), QKeySequence(Qt::CTRL | Qt::Key_P));
    N1 = separator(this, PopupMenu1, "N1");
    Irparapgina1 = menuItem(this, PopupMenu1, "Irparapgina1", QStringLiteral("Ir para página ..."),
                            QKeySequence(Qt::CTRL | Qt::Key_G));
    Zoom1 = menuItem(this, PopupMenu1, "Zoom1", QStringLiteral("Zoom"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    N3 = separator(this, PopupMenu1, "N3");
    Sair1 = menuItem(this, PopupMenu1, "Sair1", QStringLiteral("Sair"), QKeySequence(Qt::Key_Escape));
    setContextMenuPolicy(Qt::CustomContextMenu);
    app::connectGuarded(this, &QWidget::customContextMenuRequested, this,
                        [this](const QPoint& at) { PopupMenu1->popup(mapToGlobal(at)); });

    // --- Handlers ----------------------------------------------------------------------------
    B_Sair->OnClick = [this](QObject* s) { B_SairClick(s); };
    B_Imprime->OnClick = [this](QObject* s) { B_ImprimeClick(s); };
    SpeedButton3->OnClick = [this](QObject* s) { SpeedButton3Click(s); };
    SpeedButton4->OnClick = [this](QObject* s) { SpeedButton4Click(s); };
    SpeedButton5->OnClick = [this](QObject* s) { SpeedButton5Click(s); };
    SpeedButton6->OnClick = [this](QObject* s) { SpeedButton6Click(s); };
    NumEdit1->OnEnter = [this](TNumEdit& s) { app::runGuarded([&] { NumEdit1Enter(&s); }); };
    NumEdit1->OnExit = [this](TNumEdit& s) { app::runGuarded([&] { NumEdit1Exit(&s); }); };
    NumEdit1->installEventFilter(this);
    app::connectGuarded(AdrockComboBox1, &QComboBox::activated, this, [this] { AdrockComboBox1Change(AdrockComboBox1); });
    app::connectGuarded(ppViewer1, &report::ReportViewer::pageChanged, this, [this] { ppViewer1PageChange(ppViewer1); });
    app::connectGuarded(ppViewer1, &report::ReportViewer::statusChanged, this,
                        [this] { ppViewer1StatusChange(ppViewer1); });
    app::connectGuarded(Imprime1, &QAction::triggered, this, [this] { Imprime1Click(Imprime1); });
    app::connectGuarded(Irparapgina1, &QAction::triggered, this, [this] { Irparapgina1Click(Irparapgina1); });
    app::connectGuarded(Zoom1, &QAction::triggered, this, [this] { Zoom1Click(Zoom1); });
    app::connectGuarded(Sair1, &QAction::triggered, this, [this] { Sair1Click(Sair1); });

    NumEdit1->setFocus();
}

TF_Preview::~TF_Preview()
{
    // The report outlives the window: detach the viewer from it first.
    ppViewer1->setReport(nullptr);
}

void TF_Preview::Execute(report::Report* Report)
{
    ppViewer1->setReport(Report);
    app::showModal(this);
}

void TF_Preview::ExecuteArchive(report::Archive Archive)
{
    ppViewer1->setArchive(std::move(Archive));
    app::showModal(this);
}

void TF_Preview::showEvent(QShowEvent* event)
{
    GuardedWindow<QWidget>::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TF_Preview::FormShow()
{
    executed_ = false;
    // The viewer is at page width already: no zoom change runs.
    const QSignalBlocker quiet(AdrockComboBox1);
    AdrockComboBox1->setCurrentIndex(0);
    NumEdit1->setFocus();
}

void TF_Preview::NumEdit1Enter(QObject*)
{
    if (executed_)
        return;
    report::Report* report = ppViewer1->report();
    if (!report)
        return;
    report->printToDevices();
    executed_ = true;
}

void TF_Preview::NumEdit1Exit(QObject*)
{
    ppViewer1->gotoPage(pageNumberFromValue(NumEdit1->Value()));
}

void TF_Preview::NumEdit1KeyDown(QObject* Sender, int Key, Qt::KeyboardModifiers Shift)
{
    const PreviewKey key = previewKeyOf(Key);
    if (key == PreviewKey::Other)
        return;
    if (key == PreviewKey::Enter) {
        NumEdit1Exit(Sender);
        return;
    }
    QScrollBar* vbar = ppViewer1->scrollBox()->verticalScrollBar();
    QScrollBar* hbar = ppViewer1->scrollBox()->horizontalScrollBar();
    const ScrollState state{vbar->value(), vbar->maximum(), vbar->singleStep(),
                            hbar->value(), hbar->maximum(), hbar->singleStep()};
    const KeyEffect effect = previewKeyEffect(key, isExactlyCtrl(static_cast<int>(Shift)), state);
    switch (effect.page) {
    case PageCommand::Prior:
        ppViewer1->priorPage();
        break;
    case PageCommand::Next:
        ppViewer1->nextPage();
        break;
    case PageCommand::First:
        ppViewer1->firstPage();
        break;
    case PageCommand::Last:
        ppViewer1->lastPage();
        break;
    case PageCommand::GotoTyped:
    case PageCommand::None:
        break;
    }
    switch (effect.vMove) {
    case VerticalMove::To:
        vbar->setValue(effect.v);
        break;
    case VerticalMove::Bottom:
        vbar->setValue(vbar->maximum());  // the bottom of the page now shown
        break;
    case VerticalMove::Keep:
        break;
    }
    if (effect.h)
        hbar->setValue(*effect.h);
}

bool TF_Preview::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != NumEdit1)
        return GuardedWindow<QWidget>::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        // The context menu's shortcuts win over the field's own keys (Ctrl+Z is the zoom).
        auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(key->keyCombination());
        for (const QAction* action : {Imprime1, Irparapgina1, Zoom1, Sair1}) {
            if (action->shortcut() == pressed) {
                event->ignore();
                return true;
            }
        }
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        app::runGuarded([&] { NumEdit1KeyDown(NumEdit1, key->key(), key->modifiers()); });
    }
    return false;  // the key goes on to the field
}

void TF_Preview::ppViewer1PageChange(QObject*)
{
    NumEdit1->SetValue(ppViewer1->absolutePageNo());
}

void TF_Preview::ppViewer1StatusChange(QObject*)
{
    L_Status->setText(ppViewer1->status());
}

void TF_Preview::AdrockComboBox1Change(QObject*)
{
    if (const auto choice = zoomForItem(AdrockComboBox1->currentText())) {
        switch (choice->kind) {
        case ZoomChoice::PageWidth:
            ppViewer1->setZoomSetting(report::ReportViewer::zsPageWidth);
            break;
        case ZoomChoice::WholePage:
            ppViewer1->setZoomSetting(report::ReportViewer::zsWholePage);
            break;
        case ZoomChoice::Percentage:
            ppViewer1->setZoomPercentage(choice->percent);
            break;
        }
    }
    NumEdit1->setFocus();
}

void TF_Preview::SpeedButton3Click(QObject*)
{
    ppViewer1->firstPage();
}

void TF_Preview::SpeedButton4Click(QObject*)
{
    ppViewer1->priorPage();
}

void TF_Preview::SpeedButton5Click(QObject*)
{
    ppViewer1->nextPage();
}

void TF_Preview::SpeedButton6Click(QObject*)
{
    ppViewer1->lastPage();
}

void TF_Preview::B_ImprimeClick(QObject*)
{
    ppViewer1->print();
}

void TF_Preview::B_SairClick(QObject*)
{
    close();
}

void TF_Preview::Imprime1Click(QObject*)
{
    B_Imprime->Click();
}

void TF_Preview::Irparapgina1Click(QObject*)
{
    NumEdit1->setFocus();
}

void TF_Preview::Zoom1Click(QObject*)
{
    AdrockComboBox1->setFocus();
}

void TF_Preview::Sair1Click(QObject*)
{
    B_Sair->Click();
}

} // namespace r206::reportframework
