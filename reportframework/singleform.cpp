#include "reportframework/singleform.h"

#include "appframework/application.h"
#include "reportframework/enterkey.h"

#include <QAction>
#include <QMenu>
#include <QShowEvent>
#include <QVBoxLayout>

namespace r206::reportframework {

TF_Global_Form5::TF_Global_Form5(QWidget* parent) : GuardedWindow<QWidget>(parent, Qt::Window)
{
    setObjectName(QStringLiteral("F_Global_Form5"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("<Inserir um Título>"));
    setFixedSize(398, 210);
    setFont(formFont());

    Panel_ToolBar = ToolbarStrip::installOn(this, layout_);
    Panel_TopToolBar = Panel_ToolBar->Panel_TopToolBar;
    ToolBar1 = Panel_ToolBar->ToolBar1;
    Bevel_Panel = Panel_ToolBar->Bevel_Panel;

    Panel_Separator_1 = new QWidget;
    Panel_Separator_1->setObjectName(QStringLiteral("Panel_Separator_1"));
    Panel_Separator_1->setFixedSize(1, 26);
    Panel_Separator_1->setAutoFillBackground(true);
    QPalette white = Panel_Separator_1->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel_Separator_1->setPalette(white);
    Panel_ToolBar->addControl(Panel_Separator_1);
}

void TF_Global_Form5::showEvent(QShowEvent* event)
{
    GuardedWindow<QWidget>::showEvent(event);
    if (!event->spontaneous() && !centred_) {
        centred_ = true;
        centerOnScreen(this);
    }
}

TF_Single_Form5::TF_Single_Form5(QWidget* parent) : TF_Global_Form5(parent)
{
    setObjectName(QStringLiteral("F_Single_Form5"));
    // Sizeable border with the system menu and the minimise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(398, 210);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    B_Sair = new TSpeedButton;
    B_Sair->setObjectName(QStringLiteral("B_Sair"));
    styleToolButton(B_Sair, QStringLiteral("&Sair"), QStringLiteral("Fechar a tela"), Picture::Exit);
    Panel_ToolBar->addControl(B_Sair);
    B_Sair->OnClick = [this](QObject* s) { B_SairClick(s); };

    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    Sair1 = new QAction(QStringLiteral("&Sair"), this);
    Sair1->setObjectName(QStringLiteral("Sair1"));
    Sair1->setShortcut(QKeySequence(Qt::Key_Escape));
    Sair1->setShortcutContext(Qt::WindowShortcut);
    PopupMenu3->addAction(Sair1);
    addAction(Sair1); // the shortcut works wherever the focus is in the window
    app::connectGuarded(Sair1, &QAction::triggered, this, [this] { Sair1Click(Sair1); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    app::connectGuarded(this, &QWidget::customContextMenuRequested, this,
                        [this](const QPoint& at) { PopupMenu3->popup(mapToGlobal(at)); });

    navigator_ = new EnterNavigator(this, EnterBase::SingleForm);
    FormCreate();
}

TF_Single_Form5::~TF_Single_Form5()
{
    app::runGuarded([this] { FormDestroy(); });
}

void TF_Single_Form5::FormCreate()
{
    app::processMessages();
}

void TF_Single_Form5::FormShow()
{
}

void TF_Single_Form5::FormDestroy()
{
}

void TF_Single_Form5::showEvent(QShowEvent* event)
{
    TF_Global_Form5::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TF_Single_Form5::B_SairClick(QObject*)
{
    close();
}

void TF_Single_Form5::Sair1Click(QObject*)
{
    B_Sair->Click();
}

} // namespace r206::reportframework
