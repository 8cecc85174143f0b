/*
 * Shows a report, or pages already made, in a maximised modal window with a toolbar, thumbnails, a
 * find bar and a status strip. Execute() attaches the source and opens the window; FormShow() then
 * focuses the page-number field, and that focus starts the generation. The viewer's signals bring
 * the page number, status text and thumbnail selection up to date. The page-number field normally
 * holds the focus, and eventFilter() turns its keys into page and scroll moves. Searching runs in
 * short slices driven by findTimer_, with finder_ holding the hits that the viewer's highlighter
 * marks.
 */
#include "reportframework/preview.h"

#include "appframework/application.h"
#include "appframework/modal.h"
#include "i18n/langcomponent.h"
#include "reportengine/archive.h"
#include "reportengine/pagethumbnails.h"
#include "reportengine/report.h"
#include "reportengine/viewer.h"
#include "reportframework/formstyle.h"
#include "reportframework/pictures.h"
#include "reportframework/previewlogic.h"
#include "session/datamodule.h"
#include "ui_previewtoolbar.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace r206::reportframework {

namespace {

// Pixels; the status strip is fixed at this height, so its label has to fit in it.
constexpr int kStatusHeight = 15;

// Adds the action to the menu and to the window as well. The second step makes the shortcut work
// while the popup menu is closed.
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

// Goes into the menu alone: a separator has no shortcut, so the window does not need it.
QAction* separator(QWidget* window, QMenu* menu, const char* name)
{
    auto* action = new QAction(window);
    action->setObjectName(QString::fromLatin1(name));
    action->setSeparator(true);
    menu->addAction(action);
    return action;
}

constexpr int kThumbWidth = 120;
// 120 × 297 / 210 is 169.7, rounded up to 170.
constexpr int kThumbHeight = 170; // an A4 page at that width

/// Thumbnails with the picture above the page number, all of one size: the list asks the
/// size once and draws only the rows in view.
class ThumbnailDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Gives 136 × 198 for every row, whatever its content. The list is set to uniform item sizes,
    // so a size that varied by row would be ignored. The 16 pixels of side room are counted again
    // in the list's fixed width.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return {kThumbWidth + 16, kThumbHeight + 28};
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base fills the option from the model first; the layout fields set below would be
        // overwritten if it ran after them.
        QStyledItemDelegate::initStyleOption(option, index);
        option->decorationPosition = QStyleOptionViewItem::Top;
        option->decorationAlignment = Qt::AlignHCenter;
        option->displayAlignment = Qt::AlignHCenter | Qt::AlignVCenter;
        option->decorationSize = QSize(kThumbWidth, kThumbHeight);
    }
};

