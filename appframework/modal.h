#pragma once
// Showing a library window modally (a nested event loop that returns when the window closes)
// or without blocking. Windows shown this way never end the process's event loop when they
// close.

class QWidget;

namespace r206::app {

/// Shows the window application-modal and returns once it is hidden or destroyed. A QDialog
/// runs its own exec() and its result is returned; other windows return 0. A window that is
/// already visible is shown again modally.
int showModal(QWidget* window);

/// Shows the window, raises and activates it, and returns at once.
void showModeless(QWidget* window);

} // namespace r206::app
