#pragma once
// TSpeedButton: the flat toolbar button of the library's windows — picture above the
// caption, navy bold caption, raised frame under the mouse, sunken while pressed, never takes
// the focus. Its click runs OnClick with the button as sender, inside the guard.

#include "reportframework/clickguard.h"

#include <QAbstractButton>

#include <functional>

namespace r206::reportframework {

class TSpeedButton : public QAbstractButton {
public:
    explicit TSpeedButton(QWidget* parent = nullptr);

    /// The click handler, given this button as sender.
    TNotifyEvent OnClick;

    /// Clicks the button from code (a menu item that clicks it): the same as a user's click.
    void Click() { click(); }

    /// Runs just before OnClick on every click (the window's last chance to set up its
    /// handlers); the window that owns the button sets it.
    std::function<void()> BeforeClick;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void dispatch();
    bool hovered_ = false;
};

} // namespace r206::reportframework
