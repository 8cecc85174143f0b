#pragma once
// The keys and double clicks the search dialogs handle themselves, written once. A dialog
// says what Enter, Esc and F3 do in which of its controls and in the dialog as a whole, and
// which grid's double click confirms; every handler runs guarded, so an error reaches the
// application's error event and the key goes no further.
//
//   keys_ = new DialogKeys(this);
//   keys_->inControls(DialogKeys::Key::Enter, {Word_Search}, [this] { Localizar1->trigger(); });
//   keys_->inDialog(DialogKeys::Key::Escape, [this] { Cancela1->trigger(); });
//   keys_->onDoubleClick(DBGrid1, [this] { DBGrid1DblClick(); });

#include <QObject>

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

class QAbstractItemView;
class QAction;
class QDialog;
class QKeyEvent;
class QWidget;

namespace r206::search {

class DialogKeys final : public QObject {
public:
    /// Enter is Return or the keypad's Enter; each key counts only without other modifiers.
    enum class Key { Enter, Escape, F3 };
    using Action = std::function<void()>;

    /// Watches `dialog` (its parent) for the keys none of its controls took.
    explicit DialogKeys(QDialog* dialog);

    /// `key` pressed in one of `controls` runs `action`.
    DialogKeys& inControls(Key key, std::initializer_list<QWidget*> controls, const Action& action);
    /// `key` that reaches the dialog itself: pressed where no control handles it.
    DialogKeys& inDialog(Key key, const Action& action);
    /// A double click on the cells of `grid`.
    DialogKeys& onDoubleClick(QAbstractItemView* grid, const Action& action);

    /// True when `event` is `key` as this helper reads it.
    static bool matches(Key key, const QKeyEvent* event);
    /// An action that triggers `action` when it is enabled (a disabled menu item's key does
    /// nothing, and is still taken).
    static Action triggerIfEnabled(QAction* action);
    /// An action that takes the key and does nothing.
    static Action swallow()
    {
        return [] {};
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Rule {
        Key key;
        const QObject* where;
        Action action;
    };
    void watch(QObject* object);

    std::vector<Rule> keys_;
    std::vector<std::pair<const QObject*, Action>> doubleClicks_;
    std::vector<const QObject*> watched_;
};

} // namespace r206::search