// Makes a flat button for the find bar. It takes no focus, so a click on it leaves the caret in
// the search field and the user can go on typing.
QToolButton* findButton(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

// Builds the window from top to bottom: toolbar, viewer with thumbnails, find bar, status strip,
// then the menu, handlers and texts. Handlers are connected after the widgets they use exist. No
// report is attached here, so focusing the page-number field at the end generates nothing.
TF_Preview::TF_Preview(QWidget* parent) : GuardedWindow<QWidget>(parent, Qt::Window)
{
    setObjectName(QStringLiteral("F_Preview"));
    setWindowTitle(QStringLiteral("Visualização"));
    setFont(formFont());
    // The size the window takes when it is no longer maximised.
    resize(800, 600);
    setWindowState(Qt::WindowMaximized);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // --- Toolbar ---------------------------------------------------------------------------
    // The page-number field comes first in the focus chain: it holds the focus when the
    // window is shown, and taking the focus generates the report.
    loadPictures();
    ToolBar1 = new QWidget(this);
    // Only a set of pointers: the widgets belong to ToolBar1 and outlive this local, so the
    // pointers are copied to members below.
    Ui::TF_PreviewToolBar bar;
    bar.setupUi(ToolBar1);
    B_Sair = bar.B_Sair;
    B_Imprime = bar.B_Imprime;
    GroupPaginacao = bar.GroupPaginacao;
    SpeedButton3 = bar.SpeedButton3;
    SpeedButton4 = bar.SpeedButton4;
    NumEdit1 = bar.NumEdit1;
    SpeedButton5 = bar.SpeedButton5;
    SpeedButton6 = bar.SpeedButton6;
    GroupZoom = bar.GroupZoom;
    AdrockComboBox1 = bar.AdrockComboBox1;
    B_Miniaturas = bar.B_Miniaturas;
    NumEdit1->SetDecimals(0);
    NumEdit1->SetAlignment(NumAlignment::Center);
    NumEdit1->SetShowSeparator(true);
    NumEdit1->SetValue(1);
    // AdrockComboBox1Change() finds the zoom by the item's text through zoomForItem(), so these
    // captions and that lookup must agree.
    AdrockComboBox1->addItems(zoomItems());
    column->addWidget(ToolBar1);

    // --- Viewer ------------------------------------------------------------------------------
    ppViewer1 = new report::ReportViewer(this);
    ppViewer1->setObjectName(QStringLiteral("ppViewer1"));
    ppViewer1->setDeadSpace(30);
    // FormShow() selects item 0 without applying a zoom, so this setting has to match the first
    // entry of the zoom list.
    ppViewer1->setZoomSetting(report::ReportViewer::zsPageWidth);
    // The keys act through the page-number field, which keeps the focus.
    ppViewer1->setFocusPolicy(Qt::NoFocus);
    ppViewer1->scrollBox()->setFocusPolicy(Qt::NoFocus);
    QPalette viewerColours = ppViewer1->palette();
    viewerColours.setColor(QPalette::Dark, palette().color(QPalette::Dark)); // button shadow around the page
    ppViewer1->setPalette(viewerColours);
    // Errors the viewer catches arrive as an exception_ptr and go to the application's common
    // handler.
    ppViewer1->setErrorHandler([](std::exception_ptr error) { app::application().handleException(error); });

    // --- Page thumbnails, left of the viewer (hidden until asked for) ----------------------
    auto* middle = new QWidget(this);
    middle->setObjectName(QStringLiteral("Panel_Meio"));
    auto* across = new QHBoxLayout(middle);
    across->setContentsMargins(0, 0, 0, 0);
    across->setSpacing(0);
    LV_Miniaturas = new QListView(middle);
    LV_Miniaturas->setObjectName(QStringLiteral("LV_Miniaturas"));
    LV_Miniaturas->setViewMode(QListView::ListMode);
    LV_Miniaturas->setUniformItemSizes(true);
    LV_Miniaturas->setItemDelegate(new ThumbnailDelegate(LV_Miniaturas));
    LV_Miniaturas->setIconSize(QSize(kThumbWidth, kThumbHeight));
    LV_Miniaturas->setSelectionMode(QAbstractItemView::SingleSelection);
    LV_Miniaturas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LV_Miniaturas->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LV_Miniaturas->setFocusPolicy(Qt::NoFocus); // the keys stay with the page-number field
    // One 136-pixel row plus both frame edges and a vertical scroll bar. The horizontal bar is
    // switched off, so a narrower list would cut the thumbnails with no way to scroll to the rest.
    LV_Miniaturas->setFixedWidth(kThumbWidth + 16 + 2 * LV_Miniaturas->frameWidth()
                                 + LV_Miniaturas->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    thumbnails_ = new report::PageThumbnails(ppViewer1, kThumbWidth, this);
    LV_Miniaturas->setModel(thumbnails_);
    LV_Miniaturas->setVisible(false);
    across->addWidget(LV_Miniaturas);
    // The stretch of 1 gives the viewer the width left over, and the whole width while the
    // thumbnails are hidden.
    across->addWidget(ppViewer1, 1);
    column->addWidget(middle, 1);

    // --- Find bar, above the status strip (hidden until Ctrl+F) ----------------------------
    Panel_Busca = new QWidget(this);
    Panel_Busca->setObjectName(QStringLiteral("Panel_Busca"));
    auto* findRow = new QHBoxLayout(Panel_Busca);
    findRow->setContentsMargins(4, 2, 4, 2);
    findRow->setSpacing(4);
    L_Localizar = new QLabel(QStringLiteral("Localizar:"), Panel_Busca);
    L_Localizar->setObjectName(QStringLiteral("L_Localizar"));
    E_Busca = new QLineEdit(Panel_Busca);
    E_Busca->setObjectName(QStringLiteral("E_Busca"));
    E_Busca->setClearButtonEnabled(true);
    E_Busca->setMinimumWidth(240);
    // Not in the tab order: the page-number field and the zoom list keep it to themselves.
    E_Busca->setFocusPolicy(Qt::ClickFocus);
    B_Anterior = findButton(Panel_Busca, "B_Anterior", QStringLiteral("Anterior"));
    B_Proxima = findButton(Panel_Busca, "B_Proxima", QStringLiteral("Próxima"));
    L_Busca = new QLabel(Panel_Busca);
    L_Busca->setObjectName(QStringLiteral("L_Busca"));
    B_FecharBusca = findButton(Panel_Busca, "B_FecharBusca", QStringLiteral("×"));
    findRow->addWidget(L_Localizar);
    findRow->addWidget(E_Busca);
    findRow->addWidget(B_Anterior);
    findRow->addWidget(B_Proxima);
    // The stretch lets the result text fill the middle and pushes the close button to the right
    // edge.
    findRow->addWidget(L_Busca, 1);
    findRow->addWidget(B_FecharBusca);
    Panel_Busca->setVisible(false);
    column->addWidget(Panel_Busca);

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
    // Esc closes the window from anywhere in it, except in the find field, where eventFilter()
    // claims the key first.
    Sair1 = menuItem(this, PopupMenu1, "Sair1", QStringLiteral("Sair"), QKeySequence(Qt::Key_Escape));
    // Finding: window keys of their own, outside the context menu.
    Localizar1 = new QAction(this);
    Localizar1->setObjectName(QStringLiteral("Localizar1"));
    Localizar1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    addAction(Localizar1);
    ProximaOcorrencia1 = new QAction(this);
    ProximaOcorrencia1->setObjectName(QStringLiteral("ProximaOcorrencia1"));
    ProximaOcorrencia1->setShortcut(QKeySequence(Qt::Key_F3));
    addAction(ProximaOcorrencia1);
    OcorrenciaAnterior1 = new QAction(this);
    OcorrenciaAnterior1->setObjectName(QStringLiteral("OcorrenciaAnterior1"));
    OcorrenciaAnterior1->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    addAction(OcorrenciaAnterior1);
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
    // The filter must be on the field itself, as that is where the key events arrive while it has
    // the focus.
    NumEdit1->installEventFilter(this);
    // activated comes from a choice by the user, also when the same item is chosen again, so the
    // zoom can be reapplied. Setting the index from code does not emit it.
    app::connectGuarded(AdrockComboBox1, &QComboBox::activated, this,
                        [this] { AdrockComboBox1Change(AdrockComboBox1); });
    app::connectGuarded(ppViewer1, &report::ReportViewer::pageChanged, this,
                        [this] { ppViewer1PageChange(ppViewer1); });
    app::connectGuarded(ppViewer1, &report::ReportViewer::statusChanged, this,
                        [this] { ppViewer1StatusChange(ppViewer1); });
    app::connectGuarded(Imprime1, &QAction::triggered, this, [this] { Imprime1Click(Imprime1); });
    app::connectGuarded(Irparapgina1, &QAction::triggered, this, [this] { Irparapgina1Click(Irparapgina1); });
    app::connectGuarded(Zoom1, &QAction::triggered, this, [this] { Zoom1Click(Zoom1); });
    app::connectGuarded(Sair1, &QAction::triggered, this, [this] { Sair1Click(Sair1); });

    B_Miniaturas->OnClick = [this](QObject* s) { B_MiniaturasClick(s); };
    app::connectGuarded(LV_Miniaturas, &QListView::clicked, this, [this](const QModelIndex& index) {
        ppViewer1->gotoPage(report::PageThumbnails::pageOf(index));
    });
    app::connectGuarded(Localizar1, &QAction::triggered, this, [this] { ShowFindBar(); });
    app::connectGuarded(ProximaOcorrencia1, &QAction::triggered, this, [this] { FindNext(); });
    app::connectGuarded(OcorrenciaAnterior1, &QAction::triggered, this, [this] { FindPrevious(); });
    app::connectGuarded(B_Proxima, &QToolButton::clicked, this, [this] { FindNext(); });
    app::connectGuarded(B_Anterior, &QToolButton::clicked, this, [this] { FindPrevious(); });
    app::connectGuarded(B_FecharBusca, &QToolButton::clicked, this, [this] { HideFindBar(); });
    app::connectGuarded(E_Busca, &QLineEdit::textChanged, this, [this](const QString& text) { findTextChanged(text); });
    E_Busca->installEventFilter(this);
    // Single shot with a zero interval: a slice runs once the waiting events are handled, and
    // searchSlice() starts the timer again if pages remain. Typing and painting get their turn
    // between slices.
    findTimer_.setSingleShot(true);
    findTimer_.setInterval(0);
    app::connectGuarded(&findTimer_, &QTimer::timeout, this, [this] { searchSlice(); });
    // New pages may hold more hits, so a search in progress goes on. The isActive() test leaves a
    // slice that is already waiting as it is.
    app::connectGuarded(ppViewer1, &report::ReportViewer::pagesAdded, this, [this] {
        if (finder_.active() && !findTimer_.isActive())
            findTimer_.start();
    });
    // The end of generation makes the count final.
    app::connectGuarded(ppViewer1, &report::ReportViewer::statusChanged, this, [this] {
        if (finder_.active() && !findTimer_.isActive())
            findTimer_.start();
    });
    // The hits found so far belong to pages that are gone. The search starts over, and page 1
    // becomes the place to look for the first hit.
    app::connectGuarded(ppViewer1, &report::ReportViewer::pagesReset, this, [this] {
        finder_.restart();
        findFrom_ = 1;
        showFindStatus();
    });
    // Gives the viewer the marks for the page on screen, with the current hit flagged so it can be
    // drawn differently. The binary search relies on hits being ordered by page. With hits on
    // pages 2, 5, 5 and 9 and page 5 shown, it lands on the first 5, and the loop takes two and
    // stops at 9.
    ppViewer1->setHighlighter([this](const report::Page& page) {
        std::vector<report::ReportViewer::Highlight> marks;
        const int pageNo = ppViewer1->absolutePageNo();
        const auto& hits = finder_.hits();
        auto it = std::lower_bound(hits.begin(), hits.end(), pageNo,
                                   [](const report::TextHit& h, int p) { return h.page < p; });
        // The current hit is recognised by address, which works because hits is a reference to the
        // finder's own list and not a copy.
        for (; it != hits.end() && it->page == pageNo; ++it)
            marks.push_back({report::hitRect(page, *it), finder_.currentHit() == &*it});
        return marks;
    });

    // --- Texts of the find bar and the thumbnails in the user's language --------------------
    siLang_F_Preview = new i18n::LangComponent(this, QStringLiteral("siLang_F_Preview"));
    auto& lang = *siLang_F_Preview;
    // The three texts of an item are in the order Portuguese, Spanish, English; keep that order in
    // new entries.
    lang.setItem("B_Miniaturas", "text", {"&Miniaturas", "&Miniaturas", "&Thumbnails"});
    lang.setItem(
        "B_Miniaturas", "toolTip",
        {"Mostrar as miniaturas das páginas", "Mostrar las miniaturas de las páginas", "Show page thumbnails"});
    lang.setItem("L_Localizar", "text", {"Localizar:", "Buscar:", "Find:"});
    lang.setItem("E_Busca", "placeholderText",
                 {"Texto a localizar no relatório", "Texto a buscar en el informe", "Text to find in the report"});
    lang.setItem("B_Anterior", "text", {"Anterior", "Anterior", "Previous"});
    lang.setItem("B_Anterior", "toolTip",
                 {"Ocorrência anterior (Shift+F3)", "Coincidencia anterior (Shift+F3)", "Previous match (Shift+F3)"});
    lang.setItem("B_Proxima", "text", {"Próxima", "Siguiente", "Next"});
    lang.setItem("B_Proxima", "toolTip", {"Próxima ocorrência (F3)", "Siguiente coincidencia (F3)", "Next match (F3)"});
    lang.setItem("B_FecharBusca", "toolTip", {"Fechar a busca (Esc)", "Cerrar la búsqueda (Esc)", "Close find (Esc)"});
    // %1 is the number of the current hit and %2 the total, filled in by showFindStatus().
    lang.setString("Ocorrencia", {"Ocorrência %1 de %2", "Coincidencia %1 de %2", "Match %1 of %2"});
    lang.setString("NaoEncontrado", {"Texto não encontrado", "Texto no encontrado", "Text not found"});
    lang.setString("Procurando", {"Procurando...", "Buscando...", "Searching..."});
    lang.bind(session::languageDispatcher());
    // Keeps the selected thumbnail on the page shown. Pages count from 1 and rows from 0, so page
    // 5 is row 4. A hidden list is skipped; B_MiniaturasClick() selects the row when the list is
    // opened.
    app::connectGuarded(ppViewer1, &report::ReportViewer::pageChanged, this, [this] {
        const QModelIndex shown = thumbnails_->index(ppViewer1->absolutePageNo() - 1);
        if (shown.isValid() && LV_Miniaturas->isVisible()) {
            LV_Miniaturas->setCurrentIndex(shown);
            LV_Miniaturas->scrollTo(shown);
        }
    });

    NumEdit1->setFocus();
}

// Runs before the base class deletes the child widgets, so ppViewer1 still exists here.
TF_Preview::~TF_Preview()
{
    // The report outlives the window: detach the viewer from it first.
    ppViewer1->setReport(nullptr);
}

// Attaches the report before the window is shown, because showing it moves the focus to the
// page-number field and NumEdit1Enter() then looks for the report. The window does not own Report,
// which must stay alive while attached.
void TF_Preview::Execute(report::Report* Report)
{
    ppViewer1->setReport(Report);
    app::showModal(this);
}

// Shows pages that are already made. The archive is moved into the viewer, so the caller's object
// is left empty if it was moved in.
void TF_Preview::ExecuteArchive(report::Archive Archive)
{
    ppViewer1->setArchive(std::move(Archive));
    app::showModal(this);
}

// The same for a page file; ownership passes to the viewer through the unique_ptr.
void TF_Preview::ExecuteArchive(std::unique_ptr<report::PageFile> Pages)
{
    ppViewer1->setPageFile(std::move(Pages));
    app::showModal(this);
}

void TF_Preview::showEvent(QShowEvent* event)
{
    GuardedWindow<QWidget>::showEvent(event);
    // A spontaneous event comes from the window system, for example when a minimised window is
    // restored. Running FormShow() then would clear executed_ and let the report be generated
    // again.
    if (!event->spontaneous())
        FormShow();
}

// Prepares the window for a new showing. executed_ has to be cleared before the focus is set,
// since the focus triggers NumEdit1Enter(), which does nothing while the flag is true.
void TF_Preview::FormShow()
{
    executed_ = false;
    // The viewer is at page width already: no zoom change runs.
    const QSignalBlocker quiet(AdrockComboBox1);
    AdrockComboBox1->setCurrentIndex(0);
    NumEdit1->setFocus();
}

// Generates the report on the first entry into the field after a showing. Later entries, such as
// coming back from the zoom list or the find bar, return at once. With no report attached there is
// nothing to generate.
void TF_Preview::NumEdit1Enter(QObject*)
{
    if (executed_)
        return;
    report::Report* report = ppViewer1->report();
    if (!report)
        return;
    report->printToDevices();
    // Set after the generation returns: if it throws, the flag stays false and the next entry into
    // the field tries again.
    executed_ = true;
}

// Goes to the page typed in the field. It runs when the focus leaves and, through
// NumEdit1KeyDown(), when Enter is pressed.
void TF_Preview::NumEdit1Exit(QObject*)
{
    ppViewer1->gotoPage(pageNumberFromValue(NumEdit1->Value()));
}

// Turns a key in the page-number field into a page change, a scroll, or both. The decision is made
// by previewKeyEffect() from the scroll positions; this method only reads the bars and carries out
// the result.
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
    // Read before a page change, so the effect is worked out from the page the user was looking at
    // when the key was pressed.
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
    // Enter was handled above and has already left the method, so there is no page to change here.
    case PageCommand::GotoTyped:
    case PageCommand::None:
        break;
    }
    // Scrolling comes after the page change because a new page can alter the range of the bars.
    // Bottom therefore asks for maximum() now and does not use the value stored in state.
    switch (effect.vMove) {
    case VerticalMove::To:
        vbar->setValue(effect.v);
        break;
    case VerticalMove::Bottom:
        vbar->setValue(vbar->maximum()); // the bottom of the page now shown
        break;
    case VerticalMove::Keep:
        break;
    }
    // h is optional: without a value the horizontal position stays, which differs from a value of
    // 0, the left edge.
    if (effect.h)
        hbar->setValue(*effect.h);
}

