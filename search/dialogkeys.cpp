/*
 * Routes key presses and double clicks in a dialog to registered actions through one event filter.
 * The registration methods add a rule and put the filter on the object concerned; eventFilter then
 * looks for a rule with the same object and key, runs its action guarded and takes the event.
 * Events without a rule go on as usual.
 */
#include "search/dialogkeys.h"

#include "appframework/guard.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>

#include <algorithm>

namespace r206::search {

DialogKeys::DialogKeys(QDialog* dialog) : QObject(dialog)
{
    setObjectName(QStringLiteral("DialogKeys"));
    watch(dialog);
}

void DialogKeys::watch(QObject* object)
{
    // An object can appear in several rules. Installing the filter again would move it ahead of
    // filters added since, so it is installed once.
    if (std::find(watched_.begin(), watched_.end(), object) != watched_.end())
        return;
    watched_.push_back(object);
    object->installEventFilter(this);
}

DialogKeys& DialogKeys::inControls(Key key, std::initializer_list<QWidget*> controls, const Action& action)
{
    for (QWidget* control : controls) {
        keys_.push_back({key, control, action});
        watch(control);
    }
    return *this;
}

DialogKeys& DialogKeys::inDialog(Key key, const Action& action)
{
    // The parent is the dialog, which the constructor already watches, so no call of watch is
    // needed.
    keys_.push_back({key, parent(), action});
    return *this;
}

DialogKeys& DialogKeys::onDoubleClick(QAbstractItemView* grid, const Action& action)
{
    // Mouse events on the cells arrive at the viewport and not at the view itself, so both the
    // rule and the filter use the viewport.
    doubleClicks_.emplace_back(grid->viewport(), action);
    watch(grid->viewport());
    return *this;
}

bool DialogKeys::matches(Key key, const QKeyEvent* event)
{
    switch (key) {
    case Key::Enter:
        // The keypad's Enter carries KeypadModifier, which is masked out; Shift+Enter still does
        // not match.
        return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
               && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    case Key::Escape:
        return event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier;
    case Key::F3:
        return event->key() == Qt::Key_F3 && event->modifiers() == Qt::NoModifier;
    }
    return false;
}

DialogKeys::Action DialogKeys::triggerIfEnabled(QAction* action)
{
    return [action] {
        if (action->isEnabled())
            action->trigger();
    };
}

bool DialogKeys::eventFilter(QObject* watched, QEvent* event)
{
    const Action* chosen = nullptr;
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        for (const Rule& rule : keys_)
            if (rule.where == watched && matches(rule.key, key)) {
                // The first match wins, so of two rules for the same key and object the one
                // registered earlier runs.
                chosen = &rule.action;
                break;
            }
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        for (const auto& [where, action] : doubleClicks_)
            if (where == watched) {
                chosen = &action;
                break;
            }
    }
    if (!chosen)
        return false;
    const Action action = *chosen; // the handler may change the rules
    app::runGuarded([&] { action(); });
    return true;
}

} // namespace r206::search
