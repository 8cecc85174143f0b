#pragma once
// Enter moves to the next field in the windows built on the print-form and single-form
// bases. The decision is a plain function of the focused control's kind; EnterNavigator
// applies it to a window by watching the keys before its controls see them.

#include <QObject>
#include <QPointer>

#include <optional>

class QWidget;
class QKeyEvent;

namespace r206::reportframework {

/// The focused control, as far as Enter is concerned.
enum class EnterTarget {
    Other,    ///< any field, button, list...
    DataGrid, ///< a data grid (QTableView)
    Memo,     ///< a multi-line text field
    PackGrid, ///< a grid of the component pack (a QAbstractItemView carrying kPackGridProperty)
};

/// Which base the window is built on: the single-form base also leaves pack grids alone.
enum class EnterBase { PrintForm, SingleForm };

struct EnterDecision {
    bool swallow = false;            ///< the key goes no further
    bool focusNext = false;          ///< move to the next control in tab order
    std::optional<int> selectColumn; ///< a grid's column to select before the key goes on
    friend bool operator==(const EnterDecision&, const EnterDecision&) = default;
};

/// What Enter does in a control of the given kind; for grids `selectedColumn` and
/// `columnCount` describe the grid (the column after the selected one, wrapping to the first).
EnterDecision decideEnter(EnterBase base, EnterTarget target, int selectedColumn = 0, int columnCount = 0);

/// Dynamic property that marks an item view as a grid of the component pack.
inline constexpr const char* kPackGridProperty = "componentPackGrid";

/// The kind of a focused widget. An editor open inside an item view counts as the view.
EnterTarget enterTargetOf(const QWidget* focused);

/// Watches the keys of one window before its controls see them and applies decideEnter to
/// Enter. A child of the window; every handling runs guarded.
class EnterNavigator : public QObject {
public:
    EnterNavigator(QWidget* window, EnterBase base);

    /// Handles an Enter key typed in `focused` (a control of the window, or the window itself
    /// when no control has the focus); true when the key was swallowed.
    bool handleEnter(QWidget* focused);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QWidget* widget);

    QPointer<QWidget> window_;
    EnterBase base_;
};

} // namespace r206::reportframework