// Sees the keys of the find field and the page-number field before they do. Qt first sends
// ShortcutOverride: accepting it delivers the key to the widget as a KeyPress, and ignoring it
// lets the window shortcut fire. Returning true keeps the event from the widget.
bool TF_Preview::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == E_Busca && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        // In the find field Esc closes the find bar (a second Esc, in the page-number field,
        // closes the window); Enter goes to the next hit and Shift+Enter to the previous.
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Esc with a modifier is not taken here and goes the usual way.
        const bool esc = key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier;
        if (!enter && !esc)
            return GuardedWindow<QWidget>::eventFilter(watched, event);
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept(); // the field's key, not the window's Esc
            return true;
        }
        // Exceptions must not pass through Qt's event dispatch, so the actions run guarded.
        app::runGuarded([&] {
            if (esc)
                HideFindBar();
            else if (key->modifiers() & Qt::ShiftModifier)
                FindPrevious();
            else
                FindNext();
        });
        // The key has done its work; the line edit must not handle it as well.
        return true;
    }
    if (watched != NumEdit1)
        return GuardedWindow<QWidget>::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        // The context menu's shortcuts win over the field's own keys (Ctrl+Z is the zoom).
        auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(key->keyCombination());
        for (const QAction* action :
             {Imprime1, Irparapgina1, Zoom1, Sair1, Localizar1, ProximaOcorrencia1, OcorrenciaAnterior1}) {
            if (action->shortcut() == pressed) {
                // Ignored and also kept from the field: if the field saw this event it could
                // accept the key for itself, and the shortcut would not fire.
                event->ignore();
                return true;
            }
        }
        // Not one of the window's shortcuts, so the field decides for itself.
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        app::runGuarded([&] { NumEdit1KeyDown(NumEdit1, key->key(), key->modifiers()); });
    }
    return false; // the key goes on to the field
}

