#pragma once
// TF_Global_Form5 and TF_Single_Form5: the base of the library's plain single windows. The
// global form is the white toolbar strip on a window; the single form adds the exit button,
// Esc to close (the context menu's Sair1) and Enter to the next field.

#include "appframework/guard.h"
#include "reportframework/formstyle.h"
#include "reportframework/speedbutton.h"

#include <QWidget>

class QAction;
class QMenu;
class QVBoxLayout;

namespace r206::reportframework {

class EnterNavigator;

class TF_Global_Form5 : public app::GuardedWindow<QWidget> {
public:
    explicit TF_Global_Form5(QWidget* parent = nullptr);

    ToolbarStrip* Panel_ToolBar = nullptr;
    QWidget* Panel_TopToolBar = nullptr;
    QWidget* ToolBar1 = nullptr;
    QWidget* Bevel_Panel = nullptr;
    QWidget* Panel_Separator_1 = nullptr;

    /// The window's main layout: the toolbar, then a stretch (see TF_Print_Form5::formLayout).
    QVBoxLayout* formLayout() const { return layout_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QVBoxLayout* layout_ = nullptr;
    bool centred_ = false;
};

class TF_Single_Form5 : public TF_Global_Form5 {
public:
    explicit TF_Single_Form5(QWidget* parent = nullptr);
    ~TF_Single_Form5() override;

    TSpeedButton* B_Sair = nullptr;
    QMenu* PopupMenu3 = nullptr;
    QAction* Sair1 = nullptr;

    /// Processes pending window messages.
    void FormCreate();
    /// Window shown / destroyed; do nothing here (FormShow is overridable).
    virtual void FormShow();
    void FormDestroy();
    /// Closes the window.
    void B_SairClick(QObject* Sender);
    /// Clicks B_Sair (Esc).
    void Sair1Click(QObject* Sender);

protected:
    void showEvent(QShowEvent* event) override;

private:
    EnterNavigator* navigator_ = nullptr;
};

} // namespace r206::reportframework
