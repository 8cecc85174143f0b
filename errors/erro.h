#pragma once
// The error window: every error a library window lets escape ends here. F_Erro.Translate is
// the application object's error event from DBSync on. It shows the database's readable text
// for the raw message in a small borderless box; the raw text is one menu click away
// ("Copiar informações técnicas"). An accounting-inconsistency error ("CTB_ONLINE") is
// recorded, shown by the inconsistency report and cleared instead.
//
//   r206::app::application().setOnException(
//       [](const std::exception& e) { r206::errors::F_Erro->Translate(nullptr, e); });

#include "appframework/guard.h"
#include "appframework/instanceslot.h"
#include "errors/translation.h"

#include <QDialog>
#include <QString>

#include <exception>

class QAction;
class QLabel;
class QMenu;
class QObject;
class QPlainTextEdit;
class QToolButton;

namespace r206::errors {

class TF_Erro : public app::GuardedDialog {
public:
    explicit TF_Erro(QWidget* parent = nullptr);

    /// The application's error event: shows the readable text of `E` and returns when the
    /// user has closed the window. When the lookup itself fails (a lost connection, no
    /// database yet) the raw message is shown instead.
    void Translate(QObject* Sender, const std::exception& E);
    /// Closes the window with OK.
    void SpeedButton1Click();
    /// Copies the support text (shown and technical message) to the clipboard.
    void Copiarinformaestcnicas1Click();

    /// The text of Memo1 with CR LF line breaks.
    QString memoText() const;

    /// The inconsistency report of the accounting branch; until one is installed that branch
    /// records and clears the inconsistencies without showing them.
    static void setInconsistencyReport(InconsistencyReport report);

    QLabel* Image1 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QLabel* Image2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Copiarinformaestcnicas1 = nullptr;
    QAction* Fechar1 = nullptr;

    /// The raw message of the error being shown.
    QString sMensagemTecnica;

    /// For runs where nobody can answer a window (the offscreen platform): the readable and
    /// the technical message go to standard error and the window is not shown.
    bool unattended = false;

public:
    /// Only the OK button, "Fechar" and Enter close the window.
    void reject() override {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

/// The module-level instance: created at load, released by LibExit; empty otherwise. Its
/// window is built on first use.
extern app::InstanceSlot<TF_Erro> F_Erro;

} // namespace r206::errors
