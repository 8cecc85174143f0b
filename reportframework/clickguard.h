#pragma once
// The guard around the view and print clicks of a report window: while one click is being
// handled a second one is refused with the silent abort, and the guard is released also when
// the handler raises. The handler gets the clicked button as its sender, so that one handler
// may serve both buttons.

#include <functional>

class QObject;

namespace r206::reportframework {

/// A click handler: the method a button's click runs, given the clicked button.
using TNotifyEvent = std::function<void(QObject* Sender)>;

class ClickGuard {
public:
    /// True exactly while a guarded handler runs.
    bool BotaoClicado() const { return busy_; }

    /// Runs `handler` for `sender`. `releaseFocus` runs first (the window takes the focus off
    /// its current field, so that the field's exit handler runs before the report does).
    /// During another guarded run the click is abandoned with r206::Abort. An empty handler
    /// does nothing but still holds the guard for its (empty) duration.
    void run(QObject* sender, const TNotifyEvent& handler, const std::function<void()>& releaseFocus = {});

private:
    bool busy_ = false;
};

} // namespace r206::reportframework