// Keeps the field equal to the page shown. Otherwise NumEdit1Exit() would jump back to the old
// number as soon as the focus left the field.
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
    // Text that zoomForItem() does not know gives no choice, and the zoom stays as it is.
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
    // Gives the focus back so the paging and scrolling keys work again straight after the choice.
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

// Goes through the toolbar button, so the menu entry and the button share one handler.
void TF_Preview::Imprime1Click(QObject*)
{
    B_Imprime->Click();
}

// Only moves the focus; the page changes when the user has typed a number and presses Enter or
// leaves the field.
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

// Shows or hides the thumbnails and sets the button's checked state to match. On opening it
// selects the current page's row, because page changes were not followed while the list was
// hidden.
void TF_Preview::B_MiniaturasClick(QObject*)
{
    const bool show = !LV_Miniaturas->isVisible();
    LV_Miniaturas->setVisible(show);
    B_Miniaturas->setChecked(show);
    if (show) {
        const QModelIndex row = thumbnails_->index(ppViewer1->absolutePageNo() - 1);
        // The row is invalid when the model has no such page, for example before a first page
        // exists.
        if (row.isValid()) {
            LV_Miniaturas->setCurrentIndex(row);
            LV_Miniaturas->scrollTo(row);
        }
    }
}

// Opens the bar, or returns to it if already open. The panel is made visible first, as a hidden
// field cannot take the focus. Selecting the text lets a new search replace the old one by typing.
void TF_Preview::ShowFindBar()
{
    Panel_Busca->setVisible(true);
    E_Busca->setFocus(Qt::ShortcutFocusReason);
    E_Busca->selectAll();
    showFindStatus();
}

