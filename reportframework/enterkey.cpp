#include "reportframework/enterkey.h"

#include "appframework/guard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>

namespace r206::reportframework {

EnterDecision decideEnter(EnterBase base, EnterTarget target, int selectedColumn, int columnCount)
{
    switch (target) {
    case EnterTarget::Memo:
        return {};
    case EnterTarget::PackGrid:
        if (base == EnterBase::SingleForm)
            return {};
        break; // the print-form base treats it as any other control
    case EnterTarget::DataGrid: {
        EnterDecision d;
        d.selectColumn = selectedColumn + 1 < columnCount ? selectedColumn + 1 : 0;
        return d;
    }
    case EnterTarget::Other:
        break;
    }
    return {true, true, std::nullopt};
}

EnterTarget enterTargetOf(const QWidget* focused)
{
    for (const QWidget* w = focused; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w))
            return EnterTarget::Memo;
        if (const auto* view = qobject_cast<const QAbstractItemView*>(w)) {
            if (view->property(kPackGridProperty).toBool())
                return EnterTarget::PackGrid;
            if (qobject_cast<const QTableView*>(view))
                return EnterTarget::DataGrid;
            return EnterTarget::Other;
        }
    }
    return EnterTarget::Other;
}

namespace {

QAbstractItemView* gridOf(QWidget* focused)
{
    for (QWidget* w = focused; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (auto* view = qobject_cast<QAbstractItemView*>(w))
            return view;
    return nullptr;
}

// Moves the focus to the next control in tab order, as Tab does.
void focusNextControl(QWidget* window)
{
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &tab);
}

bool isEnter(const QKeyEvent* key)
{
    // The Enter character: Return or the keypad's Enter, without Ctrl (Ctrl+Enter is a line feed).
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
           && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

} // namespace

EnterNavigator::EnterNavigator(QWidget* window, EnterBase base) : QObject(window), window_(window), base_(base)
{
    setObjectName(QStringLiteral("EnterNavigator"));
    window->installEventFilter(this);
    // Every control of the window that takes the focus is watched from then on (the window
    // sees keys before its controls).
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && window_ && now->window() == window_)
            watch(now);
    });
}

void EnterNavigator::watch(QWidget* widget)
{
    widget->removeEventFilter(this);
    widget->installEventFilter(this);
}

bool EnterNavigator::handleEnter(QWidget* focused)
{
    QWidget* window = window_.data();
    if (!window)
        return false;
    if (!focused || focused == window) {
        // No control has the focus: Enter goes to the first one.
        focusNextControl(window);
        return true;
    }
    const EnterTarget target = enterTargetOf(focused);
    QAbstractItemView* grid = target == EnterTarget::DataGrid ? gridOf(focused) : nullptr;
    int column = 0;
    int columns = 0;
    if (grid && grid->model()) {
        column = grid->currentIndex().isValid() ? grid->currentIndex().column() : 0;
        columns = grid->model()->columnCount(grid->rootIndex());
    }
    const EnterDecision d = decideEnter(base_, target, column, columns);
    if (d.selectColumn && grid && grid->model() && columns > 0) {
        const int row = grid->currentIndex().isValid() ? grid->currentIndex().row() : 0;
        const QModelIndex next = grid->model()->index(row, *d.selectColumn, grid->rootIndex());
        if (next.isValid())
            grid->setCurrentIndex(next);
    }
    if (d.focusNext)
        focusNextControl(window);
    return d.swallow;
}

bool EnterNavigator::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (!isEnter(key))
        return false;
    QWidget* window = window_.data();
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!window || !widget || widget->window() != window)
        return false;
    // Only the control that has the focus (the key passes its parents on the way up).
    QWidget* focused = window->focusWidget();
    if (widget == window ? focused != nullptr && focused != window : widget != focused)
        return false;
    bool swallowed = false;
    if (!app::runGuarded([&] { swallowed = handleEnter(widget); }))
        return true;
    return swallowed;
}

} // namespace r206::reportframework
