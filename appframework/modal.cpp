/*
 * Shows a window either blocking the caller or returning at once. The blocking path notes the
 * active window first, ties the new window to it, then runs the dialog's own loop or a local one
 * that ends when the window is hidden or destroyed. On return the window's earlier modality is
 * restored and the noted window is activated again.
 */
#include "appframework/modal.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace r206::app {

namespace {

// Ends the nested loop when the watched window is hidden (closed, not merely minimised).
class HideWatcher final : public QObject {
public:
    HideWatcher(QWidget* window, QEventLoop* loop) : window_(window), loop_(loop) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A minimised window also gets a Hide event but still reports itself visible, so the loop
        // goes on.
        if (watched == window_ && event->type() == QEvent::Hide && !window_->isVisible())
            loop_->quit();
        return false;
    }

private:
    QWidget* window_;
    QEventLoop* loop_;
};

} // namespace

ModalOwner::ModalOwner() : owner_(QApplication::activeWindow())
{
}

ModalOwner::~ModalOwner()
{
    // The owner may have been deleted or hidden while the modal window ran; then nothing is
    // raised.
    if (owner_ && owner_->isVisible() && QApplication::activeWindow() != owner_) {
        owner_->raise();
        owner_->activateWindow();
    }
}

void ModalOwner::attach(QWidget* window) const
{
    if (!owner_ || !window || window == owner_ || window->parentWidget())
        return;
    window->winId(); // the window-system window exists from here on
    if (QWindow* handle = window->windowHandle())
        handle->setTransientParent(owner_->window()->windowHandle());
}

int showModal(QWidget* window)
{
    if (!window)
        return 0;
    window->setAttribute(Qt::WA_QuitOnClose, false);
    // Built before the window is shown, otherwise the active window could be the modal one itself.
    const ModalOwner owner;
    owner.attach(window);
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
        if (dialog->isVisible())
            dialog->hide();
        return dialog->exec();
    }

    // The window may delete itself on closing, so nothing below the loop touches it unchecked.
    QPointer<QWidget> alive(window);
    const Qt::WindowModality previous = window->windowModality();
    if (window->isVisible())
        window->hide(); // modality only takes effect when the window is shown
    window->setWindowModality(Qt::ApplicationModal);

    QEventLoop loop;
    HideWatcher watcher(window, &loop);
    window->installEventFilter(&watcher);
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->show();
    // Showing can already close the window; a quit before exec() has no effect, so the loop would
    // then never end.
    if (alive && alive->isVisible())
        loop.exec(QEventLoop::DialogExec);

    if (alive) {
        alive->removeEventFilter(&watcher);
        alive->setWindowModality(previous);
    }
    return 0;
}

void showModeless(QWidget* window)
{
    if (!window)
        return;
    window->setAttribute(Qt::WA_QuitOnClose, false);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace r206::app
