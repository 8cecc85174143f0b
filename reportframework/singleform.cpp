/*
 * Builds two layers of window: a global form with toolbar and first-show centring, and on top of
 * it a single form with an exit button, a context menu and a closing shortcut. The button, the
 * menu entry and the shortcut all lead to B_SairClick, which closes the window. The single form
 * calls FormCreate at the end of construction, FormShow on each show made by the program and
 * FormDestroy on destruction.
 */
#include "reportframework/singleform.h"

#include "appframework/application.h"
#include "reportframework/enterkey.h"
#include "reportframework/pictures.h"
#include "ui_globalform.h"
#include "ui_singleform.h"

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
    loadPictures();
    registerFormFont();
    Ui::TF_Global_Form5 form;
    form.setupUi(this);
    layout_ = form.formLayout;
    Panel_ToolBar = form.Panel_ToolBar;
    Panel_TopToolBar = form.Panel_TopToolBar;
    ToolBar1 = form.ToolBar1;
    Bevel_Panel = form.Bevel_Panel;
    Panel_Separator_1 = form.Panel_Separator_1;
}

void TF_Global_Form5::showEvent(QShowEvent* event)
{
    GuardedWindow<QWidget>::showEvent(event);
    // The flag keeps a later show from moving the window back to the centre.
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
    // Sizeable, the exit button after the base's toolbar, Esc (Sair1) to close.
    Ui::TF_Single_Form5 form;
    form.setupUi(this);
    B_Sair = form.B_Sair;
    Sair1 = form.Sair1;
    Panel_ToolBar->addControl(form.SingleFormButtons);
    B_Sair->OnClick = [this](QObject* s) { B_SairClick(s); };

    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    PopupMenu3->addAction(Sair1);
    addAction(Sair1); // the shortcut works wherever the focus is in the window
    app::connectGuarded(Sair1, &QAction::triggered, this, [this] { Sair1Click(Sair1); });
    // With this policy Qt emits customContextMenuRequested instead of handling the menu itself.
    // The position arrives in window coordinates, while popup expects screen coordinates, hence
    // mapToGlobal.
    setContextMenuPolicy(Qt::CustomContextMenu);
    app::connectGuarded(this, &QWidget::customContextMenuRequested, this,
                        [this](const QPoint& at) { PopupMenu3->popup(mapToGlobal(at)); });

    navigator_ = new EnterNavigator(this, EnterBase::SingleForm);
    // Called from a constructor, so this class's own FormCreate runs, even if a descendant defines
    // another. It comes last because it handles pending events, which should find the window fully
    // wired.
    FormCreate();
}

TF_Single_Form5::~TF_Single_Form5()
{
    // The descendant's part is already gone here, so this class's FormDestroy is the one that
    // runs. The guard matters because an exception leaving a destructor ends the program.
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
    // The base goes first, so FormShow finds the window already centred.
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
    // Goes through the button instead of calling close, so a handler put on B_Sair later also
    // serves the menu and the shortcut.
    B_Sair->Click();
}

} // namespace r206::reportframework