// Closes the bar and drops the search. The timer is stopped first so that no waiting slice runs,
// and the refresh after the empty query removes the marks from the page.
void TF_Preview::HideFindBar()
{
    findTimer_.stop();
    {
        // Without the blocker, clear() would run findTextChanged(), which repeats work done
        // explicitly below.
        const QSignalBlocker quiet(E_Busca);
        E_Busca->clear();
    }
    finder_.setQuery(QString());
    Panel_Busca->setVisible(false);
    L_Busca->clear();
    ppViewer1->refresh();
    NumEdit1->setFocus();
}

// Tells whether the hit list is final, which needs both the pages searched and the generation
// finished. Until then a later page may still add hits, so next() and previous() receive this
// value.
bool TF_Preview::findComplete() const
{
    return finder_.complete(ppViewer1->pageCount(), ppViewer1->generationComplete());
}

void TF_Preview::findTextChanged(const QString& text)
{
    finder_.setQuery(text);
    // The search should first offer a hit from the page being read onwards. A page number below 1
    // is raised to 1.
    findFrom_ = std::max(1, ppViewer1->absolutePageNo());
    // A slice waiting for the old text is dropped; searchSlice() starts the timer again if the new
    // text needs it.
    findTimer_.stop();
    if (finder_.active())
        searchSlice(); // the first slice at once: the first hit shows as the user types
    else
        showFindStatus();
    // Needed for an emptied field, where no slice runs and the old marks would stay on the page.
    ppViewer1->refresh();
}

