#pragma once
// Showing a library window modally (a nested event loop that returns when the window closes)
// or without blocking. Windows shown this way never end the process's event loop when they
// close.

#include <QPointer>
#include <QWidget>

namespace r206::app {

/// The window that was active when a modal window or message box came up. While it lives it
/// stands as the window system's owner (transient parent) of a modal window that has no
/// parent of its own, so window managers keep the modal window above it; when the modal
/// window closes, the owner is active again, so the focus goes back to it and not to the
/// desktop.
class ModalOwner {
public:
    ModalOwner();
    ~ModalOwner();
    ModalOwner(const ModalOwner&) = delete;
    ModalOwner& operator=(const ModalOwner&) = delete;

    /// The active window (nullptr when none).
    QWidget* owner() const { return owner_.data(); }
    /// Makes the owner the transient parent of a top-level `window` without a parent widget.
    void attach(QWidget* window) const;

private:
    QPointer<QWidget> owner_;
};

/// Shows the window application-modal and returns once it is hidden or destroyed. A QDialog
/// runs its own exec() and its result is returned; other windows return 0. A window that is
/// already visible is shown again modally.
int showModal(QWidget* window);

/// Shows the window, raises and activates it, and returns at once.
void showModeless(QWidget* window);

} // namespace r206::app