// Searches for about 15 ms, selects a first hit if there is none, and arranges the next slice.
// With 40 pages of which 12 are searched, the timer starts again; at 40 it rests until pagesAdded
// or statusChanged wakes it.
void TF_Preview::searchSlice()
{
    if (!finder_.active())
        return;
    const int pages = ppViewer1->pageCount();
    finder_.searchMore(pages, heldPage(), std::chrono::milliseconds(15));
    // Runs only while no hit is selected, so later slices do not move the user away. With
    // findFrom_ at 7 and hits on pages 2 and 4, nothing is selected until the search is complete,
    // as page 8 might still have one; then next(true) may go to an earlier page.
    if (finder_.current() < 0 && !finder_.hits().empty()) {
        if (finder_.selectFirstFrom(findFrom_) || (findComplete() && finder_.next(true)))
            goToCurrentHit();
    }
    showFindStatus();
    ppViewer1->refresh();
    // More pages to search now; pages still to come restart the search when they arrive.
    if (finder_.searchedPages() < pages)
        findTimer_.start();
}

// Moves to the following hit. When the bar is closed or has no text, F3 opens the bar instead.
void TF_Preview::FindNext()
{
    if (!Panel_Busca->isVisible() || !finder_.active()) {
        ShowFindBar();
        return;
    }
    // A first try with the hits already known avoids a long search. The large limit, 1,000,000 ms,
    // lets the second attempt go through the remaining pages in one call, and findComplete() is
    // asked again because that search may have changed its answer.
    if (!finder_.next(findComplete())) {
        // The hit after the last one found may be on pages not searched yet.
        finder_.searchMore(ppViewer1->pageCount(), heldPage(), std::chrono::milliseconds(1000000));
        // Still no hit selected, as can happen while pages are being generated: take the first one
        // from page 1.
        if (!finder_.next(findComplete()) && finder_.current() < 0)
            finder_.selectFirstFrom(1);
    }
    goToCurrentHit();
    showFindStatus();
}

// The mirror of FindNext(). Going back from the first hit leads to the last, which is known once
// the pages are searched, hence the same full search and second try.
void TF_Preview::FindPrevious()
{
    if (!Panel_Busca->isVisible() || !finder_.active()) {
        ShowFindBar();
        return;
    }
    if (!finder_.previous(findComplete())) {
        finder_.searchMore(ppViewer1->pageCount(), heldPage(), std::chrono::milliseconds(1000000));
        finder_.previous(findComplete());
    }
    goToCurrentHit();
    showFindStatus();
}

// Gives the finder a way to fetch a page by number without knowing the viewer. The lambda captures
// the viewer's pointer, so it must not be used after the viewer is gone; the shared_ptr keeps a
// fetched page alive while it is being read.
std::function<std::shared_ptr<const report::Page>(int)> TF_Preview::heldPage() const
{
    // Pages searched are read back from the viewer's page file one at a time.
    return [viewer = ppViewer1](int number) { return viewer->heldPage(number); };
}

// Brings the current hit into view, changing page when it is elsewhere. Does nothing when no hit
// is selected, so callers need not check.
void TF_Preview::goToCurrentHit()
{
    const report::TextHit* hit = finder_.currentHit();
    if (!hit)
        return;
    if (hit->page != ppViewer1->absolutePageNo())
        ppViewer1->gotoPage(hit->page);
    // Asked for after gotoPage(), because the rectangle must be computed on the page that holds
    // the hit. There may be no page to show.
    if (const report::Page* page = ppViewer1->currentPage())
        ppViewer1->showRect(report::hitRect(*page, *hit));
    // The current mark has moved even if the page has not, so the page is painted again.
    ppViewer1->refresh();
}

// Writes the result beside the search field from the finder's state, in the user's language.
void TF_Preview::showFindStatus()
{
    const report::FindStatus s = report::findStatus(finder_, findComplete());
    switch (s.kind) {
    case report::FindStatus::Idle:
        L_Busca->clear();
        break;
    case report::FindStatus::Searching:
        L_Busca->setText(siLang_F_Preview->string(QStringLiteral("Procurando")));
        break;
    case report::FindStatus::NotFound:
        L_Busca->setText(siLang_F_Preview->string(QStringLiteral("NaoEncontrado")));
        break;
    case report::FindStatus::Hit: {
        // "17+" while pages are still being searched or generated.
        const QString total = QString::number(s.total) + (s.final ? QString() : QStringLiteral("+"));
        // The first arg() fills %1 and the second %2: ordinal 3 and total 17, not yet final, give
        // "Match 3 of 17+".
        L_Busca->setText(siLang_F_Preview->string(QStringLiteral("Ocorrencia")).arg(s.ordinal).arg(total));
        break;
    }
    }
}

} // namespace r206::reportframework
